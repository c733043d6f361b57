#pragma once

// The groups dialog: the group tree on the left, the students of the selected node on the right.
// Every decision that depends on the kind of node selected is the group state machine's; the
// dialog carries out its actions. It never keeps a state that contradicts its selection: after an
// event that succeeded, and after a group was deleted, the selected node is selected afresh.

#include "exam/GroupFind.h"
#include "exam/GroupStates.h"
#include "exam/GroupTree.h"
#include "shell/DialogBase.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "shell/FindDialog.h"
class CListCtrl;
class QPushButton;
class QTreeWidgetItem;

class CGroupsDlg : public CDialogBase, public CGroupDlgFSM, public IGroupTreeOwner {
    Q_OBJECT
public:
    static constexpr int kTemplate = 383;
    enum Control : int {
        DateEdit = 1236,
        Tree = 1237,
        MemberList = 1028,
        AddMember = 1238,
        Members = 1243,
        Close = 1235,
        EditMember = 1015,
        RemoveMember = 1027,
    };

    explicit CGroupsDlg(QWidget* parent = nullptr);
    ~CGroupsDlg() override;

    // Edits a student; true when it ended with OK. The student dialog unless a test puts another
    // in its place; without one the edit button stays disabled.
    using StudentEditor = std::function<bool(QWidget* parent, int pupilId)>;
    static void setStudentEditor(StudentEditor editor);
    static StudentEditor studentEditor();

    CTreeCtrlGroup* tree() const { return m_tree; }
    CListCtrl* memberList() const { return m_list; }
    const std::vector<CUserRec>& members() const { return m_members; }
    CFindDialog* findDialog() const { return m_findDialog; }

    // ---- the buttons and the list ----
    void onAddMember();
    void onEditMember();
    void onRemoveMember();
    void onGroupMembers();
    void onColumnClick(int column);
    void openFind();
    void onFindNext();
    void resetFind();

    // ---- the tree's owner ----
    void newGroup(bool child) override;
    void onDeleteGroupCommand() override;
    void printMembers() override;
    GroupMenuFlags getMenuFlags() override;
    bool canEditSelectedGroup() const override { return canEditGroup; }

    // ---- the state machine's actions ----
    void addGroup(const std::string& storedGroupName) override;
    void addSubgroup(const std::string& storedGroupName) override;
    int deleteEmptyGroup() override;
    int deleteGroupWithMembers() override;
    void refuseDeleteHasChildren() override;
    void selectGroup(const std::string& caption, void* treeItem) override;

    void reloadMembers();
    // Reads the groups again and selects the node of all students.
    void reloadGroups();

protected:
    bool OnInitDialog() override;
    // The tree's and the list's clicks and focus changes decide the student buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The member list has its real width once the dialog is shown: its columns are fitted to it.
    void showEvent(QShowEvent* event) override;

private:
    std::vector<int> memberColumnWidths() const;
    bool m_widthsShown = false;
    void onTreeSelChanged(QTreeWidgetItem* item);
    void fillMemberList();
    int confirmDeleteGroup(int textId);
    // Selects the selected node afresh: state and list follow it.
    void reselect();
    void recomputeState();
    bool addMemberOffered() const;
    void enable(int id, bool on);
    // The tree was clicked or got the focus: no student is chosen; the group buttons follow the node.
    void onTreeActive();
    void onListFocusIn();
    void onListFocusOut();
    void onListClick(const QPoint& at);
    int selectedRow() const;
    void addGroupItem(bool child, const std::string& storedGroupName);

    CTreeCtrlGroup* m_tree = nullptr;
    CListCtrl* m_list = nullptr;
    int m_sortKey = 3;
    bool m_ascending = true;
    std::vector<CUserRec> m_members;
    QPointer<CFindDialog> m_findDialog;
    CGroupFinder m_finder;
    int m_foundStudentId = 0;
    std::string m_typedName;  // the new group's name as typed (display form)
};
