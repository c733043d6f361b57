#include "bank/TreeBase.h"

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
