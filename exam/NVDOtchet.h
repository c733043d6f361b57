#pragma once

// The training register: one line per stored test run of the selection with the employee, the
// lesson's leader, the theme and the result; leader and result filled in for all or selected lines,
// the mark or the rating added to the result, lines removed, printed and exported.

#include "exam/ResultRowsDlg.h"

class CNVDOtchet : public CResultRowsDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = 394;

    CNVDOtchet(const CReportFilterRec& selection, const std::vector<CUserResultRec>& rows, QWidget* parent = nullptr);
    ~CNVDOtchet() override;

    // 1022 / 1019: the leader on all / the selected lines; 1023 clears the selected lines' leader.
    void putLeader(bool allLines);
    void clearLeader();
    // 1017 / 1037: the result text on all / the selected lines; 1018 clears the selected lines'.
    void putResult(bool allLines);
    void clearResult();
    // 1006, 1020, 1021: the result column of every line composed again.
    void additionChanged();
    // 32783, 1015, 1296.
    void removeSelected();
    void printList();
    bool exportTo(const QString& path) override;

protected:
    bool OnInitDialog() override;
    std::vector<int> columnWidths() const override;

private:
    void setColumns();
    void fillList();
    // Column 9 of a line from its kept result text and its own mark and rating.
    void compose(int row);
    std::vector<int> linesOf(bool allLines) const;
    QString editText(int id) const;
};
