/*
 * Lists every student in a six-column table whose first column ticks the members of one group. The
 * ticked ids at start are recorded; Apply sends the removed and ticked ids to the store. Mouse
 * releases on the list are filtered, so a click toggles one box or ticks every selected row at
 * once. A column click reloads with another sort key and a flipped order, keeping the ticks.
 * Cancel asks before dropping changed ticks.
 */
#include "exam/GroupMembersDlg.h"

#include "data/Group.h"
#include "data/ResultCode.h"
#include "data/Student.h"
#include "exam/GroupTree.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/ColumnWidths.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kTextDiscardChanges = 183;
constexpr int kTextNothingStored = 2601;
constexpr int kTextGroupHasSubgroups = 2852;
constexpr int kTextGroupChanged = 2921;
// Maps a clicked column to fill's sort key: column 1, surname, gives 3, the key used at start;
// column 3, patronymic, gives 2.
constexpr unsigned kColumnKeys[6] = {0, 3, 1, 2, 4, 5};
// Each row's student id is stored on its tick item under this role.
constexpr int kIdRole = Qt::UserRole;

}  // namespace

CGroupMembersDlg::CGroupMembersDlg(const QString& groupName, QWidget* parent)
    : CDialogBase(kTemplate, parent), m_groupName(groupName)
{
}

bool CGroupMembersDlg::OnInitDialog()
{
    m_list = control<QTableWidget>(List);
    if (!m_list)
        return false;
    m_list->setColumnCount(6);
    m_list->setHorizontalHeaderLabels({QString(), loadLangString(436), loadLangString(437), loadLangString(438),
                                       loadLangString(439), loadLangString(440)});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    // Widths here come from the viewport's width before the dialog is shown; showEvent refits them
    // once the real width is known.
    const std::vector<int> widths = columnWidths();
    for (int c = 0; c < 6; ++c)
        m_list->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    m_list->viewport()->installEventFilter(this);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &CGroupMembersDlg::onColumnClick);
    if (auto* b = control<QPushButton>(Apply))
        connect(b, &QPushButton::clicked, this, &CGroupMembersDlg::onApply);
    if (auto* b = control<QPushButton>(Cancel))
        connect(b, &QPushButton::clicked, this, [this] { OnCancel(); });
    if (auto* edit = control<QLineEdit>(Search)) {
        edit->setMaxLength(50);
        connect(edit, &QLineEdit::textChanged, this, &CGroupMembersDlg::onSearch);
    }
    if (rowsNotRead(fill(3))) {
        tellRowsNotRead(true);
        return false;
    }
    // The ticks as loaded become the baseline that Apply and Cancel compare against.
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (isTicked(row))
            m_initialMembers.insert(m_list->item(row, 0)->data(kIdRole).toInt());
    return true;
}

std::vector<int> CGroupMembersDlg::columnWidths() const
{
    // At least 560 pixels are shared out; at 600 the shares give 50, 100, 100, 150, 100 and 100,
    // summing to the whole width.
    const int w = std::max(m_list->viewport()->width(), 560);
    return {w / 12, w / 6, w / 6, 3 * w / 12, w / 6, w / 6};
}

// The list has its real width once the window is shown: the columns take their shares of it, but
// none narrower than its heading and the students' names, groups and specialities need (a group's
// long name was cut); the list scrolls sideways instead.
void CGroupMembersDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (m_list && !m_widthsShown) {
        m_widthsShown = true;
        fitColumnsWhole(*m_list, columnWidths());
    }
}

int CGroupMembersDlg::fill(unsigned sortKey)
{
    m_list->setRowCount(0);
    m_students.clear();
    // Rows are filled from whatever was loaded, even when rc reports a failure; the caller decides
    // from rc.
    const int rc = loadStudentsOfGroups(m_students, {}, sortKey);
    const int n = static_cast<int>(m_students.size());
    m_list->setRowCount(n);
    const std::string group = fromQString(m_groupName);
    for (int i = 0; i < n; ++i) {
        const CUserRec& s = m_students[static_cast<std::size_t>(i)];
        // A descending order fills the table from the bottom: with 3 students, the first goes to
        // row 2.
        const int row = m_ascending ? i : n - 1 - i;
        auto* box = new QTableWidgetItem;
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        box->setData(kIdRole, s.Pupil_ID);
        // A row is ticked when the student's display group name equals this dialog's group name.
        box->setCheckState(toDisplayGroupName(s.Cluster) == group ? Qt::Checked : Qt::Unchecked);
        m_list->setItem(row, 0, box);
        const std::string texts[5] = {s.Surname, s.Name, s.Patronymic, toDisplayGroupName(s.Cluster), s.speciality};
        for (int c = 0; c < 5; ++c) {
            auto* cell = new QTableWidgetItem(toQString(texts[c]));
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_list->setItem(row, c + 1, cell);
        }
    }
    return rc;
}

bool CGroupMembersDlg::isTicked(int row) const
{
    const QTableWidgetItem* box = m_list->item(row, 0);
    return box && box->checkState() == Qt::Checked;
}

void CGroupMembersDlg::setTicked(int row, bool on)
{
    if (QTableWidgetItem* box = m_list->item(row, 0))
        box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

int CGroupMembersDlg::rowOf(int pupilId) const
{
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (m_list->item(row, 0)->data(kIdRole).toInt() == pupilId)
            return row;
    return -1;
}

std::vector<int> CGroupMembersDlg::tickedIds() const
{
    std::vector<int> ids;
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (isTicked(row))
            ids.push_back(m_list->item(row, 0)->data(kIdRole).toInt());
    return ids;
}

void CGroupMembersDlg::onColumnClick(int column)
{
    // With one row or none there is nothing to reorder; each accepted click flips the direction,
    // whatever the column.
    if (m_list->rowCount() <= 1 || column < 0 || column > 5)
        return;
    m_ascending = !m_ascending;
    // Ticks are saved by id and restored after the reload, because fill resets every box from the
    // stored groups.
    const std::vector<int> ticked = tickedIds();
    fill(kColumnKeys[column]);
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const int id = m_list->item(row, 0)->data(kIdRole).toInt();
        setTicked(row, std::find(ticked.begin(), ticked.end(), id) != ticked.end());
    }
}

void CGroupMembersDlg::onSearch(const QString& typed)
{
    // The previous hit is deselected first; item returns null for a row that does not exist.
    if (QTableWidgetItem* old = m_list->item(m_lastFoundRow, 0))
        m_list->selectionModel()->select(m_list->model()->index(old->row(), 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // sought as names are stored; a character with no plain form finds nothing
    const QString sought = plainFor1251(typed.left(50));
    // If a round trip through the byte encoding changes the text, it holds characters the stored
    // names cannot, so the search stops.
    if (toQString(fromQString(sought)) != sought)
        return;
    // Both sides are lowercased in the single-byte encoding. The first match in m_students order
    // wins, which need not be the first row shown.
    const std::string text = cp1251ToLower(fromQString(sought));
    for (const CUserRec& s : m_students) {
        if (cp1251ToLower(s.Surname).find(text) == std::string::npos)
            continue;
        const int row = rowOf(s.Pupil_ID);
        if (row < 0)
            continue;
        m_list->selectRow(row);
        m_list->scrollToItem(m_list->item(row, 0));
        m_lastFoundRow = row;
        return;
    }
}

void CGroupMembersDlg::clickAt(const QPoint& point)
{
    const QModelIndex index = m_list->indexAt(point);
    if (!index.isValid())
        return;
    if (index.column() == 0) {
        QStyleOptionViewItem option;
        option.initFrom(m_list);
        option.rect = m_list->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = m_list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_list);
        if (box.contains(point)) {
            setTicked(index.row(), !isTicked(index.row()));
            return;
        }
    }
    // Away from the box, the clicked row decides one tick value for every selected row; an
    // unselected clicked row becomes the only selection first.
    const bool tick = !isTicked(index.row());
    if (!m_list->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        m_list->selectRow(index.row());
    for (const QModelIndex& r : m_list->selectionModel()->selectedRows())
        setTicked(r.row(), tick);
}

bool CGroupMembersDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            clickAt(mouse->position().toPoint());
            return true;  // the tick rule decides, not the view's own toggle
        }
    }
    // Double clicks are swallowed so the view's own toggle never runs.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return CDialogBase::eventFilter(watched, event);
}

void CGroupMembersDlg::onApply()
{
    std::vector<int> removed;
    const std::vector<int> ticked = tickedIds();
    // Removed are the starting members no longer ticked; the whole ticked list is sent as well.
    for (int id : m_initialMembers)
        if (std::find(ticked.begin(), ticked.end(), id) == ticked.end())
            removed.push_back(id);
    const std::string stored = toStoredGroupName(fromQString(m_groupName));
    // The store checks the group as it is now, in its own transaction: a group with subgroups takes
    // no new students (those already in it may still leave), and a group renamed or deleted on
    // another workstation takes nobody. A group with subgroups keeps the window open with its
    // ticks; a group that is gone ends it, for the groups to be shown as they are.
    const int rc = applyGroupMembers(stored, removed, ticked);
    if (rc == RC_NOT_ALLOWED) {
        groupsChangedElsewhere();
        langMessageBox(kTextGroupHasSubgroups, MB_OK | MB_ICONWARNING);
        return;
    }
    if (rc == RC_NOT_FOUND) {
        groupsChangedElsewhere();
        messageBox(formatLangText(loadLangString(kTextGroupChanged), m_groupName), MB_OK | MB_ICONWARNING);
        done(kGroupGone);
        return;
    }
    // Any other failure keeps the window open with its ticks.
    if (rc != RC_OK) {
        langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);
        return;
    }
    done(IDOK);
}

void CGroupMembersDlg::OnCancel()
{
    const std::vector<int> ticked = tickedIds();
    // Unchanged ticks close without asking; both sides are sets, so row order does not matter.
    if (std::set<int>(ticked.begin(), ticked.end()) == m_initialMembers) {
        done(IDCANCEL);
        return;
    }
    if (langMessageBox(kTextDiscardChanges, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        done(IDCANCEL);
}
