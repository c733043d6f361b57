/*
 * Replaces the list view's own mouse selection with a toggle rule, and paints the marks as if the
 * window were always active. applyClick reads the current selection, works out the new marks and
 * writes them back through selectOnly, so the selection itself is the mark set. ClickMarker runs
 * the rule on press and remembers the pressed row and the marks before it. Release emits clicked
 * only on that same row, and a double click restores the earlier marks. m_pressedRow is -2 while
 * no press is pending, so it never matches a hit row or -1.
 */
#include "shell/MarkingList.h"

#include "platform/qt/ListCtrl.h"

#include <QMouseEvent>

#include <algorithm>

namespace marking {

void applyClick(CListCtrl& list, int row, bool ctrl)
{
    // Example with marks {2, 5}: a click on 5 gives {2}; a click on 3 gives {3}, or {2, 5, 3} with
    // Ctrl; a click below the rows (-1) gives {}, or leaves {2, 5} with Ctrl.
    std::vector<int> marks = list.selectedRows();
    const auto at = std::find(marks.begin(), marks.end(), row);
    if (row >= 0 && at != marks.end()) {
        marks.erase(at);
    } else {
        if (!ctrl)
            marks.clear();
        if (row >= 0)
            marks.push_back(row);
    }
    list.selectOnly(marks);
    // The viewport is repainted so the new marks show at once.
    list.viewport()->update();
}

bool ClickMarker::press(CListCtrl& list, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const int row = list.hitRow(event->position().toPoint());
    m_pressedRow = row;
    // Saved so a following double click can restore the marks this press changes.
    m_beforePress = list.selectedRows();
    m_pressed = true;
    applyClick(list, row, event->modifiers().testFlag(Qt::ControlModifier));
    // the list's own handling of the click: focus and the current row, the marks untouched
    list.setFocus(Qt::MouseFocusReason);
    if (row >= 0)
        list.selectionModel()->setCurrentIndex(list.listModel()->index(row, 0), QItemSelectionModel::NoUpdate);
    return true;
}

bool ClickMarker::move(QMouseEvent* event) const
{
    // Swallowing moves with the left button down stops the view from extending the selection by
    // dragging.
    return event->buttons().testFlag(Qt::LeftButton);  // no drag selection
}

bool ClickMarker::release(CListCtrl& list, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const int row = list.hitRow(event->position().toPoint());
    // A release on a different row or below the rows emits nothing; the -2 reset means a release
    // with no matching press cannot match either.
    if (row >= 0 && row == m_pressedRow)
        emit list.clicked(list.listModel()->index(row, 0));
    m_pressedRow = -2;
    m_pressed = false;
    return true;
}

bool ClickMarker::doubleClick(CListCtrl& list, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // the second click of a double click marks nothing: when its press came first, that is undone
    if (m_pressed)
        list.selectOnly(m_beforePress);
    const int row = list.hitRow(event->position().toPoint());
    if (row >= 0)
        emit list.doubleClicked(list.listModel()->index(row, 0));
    return true;
}

Delegate::Delegate(CListCtrl* list, bool focusFrame, std::function<const QFont*(int row)> rowFont)
    : QStyledItemDelegate(list), m_focusFrame(focusFrame), m_rowFont(std::move(rowFont))
{
}

void Delegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // the highlight does not fade: a marked row is painted as in an active window
    if (option->state & QStyle::State_Selected) {
        // Copying the Active colours into the Inactive group makes a marked row look the same
        // whether or not the window has focus.
        option->state |= QStyle::State_Active;
        for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
            option->palette.setColor(QPalette::Inactive, role, option->palette.color(QPalette::Active, role));
    }
    if (!m_focusFrame)
        option->state &= ~QStyle::State_HasFocus;
    if (m_rowFont) {
        // A null font from the callback keeps the list's default font for that row.
        if (const QFont* font = m_rowFont(index.row())) {
            option->font = *font;
            // The metrics are replaced as well, so the row is measured with the same font it is
            // painted in.
            option->fontMetrics = QFontMetrics(*font);
        }
    }
}

}  // namespace marking
