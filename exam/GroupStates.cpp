/*
 * Implements the eight group states and the context's state switching. groupStateInstance hands
 * out one shared const object per id. setState makes that object current and calls enter, which
 * copies the state's row of command flags into the context through applyState. Each state
 * overrides only the events it handles; the base refuses member changes with RC_NOT_ALLOWED,
 * ignores group commands and lists nobody. A state without members moves to its twin with members
 * after an add that returns RC_OK, and countedRemoval moves back when the group's last student is
 * removed.
 */
#include "exam/GroupStates.h"

#include "data/Group.h"
#include "data/ResultCode.h"
#include "data/Student.h"

namespace {

// The sort key passed to every student query in this file.
constexpr unsigned kSortBySurname = 3;

class CUnselSt final : public CGroupState {
public:
    int id() const override { return groupstate::Unselected; }
};

class CUnnamedWithMemSt final : public CGroupState {
public:
    int id() const override { return groupstate::UnnamedWithMembers; }
    bool takesMembers() const override { return true; }
    // Already in the state with members, so a successful add needs no transition.
    int addMember(CGroupDlgFSM& c, const std::string& name) const override { return c.addMember(name); }
    int removeMember(CGroupDlgFSM& c, const int* id) const override
    {
        // Removing the unnamed group's last live student moves to UnnamedNoMembers.
        return countedRemoval(c, id, groupstate::UnnamedNoMembers);
    }
    void addGroup(CGroupDlgFSM& c, const std::string& name) const override { c.addGroup(name); }
    int loadMembers(CGroupDlgFSM&, const std::string&, std::vector<CUserRec>& list) const override
    {
        // The query is limited to the unnamed group alone, by its name converted through
        // toStoredGroupName.
        return loadStudentsOfGroups(list, {toStoredGroupName(unnamedGroupStoredName())}, kSortBySurname);
    }
};

// No removeMember or loadMembers override: removal gives RC_NOT_ALLOWED and the member list is
// left as passed.
class CUnnamedNoMemSt final : public CGroupState {
public:
    int id() const override { return groupstate::UnnamedNoMembers; }
    bool takesMembers() const override { return true; }
    int addMember(CGroupDlgFSM& c, const std::string& name) const override
    {
        const int r = c.addMember(name);
        // Only RC_OK moves the state; a declined dialog (80) or a failing store leaves
        // UnnamedNoMembers current.
        if (r == RC_OK)
            c.setState(groupstate::UnnamedWithMembers);
        return r;
    }
    void addGroup(CGroupDlgFSM& c, const std::string& name) const override { c.addGroup(name); }
};

class CNoChildWithMemSt final : public CGroupState {
public:
    int id() const override { return groupstate::NoChildWithMembers; }
    bool takesMembers() const override { return true; }
    int addMember(CGroupDlgFSM& c, const std::string& name) const override { return c.addMember(name); }
    int removeMember(CGroupDlgFSM& c, const int* id) const override
    {
        return countedRemoval(c, id, groupstate::NoChildNoMembers);
    }
    void addGroup(CGroupDlgFSM& c, const std::string& name) const override { c.addGroup(name); }
    void deleteGroup(CGroupDlgFSM& c) const override { c.deleteGroupWithMembers(); }
    int loadMembers(CGroupDlgFSM&, const std::string& name, std::vector<CUserRec>& list) const override
    {
        return loadStudentsOfGroups(list, {name}, kSortBySurname);
    }
};

class CNoChildNoMemSt final : public CGroupState {
public:
    int id() const override { return groupstate::NoChildNoMembers; }
    bool takesMembers() const override { return true; }
    int addMember(CGroupDlgFSM& c, const std::string& name) const override
    {
        const int r = c.addMember(name);
        if (r == RC_OK)
            c.setState(groupstate::NoChildWithMembers);
        return r;
    }
    void addSubgroup(CGroupDlgFSM& c, const std::string& name) const override { c.addSubgroup(name); }
    void addGroup(CGroupDlgFSM& c, const std::string& name) const override { c.addGroup(name); }
    void deleteGroup(CGroupDlgFSM& c) const override
    {
        // A declined confirmation keeps NoChildNoMembers; a deletion moves to Unselected, whose
        // flags are all false.
        if (c.deleteEmptyGroup() == RC_OK)
            c.setState(groupstate::Unselected);
    }
};

class CAllNoMemSt final : public CGroupState {
public:
    int id() const override { return groupstate::AllNoMembers; }
    // The node of all students accepts a new student, but takesMembers stays false and every group
    // command is the base's no-op.
    int addMember(CGroupDlgFSM& c, const std::string& name) const override
    {
        const int r = c.addMember(name);
        if (r == RC_OK)
            c.setState(groupstate::AllWithMembers);
        return r;
    }
};

class CAllWithMemSt final : public CGroupState {
public:
    int id() const override { return groupstate::AllWithMembers; }
    int addMember(CGroupDlgFSM& c, const std::string& name) const override { return c.addMember(name); }
    int removeMember(CGroupDlgFSM& c, const int* id) const override
    {
        return countedRemoval(c, id, groupstate::AllNoMembers);
    }
    int loadMembers(CGroupDlgFSM&, const std::string&, std::vector<CUserRec>& list) const override
    {
        // An empty name list asks for every student, which is what this node shows.
        return loadStudentsOfGroups(list, {}, kSortBySurname);
    }
};

class CHasChildSt final : public CGroupState {
public:
    int id() const override { return groupstate::HasChildren; }
    void addSubgroup(CGroupDlgFSM& c, const std::string& name) const override { c.addSubgroup(name); }
    void addGroup(CGroupDlgFSM& c, const std::string& name) const override { c.addGroup(name); }
    // Deletion is handed to the context's refusal; the state does not change.
    void deleteGroup(CGroupDlgFSM& c) const override { c.refuseDeleteHasChildren(); }
    int loadMembers(CGroupDlgFSM&, const std::string& name, std::vector<CUserRec>& list) const override
    {
        std::vector<CGroupRec> groups;
        // names stays empty when the subtree yields no groups, which the check below relies on.
        loadGroupSubtree(name, groups);
        std::vector<std::string> names;
        for (const CGroupRec& g : groups)
            names.push_back(g.name);
        // a subtree that could not be read must not list every student
        if (names.empty())
            return RC_OK;
        return loadStudentsOfGroups(list, names, kSortBySurname);
    }
};

} // namespace

// Each state is a function-local static built on first call. The array index is the state id, so
// the order must match the groupstate enum: id 3 gives s3, CNoChildWithMemSt.
const CGroupState* groupStateInstance(int id)
{
    static const CUnselSt s0;
    static const CUnnamedWithMemSt s1;
    static const CUnnamedNoMemSt s2;
    static const CNoChildWithMemSt s3;
    static const CNoChildNoMemSt s4;
    static const CAllNoMemSt s5;
    static const CAllWithMemSt s6;
    static const CHasChildSt s7;
    static const CGroupState* const all[] = {&s0, &s1, &s2, &s3, &s4, &s5, &s6, &s7};
    // An id such as 8 or -1 gives null, which setState ignores.
    return id >= 0 && id <= 7 ? all[id] : nullptr;
}

void CGroupState::enter(CGroupDlgFSM& context) const
{
    context.applyState(id());
}

int CGroupState::addMember(CGroupDlgFSM&, const std::string&) const
{
    return RC_NOT_ALLOWED;
}

int CGroupState::removeMember(CGroupDlgFSM&, const int*) const
{
    return RC_NOT_ALLOWED;
}

void CGroupState::addSubgroup(CGroupDlgFSM&, const std::string&) const {}

void CGroupState::addGroup(CGroupDlgFSM&, const std::string&) const {}

void CGroupState::deleteGroup(CGroupDlgFSM&) const {}

int CGroupState::loadMembers(CGroupDlgFSM&, const std::string&, std::vector<CUserRec>&) const
{
    return RC_OK;
}

int CGroupState::countedRemoval(CGroupDlgFSM& context, const int* studentId, int twinState) const
{
    // No id means nothing to remove; RC_OK, with no question asked.
    if (!studentId)
        return RC_OK;
    // n counts the live students of the removed student's own group; a student no longer live
    // (id left 0) counts none, so nothing is asked
    CUserRec student;
    // The count uses the student's own Cluster, not the name of the selected node.
    loadStudentById(*studentId, student);
    int n = 0;
    if (student.Pupil_ID > 0) {
        std::vector<CUserRec> list;
        loadStudentsOfGroups(list, {student.Cluster}, kSortBySurname);
        n = static_cast<int>(list.size());
    }
    if (n <= 0)
        return RC_OK;
    const int r = context.removeMember(*studentId);
    // Example: with n == 3 and Yes, the state stays. With n == 1 and Yes, it moves to twinState.
    // With No, r is 80 and nothing moves.
    if (n == 1 && r == RC_OK)
        context.setState(twinState);
    return r;
}

int chooseGroupState(const std::string& caption, const std::string& unnamedCaption,
                     const std::string& allStudentsCaption, bool hasChildren, bool membersEmpty)
{
    // The order of the checks decides: the unnamed caption wins over the all-students caption and
    // over children. A caption matching neither, with hasChildren true, gives HasChildren whatever
    // membersEmpty is.
    if (caption == unnamedCaption)
        return membersEmpty ? groupstate::UnnamedNoMembers : groupstate::UnnamedWithMembers;
    if (caption == allStudentsCaption)
        return membersEmpty ? groupstate::AllNoMembers : groupstate::AllWithMembers;
    if (hasChildren)
        return groupstate::HasChildren;
    return membersEmpty ? groupstate::NoChildNoMembers : groupstate::NoChildWithMembers;
}

void CGroupDlgFSM::applyState(int stateId)
{
    struct Flags {
        bool addGroup, addSubgroup, editGroup, deleteGroup;
    };
    // Rows are indexed by state id and must follow the groupstate enum. Fields follow the struct
    // order: add group, add subgroup, edit, delete.
    static const Flags table[8] = {
        {false, false, false, false},  // nothing selected
        {true, false, false, false},   // unnamed group with students
        {true, false, false, false},   // unnamed group without
        {true, false, true, true},     // group without subgroups, with students
        {true, true, true, true},      // group without subgroups or students
        {false, false, false, false},  // all students, none exists
        {false, false, false, false},  // all students
        {true, true, true, true},      // group with subgroups
    };
    // An id out of range leaves all four flags as they were.
    if (stateId < 0 || stateId > 7)
        return;
    const Flags& f = table[stateId];
    canAddGroup = f.addGroup;
    canAddSubgroup = f.addSubgroup;
    canEditGroup = f.editGroup;
    canDeleteGroup = f.deleteGroup;
}

void CGroupDlgFSM::setState(int stateId)
{
    const CGroupState* s = groupStateInstance(stateId);
    if (!s)
        return;
    // The pointer is switched before enter, so anything enter triggers already sees the new state.
    m_state = s;
    m_state->enter(*this);
}

int CGroupDlgFSM::loadMembers(const std::string& storedGroupName, std::vector<CUserRec>& list)
{
    // A state without a loadMembers override returns 0 and leaves list holding whatever the caller
    // passed in.
    return m_state->loadMembers(*this, storedGroupName, list);
}
