#pragma once

// The results browser: every stored test run of a selection of students, a person's block in start
// order, marks with or without the rating, remarks for the report, stored remarks erased, lines
// removed from this window only, printed and exported as a results list.

#include "exam/ResultRowsDlg.h"

#include <unordered_map>

class CContrDbDlg : public CResultRowsDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = 207;

    CContrDbDlg(const CReportFilterRec& selection, const std::vector<CUserResultRec>& rows, QWidget* parent = nullptr);
    ~CContrDbDlg() override;

    // The list from the rows received (1006 toggles the rating and calls it).
    void fillList();
    // 1099 / 1100: the remark text on the selected / on all lines (not stored).
    void putRemark(bool allLines);
    // 1103: the stored remark of the selected lines erased.
    void eraseStoredRemarks();
    // 32783: the selected lines leave this window.
    void removeSelected();
    // 1098; 1296 writes a results list.
    void printList();
    bool exportTo(const QString& path) override;

protected:
    bool OnInitDialog() override;
    std::vector<int> columnWidths() const override;
    std::vector<int> leastColumnWidths() const override;

private:
    void setColumns();
    std::string remarkText() const;

    QString m_heading;
    // the lines as filled: the rows' indexes in their order, and the person's running number on
    // his first line (else 0)
    std::vector<std::size_t> m_order;
    std::vector<std::int32_t> m_persons;
    // the rows of the lines still in the list, by result id
    std::unordered_map<std::int32_t, std::size_t> m_lineRows;
};
