#include "bank/TreeBase.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <memory>

CTreeBase::CTreeBase(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(false);
}

void CTreeBase::expandToRoot(QTreeWidgetItem* item)
{
    for (; item; item = item->parent())
        item->setExpanded(true);
}

int CTreeBase::execContextMenu(QContextMenuEvent* event, QTreeWidgetItem* hit, const std::function<QMenu*()>& build)
{
    if (hit)
        setCurrentItem(hit);
    const std::unique_ptr<QMenu> menu(build());
    if (!menu)
        return 0;
    QAction* chosen = menu->exec(event->globalPos());
    return chosen ? chosen->data().toInt() : 0;
}
