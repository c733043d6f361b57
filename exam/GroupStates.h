#pragma once

// What the groups dialog allows for the kind of tree node selected: the node of all students, the
// unnamed group, a group without subgroups with or without students, a group with subgroups. The
// dialog is the context; eight shared states without data decide each event, call the context's
// action and move to the state the outcome gives. No widgets here: the dialog implements the
// context's actions.

#include "data/Records.h"

#include <string>
#include <vector>

class CGroupDlgFSM;

class CGroupState {
public:
    virtual ~CGroupState() = default;
    virtual int id() const = 0;
    // Makes the context's command flags those of this state.
    virtual void enter(CGroupDlgFSM& context) const;
    // Whether students may join the selected node: named or unnamed groups without subgroups only.
    virtual bool takesMembers() const { return false; }
    // 0 done, 70 not allowed here, 80 declined, else the failing data function's code.
    virtual int addMember(CGroupDlgFSM& context, const std::string& storedGroupName) const;
    virtual int removeMember(CGroupDlgFSM& context, const int* studentId) const;
    virtual void addSubgroup(CGroupDlgFSM& context, const std::string& storedGroupName) const;
    virtual void addGroup(CGroupDlgFSM& context, const std::string& storedGroupName) const;
    virtual void deleteGroup(CGroupDlgFSM& context) const;
    // Fills list with the students of the selected node as this state sees it; the student query's
    // code, or 0 when the state lists nobody (list left as passed).
    virtual int loadMembers(CGroupDlgFSM& context, const std::string& storedGroupName,
                            std::vector<CUserRec>& list) const;

protected:
    // The removal that counts the live students of the student's own group first: with none it
    // asks nothing; removing the last one moves to twinState.
    int countedRemoval(CGroupDlgFSM& context, const int* studentId, int twinState) const;
};

// State ids.
namespace groupstate {
enum : int {
    Unselected = 0,
    UnnamedWithMembers = 1,
    UnnamedNoMembers = 2,
    NoChildWithMembers = 3,
    NoChildNoMembers = 4,
    AllNoMembers = 5,
    AllWithMembers = 6,
    HasChildren = 7,
};
}

// The shared instance of a state id; null outside 0..7.
const CGroupState* groupStateInstance(int id);

// The state for a newly selected node: its caption against the captions of the unnamed group
// (text 551) and of the node of all students (text 552), compared byte for byte; whether the node
// has child items; whether its member list is empty.
int chooseGroupState(const std::string& caption, const std::string& unnamedCaption,
                     const std::string& allStudentsCaption, bool hasChildren, bool membersEmpty);

class CGroupDlgFSM {
public:
    virtual ~CGroupDlgFSM() = default;

    // The command flags of the state id.
    virtual void applyState(int stateId);
    // Asks question 371; Yes deletes the student (deleteStudent's code), No gives 80.
    virtual int removeMember(int studentId);
    // The student dialog for a new student of the group (name shown in display form); 0 when it
    // ended with OK (it stored the student), 80 otherwise.
    virtual int addMember(const std::string& storedGroupName);
    virtual void addGroup(const std::string& storedGroupName) = 0;
    // Deletion with confirmation; 0 deleted, 80 declined.
    virtual int deleteEmptyGroup() = 0;
    virtual int deleteGroupWithMembers() = 0;
    virtual void refuseDeleteHasChildren() = 0;
    virtual void addSubgroup(const std::string& storedGroupName) = 0;
    // Makes the state of the id current and enters it; ids outside 0..7 are ignored.
    virtual void setState(int stateId);
    // Recomputes the member list and the state for a newly selected node (the dialog's body shows
    // the list); treeItem is the dialog's handle of the node.
    virtual void selectGroup(const std::string& caption, void* treeItem) = 0;

    int loadMembers(const std::string& storedGroupName, std::vector<CUserRec>& list);

    const CGroupState* state() const { return m_state; }
    int stateId() const { return m_state->id(); }

    bool canAddSubgroup = false;
    bool canAddGroup = false;
    bool canEditGroup = false;
    bool canDeleteGroup = false;

private:
    const CGroupState* m_state = groupStateInstance(groupstate::Unselected);
};
