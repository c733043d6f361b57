/*
 * A list whose mouse presses, moves, releases and double clicks go first to its ClickMarker; the
 * base list handles an event only when the marker returns false. Its items are painted by a
 * marking::Delegate.
 */
#include "shell/SelListCtrl.h"

#include <QMouseEvent>

CSelListCtrl::CSelListCtrl(QWidget* parent) : CListCtrl(parent)
{
    setItemDelegate(new marking::Delegate(this, false));
}

void CSelListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!m_clicks.press(*this, event))
        CListCtrl::mousePressEvent(event);
}

void CSelListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_clicks.move(event))
        CListCtrl::mouseMoveEvent(event);
}

void CSelListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_clicks.release(*this, event))
        CListCtrl::mouseReleaseEvent(event);
}

void CSelListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_clicks.doubleClick(*this, event))
        CListCtrl::mouseDoubleClickEvent(event);
}
