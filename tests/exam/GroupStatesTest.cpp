// The groups dialog's state machine with a fake dialog: every state and event, the counted
// removal against real students, the choice of state for a selected node.

#include "exam/GroupStates.h"

#include "data/ResultCode.h"
#include "data/StudentFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace studtest;

namespace {

// Records the actions the states call and answers them as told.
class FakeDialog : public CGroupDlgFSM {
public:
    // Each action the states call, as "name argument", in call order.
    std::vector<std::string> calls;
    // The answers the actions return; RC_OK unless a test sets another.
    int addMemberAnswer = RC_OK;
    int removeMemberAnswer = RC_OK;
    int deleteAnswer = RC_OK;

    int addMember(const std::string& name) override
    {
        calls.push_back("addMember " + name);
        return addMemberAnswer;
    }
    int removeMember(int id) override
    {
        calls.push_back("removeMember " + std::to_string(id));
        return removeMemberAnswer;
    }
    void addGroup(const std::string& name) override { calls.push_back("addGroup " + name); }
    void addSubgroup(const std::string& name) override { calls.push_back("addSubgroup " + name); }
    int deleteEmptyGroup() override
    {
        calls.push_back("deleteEmptyGroup");
        return deleteAnswer;
    }
    int deleteGroupWithMembers() override
    {
        calls.push_back("deleteGroupWithMembers");
        return deleteAnswer;
    }
    void refuseDeleteHasChildren() override { calls.push_back("refuseDeleteHasChildren"); }
    // Records nothing, so a state that selects a group leaves no trace in the expected calls.
    void selectGroup(const std::string&, void*) override {}

    // One letter per flag in the order add group, add subgroup, edit, delete, with "-" where the
    // flag is off. "G-ED" is a group that can be edited and deleted but takes no subgroup.
    std::string flags() const
    {
        return std::string(canAddGroup ? "G" : "-") + (canAddSubgroup ? "S" : "-") + (canEditGroup ? "E" : "-")
            + (canDeleteGroup ? "D" : "-");
    }
};

// The trace prints an event as its number, so AddMember shows as 0 and DeleteGroup as 4.
enum Event { AddMember, RemoveMember, AddSubgroup, AddGroup, DeleteGroup };

// A state, an event, what the fake answers; the result, the action called and the state after.
struct Cell {
    int state;
    Event event;
    int answer;
    int result;  // -1: the event gives nothing
    // "" means no action is expected; otherwise exactly one call is expected, the one named.
    const char* call;
    // For example, in state 4 DeleteGroup calls deleteEmptyGroup; an RC_OK answer moves the dialog
    // to 0, while RC_CANCELLED leaves it in 4.
    int stateAfter;
};

// Removals need a student: they have their own test below.
const Cell kCells[] = {
    {0, AddMember, RC_OK, RC_NOT_ALLOWED, "", 0},
    {0, RemoveMember, RC_OK, RC_NOT_ALLOWED, "", 0},
    {0, AddSubgroup, RC_OK, -1, "", 0},
    {0, AddGroup, RC_OK, -1, "", 0},
    {0, DeleteGroup, RC_OK, -1, "", 0},
    {1, AddMember, RC_OK, RC_OK, "addMember g", 1},
    {1, AddSubgroup, RC_OK, -1, "", 1},
    {1, AddGroup, RC_OK, -1, "addGroup g", 1},
    {1, DeleteGroup, RC_OK, -1, "", 1},
    {2, AddMember, RC_OK, RC_OK, "addMember g", 1},
    {2, AddMember, RC_CANCELLED, RC_CANCELLED, "addMember g", 2},
    {2, RemoveMember, RC_OK, RC_NOT_ALLOWED, "", 2},
    {2, AddSubgroup, RC_OK, -1, "", 2},
    {2, AddGroup, RC_OK, -1, "addGroup g", 2},
    {2, DeleteGroup, RC_OK, -1, "", 2},
    {3, AddMember, RC_OK, RC_OK, "addMember g", 3},
    {3, AddSubgroup, RC_OK, -1, "", 3},
    {3, AddGroup, RC_OK, -1, "addGroup g", 3},
    {3, DeleteGroup, RC_OK, -1, "deleteGroupWithMembers", 3},
    {4, AddMember, RC_OK, RC_OK, "addMember g", 3},
    {4, AddMember, RC_CANCELLED, RC_CANCELLED, "addMember g", 4},
    {4, AddMember, RC_DB_ERROR, RC_DB_ERROR, "addMember g", 4},
    {4, RemoveMember, RC_OK, RC_NOT_ALLOWED, "", 4},
    {4, AddSubgroup, RC_OK, -1, "addSubgroup g", 4},
    {4, AddGroup, RC_OK, -1, "addGroup g", 4},
    {4, DeleteGroup, RC_OK, -1, "deleteEmptyGroup", 0},
    {4, DeleteGroup, RC_CANCELLED, -1, "deleteEmptyGroup", 4},
    {5, AddMember, RC_OK, RC_OK, "addMember g", 6},
    {5, AddMember, RC_CANCELLED, RC_CANCELLED, "addMember g", 5},
    {5, RemoveMember, RC_OK, RC_NOT_ALLOWED, "", 5},
    {5, AddSubgroup, RC_OK, -1, "", 5},
    {5, AddGroup, RC_OK, -1, "", 5},
    {5, DeleteGroup, RC_OK, -1, "", 5},
    {6, AddMember, RC_OK, RC_OK, "addMember g", 6},
    {6, AddSubgroup, RC_OK, -1, "", 6},
    {6, AddGroup, RC_OK, -1, "", 6},
    {6, DeleteGroup, RC_OK, -1, "", 6},
    {7, AddMember, RC_OK, RC_NOT_ALLOWED, "", 7},
    {7, RemoveMember, RC_OK, RC_NOT_ALLOWED, "", 7},
    {7, AddSubgroup, RC_OK, -1, "addSubgroup g", 7},
    {7, AddGroup, RC_OK, -1, "addGroup g", 7},
    {7, DeleteGroup, RC_OK, -1, "refuseDeleteHasChildren", 7},
};

} // namespace

TEST(GroupStates, EveryStateAndEvent)
{
    for (const Cell& cell : kCells) {
        SCOPED_TRACE("state " + std::to_string(cell.state) + " event " + std::to_string(cell.event) + " answer "
                     + std::to_string(cell.answer));
        // A new dialog for each cell, so neither calls nor state carry over.
        FakeDialog d;
        d.setState(cell.state);
        // One answer serves addMember and both deletions. removeMember keeps RC_OK, because every
        // RemoveMember cell here is refused before the dialog is asked.
        d.addMemberAnswer = d.deleteAnswer = cell.answer;
        // The id need not exist: no cell here reaches a removal that looks it up.
        const int id = 12345;
        // Stays -1 for the events that return nothing, matching the cells' -1.
        int result = -1;
        // The state is taken before the event, so the event runs on the state under test even when
        // it moves the dialog to another state.
        const CGroupState& s = *d.state();
        switch (cell.event) {
        case AddMember: result = s.addMember(d, "g"); break;
        case RemoveMember: result = s.removeMember(d, &id); break;
        case AddSubgroup: s.addSubgroup(d, "g"); break;
        case AddGroup: s.addGroup(d, "g"); break;
        case DeleteGroup: s.deleteGroup(d); break;
        }
        EXPECT_EQ(result, cell.result);
        // An empty call string expects no call at all.
        EXPECT_EQ(d.calls, *cell.call ? std::vector<std::string>{cell.call} : std::vector<std::string>{});
        EXPECT_EQ(d.stateId(), cell.stateAfter);
    }
}

TEST(GroupStates, FlagsOnEntering)
{
    // Indexed by state id and read as flags() prints them. State 4, a named group without
    // subgroups or students, gets all four flags; state 3 loses only add subgroup.
    const char* expected[8] = {"----", "G---", "G---", "G-ED", "GSED", "----", "----", "GSED"};
    for (int s = 0; s < 8; ++s) {
        FakeDialog d;
        d.setState(s);
        EXPECT_EQ(d.flags(), expected[s]) << s;
    }
    // A new dialog starts in state 0.
    FakeDialog d;
    EXPECT_EQ(d.stateId(), 0);
    d.setState(4);
    // Neither 8 nor -1 is taken, so the dialog stays in state 4 and keeps its flags.
    d.setState(8);
    d.setState(-1);
    EXPECT_EQ(d.stateId(), 4) << "ids outside 0..7 are ignored";
    EXPECT_EQ(d.flags(), "GSED");
}

TEST(GroupStates, ChoiceForASelectedNode)
{
    // Captions compare as 1251 bytes, so both names are converted to the form the program stores.
    const std::string unnamed = cp(u8"Без группы");
    const std::string all = cp(u8"Все учащиеся");
    const struct {
        std::string caption;
        bool hasChildren, empty;
        int state;
    } cases[] = {
        {unnamed, false, false, 1},
        {unnamed, true, true, 2},  // never 7, whatever its children
        {all, true, false, 6},
        {all, false, true, 5},
        {"A", true, false, 7},
        {"A", true, true, 7},
        {"A", false, false, 3},
        {"A", false, true, 4},
        {cp(u8"без группы"), false, true, 4},  // captions compare byte for byte
    };
    // From the cases: the unnamed group gives 1 with students and 2 without; the all-students node
    // gives 6 and 5; any other node with children gives 7, empty or not; a leaf gives 3 with
    // students and 4 without.
    for (const auto& c : cases)
        EXPECT_EQ(chooseGroupState(c.caption, unnamed, all, c.hasChildren, c.empty), c.state) << c.caption;
}

// Runs on real student rows, since removal and listing count and read the users table.
class GroupStatesDb : public StudentDbTest {};

// The counted removal counts the live students of the removed student's own group.
TEST_F(GroupStatesDb, CountedRemoval)
{
    const std::string group = cp(u8"Группа 1");
    // only is the one student of his group and first is one of two in "B"; gone is deleted before
    // the cases, so he is no longer live.
    const int only = insert(person(cp(u8"Иванов"), cp(u8"Иван"), cp(u8"Иванович"), kDriver, group));
    const int first = insert(person(cp(u8"Петров"), cp(u8"Пётр"), cp(u8"Петрович"), kDriver, "B"));
    insert(person(cp(u8"Сидоров"), cp(u8"Сидор"), cp(u8"Сидорович"), kDriver, "B"));
    const int gone = insert(person(cp(u8"Орлов"), cp(u8"Олег"), cp(u8"Олегович"), kDriver, "C"));
    ASSERT_EQ(deleteStudent(gone), 0);

    // A removal asks the dialog only about a live student, then counts what is left of his group.
    // When that count reaches zero, 3 becomes 4, 1 becomes 2 and 6 becomes 5. A cancel or an error
    // keeps the state.
    const struct {
        int state;
        int student;
        int answer;
        int result;
        bool asked;
        int stateAfter;
    } cases[] = {
        {3, only, RC_OK, RC_OK, true, 4},               // the last of his group
        {3, first, RC_OK, RC_OK, true, 3},              // one of two
        {3, only, RC_CANCELLED, RC_CANCELLED, true, 3}, // declined
        {3, gone, RC_OK, RC_OK, false, 3},              // no longer live: nothing asked
        {3, 999999, RC_OK, RC_OK, false, 3},            // no such student
        {1, only, RC_OK, RC_OK, true, 2},
        {6, only, RC_OK, RC_OK, true, 5},  // counts his own group, not all students
        {6, first, RC_OK, RC_OK, true, 6},
        {6, only, RC_DB_ERROR, RC_DB_ERROR, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " student " + std::to_string(c.student));
        FakeDialog d;
        d.setState(c.state);
        d.removeMemberAnswer = c.answer;
        // The state takes a pointer to the student's id.
        EXPECT_EQ(d.state()->removeMember(d, &c.student), c.result);
        EXPECT_EQ(d.calls.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(d.stateId(), c.stateAfter);
    }
}

TEST_F(GroupStatesDb, MembersAsEachStateLists)
{
    const std::string parent = cp(u8"Депо");
    const std::string child = cp(u8"Депо 1");
    CGroupRec p;
    p.name = parent;
    const int parentId = insertGroup(p);
    ASSERT_GT(parentId, 0);
    CGroupRec c;
    c.name = child;
    c.parentId = parentId;
    ASSERT_GT(insertGroup(c), 0);
    // One student each in the parent, in its child, in the unnamed group as stored, and in a group
    // with no row.
    insert(person(cp(u8"Борисов"), "A", "A", kDriver, parent));
    insert(person(cp(u8"Антонов"), "B", "B", kDriver, child));
    insert(person(cp(u8"Волков"), "C", "C", kDriver, unnamedStored()));
    insert(person(cp(u8"Громов"), "D", "D", kDriver, "other"));

    // The members a state lists for a name, as UTF-8 surnames each followed by ";"; loadMembers
    // must return 0.
    const auto surnames = [](int state, const std::string& name) {
        FakeDialog d;
        d.setState(state);
        std::vector<CUserRec> list;
        EXPECT_EQ(d.loadMembers(name, list), 0);
        std::string out;
        for (const CUserRec& r : list)
            out += cp1251ToUtf8(r.Surname) + ";";
        return out;
    };
    // State 0 lists nobody.
    EXPECT_EQ(surnames(0, parent), "");
    // State 1 lists the unnamed group, whatever name it is given.
    EXPECT_EQ(surnames(1, "ignored"), u8"Волков;");
    // State 3 lists the named group alone, without its child's students.
    EXPECT_EQ(surnames(3, parent), u8"Борисов;");
    // State 6 lists all four students in surname order, whatever name it is given.
    EXPECT_EQ(surnames(6, ""), u8"Антонов;Борисов;Волков;Громов;");
    // State 7 lists the group together with its subgroup.
    EXPECT_EQ(surnames(7, parent), u8"Антонов;Борисов;");
    EXPECT_EQ(surnames(7, "no such group"), "") << "an unknown subtree lists nobody, not everyone";
    // The empty states 2, 4 and 5 list nobody.
    for (int empty : {2, 4, 5})
        EXPECT_EQ(surnames(empty, parent), "") << empty;
}
