#pragma once

// Text put into an entry as the user does (typed key by key, or pasted every way a person pastes:
// Ctrl+V, Shift+Insert, the context menu's paste, a middle click, a drop), and the cases every
// stored text entry is tried with: text that fits, characters Windows-1251 lacks, a line break,
// and a text longer than the entry's column.

#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "shell/LangLibrary.h"
#include "support_qt/TypedText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vez::test {

// How the text enters the entry.
enum class Way { Typed, CtrlV, ShiftInsert, ContextMenu, MiddleClick, Drop };

inline const char* wayName(Way way)
{
    switch (way) {
    case Way::Typed: return "typed";
    case Way::CtrlV: return "Ctrl+V";
    case Way::ShiftInsert: return "Shift+Insert";
    case Way::ContextMenu: return "context menu paste";
    case Way::MiddleClick: return "middle click";
    case Way::Drop: return "dropped";
    }
    return "";
}

// Every way a person pastes; a middle click only where the system has a selection clipboard.
inline std::vector<Way> pasteWays()
{
    std::vector<Way> ways = {Way::CtrlV, Way::ShiftInsert, Way::ContextMenu, Way::Drop};
    if (QApplication::clipboard()->supportsSelection())
        ways.push_back(Way::MiddleClick);
    return ways;
}

struct TypedCase {
    std::string what;
    QString text;
    Way way = Way::Typed;
    QString box;     // a part of the message expected (answered with OK); empty: none
    QString stored;  // what the entry holds afterwards and is stored
    bool pasted() const { return way != Way::Typed; }
};

// The entry's own context menu, opened with a right click where the cursor is.
inline QMenu* openContextMenu(QLineEdit* edit)
{
    const QPoint at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QTest::mouseClick(edit, Qt::RightButton, Qt::NoModifier, at);
    if (!qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        // where the platform does not turn the click into the menu's event, the event itself
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &event);
    }
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Chooses the paste command ("Вставить" in Russian) in menu with a click.
inline bool choosePaste(QMenu* menu)
{
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions()) {
        if (!action->text().startsWith(paste))
            continue;
        if (!action->isEnabled())
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        return true;
    }
    return false;
}

// Pastes text into edit the given way, at its cursor (a click or a drop lands where the cursor is).
inline void pasteInto(QLineEdit* edit, const QString& text, Way way)
{
    const QPoint at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    switch (way) {
    case Way::Typed:
        typeText(edit, text);
        break;
    case Way::CtrlV:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::ContextMenu: {
        QApplication::clipboard()->setText(text);
        QMenu* menu = openContextMenu(edit);
        ASSERT_NE(menu, nullptr) << "the context menu opens";
        ASSERT_TRUE(choosePaste(menu)) << "the menu offers the paste";
        QApplication::processEvents();
        break;
    }
    case Way::MiddleClick:
        QApplication::clipboard()->setText(text, QClipboard::Selection);
        QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, at);
        break;
    case Way::Drop: {
        QMimeData data;
        data.setText(text);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        break;
    }
    }
}

// Types or pastes c.text at the end of the entry; the expected message is answered.
inline void enterText(QLineEdit* edit, const TypedCase& c)
{
    edit->setFocus();
    edit->end(false);
    if (!c.box.isEmpty() && c.pasted())
        modal::queueAnswer(modal::Answer::button(c.box, IDOK));
    pasteInto(edit, c.text, c.way);
}

// Typed text the entry took: refused only when it is to be stored.
inline bool refusedOnStore(const TypedCase& c)
{
    return !c.pasted() && !c.box.isEmpty();
}

// The answer to the refusal of c when stored: its cause, and with field (the entry's label, as the
// window shows it) the field named first.
inline modal::Answer refusalOnStore(const TypedCase& c, const QString& field = QString())
{
    if (field.isEmpty())
        return modal::Answer::button(c.box, IDOK);
    const QString named = formatLangText(loadLangString(3002), field, QString());
    return modal::Answer::action(c.box, [named](QDialog& box) {
        EXPECT_TRUE(modal::identityText(box).startsWith(named))
            << "the field is not named: " << modal::identityText(box).toStdString();
        box.done(IDOK);
    });
}

// Enters the case; one refused when stored gets its message answered (naming field when given),
// any other leaves the entry holding what is to be stored.
inline void enterCase(QLineEdit* edit, const TypedCase& c, const QString& field = QString())
{
    enterText(edit, c);
    if (refusedOnStore(c))
        modal::queueAnswer(refusalOnStore(c, field));
    else
        EXPECT_EQ(edit->text(), c.stored);
}

// The cases for an entry of width chars; kept: what it holds before (pasting adds to it). Every
// pasted case is tried every way text is pasted. A one-line name refuses a pasted line break; a
// long text stores it.
inline std::vector<TypedCase> typedCases(int width, bool oneLine, const QString& kept = QString())
{
    const QString foreignBox = QString::fromUtf8(u8"\"ā\", \"≥\", \"²\", \"😀\"");
    const QString fits = QString::fromUtf8(u8"Ильич € № «x»");
    const QString foreign = QString::fromUtf8(u8"Jānis ≥ ² 😀 ā");
    const QString lines = QStringLiteral("line1\r\nline2\tx");
    const QString tooLong = formatLangText(loadLangString(2841), width);
    const int room = width - int(kept.size());
    std::vector<TypedCase> cases = {
        {"fits, typed", fits, Way::Typed, QString(), kept + fits},
        {"foreign, typed", foreign, Way::Typed, foreignBox, QString()},
    };
    if (width <= 300)  // typing stops at the width
        cases.push_back({"over, typed", QString(room + 5, QLatin1Char('t')), Way::Typed, QString(),
                         kept + QString(room, QLatin1Char('t'))});
    for (const Way way : pasteWays()) {
        const std::string how = std::string(", ") + wayName(way);
        cases.push_back({"fits" + how, fits, way, QString(), kept + fits});
        cases.push_back({"foreign" + how, foreign, way, foreignBox, kept});
        cases.push_back({"one over" + how, QString(room + 1, QLatin1Char('w')), way, tooLong, kept});
        cases.push_back({"whole width" + how, QString(room, QLatin1Char('w')), way, QString(),
                         kept + QString(room, QLatin1Char('w'))});
        if (oneLine)
            cases.push_back({"line break" + how, lines, way, loadLangString(2843), kept});
        else
            cases.push_back({"line break" + how, lines, way, QString(), kept + lines});
    }
    return cases;
}

}  // namespace vez::test
