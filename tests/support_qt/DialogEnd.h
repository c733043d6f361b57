#pragma once

// Lets the event loop turn until a shown dialog that ends by itself (a progress window) has ended,
// at most a minute, or until a condition holds.

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vez::test {

inline void waitForDialogEnd(QDialog& d)
{
    QEventLoop loop;
    QObject::connect(&d, &QDialog::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (d.isVisible())
        loop.exec();
}

// Turns the event loop until done holds, at most ms; whether it held.
inline bool waitUntil(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace vez::test
