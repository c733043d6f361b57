// Under a real window manager (the suite runs on a virtual display with openbox), no window of the
// program is lost behind the main window: the statistics report, each one opened, is owned by the
// main window and stays above it however often the main window is clicked; boxes and dialogs that
// no window opened for them are owned by the window in front; a window closed by its key gives the
// keyboard back to the window that opened it. Skipped where no window manager runs.

#include "ExamFixture.h"

#include "exam/GroupsDlg.h"
#include "exam/StatReport.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/DocTemplates.h"
#include "shell/LangLibrary.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/WmDesk.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

class WindowOwnersWmTest : public examtest::ExamTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        examtest::ExamTest::SetUp();
        setStatisticsLoader([](std::vector<CAnswerStatRow>& rows, const StatisticsProgress&) {
            rows.resize(50);
            return 0;
        });
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
        wmdesk::settle();
    }
    void TearDown() override
    {
        setStatisticsLoader({});
        examtest::ExamTest::TearDown();
    }

    static CStatReportFrame* openStatistics()
    {
        modal::queueAnswer(modal::Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
        auto* report = qobject_cast<CStatReportFrame*>(getDocTemplate(doctemplate::StatisticsReport)->openDocumentFile());
        if (report) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(report));
            EXPECT_TRUE(wmdesk::waitManaged(report));
            wmdesk::settle();
        }
        return report;
    }
};

}  // namespace

// Each statistics window opened is owned by the main window: a click on the maximised main window
// leaves every one of them above it, where the next click can reach it.
TEST_F(WindowOwnersWmTest, StatisticsWindowsStayAboveTheMainWindow)
{
    QPointer<CStatReportFrame> first = openStatistics();
    ASSERT_TRUE(first);
    QPointer<CStatReportFrame> second = openStatistics();
    ASSERT_TRUE(second);
    for (const CStatReportFrame* report : {first.data(), second.data()})
        EXPECT_EQ(wmdesk::ownerOf(report), frame.get()) << wmdesk::describeStacking();

    // a click on the main window's status bar, away from the reports
    const QPoint corner = frame->mapToGlobal(QPoint(frame->width() - 20, frame->height() - 8));
    wmdesk::clickAt(corner);
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), frame.get()) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(first, frame.get())) << wmdesk::describeStacking();
    EXPECT_TRUE(wmdesk::isAbove(second, frame.get())) << wmdesk::describeStacking();
    EXPECT_EQ(wmdesk::onTopAt(second->frameGeometry().center()), second.data()) << wmdesk::describeStacking();
    delete first.data();
    delete second.data();
}

// A box, and the groups dialog, that the code opens without naming a window are owned by the window
// in front (here the main window), not by the toolkit's hidden leader: a click on the main window
// leaves them above it while they hold the keyboard.
TEST_F(WindowOwnersWmTest, BoxesAndDialogsWithoutAWindowAreOwnedByTheWindowInFront)
{
    const struct {
        const char* name;
        const char* expect;
        std::function<void()> open;
    } cases[] = {
        {"box", "box", [] { messageBox(QStringLiteral("Владелец окна"), MB_OK); }},
        {"groups", "383", [] {
             CGroupsDlg dialog;
             if (dialog.initDialog())
                 dialog.DoModal();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wmdesk::clickAt(frame->mapToGlobal(QPoint(frame->width() - 20, frame->height() - 8)));
        wmdesk::settle();
        QWidget* owner = nullptr;
        bool above = false;
        bool shown = false;
        modal::queueAnswer(modal::Answer::action(c.expect, [&](QDialog& d) {
            shown = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            EXPECT_TRUE(wmdesk::waitManaged(&d));
            wmdesk::settle();
            owner = wmdesk::ownerOf(&d);
            wmdesk::clickTitleBar(frame.get());
            wmdesk::settle();
            above = wmdesk::isAbove(&d, frame.get());
            d.done(IDCANCEL);
        }));
        c.open();
        EXPECT_TRUE(shown);
        EXPECT_EQ(owner, frame.get()) << wmdesk::describeStacking();
        EXPECT_TRUE(above) << wmdesk::describeStacking();
    }
}

// A box that the code opens without naming a window, over the statistics window, and closed by
// Esc gives the keyboard back to the statistics window, not to the main window the window manager
// would choose for a box of nobody's.
TEST_F(WindowOwnersWmTest, ABoxClosedByEscGivesTheKeyboardBackToItsWindow)
{
    QPointer<CStatReportFrame> report = openStatistics();
    ASSERT_TRUE(report);
    wmdesk::clickTitleBar(report);
    wmdesk::settle();
    ASSERT_EQ(wmdesk::activeWidget(), report.data()) << wmdesk::describeStacking();
    bool shown = false;
    modal::queueAnswer(modal::Answer::action("box", [&](QDialog& d) {
        shown = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_TRUE(wmdesk::waitManaged(&d));
        wmdesk::settle();
        EXPECT_EQ(wmdesk::activeWidget(), &d) << wmdesk::describeStacking();
        wmdesk::pressKeys("Esc");
        vez::test::waitForDialogEnd(d);
    }));
    messageBox(QStringLiteral("Окно вернёт клавиатуру"), MB_OK);
    EXPECT_TRUE(shown);
    wmdesk::settle();
    EXPECT_EQ(wmdesk::activeWidget(), report.data()) << wmdesk::describeStacking();
    delete report.data();
}
