/*
 * Checks that registering the examination windows and running the frame setups give the main frame
 * a ratings opener and give the statistics report kind an opener whose report frame is a child of
 * that main frame.
 */
#include "exam/ExamWindows.h"

#include "ReportsFixture.h"
#include "exam/StatReport.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MainFrame.h"

#include <QPointer>

using modal::Answer;

TEST_F(ReportsDbTest, TheFrameSetupWiresTheRatingsCommandAndTheStatisticsKind)
{
    // Setups are cleared first and last, so registrations from other tests never reach this frame
    // and none stay behind for the next test.
    clearFrameSetups();
    registerDocTemplates();
    registerExamWindows();
    {
        CMainFrame frame(nullptr, true);
        runFrameSetups(frame);
        ASSERT_TRUE(frame.openers().ratings);
        modal::queueAnswer(Answer::button("108", IDCANCEL));
        frame.openers().ratings();

        CDocTemplate* kind = getDocTemplate(doctemplate::StatisticsReport);
        ASSERT_NE(kind, nullptr);
        ASSERT_TRUE(kind->hasOpener());
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
        QPointer<QWidget> report = kind->openDocumentFile();
        ASSERT_NE(report, nullptr);
        EXPECT_NE(qobject_cast<CStatReportFrame*>(report), nullptr);
        EXPECT_EQ(report->parentWidget(), &frame);
    }
    clearFrameSetups();
    clearDocTemplates();
}
