/*
 * Sizes table columns so that headings and ordinary cells stay whole. wholeColumnWidths measures
 * each heading and up to 1000 rows through the view's delegates. fitColumnsWhole uses those
 * measurements as per-column floors for fitColumnWidths, which lowers the widest columns to one
 * shared level found by the binary search in highestLevelWithin. widenToWholeColumns does not
 * change columns; it grows the window up to the screen's available room.
 */
#include "shell/ColumnWidths.h"

#include "platform/qt/WindowFrame.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <limits>

std::vector<int> fitColumnWidths(std::vector<int> widths, int available, const std::vector<int>& least)
{
    constexpr int kLeast = 10;
    std::vector<int> floor(widths.size(), kLeast);
    for (std::size_t c = 0; c < widths.size() && c < least.size(); ++c)
        floor[c] = std::max(kLeast, least[c]);
    // The sum is kept in a long long so that many wide columns cannot overflow an int.
    long long total = 0;
    int widest = kLeast;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        widths[c] = std::max(widths[c], floor[c]);
        total += widths[c];
        widest = std::max(widest, widths[c]);
    }
    // If everything fits, the widths come back unchanged except where a floor raised them.
    if (total <= available)
        return widths;
    // the highest level to which the widest columns come down, none below its floor, with the
    // total fitting; when even the floors do not fit, the floors (the list scrolls)
    const auto widthAt = [&](std::size_t c, int level) { return std::max(floor[c], std::min(widths[c], level)); };
    const auto totalAt = [&](int level) {
        long long sum = 0;
        for (std::size_t c = 0; c < widths.size(); ++c)
            sum += widthAt(c, level);
        return sum;
    };
    // totalAt never falls as the level rises, which the binary search needs. If no level fits, the
    // result stays at kLeast, and widthAt then yields exactly the floors.
    const int low = highestLevelWithin(kLeast, widest, available, totalAt);
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = widthAt(c, low);
    return widths;
}

std::vector<int> wholeColumnWidths(const QTableView& view, LongCells longCells)
{
    constexpr int kLinesMeasured = 1000;
    const QAbstractItemModel* model = view.model();
    const QHeaderView* header = view.horizontalHeader();
    const int columns = model ? model->columnCount() : 0;
    std::vector<int> widths(static_cast<std::size_t>(std::max(columns, 0)), 0);
    if (!model)
        return widths;
    // With GiveWay, a cell may claim at most half the screen width, or 512 when the view has no
    // screen.
    const int cellMost = longCells == LongCells::Whole
                             ? std::numeric_limits<int>::max()
                             : (view.screen() ? view.screen()->availableGeometry().width() : 1024) / 2;

    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics headerMetrics(header->font());
    // The option copies the view's font, metrics and icon size so that each delegate's sizeHint
    // reports the width that painting will actually use.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.fontMetrics = QFontMetrics(view.font());
    option.decorationSize = view.iconSize().isValid()
                                ? view.iconSize()
                                : QSize(view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view),
                                        view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view));
    option.features = QStyleOptionViewItem::HasDisplay;
    option.widget = &view;
    // At most the first 1000 rows are measured.
    const int lines = std::min(model->rowCount(), kLinesMeasured);
    for (int c = 0; c < columns; ++c) {
        if (view.isColumnHidden(c))
            continue;
        int width = headerMetrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 2 * margin;
        // The sorted column also needs room for its sort arrow plus one more margin.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == c)
            width += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
        int cells = 0;
        for (int r = 0; r < lines; ++r) {
            const QModelIndex index = model->index(r, c);
            // A row without a delegate adds nothing, so the column may be sized by its heading
            // alone.
            if (QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index))
                cells = std::max(cells, delegate->sizeHint(option, index).width());
        }
        if (cells > 0 && view.showGrid())
            ++cells;  // the grid line takes a pixel of the cell
        // The heading always stays whole, while cells are capped. Example: heading 80 and cells
        // 900 under a cap of 512 give 512.
        widths[static_cast<std::size_t>(c)] = std::max(width, std::min(cells, cellMost));
    }
    return widths;
}

void fitColumnsWhole(QTableView& view, const std::vector<int>& widths, LongCells longCells)
{
    const std::vector<int> whole = wholeColumnWidths(view, longCells);
    std::vector<int> shown, least, columns;
    int total = 0;
    // Hidden columns are skipped. columns keeps the original index of each shown column, so
    // fitted[i] is written back to the right place.
    for (std::size_t c = 0; c < whole.size(); ++c) {
        if (view.isColumnHidden(static_cast<int>(c)))
            continue;
        columns.push_back(static_cast<int>(c));
        shown.push_back(c < widths.size() ? widths[c] : view.columnWidth(static_cast<int>(c)));
        least.push_back(whole[c]);
        total += shown.back();
    }
    // a list not yet shown has no real width of its own: the widths asked for tell its room
    const int available = view.isVisible() ? view.viewport()->width() : total;
    const std::vector<int> fitted = fitColumnWidths(shown, available, least);
    for (std::size_t i = 0; i < columns.size(); ++i)
        view.setColumnWidth(columns[i], fitted[i]);
}

void widenToWholeColumns(QTableView& view, LongCells longCells)
{
    QWidget* window = view.window();
    // A view that is its own window has nothing to widen.
    if (!window || window == &view)
        return;
    // Activating the layout first means view.width() below reflects the current layout.
    if (QLayout* layout = window->layout())
        layout->activate();
    int columns = 0;
    for (int width : wholeColumnWidths(view, longCells))
        columns += width;
    // the frame, the row headings and a vertical scroll bar, which a longer list shows
    int needed = columns + 2 * view.frameWidth();
    if (!view.verticalHeader()->isHidden())
        needed += view.verticalHeader()->sizeHint().width();
    if (view.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        needed += view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.verticalScrollBar());
    const int wider = needed - view.width();
    if (wider <= 0)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // The frame is the extra width the window frame adds beyond the window's own width. It is
    // taken from the window when shown, from its owner's window otherwise, and is 0 when neither
    // is shown.
    const int frame = window->isVisible()                ? winframe::frameOnScreen(*window).width() - window->width()
                      : owner && owner->isVisible() ? winframe::frameOnScreen(*owner).width() - owner->width()
                                                         : 0;
    const int room = screen->availableGeometry().width() - frame;
    // Example: window 400, wider 300, room 600 gives min(700, 600) = 600. With room 350, max(350,
    // 400) keeps 400, so the function returns without resizing.
    const int width = std::min(window->width() + wider, std::max(room, window->width()));
    if (width <= window->width())
        return;
    window->resize(width, window->height());
    // a shown window that now reaches past the screen's edge comes back onto it
    if (window->isVisible()) {
        const QRect area = screen->availableGeometry();
        QRect placed = winframe::frameOnScreen(*window);
        // The right edge is corrected before the left, so a frame wider than the screen area ends
        // up pinned at the area's left edge.
        if (placed.right() > area.right())
            placed.moveRight(area.right());
        if (placed.left() < area.left())
            placed.moveLeft(area.left());
        winframe::moveFrameTo(*window, placed.topLeft());
    }
}
