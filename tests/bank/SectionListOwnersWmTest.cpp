// Under a real window manager (the suite runs on a virtual display with openbox), the section
// list, which stands for a part of the main window that its documents cover and uncover, loses no
// window of the program: its Найти box comes back with it; brought back, it comes in front of what
// the main window owns (the tickets window), which a click on the main window brings back above it.
// Skipped where no window manager runs.

#include "InstructorFrame.h"
#include "SectionDbFixture.h"

#include "shell/CommandEnabling.h"
#include "shell/FindDialog.h"
#include "shell/SplashWnd.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/WmDesk.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {

class SectionListOwnersWmTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        SectionDbTest::SetUp();
        const int chapter = addSection("Chapter", -1, 0);
        addSection("Questions", chapter, 1, 4, "_db");
        CSplashWnd::enableSplash(false);
        ASSERT_NO_FATAL_FAILURE(openInstructorFrame(main));
        main->updateCommands();
        main->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        ASSERT_TRUE(wmdesk::waitManaged(main.get()));
        wmdesk::settle();
    }
    void TearDown() override
    {
        if (!main)
            return;
        main.reset();
        clearFrameSetups();
        clearDocTemplates();
        CSplashWnd::enableSplash(true);
        SectionDbTest::TearDown();
    }

    QWidget* openFromMenu(int command, QWidget* (CMainFrame::*window)() const)
    {
        EXPECT_TRUE(vez::test::chooseFromMenu(*main, command));
        QWidget* opened = (main.get()->*window)();
        if (opened) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(opened));
            EXPECT_TRUE(wmdesk::waitManaged(opened));
        }
        wmdesk::settle();
        return opened;
    }
    // A click on the main window's status bar, where no other window lies.
    void clickMainWindow()
    {
        wmdesk::clickAt(main->mapToGlobal(QPoint(main->width() - 20, main->height() - 8)));
        wmdesk::settle();
    }

    std::unique_ptr<CMainFrame> main;
};

}  // namespace

// Ctrl+F in the list, a click on the main window (list and box go under it), then Alt+Tab back to
// the box: the list comes back with it, the box above it.
TEST_F(SectionListOwnersWmTest, TheFindBoxComesBackWithItsList)
{
    QWidget* list = openFromMenu(cmd::SectionList, &CMainFrame::sectionListWindow);
    ASSERT_NE(list, nullptr);
    wmdesk::pressKeys("Ctrl+F");
    wmdesk::settle();
    auto* find = qobject_cast<CFindDialog*>(wmdesk::activeWidget());
    ASSERT_NE(find, nullptr) << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::ownerOf(find), list);
    clickMainWindow();
    ASSERT_EQ(wmdesk::activeWidget(), main.get()) << wmdesk::describeStacking();

    wmdesk::pressKeys("Alt+Tab");
    wmdesk::settle();
    ASSERT_EQ(wmdesk::activeWidget(), find) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(list, main.get())) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(find, list)) << wmdesk::describeStacking();
    find->close();
}

// The list opened before Билеты, then brought back by Alt+Tab: the list, now the active window,
// comes in front of the tickets window, which the main window owns; a click on the main window
// brings the tickets window back above it.
TEST_F(SectionListOwnersWmTest, TheListBroughtBackComesInFrontOfWhatTheMainWindowOwns)
{
    QWidget* list = openFromMenu(cmd::SectionList, &CMainFrame::sectionListWindow);
    ASSERT_NE(list, nullptr);
    QWidget* tickets = openFromMenu(cmd::TicketsList, &CMainFrame::ticketsListWindow);
    ASSERT_NE(tickets, nullptr);
    ASSERT_EQ(wmdesk::activeWidget(), tickets) << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::ownerOf(tickets), main.get());

    wmdesk::pressKeys("Alt+Tab");
    wmdesk::settle();
    ASSERT_EQ(wmdesk::activeWidget(), list) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(list, tickets)) << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::onTopAt(tickets->frameGeometry().center()), list) << wmdesk::describeStacking();

    clickMainWindow();
    EXPECT_EQ(wmdesk::activeWidget(), main.get()) << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::onTopAt(tickets->frameGeometry().center()), tickets) << wmdesk::describeStacking();
}
