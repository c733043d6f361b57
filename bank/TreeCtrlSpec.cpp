/*
 * Shows specialities from the database as an editable tree and keeps their records beside the
 * items. Loading fills recordsByKod, and build inserts every record, parents before children.
 * recordsByItem holds the working copy for each item, which renames, edits and drops change;
 * itemsByKod maps codes back to items. OnSave writes every item in display order, while add and
 * edit save at once and then read the stored code back. forget must run before any item is
 * deleted, so the maps, the find position and the drag state let it go.
 */
#include "bank/TreeCtrlSpec.h"

#include "bank/SectionOrder.h"
#include "bank/AddSpeciality.h"
#include "bank/PropertSpec.h"
#include "bank/TreeCtrlBase.h"
#include "bank/TreeTexts.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "data/Speciality.h"
#include "data/Student.h"
#include "platform/core/Cp1251.h"
#include "platform/core/TextFormat.h"
#include "platform/core/TextOrder.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/FindDialog.h"
#include "shell/LangLibrary.h"
#include "shell/TextEntry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kSpecBitmap = 292;
// Role that keeps the Picture value beside the icon, so pictureOf can read it back.
constexpr int kPictureRole = Qt::UserRole + 1;

constexpr int kTextSpecHasChildren = 134;
constexpr int kTextNotFound = 185;
constexpr int kTextDeleteSpeciality = 351;
constexpr int kTextHasTickets = 352;
constexpr int kTextHasStudents = 353;
constexpr int kTextNewItem = 507;
constexpr int kTextUnnamed = 551;

// The commands the speciality tree keeps of the trees' menu, in the menu's order.
constexpr int kMenuCommands[] = {treecmd::AddSibling, treecmd::AddChild, treecmd::EditItem, treecmd::DeleteItem,
                                 treecmd::Find};

// The in-place editor: at most the full name's width; an accepted edit renames the record.
class SpecItemDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the tree, so Qt deletes it with the tree.
    explicit SpecItemDelegate(CTreeCtrlSpec* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    // Only line edits get the length limit; any other editor passes through unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            limitEntry(line, kRule);
        return editor;
    }
    // The model is never written directly. Accepted text goes through renameItem, so the record
    // and modified change with the caption; refused text leaves both untouched.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && !refuseEditedText(line, kRule, index))
            m_tree->renameItem(m_tree->itemFromIndex(index), line->text());
    }

private:
    // The in-place text has the same maximum as the properties dialog's full name.
    static constexpr EntryRule kRule{CPropertSpec::kMaxFullName, true};
    CTreeCtrlSpec* m_tree;
};

// With matchCase off, only the name is lowered under CP1251 rules, so the pattern must already be
// lower case; findNextMatch lowers it once before its loop.
bool containsText(const std::string& name, const std::string& pattern, bool matchCase)
{
    if (matchCase)
        return name.find(pattern) != std::string::npos;
    return cp1251ToLower(name).find(pattern) != std::string::npos;
}

}  // namespace

// ---- order and names ---------------------------------------------------------------------------

int compareSpecialityNames(std::string_view a, std::string_view b)
{
    // Three-way comparison used to sort siblings. An empty a gives -1 before any other test, so an
    // empty name sorts first.
    if (a.empty())
        return -1;
    if (b.empty())
        return 1;
    if (a == b)
        return 0;
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    unsigned char ca;
    unsigned char cb;
    if (i >= a.size()) {
        return 0;  // a is a prefix of b
    } else if (i >= b.size()) {
        ca = static_cast<unsigned char>(a[i]);
        cb = static_cast<unsigned char>(b.back());
    } else {
        // When atoiSaturated reads a nonzero number from both remainders, they compare
        // numerically. For example, "Group 9" against "Group 10" compares 9 with 10 and gives -1,
        // where a byte comparison would put "1" first.
        const int x = atoiSaturated(a.substr(i));
        const int y = atoiSaturated(b.substr(i));
        if (x != 0 && y != 0)
            return x == y ? 0 : (x > y ? 1 : -1);
        ca = static_cast<unsigned char>(a[i]);
        cb = static_cast<unsigned char>(b[i]);
    }
    // Bytes compare by their position in the section collation order. Bytes that share a position
    // tie, which gives 0.
    const int pa = sectionCollationPosition(ca);
    const int pb = sectionCollationPosition(cb);
    if (pa == pb)
        return 0;
    return pa < pb ? -1 : 1;
}

// Appends [1], [2] and so on until no taken name matches under case-insensitive CP1251 comparison,
// and returns base unchanged when it is free. For example, base "X" with "X" and "x[1]" taken
// gives "X[2]".
std::string uniqueSpecialityName(const std::string& base, const std::vector<std::string>& taken)
{
    auto isTaken = [&](const std::string& candidate) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const std::string& t) { return cp1251EqualNoCase(t, candidate); });
    };
    std::string candidate = base;
    for (int n = 1; isTaken(candidate); ++n)
        candidate = base + "[" + std::to_string(n) + "]";
    return candidate;
}

// ---- the control -------------------------------------------------------------------------------

CTreeCtrlSpec::CTreeCtrlSpec(QWidget* parent) : CTreeBase(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // The widget never sorts by itself: order comes from sortAll. Editing starts from the edit key
    // or a click on the selected item and goes through SpecItemDelegate. The 16×15 icon size
    // matches the frames cut in loadImages.
    setSortingEnabled(false);
    setExpandsOnDoubleClick(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new SpecItemDelegate(this));
    setIconSize(QSize(16, 15));
    // Folder pictures follow expansion only for items with children, so a leaf keeps its leaf
    // picture.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            showAsFolder(item, true);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            showAsFolder(item, false);
    });
}

CTreeCtrlSpec::~CTreeCtrlSpec()
{
    if (m_findDialog)
        delete m_findDialog.data();
}

// The strip holds 16×15 frames side by side. Icon 0 (leaf) uses frame 2, or frame 3 when selected;
// icon 1 (closed folder) uses frame 0; icon 2 (open folder) uses frame 1. If the strip is missing,
// the frames are null, QIcon ignores them and the icons stay null, so rebuild will try loading
// again.
void CTreeCtrlSpec::loadImages()
{
    const QPixmap strip = resourceSearch().bitmap(kSpecBitmap);
    auto frame = [&](int n) {
        return strip.isNull() ? QPixmap() : strip.copy(n * 16, 0, 16, 15);
    };
    // The icons are reset first, so a reload never adds pixmaps on top of old ones.
    for (int i = 0; i < 3; ++i)
        m_icons[i] = QIcon();
    m_icons[0].addPixmap(frame(2), QIcon::Normal);
    m_icons[0].addPixmap(frame(3), QIcon::Selected);
    m_icons[1].addPixmap(frame(0), QIcon::Normal);
    m_icons[1].addPixmap(frame(0), QIcon::Selected);
    m_icons[2].addPixmap(frame(1), QIcon::Normal);
    m_icons[2].addPixmap(frame(1), QIcon::Selected);
}

void CTreeCtrlSpec::showAsLeaf(QTreeWidgetItem* item)
{
    item->setIcon(0, m_icons[0]);
    item->setData(0, kPictureRole, int(Picture::Leaf));
}

void CTreeCtrlSpec::showAsFolder(QTreeWidgetItem* item, bool open)
{
    item->setIcon(0, m_icons[open ? 2 : 1]);
    item->setData(0, kPictureRole, int(open ? Picture::Open : Picture::Closed));
}

CTreeCtrlSpec::Picture CTreeCtrlSpec::pictureOf(const QTreeWidgetItem* item) const
{
    return item ? static_cast<Picture>(item->data(0, kPictureRole).toInt()) : Picture::None;
}

// The tree is rebuilt from whatever was loaded even when the load returns a nonzero code, which
// goes back to the caller.
int CTreeCtrlSpec::init()
{
    modified = false;
    loadImages();
    std::vector<CSpecRec> all;
    const int rc = loadLeafSpecialities(false, all);
    rebuild(all);
    return rc;
}

// Every map and the find position are cleared along with the widget, because they point at items
// that clear() deletes; build and a full sort follow.
void CTreeCtrlSpec::rebuild(const std::vector<CSpecRec>& records)
{
    if (m_icons[0].isNull())
        loadImages();
    clear();
    recordsByKod.clear();
    itemsByKod.clear();
    recordsByItem.clear();
    findPos = nullptr;
    resetDrag();
    build(records);
    sortAll();
}

// recordsByKod is filled completely first, so any parent can be found whatever the order of the
// records; with duplicate kods, emplace keeps the first. Insertion then runs in ascending kod
// order.
void CTreeCtrlSpec::build(const std::vector<CSpecRec>& records)
{
    for (const CSpecRec& r : records)
        recordsByKod.emplace(r.kod, r);
    std::vector<unsigned> inProgress;
    for (const auto& entry : recordsByKod)
        insertSpeciality(entry.first, inProgress);
}

// Recursive and memoised in itemsByKod, so a parent is created before its child. inProgress holds
// the chain of kods being inserted, and a parent already on it would make a cycle, so the child
// goes to the top level. Example: 3 has parent 5 and 5 has parent 3. Inserting 3 reaches 5, finds
// 3 in progress, so 5 becomes top level and 3 its child.
QTreeWidgetItem* CTreeCtrlSpec::insertSpeciality(unsigned kod, std::vector<unsigned>& inProgress)
{
    if (auto found = itemsByKod.find(kod); found != itemsByKod.end())
        return found->second;
    const auto rec = recordsByKod.find(kod);
    if (rec == recordsByKod.end())
        return nullptr;
    inProgress.push_back(kod);
    QTreeWidgetItem* parent = nullptr;
    const int parentKod = rec->second.parent_id;
    // A parent kod of 0 or below, or one without a record, leaves the item at the top level.
    if (parentKod > 0) {
        const unsigned pk = static_cast<unsigned>(parentKod);
        if (auto p = itemsByKod.find(pk); p != itemsByKod.end())
            parent = p->second;
        else if (recordsByKod.count(pk) &&
                 std::find(inProgress.begin(), inProgress.end(), pk) == inProgress.end())
            parent = insertSpeciality(pk, inProgress);  // a parent still being inserted: a cycle
    }
    inProgress.pop_back();
    // A parent getting its first child switches from the leaf picture to a folder that matches its
    // expansion.
    if (parent && parent->childCount() == 0)
        showAsFolder(parent, parent->isExpanded());
    auto* item = new QTreeWidgetItem;
    item->setText(0, toQString(rec->second.spec_fullname));
    item->setData(0, kKodRole, rec->second.kod);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    showAsLeaf(item);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    itemsByKod[kod] = item;
    // recordsByItem keeps its own copy, and later edits change that copy, not recordsByKod.
    recordsByItem[item] = rec->second;
    findPos = nullptr;
    return item;
}

// Sorts depth-first by compareSpecialityNames on the full names, with a stable merge so ties keep
// their order. Items without a record sort as empty names, that is first. When the order already
// matches, nothing is touched. Otherwise the children are taken out and re-added, which loses
// expansion and can move the current item, so both are recorded first and restored.
void CTreeCtrlSpec::sortChildrenOf(QTreeWidgetItem* parent)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->childCount() > 0)
            sortChildrenOf(parent->child(i));
    if (parent->childCount() < 2)
        return;
    QList<QTreeWidgetItem*> children;
    std::vector<bool> expanded;
    for (int i = 0; i < parent->childCount(); ++i)
        children << parent->child(i);
    for (QTreeWidgetItem* c : children)
        expanded.push_back(c->isExpanded());
    QTreeWidgetItem* current = currentItem();
    auto nameOf = [this](QTreeWidgetItem* item) {
        auto r = recordsByItem.find(item);
        return r == recordsByItem.end() ? std::string() : r->second.spec_fullname;
    };
    std::vector<QTreeWidgetItem*> sorted(children.begin(), children.end());
    stableMergeSort(sorted.begin(), sorted.end(), [&](QTreeWidgetItem* x, QTreeWidgetItem* y) {
        return compareSpecialityNames(nameOf(x), nameOf(y)) < 0;
    });
    if (std::equal(sorted.begin(), sorted.end(), children.begin()))
        return;
    std::map<QTreeWidgetItem*, bool> wasExpanded;
    for (int i = 0; i < children.size(); ++i)
        wasExpanded[children[i]] = expanded[i];
    parent->takeChildren();
    for (QTreeWidgetItem* c : sorted)
        parent->addChild(c);
    for (QTreeWidgetItem* c : sorted)
        c->setExpanded(wasExpanded[c]);
    if (current)
        setCurrentItem(current);
}

void CTreeCtrlSpec::sortAll()
{
    sortChildrenOf(invisibleRootItem());
}

// Pre-order walk with an explicit stack. Children are pushed in reverse so they come out top to
// bottom, giving the order of a fully expanded tree, with every parent before its children.
std::vector<QTreeWidgetItem*> CTreeCtrlSpec::itemsInOrder() const
{
    std::vector<QTreeWidgetItem*> out;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        out.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return out;
}

// Returns 0 both for items without a record and for records not yet given a kod.
int CTreeCtrlSpec::getSpecialityId(QTreeWidgetItem* item) const
{
    auto r = recordsByItem.find(item);
    return r == recordsByItem.end() ? 0 : static_cast<int>(r->second.kod);
}

// currentName holds the short name, not the caption. If the current item has no record, the
// previous value stays.
void CTreeCtrlSpec::onSelChanged()
{
    auto r = recordsByItem.find(currentItem());
    if (r != recordsByItem.end())
        currentName = toQString(r->second.speciality);
}

// Asks the database, not the tree, so names that are only unsaved in the tree are not counted.
// Case is ignored under CP1251 rules.
bool CTreeCtrlSpec::isNameExists(const QString& name)
{
    std::vector<CSpecRec> all;
    loadLeafSpecialities(false, all);
    const std::string wanted = fromQString(name);
    return std::any_of(all.begin(), all.end(),
                       [&](const CSpecRec& r) { return cp1251EqualNoCase(r.spec_fullname, wanted); });
}

// ---- save --------------------------------------------------------------------------------------

int CTreeCtrlSpec::OnSave()
{
    // An empty short name gets a unique name built from the unnamed text, checked against every
    // short name in the tree. That includes ones assigned earlier in this loop, since rec is a
    // reference into the map: two empty items become U and U[1], where U is the unnamed text. An
    // empty full name takes the unnamed text as it is.
    const std::string unnamed = loadDefaultName1251(kTextUnnamed);
    std::vector<CSpecRec> list;
    for (QTreeWidgetItem* item : itemsInOrder()) {
        auto r = recordsByItem.find(item);
        if (r == recordsByItem.end())
            continue;
        CSpecRec& rec = r->second;
        if (rec.speciality.empty()) {
            std::vector<std::string> taken;
            for (const auto& entry : recordsByItem)
                taken.push_back(entry.second.speciality);
            rec.speciality = uniqueSpecialityName(unnamed, taken);
        }
        if (rec.spec_fullname.empty()) {
            rec.spec_fullname = unnamed;
            item->setText(0, toQString(rec.spec_fullname));
        }
        list.push_back(rec);
    }
    const int result = saveSpecialities(list);
    // modified is cleared only on success. The result goes back to the caller, so add and edit
    // stop on a failed save.
    if (result == 0)
        modified = false;
    else
        langMessageBox(kTextSpecTreeNotSaved, MB_OK | MB_ICONERROR);
    return result;
}

// ---- delete ------------------------------------------------------------------------------------

void CTreeCtrlSpec::forget(QTreeWidgetItem* item)
{
    // Kod entries are erased only while they still point at this item, so another item holding the
    // same kod keeps its mapping.
    auto r = recordsByItem.find(item);
    if (r != recordsByItem.end()) {
        const unsigned kod = r->second.kod;
        auto k = itemsByKod.find(kod);
        if (k != itemsByKod.end() && k->second == item) {
            itemsByKod.erase(k);
            recordsByKod.erase(kod);
        }
        recordsByItem.erase(r);
    }
    if (findPos == item)
        findPos = nullptr;
    forgetDragItem(item);
}

void CTreeCtrlSpec::OnDelete()
{
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    // Children block the delete; then comes the user's confirmation, and then a stored record with
    // students or tickets is refused.
    if (item->childCount() > 0) {
        langMessageBox(kTextSpecHasChildren, MB_OK | MB_ICONQUESTION);
        return;
    }
    if (langMessageBox(kTextDeleteSpeciality, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int kod = getSpecialityId(item);
    if (kod > 0) {
        if (hasStudentsOfSpeciality(kod)) {
            langMessageBox(kTextHasStudents, MB_OK | MB_ICONERROR);
            return;
        }
        if (hasBiletsOfSpeciality(kod)) {
            langMessageBox(kTextHasTickets, MB_OK | MB_ICONERROR);
            return;
        }
    }
    // a record never stored has no row to delete
    const bool deleted = kod <= 0 || deleteSpeciality(static_cast<unsigned>(kod)) == 0;
    if (deleted) {
        QTreeWidgetItem* parent = item->parent();
        forget(item);
        delete item;
        // A parent left with no children goes back to the leaf picture.
        if (parent && parent->childCount() == 0)
            showAsLeaf(parent);
        modified = true;
    }
    // Save runs whether or not anything was deleted, writing the tree as it now stands.
    OnSave();
}

// ---- edit and add ------------------------------------------------------------------------------

void CTreeCtrlSpec::OnEditItem()
{
    // The edit goes into the record and is saved at once. A record with no kod yet gets its kod
    // after a successful save by looking up its short name, and is then entered in both kod maps.
    QTreeWidgetItem* item = currentItem();
    auto r = recordsByItem.find(item);
    if (r == recordsByItem.end())
        return;
    CPropertSpec dialog(recordsByItem, item, this);
    dialog.shortName = toQString(r->second.speciality);
    dialog.fullName = toQString(r->second.spec_fullname);
    if (dialog.DoModal() != IDOK)
        return;
    CSpecRec& rec = recordsByItem[item];
    rec.speciality = fromQString(dialog.shortName);
    rec.spec_fullname = fromQString(dialog.fullName);
    item->setText(0, dialog.fullName);
    if (OnSave() != 0)
        return;
    if (rec.kod == 0) {
        CSpecRec found;
        if (findSpecialityByName(rec.speciality, found) == 0) {
            rec.kod = found.kod;
            item->setData(0, kKodRole, found.kod);
            itemsByKod[found.kod] = item;
            recordsByKod[found.kod] = rec;
        }
    }
    currentName = dialog.shortName;
}

// Inserts a placeholder item after the selection, or as the selection's last child, selects it and
// opens the properties dialog on it. Cancel removes only the new item and restores modified and
// the selection. OK saves everything, reloads the tree from the database and selects the new row,
// found by its short name.
void CTreeCtrlSpec::OnAdd(bool child)
{
    QTreeWidgetItem* selected = currentItem();
    QTreeWidgetItem* parent = child ? selected : (selected ? selected->parent() : nullptr);
    CSpecRec rec;
    rec.spec_fullname = loadDefaultName1251(kTextNewItem);
    auto p = recordsByItem.find(parent);
    // A parent_id of 0 means top level, which insertSpeciality also treats as having no parent.
    rec.parent_id = p != recordsByItem.end() ? static_cast<int>(p->second.kod) : 0;
    // Remembered so that a cancel can turn the selection back into a leaf.
    const bool hadNoChildren = child && selected && selected->childCount() == 0;
    if (hadNoChildren) {
        showAsFolder(selected, false);
        selected->setExpanded(false);
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, toQString(rec.spec_fullname));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    showAsLeaf(item);
    if (child && selected) {
        selected->addChild(item);
        selected->setExpanded(true);
    } else if (parent) {
        // The new item goes right after the selected sibling.
        parent->insertChild(parent->indexOfChild(selected) + 1, item);
    } else {
        // At the top level the new item goes after the selection, or at the end when nothing is
        // selected.
        insertTopLevelItem(selected ? indexOfTopLevelItem(selected) + 1 : topLevelItemCount(), item);
    }
    recordsByItem[item] = rec;
    // modified is saved so that a cancel restores it exactly.
    const bool wasModified = modified;
    modified = true;
    setCurrentItem(item);
    viewport()->update();

    CPropertSpec dialog(recordsByItem, item, this);
    if (dialog.DoModal() != IDOK) {
        // only the new item goes: unsaved renames and moves stay
        forget(item);
        delete item;
        if (hadNoChildren && selected->childCount() == 0)
            showAsLeaf(selected);
        modified = wasModified;
        if (selected)
            setCurrentItem(selected);
        viewport()->update();
        return;
    }
    CSpecRec& stored = recordsByItem[item];
    stored.speciality = fromQString(dialog.shortName);
    stored.spec_fullname = fromQString(dialog.fullName);
    item->setText(0, dialog.fullName);
    if (OnSave() != 0)
        return;  // the records stay as they are, modified with them
    CSpecRec found;
    unsigned newKod = 0;
    if (findSpecialityByName(stored.speciality, found) == 0)
        newKod = found.kod;
    currentName = dialog.shortName;
    emit specialityAdded();

    // The reload replaces every item, so the item and record references above are not used past
    // this point. The new row is found again through newKod; if the lookup failed, nothing is
    // selected.
    std::vector<CSpecRec> all;
    loadLeafSpecialities(false, all);
    rebuild(all);
    if (auto it = itemsByKod.find(newKod); it != itemsByKod.end()) {
        expandToRoot(it->second);
        setCurrentItem(it->second);
    }
}

// Returns false on cancel. Otherwise it copies the dialog's speciality names from the database
// into the tree and re-reads the top-level captions.
bool CTreeCtrlSpec::editSpeciality()
{
    CAddSpeciality dialog;
    if (dialog.DoModal() != IDOK)
        return false;
    refreshFromStore(dialog.speciality.kod);
    auto r = recordsByItem.find(currentItem());
    if (r != recordsByItem.end())
        currentName = toQString(r->second.speciality);
    reloadTopLevelCaptions();
    return true;
}

// Copies only the two names from the stored row into both maps and the caption. A kod of 0, a
// failed lookup or a kod with no item changes nothing. modified is not set, since the names come
// from the database.
void CTreeCtrlSpec::refreshFromStore(unsigned kod)
{
    CSpecRec stored;
    if (kod == 0 || findSpecialityByKod(static_cast<int>(kod), stored) != 0)
        return;
    auto it = itemsByKod.find(kod);
    if (it == itemsByKod.end())
        return;
    auto r = recordsByItem.find(it->second);
    if (r != recordsByItem.end()) {
        r->second.speciality = stored.speciality;
        r->second.spec_fullname = stored.spec_fullname;
    }
    auto k = recordsByKod.find(kod);
    if (k != recordsByKod.end()) {
        k->second.speciality = stored.speciality;
        k->second.spec_fullname = stored.spec_fullname;
    }
    it->second->setText(0, toQString(stored.spec_fullname));
}

// A failed load changes nothing. Only top-level items are refreshed, matched on the kod in
// kKodRole, which reads as 0 on an item that never had one set.
void CTreeCtrlSpec::reloadTopLevelCaptions()
{
    std::vector<CSpecRec> all;
    if (loadLeafSpecialities(false, all) != 0)
        return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const unsigned kod = item->data(0, kKodRole).toUInt();
        for (const CSpecRec& r : all)
            if (r.kod == kod)
                item->setText(0, toQString(r.spec_fullname));
    }
    viewport()->update();
}

// ---- rename in place ---------------------------------------------------------------------------

void CTreeCtrlSpec::renameItem(QTreeWidgetItem* item, const QString& text)
{
    // The caption is set from the converted string, so it shows the text as the record stores it.
    // Nothing is written to the database; modified marks the tree for a later OnSave.
    auto r = recordsByItem.find(item);
    if (r == recordsByItem.end())
        return;
    r->second.spec_fullname = fromQString(text);
    item->setText(0, toQString(r->second.spec_fullname));
    modified = true;
}

// ---- find --------------------------------------------------------------------------------------

void CTreeCtrlSpec::OnFind()
{
    // One dialog per tree; a second request raises and activates it. Whole-word matching is turned
    // off, since the search here only matches substrings.
    if (m_findDialog) {
        m_findDialog->raise();
        m_findDialog->activateWindow();
        return;
    }
    m_findDialog = new CFindDialog(this, QString(), true,
                                   CFindDialog::DisableDirection | CFindDialog::DisableWholeWord);
    connect(m_findDialog, &CFindDialog::findNext, this, &CTreeCtrlSpec::onFindNext);
    m_findDialog->show();
}

// Continues with the item after findPos in display order, matching the full name or the short name
// as substrings. If findPos is no longer in the tree, the search starts from the top. With no
// further match findPos is cleared, so the next press starts from the top again.
QTreeWidgetItem* CTreeCtrlSpec::findNextMatch(const std::string& text, bool matchCase)
{
    const std::string pattern = matchCase ? text : cp1251ToLower(text);
    const std::vector<QTreeWidgetItem*> order = itemsInOrder();
    size_t start = 0;
    if (findPos) {
        auto at = std::find(order.begin(), order.end(), findPos);
        start = at == order.end() ? 0 : static_cast<size_t>(at - order.begin()) + 1;
    }
    for (size_t i = start; i < order.size(); ++i) {
        auto r = recordsByItem.find(order[i]);
        if (r == recordsByItem.end())
            continue;
        if (containsText(r->second.spec_fullname, pattern, matchCase) ||
            containsText(r->second.speciality, pattern, matchCase)) {
            findPos = order[i];
            return order[i];
        }
    }
    findPos = nullptr;
    return nullptr;
}

void CTreeCtrlSpec::onFindNext()
{
    if (!m_findDialog)
        return;
    QTreeWidgetItem* found = findNextMatch(fromQString(m_findDialog->findString()), m_findDialog->matchCase());
    if (found)
        setCurrentItem(found);
    else
        messageBox(kTextNotFound, MB_OK);
}

// ---- drag and drop -----------------------------------------------------------------------------

bool CTreeCtrlSpec::canDrop(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    // Dropping an item onto itself or anywhere in its own subtree is refused, found by walking up
    // from the target.
    if (!source || !target)
        return false;
    for (QTreeWidgetItem* up = target; up; up = up->parent())
        if (up == source)
            return false;
    return true;
}

// Moves by rebuilding. The source's parent_id becomes the target's kod, and every item of the
// subtree has its record copied and is forgotten. The source is then deleted, which deletes its
// children too. build re-creates them from the copies, appending after the target's existing
// children without sorting.
bool CTreeCtrlSpec::dropOn(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    if (!canDrop(source, target) || !recordsByItem.count(source))
        return false;
    QTreeWidgetItem* oldParent = source->parent();
    recordsByItem[source].parent_id = getSpecialityId(target);
    std::vector<QTreeWidgetItem*> moved;
    std::vector<QTreeWidgetItem*> stack{source};
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        moved.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    std::vector<CSpecRec> copied;
    for (QTreeWidgetItem* item : moved) {
        auto r = recordsByItem.find(item);
        if (r != recordsByItem.end())
            copied.push_back(r->second);
        forget(item);
    }
    delete source;
    build(copied);
    findPos = nullptr;
    // An old parent left with no children goes back to a collapsed leaf.
    if (oldParent && oldParent->childCount() == 0) {
        showAsLeaf(oldParent);
        oldParent->setExpanded(false);
    }
    modified = true;
    return true;
}

QTreeWidgetItem* CTreeCtrlSpec::hitItem(const QPoint& pos) const
{
    // itemAt matches the whole row; only points inside the item's own rectangle count as a hit.
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return nullptr;
    return visualItemRect(item).contains(pos) ? item : nullptr;
}

// A left double-click on an item selects it and emits openRequested; anywhere else the base class
// handles it. Expand on double-click is off.
void CTreeCtrlSpec::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = hitItem(event->position().toPoint())) {
            setCurrentItem(item);
            emit openRequested();
            return;
        }
    }
    CTreeBase::mouseDoubleClickEvent(event);
}

// ---- menu --------------------------------------------------------------------------------------

bool CTreeCtrlSpec::runCommand(int id)
{
    // Any id in the switch runs directly, without an enablement check; an unknown id returns
    // false.
    switch (id) {
    case treecmd::DeleteItem: OnDelete(); break;
    case treecmd::EditItem: OnEditItem(); break;
    case treecmd::AddSibling: OnAdd(false); break;
    case treecmd::AddChild: OnAdd(true); break;
    case treecmd::SaveTree: OnSave(); break;
    case treecmd::Find:
    case treecmd::FindKey: OnFind(); break;
    default: return false;
    }
    return true;
}

QMenu* CTreeCtrlSpec::buildContextMenu(QWidget* parent)
{
    // There is no menu without a logged-in instructor. The filter keeps only the commands listed
    // in kMenuCommands.
    if (!instructorLoggedIn())
        return nullptr;
    return sharedTreeMenu(
        parent,
        [](int command) {
            return std::find(std::begin(kMenuCommands), std::end(kMenuCommands), command) != std::end(kMenuCommands);
        },
        false);
}

void CTreeCtrlSpec::contextMenuEvent(QContextMenuEvent* event)
{
    if (const int id = execContextMenu(event, hitItem(viewport()->mapFromGlobal(event->globalPos())), [this] { return buildContextMenu(this); }))
        runCommand(id);
}

void registerSpecTreeControl()
{
    // Registers the factory once under the class name; later calls do nothing.
    if (!isControlClassRegistered(QStringLiteral("CTreeCtrlSpec")))
        registerControlClass(QStringLiteral("CTreeCtrlSpec"), [](QWidget* parent) { return new CTreeCtrlSpec(parent); });
}
