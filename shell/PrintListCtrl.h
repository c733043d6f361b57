#pragma once

// Prints a list (our list control or any table view over a model) as it is on the screen, one text line per row, for the statistics report: columns in
// index order as wide as their longest text (hidden ones left out; with clipping, a column crossing
// the page's width and those after it too), cell icons, a header band (title, page number and time
// of printing, or custom lines) and optionally a footer band. Two ways: a direct print of the whole
// list (printAll: the print dialog once, then the same printer again without it), and the view's
// printing and preview, whose four hooks forward here (ViewPrinting.h).
//
// Heights are screen pixels, scaled by the printer's over the screen's logical dpi. Every document
// and page call of the direct print is checked: a failure aborts it and answers 0.

#include "shell/PrintInfo.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTableView;
class QPaintDevice;
class QPrinter;
class QWidget;

// Text alignment of the custom lines.
enum : int { DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2 };

class CPrintListCtrl {
public:
    CPrintListCtrl();
    virtual ~CPrintListCtrl();

    // Our list control or any table view: texts, headings and alignments come from its model.
    void setList(QTableView* list);

    // Options, as the view sets them once.
    bool autoColumnWidths = false;  // size every column to its texts before printing (on screen too)
    bool headerBand = true;
    bool footerBand = true;
    bool clipAtPageWidth = true;
    bool columnSeparators = true;
    bool rowLines = false;
    bool fillFooter = false;
    QColor footerFill = Qt::white;
    QString titleFace = QStringLiteral("Arial"), footerFace = QStringLiteral("Arial"), rowsFace = QStringLiteral("Arial");
    int titleHeight = 10, footerHeight = 10, rowsHeight = 10;  // screen pixels

    // A text switches the custom line on (at most 511 characters), an empty one off.
    void setCustomHeader(const QString& text, int alignment = DT_RIGHT);
    void setCustomFooter(const QString& text, int alignment = DT_RIGHT);

    // 1, or 0 when there are no printer settings (never here).
    int setLandscape(bool landscape);
    int setPaperSize(QPageSize::PageSizeId size);

    // The time of printing comes from here (the local time now unless a test sets it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // ---- direct print ----
    // 1 when the list went to the printer (an empty list: 1 without a document), 0 otherwise. The
    // status window shows the page being made; its Cancel stops the print (0, cancelled()).
    int printAll(QWidget* owner, const QString& title, bool useDefaultPrinter);
    // The last direct print was stopped by the user.
    bool cancelled() const { return m_cancelled; }
    // The print system refused the last direct print (the queue refuses jobs or is gone): the user
    // was told, and the printer kept is dropped.
    bool refused() const { return m_refused; }
    // The print dialog (no page range, no selection, no file choice), or the default printer without
    // it. 0 when cancelled or when no printer is installed to go without it (nothing kept); 1 with a
    // printer kept for the next direct print.
    int choosePrinter(QWidget* owner, bool useDefaultPrinter);
    int useDefaultPrinter(QWidget* owner);
    QPrinter* printer() const { return m_printer.get(); }

    // ---- the view's printing ----
    int preparePrinting(CPrintInfo& info, const QString& title);
    void beginPrinting(QPainter& painter, CPrintInfo& info);
    void printPage(QPainter& painter, CPrintInfo& info);
    void endPrinting(QPainter& painter, CPrintInfo& info);

    // Printer units for screen pixels on the device printed to; -1 without one.
    int scaleHeight(int pixels) const;
    int scaleWidth(int pixels) const;
    void autoSizeColumns();
    // The longest text of the column (heading and cells, each cut to 254 characters).
    int columnTextLength(int column) const;
    // Rows per page worked out by beginPrinting.
    int rowsPerPage() const { return m_rowsPerPage; }

private:
    struct Column {
        int width = 0;
        Qt::Alignment alignment = Qt::AlignLeft;
        QString title;
    };

    bool makeFonts();
    void freeFonts();
    void workOutColumns();
    int lineHeight(const QFont& font) const;
    int headerBandHeight() const;
    int footerBandHeight() const;
    int rowsLimit() const;
    void drawHeaderBand(QPainter& painter, int page);
    void drawFooterBand(QPainter& painter, int page);
    void drawHeadings(QPainter& painter, int& y);
    // Draws the row when its line fits above limit; false when the page is full.
    bool drawRow(QPainter& painter, int row, int& y, int limit);
    QString timeText() const;
    // What the list shows, through its model.
    int listColumns() const;
    int listRows() const;
    int listColumnWidth(int column) const;  // 0 when hidden
    QString listHeading(int column) const;
    QString listText(int row, int column) const;
    Qt::Alignment listAlignment(int column) const;

    QPointer<QTableView> m_list;
    std::unique_ptr<QPrinter> m_printer;
    QPaintDevice* m_device = nullptr;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QPageSize::PageSizeId m_paperSize = QPageSize::A4;
    bool m_customHeaderOn = false, m_customFooterOn = false;
    QString m_customHeader, m_customFooter;
    int m_customHeaderAlign = DT_RIGHT, m_customFooterAlign = DT_RIGHT;
    std::function<QDateTime()> m_clock;
    QDateTime m_printTime;
    QString m_title;
    std::unique_ptr<QFont> m_titleFont, m_rowsFont, m_footerFont;
    std::vector<Column> m_columns;
    int m_rowCount = 0, m_columnCount = 0, m_rowsPerPage = 1, m_pageHeight = 0, m_pageWidth = 0;
    bool m_cancelled = false;
    bool m_refused = false;
};
