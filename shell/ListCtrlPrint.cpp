#include "shell/ListCtrlPrint.h"

#include "platform/qt/ListCtrl.h"
#include "shell/LangLibrary.h"
#include "shell/SharedPrinter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <climits>

namespace listprint {

std::vector<int> columnPositions(const std::vector<int>& widths, int available)
{
    std::vector<int> positions(widths.size() + 1, 0);
    long long total = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        total += std::max(widths[i], 0);
        positions[i + 1] = static_cast<int>(std::min<long long>(total, INT_MAX));
    }
    if (total <= 0)
        return std::vector<int>(widths.size() + 1, 0);
    for (int& p : positions)
        p = static_cast<int>(static_cast<long long>(p) * std::max(available, 0) / total);
    return positions;
}

int estimateLines(const QString& text, int columnWidth, const Measure& measure)
{
    if (columnWidth <= 0)
        return 1;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int lines = 1;
    int lineWidth = 0;
    for (const QString& word : words) {
        const int w = measure(word + QLatin1Char(' '));
        if (w < columnWidth) {
            lineWidth += w;
            if (lineWidth >= columnWidth) {
                ++lines;
                lineWidth = w;
            }
        } else {
            lines += w / columnWidth;
            lineWidth = 0;
        }
    }
    return lines;
}

QStringList breakByCharacters(const QString& text, int cellWidth, const Measure& measure)
{
    if (measure(text) <= cellWidth)
        return {text};
    QStringList lines;
    const int size = static_cast<int>(text.size());
    int start = 0;
    while (start < size) {
        // take characters until the part is at least as wide as the cell: the shortest such part,
        // found by halving (a longer part is never narrower)
        int end = size;
        const bool reached = measure(text.mid(start)) >= cellWidth;
        if (reached) {
            int low = start + 1;
            while (low < end) {
                const int middle = low + (end - low) / 2;
                if (measure(text.mid(start, middle - start)) >= cellWidth)
                    end = middle;
                else
                    low = middle + 1;
            }
        }
        // the break goes before the last character taken, but a line keeps at least one
        if (reached && end - start > 1)
            --end;
        lines << text.mid(start, end - start);
        start = end;
    }
    return lines;
}

bool unbreakableWord(const QString& word)
{
    bool digit = false;
    for (const QChar ch : word) {
        if (ch.isDigit())
            digit = true;
        else if (!QStringLiteral(".,:;/-+()%№#").contains(ch))
            return false;
    }
    return digit;
}

QStringList wrapWords(const QString& text, int width, const Measure& measure)
{
    if (measure(text) <= width)
        return {text};
    // a line is as wide as its words and the blanks between them, each measured once
    const int blank = measure(QStringLiteral(" "));
    QStringList lines;
    QString current;
    int currentWidth = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int w = measure(word);
        if (!current.isEmpty() && currentWidth + blank + w <= width) {
            current += QLatin1Char(' ') + word;
            currentWidth += blank + w;
            continue;
        }
        if (!current.isEmpty())
            lines << current;
        current.clear();
        if (w <= width || unbreakableWord(word)) {
            current = word;
            currentWidth = w;
            continue;
        }
        QStringList pieces = breakByCharacters(word, width, measure);
        current = pieces.takeLast();
        currentWidth = measure(current);
        lines << pieces;
    }
    if (!current.isEmpty() || lines.isEmpty())
        lines << current;
    return lines;
}

namespace {

// Each shown column from its floor up toward its cap, all to one level, the highest whose total
// stays within available; what the level's rounding leaves goes one unit each to the columns at
// the level that are still short of their caps.
std::vector<int> waterFill(const std::vector<ColumnFit>& columns, const std::vector<int>& floor, const std::vector<int>& cap,
                           int available)
{
    auto at = [&](int level, std::size_t i) { return std::max(floor[i], std::min(cap[i], level)); };
    auto sumAt = [&](int level) {
        long long sum = 0;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].screen > 0)
                sum += at(level, i);
        return sum;
    };
    int low = 0;
    int high = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].screen > 0)
            high = std::max(high, cap[i]);
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (sumAt(middle) <= available)
            low = middle;
        else
            high = middle - 1;
    }
    long long left = available - sumAt(low);
    std::vector<int> widths(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].screen <= 0)
            continue;
        widths[i] = at(low, i);
        if (left > 0 && widths[i] < cap[i] && widths[i] == low) {
            ++widths[i];
            --left;
        }
    }
    return widths;
}

}  // namespace

std::vector<int> fitColumns(const std::vector<ColumnFit>& columns, int available)
{
    std::vector<int> widths(columns.size(), 0);
    if (available <= 0)
        return widths;
    using Field = int ColumnFit::*;
    auto total = [&](Field f) {
        long long sum = 0;
        for (const ColumnFit& c : columns)
            if (c.screen > 0)
                sum += std::max(c.*f, 0);
        return sum;
    };
    const long long screens = total(&ColumnFit::screen);
    if (screens <= 0)
        return widths;
    if (total(&ColumnFit::want) <= available) {
        // every text on one line; the room left goes in the proportions of the screen
        const long long room = available - total(&ColumnFit::want);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].screen > 0)
                widths[i] = std::max(columns[i].want, 0) + static_cast<int>(room * columns[i].screen / screens);
        return widths;
    }
    // Not every text fits on one line. Each column is owed its widest word, but a word wider than a
    // fair share of the page is not owed whole when the words cannot all stand side by side (it
    // would squeeze the others); numbers and dates are owed whole always.
    long long shown = 0;
    for (const ColumnFit& c : columns)
        shown += c.screen > 0 ? 1 : 0;
    const int fair = static_cast<int>(available / shown);
    const bool wordsFit = total(&ColumnFit::need) <= available;
    std::vector<int> floor(columns.size(), 0);
    long long floors = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnFit& c = columns[i];
        if (c.screen <= 0)
            continue;
        floor[i] = wordsFit ? std::max(c.need, 0) : std::max({c.hard, std::min(c.need, fair), 0});
        floors += floor[i];
    }
    if (floors > available) {
        if (total(&ColumnFit::hard) > available) {
            // not even the numbers fit: all narrowed alike
            const long long hard = total(&ColumnFit::hard);
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i].screen > 0)
                    widths[i] = static_cast<int>(std::max(columns[i].hard, 0) * static_cast<long long>(available) / hard);
            return widths;
        }
        floors = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            floor[i] = columns[i].screen > 0 ? std::max(columns[i].hard, 0) : 0;
            floors += floor[i];
        }
    }
    // above its floor every column rises first toward the width most of its texts need on one
    // line, then toward its widest text, each time up to one level, the highest that fits: a few
    // long texts do not widen their column at the others' cost, and a long text takes no more
    // than the level and wraps
    std::vector<int> common(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i)
        common[i] = std::max(floor[i], std::min(columns[i].common, columns[i].want));
    widths = waterFill(columns, floor, common, available);
    long long used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        used += widths[i];
    if (used < available) {
        std::vector<int> want(columns.size(), 0);
        for (std::size_t i = 0; i < columns.size(); ++i)
            want[i] = std::max(widths[i], columns[i].want);
        widths = waterFill(columns, widths, want, available);
    }
    return widths;
}

}  // namespace listprint

namespace {

// Owners break lines with "\r\n", "\n" and "\n\r" alike (a pair is one break, a lone "\r" one too).
QString lineBreaks(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

}  // namespace

CListCtrlPrint::CListCtrlPrint() = default;
CListCtrlPrint::~CListCtrlPrint() = default;

QString CListCtrlPrint::cellText(int row, int column) const
{
    const QAbstractItemModel* model = m_list->model();
    return model->data(model->index(row, column)).toString();
}

std::vector<int> CListCtrlPrint::printedWidths() const
{
    std::vector<int> widths;
    for (std::size_t c = 0; c + 1 < m_positions.size(); ++c)
        widths.push_back(m_positions[c + 1] - m_positions[c]);
    return widths;
}

int CListCtrlPrint::columnWidth(int column) const
{
    return m_positions[static_cast<std::size_t>(column) + 1] - m_positions[static_cast<std::size_t>(column)];
}

void CListCtrlPrint::makeFonts(QPaintDevice* device, qreal rowsPoints)
{
    auto make = [device](Fonts& f, const QString& face, qreal points, int extra) {
        f.font = QFont(face);
        f.font.setPointSizeF(points);
        f.metrics = std::make_unique<QFontMetrics>(f.font, device);
        f.lineHeight = f.metrics->height() + extra;
    };
    m_widths.clear();
    m_rowsPoints = rowsPoints;
    make(m_rows, rowsFace, rowsPoints, 4);
    make(m_header, headerFace, headerSize, 4);
    make(m_footer, footerFace, footerSize, 0);
    m_padding = m_rows.metrics->horizontalAdvance(QLatin1Char(' '));
}

int CListCtrlPrint::rowsWidth(const QString& text) const
{
    // lists repeat their texts (dates, groups, kinds, marks): each is shaped once
    auto found = m_widths.constFind(text);
    if (found != m_widths.constEnd())
        return *found;
    const int w = m_rows.metrics->horizontalAdvance(text);
    m_widths.insert(text, w);
    return w;
}

void CListCtrlPrint::tellLayout(int step, int steps, int row) const
{
    if (layoutProgress && row % 4096 == 0)
        layoutProgress(static_cast<long long>(step) * m_rowCount + row, static_cast<long long>(steps) * m_rowCount);
}

void CListCtrlPrint::measureCells()
{
    m_visible.clear();
    for (int c = 0; c < m_columnCount; ++c)
        if (m_screenWidths[static_cast<std::size_t>(c)] > 0)
            m_visible.push_back(c);
    m_fits.assign(static_cast<std::size_t>(m_columnCount), listprint::ColumnFit());
    m_textWidths.assign(static_cast<std::size_t>(m_rowCount) * static_cast<std::size_t>(m_columnCount), 0);

    // widens the column's fit by one text: its words, and the text on one line when whole
    auto take = [&](listprint::ColumnFit& fit, const QString& text, bool whole) {
        const int full = rowsWidth(text);
        if (whole)
            fit.want = std::max(fit.want, full);
        if (!text.contains(QLatin1Char(' '))) {
            fit.need = std::max(fit.need, full);
            if (listprint::unbreakableWord(text))
                fit.hard = std::max(fit.hard, full);
            return full;
        }
        // no word is wider than the whole text
        if (full <= fit.need && full <= fit.hard)
            return full;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const bool number = listprint::unbreakableWord(word);
            if (!number && full <= fit.need)
                continue;
            const int w = rowsWidth(word);
            fit.need = std::max(fit.need, w);
            if (number)
                fit.hard = std::max(fit.hard, w);
        }
        return full;
    };
    const QAbstractItemModel* model = m_list->model();
    const int steps = static_cast<int>(m_visible.size()) + 2;  // the columns, the rows' heights, the pages
    for (std::size_t v = 0; v < m_visible.size(); ++v) {
        const int c = m_visible[v];
        listprint::ColumnFit& fit = m_fits[static_cast<std::size_t>(c)];
        fit.screen = m_screenWidths[static_cast<std::size_t>(c)];
        take(fit, m_headings[c], false);  // a heading may go over two lines
        for (int r = 0; r < m_rowCount; ++r) {
            tellLayout(static_cast<int>(v), steps, r);
            m_textWidths[static_cast<std::size_t>(r) * m_columnCount + c] =
                take(fit, model->data(model->index(r, c)).toString(), true);
        }
        fit.hard += 2 * m_padding;
        fit.need = std::max(fit.need, fit.hard - 2 * m_padding) + 2 * m_padding;
        fit.want = std::max(fit.want, fit.need - 2 * m_padding) + 2 * m_padding;
        // nine texts in ten on one line (empty cells aside)
        std::vector<int> filled;
        for (int r = 0; r < m_rowCount; ++r)
            if (const int w = m_textWidths[static_cast<std::size_t>(r) * m_columnCount + c]; w > 0)
                filled.push_back(w);
        if (!filled.empty()) {
            const auto nth = filled.begin() + static_cast<std::ptrdiff_t>((filled.size() - 1) * 9 / 10);
            std::nth_element(filled.begin(), nth, filled.end());
            fit.common = *nth + 2 * m_padding;
        }
    }
    m_measuredDpi = m_device->logicalDpiX();
}

bool CListCtrlPrint::onPreparePrinting(CPrintInfo& info, bool setupOnly)
{
    info.minPage = 1;
    const QAbstractItemModel* model = m_list ? m_list->model() : nullptr;
    if (!model || model->rowCount() == 0 || model->columnCount() == 0)
        return false;
    m_rowCount = model->rowCount();
    m_columnCount = model->columnCount();
    m_screenWidths.assign(static_cast<std::size_t>(m_columnCount), 0);
    m_headings.clear();
    for (int c = 0; c < m_columnCount; ++c) {
        m_screenWidths[static_cast<std::size_t>(c)] = m_list->isColumnHidden(c) ? 0 : m_list->columnWidth(c);
        m_headings << model->headerData(c, Qt::Horizontal).toString().left(127);
    }
    m_measuredDpi = 0;
    if (!setupOnly)
        setOrientation(neededOrientation());
    return CPrinterJob::onPreparePrinting(info, setupOnly);
}

int CListCtrlPrint::neededOrientation()
{
    // a list goes landscape when its words do not fit side by side on a portrait page, or when
    // its texts wrap on a portrait page but stand on one line on a landscape one
    QPrinter* printer = sharedPrinter(1);
    m_device = printer;
    makeFonts(printer, rowsSize);
    measureCells();
    const double dotsX = printer->logicalDpiX() / 25.4;
    const int margins = static_cast<int>(marginLeft * dotsX) + static_cast<int>(marginRight * dotsX);
    const int portrait = std::min(printer->width(), printer->height()) - margins;
    const int landscape = std::max(printer->width(), printer->height()) - margins;
    long long need = 0;
    long long want = 0;
    for (int c : m_visible) {
        need += m_fits[static_cast<std::size_t>(c)].need;
        want += m_fits[static_cast<std::size_t>(c)].want;
    }
    m_device = nullptr;
    return need > portrait || (want > portrait && want <= landscape) ? 2 : 1;
}

void CListCtrlPrint::onBeginPrinting(QPainter&, CPrintInfo& info)
{
    m_device = info.printer;
    const double dotsX = m_device->logicalDpiX() / 25.4;
    const double dotsY = m_device->logicalDpiY() / 25.4;
    m_area = info.drawRect.adjusted(static_cast<int>(marginLeft * dotsX), static_cast<int>(marginTop * dotsY),
                                    -static_cast<int>(marginRight * dotsX), -static_cast<int>(marginBottom * dotsY));

    // words that do not fit side by side make the rows font smaller (not below the smallest
    // size) before any is broken
    const bool measured = m_measuredDpi == m_device->logicalDpiX() && m_rowsPoints == rowsSize;
    makeFonts(m_device, rowsSize);
    if (!measured)
        measureCells();
    auto needed = [this] {
        long long need = 0;
        for (int c : m_visible)
            need += m_fits[static_cast<std::size_t>(c)].need;
        return need;
    };
    // (unless not even the smallest size would hold them: they break then whatever the size)
    auto shrinking = [&] {
        const long long need = needed();
        return need > m_area.width() && m_rowsPoints > kSmallestRowsSize &&
               need * kSmallestRowsSize <= m_area.width() * m_rowsPoints;
    };
    for (int round = 0; round < 4 && shrinking(); ++round) {
        // widths follow the size nearly in proportion; half points, and a step at least
        const qreal scaled = std::floor(m_rowsPoints * m_area.width() / needed() * 2) / 2;
        makeFonts(m_device, std::max(kSmallestRowsSize, std::min(scaled, m_rowsPoints - 0.5)));
        measureCells();
    }

    const std::vector<int> widths = listprint::fitColumns(m_fits, m_area.width());
    m_positions.assign(widths.size() + 1, 0);
    for (std::size_t c = 0; c < widths.size(); ++c)
        m_positions[c + 1] = m_positions[c] + widths[c];
    m_visible.erase(std::remove_if(m_visible.begin(), m_visible.end(), [this](int c) { return columnWidth(c) <= 0; }),
                    m_visible.end());

    // each row's height once: most cells are one line; the others are broken once, kept for drawing
    m_rowHeights.assign(static_cast<std::size_t>(m_rowCount), m_rows.lineHeight);
    m_wrapped.clear();
    const listprint::Measure measure = [this](const QString& t) { return rowsWidth(t); };
    const int steps = static_cast<int>(m_visible.size()) + 2;
    for (int r = 0; r < m_rowCount; ++r) {
        tellLayout(steps - 2, steps, r);
        int lines = 1;
        for (int c : m_visible) {
            const std::size_t cell = static_cast<std::size_t>(r) * m_columnCount + c;
            if (m_textWidths[cell] <= columnWidth(c) - 2 * m_padding)
                continue;
            const QString text = cellText(r, c);
            QStringList broken = cellLines(text, c);
            lines = std::max({lines, static_cast<int>(broken.size()),
                              listprint::estimateLines(text, columnWidth(c) - 2 * m_padding, measure)});
            m_wrapped.emplace(cell, std::move(broken));
        }
        m_rowHeights[static_cast<std::size_t>(r)] = lines * m_rows.lineHeight;
    }

    // the page count goes into every footer; count again while a footer of the new count changes it
    m_pageCount = 1;
    for (int round = 0; round < 3; ++round) {
        m_nextRow = 0;
        int pages = 0;
        do {
            tellLayout(steps - 1, steps, m_nextRow - m_nextRow % 4096);
            layoutPage(nullptr, ++pages);
        } while (m_nextRow < m_rowCount);
        const bool same = pages == m_pageCount;
        m_pageCount = pages;
        if (same)
            break;
    }
    info.maxPage = m_pageCount;
    m_nextRow = 0;
    m_lastPagePrinted = 0;
}

void CListCtrlPrint::onPrint(QPainter& painter, CPrintInfo& info)
{
    if (m_nextRow >= m_rowCount)
        return;
    for (int page = m_lastPagePrinted + 1; page < info.currentPage && m_nextRow < m_rowCount; ++page)
        layoutPage(nullptr, page);
    layoutPage(&painter, info.currentPage);
    m_lastPagePrinted = info.currentPage;
}

void CListCtrlPrint::onEndPrinting(QPainter&, CPrintInfo&)
{
    m_device = nullptr;
}

QString CListCtrlPrint::footerText(int page) const
{
    const QString owner = lineBreaks(footer);
    const QString pageLine = formatLangText(pageFormat, page, m_pageCount);
    if (owner.isEmpty() || pageLine.isEmpty())
        return owner + pageLine;
    return owner + QLatin1Char('\n') + pageLine;
}

QStringList CListCtrlPrint::cellLines(const QString& text, int column) const
{
    const listprint::Measure measure = [this](const QString& t) { return rowsWidth(t); };
    return listprint::wrapWords(text, columnWidth(column) - 2 * m_padding, measure);
}

CListCtrlPrint::Block CListCtrlPrint::measureBlock(const QString& centred, int width) const
{
    Block b;
    b.centred = lineBreaks(centred);
    b.left = lineBreaks(leftHeader);
    b.right = lineBreaks(rightHeader);
    const QFontMetrics& metrics = *m_header.metrics;
    auto height = [&](const QString& text, int align) {
        return text.isEmpty() ? 0 : metrics.boundingRect(QRect(0, 0, width, INT_MAX / 4), align | Qt::TextWordWrap, text).height();
    };
    b.centredHeight = height(b.centred, Qt::AlignHCenter);
    b.leftHeight = height(b.left, Qt::AlignLeft);
    b.rightHeight = height(b.right, Qt::AlignRight);
    // the header font's line, then the running tallest after each present text
    b.height = m_header.lineHeight;
    int tallest = 0;
    for (const auto& [text, h] : {std::pair{&b.centred, b.centredHeight}, {&b.left, b.leftHeight}, {&b.right, b.rightHeight}}) {
        if (text->isEmpty())
            continue;
        tallest = std::max(tallest, h);
        b.height += tallest;
    }
    return b;
}

void CListCtrlPrint::drawBlock(QPainter& painter, const Block& b, const QRect& area) const
{
    painter.setFont(m_header.font);
    const int w = area.width();
    if (!b.centred.isEmpty())
        painter.drawText(QRect(area.left(), area.top(), w, b.centredHeight), Qt::AlignHCenter | Qt::TextWordWrap, b.centred);
    if (!b.left.isEmpty())  // below the centred text
        painter.drawText(QRect(area.left(), area.top() + b.centredHeight, w, b.leftHeight), Qt::AlignLeft | Qt::TextWordWrap, b.left);
    if (!b.right.isEmpty())
        painter.drawText(QRect(area.left(), area.top(), w, b.rightHeight), Qt::AlignRight | Qt::TextWordWrap, b.right);
}

int CListCtrlPrint::headingsHeight() const
{
    int lines = 1;
    for (int c : m_visible)
        lines = std::max<int>(lines, static_cast<int>(cellLines(m_headings[c], c).size()));
    return lines * m_rows.lineHeight;
}

void CListCtrlPrint::drawHeadings(QPainter& painter, int left, int top, int height) const
{
    painter.setFont(m_rows.font);
    for (int c : m_visible) {
        const int x = left + m_positions[static_cast<std::size_t>(c)];
        const int w = columnWidth(c);
        const QStringList lines = cellLines(m_headings[c], c);
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRect(x, top + i * m_rows.lineHeight, w, m_rows.lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                             lines[i]);
    }
    painter.drawRect(QRect(m_area.left(), top, m_area.width() - 1, height));
}

int CListCtrlPrint::rowHeight(int row) const
{
    return m_rowHeights[static_cast<std::size_t>(row)];
}

void CListCtrlPrint::drawRow(QPainter& painter, int row, int left, int top, int height) const
{
    const int ascent = m_rows.metrics->ascent();
    for (int c : m_visible) {
        const int x = left + m_positions[static_cast<std::size_t>(c)];
        const auto wrapped = m_wrapped.find(static_cast<std::size_t>(row) * m_columnCount + c);
        if (wrapped == m_wrapped.end()) {
            const QString text = cellText(row, c);
            if (!text.isEmpty())
                painter.drawText(QPoint(x + m_padding, top + ascent), text);
        } else {
            const QStringList& lines = wrapped->second;
            for (int i = 0; i < lines.size(); ++i)
                painter.drawText(QPoint(x + m_padding, top + i * m_rows.lineHeight + ascent), lines[i]);
        }
    }
    // the cells lie side by side: one line along their feet
    if (!m_visible.empty()) {
        const int from = left + m_positions[static_cast<std::size_t>(m_visible.front())];
        const int to = left + m_positions[static_cast<std::size_t>(m_visible.back()) + 1] - 1;
        painter.drawLine(from, top + height - 1, to, top + height - 1);
    }
}

void CListCtrlPrint::layoutPage(QPainter* painter, int page)
{
    int y = m_area.top();
    if (painter) {
        painter->setPen(Qt::black);
        painter->setBackgroundMode(Qt::TransparentMode);
    }
    if (page == 1) {
        const Block titleBlock = measureBlock(title.isEmpty() ? pageHeader : title, m_area.width());
        if (painter)
            drawBlock(*painter, titleBlock, QRect(m_area.left(), y, m_area.width(), titleBlock.height));
        y += titleBlock.height;
    }
    const Block header = measureBlock(pageHeader, m_area.width());
    if (painter)
        drawBlock(*painter, header, QRect(m_area.left(), y, m_area.width(), header.height));
    y += header.height;
    const int headings = headingsHeight();
    if (painter)
        drawHeadings(*painter, m_area.left(), y, headings);
    y += headings;

    const QString footerText = this->footerText(page);
    const int footerHeight =
        footerText.isEmpty()
            ? 0
            : m_footer.metrics->boundingRect(QRect(0, 0, m_area.width(), INT_MAX / 4), Qt::AlignLeft | Qt::TextWordWrap, footerText)
                  .height();
    const int limit = m_area.bottom() + 1 - footerHeight;

    if (painter)
        painter->setFont(m_rows.font);
    bool first = true;
    while (m_nextRow < m_rowCount) {
        const int h = rowHeight(m_nextRow);
        const bool fits = y + h <= limit;
        if (!fits && !first)
            break;  // the row goes to the next page
        if (painter) {
            if (fits) {
                drawRow(*painter, m_nextRow, m_area.left(), y, h);
            } else {
                // taller than the whole rows area: cut at its foot
                painter->save();
                painter->setClipRect(QRect(m_area.left(), y, m_area.width(), std::max(0, limit - y)));
                drawRow(*painter, m_nextRow, m_area.left(), y, h);
                painter->restore();
            }
        }
        y += h;
        ++m_nextRow;
        first = false;
        if (!fits)
            break;  // taller than the whole rows area: alone on its page, cut
    }

    if (painter && !footerText.isEmpty()) {
        painter->setFont(m_footer.font);
        painter->drawText(QRect(m_area.left(), limit, m_area.width(), footerHeight), Qt::AlignLeft | Qt::TextWordWrap, footerText);
    }
}
