/*
 * Keeps one installed dialog entry in a function-local static; running with none installed returns
 * a default, unaccepted result.
 */
#include "bank/TreeItemDialog.h"

namespace {

TreeItemDialogEntry& entry()
{
    static TreeItemDialogEntry e;
    return e;
}

}  // namespace

void setTreeItemDialogEntry(TreeItemDialogEntry e)
{
    entry() = std::move(e);
}

TreeItemDialogResult runTreeItemDialog(const TreeItemDialogRequest& request)
{
    if (!entry())
        return TreeItemDialogResult();
    return entry()(request);
}
