#include "shell/ListCtrlPrint.h"

#include "platform/qt/ListCtrl.h"
#include "shell/LangLibrary.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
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
    int start = 0;
    while (start < text.size()) {
        // take characters until the part is at least as wide as the cell
        int end = start;
        bool reached = false;
        while (end < text.size() && !reached)
            reached = measure(text.mid(start, ++end - start)) >= cellWidth;
        // the break goes before the last character taken, but a line keeps at least one
        if (reached && end - start > 1)
            --end;
        lines << text.mid(start, end - start);
        start = end;
    }
    return lines;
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
    return CPrinterJob::onPreparePrinting(info, setupOnly);
}

void CListCtrlPrint::onBeginPrinting(QPainter&, CPrintInfo& info)
{
    m_device = info.printer;
    auto makeFont = [this](const QString& face, int points, int extra) {
        Fonts f;
        f.font = QFont(face);
        f.font.setPointSize(points);
        f.lineHeight = QFontMetrics(f.font, m_device).height() + extra;
        return f;
    };
    m_rows = makeFont(rowsFace, rowsSize, 4);
    m_header = makeFont(headerFace, headerSize, 4);
    m_footer = makeFont(footerFace, footerSize, 0);

    const double dotsX = m_device->logicalDpiX() / 25.4;
    const double dotsY = m_device->logicalDpiY() / 25.4;
    m_area = info.drawRect.adjusted(static_cast<int>(marginLeft * dotsX), static_cast<int>(marginTop * dotsY),
                                    -static_cast<int>(marginRight * dotsX), -static_cast<int>(marginBottom * dotsY));
    m_positions = listprint::columnPositions(m_screenWidths, m_area.width());

    // the page count goes into every footer; count again while a footer of the new count changes it
    m_pageCount = 1;
    for (int round = 0; round < 3; ++round) {
        m_nextRow = 0;
        int pages = 0;
        do
            layoutPage(nullptr, ++pages);
        while (m_nextRow < m_rowCount);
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

int CListCtrlPrint::textWidth(const Fonts& f, const QString& text) const
{
    return QFontMetrics(f.font, m_device).horizontalAdvance(text);
}

std::vector<int> CListCtrlPrint::visibleColumns() const
{
    std::vector<int> columns;
    for (int c = 0; c < m_columnCount; ++c)
        if (m_positions[static_cast<std::size_t>(c) + 1] > m_positions[static_cast<std::size_t>(c)])
            columns.push_back(c);
    return columns;
}

CListCtrlPrint::Block CListCtrlPrint::measureBlock(const QString& centred, int width) const
{
    Block b;
    b.centred = lineBreaks(centred);
    b.left = lineBreaks(leftHeader);
    b.right = lineBreaks(rightHeader);
    const QFontMetrics metrics(m_header.font, m_device);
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
    const listprint::Measure measure = [this](const QString& t) { return textWidth(m_rows, t); };
    int lines = 1;
    for (int c : visibleColumns()) {
        const int w = m_positions[static_cast<std::size_t>(c) + 1] - m_positions[static_cast<std::size_t>(c)];
        lines = std::max<int>(lines, static_cast<int>(listprint::breakByCharacters(m_headings[c], w, measure).size()));
    }
    return lines * m_rows.lineHeight;
}

void CListCtrlPrint::drawHeadings(QPainter& painter, int left, int top, int height) const
{
    const listprint::Measure measure = [this](const QString& t) { return textWidth(m_rows, t); };
    painter.setFont(m_rows.font);
    for (int c : visibleColumns()) {
        const int x = left + m_positions[static_cast<std::size_t>(c)];
        const int w = m_positions[static_cast<std::size_t>(c) + 1] - m_positions[static_cast<std::size_t>(c)];
        const QStringList lines = listprint::breakByCharacters(m_headings[c], w, measure);
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRect(x, top + i * m_rows.lineHeight, w, m_rows.lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                             lines[i]);
    }
    painter.drawRect(QRect(m_area.left(), top, m_area.width() - 1, height));
}

int CListCtrlPrint::rowHeight(int row) const
{
    const listprint::Measure measure = [this](const QString& t) { return textWidth(m_rows, t); };
    int lines = 1;
    for (int c : visibleColumns()) {
        const int w = m_positions[static_cast<std::size_t>(c) + 1] - m_positions[static_cast<std::size_t>(c)];
        const QString text = cellText(row, c);
        lines = std::max({lines, listprint::estimateLines(text, w, measure),
                          static_cast<int>(listprint::breakByCharacters(text, w, measure).size())});
    }
    return lines * m_rows.lineHeight;
}

void CListCtrlPrint::drawRow(QPainter& painter, int row, int left, int top, int height) const
{
    const listprint::Measure measure = [this](const QString& t) { return textWidth(m_rows, t); };
    painter.setFont(m_rows.font);
    for (int c : visibleColumns()) {
        const int x = left + m_positions[static_cast<std::size_t>(c)];
        const int w = m_positions[static_cast<std::size_t>(c) + 1] - m_positions[static_cast<std::size_t>(c)];
        const QStringList lines = listprint::breakByCharacters(cellText(row, c), w, measure);
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRect(x, top + i * m_rows.lineHeight, w, m_rows.lineHeight), Qt::AlignLeft | Qt::AlignTop, lines[i]);
        painter.drawLine(x, top + height - 1, x + w - 1, top + height - 1);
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
    const QFontMetrics footerMetrics(m_footer.font, m_device);
    const int footerHeight =
        footerText.isEmpty() ? 0
                             : footerMetrics.boundingRect(QRect(0, 0, m_area.width(), INT_MAX / 4), Qt::AlignLeft | Qt::TextWordWrap, footerText)
                                   .height();
    const int limit = m_area.bottom() + 1 - footerHeight;

    bool first = true;
    while (m_nextRow < m_rowCount) {
        const int h = rowHeight(m_nextRow);
        const bool fits = y + h <= limit;
        if (!fits && !first)
            break;  // the row goes to the next page
        if (painter) {
            painter->save();
            painter->setClipRect(QRect(m_area.left(), y, m_area.width(), std::max(0, limit - y)));
            drawRow(*painter, m_nextRow, m_area.left(), y, h);
            painter->restore();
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
