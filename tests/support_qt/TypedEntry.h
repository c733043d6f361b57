#pragma once

// Text put into an entry as the user does (typed key by key, or pasted with Ctrl+V), and the cases
// every stored text entry is tried with: text that fits, characters Windows-1251 lacks, a line
// break, and a text longer than the entry's column.

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "shell/LangLibrary.h"
#include "support_qt/TypedText.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace vez::test {

struct TypedCase {
    const char* what;
    QString text;
    bool paste = false;
    QString box;     // a part of the message expected (answered with OK); empty: none
    QString stored;  // what the entry holds afterwards and is stored
};

// Types or pastes c.text at the end of the entry; the expected message is answered.
inline void enterText(QLineEdit* edit, const TypedCase& c)
{
    edit->setFocus();
    edit->end(false);
    if (!c.box.isEmpty() && c.paste)
        modal::queueAnswer(modal::Answer::button(c.box, IDOK));
    if (c.paste) {
        QApplication::clipboard()->setText(c.text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        typeText(edit, c.text);
    }
}

// Typed text the entry took: refused only when it is to be stored.
inline bool refusedOnStore(const TypedCase& c)
{
    return !c.paste && !c.box.isEmpty();
}

// Enters the case; one refused when stored gets its message answered, any other leaves the entry
// holding what is to be stored.
inline void enterCase(QLineEdit* edit, const TypedCase& c)
{
    enterText(edit, c);
    if (refusedOnStore(c))
        modal::queueAnswer(modal::Answer::button(c.box, IDOK));
    else
        EXPECT_EQ(edit->text(), c.stored);
}

// The cases for an entry of width chars; kept: what it holds before (pasting adds to it).
// A one-line name refuses a pasted line break; a long text stores it.
inline std::vector<TypedCase> typedCases(int width, bool oneLine, const QString& kept = QString())
{
    const QString foreignBox = QString::fromUtf8(u8"\"ā\", \"≥\", \"²\", \"😀\"");
    const QString fits = QString::fromUtf8(u8"Ильич € № «x»");
    const QString lines = QStringLiteral("line1\r\nline2\tx");
    const QString tooLong = formatLangText(loadLangString(2841), width);
    std::vector<TypedCase> cases = {
        {"fits, typed", fits, false, QString(), kept + fits},
        {"fits, pasted", fits, true, QString(), kept + fits},
        {"foreign, typed", QString::fromUtf8(u8"Jānis ≥ ² 😀 ā"), false, foreignBox, QString()},
        {"foreign, pasted", QString::fromUtf8(u8"Jānis ≥ ² 😀 ā"), true, foreignBox, kept},
        {"one over, pasted", QString(width + 1 - int(kept.size()), QLatin1Char('w')), true, tooLong, kept},
        {"whole width, pasted", QString(width - int(kept.size()), QLatin1Char('w')), true, QString(),
         kept + QString(width - int(kept.size()), QLatin1Char('w'))},
    };
    if (oneLine)
        cases.push_back({"line break, pasted", lines, true, loadLangString(2843), kept});
    else
        cases.push_back({"line break, pasted", lines, true, QString(), kept + lines});
    if (width <= 300)  // typing stops at the width
        cases.push_back({"over, typed", QString(width + 5 - int(kept.size()), QLatin1Char('t')), false, QString(),
                         kept + QString(width - int(kept.size()), QLatin1Char('t'))});
    return cases;
}

}  // namespace vez::test
