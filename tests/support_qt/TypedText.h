#pragma once

// Types text into the focused-or-given widget key by key, as a keyboard does; unlike
// QTest::keyClicks it takes any letter, not only ASCII.

#include <QString>
#include <QTest>
#include <QWidget>

namespace vez::test {

inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace vez::test
