// The statistics report printing under the program's main window, on a real display (the suite runs
// under a virtual X server): the main window closed while the report prints.

#include "ExamFixture.h"

#include "exam/StatReport.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/TextCodec.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/StudyBook.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "support_qt/DialogEnd.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

class StatReportUnderMainFrameTest : public examtest::ExamTest {
protected:
    void TearDown() override
    {
        for (CHelpWindow* w : CHelpWindow::openWindows())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setStatisticsLoader({});
        examtest::ExamTest::TearDown();
    }
};

}  // namespace

// The main window's close while the report prints asks first whether to end the program, naming
// the print that runs; Нет lets the print go on to its end (the file written) and leaves every
// window as it was, the report shown and usable.
TEST_F(StatReportUnderMainFrameTest, TheMainWindowsCloseAsksFirstAndNoLetsThePrintGoOn)
{
    setStatisticsLoader(examtest::longStatistics(20000));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    modal::queueAnswer(modal::Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
    QPointer<QWidget> report = getDocTemplate(doctemplate::StatisticsReport)->openDocumentFile();
    auto* statistics = qobject_cast<CStatReportFrame*>(report.data());
    ASSERT_NE(statistics, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(statistics));

    QTemporaryDir folder;
    const QString pdf = folder.filePath("closed.pdf");
    bool printing = false;
    modal::queueAnswer(modal::Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
        printing = true;
        QPrinter* p = static_cast<QPrintDialog&>(d).printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        d.done(QDialog::Accepted);
    }));
    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* status : statistics->findChildren<CPrintStatus*>())
            if (printing && !closed && status->isVisible() &&
                QRegularExpression("^Страница (?:[3-9]|[1-9]\\d+) из").match(status->control<QLabel>(CPrintStatus::kPageText)->text()).hasMatch()) {
                closed = true;
                frame->windowHandle()->close();  // the window manager's close
            }
    });
    poll.start(5);
    QString asked;
    bool printRanWhileAsked = false;
    modal::queueAnswer(modal::Answer::action(loadLangString(330), [&](QDialog& d) {
        asked = modal::identityText(d);
        for (auto* status : statistics->findChildren<CPrintStatus*>())
            printRanWhileAsked = printRanWhileAsked || status->isVisible();
        d.done(IDNO);
    }));
    QTest::mouseClick(static_cast<QAbstractButton*>(statistics->view()->control(1277)), Qt::LeftButton);
    poll.stop();
    ASSERT_TRUE(closed) << "the print's pages were not seen";
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the program did not ask whether to end";
    EXPECT_TRUE(printRanWhileAsked) << "the print had ended before the question";
    EXPECT_TRUE(asked.contains(QStringLiteral("«%1»").arg(statistics->windowTitle()))) << asked.toStdString();
    EXPECT_TRUE(QFile::exists(pdf)) << "Нет stopped the print";
    QTest::qWait(200);  // nothing more comes: the windows stay
    ASSERT_TRUE(report);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(statistics->isVisible()) << "the report was hidden";
    EXPECT_TRUE(statistics->isEnabled());
    EXPECT_TRUE(statistics->view()->control(1277)->isEnabled());
    delete report.data();
}

// F1 in the report opens the help at the report's own page, whatever the main window shows.
TEST_F(StatReportUnderMainFrameTest, F1OpensTheReportsOwnPage)
{
    setStatisticsLoader(examtest::longStatistics(10));
    paneRegistry().setCurrentMode(CPaneRegistry::kTickets);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    modal::queueAnswer(modal::Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
    QPointer<QWidget> report = getDocTemplate(doctemplate::StatisticsReport)->openDocumentFile();
    ASSERT_TRUE(report);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(report.data()));
    report->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(report.data()));
    QTest::keyClick(report->windowHandle(), Qt::Key_F1);
    CHelpWindow* help = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (help = CHelpWindow::openWindowOf(programHelpFile())) != nullptr; }));
    EXPECT_EQ(help->source().path().toStdString(), "/rezultaty.html");
    paneRegistry().setCurrentMode(0);
    delete report.data();
}
