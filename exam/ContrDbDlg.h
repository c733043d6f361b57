#pragma once

// The results browser: every stored test run of a selection of students, a person's block in start
// order, marks with or without the rating, remarks for the report, stored remarks erased, lines
// removed from this window only, printed and exported as a results list.

#include "data/Records.h"
#include "data/ReportFilter.h"
#include "shell/DialogBase.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CSelListCtrl;
class QMenu;

class CContrDbDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 207;

    CContrDbDlg(const CReportFilterRec& selection, const std::vector<CUserResultRec>& rows, QWidget* parent = nullptr);
    ~CContrDbDlg() override;

    CSelListCtrl* list() const { return m_list; }
    QMenu* popup() const { return m_popup; }
    const std::string& periodText() const { return m_period; }

    // The list from the rows received (1006 toggles the rating and calls it).
    void fillList();
    // 1099 / 1100: the remark text on the selected / on all lines (not stored).
    void putRemark(bool allLines);
    // 1103: the stored remark of the selected lines erased.
    void eraseStoredRemarks();
    // 32783: the selected lines leave this window.
    void removeSelected();
    // 1098 and 1296.
    void printList();
    void exportList();
    // Writes the list to path as a results list; false when not written.
    bool exportTo(const QString& path);

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    void setColumns();
    std::vector<int> columnWidths() const;
    std::string remarkText() const;

    CReportFilterRec m_selection;
    std::vector<CUserResultRec> m_rows;
    // working copies by result id; remarks of this window go there
    std::map<std::int32_t, CUserResultRec> m_byId;
    std::string m_heading;
    std::string m_group;
    std::string m_period;
    CSelListCtrl* m_list = nullptr;
    QMenu* m_popup = nullptr;
    bool m_widthsShown = false;
};
