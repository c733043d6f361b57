// The help window against the section list, which the main window opens over its document area,
// under a real window manager: the help stays in front of the list however often the list is
// clicked, and the list's print dialog stays in front of the help, also after F1 over it, which
// leaves it the keyboard and brings the help in front of the list. The windows are the program's:
// the main window, the list from its menu. Runs on a virtual display with openbox (VEZ_WM_SUITES);
// skipped where no window manager runs.

#include "InstructorFrame.h"
#include "SectionDbFixture.h"

#include "bank/RazdelList.h"
#include "bank/TreeCtrlBase.h"
#include "platform/qt/PrintDialog.h"
#include "shell/CommandEnabling.h"
#include "shell/HelpKeys.h"
#include "shell/HelpWindow.h"
#include "shell/SplashWnd.h"
#include "shell/StudyBook.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/WmDesk.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <memory>

using modal::Answer;

namespace {

class HelpStackingXTest : public SectionDbTest {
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
        started = true;
    }
    void TearDown() override
    {
        if (!started)
            return;
        closeAllHelpWindows();
        CHelpWindow::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        clearFrameSetups();
        clearDocTemplates();
        CSplashWnd::enableSplash(true);
        SectionDbTest::TearDown();
    }

    static CHelpWindow* help()
    {
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        return windows.isEmpty() ? nullptr : windows.front();
    }

    std::unique_ptr<CMainFrame> main;
    bool started = false;
};

}  // namespace

TEST_F(HelpStackingXTest, TheHelpStaysInFrontOfTheSectionListAndBehindItsPrintDialog)
{
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::SectionList));
    auto* list = dynamic_cast<CRazdelList*>(main->sectionListWindow());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    ASSERT_TRUE(wmdesk::waitManaged(list));
    wmdesk::settle();
    list->tree()->expandAll();
    QTreeWidgetItem* first = list->tree()->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    const QPoint firstRow = list->tree()->visualItemRect(first).center();

    // F1 in the list opens the help; it is laid over the list's middle
    wmdesk::clickInto(list->tree()->viewport(), firstRow);
    wmdesk::pressKeys("F1");
    ASSERT_NE(help(), nullptr);
    ASSERT_TRUE(wmdesk::waitManaged(help()));
    help()->setGeometry(QRect(list->geometry().center() - QPoint(200, 150), QSize(400, 300)));
    wmdesk::settle();
    const QPoint overlap = list->geometry().center();
    EXPECT_EQ(wmdesk::onTopAt(overlap), help()) << "F1 leaves the help in front: " << wmdesk::describeStacking();

    // clicks into the list, the first makes it the active window, the next find it active; apart
    // from each other, so that no two make a double click
    const int bottom = list->tree()->viewport()->height();
    const QPoint points[] = {QPoint(40, bottom - 10), QPoint(120, bottom - 40), QPoint(200, bottom - 10)};
    for (const QPoint& at : points) {
        SCOPED_TRACE(at.x());
        wmdesk::clickInto(list->tree()->viewport(), at);
        wmdesk::settle();
        EXPECT_EQ(wmdesk::activeWidget(), list) << "the click went to the list";
        EXPECT_EQ(wmdesk::onTopAt(overlap), help()) << wmdesk::describeStacking();
    }

    // the list's print dialog opens in front of the help; F1 over it brings the help forward over
    // the list, not over the dialog, and the dialog keeps the keyboard
    bool looked = false;
    modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
        ASSERT_TRUE(wmdesk::waitManaged(&d));
        d.move(overlap - QPoint(d.width() / 2, d.height() / 2));
        wmdesk::settle();
        const QPoint middle = d.frameGeometry().center();
        EXPECT_EQ(wmdesk::onTopAt(middle), &d) << "the dialog over the help: " << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::activeWidget(), &d);
        wmdesk::pressKeys("F1");
        wmdesk::settle();
        ASSERT_NE(help(), nullptr);
        EXPECT_EQ(wmdesk::onTopAt(middle), &d) << "after F1 over the dialog: " << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::activeWidget(), &d) << "the dialog keeps the keyboard";
        EXPECT_TRUE(wmdesk::isAbove(help(), list)) << "the help over the list: " << wmdesk::describeStacking();
        EXPECT_EQ(wmdesk::onTopAt(help()->frameGeometry().center()), help()) << wmdesk::describeStacking();
        looked = true;
        d.reject();
    }));
    list->tree()->setCurrentItem(first);
    vez::test::chooseFromContextMenu(*list->tree(), first, treecmd::Print);
    EXPECT_TRUE(looked) << "the print dialog did not open";
    wmdesk::settle();
    ASSERT_NE(help(), nullptr);
    EXPECT_TRUE(wmdesk::isAbove(help(), list)) << "the dialog gone: " << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::onTopAt(help()->frameGeometry().center()), help()) << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::ownerOf(help()), main.get()) << "the help the main window's again";
}
