/*
 * Provides the shared behaviour of the program's tree controls: a single column without header,
 * running a context menu, cutting the shared tree menu down, writing the tree file with an error
 * box, and moving items by mouse without Qt's own drag. The drag state moves from press to move to
 * release through m_pressItem and m_dragSource. Subclasses decide through canDrag, dragHitItem,
 * canDropOn and dropOn, and must call forgetDragItem before an item is deleted.
 */
#include "bank/TreeBase.h"

#include "bank/TreeFile.h"
#include "bank/TreeTexts.h"
#include "data/Instructor.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ResourceLibrary.h"
#include "shell/LangLibrary.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

CTreeBase::CTreeBase(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(false);
    // a row shows whole, its counts after a long name too: the tree scrolls sideways instead of
    // cutting it to "…"
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

void CTreeBase::expandToRoot(QTreeWidgetItem* item)
{
    for (; item; item = item->parent())
        item->setExpanded(true);
}

int CTreeBase::execContextMenu(QContextMenuEvent* event, QTreeWidgetItem* hit, const std::function<QMenu*()>& build)
{
    // The hit item becomes current before build runs, so the builder already sees it as selected.
    if (hit)
        setCurrentItem(hit);
    // The menu belongs to this call and is deleted when the call returns.
    const std::unique_ptr<QMenu> menu(build());
    if (!menu)
        return 0;
    QAction* chosen = menu->exec(event->globalPos());
    // The command id is held in each action's data. No choice gives 0.
    return chosen ? chosen->data().toInt() : 0;
}

QMenu* CTreeBase::sharedTreeMenu(QWidget* parent, const std::function<bool(int command)>& keep, bool withSeparators)
{
    const auto menus = loadMenuResource(kTreeMenu);
    if (!menus || menus->empty())
        return nullptr;
    std::vector<MenuEntry> entries;
    for (const MenuEntry& e : menus->front().items) {
        if (e.separator) {
            // A separator is kept only right after a kept command. With [A, sep, B, sep] and B
            // refused, the second separator is skipped, and the trailing one is then removed,
            // which leaves [A].
            if (withSeparators && !entries.empty() && !entries.back().separator)
                entries.push_back(e);
        } else if (keep(e.command)) {
            entries.push_back(e);
        }
    }
    while (!entries.empty() && entries.back().separator)
        entries.pop_back();
    auto* menu = new QMenu(parent);
    fillMenu(menu, entries);
    return menu;
}

bool CTreeBase::saveTreeFile(const CTreeFile& items, const QString& path)
{
    std::string error;
    if (!items.save(path.toStdString(), &error)) {
        messageBox(formatLangText(loadLangString(kTextTreeNotSaved), path, QString::fromStdString(error)),
                   MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool CTreeBase::instructorLoggedIn()
{
    return CInstructor::getInstance().loggedIn;
}

bool CTreeBase::dropOn(QTreeWidgetItem*, QTreeWidgetItem*)
{
    return false;
}

void CTreeBase::rememberPress(QTreeWidgetItem* item, const QPoint& pos)
{
    m_pressItem = item;
    m_pressPos = pos;
}

void CTreeBase::forgetDragItem(QTreeWidgetItem* item)
{
    if (m_dragSource == item)
        m_dragSource = nullptr;
    if (m_pressItem == item)
        m_pressItem = nullptr;
}

void CTreeBase::resetDrag()
{
    m_dragSource = nullptr;
    m_pressItem = nullptr;
}

void CTreeBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        rememberPress(dragHitItem(event->position().toPoint()), event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
}

void CTreeBase::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Dragging starts once, only while the left button is held on a pressed item and canDrag
    // allows it, and after the Manhattan distance from the press reaches Qt's start-drag distance.
    if ((event->buttons() & Qt::LeftButton) && m_pressItem && !m_dragSource && canDrag() &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragSource = m_pressItem;
    if (m_dragSource) {
        QTreeWidgetItem* over = dragHitItem(pos);
        if (over && over != m_dragSource && canDropOn(m_dragSource, over))
            viewport()->setCursor(resourceSearch().cursor(kDragCursor, QCursor(Qt::DragMoveCursor)));
        else if (over && over != m_dragSource)
            viewport()->setCursor(Qt::ForbiddenCursor);  // a drop here would be refused
        else
            viewport()->unsetCursor();
        // Returning here keeps the base class from also moving the selection while the item is
        // dragged.
        return;  // never Qt's own selection drag
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CTreeBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragSource && event->button() == Qt::LeftButton) {
        QTreeWidgetItem* target = dragHitItem(event->position().toPoint());
        QTreeWidgetItem* source = m_dragSource;
        // The drag state is cleared before dropOn, so dropOn may delete items without leaving a
        // dangling pointer behind.
        resetDrag();
        viewport()->unsetCursor();
        // canDrag is asked again because the login may have changed during the drag.
        if (target && target != source && canDrag())
            dropOn(source, target);
    }
    // A plain click that never became a drag also forgets its pressed item here.
    resetDrag();
    QTreeWidget::mouseReleaseEvent(event);
}
