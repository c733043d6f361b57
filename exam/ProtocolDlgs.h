#pragma once

// The test protocols: the run just finished (shown by the examination window at the end of every
// saved run), a stored run as the instructor opens it (modeless, with the mark and remark of an
// attestation and the question viewer), and the mark and remark dialog. Both protocols list
// caption and value, with the answers per question on request, and print the list.

#include "exam/XlsReport.h"
#include "shell/DialogBase.h"
#include "shell/VEZAdmin.h"

#include <QPointer>
#include <QString>

#include <vector>

class CListCtrl;
class CReport;

// Fills a protocol list with rows (two columns).
void fillProtocolList(CListCtrl& list, const std::vector<CProtocolRow>& rows);
// Language text id in 1251 for the row builders.
std::string protocolText(int id);

class CContrOtchetDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 201;
    CContrOtchetDlg(int runMode, QWidget* parent = nullptr);

    CListCtrl* list() const;
    bool detailsShown() const { return m_detailsShown; }
    int summaryRowCount() const { return m_summaryRowCount; }
    // 1220: the answers per question appended or taken away again.
    void toggleDetails();
    // 1098: the list through the list printer.
    void print();

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    void fillSummary();
    void fitColumns();

    int m_runMode;
    bool m_detailsShown = false;
    QString m_buttonCaption;
    int m_summaryRowCount = 0;
};

class CContrDetalDlg : public CDialogBase, public IParentDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 238;
    // report: the instructor's report object with the student and the run loaded (not owned).
    CContrDetalDlg(CReport& report, QWidget* parent = nullptr);
    ~CContrDetalDlg() override;

    void showDialog() override { show(); }
    void hideDialog() override { hide(); }

    CListCtrl* list() const;
    bool detailsShown() const { return m_detailsShown; }
    // Whether the run's ticket is a control ticket (its stored flag).
    bool controlTicket() const { return m_controlTicket; }
    void toggleDetails();
    // 1015: mark and remark; the protocol is filled again after OK.
    void editMark();
    void print();
    // Fills the whole list again from the report.
    void fill();

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;

private:
    CReport& m_report;
    QPointer<QWidget> m_parentWindow;
    bool m_detailsShown = false;
    bool m_controlTicket = false;
    QString m_buttonCaption;
};

class COcenkaRemarkDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 215;
    COcenkaRemarkDlg(CReport& report, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CReport& m_report;
    int m_storedMark = 0;  // the mark the run had when the dialog opened
};
