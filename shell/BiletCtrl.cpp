/*
 * Keeps a per-row state in RowStateRole of each row's first cell and draws it through a delegate
 * that asks rowFont for the row's font. It routes mouse events to the click marker only while
 * marksByClick holds; otherwise, or when the marker does not take an event, the list handles the
 * event itself. Showing the control freezes severalMarks.
 */
#include "shell/BiletCtrl.h"

#include "platform/qt/ControlLoader.h"

#include <QMouseEvent>

CBiletCtrl::CBiletCtrl(bool severalMarks, QWidget* parent) : CBiletCtrl(severalMarks, true, parent) {}

CBiletCtrl::CBiletCtrl(bool severalMarks, bool focusFrame, QWidget* parent)
    : CListCtrl(parent), m_severalMarks(severalMarks)
{
    // Font index is state minus one, so state 1 is italic, state 2 is bold and state 3 is italic
    // bold.
    for (int state = 1; state <= 3; ++state) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(14);
        font.setItalic(state & 1);
        font.setWeight((state & 2) ? QFont::Bold : QFont::Normal);
        m_fonts[static_cast<std::size_t>(state - 1)] = font;
    }
    // The delegate calls back into rowFont for every row it paints, so a state change shows at the
    // next repaint without any per-row font being stored in the model.
    setItemDelegate(new marking::Delegate(this, focusFrame, [this](int row) { return rowFont(row); }));
}

void CBiletCtrl::setRowState(unsigned row, bool italic, bool bold)
{
    if (row >= static_cast<unsigned>(GetItemCount()))
        return;
    // Example: italic only gives 1 and bold only gives 2. A plain row stores an empty QVariant
    // rather than 0, and rowState reads that back as 0.
    const int state = (italic ? 1 : 0) | (bold ? 2 : 0);
    listModel()->setData(listModel()->index(static_cast<int>(row), 0), state == 0 ? QVariant() : QVariant(state),
                         RowStateRole);
}

int CBiletCtrl::rowState(int row) const
{
    return listModel()->index(row, 0).data(RowStateRole).toInt();
}

void CBiletCtrl::selectRow(int row)
{
    if (row >= 0 && row < GetItemCount())
        selectOnly({row});
    else
        selectOnly({});
}

void CBiletCtrl::setSeveralMarks(bool several)
{
    if (!m_fixed)
        m_severalMarks = several;
}

const QFont* CBiletCtrl::rowFont(int row) const
{
    // Masking with 3 keeps the index in 0..2 even if the role holds a wider value.
    const int state = rowState(row) & 3;
    return state == 0 ? nullptr : &m_fonts[static_cast<std::size_t>(state - 1)];
}

void CBiletCtrl::registerClasses()
{
    registerControlClass(QStringLiteral("CBiletCtrl"), [](QWidget* parent) { return new CBiletCtrl(false, parent); });
    registerControlClass(QStringLiteral("CUserCtrl"), [](QWidget* parent) { return new CUserCtrl(parent); });
}

void CBiletCtrl::showEvent(QShowEvent* event)
{
    // From the first show onward, setSeveralMarks is ignored.
    m_fixed = true;
    CListCtrl::showEvent(event);
}

void CBiletCtrl::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs when marking is off, or when the marker returns false for the press.
    if (!marksByClick() || !m_clicks.press(*this, event))
        CListCtrl::mousePressEvent(event);
}

void CBiletCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!marksByClick() || !m_clicks.move(event))
        CListCtrl::mouseMoveEvent(event);
}

void CBiletCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!marksByClick() || !m_clicks.release(*this, event))
        CListCtrl::mouseReleaseEvent(event);
}

void CBiletCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!marksByClick() || !m_clicks.doubleClick(*this, event))
        CListCtrl::mouseDoubleClickEvent(event);
}

// CUserCtrl passes several marks with no focus frame.
CUserCtrl::CUserCtrl(QWidget* parent) : CBiletCtrl(true, false, parent) {}
