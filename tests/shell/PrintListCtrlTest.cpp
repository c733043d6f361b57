/*
 * Tests CPrintListCtrl by printing a three-column list to PDF and reading the result back with the
 * PdfText helpers. The fixture fixes the printer's clock so the printed time is known, and fills
 * rows whose names match rowsOn's pattern, beside a zero-width column and a centred answer column.
 * printView goes through the view's printing hooks with the print dialog accepted, while
 * printDirect calls printAll and can script the print dialog to write to a file. The preview tests
 * queue a scripted CPrintPreviewDialog answer before calling viewprint::preview and inspect the
 * dialog while it is open.
 */
#include "shell/PrintListCtrl.h"

#include "PdfText.h"

#include "platform/qt/ListCtrl.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/PrintDialog.h"
#include "shell/PrintStatus.h"
#include "shell/ViewPrinting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPageLayout>
#include <QSpinBox>
#include <QToolButton>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Returned by the printer's clock in every test, so the printed date and time can be matched with
// a fixed pattern.
const QDateTime kPrintTime(QDate(2024, 3, 5), QTime(14, 7, 9));

// The statistics view's printing: its hooks forward to the list printer.
class PrintedView : public IViewPrinting {
public:
    // Keeps only a reference, so the printer must outlive the view.
    explicit PrintedView(CPrintListCtrl& printer) : m_printer(printer) {}
    bool OnPreparePrinting(CPrintInfo& info) override
    {
        // The list printer's preparation runs first; if it fails, && skips the generic preparation
        // and the print does not start.
        return m_printer.preparePrinting(info, "Statistics") && viewprint::doPreparePrinting(info, nullptr);
    }
    void OnBeginPrinting(QPainter& p, CPrintInfo& info) override { m_printer.beginPrinting(p, info); }
    void OnPrint(QPainter& p, CPrintInfo& info) override { m_printer.printPage(p, info); }
    void OnEndPrinting(QPainter& p, CPrintInfo& info) override { m_printer.endPrinting(p, info); }

private:
    CPrintListCtrl& m_printer;
};

class PrintListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.InsertColumn(0, "Student", LVCFMT_LEFT, 100);
        // Width 0 marks this column as hidden, so its "secret" cells must never print.
        list.InsertColumn(1, "Hidden", LVCFMT_LEFT, 0);
        list.InsertColumn(2, "Answer", LVCFMT_CENTER, 60);
        printer.setClock([] { return kPrintTime; });
        printer.setList(&list);
        // Every view print writes this same PDF file, and each test reads the file back after its
        // latest print.
        pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
        pdfPrinter.setOutputFileName(pdf());
    }

    QString pdf() const { return dir.filePath("stats.pdf"); }

    void fill(int rows)
    {
        list.DeleteAllItems();
        for (int r = 0; r < rows; ++r) {
            // Names are S plus five digits, e.g. row 0 gives S00001 and row 41 gives S00042, which
            // is what rowsOn counts; odd rows answer "right".
            list.InsertItem(r, QString("S%1").arg(r + 1, 5, 10, QLatin1Char('0')));
            list.SetItemText(r, 1, "secret");
            list.SetItemText(r, 2, r % 2 ? "right" : "wrong");
        }
    }

    // Through the view, the print dialog answered with OK; the pages printed.
    int printView()
    {
        // Answers the print dialog with Accepted; the result is the number of pages printed.
        modal::queueAnswer(modal::Answer::result(CPrintDialog::kKey, QDialog::Accepted));
        PrintedView view(printer);
        return viewprint::print(view, pdfPrinter);
    }

    // Direct print; the print dialog, when expected, sends it to file.
    int printDirect(bool expectDialog, const QString& file)
    {
        if (expectDialog)
            modal::queueAnswer(modal::Answer::action(CPrintDialog::kKey, [file](QDialog& d) {
                QPrinter* p = static_cast<QPrintDialog&>(d).printer();
                p->setOutputFormat(QPrinter::PdfFormat);
                p->setOutputFileName(file);
                d.done(QDialog::Accepted);
            }));
        // The tests below expect 1 when the print runs to its end, and 0 when the dialog is
        // rejected, the document cannot begin, there is no list, or the print is stopped.
        return printer.printAll(nullptr, "Statistics", false);
    }

    static int rowsOn(const QString& page)
    {
        // \b keeps longer digit runs from matching, so the count is the number of rows on that
        // page.
        return static_cast<int>(page.count(QRegularExpression(QStringLiteral("\\bS\\d{5}\\b"))));
    }

    QTemporaryDir dir;
    CListCtrl list;
    CPrintListCtrl printer;
    QPrinter pdfPrinter{QPrinter::HighResolution};
};

}  // namespace

TEST_F(PrintListCtrlTest, RowsPerPageMatchWhatIsDrawn)
{
    for (bool footer : {true, false}) {
        SCOPED_TRACE(footer ? "footer band on" : "footer band off");
        // rowsPerPage is read after a one-row print with the current band setting, and the rest of
        // the loop checks it against what is actually drawn.
        printer.footerBand = footer;
        fill(1);
        ASSERT_EQ(printView(), 1);
        const int perPage = printer.rowsPerPage();
        ASSERT_GT(perPage, 10);

        // Twice the rows fill exactly two pages and one more row needs a third; e.g. with 40 per
        // page, 80 rows give 2 pages and 81 give 3.
        fill(2 * perPage);
        EXPECT_EQ(printView(), 2);
        const QStringList pages = pdfPages(pdf());
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pdfPageCount(pdf()), 2);
        EXPECT_EQ(rowsOn(pages[0]), perPage);
        EXPECT_EQ(rowsOn(pages[1]), perPage);

        fill(2 * perPage + 1);
        EXPECT_EQ(printView(), 3);

        // An empty list still prints one page with the title, the column heading and the page
        // number, but no rows.
        fill(0);
        EXPECT_EQ(printView(), 1);
        const QStringList empty = pdfPages(pdf());
        ASSERT_EQ(empty.size(), 1);
        EXPECT_TRUE(empty[0].contains("Statistics"));
        EXPECT_TRUE(empty[0].contains("Student"));
        EXPECT_TRUE(empty[0].contains("Page : 1"));
        EXPECT_EQ(rowsOn(empty[0]), 0);
    }
}

TEST_F(PrintListCtrlTest, PageNumberAndTimeGoToTheFooterBandOrTheHeaderBand)
{
    fill(3);
    // pdftotext may put spaces between the date and the time, hence \s+.
    const QRegularExpression time(QStringLiteral("05/03/2024\\s+14:07:09"));
    printer.footerBand = true;
    ASSERT_EQ(printView(), 1);
    QString page = pdfPages(pdf()).value(0);
    EXPECT_TRUE(page.contains("Page : 1"));
    EXPECT_TRUE(page.contains(time));
    // with the footer band the number comes after the rows, without it before the title
    EXPECT_GT(page.indexOf("Page : 1"), page.indexOf("S00003"));

    // Without the footer band, the page number comes before the title and the time before the
    // first row.
    printer.footerBand = false;
    ASSERT_EQ(printView(), 1);
    page = pdfPages(pdf()).value(0);
    EXPECT_LT(page.indexOf("Page : 1"), page.indexOf("Statistics"));
    EXPECT_LT(page.indexOf(time), page.indexOf("S00001"));

    printer.footerBand = true;
    // With a custom header and footer, the header text comes before the title and the footer text
    // before the first row in the extracted text.
    printer.setCustomHeader("Depot 4", DT_LEFT);
    printer.setCustomFooter("Checked", DT_CENTER);
    ASSERT_EQ(printView(), 1);
    page = pdfPages(pdf()).value(0);
    EXPECT_LT(page.indexOf("Depot 4"), page.indexOf("Statistics"));
    EXPECT_LT(page.indexOf("Checked"), page.indexOf("S00001"));
}

TEST_F(PrintListCtrlTest, HiddenAndClippedColumnsAreLeftOut)
{
    list.InsertColumn(3, "Wide", LVCFMT_LEFT, 50);
    list.InsertColumn(4, "After", LVCFMT_LEFT, 50);
    fill(2);
    list.SetItemText(0, 3, QString("W").repeated(200));
    list.SetItemText(0, 4, "tail");
    // Clipping leaves out the 200-character cell and the whole After column, heading included.
    printer.clipAtPageWidth = true;
    ASSERT_EQ(printView(), 1);
    QString page = pdfPages(pdf()).value(0);
    EXPECT_FALSE(page.contains("secret"));
    EXPECT_FALSE(page.contains("Hidden"));
    EXPECT_TRUE(page.contains("Answer"));
    EXPECT_FALSE(page.contains("WWW"));
    EXPECT_FALSE(page.contains("After"));
    EXPECT_FALSE(page.contains("tail"));

    printer.clipAtPageWidth = false;
    // Without clipping, the long cell prints.
    ASSERT_EQ(printView(), 1);
    page = pdfPages(pdf()).value(0);
    EXPECT_TRUE(page.contains("WWW"));
}

TEST_F(PrintListCtrlTest, ACellPrintsAtMost254Characters)
{
    fill(1);
    printer.rowsHeight = 2;  // small enough for the whole text across the page
    printer.clipAtPageWidth = false;
    // 300 characters: the first 254 print, and none of the 46 after them do.
    list.SetItemText(0, 0, QString("a").repeated(254) + QString("Z").repeated(46));
    ASSERT_EQ(printView(), 1);
    const QString page = pdfPages(pdf()).value(0);
    EXPECT_TRUE(page.contains(QString("a").repeated(254)));
    EXPECT_FALSE(page.contains("Z"));
}

TEST_F(PrintListCtrlTest, PreviewHasThePrintsPageCount)
{
    fill(100);
    const int printed = printView();
    ASSERT_GT(printed, 1);
    int shown = -1;
    // Reads the open preview's page count and then closes it; both the count and preview's return
    // must equal the printed pages.
    modal::queueAnswer(modal::Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        shown = static_cast<CPrintPreviewDialog&>(d).pageCount();
        d.done(QDialog::Rejected);
    }));
    PrintedView view(printer);
    EXPECT_EQ(viewprint::preview(view, pdfPrinter, nullptr), printed);
    EXPECT_EQ(shown, printed);
}

// Page Down and Page Up in the preview's page box turn the pages as in the document: the box alone
// stepped ten pages back on Page Down.
TEST_F(PrintListCtrlTest, PageDownInThePreviewsPageBoxGoesToTheNextPage)
{
    fill(400);
    const int printed = printView();
    ASSERT_GT(printed, 2);
    PrintedView view(printer);
    std::vector<int> pages;
    modal::queueAnswer(modal::Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        auto* box = d.findChild<QSpinBox*>();
        ASSERT_NE(box, nullptr);
        // The page box gets focus and events are processed, so the keys reach it and the page
        // changes settle before each read.
        box->setFocus();
        QCoreApplication::processEvents();
        pages.push_back(preview.currentPage());
        // Starting on page 1, Page Down, Page Down and Page Up are expected to give 2, 3 and then
        // 2.
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}) {
            QTest::keyClick(box, key);
            QCoreApplication::processEvents();
            pages.push_back(box->value());
        }
        d.done(QDialog::Rejected);
    }));
    viewprint::preview(view, pdfPrinter, nullptr);
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 2}));
}

TEST_F(PrintListCtrlTest, PreviewDrawsOnlyThePagesShownAsTheyPrint)
{
    // the view that notes the pages it draws
    class Counting : public PrintedView {
    public:
        using PrintedView::PrintedView;
        void OnPrint(QPainter& p, CPrintInfo& info) override
        {
            // Notes each page number before drawing it.
            drawn.push_back(info.currentPage);
            PrintedView::OnPrint(p, info);
        }
        std::vector<int> drawn;
    };
    fill(400);
    // Printing at a resolution far from the screen's means any scaling error between print and
    // preview shows up in the word-position check below.
    pdfPrinter.setResolution(600);  // far from the screen's
    const int printed = printView();
    ASSERT_GT(printed, 2);

    Counting view(printer);
    std::vector<int> atOpen{-1};
    std::vector<int> afterFirst, afterNext;
    QImage shown;
    modal::queueAnswer(modal::Answer::action(CPrintPreviewDialog::kKey, [&](QDialog& d) {
        auto& preview = static_cast<CPrintPreviewDialog&>(d);
        // Read before the event loop runs: nothing has been drawn yet.
        atOpen = view.drawn;
        // the page shown is drawn once the event loop turns, before it is painted
        QCoreApplication::processEvents();
        preview.grab();
        afterFirst = view.drawn;
        // The right-arrow tool button moves the preview to the next page.
        for (auto* button : d.findChildren<QToolButton*>())
            if (button->arrowType() == Qt::RightArrow)
                button->click();
        preview.grab();
        preview.grab();  // a page kept is not drawn again
        afterNext = view.drawn;
        // 800 pixels wide, with the printer's height-to-width ratio, so the image keeps the page's
        // proportions.
        const QSize size(800, qRound(800.0 * pdfPrinter.height() / pdfPrinter.width()));
        shown = preview.pageImage(2, size);
        d.done(QDialog::Rejected);
    }));
    EXPECT_EQ(viewprint::preview(view, pdfPrinter, nullptr), printed);
    EXPECT_TRUE(atOpen.empty());
    EXPECT_EQ(afterFirst, std::vector<int>{1});
    EXPECT_EQ(afterNext, (std::vector<int>{1, 2}));

    // the previewed page has the printed page's words in their places
    const auto printedWords = pdfWords(pdf());
    ASSERT_GT(printedWords.size(), 1u);
    ASSERT_GT(printedWords[1].size(), 10u);
    // The paint rect in points is the area that maps the PDF word boxes of page 2 onto the
    // previewed image.
    const QStringList faults = wordsOutOfPlace(shown, printedWords[1], pdfPrinter.pageLayout().paintRect(QPageLayout::Point));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

TEST_F(PrintListCtrlTest, DirectPrintAsksOnceAndKeepsThePrinter)
{
    fill(120);
    const QString first = dir.filePath("first.pdf");
    // The first direct print goes through the dialog; 120 rows take at least two pages, and every
    // row appears once across them.
    EXPECT_EQ(printDirect(true, first), 1);
    const int pages = pdfPageCount(first);
    EXPECT_GE(pages, 2);
    const QStringList text = pdfPages(first);
    int rows = 0;
    for (const QString& p : text)
        rows += rowsOn(p);
    EXPECT_EQ(rows, 120);
    EXPECT_TRUE(text.value(0).contains(QRegularExpression(QStringLiteral("05/03/2024\\s+14:07:09"))));

    // The file is removed and printing runs again with no dialog answer queued, so the printer
    // chosen the first time is reused and writes the same file with the same page count.
    QFile::remove(first);
    EXPECT_EQ(printDirect(false, QString()), 1);  // no dialog this time
    EXPECT_EQ(pdfPageCount(first), pages);
}

TEST_F(PrintListCtrlTest, DirectPrintFailuresAnswerZero)
{
    fill(5);
    // A rejected dialog returns 0 and keeps no printer.
    modal::queueAnswer(modal::Answer::result(CPrintDialog::kKey, QDialog::Rejected));
    EXPECT_EQ(printer.printAll(nullptr, "Statistics", false), 0);
    EXPECT_EQ(printer.printer(), nullptr);

    // A path inside a missing folder cannot be opened, so the document does not begin.
    EXPECT_EQ(printDirect(true, dir.filePath("no-such-folder/x.pdf")), 0);  // the document cannot begin

    // A printer with no list set returns 0 even when the dialog is accepted.
    CPrintListCtrl noList;
    modal::queueAnswer(modal::Answer::result(CPrintDialog::kKey, QDialog::Accepted));
    EXPECT_EQ(noList.printAll(nullptr, "Statistics", false), 0);
}

TEST_F(PrintListCtrlTest, DirectPrintOfAnEmptyListOpensNoDocument)
{
    const QString file = dir.filePath("empty.pdf");
    // The list was never filled: printAll returns 1 but creates no file.
    EXPECT_EQ(printDirect(true, file), 1);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PrintListCtrlTest, ScalingNeedsAPrinterAndFollowsItsResolution)
{
    // scaleHeight returns -1 when no printer device is in use, both before a print and after one
    // has ended.
    EXPECT_EQ(printer.scaleHeight(10), -1);
    fill(1);
    ASSERT_EQ(printView(), 1);  // the scale is that of the device printed on, while printing only
    EXPECT_EQ(printer.scaleHeight(10), -1);
    // columnTextLength takes the longer of the heading and the cells, capped at 254: "Student" (7)
    // beats S00001 (6), and a 300-character cell gives 254.
    EXPECT_EQ(printer.columnTextLength(0), 7);  // "Student"
    list.SetItemText(0, 0, QString("x").repeated(300));
    EXPECT_EQ(printer.columnTextLength(0), 254);
}

// The list's window closed while the direct print runs its pages (the window manager's close):
// the print stops as its Cancel stops it and the window closes after it.
TEST_F(PrintListCtrlTest, DirectPrintStopsWhenItsWindowIsClosedAndTheWindowClosesAfter)
{
    // 3000 rows make the print long enough for the poll to see its status window.
    fill(3000);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    bool closed = false;
    QTimer poll;
    // Every 2 ms, looks for a visible CPrintStatus child and closes the list's window once, the
    // way a window manager would.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* status : list.findChildren<CPrintStatus*>())
            if (!closed && status->isVisible()) {
                closed = true;
                list.windowHandle()->close();
            }
    });
    poll.start(2);
    modal::queueAnswer(modal::Answer::action(CPrintDialog::kKey, [this](QDialog& d) {
        QPrinter* p = static_cast<QPrintDialog&>(d).printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf());
        d.done(QDialog::Accepted);
    }));
    // A stopped print returns 0; the close that was asked for must still arrive after it.
    EXPECT_EQ(printer.printAll(&list, "Statistics", false), 0);
    poll.stop();
    ASSERT_TRUE(closed) << "the print's pages were not seen";
    EXPECT_TRUE(printer.cancelled());
    EXPECT_FALSE(QFile::exists(pdf())) << "a stopped print leaves no file";
    EXPECT_TRUE(list.isVisible()) << "closed under the print";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list.isVisible(); }, 30000))
        << "the close asked for did not come after the print";
}
