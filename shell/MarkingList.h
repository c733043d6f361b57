#pragma once

// What the marking lists share: the click rule that marks rows, and the delegate that paints the
// marks. The marks are the list's selection: what is painted is what the owner reads.

#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class CListCtrl;
class QMouseEvent;

namespace marking {

// The click rule on row (-1 below the rows): a marked row is unmarked (the others stay); an
// unmarked row becomes the only mark, or is added to the marks with Ctrl.
void applyClick(CListCtrl& list, int row, bool ctrl);

// Handles a left press, a move with the left button, a release and a double click on the list so
// that the click rule, not the view's mouse selection, decides the marks. True when handled; other
// buttons (the right click) stay the view's.
class ClickMarker {
public:
    bool press(CListCtrl& list, QMouseEvent* event);
    bool move(QMouseEvent* event) const;
    bool release(CListCtrl& list, QMouseEvent* event);
    bool doubleClick(CListCtrl& list, QMouseEvent* event);

private:
    int m_pressedRow = -2;
    std::vector<int> m_beforePress;
    bool m_pressed = false;  // a press not yet released
};

// Paints marked (selected) rows in the highlight colours whether or not the list has the focus or
// its window is active, and other rows plain; with focusFrame false no focus frame is drawn.
// rowFont gives a row's font when it has one of its own (null: every row in the list's font).
class Delegate : public QStyledItemDelegate {
public:
    Delegate(CListCtrl* list, bool focusFrame, std::function<const QFont*(int row)> rowFont = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool m_focusFrame;
    std::function<const QFont*(int row)> m_rowFont;
};

}  // namespace marking
