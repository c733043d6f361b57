/*
 * Tests for the answer statistics window: its load, its list, its export to an xls file, and its
 * print and preview into PDF files that are read back. Every modal dialog the program opens is met
 * by an answer queued beforehand with modal::queueAnswer, so each answer must be queued before the
 * click that opens its dialog; answers are used in the order queued. The click then returns only
 * when that dialog and the work behind it have finished. SharedPdfPrinter points the program's own
 * printer at a PDF file in a temporary folder for as long as it lives. The fixture's teardown
 * deletes every report window left open. StatReportScale is run by hand against a separate large
 * database and prints timings without asserting them.
 */
#include "exam/StatReport.h"
#include "exam/StatisticsLines.h"
#include "exam/WorkProgressDlg.h"
#include "exam/XlsReport.h"
#include "data/DbConnection.h"

#include "ReportsFixture.h"
#include "StatRowsFixture.h"

#include "platform/qt/PrintDialog.h"
#include "shell/DialogFrame.h"
#include "shell/LangLibrary.h"
#include "shell/PdfText.h"
#include "shell/PrintStatus.h"
#include "platform/qt/TextCodec.h"
#include "shell/SharedPrinter.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/StandInPrintSystem.h"

#include <QAbstractButton>
#include <QDir>
#include <QAction>
#include <QPrintDialog>
#include <QPageLayout>
#include <QPrinter>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QPrinterInfo>
#include <QFile>
#include <QLabel>
#include <QFileDialog>
#include <QPointer>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using modal::Answer;

namespace {

// The program's printer for a test's time: PDF at a printer's resolution, into a folder of its own.
struct SharedPdfPrinter {
    // Holds the PDF files a test writes; it and everything in it go when the struct is destroyed.
    QTemporaryDir folder;
    QPrinter printer{QPrinter::HighResolution};
    SharedPdfPrinter()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The default output file; tests that need another file set it on the dialog's printer
        // when they answer it.
        printer.setOutputFileName(folder.filePath("preview.pdf"));
        // From here until the destructor, the program's prints go through this printer, so the
        // struct must outlive every print and preview the test starts.
        setSharedPrinterForTests(&printer);
    }
    // The destructor body runs before the members are destroyed, so the program stops using the
    // printer before the printer and its folder go.
    ~SharedPdfPrinter() { setSharedPrinterForTests(nullptr); }
};

// Tests run against the report database set up by ReportsDbTest, which the helpers below fill and
// read through the report window's list and buttons.
class StatReportTest : public ReportsDbTest {
protected:
    // The report opened over owner once its load has run to the end.
    static CStatReportFrame* openAfterLoad(QWidget& owner)
    {
        // The answer is queued first because openStatisticsReport shows the load's modal progress
        // dialog; waitForEnd holds that dialog until the load has finished, so the window returned
        // already has its rows, or is null when the load failed.
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
        return openStatisticsReport(&owner);
    }
    void TearDown() override
    {
        // Any report window a test left open, even after a failed assertion, is deleted here so it
        // cannot receive the next test's queued answers.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CStatReportFrame*>(w))
                delete w;
        // The statistics loader is reset to an empty value before the database fixture tears down.
        setStatisticsLoader({});
        ReportsDbTest::TearDown();
    }
    // The load gives count rows made here (a centre's texts), at once.
    static void loadMadeRows(int count, const QString& group = QString::fromUtf8("Группа повышения квалификации машинистов № 17"))
    {
        loadMadeStatRows(count, group);
    }
    // The visible print status window, or null.
    static CPrintStatus* shownStatus(QWidget& in)
    {
        // Status windows can remain as hidden children after their work, so only a visible one
        // counts; the first one found is returned.
        for (auto* status : in.findChildren<CPrintStatus*>())
            if (status->isVisible())
                return status;
        return nullptr;
    }
    static QString cell(const CStatReportFrame& f, int row, int column)
    {
        // The text is read through the model the list displays, so it is the shown text in its
        // display role.
        const QAbstractItemModel* m = f.view()->list()->model();
        return m->data(m->index(row, column)).toString();
    }
    // The next print dialog is accepted with its printer writing the PDF file.
    static void answerPrintDialogWithPdf(const QString& file)
    {
        // The file name is captured by value because the lambda runs later, inside the click that
        // opens the print dialog, after this helper has returned.
        modal::queueAnswer(Answer::action(CPrintDialog::kKey, [file](QDialog& d) {
            QPrinter* p = static_cast<QPrintDialog&>(d).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(file);
            d.done(QDialog::Accepted);
        }));
    }
    // The list, opened in the language (1049, 1033, 1063), printed through its Печать to a PDF
    // file and read back.
    static QString printedIn(int language)
    {
        // Sets the language and loads its library before the window opens, so the window's
        // headings and the print come out in that language.
        setLanguageId(language);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(loadLanguageLibrary(findLanguageFile(getLanguageId(), builtLibrary(QStringLiteral("Languages")))));
        // Declared before the window so it is destroyed after the window; the print must find the
        // shared printer set.
        SharedPdfPrinter shared;
        QWidget owner;
        // A QPointer reads null if the window is deleted elsewhere, so the null check also covers
        // a window that closed itself.
        QPointer<CStatReportFrame> frame = openAfterLoad(owner);
        if (!frame) {
            ADD_FAILURE() << "the report did not open";
            return {};
        }
        const QString pdf = shared.folder.filePath("stats.pdf");
        answerPrintDialogWithPdf(pdf);
        // The click returns only after the queued answer has accepted the print dialog and the
        // pages have been written.
        static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
        // The window is deleted before shared goes out of scope, while the program's printer is
        // still set.
        delete frame.data();
        // Pages are joined with newlines, so a value that wraps across lines will not match the
        // blank-only patterns the callers use.
        return pdfPages(pdf).join('\n');
    }
    // Exports through the button into folder under name (the save dialog proposes report.xls).
    static void exportThroughButton(CStatReportFrame& frame, const QTemporaryDir& folder, const QString& name)
    {
        // folder is captured by reference; the click at the end runs the dialog synchronously, so
        // folder is still alive when the lambda runs.
        modal::queueAnswer(Answer::action("file", [&folder, name](QDialog& d) {
            auto& f = static_cast<QFileDialog&>(d);
            // section('/', -1) takes the last part of the path, so only the proposed file name is
            // compared, not its folder.
            EXPECT_EQ(f.selectedFiles().value(0).section('/', -1), loadLangString(3203));
            f.setDirectory(folder.path());
            // The name is given without an extension; the file read back afterwards has .xls
            // added.
            f.selectFile(folder.filePath(name));
            d.accept();
        }));
        static_cast<QAbstractButton*>(frame.view()->control(32896))->click();
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so the counts that follow fail rather than
        // the test stopping.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(StatReportTest, OpensOwnedByTheMainWindowAndClosesByOkOrTheWindowManager)
{
    // A fixed start time; the run ends 25 hours later, which the time column shows as 25:00:00
    // rather than wrapping into a day.
    const std::int64_t start = 1700000000;
    addRun(1, "Иванов", 10, 0, start, start + 25 * 3600, 3);
    QWidget owner;
    // Two rounds over the same owner, one closed by OK and one by the window manager; both must
    // delete the window.
    for (int round = 0; round < 2; ++round) {
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) {
            // The load's progress dialog is checked as a fixed form before it is held until the
            // load ends.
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
        // 860 by 580 where the screen has room, inside its available area always
        const QRect area = frame->screen()->availableGeometry();
        const QSize margins = frame->frameGeometry().size() - frame->size();
        // Worked example: with an available area of 800 by 600 and frame margins of 10 by 30, the
        // size is bounded to 790 by 570; on a larger screen it is exactly 860 by 580.
        EXPECT_EQ(frame->size(), QSize(860, 580).boundedTo(area.size() - margins));
        EXPECT_TRUE(area.contains(frame->frameGeometry())) << "off the screen";
        // CustomizeWindowHint is set and the close button hint is not, so the title bar offers no
        // close box; only OK and the window manager's close remain.
        EXPECT_TRUE(frame->windowFlags() & Qt::CustomizeWindowHint);
        EXPECT_FALSE(frame->windowFlags() & Qt::WindowCloseButtonHint);

        const QAbstractItemModel* m = frame->view()->list()->model();
        ASSERT_EQ(m->rowCount(), 3);
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Ф.И.О.");
        // Column 0 is a row number starting at 0, so three rows give 0, 1 and 2.
        EXPECT_EQ(cell(*frame, 0, 0), "0");
        EXPECT_EQ(cell(*frame, 2, 0), "2");
        EXPECT_EQ(cell(*frame, 0, 1), "Иванов Иван Петрович");
        EXPECT_EQ(cell(*frame, 0, 2), "Группа 1");
        EXPECT_EQ(cell(*frame, 0, 5), "25:00:00");
        EXPECT_EQ(cell(*frame, 0, 8), "00:00:05");
        // The fourth column's cells are centred.
        EXPECT_EQ(m->data(m->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);

        if (round == 0)
            static_cast<QAbstractButton*>(frame->view()->control(IDOK))->click();
        else
            frame->close();  // the window manager's close
        // Deletions the close defers are carried out here, so the QPointer can turn null before it
        // is checked.
        flushDeletes();
        EXPECT_TRUE(frame.isNull()) << round;
    }
}

TEST_F(StatReportTest, CancelOpensNothingAndAnEmptyDatabaseOpensAnEmptyList)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 2);
    QWidget owner;
    // Cancel on the load dialog makes openStatisticsReport return null.
    modal::queueAnswer(Answer::button("progress", IDCANCEL));
    EXPECT_EQ(openStatisticsReport(&owner), nullptr);
    flushDeletes();
    // Besides the null return, no window was left behind under the owner.
    EXPECT_TRUE(owner.findChildren<CStatReportFrame*>().isEmpty());

    // With every answer row deleted, the window still opens, with an empty list.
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
    exportThroughButton(*frame, folder, "answers");
    const QByteArray bytes = read(folder.filePath("answers.xls"));
    EXPECT_EQ(bytes.count("\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED"), 4);  // the student in 1251, once a row
    // Four answers are numbered 0 to 3, so the last row's number appears as a cell value >3<.
    EXPECT_TRUE(bytes.contains(">3<"));

    // Writing into a folder that does not exist fails; the error box is answered OK and exportTo
    // reports false.
    modal::queueAnswer(Answer::button("Ошибка сохранения файла", IDOK));
    EXPECT_FALSE(frame->view()->exportTo(folder.filePath("missing/answers.xls")));
}

TEST_F(StatReportTest, ExportShowsTheRowsWrittenAndCancelLeavesNoFile)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 300);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    QTemporaryDir folder;
    // cancelWriteAt presses the export's cancel once 100 rows are written and returns what the
    // status showed at that moment.
    const CancelledWrite seen = cancelWriteAt(*frame, 100, [&] { exportThroughButton(*frame, folder, "cancelled"); });
    EXPECT_TRUE(seen.pressed);
    EXPECT_EQ(seen.text, "Записано строк: 100 из 300");
    // Worked: 1000 * 100 / 300 = 333.33, which the bar shows as 333.
    EXPECT_EQ(seen.bar, 333) << "a third of the rows, in thousandths";
    // Hidden files are listed too, so a partly written file under a hidden name would also be
    // found.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "nothing of the stopped file is left";

    exportThroughButton(*frame, folder, "answers");
    const QByteArray bytes = read(folder.filePath("answers.xls"));
    // The first cell of every row is written with x:num, so 300 rows give exactly 300 of them.
    EXPECT_EQ(bytes.count(" x:num>"), 300);
    // Rows are numbered 0 to 299, so 299 is the last row's number.
    EXPECT_TRUE(bytes.contains(">299<"));
    // The file ends on these exact bytes, including the export's own line-end sequence.
    EXPECT_TRUE(bytes.endsWith("</html>\n\r\r"));
}

TEST_F(StatReportTest, PrintPutsAllColumnsOnALandscapePageUnderTheWindowsTitle)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 30);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    CStatReportView& view = *frame->view();

    QTemporaryDir folder;
    const QString pdf = folder.filePath("stats.pdf");
    bool toFileOffered = false;
    // Captured by reference: the click below blocks until this answer has run.
    modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
        auto& dialog = static_cast<QPrintDialog&>(d);
        // Records whether the dialog offers printing to a file, before the printer is pointed at
        // the PDF.
        toFileOffered = dialog.testOption(QAbstractPrintDialog::PrintToFile);
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        d.done(QDialog::Accepted);
    }));
    static_cast<QAbstractButton*>(view.control(1277))->click();
    EXPECT_TRUE(toFileOffered) << "print to a file is offered";
    const QStringList pages = pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    // Thirty answers of the one student give thirty rows, counted across all pages joined with
    // form feeds.
    EXPECT_EQ(pages.join('\f').count("Иванов"), 30);
    EXPECT_TRUE(pages[0].contains("Отчёт по статистике ответов"));
    // simplified() collapses runs of blanks and line breaks, so a heading wrapped across lines
    // still matches word by word.
    const QString first = QString(pages[0]).simplified();
    // Every word of every column heading must appear on the first page, which proves that no
    // column was pushed onto a later page.
    for (int c = 0; c < kStatisticsColumns; ++c)
        for (const QString& word : loadLangString(statisticsHeadingText(c)).split(' '))
            EXPECT_TRUE(first.contains(word)) << c << " " << word.toStdString();
    EXPECT_TRUE(first.contains("00:01:40")) << "the time on the ticket, in the sixth column";
    EXPECT_TRUE(first.contains("Критичность"));
    // The page is landscape.
    EXPECT_TRUE(pdfLandscape(pdf));
    // The PDF's Title is the window's title, not the document title checked in the first test.
    EXPECT_EQ(pdfInfoField(pdf, "Title"), "Статистика ответов");

    // the print dialog cancelled: nothing printed, nothing to tell
    QFile::remove(pdf);
    // The print dialog is rejected; no further answer is queued, so the click returns without a
    // file.
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Rejected));
    static_cast<QAbstractButton*>(view.control(1277))->click();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(StatReportTest, ThePrintShowsItsLayoutAndPagesAndStopsOnCancel)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 300);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    QTemporaryDir folder;
    const QString pdf = folder.filePath("cancelled.pdf");
    answerPrintDialogWithPdf(pdf);
    QString page;
    QStringList seen;
    QTimer poll;
    // Collects the page text of every status window, visible or not, and clicks Cancel once, at
    // the first visible text for page 1.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* status : frame->findChildren<CPrintStatus*>()) {
            const QString text = status->control<QLabel>(CPrintStatus::kPageText)->text();
            seen << text;
            // page.isEmpty() ensures Cancel is clicked only once.
            if (status->isVisible() && page.isEmpty() && text.startsWith("Страница 1 ")) {
                page = text;
                status->control<QAbstractButton>(IDCANCEL)->click();
            }
        }
    });
    // The poll fires every millisecond while the click below runs the print, so it sees the
    // layout's text before page 1.
    poll.start(1);
    static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
    poll.stop();
    // the pages are laid out as they print: their count is an estimate, and says so
    EXPECT_TRUE(page.startsWith("Страница 1 из примерно ")) << seen.join('|').toStdString();
    EXPECT_TRUE(seen.contains("Разметка страниц...")) << "the layout before the first page is shown too";
    EXPECT_FALSE(QFile::exists(pdf)) << "a cancelled print leaves no partial file";
}

// The menu's print without the dialog goes to the default printer; with none installed the user is
// told so and nothing is kept.
TEST_F(StatReportTest, TheDirectPrintWithoutAPrinterSaysSo)
{
    // The test needs a machine with no default printer; it stops here otherwise.
    ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull()) << "the tests see a default printer of this machine";
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 3);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);

    // The box is matched by language string 2533 and answered OK.
    modal::queueAnswer(Answer::button(loadLangString(2533), IDOK));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, 57608));
    // The queue is empty only if the box appeared and took its answer.
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the box was shown";
    // After the failure the view keeps no printer for later direct prints.
    EXPECT_EQ(frame->view()->listPrinter().printer(), nullptr) << "no printer kept";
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
        // When set, the queue disappears only after the dialog has closed, once the print is
        // already under way.
        bool deletedAsSent;
        // The language string the refusal box is expected to show.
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
        // The answer is keyed on the refusal's text after its %1% placeholder, the part that stays
        // the same whatever fills the placeholder.
        modal::queueAnswer(Answer::button(refusal.mid(refusal.indexOf("%1%") + 3), IDOK));
        static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
        EXPECT_EQ(queue.taken, 0);
        // Only in the last case had pages already been written before the queue went, so only
        // there does the PDF exist.
        EXPECT_EQ(QFile::exists(pdf), c.deletedAsSent) << "the pages went out only to a queue that took jobs";
        EXPECT_EQ(frame->view()->listPrinter().printer(), nullptr) << "the refused printer is kept";
    }

    // the menu's print, on the program's printer: said, and the printer is no longer the chosen one
    StandInPrintSystem queue;
    queue.accepting = false;
    QTemporaryDir folder;
    // A program printer of the test's own, writing to menu.pdf, set as the shared printer for this
    // part.
    QPrinter shared(QPrinter::HighResolution);
    shared.setOutputFormat(QPrinter::PdfFormat);
    shared.setOutputFileName(folder.filePath("menu.pdf"));
    setSharedPrinterForTests(&shared);
    // The print dialog is accepted as it stands, so the shared printer's own settings are used.
    modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    const QString refusal = loadLangString(61703);
    modal::queueAnswer(Answer::button(refusal.mid(refusal.indexOf("%1%") + 3), IDOK));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, 57607));
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the refusal was not said";
    EXPECT_FALSE(QFile::exists(folder.filePath("menu.pdf")));
    // After the refusal, sharedPrinter(1) must no longer return this printer.
    EXPECT_NE(sharedPrinter(1), &shared) << "the refused printer is still the one chosen";
    // Reset before the local printer is destroyed at the end of the test.
    setSharedPrinterForTests(nullptr);
}

TEST_F(StatReportTest, PreviewShowsThePrintsPagesWithProgressUnderTheWindowsTitle)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 200);
    SharedPdfPrinter shared;
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);

    // the print of the same list, for its pages
    const QString printed = shared.folder.filePath("printed.pdf");
    // Only the output file is changed; the rest of the printer's settings stay as the dialog set
    // them.
    modal::queueAnswer(Answer::action(CPrintDialog::kKey, [printed](QDialog& d) {
        static_cast<QPrintDialog&>(d).printer()->setOutputFileName(printed);
        d.done(QDialog::Accepted);
    }));
    static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
    // The printed file's page count is the reference the preview is compared with.
    const int printedPages = pdfPageCount(printed);
    ASSERT_GT(printedPages, 1);

    QStringList statusTexts;
    QTimer poll;
    // Records the page text of every visible status window while the preview is being prepared.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* status : frame->findChildren<CPrintStatus*>())
            if (status->isVisible())
                statusTexts << status->control<QLabel>(CPrintStatus::kPageText)->text();
    });
    poll.start(1);
    int shown = -1;
    QString caption;
    bool landscape = false;
    int drawn = -1;
    // Shared by both previews below: it moves to the last page, reads the count and what was
    // drawn, and closes the dialog.
    auto readPreview = [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        // to the last page by its number (its count estimated until the pages are laid out up to
        // it); only that page is drawn, and the one before when the estimate was one too many
        if (auto* number = d.findChild<QSpinBox*>()) {
            // Selecting the box's text first makes the typed number replace the old value instead
            // of being appended to it.
            if (auto* edit = number->findChild<QLineEdit*>())
                edit->selectAll();
            QTest::keyClicks(number, QString::number(preview.pageCount()));
            QTest::keyClick(number, Qt::Key_Return);
        }
        // Grabbing twice lets the paints of the page moved to take place before the counts are
        // read.
        preview.grab();
        preview.grab();
        shown = preview.pageCount();
        EXPECT_EQ(preview.currentPage(), shown);
        drawn = preview.pagesDrawn();
        caption = d.windowTitle();
        // The orientation is read from the shared printer while the preview is still open.
        landscape = shared.printer.pageLayout().orientation() == QPageLayout::Landscape;
        d.done(QDialog::Rejected);
    };
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, readPreview));
    static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
    poll.stop();
    EXPECT_EQ(shown, printedPages);
    // Moving straight to the last page must not draw the pages in between.
    EXPECT_LE(drawn, 2);
    EXPECT_EQ(caption, "Статистика ответов");
    EXPECT_TRUE(landscape);
    EXPECT_TRUE(statusTexts.contains("Разметка страниц...")) << statusTexts.join('|').toStdString();
    // No page text appeared: the status window showed only the layout before the preview opened.
    EXPECT_FALSE(statusTexts.join('|').contains("Страница")) << "the status window went when the preview opened";
    EXPECT_TRUE(frame->findChildren<CPrintStatus*>().isEmpty()) << "the status window goes with the preview";

    // the window's menu has the framework's preview too
    shown = -1;
    // The same lambda answers the preview opened from the menu command 57609; shown is reset so a
    // preview that does not open is caught.
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, readPreview));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, 57609));
    EXPECT_EQ(shown, printedPages);
}

TEST_F(StatReportTest, PreviewShowsThePrintedPageAndPrintsEveryPageThroughThePrintDialog)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 200);
    SharedPdfPrinter shared;
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);

    int shown = -1;
    QImage first;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        // The image has the printer's aspect ratio: a 3300 by 2550 page gives 1000 by 773.
        first = preview.pageImage(1, QSize(1000, qRound(1000.0 * shared.printer.height() / shared.printer.width())));
        // Rendering the last page lays the pages out to the end, so the count read next is exact.
        preview.pageImage(preview.pageCount(), QSize(100, 100));  // the count is known once the end is laid out
        shown = preview.pageCount();
        // Clicking Печать... opens the print dialog, which takes the second answer queued below;
        // both are queued before the first click.
        for (auto* button : d.findChildren<QPushButton*>())
            if (button->text() == "Печать...")
                button->click();
    }));
    const QString printed = shared.folder.filePath("printed.pdf");
    modal::queueAnswer(Answer::action(CPrintDialog::kKey, [printed](QDialog& d) {
        static_cast<QPrintDialog&>(d).printer()->setOutputFileName(printed);
        d.done(QDialog::Accepted);
    }));
    static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
    // Both queued answers were used.
    EXPECT_EQ(modal::queuedAnswers(), 0);
    ASSERT_GT(shown, 1);
    EXPECT_EQ(pdfPageCount(printed), shown);
    // the previewed page shows the printed page's words in their places
    const auto words = pdfWords(printed);
    ASSERT_FALSE(words.empty());
    // wordsOutOfPlace compares the previewed image with where the printed words lie within the
    // page's paint rectangle in points; any difference is listed.
    const QStringList faults = wordsOutOfPlace(first, words[0], shared.printer.pageLayout().paintRect(QPageLayout::Point));
    EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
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
    // The dialog is answered by key 559; the lambda works through the outer dialog object, which
    // is the one shown.
    modal::queueAnswer(Answer::action("559", [&](QDialog& d) {
        QTableView* list = dialog.list();
        ASSERT_NE(qobject_cast<CStatsCtrl*>(list), nullptr);
        ASSERT_EQ(list->model()->rowCount(), 5);
        EXPECT_EQ(list->model()->data(list->model()->index(4, 0)).toString(), "4");
        static_cast<QAbstractButton*>(dialog.control(1280))->click();  // nothing
        // Queued inside the lambda, after the 559 answer has been taken, so it is the next answer
        // and meets the print dialog the following click opens.
        modal::queueAnswer(Answer::result(CPrintDialog::kKey, QDialog::Accepted));
        static_cast<QAbstractButton*>(dialog.control(1277))->click();
        static_cast<QAbstractButton*>(dialog.control(IDOK))->click();
        (void)d;
    }));
    // DoModal returns IDOK because the lambda closes the dialog with its OK button.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Reset before the local printer goes out of scope.
    setSharedPrinterForTests(nullptr);
    const QString text = pdfPages(folder.filePath("dialog.pdf")).join('\f');
    EXPECT_TRUE(text.contains("Результаты обучения и проверки знаний"));
    EXPECT_TRUE(text.contains("Статистика ответов на вопросы"));
    EXPECT_EQ(text.count("ович"), 5) << "one row a student, broken inside its narrow column";
}

TEST_F(StatReportTest, ALongLoadKeepsTheWindowsAliveCountsUpAndCanBeCancelled)
{
    // Enough rows that the load lasts through many timer ticks.
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 300000);
    QWidget owner;
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        int ticks = 0;
        bool lentAway = false;
        std::vector<std::size_t> counts;
        modal::queueAnswer(Answer::action("progress", [&](QDialog& d) {
            auto& load = static_cast<CStatLoadDlg&>(d);
            // The timer lives inside the lambda while waitForEnd runs the event loop, so its ticks
            // prove the interface thread keeps running during the load.
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                ++ticks;
                if (counts.empty() || counts.back() != load.count())
                    counts.push_back(load.count());
                // meanwhile a database call of this thread fails at once
                if (load.count() > 0 && !lentAway) {
                    // A second load is started on this thread while the first runs; lentAway is
                    // set only when it returns 20.
                    std::vector<CAnswerStatRow> other;
                    lentAway = loadAnswerStatistics(other) == 20;
                }
                // Once three different counts have been seen, the round that cancels rejects the
                // dialog.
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
        // The counts were collected only when they changed, and they must never go down.
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        if (cancel) {
            EXPECT_EQ(frame, nullptr);
            // A cancelled load stops before all the rows have been read.
            EXPECT_LT(counts.back(), 300000u);
        } else {
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->view()->list()->model()->rowCount(), 300000);
        }
    }
}

TEST_F(StatReportTest, ColumnsFitTheirTextsWithTheSetWidthsAsTheLeast)
{
    // A long surname gives the name column a wide text to fit.
    addRun(1, "Константинопольский-Верхнеднепровский", 10, 0, 1700000000, 1700000100, 3);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    QTableView& list = *frame->view()->list();
    const QAbstractItemModel& model = *list.model();
    ASSERT_EQ(model.rowCount(), 3);
    // the rows of one fixed height, never measured
    for (int r = 0; r < model.rowCount(); ++r) {
        EXPECT_EQ(list.verticalHeader()->sectionResizeMode(r), QHeaderView::Fixed);
        // Worked: with a font 16 pixels high every row is 20 pixels high, whatever its text.
        EXPECT_EQ(list.rowHeight(r), list.fontMetrics().height() + 4);
    }
    for (int c = 0; c < model.columnCount(); ++c) {
        SCOPED_TRACE(c);
        const QString heading = model.headerData(c, Qt::Horizontal).toString();
        // statisticsColumnWidth, given the column and its heading's length, is the least width a
        // column may have.
        EXPECT_GE(list.columnWidth(c), statisticsColumnWidth(c, int(heading.size())));
        for (int r = 0; r < model.rowCount(); ++r)
            EXPECT_GT(list.columnWidth(c), list.fontMetrics().horizontalAdvance(model.data(model.index(r, c)).toString()))
                << "row " << r << " is cut";
    }
}

// A centre's list, six students of ten answers each, then the last student's surname made 255
// letters long: he wraps in his own cell only. Every other row prints and previews as before (the
// first page the same, as many rows a page), its speciality and group whole on their lines.
TEST_F(StatReportTest, ALongSurnameWrapsInItsOwnCellOnly)
{
    // Each string holds three SQL values with their quotes in between, so placing it inside one
    // pair of quotes at the insert fills Surname, Name and Patronymic: 'A', 'B', 'C'.
    const char* const students[] = {"Васильев', 'Дмитрий', 'Андреевич", "Кузнецов', 'Алексей', 'Александрович",
                                    "Козлов', 'Сергей', 'Николаевич", "Егоров', 'Юрий', 'Михайлович",
                                    "Волков', 'Иван', 'Владимирович", "Попов', 'Олег', 'Юрьевич"};
    constexpr int kAnswers = 10;
    sql1251("INSERT INTO spec_rec (kod, speciality) VALUES (19, 'Специальность 19')");
    for (int p = 1; p <= 6; ++p) {
        const std::int64_t start = 1700000000 + p * 3600;
        // Group numbers cycle with p % 3 + 1: p = 1 gives 2, p = 2 gives 3, p = 3 gives 1.
        sql1251("INSERT INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn) VALUES (" + n(p) + ", '" +
                students[p - 1] + "', 'Группа повышения квалификации машинистов № " + n(p % 3 + 1) + "', 19, '0100000" +
                n(100 + p) + "')");
        // The empty surname leaves the user row inserted above as it is; the run adds ten answers
        // for student p.
        addRun(p, "", p, 0, start, start + 600, kAnswers);
    }
    struct Seen {
        QStringList pages;
        int estimate = 0;
        QImage previewed;
        std::vector<int> columns;  // on the screen
        int screenHalf = 0;
    };
    // Each look opens a fresh window with a fresh PDF printer, so both lists are measured, printed
    // and previewed alike.
    auto look = [this](Seen& seen) {
        SharedPdfPrinter shared;
        QWidget owner;
        QPointer<CStatReportFrame> frame = openAfterLoad(owner);
        ASSERT_TRUE(frame);
        for (int c = 0; c < kStatisticsColumns; ++c)
            seen.columns.push_back(frame->view()->list()->columnWidth(c));
        // Half the screen's available width, the bound on the name column checked below.
        seen.screenHalf = frame->screen()->availableGeometry().width() / 2;
        const QString pdf = shared.folder.filePath("stats.pdf");
        answerPrintDialogWithPdf(pdf);
        static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
        seen.pages = pdfPages(pdf);
        modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
            auto& preview = static_cast<CPrintPreviewDialog&>(d);
            // The preview's count is read when it opens, so this is its estimate.
            seen.estimate = preview.pageCount();  // from the rows on its first page
            seen.previewed = preview.pageImage(1, QSize(1000, qRound(1000.0 * shared.printer.height() / shared.printer.width())));
            d.done(QDialog::Rejected);
        }));
        static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
        // Deleted while the shared printer still exists.
        delete frame.data();
    };
    Seen ordinary;
    look(ordinary);
    // Only the sixth student changes, to a surname of 255 letters.
    sql1251("UPDATE users SET Surname = REPEAT('Щ', 255) WHERE Pupil_ID = 6");
    Seen longName;
    look(longName);
    ASSERT_FALSE(ordinary.pages.isEmpty());
    ASSERT_FALSE(longName.pages.isEmpty());

    // The first page is compared as text, line for line.
    EXPECT_TRUE(longName.pages[0] == ordinary.pages[0]) << longName.pages[0].toStdString() << "\nwas\n"
                                                        << ordinary.pages[0].toStdString();
    EXPECT_EQ(longName.estimate, ordinary.estimate) << "the rows a page differ";
    EXPECT_TRUE(longName.previewed == ordinary.previewed) << "the previewed first page differs";
    // on the screen the name's column gives way and the others keep their widths
    ASSERT_EQ(longName.columns.size(), ordinary.columns.size());
    for (std::size_t c = 0; c < ordinary.columns.size(); ++c)
        if (c == 1)
            EXPECT_LE(longName.columns[c], longName.screenHalf);
        else
            EXPECT_EQ(longName.columns[c], ordinary.columns[c]) << "column " << c;
    const QString all = longName.pages.join('\n');
    // blanks only: a line break inside a value is no match
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Специальность\\h+19"))), 6 * kAnswers) << all.toStdString();
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("машинистов\\h+№\\h+\\d"))), 6 * kAnswers);
    // Each of the 255 letters is printed on each of the student's ten rows.
    EXPECT_EQ(all.count(QString::fromUtf8("Щ")), 255 * kAnswers) << "every letter of the surname printed";
    // The sixth student's patronymic is unchanged and appears once on each of his ten rows.
    EXPECT_EQ(all.count(QString::fromUtf8("Юрьевич")), kAnswers);
}

// A speciality and a group the page can hold print whole on their lines in every language: the
// longer Latvian headings wrap or share their column's room rather than the values giving way.
TEST_F(StatReportTest, ShortValuesPrintWholeOnOneLineInEveryLanguage)
{
    constexpr int kStudents = 4;
    constexpr int kAnswers = 5;
    sql1251("INSERT INTO spec_rec (kod, speciality) VALUES (42, 'Специальность 42')");
    for (int p = 1; p <= kStudents; ++p) {
        const std::int64_t start = 1700000000 + p * 3600;
        sql1251("INSERT INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn) VALUES (" + n(p) +
                ", 'Попов', 'Олег', 'Юрьевич', 'Группа машинистов № " + n(p % 3 + 1) + "', 42, '0100000" +
                n(100 + p) + "')");
        addRun(p, "", p, 0, start, start + 600, kAnswers);
    }
    // The current language is saved before the loop and set back after it.
    const int stored = getLanguageId();
    for (int language : {1049, 1033, 1063}) {
        SCOPED_TRACE(language);
        // Prints the list through the Печать button in this language and reads back the text of
        // every page.
        const QString all = printedIn(language);
        // blanks only: a line break inside a value is no match
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Специальность\\h+42"))), kStudents * kAnswers) << all.toStdString();
    }
    setLanguageId(stored);
    // Reloads the vezrus.lng library for the language set back, so the tests that follow see their
    // usual strings.
    ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
}

// A centre's list as its generator makes it (group names of forty letters, specialities numbered
// up to three digits, a few questions "167 : 127" among shorter ones) printed through Печать in
// each language: every short column's value stands whole on its line on every row, the few longer
// ones too; the long names wrap in their own cells.
TEST_F(StatReportTest, EveryShortColumnPrintsWholeBesideLongGroupNamesInEveryLanguage)
{
    const char* const students[] = {"Васильев', 'Дмитрий', 'Андреевич", "Кузнецов', 'Алексей', 'Александрович",
                                    "Козлов', 'Сергей', 'Николаевич", "Егоров', 'Юрий', 'Михайлович",
                                    "Волков', 'Иван', 'Владимирович", "Константинов', 'Олег', 'Юрьевич"};
    constexpr int kStudents = 6;
    constexpr int kAnswers = 12;
    constexpr int kRows = kStudents * kAnswers;
    sql1251("INSERT INTO spec_rec (kod, speciality) VALUES (19, 'Специальность 19'), (142, 'Специальность 142')");
    for (int p = 1; p <= kStudents; ++p) {
        // Students' runs start a day apart.
        const std::int64_t start = 1700000000 + p * 86400;
        sql1251("INSERT INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn) VALUES (" + n(p) +
                ", '" + students[p - 1] + "', 'Группа повышения квалификации машинистов № " + n(p * 19 % 120 + 1) +
                "', " + (p % 2 ? "19" : "142") + ", '0100000" + n(100 + p) + "')");
        // No answer count is given here; the answers come from the insert below.
        addRun(p, "", p, 0, start, start + 1500 + p * 60);
        // One answer for each seq of seq_1_to_12: every eleventh is question 167 : 127, the others
        // are smaller, for example seq = 1 gives 17 and 23. Each starts 40 s after the one before
        // and lasts 35 s.
        execStatement("INSERT INTO wopr_rec (razdelID, wopros, true_error, id_kontr_rec, t_nach, t_con) "
                      "SELECT IF(seq % 11 = 0, 167, 10 + seq * 7 % 80), IF(seq % 11 = 0, 127, 10 + seq * 13 % 60), "
                      "seq % 2, " + n(p) + ", " + n(start) +
                      " + seq * 40, " + n(start) + " + seq * 40 + 35 FROM seq_1_to_" + n(kAnswers));
    }
    const int stored = getLanguageId();
    for (int language : {1049, 1033, 1063}) {
        SCOPED_TRACE(language);
        const QString all = printedIn(language);
        // blanks only between a value's words: a line break inside a value is no match
        const struct {
            const char* column;
            const char* value;
            int perRow;
        } shortColumns[] = {
            {"speciality", "Специальность\\h+\\d{2,3}", 1},
            {"question", "(?<!\\d)\\d{2,3}\\h+:\\h+\\d{2,3}(?!\\d)", 1},
            {"times on the ticket and the question", "(?<![\\d:])\\d\\d:\\d\\d:\\d\\d(?![\\d:])", 2},
            {"date", "(?<![\\d.])\\d\\d\\.\\d\\d\\.\\d\\d(?![\\d.])", 1},
        };
        for (const auto& c : shortColumns)
            EXPECT_EQ(all.count(QRegularExpression(QString::fromUtf8(c.value))), c.perRow * kRows)
                << c.column << "\n" << all.toStdString();
    }
    setLanguageId(stored);
    ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
}

// While the page count is an estimate the preview's page box says so, as the status window does;
// once the layout has reached the last page it gives the count alone. The layout's status window
// names the printer it lays the pages out for.
TEST_F(StatReportTest, ThePreviewSaysItsCountIsAnEstimateAndTheLayoutNamesItsPrinter)
{
    addRun(1, "Иванов", 10, 0, 1700000000, 1700000100, 200);
    SharedPdfPrinter shared;
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    QStringList devices;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Every widget of the application is searched, not only the window's children, and each
        // visible status window's printer text is recorded.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible())
                devices << status->control<QLabel>(CPrintStatus::kDeviceText)->text();
    });
    poll.start(1);
    QString estimated, known;
    int pages = 0;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        auto* number = d.findChild<QSpinBox*>();
        ASSERT_TRUE(number);
        // The suffix is read before any move, while the count is still an estimate.
        estimated = number->suffix();
        // to the last page by its number: laid out up to it, the end is known
        if (auto* edit = number->findChild<QLineEdit*>())
            edit->selectAll();
        QTest::keyClicks(number, QString::number(preview.pageCount()));
        QTest::keyClick(number, Qt::Key_Return);
        // Two grabs let the move's layout and paint take place before the suffix is read again.
        preview.grab();
        preview.grab();
        known = number->suffix();
        pages = preview.pageCount();
        d.done(QDialog::Rejected);
    }));
    static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
    poll.stop();
    EXPECT_TRUE(estimated.startsWith(QString::fromUtf8(" / примерно "))) << estimated.toStdString();
    // Once the end is known the suffix holds only the count.
    EXPECT_EQ(known, QStringLiteral(" / %1").arg(pages));
    ASSERT_FALSE(devices.isEmpty()) << "no status window during the layout";
    // Every status window seen named the PDF printer.
    for (const QString& device : devices)
        EXPECT_TRUE(device.contains(QString::fromUtf8("Принтер: PDF"))) << device.toStdString();
}

// By hand, over a large database served apart (the benchmark's kept folder started by the server
// controller): VEZ_SCALE_PORT=<port> vez_exam_tests --gtest_also_run_disabled_tests
// --gtest_filter='*DISABLED_Scale*'. Prints the times and the memory; asserts nothing of them.
class StatReportScale : public StatReportTest {
protected:
    void TearDown() override
    {
        // Reconnects with the settings that were in place before the test, so the tests after it
        // use their usual database.
        disconnectDb(dbConnection());
        setDbSettings(saved);
        connectDb(dbConnection());
        StatReportTest::TearDown();
    }
    CDBServerRec saved;

    static long rssMb()
    {
        // Worked: a line "VmRSS:   123456 kB" gives "123456 kB" after the label and trimming, its
        // first word 123456, and 123456 / 1024 = 120 MB. A file that cannot be read gives -1.
        QFile f("/proc/self/status");
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
        return -1;
    }
    static long peakMb()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives the peak in megabytes.
        return u.ru_maxrss / 1024;
    }
};

TEST_F(StatReportScale, DISABLED_ScaleOpensExportsAndCloses)
{
    // Without the port the test is skipped.
    const char* port = std::getenv("VEZ_SCALE_PORT");
    if (!port)
        GTEST_SKIP() << "VEZ_SCALE_PORT names the large database's server";
    // The current settings are kept for the teardown to restore.
    getDbSettings(saved);
    CDBServerRec rec = saved;
    rec.database = "vezdm_db";
    rec.user = "rlpht";
    rec.password = std::getenv("VEZDM_PASSWORD") ? std::getenv("VEZDM_PASSWORD") : "fendak";
    rec.server = "127.0.0.1";
    rec.port = std::atoi(port);
    disconnectDb(dbConnection());
    setDbSettings(rec);
    // A failed connection stops the test here.
    ASSERT_EQ(connectDb(dbConnection()), 0);
    // nsecsElapsed divided by 1e9 gives seconds as a fraction.
    auto seconds = [](const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; };

    QElapsedTimer t;
    std::size_t rows = 0;
    {
        std::vector<CAnswerStatRow> data;
        t.start();
        loadAnswerStatistics(data);
        rows = data.size();
    }
    const double dataLayer = seconds(t);
    std::printf("data layer: %zu rows in %.2f s; rss %ld MB\n", rows, dataLayer, rssMb());

    QWidget owner;
    t.start();
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    // Pending events are processed so the time includes the window's first paint.
    QApplication::processEvents();
    const double open = seconds(t);
    std::printf("window open: %.2f s (%.2fx of the data layer); rss %ld MB, peak %ld MB\n", open, open / dataLayer, rssMb(),
        peakMb());

    // VEZ_SCALE_OUT, when set, chooses the folder in which the temporary folder is made; otherwise
    // the system's default is used.
    QTemporaryDir folder(std::getenv("VEZ_SCALE_OUT") ? QString(std::getenv("VEZ_SCALE_OUT")) + "/x-XXXXXX" : QString());
    const long before = rssMb();
    t.start();
    ASSERT_TRUE(frame->view()->exportTo(folder.filePath("answers.xls")));
    const double exported = seconds(t);
    std::printf("export: %.2f s, %lld bytes; rss before %ld MB, peak %ld MB\n", exported,
        static_cast<long long>(QFileInfo(folder.filePath("answers.xls")).size()), before, peakMb());

    // the same bytes by a plain loop over the same rows
    t.start();
    {
        // A reference to the rows the window's model holds, so the loop writes the same data
        // without copying it.
        const std::vector<CAnswerStatRow>& held = frame->view()->model()->rows();
        std::FILE* out = std::fopen(folder.filePath("plain.xls").toLocal8Bit().constData(), "wb");
        ASSERT_NE(out, nullptr);
        // the head and the tail as the export wrote them, read in small pieces
        QFile exported(folder.filePath("answers.xls"));
        ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
        // Only the first 64 KiB and the last 4 KiB of the export are read, to take its head and
        // tail without loading the whole file.
        const QByteArray start = exported.read(65536);
        exported.seek(exported.size() - 4096);
        const QByteArray end = exported.read(4096);
        // The head is everything before the first row's marker; the tail starts at the block after
        // the last row.
        const QByteArray head = start.left(start.indexOf(" <tr height=18"));
        const QByteArray tail = end.mid(end.indexOf(" <![if supportMisalignedColumns]>"));
        std::fwrite(head.constData(), 1, static_cast<std::size_t>(head.size()), out);
        std::string line;
        for (std::size_t i = 0; i < held.size(); ++i) {
            // Each row is written in the same form, with the same \n\r line ends, as the export
            // writes it.
            line.assign(" <tr height=18 style='height:14.1pt'>\n\r  <td height=18 class=xl24 style='height:14.1pt' x:num>");
            // Column 0 is written as it is; the other columns are escaped for HTML in 1251.
            line += statisticsCell(held[i], i, 0);
            line += "</td>\n\r";
            for (int c = 1; c < kStatisticsColumns; ++c) {
                line += "  <td class=xl27>";
                line += escapeHtml1251(statisticsCell(held[i], i, c));
                line += "</td>\n\r";
            }
            line += " </tr>\n\r";
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fwrite(tail.constData(), 1, static_cast<std::size_t>(tail.size()), out);
        std::fclose(out);
    }
    const double plain = seconds(t);
    // cmp -s exits with 0 only when the two files are byte for byte the same.
    std::printf("plain loop: %.2f s (export %.2fx); same bytes: %s\n", plain, exported / plain,
        QProcess::execute("cmp", {"-s", folder.filePath("plain.xls"), folder.filePath("answers.xls")}) == 0 ? "yes" : "no");

    // The print and the preview are timed only when their variables are set.
    if (std::getenv("VEZ_SCALE_PRINT")) {
        const QString pdf = folder.filePath("stats.pdf");
        answerPrintDialogWithPdf(pdf);
        t.start();
        static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
        std::printf("print: %.2f s, %d pages, landscape %d; rss %ld MB, peak %ld MB\n", seconds(t), pdfPageCount(pdf),
            int(pdfLandscape(pdf)), rssMb(), peakMb());
    }
    if (std::getenv("VEZ_SCALE_PREVIEW")) {
        int shown = -1;
        modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&shown](QDialog& d) {
            shown = static_cast<CPrintPreviewDialog&>(d).pageCount();
            d.done(QDialog::Rejected);
        }));
        t.start();
        static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
        std::printf("preview: %.2f s, %d pages; rss %ld MB, peak %ld MB\n", seconds(t), shown, rssMb(), peakMb());
    }

    // After the close and four reopenings, the resident memory is printed each time to show
    // whether memory is kept across windows.
    frame->close();
    flushDeletes();
    std::printf("closed: rss %ld MB\n", rssMb());
    for (int round = 0; round < 4; ++round) {
        CStatReportFrame* again = openAfterLoad(owner);
        ASSERT_NE(again, nullptr);
        QApplication::processEvents();
        again->close();
        flushDeletes();
        std::printf("open and closed again: rss %ld MB\n", rssMb());
    }
}

// Отмена clicked while the pages are laid out stops the layout at once: the preview does not open,
// a print makes no file, and the window goes on as before.
TEST_F(StatReportTest, CancelClickedWhileThePagesAreLaidOutStopsAndNothingOpensOrPrints)
{
    // Rows enough that the layout lasts long enough for Cancel to be clicked during it.
    loadMadeRows(200000);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    QTemporaryDir folder;
    SharedPdfPrinter shared;
    // The preview (1280) and the print (1277) in turn, over the same window.
    for (const int button : {1280, 1277}) {
        SCOPED_TRACE(button == 1280 ? "Просмотр" : "Печать of pages 3000-3002");
        const QString pdf = folder.filePath(QString("cancelled%1.pdf").arg(button));
        bool previewed = false;
        // The preview starts its layout at once; the print's only once its dialog has been
        // answered, which sets asked.
        bool asked = button == 1280;  // the print's layout of its pages comes after its dialog
        if (button == 1277) {
            modal::queueAnswer(Answer::action(CPrintDialog::kKey, [pdf, &asked](QDialog& d) {
                asked = true;
                QPrinter* p = static_cast<QPrintDialog&>(d).printer();
                p->setOutputFormat(QPrinter::PdfFormat);
                p->setOutputFileName(pdf);
                p->setPrintRange(QPrinter::PageRange);
                p->setFromTo(3000, 3002);
                d.done(QDialog::Accepted);
            }));
        }
        QElapsedTimer sinceCancel;
        QString percent;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CPrintStatus* status = shownStatus(*frame);
            // Cancel is clicked once, at the first visible layout text; after that the timer being
            // valid keeps the poll from clicking again.
            if (!status || !asked || sinceCancel.isValid() ||
                status->control<QLabel>(CPrintStatus::kPageText)->text() != loadLangString(2742))
                return;
            percent = status->control<QLabel>(CPrintStatus::kPercentText)->text();
            auto* cancel = status->control<QAbstractButton>(IDCANCEL);
            // Timing starts just before the click, so the recorded time runs from Cancel to the
            // end of the button's click.
            sinceCancel.start();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        poll.start(20);
        // Queued in both rounds; if the preview never opens it is left unused.
        modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
            previewed = true;
            d.done(QDialog::Rejected);
        }));
        static_cast<QAbstractButton*>(frame->view()->control(button))->click();
        poll.stop();
        ASSERT_TRUE(sinceCancel.isValid()) << "the layout was not seen";
        // The stop time is written into the test's results as a property.
        RecordProperty("stoppedMs", static_cast<int>(sinceCancel.elapsed()));
        EXPECT_FALSE(previewed);
        // Exactly one answer is left: in the print round the print dialog's was used and the
        // preview's was not; in the preview round the preview's was not used either.
        EXPECT_EQ(modal::takeUnusedAnswers().size(), 1) << "the preview opened, or the print dialog did not";
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(shownStatus(*frame), nullptr);
        EXPECT_TRUE(frame->isEnabled());
        // After the cancel the print job holds no layout entries.
        EXPECT_EQ(frame->view()->listPrintJob().heldEntries(), 0u) << "the layout's measures were kept";
    }
}

// The print dialog opens before the pages are laid out, with their count estimated; pages 1-3 cost
// their own layout only, and come out as the same pages of the preview (which counts them all).
// A long group name takes a column of its own size: every row on one or two lines.
TEST_F(StatReportTest, ThePrintDialogComesFirstAndARangeCostsOnlyItsPages)
{
    // 60000 rows give more than a thousand estimated pages.
    loadMadeRows(60000);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    SharedPdfPrinter shared;
    QTemporaryDir folder;
    const QString pdf = folder.filePath("first.pdf");
    int maxPage = 0;
    std::size_t heldAtDialog = 0;
    modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
        auto& dialog = static_cast<QPrintDialog&>(d);
        maxPage = dialog.maxPage();
        // The layout entries held at the moment the dialog opens, before any page is laid out.
        heldAtDialog = frame->view()->listPrintJob().heldEntries();
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        dialog.printer()->setPrintRange(QPrinter::PageRange);
        dialog.printer()->setFromTo(1, 3);
        d.done(QDialog::Accepted);
    }));
    static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
    // 60000 * 12 / 2 = 360000: fewer entries than half of twelve cells per row may be held when
    // the dialog opens.
    EXPECT_LT(heldAtDialog, 60000u * 12 / 2) << "every cell was measured before the dialog";
    EXPECT_GT(maxPage, 1000) << "the pages' estimate";
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    // The job's last page printed is 3, the end of the range.
    EXPECT_EQ(frame->view()->listPrintJob().lastPagePrinted(), 3);
    EXPECT_TRUE(pages[0].contains("Страница 1")) << pages[0].toStdString();
    EXPECT_TRUE(pages[2].contains("Страница 3"));

    // each row on one or two lines: the rows' numbers are at most twice a line apart
    const auto words = pdfWords(pdf);
    ASSERT_EQ(words.size(), 3u);
    std::vector<double> numbers;
    double line = 0;
    // A large start value, so that without a footer every word on the page counts as above it.
    double footer = 1e9;
    for (const PdfWord& w : words[0])
        if (w.text == "Страница")
            footer = w.y;
    for (const PdfWord& w : words[0]) {
        bool number = false;
        w.text.toInt(&number);
        // Whole numbers near the left edge and above the footer are taken as the rows' numbers;
        // their heights are kept in order.
        if (number && w.x < 60 && w.y < footer)
            numbers.push_back(w.y);
        if (w.text == "Константинов")
            line = w.bottom - w.y;
    }
    ASSERT_GT(numbers.size(), 10u);
    ASSERT_GT(line, 0);
    for (std::size_t i = 1; i < numbers.size(); ++i)
        EXPECT_LT(numbers[i] - numbers[i - 1], 2.7 * line) << "row " << i;

    // the preview, which counts every page, shows the printed page 3 as it was printed
    QImage third;
    int previewPages = 0;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        previewPages = preview.pageCount();
        third = preview.pageImage(3, QSize(1000, qRound(1000.0 * shared.printer.height() / shared.printer.width())));
        d.done(QDialog::Rejected);
    }));
    static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
    // Worked: with an estimate of 1500 pages the preview's exact count must lie between 750 and
    // 3000.
    EXPECT_GT(previewPages, maxPage / 2);
    EXPECT_LT(previewPages, maxPage * 2) << "the estimate is near the count";
    const QStringList faults = wordsOutOfPlace(third, words[2], shared.printer.pageLayout().paintRect(QPageLayout::Point));
    EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
}

// While the preview is open no print status window is on screen (however its pages are turned);
// when it closes the layout's measures are freed.
TEST_F(StatReportTest, ThePreviewTakesTheStatusWindowsPlaceAndGivesBackItsLayout)
{
    loadMadeRows(20000);
    QWidget owner;
    CStatReportFrame* frame = openAfterLoad(owner);
    ASSERT_NE(frame, nullptr);
    SharedPdfPrinter shared;
    int pages = 0;
    QStringList statusSeen;
    std::size_t heldOpen = 0;
    modal::queueAnswer(Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        pages = preview.pageCount();
        heldOpen = frame->view()->listPrintJob().heldEntries();
        // Pages 1, 2 and 3, then the last page and then the middle, so that moves both forward and
        // back need layout.
        for (int page : {1, 2, 3, pages, pages / 2}) {
            preview.setCurrentPage(page);
            preview.grab();
            // Events are processed so that a status window the move would show has had the chance
            // to appear.
            QCoreApplication::processEvents();
            if (CPrintStatus* status = shownStatus(*frame))
                statusSeen << status->control<QLabel>(CPrintStatus::kPageText)->text();
        }
        d.done(QDialog::Rejected);
    }));
    static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
    ASSERT_GT(pages, 100);
    EXPECT_TRUE(statusSeen.isEmpty()) << statusSeen.join('|').toStdString();
    // While the preview is open the job holds more layout entries than there are rows.
    EXPECT_GT(heldOpen, 20000u);
    // Once the preview closes, the job holds none.
    EXPECT_EQ(frame->view()->listPrintJob().heldEntries(), 0u);
    EXPECT_EQ(shownStatus(*frame), nullptr);
}
