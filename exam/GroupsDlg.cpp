/*
 * The groups dialog ties the group tree to the list of the selected node's students and carries
 * out what the group state machine decides. Selecting a tree node runs onTreeSelChanged, which
 * calls selectGroup: the students of that node are read into m_members, a state is chosen from the
 * node's caption, its children and whether it lists anyone, and the list is refilled. Member and
 * group commands call into state() and then select the current node again so that state and list
 * match it. The find dialog holds m_finder and m_foundStudentId; onFindNext selects the group of
 * each hit, fillMemberList selects the student found, and resetFind ends the search at the start
 * of every other command. m_typedName is set only while newGroup calls the state machine, so that
 * addGroupItem can show the name exactly as it was typed.
 */
#include "exam/GroupsDlg.h"

#include "data/ResultCode.h"
#include "data/ServerTime.h"
#include "data/Student.h"
#include "exam/AddMenDlg.h"
#include "exam/GropPropDlg.h"
#include "exam/GroupMembersDlg.h"
#include "exam/ResultsLists.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/MenuResource.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/ColumnWidths.h"
#include "shell/DbReconnect.h"
#include "shell/FindDialog.h"
#include "shell/LangLibrary.h"
#include "shell/ListCtrlPrint.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <set>
#include <vector>

namespace {

constexpr int kTextDeleteEmptyGroup = 2602;  // 351 asks about a speciality
constexpr int kTextDeleteGroupWithMembers = 553;
constexpr int kTextGroupHasSubgroups = 554;
constexpr int kTextNewGroup = 507;
constexpr int kTextAllStudents = 552;
constexpr int kTextUnnamed = 551;
constexpr int kTextPrintTitle = 203;
constexpr int kTextPageFormat = 152;
// Only the entries of this accelerator table for kCommandFind and kCommandClose become actions;
// OnInitDialog skips every other entry.
constexpr int kAccelerators = 128;
constexpr int kCommandClose = 32768;
constexpr int kCommandFind = 32910;
// This is the same value as m_sortKey's initial one and as column 1's ascending key in
// kColumnKeys.
constexpr unsigned kSortBySurname = 3;

// The function-local static is built on first use and shared by every dialog. An empty editor
// leaves the edit button disabled through enable() and makes onEditMember do nothing.
CGroupsDlg::StudentEditor& editorHolder()
{
    // the student dialog in edit mode, with no group preselected and no parent
    static CGroupsDlg::StudentEditor editor = [](QWidget*, int pupilId) {
        // The default editor ignores its parent argument and reports only whether the student
        // dialog ended with OK.
        CAddMenDlg dialog(false, QString());
        dialog.studentId = pupilId;
        return dialog.DoModal() == IDOK;
    };
    return editor;
}

// Sort keys of the list's columns 1..5: ascending, descending.
constexpr unsigned kColumnKeys[6][2] = {{0, 0}, {3, 12}, {1, 10}, {2, 11}, {4, 13}, {5, 14}};

}  // namespace

void CGroupsDlg::setStudentEditor(StudentEditor editor)
{
    // Dialogs that are already open see the new editor too, because enable and onEditMember read
    // editorHolder() on each call.
    editorHolder() = std::move(editor);
}

CGroupsDlg::StudentEditor CGroupsDlg::studentEditor()
{
    return editorHolder();
}

namespace {
// The layout is loaded by the base: the tree's class must be known before.
int registeredTemplate()
{
    registerGroupTreeControl();
    return CGroupsDlg::kTemplate;
}
}  // namespace

// registeredTemplate() is evaluated as the base's argument, so the tree's class is registered
// before CDialogBase loads the layout that names it.
CGroupsDlg::CGroupsDlg(QWidget* parent) : CDialogBase(registeredTemplate(), parent) {}

CGroupsDlg::~CGroupsDlg()
{
    // m_findDialog is a QPointer and turns null once the find dialog is destroyed, so only a live
    // dialog is deleted here.
    if (m_findDialog)
        delete m_findDialog.data();
}

void CGroupsDlg::enable(int id, bool on)
{
    // The edit button stays disabled while no student editor is set, whatever on says.
    if (QWidget* w = control(id))
        w->setEnabled(on && (id != EditMember || editorHolder()));
}

std::vector<int> CGroupsDlg::memberColumnWidths() const
{
    // The columns take 1/12, 1/6, 1/6, 3/12, 1/6 and 1/6 of a width of at least 600. For 600 that
    // gives 50, 100, 100, 150, 100 and 100, which sum to the full 600.
    const int w = std::max(m_list->viewport()->width(), 600);
    return {w / 12, w / 6, w / 6, 3 * w / 12, w / 6, w / 6};
}

void CGroupsDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    // m_widthsShown makes the fit happen only once, on the first show after all six columns exist;
    // later fits come from fillMemberList.
    if (m_list && !m_widthsShown && m_list->GetColumnCount() == 6) {
        m_widthsShown = true;
        // every heading whole (the Latvian and English ones are longer than the Russian), and
        // every student's name, group and speciality: the list scrolls sideways instead
        fitColumnsWhole(*m_list, memberColumnWidths());
    }
}

bool CGroupsDlg::OnInitDialog()
{
    m_tree = control<CTreeCtrlGroup>(Tree);
    m_list = control<CListCtrl>(MemberList);
    // Returning false keeps the dialog from opening when the layout lacks the tree or the list.
    if (!m_tree || !m_list)
        return false;
    m_tree->setOwner(this);
    m_tree->initImageList();
    // a tree of nothing read is no answer: the window says so and does not open
    if (rowsNotRead(m_tree->loadGroups())) {
        tellRowsNotRead(true);
        return false;
    }

    const QString titles[6] = {loadLangString(516), loadLangString(436), loadLangString(437),
                               loadLangString(438), loadLangString(439), loadLangString(440)};
    // These widths come from the viewport before the dialog is shown, which is why showEvent fits
    // the columns again.
    const std::vector<int> widths = memberColumnWidths();
    for (int c = 0; c < 6; ++c)
        m_list->InsertColumn(c, titles[c], LVCFMT_LEFT, widths[static_cast<std::size_t>(c)]);

    // currentItemChanged also passes the previous item; only the new one is used.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { onTreeSelChanged(item); });
    // The listener is tied to this dialog, so it stops once the dialog is gone.
    onGroupsChangedElsewhere(this, [this] { reloadGroups(); });
    m_tree->setCurrentItem(m_tree->rootItem());
    m_tree->rootItem()->setExpanded(true);
    // The root has no bound group, so getSelectedGroupName leaves the name empty and loadMembers
    // gets an empty name.
    reloadMembers();

    auto clicked = [this](int id, void (CGroupsDlg::*handler)()) {
        if (auto* b = control<QPushButton>(id))
            connect(b, &QPushButton::clicked, this, handler);
    };
    clicked(AddMember, &CGroupsDlg::onAddMember);
    clicked(EditMember, &CGroupsDlg::onEditMember);
    clicked(RemoveMember, &CGroupsDlg::onRemoveMember);
    clicked(Members, &CGroupsDlg::onGroupMembers);
    if (auto* b = control<QPushButton>(Close))
        connect(b, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { onEditMember(); });
    connect(m_list, &CListCtrl::columnClicked, this, &CGroupsDlg::onColumnClick);
    // Selecting a row only enables the buttons. Disabling them is left to onListFocusOut,
    // onListClick and onTreeActive.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const bool any = !m_list->selectedRows().empty();
        if (any) {
            enable(EditMember, true);
            enable(RemoveMember, true);
        }
    });
    // Both each widget and its viewport are watched, because focus events reach the widget while
    // mouse releases reach the viewport.
    for (QWidget* watched : {static_cast<QWidget*>(m_tree), m_tree->viewport(), static_cast<QWidget*>(m_list),
                             m_list->viewport()})
        watched->installEventFilter(this);

    for (const AcceleratorEntry& key : loadAcceleratorResource(kAccelerators)) {
        if (key.command != kCommandFind && key.command != kCommandClose)
            continue;
        auto* action = new QAction(this);
        action->setShortcut(key.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = key.command;
        // command is captured by value because key goes out of scope when the loop moves on.
        connect(action, &QAction::triggered, this, [this, command] {
            if (command == kCommandFind)
                openFind();
            else
                done(IDCANCEL);
        });
        addAction(action);
    }

    // Whatever the initial selection enabled above, all four student buttons start disabled.
    for (int id : {AddMember, RemoveMember, EditMember, Members})
        enable(id, false);
    return true;
}

bool CGroupsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tree && m_list) {
        const QEvent::Type type = event->type();
        if (watched == m_tree && type == QEvent::FocusIn)
            onTreeActive();
        else if (watched == m_tree->viewport() && type == QEvent::MouseButtonRelease)
            onTreeActive();
        else if (watched == m_list && type == QEvent::FocusIn)
            onListFocusIn();
        else if (watched == m_list && type == QEvent::FocusOut)
            onListFocusOut();
        else if (watched == m_list->viewport() && type == QEvent::MouseButtonRelease)
            onListClick(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    // The filter never consumes an event, so the base and the watched widget still receive every
    // one.
    return CDialogBase::eventFilter(watched, event);
}

void CGroupsDlg::onTreeActive()
{
    enable(EditMember, false);
    enable(RemoveMember, false);
    QTreeWidgetItem* item = m_tree->currentItem();
    // The node of all students is recognised by its caption, compared with language string
    // kTextAllStudents.
    if (item && item->text(0) != loadLangString(kTextAllStudents)) {
        enable(AddMember, addMemberOffered());
        enable(Members, addMemberOffered());
    }
}

// Students join groups without subgroups only (the state's rule): neither the add button nor the
// members dialog is offered elsewhere.
bool CGroupsDlg::addMemberOffered() const
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    // Both conditions must hold: the node must not be the node of all students, and the current
    // state must take members.
    return item && item->text(0) != loadLangString(kTextAllStudents) && state()->takesMembers();
}

void CGroupsDlg::onListFocusIn()
{
    enable(AddMember, false);
    enable(Members, false);
    const bool any = !m_list->selectedRows().empty();
    enable(EditMember, any);
    enable(RemoveMember, any);
}

void CGroupsDlg::onListFocusOut()
{
    // While a row stays selected, the edit and remove buttons stay enabled after the focus leaves
    // the list.
    if (m_list->selectedRows().empty()) {
        enable(EditMember, false);
        enable(RemoveMember, false);
    }
}

void CGroupsDlg::onListClick(const QPoint& at)
{
    // A click on an empty part of the list disables both buttons.
    const bool hit = m_list->indexAt(at).isValid();
    enable(EditMember, hit);
    enable(RemoveMember, hit);
}

void CGroupsDlg::onTreeSelChanged(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The wait cursor is restored at the end, and no step in between returns early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // the node of all students has no date: none of the group selected before stays
    if (auto* edit = control<QLineEdit>(DateEdit))
        edit->setText(CGropPropDlg::timeText(m_tree->getGroupCreateTime(item)));
    selectGroup(fromQString(item->text(0)), item);
    enable(AddMember, addMemberOffered());
    enable(Members, addMemberOffered());
    QApplication::restoreOverrideCursor();
}

void CGroupsDlg::selectGroup(const std::string& caption, void* treeItem)
{
    // When the caption is that of all students, names stays empty and loadStudentsOfGroups is
    // given no group names.
    const std::string allStudents = loadLangString1251(kTextAllStudents);
    const std::string unnamed = loadLangString1251(kTextUnnamed);
    std::vector<std::string> names;
    if (caption != allStudents)
        names.push_back(toStoredGroupName(caption));
    m_members.clear();
    loadStudentsOfGroups(m_members, names, kSortBySurname);
    auto* item = static_cast<QTreeWidgetItem*>(treeItem);
    // The state depends on the caption compared with the unnamed group's and with all students, on
    // whether the node has children, and on whether the loaded list is empty.
    setState(chooseGroupState(caption, unnamed, allStudents, item && item->childCount() > 0, m_members.empty()));
    fillMemberList();
}

// After an edit that may have moved students in or out: the state follows the node's list again.
void CGroupsDlg::recomputeState()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // This reuses the m_members already reloaded by the caller and does not read the students
    // again as selectGroup would.
    setState(chooseGroupState(fromQString(item->text(0)), loadLangString1251(kTextUnnamed),
                              loadLangString1251(kTextAllStudents), item->childCount() > 0, m_members.empty()));
}

void CGroupsDlg::reselect()
{
    if (QTreeWidgetItem* item = m_tree->currentItem())
        selectGroup(fromQString(item->text(0)), item);
}

void CGroupsDlg::reloadMembers()
{
    std::string name;
    m_tree->getSelectedGroupName(name);
    m_members.clear();
    // The stored form is taken from the tree's bound group; a node with no group leaves the name
    // empty.
    loadMembers(name.empty() ? std::string() : toStoredGroupName(name), m_members);
    fillMemberList();
}

void CGroupsDlg::fillMemberList()
{
    m_list->DeleteAllItems();
    int found = -1;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const CUserRec& s = m_members[i];
        // Rows are numbered from 1. The item data holds Pupil_ID, so later commands find the
        // student by id rather than by row.
        const int row = m_list->InsertItem(static_cast<int>(i), QString::number(i + 1));
        m_list->SetItemData(row, s.Pupil_ID);
        m_list->SetItemText(row, 1, toQString(s.Surname));
        m_list->SetItemText(row, 2, toQString(s.Name));
        m_list->SetItemText(row, 3, toQString(s.Patronymic));
        m_list->SetItemText(row, 4, toQString(toDisplayGroupName(s.Cluster)));
        m_list->SetItemText(row, 5, toQString(s.speciality));
        // An m_foundStudentId of 0 means there is no search hit to select.
        if (m_foundStudentId != 0 && s.Pupil_ID == m_foundStudentId)
            found = row;
    }
    // another group's students may have longer names: no column stays narrower than they need
    if (m_widthsShown)
        fitColumnsWhole(*m_list, {});
    if (found >= 0) {
        m_list->setFocus();
        m_list->selectOnly({found});
        m_list->scrollTo(m_list->listModel()->index(found, 0));
    }
}

int CGroupsDlg::selectedRow() const
{
    const std::vector<int> rows = m_list->selectedRows();
    // Returns the first selected row, or -1 when nothing is selected.
    return rows.empty() ? -1 : rows.front();
}

void CGroupsDlg::onAddMember()
{
    resetFind();
    std::string name;
    m_tree->getSelectedGroupName(name);
    // The list is read again only when the state machine reports RC_OK.
    if (state()->addMember(*this, name.empty() ? std::string() : toStoredGroupName(name)) == RC_OK)
        reselect();
    m_tree->setFocus();
}

void CGroupsDlg::onEditMember()
{
    resetFind();
    const int row = selectedRow();
    if (row < 0 || !editorHolder()) {
        m_list->setFocus();
        return;
    }
    // The id is kept because the list is rebuilt below and row numbers may change.
    const int id = static_cast<int>(m_list->GetItemData(row));
    if (editorHolder()(this, id)) {
        reloadMembers();
        recomputeState();
        m_list->selectOnly({});
        // The edited student is selected again by id. If the edit moved the student out of this
        // node, no row ends up selected.
        for (int r = 0; r < m_list->GetItemCount(); ++r)
            if (m_list->GetItemData(r) == id) {
                m_list->selectOnly({r});
                m_list->scrollTo(m_list->listModel()->index(r, 0));
            }
    }
    m_list->setFocus();
}

void CGroupsDlg::onRemoveMember()
{
    resetFind();
    const int row = selectedRow();
    if (row < 0) {
        m_list->setFocus();
        return;
    }
    const int id = static_cast<int>(m_list->GetItemData(row));
    if (state()->removeMember(*this, &id) == RC_OK) {
        reselect();
        const int count = m_list->GetItemCount();
        // The same row index stays selected if it still exists, otherwise the first row. For
        // example, removing row 4 of 5 leaves 4 rows; 4 is greater than 3, so row 0 is selected.
        if (count > 0)
            m_list->selectOnly({row <= count - 1 ? row : 0});
    }
    m_list->setFocus();
}

void CGroupsDlg::onGroupMembers()
{
    if (!addMemberOffered())
        return;
    resetFind();
    std::string name;
    m_tree->getSelectedGroupName(name);
    CGroupMembersDlg dialog(toQString(name), this);
    // When initDialog fails, the dialog is never shown and the result counts as a cancel.
    const int result = dialog.initDialog() ? dialog.DoModal() : IDCANCEL;
    // a group gone meanwhile has been read again with the rest (groupsChangedElsewhere)
    if (result == IDOK) {
        QTreeWidgetItem* item = m_tree->currentItem();
        // Setting the same item again would emit nothing. Clearing it first forces
        // currentItemChanged, so the list and the state are read again.
        m_tree->setCurrentItem(nullptr);
        m_tree->setCurrentItem(item);
    }
    m_tree->setFocus();
}

void CGroupsDlg::reloadGroups()
{
    // the groups as they are now: the selected group stays selected, under its subgroups if it
    // has got some; a group gone elsewhere leaves the tree, and the node of all students is the
    // one selected
    const CGroup* selected = m_tree->groupOf(m_tree->currentItem());
    // An id of 0 stands for no bound group, such as the node of all students.
    const int selectedId = selected ? selected->getId() : 0;
    // the branches open now stay open where their groups are still there
    std::set<int> open;
    // Group ids are collected rather than items because loadGroups rebuilds every item.
    std::vector<QTreeWidgetItem*> walk;
    if (QTreeWidgetItem* root = m_tree->rootItem())
        walk.push_back(root);
    while (!walk.empty()) {
        QTreeWidgetItem* item = walk.back();
        walk.pop_back();
        const CGroup* group = m_tree->groupOf(item);
        if (group && item->isExpanded())
            open.insert(group->getId());
        for (int i = 0; i < item->childCount(); ++i)
            walk.push_back(item->child(i));
    }
    // onTreeSelChanged ignores a null item, so this clears the selection without reading the list.
    m_tree->setCurrentItem(nullptr);
    // On a failed read the tree holds the root alone, and the steps below still expand and select
    // it.
    if (rowsNotRead(m_tree->loadGroups()))
        tellRowsNotRead(true);
    QTreeWidgetItem* root = m_tree->rootItem();
    if (!root)
        return;
    root->setExpanded(true);
    walk.assign(1, root);
    while (!walk.empty()) {
        QTreeWidgetItem* item = walk.back();
        walk.pop_back();
        const CGroup* group = m_tree->groupOf(item);
        if (group && open.count(group->getId()) > 0)
            item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            walk.push_back(item->child(i));
    }
    if (selectedId != 0)
        m_tree->selectGroupById(selectedId);
    // When selectGroupById has made no item current, the else branch selects the root. Otherwise
    // every ancestor of the current item is expanded so that it can be seen.
    if (QTreeWidgetItem* item = m_tree->currentItem()) {
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        m_tree->scrollToItem(item);
    } else {
        m_tree->setCurrentItem(root);
    }
}

void CGroupsDlg::onColumnClick(int column)
{
    // Lists with fewer than two rows, and columns outside 0..5, are left unsorted.
    if (m_list->GetItemCount() < 2 || column < 0 || column > 5)
        return;
    // Each click flips the direction, whichever column was clicked. Column 0 flips it but keeps
    // the previous key. Starting from ascending, a click on column 2 turns m_ascending false and
    // picks kColumnKeys[2][1] = 10.
    m_ascending = !m_ascending;
    if (column > 0)
        m_sortKey = static_cast<int>(kColumnKeys[column][m_ascending ? 0 : 1]);
    // The names are built here instead of calling reselect, so the chosen sort key is kept; the
    // state is not recomputed.
    std::vector<std::string> names;
    QTreeWidgetItem* item = m_tree->currentItem();
    if (item && item->text(0) != loadLangString(kTextAllStudents))
        names.push_back(toStoredGroupName(fromQString(item->text(0))));
    m_members.clear();
    loadStudentsOfGroups(m_members, names, static_cast<unsigned>(m_sortKey));
    fillMemberList();
}

// ---- groups ----

void CGroupsDlg::newGroup(bool child)
{
    // The properties dialog opens on a new record carrying the server's time and the language's
    // default name.
    CGroupRec rec;
    rec.createTime = getServerTime();
    rec.name = loadDefaultName1251(kTextNewGroup);
    CGropPropDlg dialog(rec, this);
    if (dialog.DoModal() != IDOK)
        return;
    // m_typedName lives only during the state call, so addGroupItem can show the name as typed; it
    // is cleared right after.
    m_typedName = fromQString(dialog.getName());
    const std::string stored = toStoredGroupName(m_typedName);
    if (child)
        state()->addSubgroup(*this, stored);
    else
        state()->addGroup(*this, stored);
    m_typedName.clear();
}

void CGroupsDlg::addGroupItem(bool child, const std::string& storedGroupName)
{
    // the name as typed: a typed "Безымянная" is a new group's name, not the unnamed group's
    const std::string shown =
        toStoredGroupName(m_typedName) == storedGroupName && !m_typedName.empty() ? m_typedName
                                                                                 : toDisplayGroupName(storedGroupName);
    m_tree->addGroupItem(child, shown);
}

void CGroupsDlg::addGroup(const std::string& storedGroupName)
{
    addGroupItem(false, storedGroupName);
}

void CGroupsDlg::addSubgroup(const std::string& storedGroupName)
{
    addGroupItem(true, storedGroupName);
}

void CGroupsDlg::onDeleteGroupCommand()
{
    state()->deleteGroup(*this);
    // whatever the machine's table gave, the state follows the node now selected
    reselect();
}

int CGroupsDlg::deleteEmptyGroup()
{
    return confirmDeleteGroup(kTextDeleteEmptyGroup);
}

int CGroupsDlg::deleteGroupWithMembers()
{
    return confirmDeleteGroup(kTextDeleteGroupWithMembers);
}

int CGroupsDlg::confirmDeleteGroup(int textId)
{
    // The result is RC_CANCELLED when the user answers No.
    int result = RC_CANCELLED;
    if (langMessageBox(textId, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // the tree selects a live neighbour: the next sibling, the previous one, or the parent
        result = m_tree->deleteSelectedGroup();
        // After the warning, every window that shows the groups reads them again, this dialog
        // included through its listener.
        if (result == RC_NOT_ALLOWED) {
            // given a subgroup at another workstation since the tree was read
            refuseDeleteHasChildren();
            groupsChangedElsewhere();
        }
    }
    // The focus returns to the tree whatever the answer or the result.
    m_tree->setFocus();
    return result;
}

void CGroupsDlg::refuseDeleteHasChildren()
{
    langMessageBox(kTextGroupHasSubgroups, MB_OK | MB_ICONWARNING);
}

GroupMenuFlags CGroupsDlg::getMenuFlags()
{
    resetFind();
    GroupMenuFlags flags;
    // The four flags are copied from the state machine's members as they stand now.
    flags.canAddGroup = canAddGroup;
    flags.canAddSubgroup = canAddSubgroup;
    flags.canEditGroup = canEditGroup;
    flags.canDeleteGroup = canDeleteGroup;
    return flags;
}

void CGroupsDlg::printMembers()
{
    CListCtrlPrint job;
    QTreeWidgetItem* item = m_tree->currentItem();
    // With no current item, the title is the language string alone.
    job.title = loadLangString(kTextPrintTitle) + (item ? item->text(0) : QString());
    job.pageFormat = loadLangString(kTextPageFormat);
    job.setList(m_list);
    job.print();
}

// ---- find ----

void CGroupsDlg::openFind()
{
    // Only one find dialog exists at a time; a second request does nothing.
    if (m_findDialog)
        return;
    m_findDialog = new CFindDialog(this, QString(), true, CFindDialog::DisableDirection);
    connect(m_findDialog, &CFindDialog::findNext, this, &CGroupsDlg::onFindNext);
    connect(m_findDialog, &CFindDialog::closing, this, [this] {
        // The pointer is cleared before resetFind, so resetFind does not close the dialog a second
        // time.
        m_findDialog = nullptr;
        resetFind();
    });
    // The finder gets a snapshot of all students (no group filter) and all groups, taken when the
    // dialog opens.
    std::vector<CUserRec> students;
    loadStudentsOfGroups(students, {}, kSortBySurname);
    std::vector<CGroupRec> groups;
    loadAllGroups(groups);
    m_finder = CGroupFinder(std::move(groups), std::move(students));
    m_foundStudentId = 0;
    m_findDialog->show();
}

void CGroupsDlg::onFindNext()
{
    if (!m_findDialog) {
        resetFind();
        return;
    }
    const std::string text = fromQString(m_findDialog->findString());
    const GroupFindHit hit =
        m_finder.next(text, m_findDialog->matchWholeWord(), m_findDialog->matchCase(), [](const std::string& stored) {
            CGroupRec rec;
            findGroupByName(stored, rec);
            return rec.id;
        });
    if (hit.kind == GroupFindHit::None)
        return;
    // A hit that is a group, not a student, clears the student to select.
    m_foundStudentId = hit.kind == GroupFindHit::Student ? hit.studentId : 0;
    // selecting the node lists its students and selects the one found
    if (m_tree->groupOf(m_tree->currentItem()) && m_tree->groupOf(m_tree->currentItem())->getId() == hit.groupId) {
        m_tree->setCurrentItem(nullptr);
    }
    m_tree->selectGroupById(hit.groupId);
}

void CGroupsDlg::resetFind()
{
    m_finder.reset();
    m_foundStudentId = 0;
    if (m_findDialog) {
        CFindDialog* dialog = m_findDialog;
        m_findDialog = nullptr;
        // The dialog is disconnected before it closes, so its closing signal does not run the
        // lambda that calls resetFind again.
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
    // m_tree is null until OnInitDialog has found it.
    if (m_tree)
        m_tree->setFocus();
}
