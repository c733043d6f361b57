#pragma once

// The groups dialog's tree: every group of groups_rec under one node of all students, each item
// bound to its group's model object. Items and database change together: an insert, rename or
// delete that the database refuses leaves the tree and its maps as they were.
//
// Names are shown and indexed in display form. The database takes names that differ only in case
// or trailing blanks as one, so new names are made unique that way too.

#include "bank/TreeBase.h"
#include "data/Group.h"

#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class QMenu;

// The commands the group state machine enables for the selected node.
struct GroupMenuFlags {
    bool canAddGroup = false;
    bool canAddSubgroup = false;
    bool canEditGroup = false;
    bool canDeleteGroup = false;
};

// What the tree asks of the window that holds it.
class IGroupTreeOwner {
public:
    virtual void newGroup(bool child) = 0;
    virtual void onDeleteGroupCommand() = 0;
    virtual void printMembers() = 0;
    // For the menu: also ends any search of the owner.
    virtual GroupMenuFlags getMenuFlags() = 0;
    // Whether the selected group may be renamed now (the properties command); no side effects.
    virtual bool canEditSelectedGroup() const = 0;

protected:
    ~IGroupTreeOwner() = default;
};

namespace groupcmd {
enum : int {
    DeleteGroup = 32783,
    Properties = 32784,
    AddGroup = 32785,
    AddSubgroup = 32786,
    Find = 32870,
    Print = 32899,
};
}

class CTreeCtrlGroup : public CTreeBase {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 30;

    explicit CTreeCtrlGroup(QWidget* parent = nullptr);

    void setOwner(IGroupTreeOwner* owner) { m_owner = owner; }

    // The item pictures from bitmap 292 (16 x 15 each): closed folder, open folder, group, group
    // selected. Removes every item.
    void initImageList();
    // Rebuilds the tree from the database. 0; the read's 10 or 20 when no group could be read (the
    // tree then holds the root node alone).
    int loadGroups();
    // Inserts a group (display name: a typed "Безымянная" stays that text) beside (child false) or under the selected item, row first:
    // 0 done and selected; 1 a blank name (nothing done); 2 the database refused (message, no item).
    int addGroupItem(bool child, const std::string& displayName);
    // Deletes the selected group and every group below it with their rows, their students going to
    // the unnamed group. 0 done; 10 the database refused (message; nothing changes); 30 no group;
    // 70 one of them has a subgroup the tree does not show (nothing changes, nothing said).
    int deleteSelectedGroup();
    // 0 and the display name of the selected item's group; 1 (name unchanged) without one.
    int getSelectedGroupName(std::string& displayName) const;
    std::int64_t getGroupCreateTime(QTreeWidgetItem* item) const;
    void selectGroupById(int id);
    // 0 done; 1 a blank name (message 379, the editor opens again); 2 nothing stored (no group
    // bound, or the database refused: message).
    int renameGroupItem(const QString& newName, QTreeWidgetItem* item);

    bool isNameExists(const QString& name) override;

    // The name itself when free (no other item's name the database takes as the same, and not the
    // unnamed group's stored or display name), else name(1), name(2), ... the first that is free; renamed's
    // own name counts as free.
    QString makeUniqueName(const QString& name, const QTreeWidgetItem* renamed) const;

    // ---- what the tree holds ----
    QTreeWidgetItem* rootItem() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
    // Null when no group is bound to the item.
    const CGroup* groupOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemByName(const QString& displayName) const;
    std::size_t groupCount() const { return m_groupsByItem.size(); }
    // Which picture the item shows (0..3), -1 for none.
    int imageOf(const QTreeWidgetItem* item) const;
    // Editing in place is offered only where the properties command is.
    bool canEditInPlace(const QTreeWidgetItem* item) const;

    // ---- commands ----
    // Menu 133's first sub-menu cut to the tree's commands, grayed as the owner's flags say.
    QMenu* buildContextMenu(QWidget* parent);
    // False for a command the tree does not handle.
    bool runCommand(int id);
    // The properties dialog for the selected item; on OK its name goes to renameGroupItem.
    void OnGroupProperties();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    // The in-place editor opens again on the item whose name was refused, holding typed.
    void editAgain(QTreeWidgetItem* item, const QString& typed);
    QTreeWidgetItem* newItem(QTreeWidgetItem* parent, const QString& caption, int at);
    void setImages(QTreeWidgetItem* item, int normal, int selected);
    void bind(QTreeWidgetItem* item, const CGroup& group);
    void dbRefused();

    IGroupTreeOwner* m_owner = nullptr;
    std::map<const QTreeWidgetItem*, CGroup> m_groupsByItem;
    std::map<QString, QTreeWidgetItem*> m_itemsByName;
    std::array<QIcon, 4> m_images;
};

// Registers the tree's class name with the layout loader.
void registerGroupTreeControl();

// Said by every refusal that found the groups changed on another workstation (a group renamed,
// deleted or given subgroups meanwhile): each window that shows the groups reads them again, at
// once, also under the box or dialog that refused.
void groupsChangedElsewhere();
// listener runs at each such word while context lives.
void onGroupsChangedElsewhere(QObject* context, std::function<void()> listener);
