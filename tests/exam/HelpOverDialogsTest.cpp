// The help window shown over the main window, under a real window manager: every dialog and box
// the program opens then comes in front of the help and keeps the keyboard, also after F1 over it,
// and a modeless window stays in front of the help when the main window is clicked. Runs on a
// virtual display with openbox (VEZ_WM_SUITES); skipped where no window manager runs.

#include "BankWindowsFixture.h"

#include "bank/TreeCtrlBase.h"
#include "data/Instructor.h"
#include "platform/qt/PrintDialog.h"
#include "shell/CommandEnabling.h"
#include "shell/HelpWindow.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/WmDesk.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStatusBar>
#include <QTreeWidget>

#include <ostream>
#include <string>

using namespace examtest;

namespace {

enum class Opened { LanguageDialog, LogInDialog, LogOutBox, SessionEndBox, TicketsWindow };

const char* nameOf(Opened o)
{
    switch (o) {
    case Opened::LanguageDialog: return "LanguageDialog";
    case Opened::LogInDialog: return "LogInDialog";
    case Opened::LogOutBox: return "LogOutBox";
    case Opened::SessionEndBox: return "SessionEndBox";
    case Opened::TicketsWindow: return "TicketsWindow";
    }
    return "?";
}

void PrintTo(Opened o, std::ostream* os)
{
    *os << nameOf(o);
}

class HelpWmFixture : public BankWindowsExamTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        BankWindowsExamTest::SetUp();
        frame->setGeometry(40, 60, 1100, 800);
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
    }
    void TearDown() override
    {
        if (!frame)
            return;
        modal::takeUnusedAnswers();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame.get() && w->isVisible() && !qobject_cast<CHelpWindow*>(w))
                w->hide();
        CHelpWindow::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BankWindowsExamTest::TearDown();
    }

    static CHelpWindow* help()
    {
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        return windows.isEmpty() ? nullptr : windows.front();
    }

    // F1 in the main window; the help laid over its middle, where the dialogs open.
    void showHelpOverTheMainWindow()
    {
        wmdesk::clickTitleBar(frame.get());
        wmdesk::settle();
        wmdesk::pressKeys("F1");
        ASSERT_NE(help(), nullptr) << "F1 opened the help";
        ASSERT_TRUE(wmdesk::waitManaged(help()));
        help()->setGeometry(QRect(frame->geometry().center() - QPoint(350, 250), QSize(700, 500)));
        wmdesk::settle();
        // the person goes on in the main window: the help stays in front of it
        wmdesk::clickInto(frame->client(), QPoint(10, 10));
        wmdesk::settle();
        ASSERT_EQ(wmdesk::activeWidget(), frame.get()) << wmdesk::describeStacking();
        ASSERT_EQ(wmdesk::onTopAt(frame->geometry().center()), help()) << wmdesk::describeStacking();
    }

    // The dialog in front of the help with the keyboard; F1 over it brings the help but leaves both.
    void checkInFront(QDialog& d)
    {
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        const QPoint middle = d.frameGeometry().center();
        EXPECT_EQ(wmdesk::onTopAt(middle), &d) << "the dialog in front: " << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::activeWidget(), &d);
        wmdesk::pressKeys("F1");
        wmdesk::settle();
        // as the window manager stacks it: in front of the main window, the dialog in front of it
        ASSERT_NE(help(), nullptr) << "F1 over the dialog";
        EXPECT_TRUE(wmdesk::isAbove(help(), frame.get())) << "F1 over the dialog: " << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::onTopAt(middle), &d) << "after F1: " << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::activeWidget(), &d) << "the dialog keeps the keyboard";
    }

    void logIn()
    {
        logInInstructor();
        CInstructor::getInstance().loggedIn = true;
        frame->updateCommands();
    }
};

class HelpOverDialogsWmTest : public HelpWmFixture, public ::testing::WithParamInterface<Opened> {};
class HelpOverSectionListWmTest : public HelpWmFixture {};

// The section list over the main window's documents, the help over the list: clicks into the list,
// the first making it active and the next finding it active, leave the help in front of it.
TEST_F(HelpOverSectionListWmTest, ClicksIntoTheListLeaveTheHelpInFront)
{
    logIn();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SectionList));
    QWidget* list = frame->sectionListWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wmdesk::waitManaged(list));
    auto* tree = list->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    const QPoint row(40, 8);  // on the first row
    wmdesk::clickInto(tree->viewport(), row);
    wmdesk::pressKeys("F1");
    ASSERT_NE(help(), nullptr) << "F1 in the list";
    ASSERT_TRUE(wmdesk::waitManaged(help()));
    const QPoint middle = list->geometry().center();
    help()->setGeometry(QRect(middle - QPoint(300, 200), QSize(600, 400)));
    wmdesk::settle();
    EXPECT_EQ(wmdesk::onTopAt(middle), help()) << wmdesk::describeStacking();
    // apart from each other, so that no two make a double click
    const int bottom = tree->viewport()->height();
    const QPoint points[] = {QPoint(40, bottom - 10), QPoint(120, bottom - 40), QPoint(200, bottom - 10)};
    for (const QPoint& at : points) {
        SCOPED_TRACE(at.x());
        wmdesk::clickInto(tree->viewport(), at);
        wmdesk::settle();
        EXPECT_EQ(wmdesk::activeWidget(), list) << "the click went to the list";
        EXPECT_EQ(wmdesk::onTopAt(middle), help()) << wmdesk::describeStacking();
    }

    // the list's print dialog in front of the help, also after F1 over it
    auto* sections = dynamic_cast<CTreeCtrlBase*>(tree);
    ASSERT_NE(sections, nullptr);
    QTreeWidgetItem* first = sections->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    bool looked = false;
    modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
        checkInFront(d);
        looked = true;
        d.reject();
    }));
    sections->setCurrentItem(first);
    vez::test::chooseFromContextMenu(*sections, first, treecmd::Print);
    EXPECT_TRUE(looked) << "the print dialog opened";
}

TEST_P(HelpOverDialogsWmTest, EveryDialogAndBoxComesInFrontOfTheHelp)
{
    const Opened opened = GetParam();
    if (opened == Opened::LogOutBox || opened == Opened::TicketsWindow)
        logIn();
    if (opened == Opened::SessionEndBox) {
        ASSERT_EQ(VEZAdmin::getInstance().openSession(pupil), 0);
        frame->updateCommands();
    }
    ASSERT_NO_FATAL_FAILURE(showHelpOverTheMainWindow());

    if (opened == Opened::TicketsWindow) {
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::TicketsList));
        QWidget* tickets = frame->ticketsListWindow();
        ASSERT_NE(tickets, nullptr);
        ASSERT_TRUE(wmdesk::waitManaged(tickets));
        wmdesk::settle();
        const QPoint middle = tickets->frameGeometry().center();
        EXPECT_EQ(wmdesk::onTopAt(middle), tickets) << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::activeWidget(), tickets);
        // a click on the main window: the help comes back over it, the tickets window over the help
        wmdesk::clickInto(frame->statusBar(), QPoint(5, 5));
        wmdesk::settle();
        EXPECT_EQ(wmdesk::onTopAt(middle), tickets) << "after a click on the main window: " << wmdesk::describeStacking();
        EXPECT_TRUE(wmdesk::isAbove(help(), frame.get()));
        return;
    }

    bool looked = false;
    modal::queueAnswer(Answer::action("*", [&](QDialog& d) {
        checkInFront(d);
        looked = true;
        d.done(IDCANCEL);
    }));
    const int command = opened == Opened::LanguageDialog ? cmd::InterfaceLanguage
                        : opened == Opened::LogInDialog  ? cmd::InstructorLogIn
                        : opened == Opened::LogOutBox    ? cmd::InstructorLogOut
                                                         : cmd::EndSession;
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, command)) << "command " << command;
    modal::takeUnusedAnswers();
    EXPECT_TRUE(looked) << "the dialog opened";
    wmdesk::settle();
    ASSERT_NE(help(), nullptr) << "the help outlives the dialog";
    EXPECT_TRUE(wmdesk::isAbove(help(), frame.get())) << "the help in front of the main window: " << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::ownerOf(help()), frame.get()) << "the help belongs to the main window again";
}

std::string openedName(const ::testing::TestParamInfo<Opened>& info)
{
    return nameOf(info.param);
}

INSTANTIATE_TEST_SUITE_P(EachKind, HelpOverDialogsWmTest,
                         ::testing::Values(Opened::LanguageDialog, Opened::LogInDialog, Opened::LogOutBox,
                                           Opened::SessionEndBox, Opened::TicketsWindow),
                         openedName);

}  // namespace
