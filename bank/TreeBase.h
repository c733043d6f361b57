#pragma once

// The base of the program's tree controls (the section tree, the speciality tree, the group tree):
// a QTreeWidget with the name check that the item dialog asks before it accepts a name, and the
// flag that tells the check where the new name will go.

#include <QString>
#include <QTreeWidget>

#include <functional>

class QContextMenuEvent;
class QMenu;

class CTreeBase : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeBase(QWidget* parent = nullptr);

    // Where the next isNameExists looks: true, among the children of the selected item (a new
    // child); false, among its siblings (a new sibling, or a rename). The add and edit commands set
    // it before their dialog opens.
    bool childMode = true;

    // True when a sibling-to-be of the new or renamed item already bears the name.
    virtual bool isNameExists(const QString& name) = 0;

    // Expands the item, its parent and so on up to its top-level ancestor.
    void expandToRoot(QTreeWidgetItem* item);

protected:
    // The context menu at the event's position: the item hit (when any) becomes current first,
    // then build makes the menu (null: none is shown). The chosen command, 0 for none.
    int execContextMenu(QContextMenuEvent* event, QTreeWidgetItem* hit, const std::function<QMenu*()>& build);
};
