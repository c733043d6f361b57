#pragma once

// Every live student with a tick; a group's students come ticked. Apply moves the ticked students
// into the group and the unticked former members to the unnamed group, all or nobody: a refused
// apply keeps the dialog open with its ticks, but for a group renamed or deleted elsewhere, which
// ends it with kGroupGone.

#include "data/Records.h"
#include "shell/DialogBase.h"

#include <QString>

#include <set>
#include <vector>

class QShowEvent;
class QTableWidget;

class CGroupMembersDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = 385;
    enum Control : int { List = 1028, Apply = 1241, Cancel = 1210, Search = 1260 };
    // The dialog's result when its group was renamed or deleted on another workstation.
    static constexpr int kGroupGone = 3;

    // groupName in display form.
    CGroupMembersDlg(const QString& groupName, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }
    const std::vector<CUserRec>& students() const { return m_students; }
    // The ticked students' ids, in row order.
    std::vector<int> tickedIds() const;
    bool isTicked(int row) const;
    void setTicked(int row, bool on);
    int rowOf(int pupilId) const;

    void onApply();
    void onColumnClick(int column);
    void onSearch(const QString& text);
    // A click at a point of the list's viewport: on a box it toggles that box alone, on a row's
    // label every selected row takes the opposite of that row's tick.
    void clickAt(const QPoint& viewportPoint);

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The columns' shares of the list's width.
    std::vector<int> columnWidths() const;
    // The read's result: 0, or 10 or 20 when the students could not be read.
    int fill(unsigned sortKey);

    QString m_groupName;
    QTableWidget* m_list = nullptr;
    std::vector<CUserRec> m_students;
    std::set<int> m_initialMembers;
    int m_lastFoundRow = 0;
    bool m_ascending = true;
    bool m_widthsShown = false;
};
