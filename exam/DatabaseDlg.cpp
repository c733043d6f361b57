/*
 * Runs the instructor's students register. The filter state object decides, for each checkbox,
 * combo or button click, whether the list is kept, cleared or re-read, and act carries that out on
 * m_students and the list. Students are read from the instructor's report into m_students, sorted
 * by the chosen column key, and copied to the list model in one batch, each row carrying the
 * student's Pupil_ID as its data. The combos are filled from the first read, and m_quiet keeps
 * their handlers silent while the code itself sets them. The windows it opens go through a shared
 * table of openers that starts with defaults and can be replaced as a whole.
 */
#include "exam/DatabaseDlg.h"

#include "data/Group.h"
#include "data/Instructor.h"
#include "data/Report.h"
#include "data/ResultCode.h"
#include "data/Student.h"
#include "exam/AddMenDlg.h"
#include "exam/ContrDbDlg.h"
#include "exam/DatabaseDlgProgress.h"
#include "exam/NVDOtchet.h"
#include "exam/TimeDbDlg.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/ColumnWidths.h"
#include "shell/DocTemplates.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"
#include "shell/TextEntry.h"
#include "shell/ListCtrlPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr int kTextDeleteStudent = 371;
constexpr int kTextNothingStored = 2601;
constexpr int kTextPrintTitle = 144;
constexpr int kTextPageFormat = 152;

// Built once, on first use, from the defaults below. setOpeners assigns over this same object, and
// each click and each showState calls openers() again, so a dialog that is already open uses the
// latest table from then on.
CDatabaseDlg::Openers& openers()
{
    static CDatabaseDlg::Openers o = [] {
        CDatabaseDlg::Openers made;
        // the student dialog: add mode preselects the unnamed group (an empty group name)
        made.student = [](QWidget*, int pupilId) {
            // Add mode when the id is 0. The id is also handed to the dialog, so that edit mode
            // knows which student to load.
            CAddMenDlg dialog(pupilId == 0, QString());
            dialog.studentId = pupilId;
            return dialog.DoModal() == IDOK;
        };
        // the selected student's sessions: the report's current person, then the list
        made.sessions = [](QWidget* parent, int pupilId, const CReportFilterRec& filter) -> QWidget* {
            CReport* report = CInstructor::getInstance().getReport();
            if (!report)
                return nullptr;
            // The report's current person must be loaded before the list can open. Any result
            // other than RC_OK opens no window, and only a result meaning nothing was read also
            // tells the user.
            const int rc = report->loadPerson(pupilId);
            if (rowsNotRead(rc))
                tellRowsNotRead(true);  // not "he has no sessions": nothing was read
            if (rc != RC_OK)
                return nullptr;
            return openSessionsList(filter, parent);
        };
        made.closeSessions = [](QWidget* sessions) {
            // Only a sessions list is closed. closeAll lets the list shut what it opened, and
            // deleteLater keeps the object alive until control returns to the event loop.
            if (auto* list = qobject_cast<CTimeDbDlg*>(sessions)) {
                list->closeAll();
                list->deleteLater();
            }
        };
        // the results browser and the customer report over the report's rows of the selection
        // (the rows are built behind a progress window: a browser opens only over all of them)
        made.results = [](const CReportFilterRec& filter) {
            CReport* report = CInstructor::getInstance().getReport();
            if (!report || !buildReportWithProgress(*report, filter, QApplication::activeWindow()))
                return;
            CContrDbDlg dialog(filter, report->getRows(), QApplication::activeWindow());
            dialog.DoModal();
        };
        made.customerReport = [](const CReportFilterRec& filter) {
            CReport* report = CInstructor::getInstance().getReport();
            if (!report || !buildReportWithProgress(*report, filter, QApplication::activeWindow()))
                return;
            CNVDOtchet dialog(filter, report->getRows(), QApplication::activeWindow());
            dialog.DoModal();
        };
        // a new window of the statistics report's document kind
        made.statistics = [] {
            if (CDocTemplate* t = getDocTemplate(doctemplate::StatisticsReport))
                t->openDocumentFile();
        };
        return made;
    }();
    return o;
}

// The speciality the instructor has open, or an empty string when it cannot be read; the
// constructor starts the filter state from it.
std::string openSpeciality()
{
    CSpecRec spec;
    if (CInstructor::getInstance().getSpecialityInfo(spec) != RC_OK)
        return std::string();
    return spec.speciality;
}

}  // namespace

// Replaces all six openers at once. An opener left empty in o disables its button at the next
// showState.
void CDatabaseDlg::setOpeners(Openers o)
{
    openers() = std::move(o);
}

CDatabaseDlg::CDatabaseDlg(QWidget* parent) : CDialogBase(kTemplate, parent), m_state(openSpeciality())
{
    // Modeless: showDialog and hideDialog toggle it while the rest of the program stays usable.
    setModal(false);
}

CDatabaseDlg::~CDatabaseDlg()
{
    // Leaves the facade's parent-dialog list, then closes a sessions window that is still open.
    // m_sessions is a QPointer, so a window that was already destroyed reads as null and is
    // skipped.
    VEZAdmin::getInstance().unregisterParentDialog(this);
    if (m_sessions && openers().closeSessions)
        openers().closeSessions(m_sessions);
}

// Midnight, local time, of the picker's day, in seconds since the epoch. When the picker is
// missing, today's midnight is used.
std::int64_t CDatabaseDlg::pickerDay(int id) const
{
    auto* picker = control<QDateEdit>(id);
    const QDate day = picker ? picker->date() : QDate::currentDate();
    return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
}

bool CDatabaseDlg::OnInitDialog()
{
    // Without the list nothing else here can work, so the window refuses to open.
    m_list = control<CListCtrl>(List);
    if (!m_list)
        return false;
    // Seven headings and seven widths. The widths vector is indexed by the same column number, so
    // it must keep the same count as the shares in columnWidths.
    const int headings[7] = {516, 436, 437, 438, 439, 440, 607};
    // The viewport is not laid out yet, so these widths are provisional; showEvent fits them again
    // on the first show.
    const std::vector<int> widths = columnWidths();
    for (int c = 0; c < 7; ++c)
        m_list->InsertColumn(c, loadLangString(headings[c]), LVCFMT_LEFT, widths[static_cast<std::size_t>(c)]);
    for (int id : {FromDate, ToDate})
        if (auto* picker = control<QDateEdit>(id)) {
            picker->setDate(QDate::currentDate());
            picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            picker->setCalendarPopup(true);
        }

    // a list of nothing read is no answer: the window says so and does not open
    if (rowsNotRead(reloadStudents())) {
        tellRowsNotRead(true);
        return false;
    }
    // The combos offer only the specialities and groups found among the students of this first
    // read; later reads do not refill them.
    fillList();
    fillFilterCombos();

    // A checkbox or button missing from the template is simply left unconnected, as are the combos
    // and buttons below.
    auto box = [this](int id, std::function<void(bool)> handler) {
        if (auto* b = control<QCheckBox>(id))
            connect(b, &QCheckBox::clicked, this, handler);
    };
    box(AllStudentsBox, [this](bool on) { act(m_state.clickAllStudents(on)); });
    box(DateRangeBox, [this](bool on) { act(m_state.clickDateRange(on, pickerDay(FromDate), pickerDay(ToDate))); });
    // Both run-kind boxes share this handler. It reads both boxes, so each click sends the full
    // pair, and it changes only the state, never the list.
    auto runKinds = [this](bool) {
        auto* a = control<QCheckBox>(AttestationBox);
        auto* s = control<QCheckBox>(SimulatorBox);
        m_state.setRunKinds(a && a->isChecked(), s && s->isChecked());
        showState();
    };
    box(AttestationBox, runKinds);
    box(SimulatorBox, runKinds);
    if (auto* combo = control<QComboBox>(GroupCombo))
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, combo](int i) {
            // Index 0 is the blank entry and means no group. Any other text is turned back from
            // its display form into the stored group name before filtering.
            if (!m_quiet)
                act(m_state.chooseGroup(i > 0 ? toStoredGroupName(fromQString(combo->itemText(i))) : std::string()));
        });
    if (auto* combo = control<QComboBox>(SpecialityCombo))
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, combo](int i) {
            if (!m_quiet)
                act(m_state.chooseSpeciality(i > 0 ? fromQString(combo->itemText(i)) : std::string()));
        });
    auto button = [this](int id, std::function<void()> handler) {
        if (auto* b = control<QPushButton>(id))
            connect(b, &QPushButton::clicked, this, handler);
    };
    button(TextFilter, [this] {
        QString sought;
        if (searchEntryText(control<QLineEdit>(SearchEdit), sought))
            act(m_state.applyText(fromQString(sought)));
    });
    button(Apply, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        act(m_state.applyFilters(pickerDay(FromDate), pickerDay(ToDate)));
        QApplication::restoreOverrideCursor();
    });
    button(Reset, [this] {
        // The combos return to blank under m_quiet, so their handlers do not send two extra
        // choices ahead of the single reset.
        m_quiet = true;
        for (int id : {GroupCombo, SpecialityCombo})
            if (auto* combo = control<QComboBox>(id))
                combo->setCurrentIndex(0);
        m_quiet = false;
        if (auto* edit = control<QLineEdit>(SearchEdit))
            edit->clear();
        act(m_state.reset());
    });
    button(Delete, [this] { onDelete(); });
    button(Print, [this] { onPrint(); });
    button(Add, [this] {
        if (openers().student && openers().student(this, 0)) {
            reloadStudents();
            fillList();
        }
        m_list->setFocus();
    });
    button(Edit, [this] {
        const std::vector<int> rows = m_list->selectedRows();
        if (rows.empty() || !openers().student)
            return;
        // The row's data is the student's Pupil_ID, set in fillList.
        const int id = static_cast<int>(m_list->GetItemData(rows.front()));
        // After an edit that ended with OK, the list is re-read and re-sorted, so the student is
        // found again by id rather than by row, then selected and scrolled into view. If the
        // filter no longer selects that student, no row stays selected.
        if (openers().student(this, id)) {
            reloadStudents();
            fillList();
            m_list->selectOnly({});
            for (int r = 0; r < m_list->GetItemCount(); ++r)
                if (m_list->GetItemData(r) == id) {
                    m_list->selectOnly({r});
                    m_list->scrollTo(m_list->listModel()->index(r, 0));
                    break;
                }
        }
        m_list->setFocus();
    });
    auto openSessions = [this] {
        const std::vector<int> rows = m_list->selectedRows();
        if (rows.empty() || !openers().sessions)
            return;
        // A copy of the current filter with mode set to 0, handed to the sessions window; the
        // register's own filter is left untouched.
        CReportFilterRec every = m_state.filter();
        every.mode = 0;
        // Only one sessions window exists at a time: the previous one is closed before the next
        // one opens.
        if (m_sessions && openers().closeSessions)
            openers().closeSessions(m_sessions);
        m_sessions = openers().sessions(this, static_cast<int>(m_list->GetItemData(rows.front())), every);
    };
    button(Sessions, openSessions);
    // Double-clicking a row opens its sessions, just as the button does.
    connect(m_list, &QAbstractItemView::doubleClicked, this, openSessions);
    button(Results, [this] {
        // The reports use the pickers' current days even when Apply was not pressed, so the
        // filters are applied first.
        act(m_state.applyFilters(pickerDay(FromDate), pickerDay(ToDate)));
        if (openers().results)
            openers().results(m_state.filter());
    });
    button(Customer, [this] {
        act(m_state.applyFilters(pickerDay(FromDate), pickerDay(ToDate)));
        if (openers().customerReport)
            openers().customerReport(m_state.filter());
    });
    button(Statistics, [] {
        if (openers().statistics)
            openers().statistics();
    });
    connect(m_list, &CListCtrl::columnClicked, this, &CDatabaseDlg::onColumnClick);
    // Each selection change turns the row buttons on or off.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { showState(); });

    // the open speciality, when the combo lists it, is shown there
    if (auto* combo = control<QComboBox>(SpecialityCombo)) {
        // at > 0 skips both the blank entry at index 0 and -1 for not found. A speciality the
        // combo does not list is dropped from the filter, so the list is never filtered on a value
        // the combo cannot show.
        const int at = m_state.filter().speciality.empty() ? -1 : combo->findText(toQString(m_state.filter().speciality));
        m_quiet = true;
        if (at > 0)
            combo->setCurrentIndex(at);
        else
            m_state.forgetSpeciality();
        m_quiet = false;
    }
    showState();
    // Registered last, once the window is ready; every way out unregisters it again.
    VEZAdmin::getInstance().registerParentDialog(this);
    return true;
}

std::vector<int> CDatabaseDlg::columnWidths() const
{
    // At least 100 pixels, for a viewport that is not laid out yet. The shares add up to 97
    // percent: a width of 800 gives 40, 120, 112, 128, 120, 136 and 120.
    const int w = std::max(m_list->viewport()->width(), 100);
    const int percent[7] = {5, 15, 14, 16, 15, 17, 15};
    std::vector<int> widths;
    for (int p : percent)
        widths.push_back(w * p / 100);
    return widths;
}

// The list has its real width once the window is shown: the columns take their shares of it, but
// none narrower than its heading and its students' names, groups ("Группа повыше..." was cut) and
// specialities need; the list scrolls sideways instead.
void CDatabaseDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (m_list && !m_widthsShown) {
        // Set on the first show only; it also tells fillList that later refills may widen the
        // columns.
        m_widthsShown = true;
        fitColumnsWhole(*m_list, columnWidths());
    }
}

void CDatabaseDlg::showState()
{
    // setChecked does not emit clicked, so mirroring the state here never re-enters the box
    // handlers.
    auto check = [this](int id, bool on) {
        if (auto* b = control<QCheckBox>(id))
            b->setChecked(on);
    };
    check(AllStudentsBox, m_state.allStudents());
    check(DateRangeBox, m_state.dateRange());
    check(AttestationBox, m_state.attestation());
    check(SimulatorBox, m_state.simulator());
    auto enable = [this](int id, bool on) {
        if (QWidget* w = control(id))
            w->setEnabled(on);
    };
    enable(FromDate, m_state.pickersEnabled());
    enable(ToDate, m_state.pickersEnabled());
    enable(Apply, m_state.applyEnabled());
    enable(Reset, m_state.resetEnabled());
    enable(Results, m_state.resultsEnabled() && openers().results);
    enable(Customer, m_state.customerEnabled() && openers().customerReport);
    CDocTemplate* statistics = getDocTemplate(doctemplate::StatisticsReport);
    // Statistics needs both the opener and a document template that has an opener of its own.
    enable(Statistics, openers().statistics && statistics && statistics->hasOpener());
    enable(Add, static_cast<bool>(openers().student));
    const bool row = m_list && !m_list->selectedRows().empty();
    enable(Edit, row && openers().student);
    enable(Delete, row);
    enable(Sessions, row && openers().sessions);
}

void CDatabaseDlg::act(CStudentsFilterState::ListAction action)
{
    // Any action other than Keep empties the list first. Reload then re-reads and refills, while
    // Clear also drops m_students, so the list stays empty until the next Reload.
    if (action != CStudentsFilterState::ListAction::Keep)
        m_list->DeleteAllItems();
    if (action == CStudentsFilterState::ListAction::Reload) {
        reloadStudents();
        fillList();
    } else if (action == CStudentsFilterState::ListAction::Clear) {
        m_students.clear();
    }
    // A reload over all students also returns both combos to blank, quietly, so they show no group
    // or speciality the list no longer follows.
    if (action == CStudentsFilterState::ListAction::Reload && m_state.allStudents()) {
        m_quiet = true;
        for (int id : {GroupCombo, SpecialityCombo})
            if (auto* combo = control<QComboBox>(id))
                combo->setCurrentIndex(0);
        m_quiet = false;
    }
    showState();
}

int CDatabaseDlg::reloadStudents()
{
    // Cleared first, so a missing report leaves an empty list and returns RC_OK.
    m_students.clear();
    if (CReport* report = CInstructor::getInstance().getReport())
        return report->selectPersons(m_state.selection(), m_students);
    return RC_OK;
}

void CDatabaseDlg::fillList()
{
    // m_sortKey is -1 until a column is clicked, and until then rows keep the order they were read
    // in. sortStudents reorders m_students itself, so row i always matches m_students[i].
    if (m_sortKey >= 0)
        sortStudents(static_cast<unsigned>(m_sortKey), m_students);
    // all rows at once: a row at a time costs the view a notice per row and cell
    std::vector<CListModel::Row> rows(m_students.size());
    for (std::size_t i = 0; i < m_students.size(); ++i) {
        const CUserRec& s = m_students[i];
        rows[i].data = s.Pupil_ID;
        // Column 0 is the 1-based position after sorting, not an id; the id lives only in the row
        // data.
        rows[i].texts << QString::number(i + 1) << toQString(s.Surname) << toQString(s.Name) << toQString(s.Patronymic)
                      << toQString(toDisplayGroupName(s.Cluster)) << toQString(s.speciality) << toQString(s.Inn);
    }
    m_list->listModel()->setRows(std::move(rows));
    // other students may have longer names than those shown before: the widths stay as they are
    // but none below what its cells need
    if (m_widthsShown)
        fitColumnsWhole(*m_list, {});
    m_list->setFocus();
    // The first row is selected so that the row buttons work at once.
    if (m_list->GetItemCount() > 0)
        m_list->selectOnly({0});
}

void CDatabaseDlg::fillFilterCombos()
{
    // The sets drop duplicates and order their entries by byte value.
    std::set<std::string> specialities, groups;
    for (const CUserRec& s : m_students) {
        specialities.insert(s.speciality);
        groups.insert(toDisplayGroupName(s.Cluster));
    }
    m_quiet = true;
    auto fill = [](QComboBox* combo, const std::set<std::string>& texts) {
        if (!combo)
            return;
        combo->clear();
        // The blank first entry stands for no filter, because the combo handlers map index 0 to an
        // empty string.
        combo->addItem(QString());
        for (const std::string& t : texts)  // byte order
            combo->addItem(toQString(t));
    };
    fill(control<QComboBox>(SpecialityCombo), specialities);
    fill(control<QComboBox>(GroupCombo), groups);
    m_quiet = false;
}

void CDatabaseDlg::onColumnClick(int column)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each column has one key per direction: index 0 when m_sortAscending is true, index 1
    // otherwise. Column 0, the position, has no key.
    static const int keys[7][2] = {{-1, -1}, {3, 12}, {1, 10}, {2, 11}, {4, 13}, {5, 14}, {32, 33}};
    // Sorting needs at least two rows and a real column. Column 5, the speciality, can be sorted
    // only in all-students mode.
    if (m_list->GetItemCount() >= 2 && column > 0 && column < 7 && (column != 5 || m_state.allStudents())) {
        const int key = keys[column][m_sortAscending ? 0 : 1];
        // The flag flips after each sort, so clicking the same column again picks its other key.
        // From the start, the first click on column 1 sorts with 12 and flips the flag, and the
        // next click on it sorts with 3. A key equal to the current one does nothing.
        if (key != m_sortKey) {
            m_sortKey = key;
            m_sortAscending = !m_sortAscending;
            fillList();
        }
    }
    QApplication::restoreOverrideCursor();
}

void CDatabaseDlg::onDelete()
{
    const std::vector<int> rows = m_list->selectedRows();
    if (rows.empty())
        return;
    const int r = rows.front();
    // Declining leaves everything as it was, with focus back on the list.
    if (langMessageBox(kTextDeleteStudent, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_list->setFocus();
        return;
    }
    const int id = static_cast<int>(m_list->GetItemData(r));
    // the row goes only with the student
    if (deleteStudent(id) == RC_OK) {
        // The student leaves m_students by id, so it and the list stay row for row.
        m_students.erase(std::remove_if(m_students.begin(), m_students.end(),
                                        [id](const CUserRec& s) { return s.Pupil_ID == id; }),
                         m_students.end());
        m_list->DeleteItem(r);
        // The rows after the deleted one moved up, so column 0 is renumbered 1 to n.
        for (int i = 0; i < m_list->GetItemCount(); ++i)
            m_list->SetItemText(i, 0, QString::number(i + 1));
        const int count = m_list->GetItemCount();
        // The selection stays at the same row position, or moves to the last row when the deleted
        // row was the last.
        if (count > 0)
            m_list->selectOnly({r < count ? r : count - 1});
    } else {
        langMessageBox(kTextNothingStored, MB_OK | MB_ICONERROR);
    }
    m_list->setFocus();
}

void CDatabaseDlg::onPrint()
{
    CListCtrlPrint job;
    job.setParentWindow(this);  // the job and the status window bear this window's title
    job.title = loadLangString(kTextPrintTitle);
    job.pageFormat = loadLangString(kTextPageFormat);
    job.setList(m_list);
    job.print();
    m_list->setFocus();
}

void CDatabaseDlg::showDialog()
{
    show();
}

void CDatabaseDlg::hideDialog()
{
    hide();
}

void CDatabaseDlg::leave(int result)
{
    // Unregistering first stops the facade from showing the window again once it has left.
    VEZAdmin::getInstance().unregisterParentDialog(this);
    done(result);
    hide();
}

void CDatabaseDlg::closeDialog()
{
    if (m_sessions && openers().closeSessions)
        openers().closeSessions(m_sessions);
    // Cleared so that the destructor does not close the sessions window a second time.
    m_sessions = nullptr;
    leave(IDOK);
}

void CDatabaseDlg::OnCancel()
{
    leave(IDCANCEL);
}

void CDatabaseDlg::OnOK()
{
    // Enter in the text box applies the text, not the window
    if (auto* edit = control<QLineEdit>(SearchEdit); edit && edit->hasFocus()) {
        QString sought;
        if (searchEntryText(edit, sought))
            act(m_state.applyText(fromQString(sought)));
        // Both cases end here: OnOK never calls done, so Enter never closes the window.
        return;
    }
}

void CDatabaseDlg::closeEvent(QCloseEvent* event)
{
    // A close from the title bar also takes the window out of the facade's parent-dialog list.
    VEZAdmin::getInstance().unregisterParentDialog(this);
    CDialogBase::closeEvent(event);
}
