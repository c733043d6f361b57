#pragma once

// Prints a list control as a table: a title on page 1, a header block on every page, a boxed row of
// column headings, the rows with their texts broken inside their columns, and at the foot of every
// page the owner's footer text with the page line (the page-number format filled with the page and
// the page count) under it. Columns take the page's width in the proportions of their widths on the screen; a column
// hidden on the screen, or scaled to nothing, is left out. Fonts are point fonts on the printer.
//
// One layout routine both measures and draws, so the page count, the rows on each page and what is
// printed always agree; a row taller than a page's rows area prints alone on its page, cut.
//
// Use: a dialog makes one on its stack, sets the texts and the list, and calls print().

#include "shell/PrinterJob.h"

#include <QFont>
#include <QStringList>

#include <functional>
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

    // After a run: the page count worked out and the last page printed.
    int pageCount() const { return m_pageCount; }
    int lastPagePrinted() const { return m_lastPagePrinted; }

protected:
    void onPrint(QPainter& painter, CPrintInfo& info) override;
    void onEndPrinting(QPainter& painter, CPrintInfo& info) override;
    void onBeginPrinting(QPainter& painter, CPrintInfo& info) override;
    bool onPreparePrinting(CPrintInfo& info, bool setupOnly) override;

private:
    struct Fonts {
        QFont font;
        int lineHeight = 0;
    };
    struct Block {
        QString centred, left, right;
        int centredHeight = 0, leftHeight = 0, rightHeight = 0, height = 0;
    };

    // Measures (painter null) or draws a page from the next row on; the next row moves on either way.
    void layoutPage(QPainter* painter, int page);
    Block measureBlock(const QString& centred, int width) const;
    void drawBlock(QPainter& painter, const Block& block, const QRect& area) const;
    int headingsHeight() const;
    void drawHeadings(QPainter& painter, int left, int top, int height) const;
    int rowHeight(int row) const;
    void drawRow(QPainter& painter, int row, int left, int top, int height) const;
    int textWidth(const Fonts& f, const QString& text) const;
    QString footerText(int page) const;
    std::vector<int> visibleColumns() const;

    QTableView* m_list = nullptr;
    QString cellText(int row, int column) const;
    QPaintDevice* m_device = nullptr;
    Fonts m_rows, m_header, m_footer;
    std::vector<int> m_positions;
    std::vector<int> m_screenWidths;
    QStringList m_headings;
    QRect m_area;  // the page less the margins
    int m_columnCount = 0, m_rowCount = 0;
    int m_nextRow = 0;
    int m_pageCount = 0;
    int m_lastPagePrinted = 0;
};
