// Under a real window manager (the suite runs on a virtual display with openbox): the statistics
// report's preview closed by its close box while it lays out a far page, as Esc and Alt+F4 close
// it. Skipped where no window manager runs.

#include "ExamFixture.h"
#include "StatRowsFixture.h"

#include "exam/StatReport.h"
#include "platform/qt/PrintDialog.h"
#include "shell/LangLibrary.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/WmDesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class StatPreviewCloseWmTest : public examtest::ExamTest {
protected:
    static constexpr int kLayoutText = 2742;  // "Разметка страниц..."

    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        examtest::ExamTest::SetUp();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath("shared.pdf"));
        setSharedPrinterForTests(&printer);
        // rows enough for a layout that lasts: about 10,000 pages
        loadMadeStatRows(400000);
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(wmdesk::waitManaged(frame.get()));
        wmdesk::settle();
        modal::queueAnswer(modal::Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
        report = qobject_cast<CStatReportFrame*>(getDocTemplate(doctemplate::StatisticsReport)->openDocumentFile());
        ASSERT_TRUE(report);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(report));
        ASSERT_TRUE(wmdesk::waitManaged(report));
        wmdesk::settle();
    }
    void TearDown() override
    {
        delete report.data();
        setStatisticsLoader({});
        setSharedPrinterForTests(nullptr);
        examtest::ExamTest::TearDown();
    }

    // The visible print status window of the layout, or null.
    static CPrintStatus* layoutShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible() &&
                status->control<QLabel>(CPrintStatus::kPageText)->text() == loadLangString(kLayoutText))
                return status;
        return nullptr;
    }

    QTemporaryDir folder;
    QPrinter printer{QPrinter::HighResolution};
    QPointer<CStatReportFrame> report;
};

}  // namespace

// A far page typed into the page box lays its way out behind the status window. The preview's
// close box then stops that layout and closes the preview; Esc and Alt+F4, which reach the status
// window, stop the layout and leave the preview on its page. The report stays open with nothing
// of the layout kept and no status window.
TEST_F(StatPreviewCloseWmTest, TheCloseBoxEscAndAltF4StopALayout)
{
    struct Case {
        const char* how;
        std::function<void(QDialog&)> act;
        bool closes;  // the preview too
    };
    // (the keys once the status window has the keyboard, as a person sees it come first)
    const Case cases[] = {
        {"close box", [](QDialog& d) { wmdesk::clickCloseBox(&d); }, true},
        {"Esc", [](QDialog&) {
             wmdesk::settle();
             wmdesk::pressKeys("Esc");
         }, false},
        {"Alt+F4", [](QDialog&) {
             wmdesk::settle();
             wmdesk::pressKeys("Alt+F4");
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        bool answered = false;
        bool laidOut = false;
        bool stopped = false;
        bool closed = false;
        int pageShown = 0;
        modal::queueAnswer(modal::Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
            auto& preview = static_cast<CPrintPreviewDialog&>(d);
            answered = true;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            ASSERT_TRUE(wmdesk::waitManaged(&d));
            wmdesk::settle();
            ASSERT_GT(preview.pageCount(), 1000);
            auto* box = d.findChild<QSpinBox*>();
            ASSERT_TRUE(box);
            // the layout runs inside the page box's Return: the user acts from within it, once
            // its status window shows
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!laidOut && layoutShown()) {
                    laidOut = true;
                    c.act(d);
                }
            });
            poll.start(20);
            wmdesk::clickInto(box);
            wmdesk::pressKeys("Ctrl+A");
            wmdesk::typeText(QString::number(preview.pageCount() - 1));
            wmdesk::pressKey(Qt::Key_Return);
            // stopped, or the layout ran to its end without a word of it
            vez::test::waitUntil([&] { return laidOut && !layoutShown(); }, 120000);
            poll.stop();
            wmdesk::settle();
            closed = !d.isVisible();
            pageShown = preview.currentPage();
            stopped = pageShown == 1;
            if (d.isVisible())
                d.reject();
        }));
        wmdesk::clickInto(report->view()->control(1280));
        ASSERT_TRUE(vez::test::waitUntil([&] { return answered; }));
        ASSERT_TRUE(vez::test::waitUntil([&] { return !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(laidOut) << "the layout's status window was not seen";
        EXPECT_TRUE(stopped) << "the layout ran on to page " << pageShown;
        EXPECT_EQ(closed, c.closes);
        ASSERT_TRUE(report);
        EXPECT_TRUE(report->isVisible());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<CPrintStatus*>(w) && w->isVisible()) << "a status window stays";
        EXPECT_EQ(report->view()->listPrintJob().heldEntries(), 0u);
        wmdesk::settle();
    }
}
