#pragma once

// Lets the event loop turn until a shown dialog that ends by itself (a progress window) has ended,
// at most a minute.

#include <QDialog>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace vez::test {

inline void waitForDialogEnd(QDialog& d)
{
    QEventLoop loop;
    QObject::connect(&d, &QDialog::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (d.isVisible())
        loop.exec();
}

}  // namespace vez::test
