#include "exam/GroupTree.h"

#include "data/ResultCode.h"
#include "exam/GropPropDlg.h"
#include "platform/core/Cp1251.h"
#include "platform/core/TextOrder.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/TextEntry.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int kGroupBitmap = 292;
constexpr int kTreeMenu = 133;
constexpr int kTextBlankName = 379;
constexpr int kTextAllStudents = 552;
constexpr int kTextNothingStored = 2601;
constexpr int kTextGroupParentGone = 3451;  // %1% the group deleted meanwhile
constexpr int kImageRole = Qt::UserRole + 10;

// Trailing blanks are not part of a group's name (the database ignores them anyway).
std::string trimmedRight(std::string name)
{
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The in-place editor: 30 characters, a longer stored name shown whole; its text goes to
// renameGroupItem (which refuses what 1251 cannot hold and a changed name over the limit), never
// to the model.
class GroupNameDelegate : public QStyledItemDelegate {
public:
    explicit GroupNameDelegate(CTreeCtrlGroup* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        limitEntry(edit, {CTreeCtrlGroup::kMaxNameLength, true});
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            showEntryText(edit, index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        if (!edit || !item)
            return;
        const QString text = edit->text();
        // after the editor has closed: a refused name opens it again
        QMetaObject::invokeMethod(
            m_tree,
            [tree = m_tree, text, item] {
                if (tree->groupOf(item))
                    tree->renameGroupItem(text, item);
            },
            Qt::QueuedConnection);
    }

private:
    CTreeCtrlGroup* m_tree;
};

}  // namespace

CTreeCtrlGroup::CTreeCtrlGroup(QWidget* parent) : CTreeBase(parent)
{
    setHeaderHidden(true);
    // a group's long name shows whole ("Группа повышения квалифик..." was cut): the column is as
    // wide as the names, and the tree scrolls sideways when they are wider than it
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setItemDelegate(new GroupNameDelegate(this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            setImages(item, 1, 1);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            setImages(item, 0, 0);
    });
}

void CTreeCtrlGroup::initImageList()
{
    const QPixmap strip = resourceSearch().bitmap(kGroupBitmap);
    const QSize size(16, 15);
    for (int i = 0; i < 4; ++i) {
        QPixmap tile = strip.isNull() ? QPixmap() : strip.copy(i * size.width(), 0, size.width(), size.height());
        if (!tile.isNull()) {
            tile.setMask(tile.createMaskFromColor(Qt::white));
        }
        m_images[i] = QIcon(tile);
    }
    setIconSize(size);
    clear();
    m_groupsByItem.clear();
    m_itemsByName.clear();
}

void CTreeCtrlGroup::setImages(QTreeWidgetItem* item, int normal, int selected)
{
    (void)selected;  // the selected picture is the normal one's neighbour in Qt's own drawing
    item->setData(0, kImageRole, normal);
    if (normal >= 0 && normal < int(m_images.size()))
        item->setIcon(0, m_images[normal]);
}

int CTreeCtrlGroup::imageOf(const QTreeWidgetItem* item) const
{
    const QVariant v = item ? item->data(0, kImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

const CGroup* CTreeCtrlGroup::groupOf(const QTreeWidgetItem* item) const
{
    const auto it = m_groupsByItem.find(item);
    return it == m_groupsByItem.end() ? nullptr : &it->second;
}

QTreeWidgetItem* CTreeCtrlGroup::itemByName(const QString& displayName) const
{
    const auto it = m_itemsByName.find(displayName);
    return it == m_itemsByName.end() ? nullptr : it->second;
}

bool CTreeCtrlGroup::isNameExists(const QString&)
{
    return false;  // names are made unique by the tree itself
}

void CTreeCtrlGroup::bind(QTreeWidgetItem* item, const CGroup& group)
{
    m_groupsByItem[item] = group;
    m_itemsByName[item->text(0)] = item;
}

QTreeWidgetItem* CTreeCtrlGroup::newItem(QTreeWidgetItem* parent, const QString& caption, int at)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, caption);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setImages(item, 2, 3);
    if (at < 0)
        parent->addChild(item);
    else
        parent->insertChild(at, item);
    if (parent->childCount() == 1)
        setImages(parent, 0, 0);
    return item;
}

int CTreeCtrlGroup::loadGroups()
{
    clear();
    m_groupsByItem.clear();
    m_itemsByName.clear();

    std::vector<CGroup> groups;
    int rc = loadGroupObjects(groups);
    if (rc != 0) {
        // one failed read must not duplicate groups: read again first
        groups.clear();
        rc = loadGroupObjects(groups);
    }
    if (rc != 0) {
        groups.clear();
        std::vector<std::string> names;
        loadStudentGroupNames(names);
        for (const std::string& stored : names) {
            CGroupRec found;
            if (findGroupByName(stored, found) != 0)
                continue;  // whether it exists is unknown: insert nothing
            if (found.id == 0) {
                found.name = stored;
                found.parentId = 0;
                found.id = insertGroup(found);
                if (found.id == 0)
                    continue;
                findGroupByName(stored, found);
            }
            found.name = toDisplayGroupName(found.name);
            groups.emplace_back(found);
        }
    }

    std::stable_sort(groups.begin(), groups.end(),
                     [](const CGroup& a, const CGroup& b) { return textTokensLess(a.getName(), b.getName()); });
    const std::string unnamed = toDisplayGroupName(unnamedGroupStoredName());
    const auto first = std::find_if(groups.begin(), groups.end(),
                                    [&](const CGroup& g) { return cp1251EqualNoCase(g.getName(), unnamed); });
    if (first != groups.end())
        std::rotate(groups.begin(), first, first + 1);

    // fill: the root node, then every group under its parent's item, parents first
    auto* root = new QTreeWidgetItem;
    root->setText(0, loadLangString(kTextAllStudents));
    addTopLevelItem(root);
    setImages(root, 0, 0);
    m_itemsByName[root->text(0)] = root;

    std::map<int, std::size_t> indexById;
    for (std::size_t i = 0; i < groups.size(); ++i)
        indexById.emplace(groups[i].getId(), i);
    std::map<int, QTreeWidgetItem*> itemById;
    std::vector<int> state(groups.size(), 0);  // 0 not placed, 1 being placed, 2 placed
    std::function<QTreeWidgetItem*(std::size_t)> place = [&](std::size_t i) -> QTreeWidgetItem* {
        if (state[i] == 2)
            return itemById[groups[i].getId()];
        QTreeWidgetItem* parent = root;
        const auto p = indexById.find(groups[i].getParentId());
        state[i] = 1;
        if (groups[i].getParentId() != 0 && p != indexById.end() && state[p->second] != 1)
            parent = place(p->second);  // a parent cycle ends under the root node
        QTreeWidgetItem* item = newItem(parent, toQString(groups[i].getName()), -1);
        bind(item, groups[i]);
        itemById[groups[i].getId()] = item;
        state[i] = 2;
        return item;
    };
    // parents are placed when first needed, so siblings keep the list's order
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (state[i] == 0)
            place(i);
    return groups.empty() ? rc : 0;
}

QString CTreeCtrlGroup::makeUniqueName(const QString& name, const QTreeWidgetItem* renamed) const
{
    const std::string unnamedStored = unnamedGroupStoredName();
    const std::string unnamedShown = unnamedGroupDisplayName();
    auto taken = [&](const QString& candidate) {
        const std::string bytes = trimmedRight(fromQString(candidate));
        // both names of the unnamed group stand for it, whether or not the tree shows it
        if (cp1251EqualNoCase(bytes, unnamedStored) || cp1251EqualNoCase(bytes, unnamedShown))
            return true;
        for (const auto& [shown, item] : m_itemsByName)
            if (item != renamed && cp1251EqualNoCase(trimmedRight(fromQString(shown)), bytes))
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = name + QStringLiteral("(%1)").arg(n);
        if (!taken(candidate))
            return candidate;
    }
}

void CTreeCtrlGroup::dbRefused()
{
    langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);
}

int CTreeCtrlGroup::addGroupItem(bool child, const std::string& displayName)
{
    const QString requested = toQString(trimmedRight(displayName));
    if (isBlank(requested))
        return 1;
    QTreeWidgetItem* selected = currentItem();
    if (!selected)
        selected = rootItem();
    if (!selected)
        return 2;
    QTreeWidgetItem* parent = child ? selected : selected->parent();
    if (!parent)
        parent = rootItem();  // beside the root node there is nothing: under it
    const QString name = makeUniqueName(requested, nullptr);

    // the row first: no item for a group the database does not hold
    CGroupRec rec;
    rec.name = fromQString(name);  // never either name of the unnamed group: stored as it stands
    const CGroup* parentGroup = groupOf(parent);
    rec.parentId = parentGroup ? parentGroup->getId() : 0;
    int stored = 0;
    rec.id = insertGroup(rec, &stored);
    if (rec.id == 0 && stored == RC_NOT_FOUND) {
        // the parent was deleted at another workstation: every window shows the groups as they are
        messageBox(formatLangText(loadLangString(kTextGroupParentGone), parent->text(0)), MB_OK | MB_ICONERROR);
        groupsChangedElsewhere();
        return 2;
    }
    if (rec.id == 0) {
        dbRefused();
        return 2;
    }
    std::vector<CGroupRec> all;
    loadAllGroups(all);
    for (const CGroupRec& r : all)
        if (r.id == rec.id)
            rec.createTime = r.createTime;

    // sorted: before the first sibling greater under the 1251 order without regard to case
    const std::string bytes = fromQString(name);
    int at = 0;
    while (at < parent->childCount() && cp1251CompareNoCase(fromQString(parent->child(at)->text(0)), bytes) <= 0)
        ++at;
    if (child && parent->childCount() == 0)
        parent->setExpanded(false);
    QTreeWidgetItem* item = newItem(parent, name, at);
    bind(item, CGroup(rec));
    parent->setExpanded(true);
    setCurrentItem(item);
    return 0;
}

void CTreeCtrlGroup::editAgain(QTreeWidgetItem* item, const QString& typed)
{
    setCurrentItem(item);
    // through the event queue: the editor that was refused may still be closing; it opens with
    // what was typed, for the user to correct it
    QMetaObject::invokeMethod(
        this,
        [this, item, typed] {
            if (groupOf(item))
                editAgainWith(this, indexFromItem(item), typed);
        },
        Qt::QueuedConnection);
}

int CTreeCtrlGroup::renameGroupItem(const QString& newName, QTreeWidgetItem* item)
{
    if (!item)
        return 2;
    // left as it stands: nothing to store, also for a name longer than the limit stored before it
    if (newName == item->text(0) && groupOf(item))
        return 0;
    // named as the field a dialog's refusal names: the tree's label stands for the in-place editor
    if (const QString problem = entryProblemText(newName, {kMaxNameLength, true}); !problem.isEmpty()) {
        messageBox(namedFieldText(*this, problem), MB_OK | MB_ICONWARNING);
        editAgain(item, newName);
        return 1;
    }
    const QString requested = toQString(trimmedRight(fromQString(newName)));
    if (isBlank(requested)) {
        langMessageBox(kTextBlankName, MB_OK | MB_ICONINFORMATION);
        editAgain(item, newName);
        return 1;
    }
    const auto bound = m_groupsByItem.find(item);
    if (bound == m_groupsByItem.end())
        return 2;  // only groups have names to store
    const QString name = makeUniqueName(requested, item);
    const std::string newStored = fromQString(name);
    if (newStored != bound->second.getStoredName()) {
        if (renameGroupWithMembers(bound->second.getId(), newStored) != 0) {
            dbRefused();
            return 2;
        }
        // the object follows the stored row: rename a copy so a failure could not touch it
        CGroupRec rec;
        bound->second.getInfo(rec);
        rec.name = newStored;
        bound->second = CGroup(rec);
    }
    const auto old = m_itemsByName.find(item->text(0));
    if (old != m_itemsByName.end() && old->second == item)
        m_itemsByName.erase(old);
    m_itemsByName[name] = item;
    item->setText(0, name);
    // the owner recomputes the state and the member list
    setCurrentItem(rootItem());
    setCurrentItem(item);
    return 0;
}

int CTreeCtrlGroup::deleteSelectedGroup()
{
    QTreeWidgetItem* selected = currentItem();
    if (!selected || !groupOf(selected))
        return 30;
    std::vector<QTreeWidgetItem*> collected;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
        collected.push_back(item);
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i));
    };
    collect(selected);
    std::vector<CGroupRec> rows;
    for (QTreeWidgetItem* item : collected)
        if (const CGroup* g = groupOf(item)) {
            CGroupRec rec;
            g->getInfo(rec);
            rec.name = g->getStoredName();
            rows.push_back(rec);
        }
    if (const int rc = deleteGroupsMovingMembers(rows); rc != 0) {
        if (rc == RC_NOT_ALLOWED)
            return rc;  // a subgroup came meanwhile: the owner says so and reads the groups again
        dbRefused();
        return 10;
    }
    for (QTreeWidgetItem* item : collected) {
        m_groupsByItem.erase(item);
        const auto named = m_itemsByName.find(item->text(0));
        if (named != m_itemsByName.end() && named->second == item)
            m_itemsByName.erase(named);
    }
    // a live item takes the selection: the next sibling, else the previous one, else the parent
    QTreeWidgetItem* parent = selected->parent();
    QTreeWidgetItem* next = nullptr;
    if (parent) {
        const int index = parent->indexOfChild(selected);
        if (index + 1 < parent->childCount())
            next = parent->child(index + 1);
        else if (index > 0)
            next = parent->child(index - 1);
        else
            next = parent;
    }
    setCurrentItem(next ? next : rootItem());
    delete selected;
    if (parent && parent->childCount() == 0)
        setImages(parent, 2, 3);
    return 0;
}

int CTreeCtrlGroup::getSelectedGroupName(std::string& displayName) const
{
    const CGroup* g = groupOf(currentItem());
    if (!g)
        return 1;
    displayName = g->getName();
    return 0;
}

std::int64_t CTreeCtrlGroup::getGroupCreateTime(QTreeWidgetItem* item) const
{
    const CGroup* g = groupOf(item);
    return g ? g->getCreateTime() : 0;
}

void CTreeCtrlGroup::selectGroupById(int id)
{
    for (const auto& [item, group] : m_groupsByItem)
        if (group.getId() == id) {
            setCurrentItem(const_cast<QTreeWidgetItem*>(item));
            return;
        }
}

bool CTreeCtrlGroup::canEditInPlace(const QTreeWidgetItem* item) const
{
    const CGroup* g = groupOf(item);
    if (!g || g->getStoredName() == unnamedGroupStoredName())
        return false;
    return m_owner && item == currentItem() && m_owner->canEditSelectedGroup();
}

bool CTreeCtrlGroup::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // only a real edit asks; the view also calls this on every selection and click
    if (trigger == AllEditTriggers || (trigger & editTriggers())) {
        if (!canEditInPlace(itemFromIndex(index)))
            return false;
    }
    return CTreeBase::edit(index, trigger, event);
}

QMenu* CTreeCtrlGroup::buildContextMenu(QWidget* parent)
{
    // the shared menu cut to the tree's own commands, in their order there
    static const int kOwn[] = {groupcmd::AddGroup, groupcmd::AddSubgroup, groupcmd::Properties, groupcmd::DeleteGroup,
                               groupcmd::Find,     groupcmd::Print};
    QMenu* menu = sharedTreeMenu(parent, [](int command) {
        return std::find(std::begin(kOwn), std::end(kOwn), command) != std::end(kOwn);
    });
    if (!menu)
        return nullptr;
    const GroupMenuFlags flags = m_owner ? m_owner->getMenuFlags() : GroupMenuFlags();
    for (QAction* action : menu->actions()) {
        switch (action->data().toInt()) {
        case groupcmd::AddGroup: action->setEnabled(flags.canAddGroup); break;
        case groupcmd::AddSubgroup: action->setEnabled(flags.canAddSubgroup); break;
        case groupcmd::Properties: action->setEnabled(flags.canEditGroup); break;
        case groupcmd::DeleteGroup: action->setEnabled(flags.canDeleteGroup); break;
        case groupcmd::Find: action->setEnabled(false); break;
        default: break;
        }
    }
    return menu;
}

void CTreeCtrlGroup::contextMenuEvent(QContextMenuEvent* event)
{
    if (const int id = execContextMenu(event, itemAt(viewport()->mapFromGlobal(event->globalPos())), [this] { return buildContextMenu(this); }))
        runCommand(id);
}

bool CTreeCtrlGroup::runCommand(int id)
{
    switch (id) {
    case groupcmd::AddGroup:
        if (m_owner)
            m_owner->newGroup(false);
        return true;
    case groupcmd::AddSubgroup:
        if (m_owner)
            m_owner->newGroup(true);
        return true;
    case groupcmd::Properties:
        OnGroupProperties();
        return true;
    case groupcmd::DeleteGroup:
        if (m_owner)
            m_owner->onDeleteGroupCommand();
        return true;
    case groupcmd::Print:
        if (m_owner)
            m_owner->printMembers();
        return true;
    case groupcmd::Find:
        return true;
    default:
        return false;
    }
}

void CTreeCtrlGroup::OnGroupProperties()
{
    QTreeWidgetItem* item = currentItem();
    CGroupRec rec;
    if (const CGroup* g = groupOf(item))
        g->getInfo(rec);
    CGropPropDlg dialog(rec, this);
    if (groupOf(item))
        dialog.store = [this, item](const QString& name) { return renameGroupItem(name, item); };
    dialog.DoModal();
}

namespace {

struct GroupsListener {
    QPointer<QObject> context;
    std::function<void()> listener;
};

std::vector<GroupsListener>& groupsListeners()
{
    static std::vector<GroupsListener> listeners;
    return listeners;
}

}  // namespace

void groupsChangedElsewhere()
{
    std::vector<GroupsListener>& all = groupsListeners();
    all.erase(std::remove_if(all.begin(), all.end(), [](const GroupsListener& l) { return l.context.isNull(); }),
              all.end());
    // a listener may add another: call a copy
    const std::vector<GroupsListener> now = all;
    for (const GroupsListener& l : now)
        if (l.context)
            l.listener();
}

void onGroupsChangedElsewhere(QObject* context, std::function<void()> listener)
{
    if (context && listener)
        groupsListeners().push_back({context, std::move(listener)});
}

void registerGroupTreeControl()
{
    if (!isControlClassRegistered(QStringLiteral("CTreeCtrlGroup")))
        registerControlClass(QStringLiteral("CTreeCtrlGroup"), [](QWidget* parent) { return new CTreeCtrlGroup(parent); });
}
