#pragma once

// The instructor's register of students: a modeless window with the students the filter selects,
// the student commands and the reports built on the selection. The frame's holder owns it. It
// leaves the session facade's parent-dialog list at every end, so nothing can show it again after
// it was closed.

#include "data/ReportFilter.h"
#include "data/Records.h"
#include "exam/StudentsFilter.h"
#include "shell/DialogBase.h"
#include "shell/FrameOpeners.h"
#include "shell/VEZAdmin.h"

#include <QPointer>

#include <functional>
#include <vector>

class CListCtrl;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QShowEvent;

class CDatabaseDlg : public CDialogBase, public IParentDialog, public IStudentsDatabaseWindow {
    Q_OBJECT
public:
    static constexpr int kTemplate = 169;
    enum Control : int {
        ToDate = 1127,
        FromDate = 1224,
        DateRangeBox = 1009,
        AllStudentsBox = 1006,
        AttestationBox = 1206,
        SimulatorBox = 1207,
        GroupCombo = 1123,
        SpecialityCombo = 1116,
        List = 1001,
        SearchEdit = 1321,
        Add = 1131,
        Edit = 1138,
        Delete = 1027,
        Sessions = 1205,
        TextFilter = 1233,
        Apply = 1128,
        Reset = 1129,
        Results = 1015,
        Customer = 1016,
        Statistics = 1017,
        Print = 1098,
    };

    // The windows this one opens; a button whose opener is missing stays disabled. The student
    // dialog is set; the sessions window and the three reports are set where they are built.
    struct Openers {
        // The student dialog: add (pupilId 0) or edit; true when it ended with OK.
        std::function<bool(QWidget* parent, int pupilId)> student;
        // The student's sessions window, modeless, the filter with every run kind; the window
        // (owned by the caller's holder, closed with closeAll before it is replaced).
        std::function<QWidget*(QWidget* parent, int pupilId, const CReportFilterRec& filter)> sessions;
        std::function<void(QWidget* sessions)> closeSessions;
        std::function<void(const CReportFilterRec& filter)> results;
        std::function<void(const CReportFilterRec& filter)> customerReport;
        std::function<void()> statistics;
    };
    static void setOpeners(Openers openers);

    explicit CDatabaseDlg(QWidget* parent = nullptr);
    ~CDatabaseDlg() override;

    void showDialog() override;
    void hideDialog() override;
    void closeDialog() override;

    const CStudentsFilterState& filterState() const { return m_state; }
    const std::vector<CUserRec>& students() const { return m_students; }
    CListCtrl* list() const { return m_list; }

    void onColumnClick(int column);
    void onDelete();
    void onPrint();

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The columns' shares of the list's width.
    std::vector<int> columnWidths() const;
    void act(CStudentsFilterState::ListAction action);
    // The read's result: 0, or 10 or 20 when the students could not be read.
    int reloadStudents();
    void fillList();
    void fillFilterCombos();
    void showState();
    void leave(int result);
    std::int64_t pickerDay(int id) const;

    CStudentsFilterState m_state;
    CListCtrl* m_list = nullptr;
    bool m_widthsShown = false;
    std::vector<CUserRec> m_students;
    int m_sortKey = -1;
    bool m_sortAscending = false;
    bool m_quiet = false;  // combos set by the program run no handler
    QPointer<QWidget> m_sessions;
};
