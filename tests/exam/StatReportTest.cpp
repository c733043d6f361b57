#include "exam/StatReport.h"
#include "exam/StatisticsLines.h"

#include "ReportsFixture.h"

#include "platform/qt/PrintDialog.h"
#include "shell/DialogFrame.h"
#include "shell/PdfText.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/StandInPrintSystem.h"

#include <QAbstractButton>
#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QFile>
#include <QLabel>
#include <QFileDialog>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using modal::Answer;

namespace {

class StatReportTest : public ReportsDbTest {
protected:
    // The report opened over owner once its load has run to the end.
    static CStatReportFrame* openAfterLoad(QWidget& owner)
    {
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
        return openStatisticsReport(&owner);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CStatReportFrame*>(w))
                delete w;
        ReportsDbTest::TearDown();
    }
    static QString cell(const CStatReportFrame& f, int row, int column)
    {
        const QAbstractItemModel* m = f.view()->list()->model();
        return m->data(m->index(row, column)).toString();
    }
    // The next print dialog is accepted with its printer writing the PDF file.
    static void answerPrintDialogWithPdf(const QString& file)
    {
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [file](QDialog& d) {
            QPrinter* p = static_cast<QPrintDialog&>(d).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(file);
            d.done(QDialog::Accepted);
        }));
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(StatReportTest, OpensOwnedByTheMainWindowAndClosesByOkOrTheWindowManager)
{
    const std::int64_t start = 1700000000;
    addRun(1, "Иванов", 10, 0, start, start + 25 * 3600, 3);
    QWidget owner;
    for (int round = 0; round < 2; ++round) {
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) {
            expectFixedFrame(d, QStringLiteral("progress"));  // a form: no resize handle
            waitForEnd(d);
        }));
        QPointer<CStatReportFrame> frame = openStatisticsReport(&owner);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->parentWidget(), &owner);
        EXPECT_TRUE(frame->isWindow());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->windowTitle(), "Статистика ответов");
        EXPECT_EQ(frame->document().title(), "Отчёт по статистике ответов");
        EXPECT_EQ(frame->size(), QSize(860, 580));
        EXPECT_TRUE(frame->windowFlags() & Qt::CustomizeWindowHint);
        EXPECT_FALSE(frame->windowFlags() & Qt::WindowCloseButtonHint);

        const QAbstractItemModel* m = frame->view()->list()->model();
        ASSERT_EQ(m->rowCount(), 3);
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Ф.И.О.");
        EXPECT_EQ(cell(*frame, 0, 0), "0");
        EXPECT_EQ(cell(*frame, 2, 0), "2");
        EXPECT_EQ(cell(*frame, 0, 1), "Иванов Иван Петрович");
        EXPECT_EQ(cell(*frame, 0, 2), "Группа 1");
        EXPECT_EQ(cell(*frame, 0, 5), "25:00:00");
        EXPECT_EQ(cell(*frame, 0, 8), "00:00:05");
        EXPECT_EQ(m->data(m->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);

        if (round == 0)
            static_cast<QAbstractButton*>(frame->view()->control(IDOK))->click();
        else
            frame->close();  // the window manager's close
        flushDeletes();
        EXPECT_TRUE(frame.isNull()) << round;
    }
}

TEST_F(StatReportTest, CancelOpensNothingAndAnEmptyDatabaseOpensAnEmptyList)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 2);
    QWidget owner;
    modal::queueAnswer(Answer::button("progress", IDCANCEL));
    EXPECT_EQ(openStatisticsReport(&owner), nullptr);
    flushDeletes();
    EXPECT_TRUE(owner.findChildren<CStatReportFrame*>().isEmpty());

    execStatement("DELETE FROM wopr_rec");
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->view()->list()->model()->rowCount(), 0);
}

TEST_F(StatReportTest, ExportWritesTheListAsAnAnswersReportAndTellsAFailedWrite)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 4);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);

    QTemporaryDir folder;
    modal::queueAnswer(Answer::action("file", [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        EXPECT_EQ(f.selectedFiles().value(0).section('/', -1), "report.xls");
        f.setDirectory(folder.path());
        f.selectFile(folder.filePath("answers"));
        d.accept();
    }));
    static_cast<QAbstractButton*>(frame->view()->control(32896))->click();
    const QByteArray bytes = read(folder.filePath("answers.xls"));
    EXPECT_EQ(bytes.count("\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED"), 4);  // the student in 1251, once a row
    EXPECT_TRUE(bytes.contains(">3<"));

    modal::queueAnswer(Answer::button("Ошибка сохранения файла", IDOK));
    EXPECT_FALSE(frame->view()->exportTo(folder.filePath("missing/answers.xls")));
}

TEST_F(StatReportTest, PrintsTheWholeListWidensColumnsToTheirTextsAndTellsAFailure)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 30);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    CStatReportView& view = *frame->view();
    const int narrow = view.list()->columnWidth(1);

    QTemporaryDir folder;
    const QString pdf = folder.filePath("stats.pdf");
    answerPrintDialogWithPdf(pdf);
    static_cast<QAbstractButton*>(view.control(1277))->click();
    const QString text = pdfPages(pdf).join('\f');
    EXPECT_EQ(text.count("Иванов Иван Петрович"), 30);
    EXPECT_TRUE(text.contains("Отчёт по статистике ответов"));
    // the column already held its texts on screen; the print keeps it so
    EXPECT_GE(view.list()->columnWidth(1), narrow) << "the on-screen column follows its texts";
    EXPECT_GT(view.list()->columnWidth(1), view.list()->fontMetrics().horizontalAdvance("Иванов Иван Петрович"));

    // the print dialog cancelled: the failure is told
    CStatReportFrame* other = nullptr;
    other = openAfterLoad(owner);
    ASSERT_NE(other, nullptr);
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Rejected));
    modal::queueAnswer(Answer::button("Failed to print list control contain !", IDOK));
    EXPECT_FALSE(other->view()->printList());
}

TEST_F(StatReportTest, TheDirectPrintShowsItsPageAndStopsOnCancelWithoutAFailure)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 300);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    QTemporaryDir folder;
    answerPrintDialogWithPdf(folder.filePath("cancelled.pdf"));
    QString page;
    QTimer::singleShot(0, [&page] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible()) {
                page = status->control<QLabel>(CPrintStatus::kPageText)->text();
                status->control<QAbstractButton>(IDCANCEL)->click();
            }
    });
    EXPECT_FALSE(frame->view()->printList()) << "no failure box: none is queued";
    EXPECT_TRUE(frame->view()->listPrinter().cancelled());
    EXPECT_FALSE(page.isEmpty());
}

// The menu's print without the dialog goes to the default printer; with none installed the user is
// told so, nothing is kept, and the print button still asks for a printer, which the menu's print
// then takes again without asking.
TEST_F(StatReportTest, TheDirectPrintWithoutAPrinterSaysSoAndTheNextPrintStillAsks)
{
    ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull()) << "the tests see a default printer of this machine";
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 3);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);

    modal::queueAnswer(Answer::button(loadLangString(2533), IDOK));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, 57608));
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the box was shown";
    EXPECT_EQ(frame->view()->listPrinter().printer(), nullptr) << "no printer kept";

    QTemporaryDir folder;
    const QString pdf = folder.filePath("stats.pdf");
    answerPrintDialogWithPdf(pdf);
    static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
    EXPECT_EQ(pdfPages(pdf).join('\f').count("Иванов Иван Петрович"), 3);

    QFile::remove(pdf);
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, 57608));  // no box queued: none may come
    EXPECT_EQ(pdfPages(pdf).join('\f').count("Иванов Иван Петрович"), 3);
}

// The print system refuses the report: a queue that refuses jobs, one deleted after the print
// dialog opened, or one deleted between pages. The refusal is said instead of a print, no failure
// box follows it, and the printer kept for the direct print is dropped.
TEST_F(StatReportTest, APrintTheQueueRefusesIsSaidAndItsPrinterDropped)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 300);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* what;
        bool accepting, exists;  // the queue once the dialog closed
        bool deletedAsSent;
        int text;
    };
    const Case cases[] = {
        {"the queue refuses jobs", false, true, false, 61703},
        {"the queue deleted after the dialog opened", true, false, false, 61704},
        {"the queue deleted between pages", true, true, true, 61704},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInPrintSystem queue;
        QTemporaryDir folder;
        const QString pdf = folder.filePath("stats.pdf");
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
            QPrinter* p = static_cast<QPrintDialog&>(d).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            queue.accepting = c.accepting;
            queue.exists = c.exists;
            if (c.deletedAsSent)
                QTimer::singleShot(0, [&queue] { queue.exists = false; });
            d.done(QDialog::Accepted);
        }));
        const QString refusal = loadLangString(c.text);
        ASSERT_TRUE(refusal.contains("%1%"));
        modal::queueAnswer(Answer::button(refusal.mid(refusal.indexOf("%1%") + 3), IDOK));
        static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
        EXPECT_EQ(queue.taken, 0);
        EXPECT_EQ(QFile::exists(pdf), c.deletedAsSent) << "the pages went out only to a queue that took jobs";
        EXPECT_TRUE(frame->view()->listPrinter().refused());
        EXPECT_EQ(frame->view()->listPrinter().printer(), nullptr) << "the refused printer is kept";
    }

    // the menu's print, on the program's printer: said, and the printer is no longer the chosen one
    StandInPrintSystem queue;
    queue.accepting = false;
    QTemporaryDir folder;
    QPrinter shared(QPrinter::HighResolution);
    shared.setOutputFormat(QPrinter::PdfFormat);
    shared.setOutputFileName(folder.filePath("menu.pdf"));
    setSharedPrinterForTests(&shared);
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    const QString refusal = loadLangString(61703);
    modal::queueAnswer(Answer::button(refusal.mid(refusal.indexOf("%1%") + 3), IDOK));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, 57607));
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
    EXPECT_FALSE(QFile::exists(folder.filePath("menu.pdf")));
    EXPECT_NE(sharedPrinter(1), &shared) << "the refused printer is still the one chosen";
    setSharedPrinterForTests(nullptr);
}

TEST_F(StatReportTest, PreviewDrawsThePagesThePrintHas)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 200);
    QTemporaryDir folder;
    QPrinter pdfPrinter(QPrinter::HighResolution);
    pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
    pdfPrinter.setOutputFileName(folder.filePath("preview.pdf"));
    setSharedPrinterForTests(&pdfPrinter);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    int shown = -1;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        if (auto* widget = d.findChild<QPrintPreviewWidget*>())
            shown = widget->pageCount();
        d.done(QDialog::Rejected);
    }));
    EXPECT_GT(frame->view()->previewList(), 1);
    EXPECT_GT(shown, 1);

    // the window's menu has the framework's preview too
    const int before = shown;
    shown = -1;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        if (auto* widget = d.findChild<QPrintPreviewWidget*>())
            shown = widget->pageCount();
        d.done(QDialog::Rejected);
    }));
    QAction* preview = frame->findChild<QAction*>("c57609");
    ASSERT_NE(preview, nullptr);
    preview->trigger();
    EXPECT_EQ(shown, before);
    setSharedPrinterForTests(nullptr);
}

TEST_F(StatReportTest, TheDialogFormFillsTheSameColumnsAndPrintsThroughAPrintJob)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 5);
    QTemporaryDir folder;
    QPrinter pdfPrinter(QPrinter::HighResolution);
    pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
    pdfPrinter.setOutputFileName(folder.filePath("dialog.pdf"));
    setSharedPrinterForTests(&pdfPrinter);

    CStatsDlg dialog;
    modal::queueAnswer(Answer::action("559", [&](QDialog& d) {
        QTableView* list = dialog.list();
        ASSERT_NE(qobject_cast<CStatsCtrl*>(list), nullptr);
        ASSERT_EQ(list->model()->rowCount(), 5);
        EXPECT_EQ(list->model()->data(list->model()->index(4, 0)).toString(), "4");
        static_cast<QAbstractButton*>(dialog.control(1280))->click();  // nothing
        modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
        static_cast<QAbstractButton*>(dialog.control(1277))->click();
        static_cast<QAbstractButton*>(dialog.control(IDOK))->click();
        (void)d;
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    setSharedPrinterForTests(nullptr);
    const QString text = pdfPages(folder.filePath("dialog.pdf")).join('\f');
    EXPECT_TRUE(text.contains("Результаты обучения и проверки знаний"));
    EXPECT_TRUE(text.contains("Статистика ответов на вопросы"));
    EXPECT_EQ(text.count("ович"), 5) << "one row a student, broken inside its narrow column";
}

TEST_F(StatReportTest, ALongLoadKeepsTheWindowsAliveCountsUpAndCanBeCancelled)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 300000);
    QWidget owner;
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        int ticks = 0;
        bool lentAway = false;
        std::vector<std::size_t> counts;
        modal::queueAnswer(Answer::action("progress", [&](QDialog& d) {
            auto& load = static_cast<CStatLoadDlg&>(d);
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                ++ticks;
                if (counts.empty() || counts.back() != load.count())
                    counts.push_back(load.count());
                // meanwhile a database call of this thread fails at once
                if (load.count() > 0 && !lentAway) {
                    std::vector<CAnswerStatRow> other;
                    lentAway = loadAnswerStatistics(other) == 20;
                }
                if (cancel && counts.size() >= 3)  // seen rising: now cancel
                    d.reject();
            });
            timer.start(5);
            waitForEnd(d);
        }));
        CStatReportFrame* frame = openStatisticsReport(&owner);
        EXPECT_GT(ticks, 1) << "a timer of the user-interface thread kept firing";
        EXPECT_TRUE(lentAway);
        ASSERT_GE(counts.size(), 2u);
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        if (cancel) {
            EXPECT_EQ(frame, nullptr);
            EXPECT_LT(counts.back(), 300000u);
        } else {
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->view()->list()->model()->rowCount(), 300000);
        }
    }
}

TEST_F(StatReportTest, ColumnsFitTheirTextsWithTheSetWidthsAsTheLeast)
{
    addRun(1, "Константинопольский-Верхнеднепровский", 10, 0, 1700000000, 1700000100, 3);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    QTableView& list = *frame->view()->list();
    const QAbstractItemModel& model = *list.model();
    ASSERT_EQ(model.rowCount(), 3);
    for (int c = 0; c < model.columnCount(); ++c) {
        SCOPED_TRACE(c);
        const QString heading = model.headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(list.columnWidth(c), statisticsColumnWidth(c, int(heading.size())));
        for (int r = 0; r < model.rowCount(); ++r)
            EXPECT_GT(list.columnWidth(c), list.fontMetrics().horizontalAdvance(model.data(model.index(r, c)).toString()))
                << "row " << r << " is cut";
    }
}
