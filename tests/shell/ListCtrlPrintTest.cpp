/*
 * Tests printing a list control's rows, in two layers. The layout helpers in listprint (column
 * positions, line estimates, breaking by characters and by words, unbreakable words, column
 * fitting) are checked against fixedWidth, so every expected break can be worked out by hand. The
 * ListPrintTest fixture then runs whole CListCtrlPrint jobs into a PDF in a temporary directory
 * and reads the pages back as text. It sends the shared printer to that PDF and builds a
 * four-column list with one zero-width column. Most tests add rows, configure a job through
 * setUpJob and call print, which queues an OK for the print dialog before the job starts. They
 * then compare page counts, row order, headers, footers, orientation and the files left behind.
 */
#include "shell/ListCtrlPrint.h"

#include "LangFixture.h"
#include "PdfText.h"

#include "platform/qt/ListCtrl.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/PrintDialog.h"
#include "shell/PrintListCtrl.h"
#include "shell/PrintStatus.h"
#include "shell/SharedPrinter.h"
#include "support_qt/PrintOverFile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Ten units per character: widths that a test can work out by hand.
int fixedWidth(const QString& text)
{
    // Every character counts ten units whatever it is, so "abcd" is 40 and "abcd " is 50; the
    // layout tests pass this as the measuring function in place of a font.
    return 10 * static_cast<int>(text.size());
}

// Owns a HighResolution printer writing PDF into a temporary directory, a list and a parent
// window; every print in a test goes to that printer unless the test renames its output file.
class ListPrintTest : public LangTest {
protected:
    void SetUp() override
    {
        // English texts, so the page line and headers can be compared with literal strings such as
        // "Page 2 of 4".
        useLanguage("eng");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf());
        // Hands this printer to the printing code, so jobs write into dir instead of to a real
        // device.
        setSharedPrinterForTests(&printer);
        list.InsertColumn(0, "Number", LVCFMT_LEFT, 80);
        // Width 0 marks the column as hidden; its cells hold "secret", and EveryRowOnce checks
        // that word never reaches a page.
        list.InsertColumn(1, "Hidden", LVCFMT_LEFT, 0);
        // The widest column, where the long remarks of addRows have to wrap.
        list.InsertColumn(2, "Student and remark", LVCFMT_LEFT, 300);
        list.InsertColumn(3, "Mark", LVCFMT_LEFT, 60);
    }
    void TearDown() override
    {
        // Cleared before the fixture's printer member is destroyed, so no pointer to it outlives
        // the test.
        setSharedPrinterForTests(nullptr);
        LangTest::TearDown();
    }

    QString pdf() const { return dir.filePath("list.pdf"); }

    // Rows "R0001".."Rnnnn"; every seventh has a remark long enough to wrap over several lines.
    void addRows(int count)
    {
        for (int r = 0; r < count; ++r) {
            // Zero-padded to four digits, e.g. row 0 gives "R0001", so rowsPrinted's \bR\d{4}\b
            // pattern finds every row number, up to the 1500 rows the last test adds.
            list.InsertItem(r, QString("R%1").arg(r + 1, 4, 10, QLatin1Char('0')));
            list.SetItemText(r, 1, "secret");
            QString text = QString("Student %1").arg(r + 1);
            // Rows 4, 11, 18, … (r % 7 == 3) get " remark" plus twelve copies of " words to wrap",
            // far wider than one line of the 300-wide column.
            if (r % 7 == 3)
                text += " remark" + QString(" words to wrap").repeated(12);
            list.SetItemText(r, 2, text);
            // Marks cycle 1 to 5, so the mark column stays one short word.
            list.SetItemText(r, 3, QString::number(r % 5 + 1));
        }
    }

    void setUpJob(CListCtrlPrint& job)
    {
        // The list and parent are set before print is called; loadLangString(152) gives the format
        // of the page line at each page's foot.
        job.setList(&list);
        job.setParentWindow(&mainWindow);
        job.pageFormat = loadLangString(152);
        job.pageHeader = "Results of the tests";
    }

    // Prints, answering the print dialog with OK (a range when given).
    void print(CListCtrlPrint& job, int from = 0, int to = 0)
    {
        // Queued before job.print, so the modal print dialog gets its answer when it opens; with
        // from > 0 the action narrows the dialog's printer to pages from..to before accepting.
        modal::queueAnswer(modal::Answer::action(CPrintDialog::kKey, [from, to](QDialog& d) {
            if (from > 0) {
                QPrinter* p = static_cast<QPrintDialog&>(d).printer();
                p->setPrintRange(QPrinter::PageRange);
                p->setFromTo(from, to);
            }
            d.done(QDialog::Accepted);
        }));
        job.print();
        // However the print ends, the parent window must be usable again once print returns.
        EXPECT_TRUE(mainWindow.isEnabled());
    }

    // The row numbers printed, in order, over all pages.
    static QStringList rowsPrinted(const QStringList& pages)
    {
        QStringList rows;
        // Collects every row number in reading order across pages, so a missing, repeated or
        // out-of-order row shows as a list mismatch.
        static const QRegularExpression number(QStringLiteral("\\bR\\d{4}\\b"));
        for (const QString& page : pages)
            for (auto it = number.globalMatch(page); it.hasNext();)
                rows << it.next().captured();
        return rows;
    }

    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
    CListCtrl list;
    QWidget mainWindow;
};

}  // namespace

// Screen widths are scaled to the room available and turned into left edges plus a final right
// edge. For {100, 0, 300} in 800 the scale is 2, giving 200, 0 and 600, so the edges are 0, 200,
// 200, 800. The hidden column gets two equal edges. In {100, 100, 100} each third truncates to
// 333, but the last edge is the full 1000.
TEST(ListPrintLayout, ColumnPositionsScaleScreenWidths)
{
    const struct {
        std::vector<int> widths;
        int available;
        std::vector<int> positions;
    } cases[] = {
        {{100, 0, 300}, 800, {0, 200, 200, 800}},
        {{100, 100, 100}, 1000, {0, 333, 666, 1000}},
        {{0, 0, 0}, 1000, {0, 0, 0, 0}},
        {{}, 1000, {0}},
        {{1, 1000}, 100, {0, 0, 100}},  // scaled to nothing: left out like a hidden one
    };
    for (const auto& c : cases)
        EXPECT_EQ(listprint::columnPositions(c.widths, c.available), c.positions);
}

// Each word is measured with its trailing blank; a line ends once its width reaches the line
// width. A word wider than the line adds whole lines: 260 / 100 gives 2 more, so the text takes 3
// lines.
TEST(ListPrintLayout, LineEstimateByWords)
{
    const struct {
        QString text;
        int width;
        int lines;
    } cases[] = {
        {"", 100, 1},
        {"   ", 100, 1},
        {"abc", 100, 1},                      // 40 of 100
        {"abcd efgh", 100, 2},               // 50 + 50 reaches the width
        {"abc def ghi", 100, 2},             // 40 + 40, then 40 reaches 120
        {"abcdefghijklmnopqrstuvwxy", 100, 3},  // 260 wide: 2 whole lines more
        {"ab abcdefghijklmnopqrstuvwxy cd", 100, 3},
        {"x", 5, 5},  // "x " is 20 wide: 4 whole lines more
    };
    for (const auto& c : cases)
        EXPECT_EQ(listprint::estimateLines(c.text, c.width, fixedWidth), c.lines) << c.text.toStdString();
    EXPECT_EQ(listprint::estimateLines("anything", 0, fixedWidth), 1);  // no division by a zero width
}

// A text that fits whole is one line. Otherwise each line takes characters while its width stays
// below the cell width: for "abcdefghijk" at 35, "abc" is 30 and "abcd" would be 40. Each line
// takes at least one character, so a cell narrower than a character still ends.
TEST(ListPrintLayout, CharacterBreaking)
{
    const struct {
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        {"", 50, {""}},
        {"abcde", 50, {"abcde"}},                // exactly as wide: one line
        {"abcdef", 50, {"abcd", "ef"}},          // the fifth character reaches 50: breaks before it
        {"abcdefghijk", 35, {"abc", "def", "ghi", "jk"}},
        {"abc", 10, {"a", "b", "c"}},           // one character already fills the cell
        {"abc", 4, {"a", "b", "c"}},            // narrower than one character: still ends
        {"abc", 0, {"a", "b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listprint::breakByCharacters(c.text, c.width, fixedWidth), c.lines) << c.text.toStdString() << " " << c.width;
}

// Digits with dots, colons, parentheses or a leading № count as one unbreakable word; letters
// mixed with digits, a lone dash or an empty word do not.
TEST(ListPrintLayout, NumbersAndDatesAreNeverBroken)
{
    const struct {
        const char* word;
        bool unbreakable;
    } cases[] = {{"0312345678", true}, {"14.11.23", true}, {"4.75", true}, {"00:12:05", true}, {"№12", true},
                 {"(4.75)", true},     {"Билет7", false},  {"-", false},    {"", false},        {"abc", false}};
    for (const auto& c : cases)
        EXPECT_EQ(listprint::unbreakableWord(QString::fromUtf8(c.word)), c.unbreakable) << c.word;
}

// Lines break between words and extra blanks are dropped. A word wider than the line goes through
// character breaking, unless it is unbreakable, in which case it stands whole even when wider.
TEST(ListPrintLayout, LinesBreakBetweenWords)
{
    const struct {
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        {"", 50, {""}},
        {"abc def", 70, {"abc def"}},
        {"abc def ghi", 70, {"abc def", "ghi"}},
        {"abc  def", 40, {"abc", "def"}},                            // blanks between words go
        {"abcdefghij klm", 50, {"abcd", "efgh", "ij", "klm"}},       // a word wider than the line: by characters
        {"ab abcdefgh", 50, {"ab", "abcd", "efgh"}},
        {"0312345678 x", 50, {"0312345678", "x"}},                   // a number stands whole, wider or not
        {"at 14.11.23", 50, {"at", "14.11.23"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listprint::wrapWords(c.text, c.width, fixedWidth), c.lines) << c.text.toStdString() << " " << c.width;
}

// Each ColumnFit lists, in order, screen width, hard minimum (unbreakable width), need (widest
// word), want (one-line width) and, optionally, common width. In the first case the wants 30 + 50
// fit in 200, so the 120 left over is shared 100:300, giving 60 and 140. In the second, the needs
// (50) fit but the wants (150) don't, so both rise to the level 50.
TEST(ListPrintLayout, ColumnsFitTheirTexts)
{
    using Fit = listprint::ColumnFit;
    const struct {
        const char* name;
        std::vector<Fit> columns;  // screen, hard, need, want, common
        int available;
        std::vector<int> widths;
    } cases[] = {
        {"every text on one line, the room by screen widths", {{100, 0, 20, 30}, {300, 0, 20, 50}}, 200, {60, 140}},
        {"words whole, then one level toward one-line texts", {{100, 0, 20, 100}, {100, 0, 30, 50}}, 100, {50, 50}},
        {"long texts share the level, a short one keeps its line", {{100, 0, 20, 300}, {100, 0, 20, 300}, {100, 0, 10, 20}},
         201, {91, 90, 20}},
        {"a short text a few points over the level keeps its line: the long ones wrap",
         {{100, 0, 20, 300, 300}, {100, 0, 20, 300, 300}, {100, 0, 10, 70, 70}}, 200, {65, 65, 70}},
        {"a word wider than its share does not squeeze the others",
         {{100, 0, 20, 30}, {100, 0, 30, 40}, {100, 0, 500, 500}}, 200, {30, 40, 130}},
        {"words broken, never the number", {{100, 40, 40, 100}, {100, 0, 80, 100}}, 100, {50, 50}},
        {"a number wider than its share stays whole", {{100, 70, 70, 70}, {100, 0, 80, 100}}, 100, {70, 30}},
        {"a few long texts wrap rather than widen their column", {{100, 0, 20, 500, 40}, {100, 0, 30, 90, 90}}, 150,
         {60, 90}},
        {"a long text takes no room from another column's few longer ones",
         {{100, 0, 20, 1000, 40}, {100, 0, 30, 110, 100}}, 170, {60, 110}},
        {"only the widest word gives way: the others stay whole though wider than a fair share",
         {{100, 0, 60, 60}, {100, 0, 70, 70}, {100, 0, 10, 10}, {100, 0, 500, 500}}, 200, {60, 70, 10, 60}},
        {"a long word beside a wide number: every other word stays whole",
         {{100, 60, 60, 60}, {100, 0, 34, 40}, {100, 0, 34, 40}, {100, 0, 34, 40}, {100, 0, 34, 40}, {100, 0, 900, 900}}, 210,
         {60, 34, 34, 34, 34, 14}},
        {"two words wider than what is left give way together", {{100, 0, 60, 60}, {100, 0, 70, 70}, {100, 0, 500, 500}},
         150, {50, 50, 50}},
        {"not even the numbers fit: narrowed alike", {{100, 80, 80, 80}, {100, 80, 80, 80}}, 100, {50, 50}},
        {"a hidden column gets nothing", {{0, 10, 10, 10}, {100, 0, 20, 30}}, 100, {0, 100}},
        {"nothing shown", {{0, 10, 10, 10}}, 100, {0}},
        {"no room", {{100, 0, 20, 30}}, 0, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listprint::fitColumns(c.columns, c.available), c.widths) << c.name;
}

// Asserts the font setup the PDF tests run under: the two requested families resolve to the
// metric-compatible Liberation faces.
TEST(ListPrintLayout, FontsResolveToTheMetricCompatibleFaces)
{
    EXPECT_EQ(QFontInfo(QFont("Arial")).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(QFont("Times New Roman")).family(), "Liberation Serif");
}

TEST_F(ListPrintTest, EveryRowOnceInOrderAndFootersCountThePages)
{
    addRows(150);
    CListCtrlPrint job;
    setUpJob(job);
    print(job);
    // The job's own page count must match the pages actually written, and with 150 rows there must
    // be more than two.
    const int pages = pdfPageCount(pdf());
    ASSERT_GT(pages, 2);
    EXPECT_EQ(job.pageCount(), pages);
    const QStringList text = pdfPages(pdf());
    ASSERT_EQ(text.size(), pages);
    QStringList expected;
    for (int r = 0; r < 150; ++r)
        expected << QString("R%1").arg(r + 1, 4, 10, QLatin1Char('0'));
    // Every row exactly once and in order: no row is lost or repeated at a page break.
    EXPECT_EQ(rowsPrinted(text), expected);
    for (int k = 1; k <= pages; ++k) {
        const QString page = text[k - 1];
        EXPECT_TRUE(page.contains(QString("Page %1 of %2").arg(k).arg(pages))) << k;
        EXPECT_FALSE(rowsPrinted({page}).isEmpty()) << "blank page " << k;
        // Only the heading's first words, since it may wrap in the printed column.
        EXPECT_TRUE(page.contains("Student and")) << k;  // the headings on every page
        EXPECT_FALSE(page.contains("secret")) << "hidden column printed on page " << k;
    }
}

TEST_F(ListPrintTest, PagesThreeToFourAloneAreThoseOfAFullPrint)
{
    addRows(150);
    CListCtrlPrint full;
    setUpJob(full);
    print(full);
    ASSERT_GE(pdfPageCount(pdf()), 4);
    // Pages 3 and 4 of the full print, kept to compare with a print of that range alone.
    const QStringList fullPages = pdfPages(pdf(), 3, 4);

    // A separate file, so the full print's PDF stays for the comparison.
    printer.setOutputFileName(dir.filePath("range.pdf"));
    CListCtrlPrint range;
    setUpJob(range);
    print(range, 3, 4);
    EXPECT_EQ(pdfPageCount(dir.filePath("range.pdf")), 2);
    EXPECT_EQ(pdfPages(dir.filePath("range.pdf")), fullPages);
    printer.setPrintRange(QPrinter::AllPages);
}

// The left and right headers show once a page, page 1 included, with a title or without one.
TEST_F(ListPrintTest, EmptyTitleGivesThePageHeaderTwiceOnPageOneAndTheSideHeadersOnce)
{
    addRows(150);
    CListCtrlPrint job;
    setUpJob(job);
    job.leftHeader = "Group 7\nSpeciality: Driver";
    job.rightHeader = "Depot";
    print(job);
    const QStringList pages = pdfPages(pdf());
    ASSERT_GE(pages.size(), 2);
    // With no title, page 1 shows the page header twice and later pages show it once.
    EXPECT_EQ(pages[0].count("Results of the tests"), 2);
    EXPECT_EQ(pages[1].count("Results of the tests"), 1);
    for (const QString& page : pages) {
        EXPECT_EQ(page.count("Group 7"), 1);
        EXPECT_EQ(page.count("Speciality: Driver"), 1);
        EXPECT_EQ(page.count("Depot"), 1);
    }

    printer.setOutputFileName(dir.filePath("titled.pdf"));
    CListCtrlPrint titled;
    setUpJob(titled);
    // With a title, the title appears on page 1 only, and the page header drops to once on page 1.
    titled.title = "Training statistics";
    titled.leftHeader = "Group 7";
    print(titled);
    const QStringList titledPages = pdfPages(dir.filePath("titled.pdf"));
    EXPECT_EQ(titledPages[0].count("Training statistics"), 1);
    EXPECT_EQ(titledPages[0].count("Group 7"), 1);
    EXPECT_EQ(titledPages[1].count("Group 7"), 1);
    EXPECT_EQ(titledPages[0].count("Results of the tests"), 1);
    EXPECT_EQ(titledPages[1].count("Training statistics"), 0);
}

// A row taller than a page starts a page of its own, fills it and goes on on the next pages: every
// word of it is printed, once; the row after it follows its last line. A range that starts inside
// it prints the same pages as a full print.
TEST_F(ListPrintTest, ARowTallerThanAPageGoesOnOnTheNextPages)
{
    // The middle row's remark becomes 1500 numbered words, "w1 " to "w1500 ", far more than fits
    // on a page.
    addRows(3);
    QString tall;
    for (int i = 1; i <= 1500; ++i)
        tall += QString("w%1 ").arg(i);
    list.SetItemText(1, 2, tall);
    CListCtrlPrint job;
    setUpJob(job);
    print(job);
    const QStringList pages = pdfPages(pdf());
    ASSERT_GE(pages.size(), 4);
    EXPECT_EQ(job.pageCount(), pages.size());
    EXPECT_EQ(rowsPrinted(pages), QStringList({"R0001", "R0002", "R0003"}));
    // The tall row starts on a page of its own: page 2 shows no other row number.
    EXPECT_EQ(rowsPrinted({pages[1]}), QStringList({"R0002"}));
    const QString all = pages.join('\n');
    QStringList missing;
    for (int i = 1; i <= 1500; ++i)
        if (all.count(QRegularExpression(QString("\\bw%1\\b").arg(i))) != 1)
            missing << QString::number(i);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
    // its words in order, page after page, each page with some
    int last = 0;
    // From page 2 on, word numbers must keep rising across pages; first stays 0 on a page with
    // none of the row, which is only allowed on the last page.
    for (int p = 1; p < pages.size(); ++p) {
        static const QRegularExpression word(QStringLiteral("\\bw(\\d+)\\b"));
        int first = 0;
        for (auto it = word.globalMatch(pages[p]); it.hasNext();) {
            const int n = it.next().captured(1).toInt();
            first = first ? first : n;
            EXPECT_GT(n, last) << "page " << p + 1;
            last = n;
        }
        if (p + 1 < pages.size())
            EXPECT_GT(first, 0) << "page " << p + 1 << " holds none of the row";
    }
    EXPECT_EQ(last, 1500);

    printer.setOutputFileName(dir.filePath("range.pdf"));
    CListCtrlPrint range;
    setUpJob(range);
    // Pages 3 and 4 start inside the tall row, yet must match the same pages of the full print.
    print(range, 3, 4);
    EXPECT_EQ(pdfPages(dir.filePath("range.pdf")), pdfPages(pdf(), 3, 4));
    printer.setPrintRange(QPrinter::AllPages);
}

TEST_F(ListPrintTest, NothingToPrintShowsNoDialog)
{
    CListCtrlPrint job;
    setUpJob(job);
    // Nothing is queued for the print dialog here, so the no-rows case, the no-list case and the
    // no-columns case must all return without opening it.
    job.print();  // no rows: an unanswered dialog would fail the test
    EXPECT_FALSE(QFile::exists(pdf()));
    CListCtrlPrint noList;
    noList.print();
    CListCtrl noColumns;
    CListCtrlPrint bare;
    bare.setList(&noColumns);
    bare.print();
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(ListPrintTest, AnUnwritableFileGivesTheCannotStartMessage)
{
    addRows(5);
    // The folder does not exist, so the file cannot be opened; the dialog is accepted and the
    // message loadLangString(61702) is answered with OK.
    printer.setOutputFileName(dir.filePath("no-such-folder/list.pdf"));
    CListCtrlPrint job;
    setUpJob(job);
    modal::queueAnswer(modal::Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    modal::queueAnswer(modal::Answer::result(loadLangString(61702), IDOK));
    job.print();
    // No page counts as printed when the document never starts.
    EXPECT_EQ(job.lastPagePrinted(), 0);
    EXPECT_TRUE(mainWindow.isEnabled());
}

// Cancel pressed as soon as the status window shows (while the pages are laid out): no page is
// printed at all.
TEST_F(ListPrintTest, CancelInTheStatusWindowBeforePageOneStops)
{
    addRows(150);
    CListCtrlPrint job;
    setUpJob(job);
    bool clicked = false;
    // Fires at the first pass of the event loop. The test relies on that pass coming while the
    // status window is visible, and clicked records that it did.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* status = qobject_cast<CPrintStatus*>(w); status && status->isVisible())
                if (auto* cancel = status->control<QAbstractButton>(IDCANCEL)) {
                    cancel->click();
                    clicked = true;
                }
    });
    print(job);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(job.lastPagePrinted(), 0);
    EXPECT_FALSE(QFile::exists(pdf()));  // the aborted document leaves nothing
    // aborted() is read after print returns, so the cancel is still reported once the job is over.
    EXPECT_TRUE(CPrintStatus::aborted());
}

TEST_F(ListPrintTest, StatusWindowShowsDocumentPageAndProgress)
{
    CPrintStatus status(&mainWindow);
    // A local printer, not the fixture's: the status window only reads its name and output file
    // here, and nothing is printed.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/tmp/lists/students.pdf");
    status.setDocument("Students", printer);
    // Page 2 of 4 gives "50 %", while the progress bar's value is the page number 2, not the
    // percent.
    status.setPage(2, 4);
    EXPECT_EQ(status.windowTitle(), formatLangText(loadLangString(153), "Students"));
    // a PDF names its file where a printer would stand
    EXPECT_EQ(status.control<QLabel>(CPrintStatus::kDeviceText)->text(),
              "Document \"Students\"\nPrinter: PDF\nto /tmp/lists/students.pdf");
    EXPECT_EQ(status.control<QLabel>(CPrintStatus::kPageText)->text(), "Page 2 of 4");
    EXPECT_EQ(status.control<QLabel>(CPrintStatus::kPercentText)->text(), "50 %");
    EXPECT_EQ(status.control<QProgressBar>(CPrintStatus::kProgress)->value(), 2);
    EXPECT_NE(status.control<QLabel>(CPrintStatus::kAnimation)->movie(), nullptr);
}

TEST_F(ListPrintTest, WrappedHeadingsPushTheFirstRowDown)
{
    // a heading far longer than its column's texts breaks over lines, between its words
    list.InsertColumn(4, "Mark given by the examiner at the end of the run", LVCFMT_LEFT, 40);
    addRows(2);
    CListCtrlPrint job;
    setUpJob(job);
    print(job);
    const QStringList lines = pdfPages(pdf()).value(0).split(QLatin1Char('\n'));
    int headingTail = -1, firstRow = -1;
    for (int i = 0; i < lines.size(); ++i) {
        // headingTail is the first line ending in "run", the heading's last word; the first row
        // must be printed below it.
        if (headingTail < 0 && lines[i].trimmed().endsWith("run"))
            headingTail = i;
        if (firstRow < 0 && lines[i].contains("Student 1"))
            firstRow = i;
    }
    ASSERT_GE(headingTail, 0) << lines.join('\n').toStdString();
    EXPECT_GT(firstRow, headingTail);
}

// The pages are laid out with the status window already up, and the PDF is named after the window
// that prints.
TEST_F(ListPrintTest, TheStatusWindowIsUpBeforeTheLayoutAndThePdfHasTheWindowsTitle)
{
    // Overrides onBeginPrinting only to see whether the status window is already visible there,
    // then calls the base so the layout still runs.
    struct Job : CListCtrlPrint {
        bool statusShown = false;
        void onBeginPrinting(QPainter& painter, CPrintInfo& info) override
        {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<CPrintStatus*>(w) && w->isVisible())
                    statusShown = true;
            CListCtrlPrint::onBeginPrinting(painter, info);
        }
    };
    addRows(20);
    // The parent's title is expected as the PDF's Title field.
    mainWindow.setWindowTitle("Results of the run");
    Job job;
    setUpJob(job);
    print(job);
    EXPECT_TRUE(job.statusShown);
    EXPECT_EQ(pdfInfoField(pdf(), "Title"), "Results of the run");
}

// A list whose words fit side by side stays portrait, a wider one goes landscape; either way every
// column is as wide as its widest word, so no word is broken.
TEST_F(ListPrintTest, AListTooWideForPortraitPrintsLandscapeWithWordsWhole)
{
    addRows(10);
    CListCtrlPrint narrow;
    setUpJob(narrow);
    print(narrow);
    EXPECT_FALSE(pdfLandscape(pdf()));

    // Eight more columns, each cell a digits-only text such as "4312345678" that unbreakableWord
    // keeps whole, too wide together for portrait.
    for (int c = 4; c < 12; ++c)
        list.InsertColumn(c, QString("Heading%1").arg(c), LVCFMT_LEFT, 60);
    for (int r = 0; r < list.GetItemCount(); ++r)
        for (int c = 4; c < 12; ++c)
            list.SetItemText(r, c, QString("%1312345678").arg(c));
    printer.setOutputFileName(dir.filePath("wide.pdf"));
    CListCtrlPrint wide;
    setUpJob(wide);
    print(wide);
    ASSERT_TRUE(pdfLandscape(dir.filePath("wide.pdf")));
    const QString text = pdfPages(dir.filePath("wide.pdf")).join('\n');
    for (int c = 4; c < 12; ++c) {
        EXPECT_TRUE(text.contains(QString("Heading%1").arg(c))) << c;
        // Each heading and number found whole in the text; a broken number would not match.
        EXPECT_TRUE(text.contains(QString("%1312345678").arg(c))) << c;
    }
    printer.setPageOrientation(QPageLayout::Portrait);
}

// The owner's footer (a period, a blank line, a signature line) stands above the page line at the foot
// of every page, below the last row, and the rows make room for both.
TEST_F(ListPrintTest, TheOwnersFooterAndThePageLineFootEveryPage)
{
    addRows(150);
    CListCtrlPrint job;
    setUpJob(job);
    // A blank line and a "\r" sit between the period and the signature line; the "\r" must not
    // reach the page.
    job.footer = "Period: 01.11.2023 - 30.11.2023\n\n\rInstructor: ________";
    print(job);
    const QStringList pages = pdfPages(pdf());
    ASSERT_GT(pages.size(), 2);
    EXPECT_EQ(job.pageCount(), pages.size());
    QStringList expected;
    for (int r = 0; r < 150; ++r)
        expected << QString("R%1").arg(r + 1, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(rowsPrinted(pages), expected);
    for (int k = 1; k <= pages.size(); ++k) {
        QStringList lines = pages[k - 1].split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = line.trimmed();
        // Blank lines are dropped, so the last three lines left must be the period, the signature
        // and the page line.
        lines.removeAll(QString());
        ASSERT_GE(lines.size(), 4) << k;
        const int n = static_cast<int>(lines.size());
        EXPECT_EQ(lines[n - 3], "Period: 01.11.2023 - 30.11.2023") << k;
        EXPECT_EQ(lines[n - 2], "Instructor: ________") << k;
        EXPECT_EQ(lines[n - 1], QString("Page %1 of %2").arg(k).arg(pages.size())) << k;
        EXPECT_FALSE(pages[k - 1].contains(QLatin1Char('\r'))) << k;
    }

    // without an owner's footer the page line stands alone
    printer.setOutputFileName(dir.filePath("plain.pdf"));
    CListCtrlPrint plain;
    setUpJob(plain);
    print(plain);
    const QStringList plainPages = pdfPages(dir.filePath("plain.pdf"));
    ASSERT_FALSE(plainPages.isEmpty());
    // Without an owner's footer the last line of page 1 is the page line itself.
    const QStringList plainLines = plainPages[0].trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(plainLines.last().trimmed(), QString("Page 1 of %1").arg(plainPages.size()));
    EXPECT_FALSE(plainPages[0].contains("Period"));
}

// A list printed into a file that exists (the Yes to its replacing given), as a list's print and
// as the statistics' direct print: Cancel during the pages leaves the earlier file as it was, a
// print that ends replaces it, nothing else stays beside it, and the next print names that file.
TEST_F(ListPrintTest, APrintReplacesAnExistingFileOnlyWhenItEndsWhole)
{
    // 1500 rows, so the print runs over enough pages for the canceller to act at page two.
    addRows(1500);
    CPrintListCtrl direct;
    direct.setList(&list);
    const struct {
        const char* name;
        std::function<const QPrinter*()> print;
    } ways[] = {
        {"list print", [this]() -> const QPrinter* {
             CListCtrlPrint job;
             setUpJob(job);
             print(job);
             return &printer;
         }},
        {"direct print", [this, &direct]() -> const QPrinter* {
             // Only a direct print with no printer yet gets a dialog answer, which sets PDF output
             // to the fixture's file; later direct prints reuse the printer that CPrintListCtrl
             // keeps.
             if (!direct.printer())
                 modal::queueAnswer(modal::Answer::action(CPrintDialog::kKey, [this](QDialog& d) {
                     QPrinter* p = static_cast<QPrintDialog&>(d).printer();
                     p->setOutputFormat(QPrinter::PdfFormat);
                     p->setOutputFileName(pdf());
                     d.done(QDialog::Accepted);
                 }));
             direct.printAll(&mainWindow, "Statistics", false);
             return direct.printer();
         }},
    };
    const QByteArray earlier("%PDF-1.4 the earlier complete document");
    for (const auto& way : ways)
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (cancel ? ", cancelled" : ", ended"));
            // The file is reset to the same earlier bytes before every run, so each cancelled run
            // can be compared with them.
            vez::test::writeBytes(pdf(), earlier);
            // Created only for cancelled runs; clicked() confirms the print reached page two
            // before being stopped.
            std::unique_ptr<vez::test::CancelAtPageTwo> canceller;
            if (cancel)
                canceller = std::make_unique<vez::test::CancelAtPageTwo>();
            const QPrinter* used = way.print();
            if (cancel) {
                EXPECT_TRUE(canceller->clicked()) << "the print's pages were not seen";
                // Cancelled: the earlier file must be left byte for byte.
                EXPECT_EQ(vez::test::readBytes(pdf()), earlier);
            } else {
                EXPECT_GE(pdfPageCount(pdf()), 2);
            }
            // Whether cancelled or ended, list.pdf must be the only file left in the directory.
            EXPECT_EQ(vez::test::filesIn(dir.path()), QStringList{QStringLiteral("list.pdf")});
            ASSERT_NE(used, nullptr);
            // The printer used keeps the fixture's file name, so the next print goes to the same
            // file.
            EXPECT_EQ(used->outputFileName(), pdf());
        }
}
