/*
 * Prints a table view's rows as paged text with an optional header band, a column-heading line and
 * an optional footer band. It works either as a job of its own (printAll) or as hooks that a
 * view-printing driver calls in the order preparePrinting, beginPrinting, printPage, endPrinting.
 * Both paths set the target device in m_device, build three fonts scaled from screen pixels to
 * that device's DPI, and size each column from its longest text times the width of 'X'. Fonts,
 * columns and device exist only between setup and teardown. printAll keeps the QPrinter it chose
 * for later runs and drops it when the printer refuses the job.
 */
#include "shell/PrintListCtrl.h"

#include "platform/qt/ListCtrl.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/PrintFileTarget.h"
#include "shell/PrintRefusal.h"
#include "shell/PrintRunGuard.h"
#include "shell/PrintStatus.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>

namespace {

// Cells and headings are cut to this many characters both for measuring and for drawing.
constexpr int kMaxCellText = 254;
constexpr int kMaxCustomText = 511;

Qt::Alignment fromDrawTextAlignment(int alignment)
{
    // Only the two low bits are read; a value matching neither DT_CENTER nor DT_RIGHT prints
    // left-aligned.
    switch (alignment & 3) {
    case DT_CENTER: return Qt::AlignHCenter;
    case DT_RIGHT: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

double screenDpiX()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 96 when no screen exists.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double screenDpiY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

CPrintListCtrl::CPrintListCtrl() : m_clock([] { return QDateTime::currentDateTime(); }) {}

CPrintListCtrl::~CPrintListCtrl() = default;

void CPrintListCtrl::setList(QTableView* list)
{
    m_list = list;
}

int CPrintListCtrl::listColumns() const
{
    return m_list && m_list->model() ? m_list->model()->columnCount() : 0;
}

int CPrintListCtrl::listRows() const
{
    return m_list && m_list->model() ? m_list->model()->rowCount() : 0;
}

int CPrintListCtrl::listColumnWidth(int column) const
{
    // Out-of-range and hidden columns read as width 0, which workOutColumns turns into a column
    // the drawing skips.
    if (!m_list || column < 0 || column >= listColumns() || m_list->isColumnHidden(column))
        return 0;
    return m_list->columnWidth(column);
}

QString CPrintListCtrl::listHeading(int column) const
{
    return m_list && m_list->model() ? m_list->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString CPrintListCtrl::listText(int row, int column) const
{
    const QAbstractItemModel* model = m_list ? m_list->model() : nullptr;
    return model ? model->data(model->index(row, column)).toString() : QString();
}

Qt::Alignment CPrintListCtrl::listAlignment(int column) const
{
    if (!m_list || !m_list->model())
        return Qt::AlignLeft;
    const QVariant v = m_list->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    // The model may return the alignment as Qt::Alignment or as a plain int.
    const Qt::Alignment a = v.canConvert<Qt::Alignment>() ? v.value<Qt::Alignment>() : Qt::Alignment(v.toInt());
    // Only the horizontal bits count; when none are set, the column prints left-aligned.
    return a & Qt::AlignHorizontal_Mask ? a & Qt::AlignHorizontal_Mask : Qt::Alignment(Qt::AlignLeft);
}

void CPrintListCtrl::setCustomHeader(const QString& text, int alignment)
{
    // Empty text turns the custom header off; longer text is cut to 511 characters.
    m_customHeaderOn = !text.isEmpty();
    m_customHeader = text.left(kMaxCustomText);
    m_customHeaderAlign = alignment;
}

void CPrintListCtrl::setCustomFooter(const QString& text, int alignment)
{
    m_customFooterOn = !text.isEmpty();
    m_customFooter = text.left(kMaxCustomText);
    m_customFooterAlign = alignment;
}

int CPrintListCtrl::setLandscape(bool landscape)
{
    m_orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Applied to a printer already chosen as well as kept for the next one.
    if (m_printer)
        m_printer->setPageOrientation(m_orientation);
    return 1;
}

int CPrintListCtrl::setPaperSize(QPageSize::PageSizeId size)
{
    m_paperSize = size;
    if (m_printer)
        m_printer->setPageSize(QPageSize(size));
    return 1;
}

int CPrintListCtrl::scaleHeight(int pixels) const
{
    if (!m_device)
        return -1;
    // Converts screen pixels to device units: 12 px on a 96 dpi screen becomes 12 * 600 / 96 = 75
    // on a 600 dpi printer. Returns -1 when no device is set.
    return static_cast<int>(pixels * m_device->logicalDpiY() / screenDpiY());
}

int CPrintListCtrl::scaleWidth(int pixels) const
{
    if (!m_device)
        return -1;
    return static_cast<int>(pixels * m_device->logicalDpiX() / screenDpiX());
}

int CPrintListCtrl::choosePrinter(QWidget* owner, bool useDefaultPrinter)
{
    // a printer made without a default one cannot print, and kept it would skip the dialog later
    if (useDefaultPrinter && QPrinterInfo::defaultPrinter().isNull())
        return 0;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageOrientation(m_orientation);
    printer->setPageSize(QPageSize(m_paperSize));
    if (!useDefaultPrinter) {
        CPrintDialog dialog(printer.get(), owner);
        // The dialog offers no page range, selection, file or current page: the whole list is
        // printed.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        // A cancelled dialog leaves m_printer as it was.
        if (dialog.DoModal() != QDialog::Accepted)
            return 0;
    }
    // Kept so later printAll calls skip the dialog.
    m_printer = std::move(printer);
    return 1;
}

int CPrintListCtrl::useDefaultPrinter(QWidget* owner)
{
    // Dropping the held printer makes choosePrinter run even when one was chosen before.
    m_printer.reset();
    return choosePrinter(owner, true);
}

void CPrintListCtrl::autoSizeColumns()
{
    if (!m_list)
        return;
    auto* list = qobject_cast<CListCtrl*>(m_list.data());
    for (int c = 0; c < listColumns(); ++c)
        if (listColumnWidth(c) > 0) {  // a hidden column stays hidden
            if (list)
                list->autoSizeColumn(c);
            else
                m_list->resizeColumnToContents(c);
        }
}

int CPrintListCtrl::columnTextLength(int column) const
{
    if (!m_list)
        return 0;
    // The heading counts too, and each length is capped at 254: a heading of 4 characters with a
    // longest cell of 11 gives 11.
    int longest = static_cast<int>(std::min<qsizetype>(listHeading(column).size(), kMaxCellText));
    const int rows = listRows();
    for (int r = 0; r < rows; ++r)
        longest = std::max(longest, static_cast<int>(std::min<qsizetype>(listText(r, column).size(), kMaxCellText)));
    return longest;
}

bool CPrintListCtrl::makeFonts()
{
    freeFonts();
    auto make = [this](const QString& face, int height) {
        auto font = std::make_unique<QFont>(face);
        // At least 1 pixel, since scaleHeight gives -1 without a device.
        font->setPixelSize(std::max(1, scaleHeight(height)));
        font->setWeight(QFont::Normal);
        return font;
    };
    m_titleFont = make(titleFace, titleHeight);
    m_rowsFont = make(rowsFace, rowsHeight);
    m_footerFont = make(footerFace, footerHeight);
    // make_unique throws rather than returning null, so this is true whenever the function
    // returns.
    return m_titleFont && m_rowsFont && m_footerFont;
}

void CPrintListCtrl::freeFonts()
{
    m_titleFont.reset();
    m_rowsFont.reset();
    m_footerFont.reset();
}

int CPrintListCtrl::lineHeight(const QFont& font) const
{
    return QFontMetrics(font, m_device).height();
}

void CPrintListCtrl::workOutColumns()
{
    m_columns.assign(static_cast<std::size_t>(m_columnCount), Column());
    const int x = QFontMetrics(*m_rowsFont, m_device).horizontalAdvance(QLatin1Char('X'));
    for (int c = 0; c < m_columnCount; ++c) {
        Column& col = m_columns[static_cast<std::size_t>(c)];
        // One extra character of room: a longest text of 11 with an 'X' 50 units wide gives 600; a
        // hidden column stays 0.
        col.width = listColumnWidth(c) == 0 ? 0 : (columnTextLength(c) + 1) * x;
        col.alignment = listAlignment(c);
        col.title = listHeading(c).left(kMaxCellText);
    }
}

int CPrintListCtrl::headerBandHeight() const
{
    // Four title lines (page line, a double-height title over two lines, time line) plus 20 units
    // of space.
    return 4 * lineHeight(*m_titleFont) + 20;
}

int CPrintListCtrl::footerBandHeight() const
{
    return lineHeight(*m_footerFont) + 4;
}

int CPrintListCtrl::rowsLimit() const
{
    // Rows must end above the footer band and a 10-unit gap.
    return footerBand ? m_pageHeight - footerBandHeight() - 10 : m_pageHeight;
}

QString CPrintListCtrl::timeText() const
{
    const QDate d = m_printTime.date();
    const QTime t = m_printTime.time();
    return QString::asprintf("%02d/%02d/%04d  %02d:%02d:%02d", d.day(), d.month(), d.year(), t.hour(), t.minute(), t.second());
}

void CPrintListCtrl::drawHeaderBand(QPainter& painter, int page)
{
    const int h = lineHeight(*m_titleFont);
    painter.setFont(*m_titleFont);
    painter.setPen(Qt::black);
    const int w = m_pageWidth;
    // Without a footer band the header carries the page number and the time; with one, those move
    // to the footer and the header shows the custom texts instead.
    if (!footerBand)
        painter.drawText(QRect(0, 0, w, h), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("Page : %1").arg(page));
    else if (m_customHeaderOn)
        painter.drawText(QRect(0, 0, w, h), fromDrawTextAlignment(m_customHeaderAlign) | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_customHeader);
    QFont big = *m_titleFont;
    big.setPixelSize(m_titleFont->pixelSize() * 2);
    painter.setFont(big);
    painter.drawText(QRect(0, h, w, 2 * h), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    painter.setFont(*m_titleFont);
    if (!footerBand)
        painter.drawText(QRect(0, 3 * h, w, h), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, timeText());
    else if (m_customFooterOn)
        painter.drawText(QRect(0, 3 * h, w, h), fromDrawTextAlignment(m_customFooterAlign) | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_customFooter);
    // The frame encloses the four lines; w - 1 keeps its right edge on the page.
    painter.drawRect(QRect(0, 0, w - 1, 4 * h));
}

void CPrintListCtrl::drawFooterBand(QPainter& painter, int page)
{
    const int band = footerBandHeight();
    const int top = m_pageHeight - band;
    const QRect rect(0, top, m_pageWidth - 1, band);
    if (fillFooter)
        painter.fillRect(rect, footerFill);
    painter.setFont(*m_footerFont);
    painter.setPen(Qt::black);
    // Page number in the left half, print time in the right half.
    painter.drawText(QRect(2, top, m_pageWidth / 2 - 2, band), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("Page : %1").arg(page));
    painter.drawText(QRect(m_pageWidth / 2, top, m_pageWidth / 2 - 3, band), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     timeText());
    painter.drawRect(rect);
}

void CPrintListCtrl::drawHeadings(QPainter& painter, int& y)
{
    const int h = lineHeight(*m_rowsFont);
    painter.setFont(*m_rowsFont);
    painter.setPen(Qt::black);
    int x = 0;
    bool first = true;
    for (const Column& col : m_columns) {
        if (col.width == 0)
            continue;
        // A column starting past the page edge ends the line; with clipAtPageWidth, a column that
        // would overflow is also dropped together with all after it.
        if (x > m_pageWidth || (clipAtPageWidth && x + col.width > m_pageWidth))
            break;
        painter.drawText(QRect(x, y, col.width - 1, h), col.alignment | Qt::AlignVCenter | Qt::TextSingleLine, col.title);
        // Separators sit 2 units left of every column but the first.
        if (columnSeparators && !first)
            painter.drawLine(x - 2, y, x - 2, y + h + 10);
        first = false;
        x += col.width;
    }
    // A 3-unit black rule under the headings, then y moves past it by h + 10.
    painter.fillRect(QRect(0, y + h, m_pageWidth, 3), Qt::black);
    y += h + 10;
}

bool CPrintListCtrl::drawRow(QPainter& painter, int row, int& y, int limit)
{
    const int h = lineHeight(*m_rowsFont);
    // Nothing is drawn when the row would cross the limit; the caller takes false as a full page.
    if (y + h > limit)
        return false;
    painter.setFont(*m_rowsFont);
    painter.setPen(Qt::black);
    // cell icons are our list control's; other views print texts only
    auto* list = qobject_cast<CListCtrl*>(m_list.data());
    static const QList<QIcon> noIcons;
    const QList<QIcon>& icons = list ? list->listModel()->icons() : noIcons;
    int x = 0;
    bool first = true;
    for (int c = 0; c < m_columnCount; ++c) {
        const Column& col = m_columns[static_cast<std::size_t>(c)];
        if (col.width == 0)
            continue;
        if (x > m_pageWidth || (clipAtPageWidth && x + col.width > m_pageWidth))
            break;
        int textX = x;
        const int image = list ? list->GetItemImage(row, c) : -1;
        // Only image indices from 1 to the icon count minus 1 are painted.
        if (image > 0 && image < icons.size()) {
            icons[image].paint(&painter, QRect(x, y, h, h));
            // The icon takes an h-by-h square, and the text starts after it.
            textX += h;
        }
        const QString text = listText(row, c).left(kMaxCellText);
        painter.drawText(QRect(textX, y, std::max(0, col.width - (textX - x)), h),
                         col.alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (columnSeparators && !first)
            painter.drawLine(x - 2, y, x - 2, y + h + 6);
        first = false;
        x += col.width;
    }
    if (rowLines)
        painter.drawLine(0, y + h + 3, m_pageWidth, y + h + 3);
    y += h + 6;
    return true;
}

int CPrintListCtrl::printAll(QWidget* owner, const QString& title, bool useDefaultPrinter)
{
    m_cancelled = false;  // a failure of this print is no cancel of the last one
    m_refused = false;
    // A printer kept from an earlier run is reused; the dialog or default lookup runs only when
    // none is held.
    if (!m_printer && !choosePrinter(owner, useDefaultPrinter))
        return 0;
    if (!m_list)
        return 0;
    if (autoColumnWidths)
        autoSizeColumns();
    m_columnCount = listColumns();
    m_rowCount = listRows();
    if (m_columnCount == 0)
        return 0;
    // One time stamp serves every page of the run.
    m_printTime = m_clock();
    m_title = title;
    m_device = m_printer.get();
    // Release restores the state on every return from here on, including the early ones.
    struct Release {
        CPrintListCtrl* self;
        ~Release()
        {
            self->freeFonts();
            self->m_columns.clear();
            self->m_device = nullptr;
        }
    } release{this};
    if (!makeFonts())
        return 0;
    workOutColumns();
    if (m_rowCount == 0)
        return 1;  // nothing to print: no document, no page

    // Marks the run as refused and forgets the printer, so the next print chooses again.
    auto refuse = [this] {
        m_refused = true;
        m_printer.reset();
        return 0;
    };
    if (!printerTakesJobs(*m_printer))
        return refuse();
    m_printer->setDocName(title);
    const QString file = m_printer->outputFileName();
    // the windows open now stay while the pages turn the event loop (a close cancels the print)
    CPrintRunGuard guard(title, file);
    // the page being made, with Cancel; the pages as the view's printing counts them
    CPrintStatus status(owner);
    status.setDocument(title, *m_printer);
    // a file is written beside the chosen one until the document is whole
    CPrintFileTarget target(*m_printer);
    QPainter painter;
    if (!painter.begin(m_printer.get()))
        return 0;
    // Page size in device units, which all band and row positions use.
    m_pageWidth = m_printer->width();
    m_pageHeight = m_printer->height();
    const int limit = rowsLimit();
    // a document given up leaves the earlier file as it was and no part of its own
    auto abandon = [this, &painter, &guard, &title, &file] {
        m_printer->abort();
        painter.end();
        if (m_cancelled)
            guard.tellStopped(title, file);
        return 0;
    };
    status.show();
    const int h = lineHeight(*m_rowsFont);
    const int space = m_pageHeight - h - 10 - (headerBand ? headerBandHeight() : 0) - (footerBand ? footerBandHeight() + 10 : 0);
    const int perPage = std::max(1, space / (h + 6));
    const int pages = std::max(1, (m_rowCount + perPage - 1) / perPage);
    int page = 0;
    int y = 0;
    int rowsTop = 0;
    bool newPage = true;
    for (int row = 0; row < m_rowCount;) {
        if (newPage) {
            if (page > 0) {
                // Cancel gets its turn between pages
                QCoreApplication::processEvents();
                if (CPrintStatus::aborted()) {
                    m_cancelled = true;
                    return abandon();
                }
            }
            // A failed page feed abandons the whole document.
            if (page > 0 && !m_printer->newPage())
                return abandon();
            ++page;
            // The total never shows below the current page when the real breaks outrun the
            // estimate.
            status.setPage(page, std::max(page, pages));
            y = 0;
            if (headerBand) {
                drawHeaderBand(painter, page);
                y += headerBandHeight();
            }
            drawHeadings(painter, y);
            if (footerBand)
                drawFooterBand(painter, page);
            // Where rows begin on this page, used to detect a row that does not fit even an empty
            // page.
            rowsTop = y;
            newPage = false;
        }
        if (drawRow(painter, row, y, limit)) {
            ++row;
            continue;
        }
        // the page is full: the row goes on the next one, unless not even an empty page holds it
        if (y == rowsTop)
            ++row;
        newPage = true;
    }
    // The written file is kept only after painting has ended successfully.
    if (!painter.end() || !target.keep())
        return 0;
    // A document the printer did not take counts as a refusal.
    return printedDocumentTaken(*m_printer) ? 1 : refuse();
}

// Needs no printer: it only records the title, counts and time that the later hooks use.
int CPrintListCtrl::preparePrinting(CPrintInfo& info, const QString& title)
{
    m_title = title;
    if (!m_list)
        return 0;
    if (autoColumnWidths)
        autoSizeColumns();
    m_columnCount = listColumns();
    m_rowCount = listRows();
    m_printTime = m_clock();
    info.pageDesc.clear();
    return 1;
}

void CPrintListCtrl::beginPrinting(QPainter&, CPrintInfo& info)
{
    // The driver's printer becomes the device; fonts and columns are rebuilt for it.
    m_device = info.printer;
    makeFonts();
    workOutColumns();
    m_pageWidth = info.printer->width();
    m_pageHeight = info.printer->height();
    const int h = lineHeight(*m_rowsFont);
    int space = m_pageHeight - h - 10;
    if (headerBand)
        space -= headerBandHeight();
    if (footerBand)
        space -= footerBandHeight() + 10;
    // Same capacity formula as in printAll, kept here so printPage can index rows by page.
    m_rowsPerPage = std::max(1, space / (h + 6));
    info.minPage = 1;
    // With 120 rows at 50 a page this gives 3.
    info.maxPage = std::max(1, (m_rowCount + m_rowsPerPage - 1) / m_rowsPerPage);
}

void CPrintListCtrl::printPage(QPainter& painter, CPrintInfo& info)
{
    // Without fonts (beginPrinting not run), the run is stopped instead of drawing.
    if (!m_titleFont || !m_rowsFont || !m_footerFont) {
        freeFonts();
        info.continuePrinting = false;
        return;
    }
    m_pageWidth = info.printer->width();
    m_pageHeight = info.printer->height();
    const int page = info.currentPage;
    int y = 0;
    if (headerBand) {
        drawHeaderBand(painter, page);
        y += headerBandHeight();
    }
    drawHeadings(painter, y);
    if (footerBand)
        drawFooterBand(painter, page);
    const int limit = rowsLimit();
    // Page n prints rows (n - 1) * perPage up to n * perPage - 1: page 3 at 50 a page prints rows
    // 100 to 119 of 120, and drawRow can still stop sooner at the limit.
    const int end = std::min(m_rowCount, m_rowsPerPage * page);
    for (int row = m_rowsPerPage * (page - 1); row < end; ++row)
        if (!drawRow(painter, row, y, limit))
            break;
}

void CPrintListCtrl::endPrinting(QPainter&, CPrintInfo&)
{
    // The same teardown as printAll's Release.
    freeFonts();
    m_columns.clear();
    m_device = nullptr;
}
