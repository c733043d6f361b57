/*
 * Shows the question bank's section records, held in a CTreeFile, as a QTreeWidget and keeps the
 * two bound through each item's handle. A load reads the sections, applies a speciality's checked
 * sections and a ticket's selections to the records, then builds the control items and their
 * captions from those records. Clicks, the space key and drops change the records first and then
 * redraw captions and marks from them. m_levelParents is shared scratch state for rebuilding a
 * subtree from a pre-order list, and it is reset before each rebuild. initImageLists must run
 * before items get icons, and the list must be filled before refreshTree builds the items.
 */
#include "bank/TreeCtrlBase.h"

#include "bank/SectionOrder.h"
#include "bank/TreeItemDialog.h"
#include "bank/TreeTexts.h"
#include "data/Card.h"
#include "data/Instructor.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "data/TextSearch.h"
#include "platform/core/Cp1251.h"
#include "platform/core/TextOrder.h"
#include "platform/core/TraceLog.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "shell/DbReconnect.h"
#include "shell/FindDialog.h"
#include "shell/LangLibrary.h"
#include "shell/VEZFileDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// The delegate's option set-up, reachable for the check box's hit test.
class TreeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;
};

// Upper bound for a subtree's question count when addQuestions adds to it; the sum is formed in
// long long so it cannot overflow int before the cap applies.
constexpr int kMaxCount = 1 << 30;

// Our items: Qt never toggles their check boxes by itself.
QTreeWidgetItem* newItem()
{
    auto* item = new QTreeWidgetItem;
    // Qt::ItemIsUserCheckable is left out, so Qt's own press handling never flips the indicator;
    // setCheckState still makes it visible.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

CTreeCtrlBase::CTreeCtrlBase(QWidget* parent) : CTreeBase(parent)
{
    // The subclass only exposes initStyleOption, which hitItem needs to find the check box as the
    // style draws it.
    setItemDelegate(new TreeItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setExpandsOnDoubleClick(true);
    setRootIsDecorated(true);
}

CTreeCtrlBase::~CTreeCtrlBase()
{
    // m_findDialog is a QPointer, so it is null once the dialog has been destroyed elsewhere.
    if (m_findDialog)
        m_findDialog->close();
}

// ---- filling ----------------------------------------------------------------------------------

void CTreeCtrlBase::initImageLists()
{
    // The strip holds four 28×21 tiles side by side; tile i starts at x = i × 28, so tile 2 starts
    // at x 56. A missing bitmap gives empty icons instead of failing.
    const QPixmap strip = resourceSearch().bitmap(kTreeBitmap);
    const QSize size(28, 21);
    for (int i = 0; i < 4; ++i) {
        QPixmap tile = strip.isNull() ? QPixmap() : strip.copy(i * size.width(), 0, size.width(), size.height());
        m_images[i] = QIcon(tile);
    }
    setIconSize(size);
    // an item's two icons made once: a tree of thousands of items would make them for each
    for (int marked = 0; marked < 2; ++marked) {
        // Marked items use tiles 0 and 1 and unmarked items use tiles 2 and 3. The second tile of
        // each pair is the picture shown while the item is selected.
        const int first = marked ? 0 : 2;
        QIcon icon;
        icon.addPixmap(m_images[first].pixmap(size), QIcon::Normal);
        icon.addPixmap(m_images[first + 1].pixmap(size), QIcon::Selected);
        m_itemIcons[marked] = icon;
    }
    // setImages does nothing until this is set, so items made earlier get no icon.
    m_imagesLoaded = true;
}

void CTreeCtrlBase::fillFromSections(const std::vector<CRazdelRec>& sections)
{
    // clear() deletes every control item, so the list is emptied too; otherwise its records would
    // keep handles to deleted items.
    clear();
    m_items.clear();
    m_levelParents.fill(nullptr);
    std::vector<CTreeItem> rows;
    rows.reserve(sections.size());
    for (const CRazdelRec& s : sections) {
        // Stored levels run 0..kMaxTreeLevel-1 and become list levels 1..kMaxTreeLevel, so
        // tree_lvl 0 is a top-level node; other rows are skipped.
        if (s.tree_lvl < 0 || s.tree_lvl >= kMaxTreeLevel) {
            traceLog(__FILE__, __LINE__, __func__, "section %d left out: level %d", s.id, s.tree_lvl);
            continue;
        }
        CTreeItem r;
        r.level = s.tree_lvl + 1;
        r.name = s.razdel;
        r.file = s.file;
        r.id = s.id;
        r.parentId = s.id_parent;
        // Any non-zero situation value is stored as 1.
        r.situation = s.situation ? 1 : 0;
        r.questionCount = s.numb_vopr;
        rows.push_back(std::move(r));
    }
    m_items.assignByLevel(std::move(rows));
    // refreshTree and dropOn find each record's parent as the last record seen one level up, so
    // the list must end up in this parent-arranged pre-order.
    m_items.arrangeByParents();
    if (mode != 0 || pruneEmpty)
        m_items.pruneEmpty();
}

void CTreeCtrlBase::refreshTree()
{
    // recount(true) gives the selected total shown by selectedQuestions().
    m_selectedQuestions = m_items.recount(true);
    m_items.setCursor(0);
    clear();
    m_levelParents.fill(nullptr);
    // Level-1 records go under the invisible root, held at slot 0.
    m_levelParents[0] = invisibleRootItem();
    for (int i = 0; i < m_items.size(); ++i) {
        const CTreeItem& r = m_items.items()[i];
        // Example: for levels 1, 2, 2, 1, 2, both early level-2 records attach to the first
        // level-1 item, and the last one attaches to the second.
        const int up = std::clamp(r.level - 1, 0, kMaxTreeLevel);
        // When no item sits one level up yet (for example a level 3 directly after a level 1), the
        // record goes to the top level.
        QTreeWidgetItem* parent = m_levelParents[up] ? m_levelParents[up] : invisibleRootItem();
        QTreeWidgetItem* item = newItem();
        parent->addChild(item);
        item->setText(0, caption(r, r.subtreeCount));
        // Only a hint: recordIndex checks it against the handle before trusting it.
        item->setData(0, kRecordIndexRole, i);
        setImages(item, false);
        if (r.level <= kMaxTreeLevel)
            m_levelParents[r.level] = item;
        // Binds the record to this item; itemOf turns the handle back into the item.
        m_items.setItemHandle(i, handleOf(item));
        showCheckState(item, r.checkState);
    }
    // Sorting moves the item objects but does not replace them, so the handles stored above stay
    // valid.
    sortChildren(invisibleRootItem());
    if (QTreeWidgetItem* first = firstTopLevelItem())
        setCurrentItem(first);
}

void CTreeCtrlBase::sortChildren(QTreeWidgetItem* parent)
{
    // items taken out and put back lose their open state in the view: kept aside
    std::vector<QTreeWidgetItem*> open;
    // Depth-first walk collecting every expanded descendant before sortChildrenOf takes the
    // children out.
    std::vector<QTreeWidgetItem*> walk{parent};
    while (!walk.empty()) {
        QTreeWidgetItem* item = walk.back();
        walk.pop_back();
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->isExpanded())
                open.push_back(item->child(i));
            walk.push_back(item->child(i));
        }
    }
    sortChildrenOf(parent);
    for (QTreeWidgetItem* item : open)
        item->setExpanded(true);
}

void CTreeCtrlBase::sortChildrenOf(QTreeWidgetItem* parent)
{
    // Deeper levels are sorted first; each parent's own expanded flag is saved around its
    // takeChildren.
    for (int i = 0; i < parent->childCount(); ++i)
        sortChildrenOf(parent->child(i));
    if (parent->childCount() < 2)
        return;
    const bool expanded = parent->isExpanded();
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::vector<std::pair<std::string, QTreeWidgetItem*>> named;
    named.reserve(children.size());
    for (QTreeWidgetItem* c : children) {
        const int index = recordIndex(c);
        // A child without a record sorts under an empty name.
        named.emplace_back(index >= 0 ? m_items.items()[index].name : std::string(), c);
    }
    // The sort is stable, so children with equal names keep their earlier relative order.
    stableMergeSort(named, [](const auto& a, const auto& b) { return compareSectionNames(a.first, b.first) < 0; });
    QList<QTreeWidgetItem*> sorted;
    for (auto& n : named)
        sorted.push_back(n.second);
    parent->addChildren(sorted);
    parent->setExpanded(expanded);
}

QTreeWidgetItem* CTreeCtrlBase::insertSorted(QTreeWidgetItem* parent, const QString& text, const std::string& name)
{
    if (!parent)
        parent = invisibleRootItem();
    // Defaults to the end; otherwise the item goes before the first child whose name sorts after
    // it. Example: children "A", "C" and name "B" give position 1. Children without a record are
    // passed over.
    int at = parent->childCount();
    for (int i = 0; i < parent->childCount(); ++i) {
        const int index = recordIndex(parent->child(i));
        if (index >= 0 && compareSectionNames(name, m_items.items()[index].name) < 0) {
            at = i;
            break;
        }
    }
    QTreeWidgetItem* item = newItem();
    item->setText(0, text);
    parent->insertChild(at, item);
    // New items start with the marked icon.
    setImages(item, true);
    return item;
}

void CTreeCtrlBase::setImages(QTreeWidgetItem* item, bool marked)
{
    if (!m_imagesLoaded)
        return;
    item->setIcon(0, m_itemIcons[marked ? 1 : 0]);
}

// ---- items and records ------------------------------------------------------------------------

QTreeWidgetItem* CTreeCtrlBase::itemOf(TreeHandle handle) const
{
    // A handle is the item pointer itself (see handleOf); it is usable only while that item
    // exists.
    return const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(handle));
}

int CTreeCtrlBase::recordIndex(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    // the index given at insertion is usually still right; the handle decides
    bool ok = false;
    const int hint = item->data(0, kRecordIndexRole).toInt(&ok);
    // The hint goes stale once inserts or moves shift list indexes; in that case the list is
    // searched by handle.
    if (ok && hint >= 0 && hint < m_items.size() && m_items.items()[hint].handle == handleOf(item))
        return hint;
    return m_items.findByHandle(handleOf(item));
}

int CTreeCtrlBase::getItemId(const QTreeWidgetItem* item) const
{
    const int i = recordIndex(item);
    // -1 when the item has no record; getItemIdOf returns 0 in that case.
    return i < 0 ? -1 : m_items.items()[i].id;
}

int CTreeCtrlBase::getItemIdOf(const QTreeWidgetItem* item) const
{
    const int i = recordIndex(item);
    return i < 0 ? 0 : m_items.items()[i].id;
}

std::string CTreeCtrlBase::getItemFile(const QTreeWidgetItem* item) const
{
    const int i = recordIndex(item);
    return i < 0 ? std::string() : m_items.items()[i].file;
}

// Depth-first, so leaves come out in display order.
void CTreeCtrlBase::collectLeaves(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) const
{
    if (!item)
        return;
    if (item->childCount() == 0) {
        out.push_back(item);
        return;
    }
    for (int i = 0; i < item->childCount(); ++i)
        collectLeaves(item->child(i), out);
}

QString CTreeCtrlBase::caption(const CTreeItem& record, int n)
{
    QString text = toQString(record.name);
    if (n > 0)
        text += QStringLiteral("    [%1]").arg(n);
    return text;
}

void CTreeCtrlBase::addQuestions(QTreeWidgetItem* item, bool add, int n)
{
    // Walks from the item up through every ancestor; items without a record are passed over
    // without changing anything.
    for (; item; item = item->parent()) {
        const int index = recordIndex(item);
        if (index < 0)
            continue;
        // The record is copied, changed and written back through updateAt.
        CTreeItem r = m_items.items()[index];
        if (add)
            r.subtreeCount = std::min<long long>(static_cast<long long>(r.subtreeCount) + n, kMaxCount);
        else
            r.subtreeCount = std::max(0, r.subtreeCount - n);
        item->setText(0, caption(r, r.subtreeCount));
        m_items.updateAt(index, r);
    }
}

// ---- checks -----------------------------------------------------------------------------------

void CTreeCtrlBase::showCheckState(QTreeWidgetItem* item, int state)
{
    // States outside 0..2 are ignored.
    if (!item || state < 0 || state > 2)
        return;
    // The role is set even without check boxes, because shownState reads marks from it.
    item->setData(0, kShownStateRole, state);
    if (checkBoxes)
        item->setCheckState(0, state == 0 ? Qt::Unchecked : state == 1 ? Qt::PartiallyChecked : Qt::Checked);
    QFont font = item->font(0);
    // Any marked state (1 or 2) shows bold with the marked icon.
    font.setBold(state != 0);
    item->setFont(0, font);
    setImages(item, state != 0);
}

void CTreeCtrlBase::showBold(QTreeWidgetItem* item)
{
    // marked as the weight marks it; a check box keeps what it showed
    item->setData(0, kShownStateRole, 2);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    setImages(item, true);
}

int CTreeCtrlBase::shownState(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kShownStateRole).toInt() : 0;
}

int CTreeCtrlBase::toggleCheck(QTreeWidgetItem* item)
{
    // In mode 1 only leaves can be checked.
    if (!item || (mode == 1 && item->childCount() > 0))
        return 0;
    checksChanged = true;
    // A partly checked item also counts as marked, so a click on it unchecks it instead of
    // completing it.
    const int state = shownState(item) != 0 ? 0 : 2;
    if (item->childCount() > 0)
        setSubtreeChecked(item->child(0), state);
    m_items.checkAndPropagate(getItemId(item), state);
    return state;
}

void CTreeCtrlBase::setSubtreeChecked(QTreeWidgetItem* item, int state)
{
    if (!item)
        return;
    QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    // Runs from the item's own position to the last sibling; an item its parent does not hold (-1)
    // does nothing.
    for (int i = parent->indexOfChild(item); i >= 0 && i < parent->childCount(); ++i) {
        QTreeWidgetItem* sibling = parent->child(i);
        // Only the records change here; the items show the new states when updateCaptions runs.
        m_items.setStateById(getItemId(sibling), state);
        if (sibling->childCount() > 0)
            setSubtreeChecked(sibling->child(0), state);
    }
}

void CTreeCtrlBase::checkSubtree(QTreeWidgetItem* item, int state)
{
    if (!item || (mode == 1 && item->childCount() > 0))
        return;
    checksChanged = true;
    const int index = recordIndex(item);
    if (index >= 0)
        m_items.resetDescendants(index, state, false);
}

void CTreeCtrlBase::updateCaptions(QTreeWidgetItem* item, bool withSelections)
{
    if (!item)
        return;
    QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    for (int i = parent->indexOfChild(item); i >= 0 && i < parent->childCount(); ++i) {
        QTreeWidgetItem* sibling = parent->child(i);
        const int index = recordIndex(sibling);
        if (index >= 0) {
            const CTreeItem& r = m_items.items()[index];
            QString suffix = QStringLiteral("   ");
            int shown = r.checkState;
            // Example: subtreeCount 10 and selectedCount 4 show the item partly checked with
            // "[4]", the selected text and "[10]"; 10 of 10 shows it fully checked.
            if (withSelections && r.selectedCount > 0 && r.checkState != 0) {
                shown = r.selectedCount == r.subtreeCount ? 2 : 1;
                // In mode 1, a node that has questions of its own gets no selected-count text.
                if (!(mode == 1 && r.questionCount > 0))
                    suffix += QStringLiteral(" [%1] ").arg(r.selectedCount) + loadLangString(kTextSelectedOf);
            }
            if (r.subtreeCount > 0)
                suffix += QStringLiteral(" [%1]").arg(r.subtreeCount);
            sibling->setText(0, toQString(r.name) + suffix);
            showCheckState(sibling, shown);
        }
        if (sibling->childCount() > 0)
            updateCaptions(sibling->child(0), withSelections);
    }
}

int CTreeCtrlBase::countSelectedQuestions(int sectionId, const std::string& selection) const
{
    return m_items.countForSelection(m_items.findById(sectionId), selection);
}

void CTreeCtrlBase::clickCheck(QTreeWidgetItem* item, bool byKey)
{
    if (!item)
        return;
    // Only mouse clicks set this; OnLButtonDown clears it before each left press.
    if (!byKey)
        m_lastClickToggled = true;
    // Mode 1 first clears every record, so only one leaf stays checked. toggleCheck still reads
    // the item's old shown state, so clicking the checked leaf unchecks it.
    if (mode == 1)
        setSubtreeChecked(firstTopLevelItem(), 0);
    toggleCheck(item);
    m_selectedQuestions = m_items.recount(true);
    // Captions are redrawn without selection counts, as after any click.
    updateCaptions(firstTopLevelItem(), false);
    // The space key leaves the current item where it is.
    if (!byKey)
        setCurrentItem(item);
    emit checkToggled(item);
}

// ---- speciality sets and ticket selections ------------------------------------------------------

int CTreeCtrlBase::load(int specialityId, int ticketId, int newMode)
{
    // Set before reading, because fillFromSections prunes according to mode.
    mode = newMode;
    m_loadedSpeciality = specialityId;
    CardSectionRows rows;
    // When the ticket's sections cannot be read, the tree loads with no selections.
    if (ticketId > 0 && loadBiletSections(ticketId, rows) != 0)
        rows.clear();
    return readWithSelections(rows);
}

CTreeCtrlBase::ViewState CTreeCtrlBase::viewState() const
{
    ViewState state;
    // Records the ids of expanded items; ids survive a fresh read even though the items do not.
    for (QTreeWidgetItemIterator it(const_cast<CTreeCtrlBase*>(this)); *it; ++it)
        if ((*it)->isExpanded())
            state.open.insert(getItemId(*it));
    // The current item first, then each ancestor up to the top, so restoreViewState can fall back
    // to the nearest one that still exists.
    for (const QTreeWidgetItem* up = currentItem(); up; up = up->parent())
        state.selected.push_back(getItemId(up));
    return state;
}

void CTreeCtrlBase::restoreViewState(const ViewState& state)
{
    // Only records bound to a control item can be expanded.
    for (const CTreeItem& r : m_items.items())
        if (r.handle && state.open.count(r.id) > 0)
            itemOf(r.handle)->setExpanded(true);
    // the node selected, or the nearest of its ancestors still there
    for (int id : state.selected) {
        CTreeItem record;
        if (id > 0 && m_items.findById(id, &record) >= 0 && record.handle) {
            QTreeWidgetItem* item = itemOf(record.handle);
            setCurrentItem(item);
            scrollToItem(item);
            return;
        }
    }
}

int CTreeCtrlBase::reloadKeepingSelections()
{
    const ViewState view = viewState();
    CardSectionRows made;
    // The selections made since the last load replace the ticket's rows as the input to the fresh
    // read.
    for (const CTreeItem& r : m_items.items())
        if (!r.selection.empty())
            made.emplace_back(r.id, r.selection);
    const int total = readWithSelections(made);
    restoreViewState(view);
    return total;
}

int CTreeCtrlBase::readWithSelections(const CardSectionRows& rows)
{
    std::vector<CRazdelRec> sections;
    CInstructor::getInstance().loadSections(sections);
    // Order matters: fill the records, apply the speciality's checks and keep them, apply the
    // ticket selections and count them, then build the items. updateCaptions needs the items, so
    // it runs last.
    fillFromSections(sections);
    applyCheckedSections(m_loadedSpeciality);
    m_items.keepChecked();
    applySelections(rows);
    m_items.applyCountSelections();
    refreshTree();
    const int result = m_items.recount(false);
    updateCaptions(firstTopLevelItem(), true);
    return result;
}

void CTreeCtrlBase::applyCheckedSections(int specialityId)
{
    m_specialityId = specialityId;
    // A negative id checks every section and leaves m_readSections as it is.
    if (specialityId < 0) {
        m_items.setAllStates(2);
        return;
    }
    std::vector<int> ids;
    if (loadSpecialitySectionIds(specialityId, ids) != 0) {
        ids.clear();
        m_readSections.erase(specialityId);  // not read: its save checks nothing
    } else {
        m_readSections[specialityId] = ids;
    }
    // Every record is unchecked first, so only the speciality's stored sections end up checked.
    m_items.setAllStates(0);
    for (int id : ids)
        m_items.checkAndPropagate(id, 2);
}

int CTreeCtrlBase::saveCheckedSections(int specialityId, bool overStored)
{
    // Nothing is written while no check has changed.
    if (!checksChanged || m_items.empty())
        return 0;
    std::vector<int> ids;
    // Only checked sections that hold questions of their own are stored.
    for (const CTreeItem& r : m_items.items())
        if (r.checkState != 0 && r.questionCount > 0)
            ids.push_back(r.id);
    const auto read = m_readSections.find(specialityId);
    // A speciality this control never read gets a plain save, which is remembered as read when it
    // succeeds.
    if (read == m_readSections.end()) {
        const int rc = saveSpecialitySections(specialityId, ids);
        if (rc == 0)
            m_readSections[specialityId] = ids;
        return rc;
    }
    // over the stored list only as it was when the user was asked: a change since asks again
    const std::vector<int> expected = overStored ? m_foundSections[specialityId] : read->second;
    std::vector<int> found;
    // The store compares the stored list with expected. On RC_NOT_ALLOWED, found holds what is
    // stored now, and a later save with overStored may replace it.
    const int rc = saveSpecialitySectionsAsRead(specialityId, ids, expected, &found);
    if (rc == 0)
        m_readSections[specialityId] = ids;
    else if (rc == RC_NOT_ALLOWED)
        m_foundSections[specialityId] = found;
    return rc;
}

void CTreeCtrlBase::loadTicketSelections(int ticketId)
{
    CardSectionRows rows;
    if (ticketId > 0 && loadBiletSections(ticketId, rows) != 0)
        rows.clear();
    applySelections(rows);
}

void CTreeCtrlBase::applySelections(const CardSectionRows& rows)
{
    // Every record is unchecked first, so sections without a row end up unchecked.
    m_items.setAllStates(0);
    for (const auto& [sectionId, selection] : rows) {
        const int index = m_items.findById(sectionId);
        if (index < 0)
            continue;  // gone meanwhile
        m_items.checkAndPropagate(sectionId, 2);
        m_items.setSelection(index, selection);
    }
}

// ---- mouse and keys ---------------------------------------------------------------------------

QTreeWidgetItem* CTreeCtrlBase::hitItem(const QPoint& pos, bool* onCheckBox) const
{
    // Stays false whenever no check box is hit.
    if (onCheckBox)
        *onCheckBox = false;
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return nullptr;
    const QModelIndex index = indexFromItem(item);
    const QRect rect = visualRect(index);
    if (!rect.contains(pos))
        return nullptr;  // the indentation and the expand button
    // Finds the check indicator's rectangle as the style would draw it: the view's options, the
    // item's rectangle, then the delegate's options for this index.
    if (onCheckBox && checkBoxes) {
        QStyleOptionViewItem option;
        const_cast<CTreeCtrlBase*>(this)->initViewItemOption(&option);
        option.rect = rect;
        static_cast<TreeItemDelegate*>(itemDelegate())->initStyleOption(&option, index);
        const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
        *onCheckBox = box.contains(pos);
    }
    return item;
}

bool CTreeCtrlBase::OnLButtonDown(QTreeWidgetItem* item, bool onCheckBox)
{
    // Cleared on every left press; clickCheck sets it again when this press toggles a check.
    m_lastClickToggled = false;
    if (item && onCheckBox && checkBoxes)
        clickCheck(item, false);
    return true;
}

void CTreeCtrlBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        bool onCheckBox = false;
        QTreeWidgetItem* item = hitItem(event->position().toPoint(), &onCheckBox);
        // A refusal swallows the whole press: the selection does not move either.
        if (!OnLButtonDown(item, onCheckBox))
            return;
        if (onCheckBox && checkBoxes) {
            rememberPress(item, event->position().toPoint());
            return;  // the check is ours; Qt would toggle it again
        }
    }
    CTreeBase::mousePressEvent(event);
}

bool CTreeCtrlBase::canDropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) const
{
    // Drops are allowed only while the instructor is logged in.
    if (!source || !target || source == target || !instructorLoggedIn())
        return false;
    // Walking up from the target finds the source when the target lies inside the source's
    // subtree.
    for (QTreeWidgetItem* up = target; up; up = up->parent())
        if (up == source)
            return false;  // into its own subtree
    const int sourceIndex = m_items.findByHandle(handleOf(source));
    const int targetIndex = m_items.findByHandle(handleOf(target));
    if (sourceIndex < 0 || targetIndex < 0)
        return false;
    // as adding inside it: a node's questions stay reachable only while it has no children
    if (holdsQuestions(m_items.items()[targetIndex]))
        return false;
    // Example: a level-1 source with a level-2 child dropped on a level-3 target gives shift 3, so
    // the child would land at level 5; every moved level must stay within kMaxTreeLevel.
    const int shift = m_items.items()[targetIndex].level + 1 - m_items.items()[sourceIndex].level;
    // The records from the source to subtreeEnd are the source and its descendants, by pre-order.
    for (int i = sourceIndex; i < m_items.subtreeEnd(sourceIndex); ++i)
        if (m_items.items()[i].level + shift > kMaxTreeLevel)
            return false;  // deeper than any tree may be: the list would refuse it
    return true;
}

bool CTreeCtrlBase::dropOn(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    if (!canDropOn(source, target))
        return false;
    const int sourceIndex = m_items.findByHandle(handleOf(source));
    // Indexes are taken before the move, because moveItem shifts them.
    const int targetIndexBefore = m_items.findByHandle(handleOf(target));
    // what the source's caption counts leaves its old ancestors and joins the new ones
    const int movedQuestions = m_items.items()[sourceIndex].subtreeCount;
    // Kept before the source item is deleted below, for the count and check updates afterwards.
    QTreeWidgetItem* oldParent = source->parent();
    // The database is written first; when it refuses, neither the list nor the control changes.
    if (!storeMovedPlaces(sourceIndex, targetIndexBefore))
        return false;
    const int moved = m_items.moveItem(handleOf(source), handleOf(target));
    if (moved <= 0)
        return false;
    // Deleting the item also deletes its child items; the moved records get new items below.
    delete source;
    // The target's index is looked up again, because the move shifted indexes.
    const int targetIndex = recordIndex(target);
    const int end = m_items.subtreeEnd(targetIndex);
    const int targetLevel = m_items.items()[targetIndex].level;
    m_levelParents.fill(nullptr);
    m_levelParents[targetLevel] = target;
    // The moved records are the last moved ones of the target's subtree. Example: end 20 and moved
    // 3 give indexes 17, 18 and 19, rebuilt level by level from the target.
    for (int i = end - moved; i < end; ++i) {
        const CTreeItem& r = m_items.items()[i];
        // The parent is the item last built one level up, or the target when there is none.
        QTreeWidgetItem* parent = r.level - 1 >= 0 && r.level - 1 <= kMaxTreeLevel && m_levelParents[r.level - 1]
                                      ? m_levelParents[r.level - 1]
                                      : target;
        QTreeWidgetItem* item = insertSorted(parent, caption(r, r.subtreeCount), r.name);
        item->setData(0, kRecordIndexRole, i);
        m_items.setItemHandle(i, handleOf(item));
        if (r.level <= kMaxTreeLevel)
            m_levelParents[r.level] = item;
        if (checkBoxes)
            showCheckState(item, r.checkState);
        else
            showBold(item);
    }
    if (checkBoxes) {
        // the moved nodes keep their checks and selections: the ancestors they left and joined show
        // what lies below them now, and the captions are counted again as a click counts them (the
        // ticket editor counts its own on subtreeDropped)
        m_items.restateChain(targetIndex);
        if (oldParent)
            m_items.restateChain(recordIndex(oldParent));
        m_selectedQuestions = m_items.recount(true);
        updateCaptions(firstTopLevelItem(), false);
    } else if (movedQuestions > 0) {
        addQuestions(oldParent, false, movedQuestions);
        addQuestions(target, true, movedQuestions);
    }
    // The target is opened so the moved subtree shows.
    target->setExpanded(true);
    modified = true;
    emit subtreeDropped();
    return true;
}

void CTreeCtrlBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click off any label is ignored entirely.
    QTreeWidgetItem* item = hitItem(event->position().toPoint());
    if (!item)
        return;
    if (checkBoxes)
        item->setExpanded(!item->isExpanded());
    CTreeBase::mouseDoubleClickEvent(event);
}

void CTreeCtrlBase::keyPressEvent(QKeyEvent* event)
{
    // An unmodified Delete never reaches the base class, even when the command is disabled.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        if (commandEnabled(treecmd::DeleteItem))
            OnDeleteItem();
        return;
    }
    // Space toggles the current item's check and then still goes to the base class.
    if (event->key() == Qt::Key_Space && checkBoxes) {
        if (QTreeWidgetItem* item = currentItem())
            clickCheck(item, true);
    }
    CTreeBase::keyPressEvent(event);
}

bool CTreeCtrlBase::isNameExists(const QString& name)
{
    QTreeWidgetItem* selected = currentItem();
    // Depending on childMode, a new name goes under the selected item or beside it; -1 stands for
    // no parent item.
    QTreeWidgetItem* target = childMode ? selected : (selected ? selected->parent() : nullptr);
    const int parentId = target ? getItemId(target) : -1;
    const std::string wanted = fromQString(name);
    for (const CTreeItem& r : m_items.items())
        if (r.parentId == parentId && cp1251EqualNoCase(r.name, wanted))
            return true;
    return false;
}

// ---- the speciality dialog's tree ---------------------------------------------------------------

bool CTreeCtrlListQuest::OnLButtonDown(QTreeWidgetItem* item, bool onCheckBox)
{
    // Checked only for an uncheck made through the check box, that is, when the item is shown
    // marked.
    if (item && onCheckBox && checkBoxes && shownState(item) != 0) {
        std::set<int> ids;
        // Every section in the item's subtree is tested against the speciality's tickets. When the
        // subtree cannot be read, the uncheck goes ahead.
        if (loadSectionSubtree(getItemId(item), ids) == 0) {
            for (int id : ids)
                if (hasBiletsWithSection(specialityId(), id)) {
                    langMessageBox(kTextUsedBySpeciality, MB_OK | MB_ICONERROR);
                    // Returning false makes mousePressEvent swallow the press, so the check stays.
                    return false;
                }
        }
    }
    return CTreeCtrlBase::OnLButtonDown(item, onCheckBox);
}

void registerTreeControls()
{
    // Each class name is registered only once, however often this is called.
    if (!isControlClassRegistered(QStringLiteral("CTreeCtrlBase")))
        registerControlClass(QStringLiteral("CTreeCtrlBase"), [](QWidget* parent) { return new CTreeCtrlBase(parent); });
    if (!isControlClassRegistered(QStringLiteral("CTreeCtrlListQuest")))
        registerControlClass(QStringLiteral("CTreeCtrlListQuest"),
                             [](QWidget* parent) { return new CTreeCtrlListQuest(parent); });
}
