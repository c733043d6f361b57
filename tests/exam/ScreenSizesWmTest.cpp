// On the screens of the workstations (1024x768 to 1600x1000: the work area of a large virtual
// display narrowed to that size, the main window filling it), under a real window manager, in the
// interface languages: a find box stays above its dialog however often the main window's title is
// clicked; F1 in a dialog or window opens the help beside it where the screen has room and never
// over its controls, which keep the keyboard; the end-of-run protocol and the session results show
// their values whole where the screen has room; Return after their print dialog means OK. Skipped
// where no window manager runs.

#include "ExamFixture.h"
#include "support/Cp1251Text.h"

#include "bank/BankWindows.h"
#include "bank/SpecialityDlg.h"
#include "data/Group.h"
#include "exam/DatabaseDlg.h"
#include "exam/EndOtchetDlg.h"
#include "exam/GroupsDlg.h"
#include "platform/core/Globals.h"
#include "platform/qt/PrintDialog.h"
#include "shell/CommandEnabling.h"
#include "shell/FindDialog.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"
#include "support_qt/CutTexts.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/WmDesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

using namespace examtest;

namespace {

// a group's name wider than the protocol's value column at its first width
constexpr const char* kLongGroup = u8"Группа повышения квалификации помощников машинистов электровозов № 1";

struct Desk {
    const char* name;
    const char* library;  // "vezrus", "vezlat", "vezeng"
    QSize screen;
    bool withHelp = false;  // the help open beside the main window first
};

void PrintTo(const Desk& desk, std::ostream* os)
{
    *os << desk.name;
}

std::string deskName(const testing::TestParamInfo<Desk>& info)
{
    return info.param.name;
}

class ScreenDeskTest : public ExamTest, public testing::WithParamInterface<Desk> {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        ExamTest::SetUp();
        ASSERT_TRUE(wmdesk::useScreenArea(GetParam().screen)) << "a screen of the size";
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/%1.lng").arg(QLatin1String(GetParam().library)))));
        // the main window as the language's start builds it, filling the screen
        frame.reset();
        frame = std::make_unique<CMainFrame>(nullptr, false);
        ASSERT_TRUE(frame->create());
        registerBankWindows();
        runFrameSetups(*frame);
        rows = makeTicket(2, 2);
        execStatement("UPDATE razdel_rec SET file = '_db' WHERE id = " + std::to_string(rows.section));
        execStatement("UPDATE users SET Cluster = " + sqlQuoted(vez::test::cp(kLongGroup)) +
                      " WHERE Pupil_ID = " + std::to_string(pupil));
        appGlobals().helpFile = "no-such-help.chm";
        frame->show();
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
        wmdesk::settle();
        const QRect area = screenArea();
        frame->resize(area.size() - (frame->frameGeometry().size() - frame->size()));
        frame->move(area.topLeft());
        wmdesk::settle();
        started = true;
    }
    void TearDown() override
    {
        if (started) {
            modal::takeUnusedAnswers();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != frame.get() && w->isVisible() && !qobject_cast<CHelpWindow*>(w))
                    w->hide();
            CHelpWindow::closeAll();
            flush();
            appGlobals().helpFile = helpFile;
            EXPECT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
        }
        ExamTest::TearDown();
    }

    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static CHelpWindow* help()
    {
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        return windows.isEmpty() ? nullptr : windows.front();
    }
    static QAbstractButton* button(const QWidget* holder, int id)
    {
        return holder ? holder->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id)) : nullptr;
    }
    void logIn()
    {
        logInInstructor();
        CInstructor::getInstance().loggedIn = true;
        frame->updateCommands();
    }
    // The run just finished, as a student ends it: an attestation of two questions, the protocol
    // shown after the second answer and handed to look.
    void finishRun(const std::function<void(CContrOtchetDlg&)>& look)
    {
        setKeyInt(0, "attest_mode");
        ASSERT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
        answer("99");
        bool shown = false;
        modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
            shown = true;
            ASSERT_TRUE(wmdesk::waitManaged(&d));
            wmdesk::settle();
            look(static_cast<CContrOtchetDlg&>(d));
            if (d.isVisible())
                d.done(IDOK);
        }));
        answer(key());
        modal::takeUnusedAnswers();
        flush();
        EXPECT_TRUE(shown) << "the protocol showed";
    }

    sesstest::TicketRows rows;
    bool started = false;

private:
    const std::string helpFile = appGlobals().helpFile;
};

// ---- the find box over its dialog ---------------------------------------------------------------

class FindBoxOverDialogWmTest : public ScreenDeskTest {};

// Специальности -> Найти... opens the box over the dialog's tree, wholly inside the dialog; then
// clicks on the main window's title, one after the other (the window manager raises the main window
// with the dialog and its box each time): the box stays above the dialog, seen.
TEST_P(FindBoxOverDialogWmTest, TitleClicksOnTheMainWindowLeaveTheBoxAboveItsDialog)
{
    logIn();
    // the help open beside the main window's own work (it stays under every dialog and box)
    if (GetParam().withHelp) {
        wmdesk::clickTitleBar(frame.get());
        wmdesk::settle();
        wmdesk::pressKeys("F1");
        ASSERT_NE(help(), nullptr) << "F1 opened the help";
        ASSERT_TRUE(wmdesk::waitManaged(help()));
        wmdesk::settle();
    }
    bool looked = false;
    modal::queueAnswer(Answer::action(QString::number(CSpecialityDlg::kTemplate), [&](QDialog& d) {
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        wmdesk::clickInto(button(&d, 1016));
        wmdesk::settle();
        auto* find = qobject_cast<CFindDialog*>(wmdesk::activeWidget());
        ASSERT_NE(find, nullptr) << wmdesk::describeStacking();
        EXPECT_TRUE(d.frameGeometry().contains(find->frameGeometry())) << "the box opens over the dialog";
        for (int click = 1; click <= 4; ++click) {
            SCOPED_TRACE(click);
            wmdesk::clickTitleBar(frame.get());
            wmdesk::settle();
            EXPECT_TRUE(wmdesk::isAbove(find, &d)) << wmdesk::describeStacking();
            EXPECT_EQ(wmdesk::onTopAt(find->frameGeometry().center()), find) << wmdesk::describeStacking();
        }
        looked = true;
        d.done(IDCANCEL);
    }));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::Specialities));
    modal::takeUnusedAnswers();
    EXPECT_TRUE(looked) << "Специальности opened";
}

INSTANTIATE_TEST_SUITE_P(Desks, FindBoxOverDialogWmTest,
                         testing::Values(Desk{"English1024x768", "vezeng", {1024, 768}},
                                         Desk{"Russian1024x768WithHelp", "vezrus", {1024, 768}, true},
                                         Desk{"Russian1600x1000", "vezrus", {1600, 1000}},
                                         Desk{"English1600x1000WithHelp", "vezeng", {1600, 1000}, true}),
                         deskName);

// ---- the help beside the window F1 tells about --------------------------------------------------

class HelpBesideDialogWmTest : public ScreenDeskTest {
protected:
    // F1 with the help closed, in window (active): the help opens; window keeps the keyboard and
    // every control of it shows (the help lies beside it where the screen has room, else under it).
    void pressF1In(QWidget* window)
    {
        ASSERT_EQ(help(), nullptr) << "the help closed before";
        ASSERT_EQ(wmdesk::activeWidget(), window) << wmdesk::describeStacking();
        // what the program believed when the key went
        const QWidget* qtActive = QApplication::activeWindow();
        const QWidget* qtFocus = QApplication::focusWidget();
        const std::string believed = std::string(" (the program's active window at F1: ") +
                                     (qtActive ? qtActive->metaObject()->className() : "none") + ", its focus in: " +
                                     (qtFocus ? qtFocus->window()->metaObject()->className() : "none") + ")";
        wmdesk::pressKeys("F1");
        ASSERT_NE(help(), nullptr) << "F1 opened the help";
        ASSERT_TRUE(wmdesk::waitManaged(help()));
        wmdesk::settle();
        EXPECT_EQ(wmdesk::activeWidget(), window) << "the window keeps the keyboard: " << wmdesk::describeStacking();
        const QRect area = screenArea();
        // where the window manager shows them, whatever the program believes
        const QRect placed = wmdesk::frameRect(window);
        const QRect shown = wmdesk::frameRect(help());
        EXPECT_TRUE(area.contains(shown)) << "the help inside the screen";
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->window() == window)
                EXPECT_EQ(wmdesk::onTopAt(b->mapToGlobal(b->rect().center())), window)
                    << "the help over \"" << b->text().toStdString() << "\": " << wmdesk::describeStacking() << believed;
        EXPECT_EQ(wmdesk::onTopAt(placed.center()), window) << wmdesk::describeStacking();
        // beside it where the screen has room for a help window to read (360 px wide, 240 px high),
        // else under it
        const int besideWidth = std::max(placed.left() - area.left(), area.right() - placed.right());
        const int besideHeight = std::max(placed.top() - area.top(), area.bottom() - placed.bottom());
        if (besideWidth >= 360 || besideHeight >= 240)
            EXPECT_FALSE(shown.intersects(placed)) << "the help over the window with room beside it: " << wmdesk::describeStacking();
        else
            EXPECT_TRUE(wmdesk::isAbove(window, help())) << "the help over the window: " << wmdesk::describeStacking();
    }

    // Учащиеся -> Группы with a centre's groups (the student's long-named one and a short one); look
    // is given the dialog once the window manager shows it, then Esc closes it.
    void inGroupsDialog(const std::function<void(QDialog&)>& look)
    {
        logIn();
        for (const std::string& name : {vez::test::cp(kLongGroup), std::string("Masinisti 2024")}) {
            CGroupRec group;
            group.name = name;
            group.createTime = kStart;
            ASSERT_GT(insertGroup(group), 0);
        }
        bool looked = false;
        modal::queueAnswer(Answer::action(QString::number(CGroupsDlg::kTemplate), [&](QDialog& groups) {
            ASSERT_TRUE(wmdesk::waitManaged(&groups));
            wmdesk::settle();
            ASSERT_NO_FATAL_FAILURE(look(groups));
            looked = true;
            // the keys go to the dialog the person sees
            wmdesk::pressKeys("Esc");
            vez::test::waitForDialogEnd(groups);
            EXPECT_FALSE(groups.isVisible()) << "Esc closed the dialog";
            if (groups.isVisible())
                groups.done(IDCANCEL);
        }));
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::Groups));
        modal::takeUnusedAnswers();
        EXPECT_TRUE(looked) << "the groups dialog opened";
    }
};

TEST_P(HelpBesideDialogWmTest, F1InTheGroupsDialogLeavesItSeenWithTheKeyboard)
{
    inGroupsDialog([&](QDialog& groups) { pressF1In(&groups); });
}

// A busy window manager may announce a window's frame only after the window has taken its place
// (the frame then reaches further than the program was told when the window moved there): the help
// goes beside the frame as it is announced. A thick right and bottom edge leaves the side the help
// would take beside the bare dialog inside the frame.
TEST_P(HelpBesideDialogWmTest, F1BesideAFrameAnnouncedAfterTheDialogTookItsPlace)
{
    inGroupsDialog([&](QDialog& groups) {
        ASSERT_TRUE(wmdesk::announceFrame(&groups, QMargins(1, 20, 200, 60)));
        pressF1In(&groups);
        EXPECT_EQ(wmdesk::frameRect(&groups), groups.geometry().marginsAdded(QMargins(1, 20, 200, 60)))
            << "the frame announced still stands";
    });
}

TEST_P(HelpBesideDialogWmTest, F1InTheEndOfRunProtocolLeavesItSeenWithTheKeyboard)
{
    finishRun([&](CContrOtchetDlg& protocol) {
        ASSERT_NO_FATAL_FAILURE(pressF1In(&protocol));
        wmdesk::pressKeys("Esc");
        vez::test::waitForDialogEnd(protocol);
        EXPECT_FALSE(protocol.isVisible()) << "Esc closed the protocol";
    });
}

TEST_P(HelpBesideDialogWmTest, F1InTheStudentsDatabaseLeavesItsButtonsSeen)
{
    logIn();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::StudentsDatabase));
    QWidget* students = frame->studentsDatabaseWindow();
    ASSERT_NE(students, nullptr);
    ASSERT_TRUE(wmdesk::waitManaged(students));
    wmdesk::settle();
    ASSERT_NO_FATAL_FAILURE(pressF1In(students));
}

INSTANTIATE_TEST_SUITE_P(Desks, HelpBesideDialogWmTest,
                         testing::Values(Desk{"Russian1600x1000", "vezrus", {1600, 1000}},
                                         Desk{"Russian1024x768", "vezrus", {1024, 768}},
                                         Desk{"Latvian1280x1024", "vezlat", {1280, 1024}}),
                         deskName);

// ---- the protocol's width and its keys ----------------------------------------------------------

class ProtocolOnScreenWmTest : public ScreenDeskTest {
protected:
    // The box shows its values whole, without a sideways scroll bar, inside the screen.
    static void expectWhole(QDialog& box, CListCtrl& list)
    {
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0)
            << "scrolls sideways, " << box.width() << " px wide on " << screenArea().width();
        EXPECT_EQ(cuttexts::cutTexts(box).join('\n').toStdString(), "");
        EXPECT_TRUE(screenArea().contains(box.frameGeometry())) << "inside the screen";
        bool group = false;
        for (int r = 0; r < list.GetItemCount(); ++r)
            group = group || list.GetItemText(r, 1) == QString::fromUtf8(kLongGroup);
        EXPECT_TRUE(group) << "the group's row";
    }
};

// The run just finished and the session's results: the student's long group shows whole.
TEST_P(ProtocolOnScreenWmTest, TheValuesShowWholeWithoutASidewaysScroll)
{
    finishRun([&](CContrOtchetDlg& protocol) {
        SCOPED_TRACE("the end-of-run protocol");
        expectWhole(protocol, *protocol.list());
    });
    ASSERT_EQ(VEZAdmin::getInstance().openSession(pupil), 0);
    frame->updateCommands();
    bool looked = false;
    modal::queueAnswer(Answer::action(QStringLiteral("213"), [&](QDialog& d) {
        SCOPED_TRACE("the session's results");
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        expectWhole(d, *static_cast<CEndOtchetDlg&>(d).reportList());
        looked = true;
        d.done(IDCANCEL);
    }));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::EndSession));
    modal::takeUnusedAnswers();
    EXPECT_TRUE(looked) << "the session's results opened";
}

// Печать..., the print dialog left by Esc, then Return: the box's own OK, not the print dialog
// again (a second print dialog fails the test: no answer is queued for it).
TEST_P(ProtocolOnScreenWmTest, ReturnAfterThePrintDialogMeansOk)
{
    const auto printThenReturn = [](QDialog& box) {
        bool printAsked = false;
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& print) {
            ASSERT_TRUE(wmdesk::waitManaged(&print));
            wmdesk::settle();
            printAsked = true;
            wmdesk::pressKeys("Esc");
            vez::test::waitForDialogEnd(print);
        }));
        wmdesk::clickInto(button(&box, 1098));
        ASSERT_TRUE(vez::test::waitUntil([&] { return modal::queuedAnswers() == 0 && printAsked; }, 30000))
            << "the print dialog opened";
        wmdesk::settle();
        ASSERT_TRUE(box.isVisible());
        ASSERT_EQ(wmdesk::activeWidget(), &box) << wmdesk::describeStacking();
        wmdesk::pressKeys("Return");
        ASSERT_TRUE(vez::test::waitUntil([&] { return !box.isVisible(); }, 30000)) << "Return closed the box";
        EXPECT_EQ(box.result(), IDOK);
    };
    finishRun([&](CContrOtchetDlg& protocol) {
        SCOPED_TRACE("the end-of-run protocol");
        printThenReturn(protocol);
    });
    ASSERT_EQ(VEZAdmin::getInstance().openSession(pupil), 0);
    frame->updateCommands();
    bool looked = false;
    modal::queueAnswer(Answer::action(QStringLiteral("213"), [&](QDialog& d) {
        SCOPED_TRACE("the session's results");
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        looked = true;
        printThenReturn(d);
        if (d.isVisible())
            d.done(IDCANCEL);
    }));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::EndSession));
    modal::takeUnusedAnswers();
    EXPECT_TRUE(looked) << "the session's results opened";
}

INSTANTIATE_TEST_SUITE_P(Desks, ProtocolOnScreenWmTest,
                         testing::Values(Desk{"Russian1024x768", "vezrus", {1024, 768}},
                                         Desk{"Latvian1024x768", "vezlat", {1024, 768}},
                                         Desk{"English1024x768", "vezeng", {1024, 768}}),
                         deskName);

}  // namespace
