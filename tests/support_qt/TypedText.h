#pragma once

// Types text into a widget key by key, as a keyboard does; unlike QTest::keyClicks it takes any
// letter, not only ASCII.

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace vez::test {

// Types text key by key: a character beyond ASCII comes as the key event of a keyboard layout
// that has it (its text, no key code), a character beyond UTF-16's first plane as one event.
inline void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F) {
            QTest::keyClick(widget, char(ch.unicode()));
            continue;
        }
        const qsizetype n = ch.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// Replaces what the entry holds as a person does: Ctrl+A, then the new text typed (so length
// limits, validators and the edit notices all see what typing gives).
inline void typeInto(QLineEdit& edit, const QString& text)
{
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(&edit, Qt::Key_Delete);
    else
        typeText(&edit, text);
}

}  // namespace vez::test
