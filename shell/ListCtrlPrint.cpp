#include "shell/ListCtrlPrint.h"

#include "shell/ColumnWidths.h"

#include "platform/qt/ListCtrl.h"
#include "shell/LangLibrary.h"
#include "shell/SharedPrinter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <climits>
#include <tuple>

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

// The highest level to which the shown columns rise from their floors toward their caps with
// their total within available.
int fillLevel(const std::vector<ColumnFit>& columns, const std::vector<int>& floor, const std::vector<int>& cap, int available)
{
    auto sumAt = [&](int level) {
        long long sum = 0;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].screen > 0)
                sum += std::max(floor[i], std::min(cap[i], level));
        return sum;
    };
    int high = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].screen > 0)
            high = std::max(high, cap[i]);
    return highestLevelWithin(0, high, available, sumAt);
}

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
    const int low = fillLevel(columns, floor, cap, available);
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

// Each shown column below its cap rises to it whole, the nearest first, while the room left
// (available less the widths) holds it.
void raiseNearestWhole(const std::vector<ColumnFit>& columns, std::vector<int>& widths, const std::vector<int>& cap,
                       int available)
{
    std::vector<std::size_t> nearest;
    long long left = available;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].screen > 0) {
            left -= widths[i];
            if (widths[i] < cap[i])
                nearest.push_back(i);
        }
    std::stable_sort(nearest.begin(), nearest.end(),
                     [&](std::size_t a, std::size_t b) { return cap[a] - widths[a] < cap[b] - widths[b]; });
    for (std::size_t i : nearest) {
        if (cap[i] - widths[i] > left)
            break;
        left -= cap[i] - widths[i];
        widths[i] = cap[i];
    }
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
    // Not every text fits on one line. Each column is owed its widest word. When the words cannot
    // all stand side by side, the columns of the widest words give way, as few as leave them a
    // share of the room no smaller than a fair share of the page or the widest word kept: they get
    // no more than a fair share each, nor more than most of their texts need (they would squeeze
    // the others), every other column keeps its widest word whole. Numbers and dates are owed
    // whole always.
    long long shown = 0;
    for (const ColumnFit& c : columns)
        shown += c.screen > 0 ? 1 : 0;
    const int fair = static_cast<int>(available / shown);
    std::vector<int> hard(columns.size(), 0);
    std::vector<int> need(columns.size(), 0);
    std::vector<std::size_t> widest;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        hard[i] = std::max(columns[i].hard, 0);
        need[i] = std::max(columns[i].need, hard[i]);
        if (columns[i].screen > 0)
            widest.push_back(i);
    }
    if (total(&ColumnFit::hard) > available) {
        // not even the numbers fit: all narrowed alike
        const long long all = total(&ColumnFit::hard);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].screen > 0)
                widths[i] = static_cast<int>(hard[i] * static_cast<long long>(available) / all);
        return widths;
    }
    std::stable_sort(widest.begin(), widest.end(), [&](std::size_t a, std::size_t b) { return need[a] > need[b]; });
    std::vector<int> floor(columns.size(), 0);
    for (std::size_t i : widest)
        floor[i] = need[i];
    if (total(&ColumnFit::need) > available) {
        std::vector<ColumnFit> giving(columns.size());
        std::vector<int> cap(columns.size(), 0);
        long long kept = 0;
        for (std::size_t i : widest)
            kept += need[i];
        long long hards = 0;
        for (std::size_t k = 1; k <= widest.size(); ++k) {
            const std::size_t i = widest[k - 1];
            giving[i] = columns[i];
            // no more than the width most of its texts need, when known: the room left goes to
            // the other columns' lines first
            const int common = columns[i].common > 0 ? columns[i].common : INT_MAX;
            cap[i] = std::max(hard[i], std::min({need[i], fair, common}));
            kept -= need[i];
            hards += hard[i];
            const long long room = available - kept;
            const long long least = k < widest.size() ? std::min<long long>(fair, need[widest[k]]) : 0;
            if (room < hards || room / static_cast<long long>(k) < least)
                continue;
            const std::vector<int> given = waterFill(giving, hard, cap, static_cast<int>(room));
            for (std::size_t j = 0; j < k; ++j)
                floor[widest[j]] = given[widest[j]];
            break;
        }
    }
    // above its floor every column rises first toward the width most of its texts need on one
    // line, then toward its widest text, each time up to one level, the highest that fits: a few
    // long texts do not widen their column at the others' cost, and a long text takes no more
    // than the level and wraps
    std::vector<int> common(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i)
        common[i] = std::max(floor[i], std::min(columns[i].common, columns[i].want));
    // the columns whose common texts the room holds on one line get it first, the nearest first:
    // a short text is not levelled onto two lines by a few points beside longer ones that wrap
    raiseNearestWhole(columns, floor, common, available);
    widths = waterFill(columns, floor, common, available);
    long long used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        used += widths[i];
    if (used < available) {
        std::vector<int> want(columns.size(), 0);
        for (std::size_t i = 0; i < columns.size(); ++i)
            want[i] = std::max(widths[i], columns[i].want);
        // the columns whose widest texts the room left holds get them, the nearest first: a long
        // value in one column does not make the few longer texts of another wrap
        raiseNearestWhole(columns, widths, want, available);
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

std::size_t CListCtrlPrint::heldEntries() const
{
    return m_textWidths.size() + m_rowLines.size() + m_pageStarts.size() + static_cast<std::size_t>(m_widths.size());
}

void CListCtrlPrint::release()
{
    // a list of a million rows keeps tens of megabytes of measures: they go with the run
    std::vector<int>().swap(m_textWidths);
    std::vector<int>().swap(m_rowLines);
    std::vector<std::pair<int, int>>().swap(m_pageStarts);
    m_widths = QHash<QString, int>();
    m_measuredDpi = 0;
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
    // lists repeat their texts (dates, groups, kinds, marks): each is shaped once; a list of a
    // million different texts does not keep them all
    auto found = m_widths.constFind(text);
    if (found != m_widths.constEnd())
        return *found;
    const int w = m_rows.metrics->horizontalAdvance(text);
    if (m_widths.size() >= 200000)
        m_widths.clear();
    m_widths.insert(text, w);
    return w;
}

int CListCtrlPrint::textWidth(int row, int column, QString* text) const
{
    const std::size_t cell = static_cast<std::size_t>(row) * m_columnCount + column;
    if (cell < m_textWidths.size())
        return m_textWidths[cell];
    *text = cellText(row, column);
    return rowsWidth(*text);
}

bool CListCtrlPrint::tellLayout(int step, int steps, int row)
{
    if (!m_stopped && layoutProgress && row % 4096 == 0 &&
        !layoutProgress(static_cast<long long>(step) * m_rowCount + row, static_cast<long long>(steps) * m_rowCount))
        m_stopped = true;
    return !m_stopped;
}

void CListCtrlPrint::measureCells()
{
    m_visible.clear();
    for (int c = 0; c < m_columnCount; ++c)
        if (m_screenWidths[static_cast<std::size_t>(c)] > 0)
            m_visible.push_back(c);
    m_fits.assign(static_cast<std::size_t>(m_columnCount), listprint::ColumnFit());
    // every row, or a sample: the first half of it, the rest spread evenly over the list
    const bool everyRow = fitRows <= 0 || m_rowCount <= fitRows;
    const int measured = everyRow ? m_rowCount : fitRows;
    const int head = measured / 2;
    auto rowOf = [&](int i) {
        if (everyRow || i < head)
            return i;
        return head + static_cast<int>(static_cast<long long>(i - head) * (m_rowCount - head) / (measured - head));
    };
    std::vector<int>().swap(m_textWidths);
    std::vector<int> widths(static_cast<std::size_t>(measured) * m_columnCount, 0);

    // widens the column's fit by one text: its words, and the text on one line when whole
    auto take = [&](listprint::ColumnFit& fit, const QString& text, int full, bool whole) {
        if (whole)
            fit.want = std::max(fit.want, full);
        if (!text.contains(QLatin1Char(' '))) {
            fit.need = std::max(fit.need, full);
            if (listprint::unbreakableWord(text))
                fit.hard = std::max(fit.hard, full);
            return;
        }
        // no word is wider than the whole text
        if (full <= fit.need && full <= fit.hard)
            return;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const bool number = listprint::unbreakableWord(word);
            if (!number && full <= fit.need)
                continue;
            const int w = rowsWidth(word);
            fit.need = std::max(fit.need, w);
            if (number)
                fit.hard = std::max(fit.hard, w);
        }
    };
    // a word wider than half the page across even at the smallest size breaks however wide its
    // column gets: the texts it stands in count only with their other words, so one such value
    // leaves every other row as it would be without it and wraps in the width they give its cell
    const double dotsX = m_device->logicalDpiX() / 25.4;
    const long long across = std::max(m_device->width(), m_device->height()) - static_cast<int>(marginLeft * dotsX) -
                             static_cast<int>(marginRight * dotsX);
    const auto outsize = static_cast<long long>(static_cast<double>(across) * m_rowsPoints / kSmallestRowsSize / 2);
    auto outsized = [&](const QString& word) { return rowsWidth(word) > outsize && !listprint::unbreakableWord(word); };
    // takes a text into the fit, or only its other words when one of its words is outsized; false then
    auto takeCell = [&](listprint::ColumnFit& fit, const QString& text, int full) {
        if (full > outsize) {
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (std::any_of(words.begin(), words.end(), outsized)) {
                for (const QString& word : words)
                    if (!outsized(word))
                        take(fit, word, rowsWidth(word), false);
                return false;
            }
        }
        take(fit, text, full, true);
        return true;
    };
    const QAbstractItemModel* model = m_list->model();
    const int steps = static_cast<int>(m_visible.size()) + 2;  // the columns, the rows' heights, the pages
    std::vector<int> filled;
    for (std::size_t v = 0; v < m_visible.size(); ++v) {
        const int c = m_visible[v];
        listprint::ColumnFit& fit = m_fits[static_cast<std::size_t>(c)];
        fit.screen = m_screenWidths[static_cast<std::size_t>(c)];
        take(fit, m_headings[c], rowsWidth(m_headings[c]), false);  // a heading may go over two lines
        filled.clear();
        for (int i = 0; i < measured; ++i) {
            if (!tellLayout(static_cast<int>(v), steps, i))
                return;
            const QString text = model->data(model->index(rowOf(i), c)).toString();
            const int full = rowsWidth(text);
            widths[static_cast<std::size_t>(i) * m_columnCount + c] = full;
            if (takeCell(fit, text, full) && full > 0)
                filled.push_back(full);
        }
        fit.hard += 2 * m_padding;
        fit.need = std::max(fit.need, fit.hard - 2 * m_padding) + 2 * m_padding;
        fit.want = std::max(fit.want, fit.need - 2 * m_padding) + 2 * m_padding;
        // nine texts in ten on one line (empty cells and outsized texts aside)
        if (!filled.empty()) {
            const auto nth = filled.begin() + static_cast<std::ptrdiff_t>((filled.size() - 1) * 9 / 10);
            std::nth_element(filled.begin(), nth, filled.end());
            fit.common = *nth + 2 * m_padding;
        }
    }
    if (everyRow)
        m_textWidths = std::move(widths);
    m_measuredDpi = m_device->logicalDpiX();
}

bool CListCtrlPrint::onPreparePrinting(CPrintInfo& info, bool setupOnly)
{
    info.minPage = 1;
    m_stopped = false;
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
    if (!setupOnly) {
        const int orientation = neededOrientation();
        if (m_stopped)
            return false;
        setOrientation(orientation);
    }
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
    m_device = nullptr;
    if (m_stopped) {
        release();
        return 1;
    }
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
    return need > portrait || (want > portrait && want <= landscape) ? 2 : 1;
}

void CListCtrlPrint::onBeginPrinting(QPainter&, CPrintInfo& info)
{
    m_device = info.printer;
    const double dotsX = m_device->logicalDpiX() / 25.4;
    const double dotsY = m_device->logicalDpiY() / 25.4;
    m_area = info.drawRect.adjusted(static_cast<int>(marginLeft * dotsX), static_cast<int>(marginTop * dotsY),
                                    -static_cast<int>(marginRight * dotsX), -static_cast<int>(marginBottom * dotsY));
    auto stop = [&] {
        info.continuePrinting = false;
        m_pageCount = 0;
    };

    // words that do not fit side by side make the rows font smaller (not below the smallest
    // size) before any is broken
    const bool measured = m_measuredDpi == m_device->logicalDpiX() && m_rowsPoints == rowsSize;
    makeFonts(m_device, rowsSize);
    if (!measured)
        measureCells();
    if (m_stopped)
        return stop();
    // what a column asks for: its widest word, but a word wider than half the page even at the
    // smallest size breaks at any size: it asks for a fair share of the page, and makes no other
    // text smaller; with commonLines, also the room for the texts most rows hold on so many lines
    // (each line but the last may leave room for a word unused)
    auto asked = [this](const listprint::ColumnFit& fit) {
        const long long hopeless = static_cast<long long>(m_area.width() * m_rowsPoints / kSmallestRowsSize / 2);
        const long long fair = m_area.width() / std::max<long long>(1, static_cast<long long>(m_visible.size()));
        if (fit.need > hopeless)
            return std::max<long long>(fair, fit.hard);
        long long n = fit.need;
        const long long usual = std::min(fit.common, fit.want);
        // short texts (a speciality, "167 : 127") keep their lines: over two lines they would still
        // take most of their width, and every row would grow a line for them; all of them when the
        // widest is short, else those most rows hold
        if (commonLines <= 0)
            return n;
        if (fit.want < 2LL * fit.need)
            return std::max<long long>(n, fit.want);
        return std::max<long long>(n, usual < 2LL * fit.need ? usual : (usual + (commonLines - 1LL) * fit.need) / commonLines);
    };
    auto needed = [&] {
        long long need = 0;
        for (int c : m_visible)
            need += asked(m_fits[static_cast<std::size_t>(c)]);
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
        if (m_stopped)
            return stop();
    }

    std::vector<listprint::ColumnFit> fits = m_fits;
    if (commonLines > 0)
        for (listprint::ColumnFit& fit : fits)
            if (fit.screen > 0 && fit.need <= asked(fit)) {
                fit.need = static_cast<int>(asked(fit));
                fit.want = std::max(fit.want, fit.need);
            }
    const std::vector<int> widths = listprint::fitColumns(fits, m_area.width());
    m_positions.assign(widths.size() + 1, 0);
    for (std::size_t c = 0; c < widths.size(); ++c)
        m_positions[c + 1] = m_positions[c] + widths[c];
    m_visible.erase(std::remove_if(m_visible.begin(), m_visible.end(), [this](int c) { return columnWidth(c) <= 0; }),
                    m_visible.end());

    m_rowLines.assign(static_cast<std::size_t>(m_rowCount), 0);
    m_endLaidOut = false;
    m_pageStarts.clear();
    m_lastPagePrinted = 0;
    const int steps = static_cast<int>(m_visible.size()) + 2;
    if (!countPages) {
        // the pages as many as page 1 tells; laid out as they print
        m_nextRow = 0;
        m_nextLine = 0;
        m_pageCount = 0;
        layoutPage(nullptr, 1);
        const long long perPage = std::max(1, m_nextRow);
        info.maxPage = static_cast<int>(std::min<long long>((m_rowCount + perPage - 1) / perPage, INT_MAX / 2));
        m_endLaidOut = m_nextRow >= m_rowCount;
        info.pagesEstimated = !m_endLaidOut;
        m_nextRow = 0;
        m_nextLine = 0;
        return;
    }

    // each row's height once: most cells are one line, measured already
    for (int r = 0; r < m_rowCount; ++r) {
        if (!tellLayout(steps - 2, steps, r))
            return stop();
        rowLines(r);
    }

    // the page count goes into every footer; count again while a footer of the new count changes it
    m_pageCount = 1;
    for (int round = 0; round < 3; ++round) {
        m_nextRow = 0;
        m_nextLine = 0;
        m_pageStarts.clear();
        int pages = 0;
        do {
            if (!tellLayout(steps - 1, steps, m_nextRow - m_nextRow % 4096))
                return stop();
            layoutPage(nullptr, ++pages);
        } while (m_nextRow < m_rowCount);
        const bool same = pages == m_pageCount;
        m_pageCount = pages;
        if (same)
            break;
        m_pageStarts.clear();
    }
    info.maxPage = m_pageCount;
    m_endLaidOut = true;
    info.pagesEstimated = false;
    m_nextRow = 0;
    m_nextLine = 0;
}

bool CListCtrlPrint::seekPage(int page)
{
    const int known = static_cast<int>(m_pageStarts.size());
    if (page <= known) {
        std::tie(m_nextRow, m_nextLine) = m_pageStarts[static_cast<std::size_t>(page) - 1];
        return true;
    }
    // the pages before it in the measuring mode, from the last one known
    int from = 1;
    if (known > 0) {
        from = known;
        std::tie(m_nextRow, m_nextLine) = m_pageStarts.back();
    } else {
        m_nextRow = 0;
        m_nextLine = 0;
    }
    // a new page asked for: a layout stopped before does not stop this one
    m_stopped = false;
    const auto& progress = seekProgress ? seekProgress : layoutProgress;
    for (int p = from; p < page && m_nextRow < m_rowCount; ++p) {
        // told as the pages laid out of those before the page asked for
        if (progress && !progress(p - from, page - from)) {
            m_stopped = true;
            return false;
        }
        layoutPage(nullptr, p);
    }
    return true;
}

void CListCtrlPrint::onPrint(QPainter& painter, CPrintInfo& info)
{
    if (!seekPage(info.currentPage)) {
        info.continuePrinting = false;
        return;
    }
    if (m_nextRow >= m_rowCount) {
        // past the last page: the document ends at the last one laid out
        if (!countPages)
            info.maxPage = m_pageCount = static_cast<int>(m_pageStarts.size());
        m_endLaidOut = true;
        info.pagesEstimated = false;
        info.continuePrinting = countPages;
        return;
    }
    layoutPage(&painter, info.currentPage);
    m_lastPagePrinted = info.currentPage;
    if (!countPages) {
        // the document's end as the pages come to it
        if (m_nextRow < m_rowCount) {
            info.maxPage = std::max(info.maxPage, info.currentPage + 1);
        } else {
            info.maxPage = m_pageCount = info.currentPage;
            m_endLaidOut = true;
        }
        info.pagesEstimated = !m_endLaidOut;
    }
}

void CListCtrlPrint::onEndPrinting(QPainter&, CPrintInfo&)
{
    m_device = nullptr;
    release();
}

QString CListCtrlPrint::footerText(int page) const
{
    const QString owner = lineBreaks(footer);
    QString pageLine = formatLangText(pageFormat, page, m_pageCount);
    if (pageLine == pageFormat && !pageFormat.isEmpty())
        pageLine = formatLangText(pageFormat, page);  // a format of the page alone
    if (owner.isEmpty() || pageLine.isEmpty())
        return owner + pageLine;
    return owner + QLatin1Char('\n') + pageLine;
}

QStringList CListCtrlPrint::cellLines(const QString& text, int column) const
{
    const listprint::Measure measure = [this](const QString& t) { return rowsWidth(t); };
    return listprint::wrapWords(text, columnWidth(column) - 2 * m_padding, measure);
}

CListCtrlPrint::Block CListCtrlPrint::measureBlock(const QString& centred, bool sides, int width) const
{
    Block b;
    b.centred = lineBreaks(centred);
    if (sides) {
        b.left = lineBreaks(leftHeader);
        b.right = lineBreaks(rightHeader);
    }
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

int CListCtrlPrint::rowLines(int row)
{
    int& kept = m_rowLines[static_cast<std::size_t>(row)];
    if (kept > 0)
        return kept;
    // most cells are one line; only a wider one is broken, into the lines it is drawn in (the
    // estimate by words may count a line more, left blank)
    int lines = 1;
    for (int c : m_visible) {
        QString text;
        const int room = columnWidth(c) - 2 * m_padding;
        if (textWidth(row, c, &text) <= room)
            continue;
        if (text.isEmpty())
            text = cellText(row, c);
        lines = std::max(lines, static_cast<int>(cellLines(text, c).size()));
    }
    kept = lines;
    return lines;
}

void CListCtrlPrint::drawRow(QPainter& painter, int row, int from, int count, int left, int top) const
{
    const int ascent = m_rows.metrics->ascent();
    for (int c : m_visible) {
        const int x = left + m_positions[static_cast<std::size_t>(c)];
        QString text;
        const int width = textWidth(row, c, &text);
        if (text.isEmpty())
            text = cellText(row, c);
        if (text.isEmpty())
            continue;
        const QStringList lines = width <= columnWidth(c) - 2 * m_padding ? QStringList{text} : cellLines(text, c);
        for (int i = from; i < std::min<int>(from + count, static_cast<int>(lines.size())); ++i)
            painter.drawText(QPoint(x + m_padding, top + (i - from) * m_rows.lineHeight + ascent), lines[i]);
    }
    // the cells lie side by side: one line along their feet
    if (!m_visible.empty()) {
        const int bottom = top + count * m_rows.lineHeight - 1;
        const int fromX = left + m_positions[static_cast<std::size_t>(m_visible.front())];
        const int toX = left + m_positions[static_cast<std::size_t>(m_visible.back()) + 1] - 1;
        painter.drawLine(fromX, bottom, toX, bottom);
    }
}

void CListCtrlPrint::layoutPage(QPainter* painter, int page)
{
    if (page == static_cast<int>(m_pageStarts.size()) + 1)
        m_pageStarts.emplace_back(m_nextRow, m_nextLine);
    int y = m_area.top();
    if (painter) {
        painter->setPen(Qt::black);
        painter->setBackgroundMode(Qt::TransparentMode);
    }
    // the left and right headers once a page: in the title's block they would show twice on page 1
    if (page == 1) {
        const bool titled = !title.isEmpty();
        const Block titleBlock = measureBlock(titled ? title : pageHeader, !titled, m_area.width());
        if (painter)
            drawBlock(*painter, titleBlock, QRect(m_area.left(), y, m_area.width(), titleBlock.height));
        y += titleBlock.height;
    }
    const Block header = measureBlock(pageHeader, page != 1 || !title.isEmpty(), m_area.width());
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
        const int lines = rowLines(m_nextRow) - m_nextLine;
        const int h = lines * m_rows.lineHeight;
        if (y + h <= limit) {
            if (painter)
                drawRow(*painter, m_nextRow, m_nextLine, lines, m_area.left(), y);
            y += h;
            ++m_nextRow;
            m_nextLine = 0;
            first = false;
            continue;
        }
        if (!first)
            break;  // the row goes to the next page whole
        // taller than the whole rows area: the lines that fit, the rest on the next page
        const int fit = std::max(1, (limit - y) / m_rows.lineHeight);
        if (painter)
            drawRow(*painter, m_nextRow, m_nextLine, fit, m_area.left(), y);
        m_nextLine += fit;
        break;
    }

    if (painter && !footerText.isEmpty()) {
        painter->setFont(m_footer.font);
        painter->drawText(QRect(m_area.left(), limit, m_area.width(), footerHeight), Qt::AlignLeft | Qt::TextWordWrap, footerText);
    }
}
