#pragma once
// Text entered as a person enters it: the old text selected with Ctrl+A, then the new one typed key
// by key (so length limits, validators and the edit notices all see what a person's typing gives).

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace vez::test {

inline void typeInto(QLineEdit& edit, const QString& text)
{
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(&edit, Qt::Key_Delete);
    else
        for (const uint c : text.toUcs4()) {
            // a key of any keyboard layout: the key event carries the character it types
            const QString typed = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
            QCoreApplication::sendEvent(&edit, &press);
            QCoreApplication::sendEvent(&edit, &release);
        }
}

}  // namespace vez::test
