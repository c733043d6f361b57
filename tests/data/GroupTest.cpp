/*
 * Tests the group layer: how the unnamed group's stored and shown names convert, how CGroup
 * objects order, and how groups are inserted, found, walked as a tree and renamed. They also check
 * the exact answer each call gives when the connection or the groups_rec table is gone. The
 * GroupNames tests touch only name conversion and restore the display name in TearDown. The
 * GroupDb tests run on the StudentDbTest fixture, build rows through insertGroup and read them
 * back through loadAllGroups or direct SQL via scalar and number. byId, and so setParent, reads
 * through loadAllGroups, which throws while the display name is unset.
 */
#include "StudentFixture.h"

#include "data/Group.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace studtest;

namespace {

// Keeps the loader's order, so tests can compare whole sequences rather than sets.
std::vector<std::string> names(const std::vector<CGroupRec>& recs)
{
    std::vector<std::string> out;
    for (const CGroupRec& r : recs)
        out.push_back(r.name);
    return out;
}

using Names = std::vector<std::string>;

// Only name and parent are set; every other field keeps CGroupRec's defaults, and parent 0 makes a
// top-level group here.
CGroupRec recOf(const std::string& name, int parent = 0)
{
    CGroupRec r;
    r.name = name;
    r.parentId = parent;
    return r;
}

// insertGroup answers 0 on failure, so a non-positive id records a non-fatal failure tagged with
// the name; the id is returned either way and the test goes on.
int addGroup(const std::string& name, int parent = 0)
{
    const int id = insertGroup(recOf(name, parent));
    EXPECT_GT(id, 0) << name;
    return id;
}

// Loads every group and scans linearly. A missing id adds a failure and returns a default record
// instead of aborting.
CGroupRec byId(int id)
{
    std::vector<CGroupRec> all;
    loadAllGroups(all);
    for (const CGroupRec& r : all)
        if (r.id == id)
            return r;
    ADD_FAILURE() << "no group " << id;
    return CGroupRec();
}

// The whole record comes from the database with only the parent changed, then goes back through
// updateGroup. The ASSERT returns only from this helper, so the calling test continues after a
// failed update.
void setParent(int id, int parent)
{
    CGroupRec r = byId(id);
    r.parentId = parent;
    ASSERT_EQ(updateGroup(r), 0);
}

}  // namespace

class GroupNames : public ::testing::Test {
protected:
    // Tests clear the display name; restoring it keeps the next test's conversions and loaders
    // from throwing.
    void TearDown() override { setUnnamedGroupDisplayName(unnamedShown()); }
};

TEST_F(GroupNames, ConversionTable)
{
    // Each case gives the input, its stored form and its shown form. Only the unnamed group's two
    // names map onto each other. Every other name, including lowercase look-alikes and the empty
    // string, passes through unchanged both ways.
    setUnnamedGroupDisplayName(unnamedShown());
    const struct {
        std::string in, stored, shown;
    } cases[] = {
        {unnamedShown(), unnamedStored(), unnamedShown()},
        {unnamedStored(), unnamedStored(), unnamedShown()},
        {cp(u8"Группа 1"), cp(u8"Группа 1"), cp(u8"Группа 1")},
        {cp(u8"без группы"), cp(u8"без группы"), cp(u8"без группы")},  // byte-wise, case counts
        {cp(u8"безымянная"), cp(u8"безымянная"), cp(u8"безымянная")},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toStoredGroupName(c.in), c.stored) << cp1251ToUtf8(c.in);
        EXPECT_EQ(toDisplayGroupName(c.in), c.shown) << cp1251ToUtf8(c.in);
    }
    EXPECT_EQ(unnamedGroupStoredName(), unnamedStored());
    EXPECT_EQ(unnamedGroupDisplayName(), unnamedShown());
    // The slot overloads answer the empty string for slots 1, 2 and -1; only the no-argument forms
    // carry the unnamed group's names.
    for (int slot : {1, 2, -1}) {
        EXPECT_EQ(unnamedGroupStoredName(slot), "") << slot;
        EXPECT_EQ(unnamedGroupDisplayName(slot), "") << slot;
    }
}

TEST_F(GroupNames, StoredFormNeedsTheDisplayNameDisplayFormDoesNot)
{
    // With the display name cleared, toStoredGroupName throws this exact message even for an
    // unrelated name. toDisplayGroupName does not throw: the stored unnamed name shows as empty
    // and other names pass through. Constructing a CGroup from a name throws as well.
    setUnnamedGroupDisplayName("");
    try {
        toStoredGroupName("x");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Current locale value for Unnamed group is not set!!!");
    }
    EXPECT_EQ(toDisplayGroupName(unnamedStored()), "");
    EXPECT_EQ(toDisplayGroupName("x"), "x");
    EXPECT_THROW(CGroup("x"), std::runtime_error);
}

TEST_F(GroupNames, GroupsOrderNaturallyByShownName)
{
    setUnnamedGroupDisplayName(unnamedShown());
    // Ordering is natural and ignores case: 2 sorts before 10 although character-wise '1' comes
    // before '2', and the case of Group against group does not decide it.
    EXPECT_TRUE(CGroup("Group 2") < CGroup("group 10"));
    EXPECT_FALSE(CGroup("Group 10") < CGroup("Group 2"));
    // the unnamed group by its shown name "Без группы", not by "Безымянная"
    EXPECT_TRUE(CGroup(unnamedStored()) < CGroup(cp(u8"Безупречные")));
    EXPECT_FALSE(CGroup(cp(u8"Безупречные")) < CGroup(unnamedStored()));
}

class GroupDb : public StudentDbTest {};

TEST_F(GroupDb, ConstructionInsertsAndGetInfoShowsTheDisplayName)
{
    // A record with id 0 is inserted on construction. The shown unnamed name is stored in its
    // stored form and the given createTime is kept, while getInfo turns the name back into the
    // shown form.
    CGroupRec rec = recOf(unnamedShown());
    rec.createTime = 1234567;
    CGroup g(rec);
    ASSERT_GT(g.getId(), 0);
    EXPECT_EQ(g.getStoredName(), unnamedStored());
    EXPECT_EQ(scalar("SELECT gr_name FROM groups_rec WHERE gr_id = " + std::to_string(g.getId())), unnamedStored());
    EXPECT_EQ(number("SELECT gr_create FROM groups_rec WHERE gr_id = " + std::to_string(g.getId())), 1234567);

    CGroupRec info;
    info.flag = false;
    EXPECT_EQ(g.getInfo(info), 0);
    EXPECT_EQ(info.name, unnamedShown());
    EXPECT_EQ(info.id, g.getId());
    EXPECT_EQ(info.createTime, 1234567);
    EXPECT_FALSE(info.flag);  // left alone

    // A record that already carries an id is taken as existing: the object adopts 777 and no row
    // is inserted, so the table still holds one row.
    CGroupRec existing = recOf("Kept");
    existing.id = 777;
    CGroup noInsert(existing);
    EXPECT_EQ(noInsert.getId(), 777);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec"), 1);

    std::vector<CGroup> objects;
    // loadGroupObjects builds objects from the existing row without inserting again, as the
    // unchanged count of 1 shows.
    EXPECT_EQ(loadGroupObjects(objects), 0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].getStoredName(), unnamedStored());
    EXPECT_EQ(objects[0].getName(), unnamedShown());
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec"), 1);
}

TEST_F(GroupDb, InsertFailureLeavesIdZero)
{
    // With the connection closed, the constructor and insertGroup each write one error line and
    // leave id 0. The global connection is reopened afterwards for the tests that follow.
    dbConnection().close();
    {
        vez::test::CerrCapture err;
        CGroup g(recOf("Offline"));
        EXPECT_EQ(g.getId(), 0);
        EXPECT_EQ(insertGroup(recOf("Offline")), 0);
        EXPECT_EQ(err.errorLines(), 2);
    }
    vez::test::TestServer::instance().connectGlobal();
}

TEST_F(GroupDb, LeavesAndWalksOfATree)
{
    // A (B (C)), D
    const int a = addGroup("A");
    // Insertion order gives ids a < b < d < c. This is why D, with the lower id, comes before C
    // among the leaves.
    const int b = addGroup("B", a);
    const int d = addGroup("D");
    const int c = addGroup("C", b);

    std::vector<CGroupRec> leaves;
    // A leaf is a group no other group names as its parent: A and B have children, so only D and C
    // remain.
    EXPECT_EQ(loadLeafGroups(leaves), 0);
    EXPECT_EQ(names(leaves), (Names{"D", "C"}));  // ascending id
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_LT(leaves[0].id, leaves[1].id);

    std::vector<CGroupRec> tree;
    // loadGroupsTree answers the same leaves in the same order for this forest.
    EXPECT_EQ(loadGroupsTree(tree), 0);
    EXPECT_EQ(names(tree), (Names{"D", "C"}));

    const struct {
        std::string name;
        Names leaves;
    } under[] = {
        {"A", {"C"}},
        {"B", {"C"}},
        {"C", {}},
        {"D", {}},
        {"nobody", {"C", "D"}},  // the top-level groups count as its children
    };
    // Results are sorted before comparing because walk order is not under test. An unknown start
    // name walks from the top level, so it reaches the leaves of the whole forest.
    for (const auto& u : under) {
        std::vector<CGroupRec> out;
        EXPECT_EQ(loadLeafGroupsUnder(u.name, out), 0);
        Names got = names(out);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, u.leaves) << u.name;
    }

    std::vector<CGroupRec> subtree;
    // The subtree starts with the group named and goes on through its descendants.
    EXPECT_EQ(loadGroupSubtree("A", subtree), 0);
    EXPECT_EQ(names(subtree), (Names{"A", "B", "C"}));
    EXPECT_EQ(subtree[0].id, a);

    std::vector<CGroupRec> none;
    // An unknown start name answers 30 and leaves the vector empty, unlike loadLeafGroupsUnder,
    // which takes it as the top level.
    EXPECT_EQ(loadGroupSubtree("nobody", none), 30);
    EXPECT_TRUE(none.empty());

    std::vector<CGroupRec> children;
    EXPECT_EQ(loadChildGroups("A", children), 0);
    EXPECT_EQ(names(children), (Names{"B"}));
    children.clear();
    // loadChildGroups also takes an unknown name as the top level and lists A and D.
    EXPECT_EQ(loadChildGroups("nobody", children), 0);
    EXPECT_EQ(names(children), (Names{"A", "D"}));
    (void)c;
    (void)d;
}

TEST_F(GroupDb, OnlyTheUnnamedGroupIsALeaf)
{
    // With a single row and no children, the unnamed group is itself the only leaf.
    addGroup(unnamedStored());
    std::vector<CGroupRec> leaves;
    EXPECT_EQ(loadLeafGroups(leaves), 0);
    EXPECT_EQ(names(leaves), (Names{unnamedStored()}));
}

TEST_F(GroupDb, WalksEndOnRepeatedNamesAndParentCycles)
{
    // A (A (X)): a child named like its ancestor
    const int a = addGroup("A");
    // The inner A is the outer A's child and X is the inner A's child. Each walk still lists every
    // row once even though two rows share a name.
    const int a2 = addGroup("A", a);
    addGroup("X", a2);
    std::vector<CGroupRec> leaves;
    EXPECT_EQ(loadLeafGroupsUnder("A", leaves), 0);
    EXPECT_EQ(names(leaves), (Names{"X"}));
    std::vector<CGroupRec> subtree;
    EXPECT_EQ(loadGroupSubtree("A", subtree), 0);
    EXPECT_EQ(names(subtree), (Names{"A", "A", "X"}));

    // P and Q each other's parent, with R below Q
    const int p = addGroup("P");
    const int q = addGroup("Q", p);
    addGroup("R", q);
    // P and Q now name each other as parent, and each walk still ends with every row once. The
    // subtree order follows the start group: P, Q, R from P and Q, P, R from Q.
    setParent(p, q);
    leaves.clear();
    EXPECT_EQ(loadLeafGroupsUnder("P", leaves), 0);
    EXPECT_EQ(names(leaves), (Names{"R"}));
    subtree.clear();
    EXPECT_EQ(loadGroupSubtree("P", subtree), 0);
    EXPECT_EQ(names(subtree), (Names{"P", "Q", "R"}));
    subtree.clear();
    EXPECT_EQ(loadGroupSubtree("Q", subtree), 0);
    EXPECT_EQ(names(subtree), (Names{"Q", "P", "R"}));
}

TEST_F(GroupDb, RenameAndMoveTouchOnlyTheirRowEvenWithinOneSecond)
{
    // both rows get the same gr_create
    CGroupRec r1 = recOf("First");
    // Both rows share one createTime, so only the id tells them apart. The checks on the second
    // row's name and the first row's createTime show that only the renamed row changes.
    r1.createTime = 1600000000;
    CGroupRec r2 = recOf("Second");
    r2.createTime = 1600000000;
    CGroup first(r1);
    CGroup second(r2);

    std::string old;
    // rename hands back the previous stored name through old and updates both the object and the
    // row.
    EXPECT_EQ(first.rename(cp(u8"Первая"), old), 0);
    EXPECT_EQ(old, "First");
    EXPECT_EQ(first.getStoredName(), cp(u8"Первая"));
    EXPECT_EQ(byId(first.getId()).name, cp(u8"Первая"));
    EXPECT_EQ(byId(second.getId()).name, "Second");
    EXPECT_EQ(byId(first.getId()).createTime, 1600000000);

    // renaming to the unnamed group's shown name stores its stored name
    EXPECT_EQ(second.rename(unnamedShown(), old), 0);
    EXPECT_EQ(byId(second.getId()).name, unnamedStored());
    // Renaming back shows that old holds the stored form, not the shown one.
    EXPECT_EQ(second.rename("Second", old), 0);
    EXPECT_EQ(old, unnamedStored());

    setParent(second.getId(), first.getId());
    EXPECT_EQ(byId(second.getId()).parentId, first.getId());
    EXPECT_EQ(byId(first.getId()).parentId, 0);

    CGroupRec ghost = byId(first.getId());
    // After remove deletes the row, rename answers 30 yet still changes the object's name.
    // Updating a copy of the deleted row answers 30 as well.
    EXPECT_EQ(first.remove(), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec"), 1);
    EXPECT_EQ(first.rename("Renamed", old), 30);
    EXPECT_EQ(first.getStoredName(), "Renamed");  // the object keeps the new name
    EXPECT_EQ(updateGroup(ghost), 30);
}

TEST_F(GroupDb, InsertTakesTheServerClockAndFindLeavesAnUnknownNameAlone)
{
    CGroupRec rec = recOf("Clocked");
    rec.createTime = 5;
    rec.id = 99999;
    // insertGroup ignores the record's id and createTime: the row gets a fresh id and the server's
    // current time, checked to within 60 seconds of the server clock.
    const int id = insertGroup(rec);
    ASSERT_GT(id, 0);
    EXPECT_NE(id, 99999);
    const long long now = number("SELECT unix_timestamp(now())");
    EXPECT_LE(std::llabs(byId(id).createTime - now), 60);

    CGroupRec found;
    EXPECT_EQ(findGroupByName("Clocked", found), 0);
    EXPECT_EQ(found.id, id);

    CGroupRec untouched = recOf("mine", 4);
    untouched.id = 12;
    untouched.createTime = 34;
    // A miss answers 0 and leaves every field of the record as it was, so a caller tells a miss
    // only by the id it prefilled.
    EXPECT_EQ(findGroupByName("nobody", untouched), 0);
    EXPECT_EQ(untouched.name, "mine");
    EXPECT_EQ(untouched.id, 12);
    EXPECT_EQ(untouched.parentId, 4);
    EXPECT_EQ(untouched.createTime, 34);

    // findByName throws on a miss, with a message naming the shown form of the name asked for.
    // lookUpByName instead answers 30 and keeps the object's current id.
    CGroup g;
    EXPECT_EQ(g.findByName("Clocked"), 0);
    EXPECT_EQ(g.getId(), id);
    const struct {
        std::string stored, message;
    } missing[] = {
        {"nobody", "Fail to get group from database, name nobody"},
        {unnamedStored(), "Fail to get group from database, name " + unnamedShown()},
    };
    for (const auto& m : missing) {
        try {
            g.findByName(m.stored);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), m.message);
        }
    }
    EXPECT_EQ(g.lookUpByName("nobody"), 30);
    EXPECT_EQ(g.getId(), id);  // unchanged

    // names with quotes go in as values
    const int quoted = addGroup("O'Hara \\ 1");
    // A quote and a backslash round-trip intact, so the name reaches the database as a value, not
    // as statement text.
    EXPECT_EQ(findGroupByName("O'Hara \\ 1", found), 0);
    EXPECT_EQ(found.id, quoted);
}

TEST_F(GroupDb, RenameInUsersIncludesDeletedStudents)
{
    // deleteStudent leaves the row in users, so renameGroupInUsers rewrites the Cluster of the
    // deleted student too. A student of another group keeps its name.
    const int live = insert(person("Live", "A", "B", kDriver, "Old"));
    const int gone = insert(person("Gone", "A", "B", kDriver, "Old"));
    const int other = insert(person("Other", "A", "B", kDriver, "Kept"));
    ASSERT_EQ(deleteStudent(gone), 0);
    EXPECT_EQ(renameGroupInUsers("Old", "New"), 0);
    for (int id : {live, gone})
        EXPECT_EQ(scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(id)), "New") << id;
    EXPECT_EQ(scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(other)), "Kept");

    // groupHasMembers now finds the new name and no longer the old one.
    EXPECT_TRUE(groupHasMembers("New"));
    EXPECT_FALSE(groupHasMembers("Old"));
}

TEST_F(GroupDb, StudentGroupNamesAreDistinctAndSortedByShownName)
{
    // The list drops the deleted student's group, the group of the student with speciality 55 and
    // the second Zeta. It is appended to what the vector already held rather than replacing it.
    insert(person("S1", "A", "B", kDriver, "Zeta"));
    insert(person("S2", "A", "B", kDriver, unnamedStored()));
    insert(person("S3", "A", "B", kDriver, "Alpha"));
    insert(person("S4", "A", "B", kDriver, "Zeta"));
    insert(person("S5", "A", "B", kDriver, cp(u8"Безупречные")));
    const int gone = insert(person("S6", "A", "B", kDriver, "Deleted"));
    ASSERT_EQ(deleteStudent(gone), 0);
    insert(person("S7", "A", "B", 55, "NoSpeciality"));

    std::vector<std::string> out{"kept"};
    EXPECT_EQ(loadStudentGroupNames(out), 0);
    // shown "Без группы" sorts before "Безупречные"; stored "Безымянная" would sort after it
    EXPECT_EQ(out, (Names{"kept", "Alpha", "Zeta", unnamedStored(), cp(u8"Безупречные")}));
}

TEST_F(GroupDb, StudentGroupNamesKeepEveryByteOfTheStudentsNames)
{
    // the server would take these for one name; the list shows each as the students bear it
    for (const char* name : {"Zeta", "zeta", "Zeta ", "Zeta"})
        insert(person("S", "A", "B", kDriver, name));
    std::vector<std::string> out;
    EXPECT_EQ(loadStudentGroupNames(out), 0);
    EXPECT_EQ(out, (Names{"Zeta", "Zeta ", "zeta"}));
}

TEST_F(GroupDb, EnsureUnnamedGroupCreatesMovesChildrenAndIsIdempotent)
{
    setUnnamedGroupDisplayName("");
    // With no display name set and none given, ensureUnnamedGroup answers 50 and creates no row.
    EXPECT_EQ(ensureUnnamedGroup(""), 50);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec"), 0);

    const std::string shown = cp(u8"Без группы");
    // Given a display name, it adopts that name and creates the unnamed group as a top-level row.
    EXPECT_EQ(ensureUnnamedGroup(shown), 0);
    EXPECT_EQ(unnamedGroupDisplayName(), shown);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec"), 1);
    CGroupRec unnamed;
    ASSERT_EQ(findGroupByName(unnamedStored(), unnamed), 0);
    ASSERT_GT(unnamed.id, 0);
    EXPECT_EQ(unnamed.parentId, 0);

    const int child = addGroup("Child", unnamed.id);
    const int grandChild = addGroup("GrandChild", child);
    // A second call moves the unnamed group's children to the top level and inserts no second
    // unnamed row.
    EXPECT_EQ(ensureUnnamedGroup(shown), 0);
    EXPECT_EQ(byId(child).parentId, 0);
    EXPECT_EQ(byId(grandChild).parentId, child);  // only direct children move
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec"), 3);

    // A third call changes nothing: three rows remain, and exactly one carries the stored unnamed
    // name.
    EXPECT_EQ(ensureUnnamedGroup(shown), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec"), 3);
    EXPECT_EQ(number("SELECT COUNT(*) FROM groups_rec WHERE gr_name = " + sqlQuoted(unnamedStored())), 1);
}

TEST_F(GroupDb, LoadersPassOnTheUnsetDisplayName)
{
    addGroup("A");
    setUnnamedGroupDisplayName("");
    std::vector<CGroupRec> out;
    // loadAllGroups converts each name for display, so with the display name cleared it throws
    // rather than answering a code.
    EXPECT_THROW(loadAllGroups(out), std::runtime_error);
}

TEST_F(GroupDb, TheDatabaseComparesGroupNamesWithoutRegardToCase)
{
    // For each pair, lookups, membership checks and student loads find the row through the other
    // spelling, while the stored name comes back as written.
    const struct {
        std::string stored, asked;
    } cases[] = {
        {cp(u8"Группа 1"), cp(u8"группа 1")},
        {cp(u8"Ёлочка"), cp(u8"ЁЛОЧКА")},
        {"Alpha", "ALPHA"},
    };
    for (const auto& c : cases) {
        const int id = addGroup(c.stored);
        const int member = insert(person("Member", "A", "B", kDriver, c.stored));

        CGroupRec found;
        EXPECT_EQ(findGroupByName(c.asked, found), 0);
        EXPECT_EQ(found.id, id) << cp1251ToUtf8(c.asked);
        EXPECT_EQ(found.name, c.stored);
        EXPECT_TRUE(groupHasMembers(c.asked)) << cp1251ToUtf8(c.asked);
        std::vector<CUserRec> members;
        EXPECT_EQ(loadStudentsOfGroups(members, {c.asked}, 3), 0);
        ASSERT_EQ(members.size(), 1u) << cp1251ToUtf8(c.asked);
        EXPECT_EQ(members[0].Pupil_ID, member);

        // a rename names one group exactly: the other spelling is not this group's name
        EXPECT_EQ(renameGroupInUsers(c.asked, "Renamed"), 0);
        EXPECT_EQ(scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(member)), c.stored);
        EXPECT_EQ(renameGroupInUsers(c.stored, "Renamed"), 0);
        EXPECT_EQ(scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(member)), "Renamed");
    }
}

// Names that the collation takes as one are distinct groups: a rename moves only the students of
// the group it names.
TEST_F(GroupDb, ARenameMovesOnlyTheStudentsOfTheExactName)
{
    // The four names differ only by case or a trailing space, so the collation takes them as
    // equal. Each pass resets every member to its own name, renames one name and expects only that
    // member to move.
    const std::string names[] = {"Group 10a", "GROUP 10A ", "Group 10a ", "group 10a"};
    std::vector<int> members;
    for (const std::string& name : names)
        members.push_back(insert(person("Member", "A", "B", kDriver, name)));
    for (std::size_t renamed = 0; renamed < std::size(names); ++renamed) {
        SCOPED_TRACE("[" + names[renamed] + "]");
        for (std::size_t i = 0; i < std::size(names); ++i)
            execStatement("UPDATE users SET Cluster = " + sqlQuoted(names[i]) + " WHERE Pupil_ID = " +
                          std::to_string(members[i]));
        EXPECT_EQ(renameGroupInUsers(names[renamed], "Moved"), 0);
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(members[i])),
                      i == renamed ? "Moved" : names[i])
                << i;
    }
}

TEST_F(GroupDb, FailureAnswersWithTheTableUnavailable)
{
    // With the group table renamed away, each case names the exact answer expected: mostly 10 with
    // nothing filled in. loadLeafGroupsUnder answers 0, insertGroup answers id 0, and rename still
    // hands back the old name. Every case must also write at least one error line.
    const int a = addGroup("A");
    addGroup("B", a);
    CGroup g;
    ASSERT_EQ(g.findByName("A"), 0);
    vez::test::TestServer::instance().adminSql("RENAME TABLE vezdm_db.groups_rec TO vezdm_db.groups_rec_away;");
    const struct {
        const char* what;
        std::function<bool()> answersAsSaid;
    } cases[] = {
        {"loadAllGroups", [] { std::vector<CGroupRec> out; return loadAllGroups(out) == 10 && out.empty(); }},
        {"loadLeafGroups", [] { std::vector<CGroupRec> out; return loadLeafGroups(out) == 10 && out.empty(); }},
        {"loadGroupObjects", [] { std::vector<CGroup> out; return loadGroupObjects(out) == 10 && out.empty(); }},
        {"loadChildGroups", [] { std::vector<CGroupRec> out; return loadChildGroups("A", out) == 10 && out.empty(); }},
        {"loadLeafGroupsUnder", [] { std::vector<CGroupRec> out; return loadLeafGroupsUnder("A", out) == 0 && out.empty(); }},
        {"loadGroupSubtree", [] { std::vector<CGroupRec> out; return loadGroupSubtree("A", out) == 10 && out.empty(); }},
        {"findGroupByName", [] { CGroupRec out; return findGroupByName("A", out) == 10 && out.id == 0; }},
        {"lookUpByName", [] { CGroup x; return x.lookUpByName("A") == 10 && x.getId() == 0; }},
        {"insertGroup", [] { return insertGroup(recOf("C")) == 0; }},
        {"updateGroup", [&] { CGroupRec r = recOf("A"); r.id = a; return updateGroup(r) == 10; }},
        {"rename", [&] { std::string old; return g.rename("A2", old) == 10 && old == "A"; }},
        {"remove", [&] { return g.remove() == 10; }},
        {"ensureUnnamedGroup", [] { return ensureUnnamedGroup(unnamedShown()) == 10; }},
    };
    for (const auto& c : cases) {
        vez::test::CerrCapture err;
        EXPECT_TRUE(c.answersAsSaid()) << c.what;
        EXPECT_GE(err.errorLines(), 1) << c.what;
    }
    {
        vez::test::CerrCapture err;
        // Where the others answer a code, findByName throws.
        EXPECT_THROW(g.findByName("A"), std::runtime_error);
    }
    // After the table is renamed back, both rows are still there, so none of the failed calls
    // changed anything.
    vez::test::TestServer::instance().adminSql("RENAME TABLE vezdm_db.groups_rec_away TO vezdm_db.groups_rec;");
    EXPECT_EQ(names([] { std::vector<CGroupRec> all; loadAllGroups(all); return all; }()), (Names{"A", "B"}));
}
