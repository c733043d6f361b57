#pragma once

// Prints a list control as a table: a title on page 1, a header block on every page, a boxed row of
// column headings, the rows with their texts broken inside their columns, and at the foot of every
// page the owner's footer text with the page line (the page-number format filled with the page and
// the page count) under it. A column hidden on the screen is left out. Fonts are point fonts on the
// printer.
//
// Columns are fitted to the texts once for the whole run, so every page has the same columns
// (fitColumns): texts stay on one line where the page allows, otherwise lines break between words
// and a column with long texts takes no more than a fair share; a list whose words do not fit side
// by side on a portrait page, or whose texts stand on one line only on a landscape one, prints
// landscape; words are broken only when even then they do not fit, and a number or a date (a
// personnel number, "14.11.23") never. A word that could not stand whole even on half a landscape
// page at the smallest size (a 255-letter surname) takes no part in the fitting: every other row
// prints as it would without it, and its text wraps in the width its column's other texts get.
//
// Every cell is measured once, with one set of font metrics; row heights are kept, so counting the
// pages and drawing them costs little more than the drawing. One layout routine both measures and
// draws, so the page count, the rows on each page and what is printed always agree. A row that does
// not fit the rest of a page goes to the next page whole; a row taller than a page's rows area fills
// its page and goes on on the next one, line by line.
//
// A very long list may be fitted to a sample of its rows and laid out only as far as the pages
// printed (fitRows, countPages): a page range then costs only its pages.
//
// Use: a dialog makes one on its stack, sets the texts and the list, and calls print().

#include "shell/PrinterJob.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPaintDevice;
class QTableView;

namespace listprint {

// The width of a text in the printer's units.
using Measure = std::function<int(const QString&)>;

// Column edges (one more than there are widths) for screen widths scaled to available: each edge is
// the sum of the widths before it times available over the total, truncated. All 0 for a total 0.
std::vector<int> columnPositions(const std::vector<int>& widths, int available);

// Lines a cell text needs by its words (split at blanks, each measured with one blank after); at
// least 1. The width must be positive.
int estimateLines(const QString& text, int columnWidth, const Measure& measure);

// The text broken into lines by characters: a text not wider than the cell stays one line; otherwise
// each line takes characters until it is at least as wide as the cell, and breaks before the last one
// taken, but takes at least one character.
QStringList breakByCharacters(const QString& text, int cellWidth, const Measure& measure);

// A word never broken: a number or a date, digits with the marks between them ("0312345678",
// "14.11.23", "4.75", "00:12:05").
bool unbreakableWord(const QString& word);

// The text in lines no wider than width, broken between words (at blanks); a word wider than the
// width is broken by characters (breakByCharacters), an unbreakable one stands whole on its line.
QStringList wrapWords(const QString& text, int width, const Measure& measure);

// What a column's texts need, in the printer's units.
struct ColumnFit {
    int screen = 0;  // width on the screen; 0: hidden, left out
    int hard = 0;    // the widest word that is never broken
    int need = 0;    // the widest word
    int want = 0;    // the widest text on one line
    int common = 0;  // the width on one line that most of its texts need (0: not known)
};

// Column widths within available: every text on one line when all fit (the room left given in the
// proportions of the screen widths). Else each column gets its widest word (when the words cannot
// all stand side by side, only the columns of the widest words give way, as few as can, to a fair
// share of the width at most; its widest number or date always) and rises from there, first toward the width that most of its texts need on one
// line, then toward its widest text: the columns whose widest texts the room left holds get them
// (those nearest first), the others rise to one level, the highest that fits. A column of long
// texts gets no more than the level and wraps them, the others keep their lines, and a few long
// texts wrap in their column rather than widen it at the others' cost. When not even the
// numbers fit, all are narrowed alike. A hidden column gets 0.
std::vector<int> fitColumns(const std::vector<ColumnFit>& columns, int available);

}  // namespace listprint

class CListCtrlPrint : public CPrinterJob {
public:
    CListCtrlPrint();
    ~CListCtrlPrint() override;

    // Texts of the page; set before print().
    QString title;       // page 1 only, above the header block; empty: the page header again
    QString pageHeader;  // centred (line breaks as "\r\n" or "\n")
    QString leftHeader;
    QString rightHeader;
    QString footer;      // every page, above the page line (line breaks as in the page header)
    QString pageFormat;  // two values: the page and the page count (language text 152)

    // Our list control or any table view: texts and headings come from its model.
    void setList(QTableView* list) { m_list = list; }

    // Millimetres.
    int marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString headerFace = QStringLiteral("Arial"), footerFace = QStringLiteral("Arial"), rowsFace = QStringLiteral("Arial");
    int headerSize = 14, footerSize = 12, rowsSize = 12;  // points

    // Told how far the layout before the first page has come (done of total), now and then: a long
    // list takes a while to measure and to count into pages. Answering false stops the layout: the
    // run ends without a page (layoutStopped).
    std::function<bool(long long done, long long total)> layoutProgress;
    bool layoutStopped() const { return m_stopped; }
    // Told likewise, page by page, how far the pages before a page laid out as it prints have come
    // (done of total: the pages before it); unset, layoutProgress is told.
    std::function<bool(long long done, long long total)> seekProgress;

    // The rows the columns are fitted to: 0 all of them; else at most that many, the first half of
    // them and the rest spread over the list (a text the sample missed wraps in its column).
    int fitRows = 0;
    // False: the pages are not counted before the first prints; each is laid out when it prints,
    // the document's last page is an estimate raised as pages are laid out, the footer's page line
    // gets 0 as the count (a page format without the count suits it).
    bool countPages = true;
    // Above 0: the rows font is made smaller too (down to the smallest size) until the texts that
    // most rows of a column hold need no more than so many lines; a column whose usual text is
    // short (less than twice its widest word) keeps that text on one line.
    int commonLines = 0;

    // Measures the list read by onPreparePrinting on the shared printer: 2 (landscape) when its words
    // do not fit side by side on a portrait page, else 1. A run on that printer keeps the measures.
    int neededOrientation();

    // The last page is known: counted before the first printed, or the last row laid out.
    bool lastPageKnown() const { return countPages || m_nextRow >= m_rowCount; }
    // After a run: the page count worked out and the last page printed.
    int pageCount() const { return m_pageCount; }
    int lastPagePrinted() const { return m_lastPagePrinted; }
    // The device the layout measures on (a printer, or none between the layouts).
    const QPaintDevice* layoutDevice() const { return m_device; }
    // After a run: the columns' printed widths (0 for one left out), and the rows font's size.
    std::vector<int> printedWidths() const;
    qreal printedRowsSize() const { return m_rowsPoints; }
    // The rows font is made smaller down to this size before words are broken (points).
    static constexpr qreal kSmallestRowsSize = 8;
    // The measures and layout a run keeps (cells, rows, pages, texts): none once it has ended.
    std::size_t heldEntries() const;

protected:
    // Frees what a run kept (the end of a run does).
    void release();
    void onPrint(QPainter& painter, CPrintInfo& info) override;
    void onEndPrinting(QPainter& painter, CPrintInfo& info) override;
    void onBeginPrinting(QPainter& painter, CPrintInfo& info) override;
    bool onPreparePrinting(CPrintInfo& info, bool setupOnly) override;

private:
    struct Fonts {
        QFont font;
        std::unique_ptr<QFontMetrics> metrics;  // on the printer, made once a run
        int lineHeight = 0;
    };
    struct Block {
        QString centred, left, right;
        int centredHeight = 0, leftHeight = 0, rightHeight = 0, height = 0;
    };

    // Measures (painter null) or draws a page from the next row (and line) on; they move on either way.
    void layoutPage(QPainter* painter, int page);
    // The next row and line at the start of page (laid out in the measuring mode up to it); false
    // when the layout was stopped.
    bool seekPage(int page);

    // The header block with centred as its centred text, and the left and right headers when sides.
    Block measureBlock(const QString& centred, bool sides, int width) const;
    void drawBlock(QPainter& painter, const Block& block, const QRect& area) const;
    int headingsHeight() const;
    void drawHeadings(QPainter& painter, int left, int top, int height) const;
    // The row's lines: the most its cells need, worked out once.
    int rowLines(int row);
    // Lines from..from+count of the row's cells from top down.
    void drawRow(QPainter& painter, int row, int from, int count, int left, int top) const;
    QString footerText(int page) const;
    // layoutProgress, every few thousand rows of a step (step 0.. of steps, row of the rows); false
    // once the layout is stopped.
    bool tellLayout(int step, int steps, int row);
    // The fonts and their metrics on device, the rows font at rowsPoints.
    void makeFonts(QPaintDevice* device, qreal rowsPoints);
    // A text's width in the rows font; each text measured once (while the texts kept stay few).
    int rowsWidth(const QString& text) const;
    // The one-line width of a cell's text (kept when every row was measured).
    int textWidth(int row, int column, QString* text) const;
    // Every shown cell and heading measured once on the rows font: the columns' fits and each
    // cell's one-line width.
    void measureCells();
    // The lines of a text in column c (its width less the padding).
    QStringList cellLines(const QString& text, int column) const;
    int columnWidth(int column) const;

    QTableView* m_list = nullptr;
    QString cellText(int row, int column) const;
    QPaintDevice* m_device = nullptr;
    int m_measuredDpi = 0;  // the resolution the cells were measured at; 0: not measured
    Fonts m_rows, m_header, m_footer;
    int m_padding = 0;  // on each side of a cell's text
    std::vector<int> m_positions;
    std::vector<int> m_screenWidths;
    std::vector<int> m_visible;  // the columns printed
    std::vector<listprint::ColumnFit> m_fits;
    std::vector<int> m_textWidths;  // one-line width of each cell, row by row (every row measured)
    std::vector<int> m_rowLines;    // 0: not worked out yet
    std::vector<std::pair<int, int>> m_pageStarts;  // the row and line each page laid out starts at
    mutable QHash<QString, int> m_widths;           // of the rows font
    qreal m_rowsPoints = 0;
    QStringList m_headings;
    QRect m_area;  // the page less the margins
    int m_columnCount = 0, m_rowCount = 0;
    int m_nextRow = 0;
    int m_nextLine = 0;  // of the next row: the lines before it are on an earlier page
    bool m_stopped = false;
    int m_pageCount = 0;
    bool m_endLaidOut = false;  // the last row has been laid out: the page count is known
    int m_lastPagePrinted = 0;
};
