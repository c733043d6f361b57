/*
 * Lets a student pick himself from the list and sign in. OnInitDialog sets up the columns and
 * signals and fills the list by surname; fill reloads the students, marks rows locked elsewhere
 * and rebuilds the type-ahead index. OnOK first makes sure a valid personnel number is stored
 * (TNumDlg), then takes the student's lock and refuses a student held across a server restart. It
 * then tries to open the session several times, pausing between tries, and releases a lock it took
 * itself when every try fails. CInnConfirmDlg only puts its caller's texts into its layout.
 */
#include "exam/RegDlg.h"

#include "data/DbConnection.h"
#include "data/Group.h"
#include "data/PersonnelNumber.h"
#include "data/SettingsStore.h"
#include "data/Student.h"
#include "data/StudentLock.h"
#include "exam/AddMenDlg.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "shell/BiletCtrl.h"
#include "shell/ColumnWidths.h"
#include "shell/LangLibrary.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kTemplate = 130;
constexpr int kList = 1000;
constexpr int kFind = 1315;
constexpr int kAdd = 1043;

constexpr int kTextLocked = 125;
constexpr int kTextHeldAcrossRestart = 2901;
constexpr int kTextNumberInvalid = 3207;
constexpr int kTextNumberHeld = 3208;
constexpr int kTextNumberNoRoad = 2941;
constexpr int kTextNothingStored = 2601;
constexpr int kColumnTexts[] = {436, 437, 438, 439, 422};

constexpr int kSortSurname = 3;
constexpr int kSessionTries = 16;
constexpr int kSessionPauseMs = 100;

// A function-local static shared by every CRegDlg and set by setPauseForTests; while it is empty,
// wait sleeps the thread instead.
CRegDlg::Pause& sessionPause()
{
    static CRegDlg::Pause p;
    return p;
}

void wait(int ms)
{
    if (sessionPause())
        sessionPause()(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

// The shown group name; the stored one when the unnamed group's name is not set.
std::string shownGroup(const std::string& stored)
{
    // toDisplayGroupName throws std::runtime_error when the unnamed group's name is not set; the
    // stored name is shown in that case.
    try {
        return toDisplayGroupName(stored);
    } catch (const std::runtime_error&) {
        return stored;
    }
}

}  // namespace

CRegDlg::CRegDlg(QWidget* parent) : CDialogBase(kTemplate, parent) {}

CRegDlg::~CRegDlg() = default;

void CRegDlg::setPauseForTests(Pause p)
{
    sessionPause() = std::move(p);
}

CUserCtrl* CRegDlg::studentList() const
{
    return control<CUserCtrl>(kList);
}

bool CRegDlg::OnInitDialog()
{
    // The setting is kept in m_enableReg so that enableControls never enables Add when
    // registration is off.
    m_enableReg = getKeyBool("enable_reg");
    if (auto* add = control(kAdd))
        add->setEnabled(m_enableReg);
    CUserCtrl* list = studentList();
    if (!list)
        return true;
    list->setSingleSelection(true);
    list->setShowGrid(true);
    for (int c = 0; c < 5; ++c)
        list->InsertColumn(c, loadLangString(kColumnTexts[c]));
    sizeColumns();
    connect(list, &CListCtrl::columnClicked, this, &CRegDlg::onColumnClick);
    // A double-click selects the clicked row and then runs OnOK, just as the OK button does.
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        studentList()->selectRow(index.row());
        OnOK();
    });
    if (auto* find = control<QLineEdit>(kFind))
        connect(find, &QLineEdit::textChanged, this, &CRegDlg::onTypeAhead);
    if (auto* add = control<QAbstractButton>(kAdd))
        connect(add, &QAbstractButton::clicked, this, &CRegDlg::onAddStudent);
    // The list opens ascending by surname, and the first column click then switches to descending
    // order.
    m_sortDescending = false;
    fill(kSortSurname);
    return true;
}

void CRegDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    sizeColumns();
}

void CRegDlg::sizeColumns()
{
    CUserCtrl* list = studentList();
    if (!list)
        return;
    // fifths of the list's width, but no surname, group or speciality cut: the list scrolls
    // sideways instead
    const int width = list->viewport()->width();
    // Each column starts at a fifth of the viewport width, at least 1 pixel, and fitColumnsWhole
    // widens any column whose cells need more.
    fitColumnsWhole(*list, std::vector<int>(static_cast<std::size_t>(list->GetColumnCount()), std::max(1, width / 5)));
}

void CRegDlg::fill(unsigned sortKey)
{
    CUserCtrl* list = studentList();
    if (!list)
        return;
    WaitCursor busy;
    list->DeleteAllItems();
    // The type-ahead index is cleared along with the rows, because its row numbers refer to the
    // list being rebuilt.
    m_typeAhead.clear();
    std::vector<CUserRec> students;
    loadStudentsOfGroups(students, {}, sortKey);
    // one statement for every row, so that long lists open at once
    const std::vector<bool> locked = CStudentLock().isLocked(students);
    std::vector<CListModel::Row> rows;
    rows.reserve(students.size());
    for (std::size_t i = 0; i < students.size(); ++i) {
        const CUserRec& s = students[i];
        CListModel::Row row;
        row.texts << toQString(s.Surname) << toQString(s.Name) << toQString(s.Patronymic)
                  << toQString(shownGroup(s.Cluster)) << toQString(s.speciality);
        // The row data holds Pupil_ID, which OnOK reads back with GetItemData.
        row.data = s.Pupil_ID;
        rows.push_back(std::move(row));
        // The entries follow the list order, so the type-ahead search finds the first matching
        // surname as shown.
        m_typeAhead.emplace_back(cp1251ToLower(s.Surname), static_cast<int>(i));
    }
    list->listModel()->setRows(std::move(rows));
    // locked has one flag per student, in the same order as the rows just set, so index i marks
    // row i.
    for (std::size_t i = 0; i < locked.size(); ++i)
        if (locked[i])
            list->setRowState(static_cast<unsigned>(i), true, false);
    // a student added since may have a longer name: no column stays narrower than its cells need
    if (list->isVisible())
        fitColumnsWhole(*list, {});
    list->setFocus();
    list->selectRow(0);
}

void CRegDlg::onColumnClick(int column)
{
    CUserCtrl* list = studentList();
    if (!list || list->GetItemCount() < 2)
        return;
    static const unsigned kDescending[] = {12, 10, 11, 13, 14};
    // The descending key comes from the column, and subtracting 9 gives the ascending one; columns
    // outside 0..4 use 9 (0 when ascending). For the surname column the first click sorts by 12
    // and the next by 3, the same key the list opens with. Lists of fewer than two rows are not
    // sorted again.
    unsigned key = column >= 0 && column < 5 ? kDescending[column] : 9;
    if (m_sortDescending)
        key -= 9;
    m_sortDescending = !m_sortDescending;
    fill(key);
}

void CRegDlg::onTypeAhead(const QString& text)
{
    CUserCtrl* list = studentList();
    if (!list)
        return;
    // sought as names are stored (a letter 1251 lacks as its plain letter); a character with no
    // plain form finds nothing, never a name stored with "?"
    const QString sought = plainFor1251(text);
    // The typed text is lower-cased in 1251, the same way the index stores surnames.
    const std::string typed = cp1251ToLower(fromQString(sought));
    // If a round trip through 1251 changes the text, some character has no 1251 form, and the
    // search finds nothing. An empty text matches the first entry because a zero-length compare is
    // equal.
    const bool storable = toQString(fromQString(sought)) == sought;
    const auto it = !storable ? m_typeAhead.end()
                              : std::find_if(m_typeAhead.begin(), m_typeAhead.end(), [&typed](const auto& entry) {
                                    return entry.first.compare(0, typed.size(), typed) == 0;
                                });
    if (it == m_typeAhead.end()) {
        // Without a match the selection is cleared and the list scrolls back to its top.
        list->selectRow(-1);
        if (list->GetItemCount() > 0)
            list->scrollTo(list->listModel()->index(0, 0));
        return;
    }
    list->selectRow(it->second);
    list->scrollTo(list->listModel()->index(it->second, 0));
}

void CRegDlg::onAddStudent()
{
    CAddMenDlg dialog(true, QString(), this);
    CUserCtrl* list = studentList();
    if (dialog.DoModal() == IDOK && list) {
        // The new student is appended at the end without sorting, and his type-ahead entry points
        // at that row, so the search finds him after any earlier matches.
        const int row = list->InsertItem(list->GetItemCount(), dialog.surnameText);
        if (row >= 0) {
            list->SetItemText(row, 1, dialog.nameText);
            list->SetItemText(row, 2, dialog.patronymicText);
            list->SetItemText(row, 3, dialog.groupName);
            list->SetItemText(row, 4, dialog.specialityName);
            list->SetItemData(row, dialog.studentId);
            list->selectRow(row);
            list->scrollTo(list->listModel()->index(row, 0));
            m_typeAhead.emplace_back(cp1251ToLower(fromQString(dialog.surnameText)), row);
        }
    }
    if (list)
        list->setFocus();
}

void CRegDlg::enableControls(bool enable)
{
    // The list, OK and Cancel stay disabled while OnOK works, and Add comes back only when
    // registration is on.
    for (int id : {kList, int(IDOK), int(IDCANCEL)})
        if (QWidget* w = control(id))
            w->setEnabled(enable);
    if (QWidget* add = control(kAdd))
        add->setEnabled(enable && m_enableReg);
}

void CRegDlg::OnOK()
{
    CUserCtrl* list = studentList();
    if (!list)
        return;
    const std::vector<int> selected = list->selectedRows();
    if (selected.empty())
        return;
    enableControls(false);
    const int pupilId = static_cast<int>(list->GetItemData(selected.front()));
    // If the stored number is not valid, TNumDlg asks for one and stores it for this pupil;
    // cancelling it returns to the list with nothing locked or opened.
    if (!isValidInn(getPupilInn(pupilId))) {
        TNumDlg numberDialog(this);
        numberDialog.pupilId = pupilId;
        if (numberDialog.DoModal() != IDOK) {
            enableControls(true);
            list->setFocus();
            return;
        }
    }
    // the lock first: a refused student must leave no session row behind, and the lock alone
    // decides (asking first and taking later would let two workstations both pass)
    CUserRec student;
    student.Pupil_ID = pupilId;
    CStudentLock lock;
    // Remembered so that a failed sign-in never releases a lock that was already held before this
    // call.
    const bool heldBefore = lock.holds(student);
    if (!lock.lock(student)) {
        enableControls(true);
        // a lost server is no other workstation: the lock's call has asked about it already
        if (dbConnection().ping())
            langMessageBox(kTextLocked, MB_OK);
        return;
    }
    // a restarted server has no locks yet: a session open before the restart keeps the student
    // for his workstation until it is back
    if (!heldBefore && heldAcrossServerRestart(pupilId)) {
        lock.unlock(student);
        enableControls(true);
        if (dbConnection().ping())
            langMessageBox(kTextHeldAcrossRestart, MB_OK);
        return;
    }
    VEZAdmin& admin = VEZAdmin::getInstance();
    bool opened = false;
    // At most 16 tries with 15 pauses of 100 ms between them, about 1.5 s of waiting; openSession
    // returning 0 counts as opened.
    for (int attempt = 0; attempt < kSessionTries && !opened; ++attempt) {
        if (attempt > 0)
            wait(kSessionPauseMs);
        opened = admin.openSession(pupilId) == 0;
    }
    enableControls(true);
    if (!opened) {
        // Only a lock this call took is released, which keeps an earlier hold in place.
        if (!heldBefore)
            lock.unlock(student);
        return;
    }
    done(IDOK);
}

TNumDlg::TNumDlg(QWidget* parent) : CDialogBase(600, parent) {}

bool TNumDlg::OnInitDialog()
{
    // The road list starts with nothing chosen, so OnOK refuses the number until a road is picked;
    // the typed part is limited to 8 characters.
    if (auto* roads = control<QComboBox>(1011)) {
        for (const CRoadRec& road : roadTable())
            roads->addItem(toQString(road.name));
        roads->setCurrentIndex(-1);
    }
    if (auto* edit = control<QLineEdit>(1003))
        edit->setMaxLength(8);
    return true;
}

void TNumDlg::OnOK()
{
    auto* roads = control<QComboBox>(1011);
    auto* edit = control<QLineEdit>(1003);
    const std::string rest = edit ? fromQString(edit->text()) : std::string();
    const bool roadChosen = roads && roads->currentIndex() >= 0;
    // The candidate is the chosen road's code followed by the typed 8 characters; without a road
    // it stays empty.
    const std::string candidate =
        roadChosen ? roadCodeFromName(fromQString(roads->currentText())) + rest : std::string();
    if (roadChosen && rest.size() == 8 && isValidInn(candidate) && isInnUnique(candidate)) {
        // With pupilId 0 the number is only returned in number; with a pupilId a refused store
        // keeps the dialog open.
        if (pupilId > 0 && !setPupilInn(pupilId, candidate)) {
            langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);  // the typed number stays
            return;
        }
        number = candidate;
        done(IDOK);
        return;
    }
    // which of the two: the number itself, or another student holding it
    const bool numberValid = rest.size() == 8 && isValidInn(candidate);
    // No road gives the road message. A valid number that failed only the uniqueness test gives
    // the held message, and anything else gives the invalid message.
    langMessageBox(!roadChosen ? kTextNumberNoRoad : numberValid ? kTextNumberHeld : kTextNumberInvalid, MB_OK);
    if (edit)
        edit->setFocus();
}

CInnConfirmDlg::CInnConfirmDlg(QWidget* parent) : CDialogBase(592, parent) {}

bool CInnConfirmDlg::OnInitDialog()
{
    // Each text replaces the layout's own only when the caller set it, so an empty message or
    // caption leaves the template text.
    if (!message.isEmpty())
        if (auto* label = control<QLabel>(1300))
            label->setText(message);
    if (!okCaption.isEmpty())
        if (auto* ok = control<QAbstractButton>(IDOK))
            ok->setText(okCaption);
    if (!cancelCaption.isEmpty())
        if (auto* cancel = control<QAbstractButton>(IDCANCEL))
            cancel->setText(cancelCaption);
    return true;
}
