/*
 * Tests group changes that take students along: renaming a group, deleting groups and applying a
 * membership list, on the StudentDbTest fixture. Students belong to a group by the name text in
 * users.Cluster, so the tests also check that names the database compares as equal, by case or
 * trailing blanks, are left alone. RefusingTrigger installs a trigger for its lifetime to make one
 * write fail in the middle, showing each operation stores all of its work or none of it.
 */
#include "StudentFixture.h"

#include "data/Group.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace studtest;

namespace {

using vez::test::CerrCapture;
using vez::test::TestServer;

// insertGroup returns the new id; a parent of 0 makes a top-level group, and the name is logged
// when the id is not positive.
int addChangedGroup(const std::string& name, int parent = 0)
{
    CGroupRec r;
    r.name = name;
    r.parentId = parent;
    const int id = insertGroup(r);
    EXPECT_GT(id, 0) << name;
    return id;
}

std::string clusterOf(int pupil)
{
    return scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(pupil));
}

std::string groupName(int id)
{
    return scalar("SELECT gr_name FROM groups_rec WHERE gr_id = " + std::to_string(id));
}

// Refuses the writes of one kind on one table that meet a condition while it lives.
class RefusingTrigger {
public:
    RefusingTrigger(const std::string& table, const std::string& event, const std::string& when)
        : name_("refuse_" + table + "_" + event)
    {
        // The trigger name comes from table and event, so only one trigger per pair may exist at
        // once. DELIMITER lets the BEGIN...END body with its inner semicolon reach the server as
        // one statement.
        TestServer::instance().adminSql("USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER " + name_ + " BEFORE " + event +
                                        " ON " + table + " FOR EACH ROW BEGIN IF " + when +
                                        " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; "
                                        "END//\nDELIMITER ;\n");
    }
    // IF EXISTS keeps the destructor from failing when the trigger is already gone.
    ~RefusingTrigger() { TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS " + name_ + ";\n"); }

private:
    std::string name_;
};

}  // namespace

class GroupChange : public StudentDbTest {};

TEST_F(GroupChange, ARenameTakesTheRowAndExactlyItsStudentsTogether)
{
    const int g = addChangedGroup("Old");
    const int member = insert(person("M", "A", "B", kDriver, "Old"));
    const int gone = insert(person("G", "A", "B", kDriver, "Old"));
    // The deleted student keeps its row, and the rename must move it as well.
    ASSERT_EQ(deleteStudent(gone), 0);
    // the database takes these as the same name; they are other groups' names
    const int otherCase = insert(person("O", "A", "B", kDriver, "OLD"));
    const int trailing = insert(person("T", "A", "B", kDriver, "Old "));

    // Only rows whose Cluster is exactly "Old" follow the rename; "OLD" and "Old " stay as they
    // were.
    EXPECT_EQ(renameGroupWithMembers(g, "New"), 0);
    EXPECT_EQ(groupName(g), "New");
    EXPECT_EQ(clusterOf(member), "New");
    EXPECT_EQ(clusterOf(gone), "New");
    EXPECT_EQ(clusterOf(otherCase), "OLD");
    EXPECT_EQ(clusterOf(trailing), "Old ");
}

TEST_F(GroupChange, ARenameRefusesBadArgumentsAndAMissingRow)
{
    const int g = addChangedGroup("Old");
    const struct {
        int id;
        const char* name;
        int rc;
    } cases[] = {{0, "New", 50}, {g, "", 50}, {g, "   ", 50}, {g + 100, "New", 30}};
    for (const auto& c : cases) {
        EXPECT_EQ(renameGroupWithMembers(c.id, c.name), c.rc) << c.id << " [" << c.name << "]";
        EXPECT_EQ(groupName(g), "Old");
    }
}

TEST_F(GroupChange, DeletingGroupsMovesTheirStudentsToTheUnnamedGroup)
{
    const int parent = addChangedGroup("P");
    const int child = addChangedGroup("C", parent);
    const int kept = addChangedGroup("K");
    const int inParent = insert(person("A", "A", "B", kDriver, "P"));
    const int inChild = insert(person("B", "A", "B", kDriver, "C"));
    const int inKept = insert(person("C", "A", "B", kDriver, "K"));

    // Deletes both the parent and its child; their students go to the unnamed group and group K
    // and its student are untouched.
    EXPECT_EQ(deleteGroupsMovingMembers({{0, "P", 0, parent}, {0, "C", parent, child}}), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec WHERE gr_id IN (" + std::to_string(parent) + "," +
                     std::to_string(child) + ")"),
              0);
    EXPECT_EQ(groupName(kept), "K");
    EXPECT_EQ(clusterOf(inParent), unnamedStored());
    EXPECT_EQ(clusterOf(inChild), unnamedStored());
    EXPECT_EQ(clusterOf(inKept), "K");
}

TEST_F(GroupChange, ApplyMovesRemovedMembersOutAndTickedStudentsIn)
{
    addChangedGroup("G");
    const int stays = insert(person("S", "A", "B", kDriver, "G"));
    const int leaves = insert(person("L", "A", "B", kDriver, "G"));
    const int joins = insert(person("J", "A", "B", kDriver, "Other"));
    const int untouched = insert(person("U", "A", "B", kDriver, "Other"));

    // Removed members go to the unnamed group, ticked students join G, a ticked member stays and
    // students not listed keep their group.
    EXPECT_EQ(applyGroupMembers("G", {leaves}, {stays, joins}), 0);
    EXPECT_EQ(clusterOf(stays), "G");
    EXPECT_EQ(clusterOf(leaves), unnamedStored());
    EXPECT_EQ(clusterOf(joins), "G");
    EXPECT_EQ(clusterOf(untouched), "Other");
}

// A write refused half way leaves everything as it was: the row with its students, or every student.
TEST_F(GroupChange, AWriteRefusedHalfWayStoresNothing)
{
    const int g = addChangedGroup("G");
    const int sub = addChangedGroup("S", g);
    const int member = insert(person("M", "A", "B", kDriver, "G"));
    const int other = insert(person("O", "A", "B", kDriver, "Other"));
    const struct {
        const char* what;
        const char* table;
        const char* event;
        std::string when;
        std::function<int()> call;
    } cases[] = {
        // the row changes first, then the students refuse
        {"rename", "users", "UPDATE", "TRUE", [&] { return renameGroupWithMembers(g, "New"); }},
        {"rename", "groups_rec", "UPDATE", "TRUE", [&] { return renameGroupWithMembers(g, "New"); }},
        // both rows go, then the students refuse
        {"delete", "users", "UPDATE", "TRUE",
         [&] { return deleteGroupsMovingMembers({{0, "G", 0, g}, {0, "S", g, sub}}); }},
        // the second row refuses after the first went
        {"delete", "groups_rec", "DELETE", "OLD.gr_name = 'G'",
         [&] { return deleteGroupsMovingMembers({{0, "S", g, sub}, {0, "G", 0, g}}); }},
        // the removed member moves, then the ticked student refuses (the subgroup takes students)
        {"apply", "users", "UPDATE", "NEW.Cluster = 'S'", [&] { return applyGroupMembers("S", {member}, {other}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " refused by " + c.table);
        int rc = 0;
        {
            // The trigger is dropped at the end of this block, before the checks below read the
            // tables.
            RefusingTrigger refuse(c.table, c.event, c.when);
            CerrCapture quiet;
            rc = c.call();
        }
        // Each refused operation returns 10 and leaves both groups' names and both students'
        // groups as they were.
        EXPECT_EQ(rc, 10);
        EXPECT_EQ(groupName(g), "G");
        EXPECT_EQ(groupName(sub), "S");
        EXPECT_EQ(clusterOf(member), "G");
        EXPECT_EQ(clusterOf(other), "Other");
    }
}
