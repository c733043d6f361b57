#pragma once

// The sessions list: one student's test runs and learning runs in the selection's period, sorted by
// a column, each test run's protocol opened from its line. Modeless; hidden and shown again by the
// session facade like every parent dialog.

#include "data/ReportFilter.h"
#include "shell/DialogBase.h"
#include "shell/VEZAdmin.h"

#include <QPointer>

#include <functional>
#include <vector>

class CListCtrl;

class CTimeDbDlg : public CDialogBase, public IParentDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 228;

    CTimeDbDlg(const CReportFilterRec& selection, QWidget* parent = nullptr);
    ~CTimeDbDlg() override;

    // The window that shows a stored run's protocol, made modeless with this dialog as parent after
    // the report has loaded the run; null when it cannot be made. The stored run's protocol unless
    // replaced (tests); an empty one restores it.
    using ProtocolWindowOpener = std::function<QWidget*(QWidget* parent)>;
    static void setProtocolWindowOpener(ProtocolWindowOpener opener);

    // Sort key and direction live for the program's run; the direction is set to descending at
    // every opening.
    static int sortKey();
    static bool sortDescending();
    // Back to the program's start: by start time, descending (tests).
    static void resetSort();

    CListCtrl* list() const { return m_list; }
    QWidget* protocolWindow() const { return m_protocol; }

    void showDialog() override;
    void hideDialog() override;
    // The protocol window cancelled, then this window closed as Cancel.
    void closeAll();

    // The list refilled from the report (a column click also does it).
    // The reads' result: 0, or 10 or 20 when the runs could not be read.
    int fillList();
    void columnClicked(int column);
    // OK and a double click: the protocol of the first selected line.
    void openProtocol();
    void printList();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<int> columnWidths() const;
    void enableCommands(bool on);
    void selectionChanged();
    int selectedResultId() const;

    CReportFilterRec m_selection;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_protocol;
    CListCtrl* m_list = nullptr;
    int m_topIndex = 0;
    bool m_widthsShown = false;
};

// Opens the sessions list of the report's current student for the selection, shown modeless.
CTimeDbDlg* openSessionsList(const CReportFilterRec& selection, QWidget* parent);
