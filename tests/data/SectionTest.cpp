/*
 * Drives the section-tree functions and the CSection and CQuestion classes against the test
 * database. Nodes live in razdel_rec, speciality links in listquest_rec and identifier changes in
 * uuid_track; the helpers write nodes and links by raw SQL with chosen ids and reduce results to
 * ids, kinds or sorted change pairs. The fixture truncates all three tables before each test, and
 * SectionSelectTest adds a fixed tree with links on top. The tests cover list types, subtree
 * walks, updates, inserts with generated identifiers, the change record for each sequence of
 * operations, calls without a connection, selection modes, range refusal and inserts cut at each
 * round trip.
 */
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/Section.h"
#include "platform/core/Cp1251.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

namespace {

// Defaults let a node be written as {id, parent}: situation 0, no questions, name "n" and an empty
// identifier.
struct Node {
    int id;
    int parent;
    int situation = 0;
    int questions = 0;
    std::string name = "n";
    std::string uuid = std::string();
};

void addNode(const Node& n)
{
    // The explicit id lets tests lay out the tree with chosen ids; tree_lvl is always 1 and file
    // always 'f.qst', and names and identifiers go through sqlQuoted so quotes in them are
    // escaped.
    execStatement("INSERT INTO razdel_rec (id, razdel, file, situation, id_parent, tree_lvl, numb_vopr, sec_uuid) "
                  "VALUES (" +
                  std::to_string(n.id) + ", " + sqlQuoted(n.name) + ", 'f.qst', " + std::to_string(n.situation) +
                  ", " + std::to_string(n.parent) + ", 1, " + std::to_string(n.questions) + ", " +
                  sqlQuoted(n.uuid) + ")");
}

// Links speciality kod to node in listquest_rec.
void list(int kod, int node)
{
    execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(kod) + ", " +
                  std::to_string(node) + ")");
}

std::vector<int> ids(const std::vector<CRazdelRec>& list)
{
    std::vector<int> out;
    for (const CRazdelRec& rec : list)
        out.push_back(rec.id);
    return out;
}

std::vector<int> kinds(const std::vector<CRazdelRec>& list)
{
    std::vector<int> out;
    for (const CRazdelRec& rec : list)
        out.push_back(rec.nodeKind);
    return out;
}

std::vector<int> sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::string text(const mysqlpp::String& s)
{
    return std::string(s.data(), s.length());
}

using Track = std::vector<std::pair<std::string, std::string>>;

// Sorted so comparisons ignore the order in which the server returns the change pairs.
Track track()
{
    Track out;
    for (const mysqlpp::Row& row : dbConnection().query("SELECT old_uuid, new_uuid FROM uuid_track").store())
        out.emplace_back(text(row[0]), text(row[1]));
    std::sort(out.begin(), out.end());
    return out;
}

// Uses EXPECT because gtest's ASSERT cannot stand in a function that returns a value; an absent
// node still returns 0 and leaves the record default, so callers see absence as id 0.
CRazdelRec storedNode(int id)
{
    CRazdelRec rec;
    EXPECT_EQ(loadSectionById(id, rec), 0);
    return rec;
}

}  // namespace

class SectionTest : public DbTest {
protected:
    // The base SetUp runs first so the connection exists; TRUNCATE also resets the tables'
    // auto-increment counters.
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* table : {"razdel_rec", "uuid_track", "listquest_rec"})
            execStatement(std::string("TRUNCATE TABLE ") + table);
    }
};

// ---- reading nodes ----

TEST_F(SectionTest, ListTypesPickTheTreeOfATicketKind)
{
    addNode({1, -1, 0, 0});  // ordinary folder
    addNode({2, 1, 0, 3});   // ordinary node with questions
    addNode({3, 1, 1, 2});   // simulator node
    addNode({4, 1, 1, 0});   // simulator node without questions

    struct Case {
        int type;
        std::vector<int> expected;
    };
    // Traced: type 2 keeps the folder and the two situation-1 nodes, type 3 the folder and the
    // situation-0 node with questions, and 1, 0 and an unknown 7 keep all four.
    const Case cases[] = {
        {1, {1, 2, 3, 4}}, {2, {1, 3, 4}}, {3, {1, 2}}, {0, {1, 2, 3, 4}}, {7, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<CRazdelRec> out;
        EXPECT_EQ(loadSectionList(c.type, out), 0);
        EXPECT_EQ(sorted(ids(out)), c.expected) << "type " << c.type;
    }

    // One element is there before the call and type 3 adds two, so the list is appended to, not
    // replaced.
    std::vector<CRazdelRec> out(1);  // appended to
    loadSectionList(3, out);
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(SectionTest, NodeByIdFillsTheStoredColumnsOnly)
{
    const std::string name = utf8ToCp1251("Раздел 'один'");
    addNode({5, 2, 1, 7, name, "abc"});
    execStatement("UPDATE razdel_rec SET sec_parent_uuid = 'def', tree_lvl = 3 WHERE id = 5");

    CRazdelRec rec;
    // Set to non-zero values to show that a load clears them.
    rec.checkState = 2;
    rec.selectedCount = 4;
    rec.questionNumbers = {1, 2};
    // Id 0 is refused with 50, while the absent id 99 still returns 0.
    EXPECT_EQ(loadSectionById(0, rec), 50);
    EXPECT_EQ(loadSectionById(99, rec), 0);
    EXPECT_EQ(rec.id, 0);  // no node: left as it was
    ASSERT_EQ(loadSectionById(5, rec), 0);
    EXPECT_EQ(rec.razdel, name);
    EXPECT_EQ(rec.id, 5);
    EXPECT_EQ(rec.id_parent, 2);
    EXPECT_EQ(rec.file, "f.qst");
    EXPECT_EQ(rec.tree_lvl, 3);
    EXPECT_EQ(rec.numb_vopr, 7);
    EXPECT_TRUE(rec.situation);
    EXPECT_EQ(rec.sec_uuid, "abc");
    EXPECT_EQ(rec.sec_parent_uuid, "def");
    EXPECT_EQ(rec.nodeKind, 4);
    EXPECT_EQ(rec.checkState, 0);
    EXPECT_EQ(rec.selectedCount, 0);
    EXPECT_TRUE(rec.questionNumbers.empty());
}

TEST_F(SectionTest, SubtreeHoldsTheNodeAndEverythingBelow)
{
    addNode({1, -1});
    addNode({2, 1});
    addNode({3, 2, 1, 4});
    addNode({4, 1});
    addNode({5, -1});
    addNode({6, 6});  // its own parent: a damaged tree must still end

    struct Case {
        int id;
        std::set<int> expected;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4}}, {2, {2, 3}}, {3, {3}}, {99, {99}}, {6, {6}},
    };
    for (const Case& c : cases) {
        std::set<int> out;
        EXPECT_EQ(loadSectionSubtree(c.id, out), 0);
        EXPECT_EQ(out, c.expected) << "node " << c.id;
    }
}

// ---- changing nodes ----

TEST_F(SectionTest, UpdateWritesTheNodeButNotItsIdentifiers)
{
    addNode({8, -1, 0, 0, "old", "u8"});
    CRazdelRec rec = storedNode(8);
    // A quote and a backslash in the name and an apostrophe in the file exercise escaping on
    // write.
    rec.razdel = utf8ToCp1251("Новое 'имя' \\");
    rec.file = "it's.qst";
    rec.id_parent = 3;
    rec.numb_vopr = 12;
    rec.situation = true;
    rec.tree_lvl = 2;
    // Changed here, but the stored identifier must stay "u8" below.
    rec.sec_uuid = "other";
    EXPECT_EQ(storeSection(rec), 0);

    const CRazdelRec back = storedNode(8);
    EXPECT_EQ(back.razdel, rec.razdel);
    EXPECT_EQ(back.file, "it's.qst");
    EXPECT_EQ(back.id_parent, 3);
    EXPECT_EQ(back.numb_vopr, 12);
    EXPECT_TRUE(back.situation);
    EXPECT_EQ(back.tree_lvl, 2);
    EXPECT_EQ(back.sec_uuid, "u8");

    rec.id = 0;
    // A record whose id is 0 is refused with 50.
    EXPECT_EQ(updateSection(rec), 50);
}

TEST_F(SectionTest, UpdatesOfANodeDeletedMeanwhileFailAndUnchangedValuesDoNot)
{
    addNode({8, -1, 0, 0, "node", "u8"});
    const CRazdelRec rec = storedNode(8);
    struct Case {
        const char* what;
        std::function<int()> update;
    };
    // Both updates run with every value as stored: no row changes, yet the result is 0 because the
    // node exists.
    const Case cases[] = {
        {"updateSection", [&] { return updateSection(rec); }},
        {"updateSectionQuestionCount", [&] { return updateSectionQuestionCount(8, rec.numb_vopr); }},
    };
    // every value as stored: no row is affected, the node is there
    for (const Case& c : cases)
        EXPECT_EQ(c.update(), 0) << c.what;
    // Only numb_vopr changes; the name stays as stored.
    EXPECT_EQ(updateSectionQuestionCount(8, 4), 0);
    EXPECT_EQ(storedNode(8).numb_vopr, 4);
    EXPECT_EQ(storedNode(8).razdel, "node") << "the count alone";

    execStatement("DELETE FROM razdel_rec WHERE id = 8");
    for (const Case& c : cases)
        EXPECT_EQ(c.update(), RC_NOT_FOUND) << c.what;
    EXPECT_EQ(updateSectionQuestionCount(0, 1), 50);
}

TEST_F(SectionTest, InsertGivesTheNodeItsIdentifierAndItsParents)
{
    CRazdelRec top;
    top.razdel = "top";
    top.id_parent = -1;
    // Starts at -5 so the check below shows the insert overwrote it.
    int topId = -5;
    ASSERT_EQ(insertSection(top, topId), 0);
    ASSERT_GT(topId, 0);

    CRazdelRec child;
    child.razdel = "child";
    child.id_parent = topId;
    child.numb_vopr = 3;
    int childId = 0;
    ASSERT_EQ(insertSection(child, childId), 0);

    const CRazdelRec t = storedNode(topId);
    const CRazdelRec c = storedNode(childId);
    EXPECT_EQ(c.razdel, "child");
    EXPECT_EQ(c.numb_vopr, 3);
    for (const std::string& uuid : {t.sec_uuid, c.sec_uuid}) {
        // Each generated identifier is 11 to 32 lowercase hexadecimal characters.
        EXPECT_GE(uuid.size(), 11u);
        EXPECT_LE(uuid.size(), 32u);
        EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef"), std::string::npos) << uuid;
    }
    EXPECT_NE(t.sec_uuid, c.sec_uuid);
    EXPECT_EQ(t.sec_parent_uuid, "");
    EXPECT_EQ(c.sec_parent_uuid, t.sec_uuid);
    // Each insert records the pair ("0", new identifier).
    Track expected{{"0", t.sec_uuid}, {"0", c.sec_uuid}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(track(), expected);

    std::string read = "x";
    // kUuidRead copies the node's stored identifier into the text, replacing "x".
    EXPECT_EQ(syncSectionUuid(childId, kUuidRead, read), 0);
    EXPECT_EQ(read, c.sec_uuid);
}

TEST_F(SectionTest, ChangeRecordFollowsEachSequenceOfOperations)
{
    // U stands for the node's identifier.
    struct Case {
        const char* name;
        bool insertedHere;      // made by insertSection, else an older node with identifier "older"
        std::vector<int> ops;   // kUuidChanged, or kUuidDeleted through deleteSection
        Track expected;
        std::string olderUuid = "older";
    };
    // Traced: a node inserted and deleted here leaves no record, an older node changed twice
    // leaves one (U, U), a deleted older node leaves (U, "0"), and a node with an empty identifier
    // leaves none.
    const Case cases[] = {
        {"insert", true, {}, {{"0", "U"}}},
        {"insert, change", true, {kUuidChanged}, {{"0", "U"}}},
        {"insert, delete", true, {kUuidDeleted}, {}},
        {"insert, change, delete", true, {kUuidChanged, kUuidDeleted}, {}},
        {"change twice", false, {kUuidChanged, kUuidChanged}, {{"U", "U"}}},
        {"delete of an older node", false, {kUuidDeleted}, {{"U", "0"}}},
        {"change, delete of an older node", false, {kUuidChanged, kUuidDeleted}, {{"U", "0"}}},
        {"node without identifier", false, {kUuidChanged, kUuidDeleted}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables.
        execStatement("TRUNCATE TABLE razdel_rec");
        execStatement("TRUNCATE TABLE uuid_track");
        // The id for addNode; insertSection overwrites it with the new node's id.
        int id = 40;
        if (c.insertedHere) {
            CRazdelRec rec;
            rec.id_parent = -1;
            ASSERT_EQ(insertSection(rec, id), 0);
        } else {
            addNode({id, -1, 0, 0, "n", c.olderUuid});
        }
        const std::string uuid = storedNode(id).sec_uuid;
        for (int op : c.ops) {
            if (op == kUuidDeleted) {
                EXPECT_EQ(deleteSection(id), 0);
            } else {
                std::string text;
                EXPECT_EQ(syncSectionUuid(id, op, text), 0);
                // kUuidChanged hands back the node's stored identifier in text.
                EXPECT_EQ(text, uuid);
            }
        }
        Track expected;
        for (auto [oldUuid, newUuid] : c.expected)
            expected.emplace_back(oldUuid == "U" ? uuid : oldUuid, newUuid == "U" ? uuid : newUuid);
        EXPECT_EQ(track(), expected);
        if (!c.ops.empty() && c.ops.back() == kUuidDeleted) {
            CRazdelRec gone;
            // After a delete the record stays default, so its id must be 0.
            loadSectionById(id, gone);
            EXPECT_EQ(gone.id, 0);
        }
    }
}

TEST_F(SectionTest, AFailedDeleteLeavesTheNodeAndItsChangeRecordAsTheyWere)
{
    addNode({40, -1, 0, 0, "n", "older"});
    // The trigger refuses every delete on razdel_rec with SQLSTATE 45000; the DELIMITER lines keep
    // the semicolon in its body inside one statement.
    TestServer::instance().adminSql("USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER refuse_node_delete BEFORE DELETE ON "
                                    "razdel_rec FOR EACH ROW BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                                    "'refused'; END//\nDELIMITER ;\n");
    int rc = 0;
    {
        // Held only for the failing call.
        CerrCapture quiet;
        rc = deleteSection(40);
    }
    // Dropped before any check, so later deletes, in this test or others, are not refused.
    TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_node_delete;\n");
    // The refused delete gives 10.
    EXPECT_EQ(rc, 10);
    EXPECT_EQ(storedNode(40).id, 40);
    // the deletion is not recorded for a node that is still there
    EXPECT_EQ(track(), Track());
}

TEST_F(SectionTest, WithoutAConnectionTheTreeFunctionsGive20AndCheckNothing)
{
    addNode({1, -1, 0, 0, "n", "u1"});
    int checks = 0;
    DataHooks hooks;
    // Counts calls and reports no connection; the test expects zero calls, so each function gives
    // 20 without asking this hook.
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return false;
    };
    installDataHooks(hooks);
    // Closes the shared connection each call below uses.
    dbConnection().close();

    CRazdelRec rec;
    rec.id = 1;
    int newId = 77;
    std::string uuid = "kept?";
    std::vector<CRazdelRec> out;
    std::set<int> subtree;
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"loadSectionList", [&] { return loadSectionList(1, out); }},
        {"loadSectionById", [&] { return loadSectionById(1, rec); }},
        {"loadSectionSubtree", [&] { return loadSectionSubtree(1, subtree); }},
        {"updateSection", [&] { return updateSection(rec); }},
        {"insertSection", [&] { return insertSection(rec, newId); }},
        {"deleteSection", [&] { return deleteSection(1); }},
        {"syncSectionUuid", [&] { return syncSectionUuid(1, kUuidChanged, uuid); }},
        {"selectSections", [&] {
             CSection s;
             return s.selectSections({1, 0, 0, 5}, out);
         }},
    };
    {
        CerrCapture err;
        for (const auto& [name, call] : calls)
            EXPECT_EQ(call(), 20) << name;
        // No error lines may be written while the calls fail.
        EXPECT_EQ(err.errorLines(), 0) << err.text();
    }
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(newId, 77);  // untouched before the ping
    // The text is cleared even though nothing is read.
    EXPECT_EQ(uuid, "");
    EXPECT_TRUE(out.empty());
    // Reconnects so storedNode here and later tests have a connection; the node must still be
    // stored.
    TestServer::instance().connectGlobal();
    EXPECT_EQ(storedNode(1).razdel, "n");
}

// ---- CSection ----

TEST_F(SectionTest, SectionObjectLoadsOnceAndSavesUnderItsOwnId)
{
    CSection fresh;
    CRazdelRec rec;
    // Before any load getInfo gives 60; ids 0 and -2 give 50, and the absent id 99 gives 0 yet
    // leaves the object unloaded.
    EXPECT_EQ(fresh.getInfo(rec), 60);
    EXPECT_EQ(fresh.load(0), 50);
    EXPECT_EQ(fresh.load(-2), 50);
    EXPECT_EQ(fresh.load(99), 0);
    EXPECT_EQ(fresh.getInfo(rec), 60);  // still unloaded

    addNode({9, 4, 1, 6, "nine", "u9"});
    CRazdelRec given;
    given.selectedCount = 2;
    given.specialityCount = 3;
    given.checkState = 1;
    given.nodeKind = 3;
    given.id = 70;
    // Made from given, whose selection fields must survive the load while its id 70 is replaced by
    // the loaded 9.
    CSection section(given);
    ASSERT_EQ(section.load(9), 0);
    ASSERT_EQ(section.getInfo(rec), 0);
    EXPECT_EQ(rec.id, 9);
    EXPECT_EQ(rec.id_parent, 4);
    EXPECT_EQ(rec.razdel, "nine");
    EXPECT_EQ(rec.numb_vopr, 6);
    EXPECT_TRUE(rec.situation);
    EXPECT_EQ(rec.sec_uuid, "u9");
    // kept from the record it was made from
    EXPECT_EQ(rec.selectedCount, 2);
    EXPECT_EQ(rec.specialityCount, 3u);
    EXPECT_EQ(rec.checkState, 1);
    EXPECT_EQ(rec.nodeKind, 3);

    CRazdelRec changed = rec;
    // save ignores the record's id 1234 and writes under the loaded id 9.
    changed.id = 1234;
    changed.razdel = "renamed";
    EXPECT_EQ(section.save(changed), 0);
    EXPECT_EQ(storedNode(9).razdel, "renamed");
    section.getInfo(rec);
    EXPECT_EQ(rec.razdel, "nine");  // the object is not refreshed
}

// Tree of the selection cases (ids chosen so the order of the levels shows):
//   G 10 ordinary folder, top
//     P 20 folder          A 30 (2 questions, listed for speciality 1)
//     B 31 (listed for 1)
//     S 40 simulator (listed for 1)    S2 41 simulator below S
//   O 60 below the missing node 500 (listed for 3)
//   H 90 top: Q 80 below it, C 85 below Q (listed for 4), D 86 below H (listed for 4)
class SectionSelectTest : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // Node 60's parent 500 is never stored, which the orphan case relies on.
        for (const Node& n : std::vector<Node>{{10, -1}, {20, 10}, {30, 20, 0, 2}, {31, 10, 0, 1}, {40, 10, 1, 1},
                                               {41, 40, 1, 1}, {60, 500, 0, 1}, {90, -1}, {80, 90}, {85, 80, 0, 1},
                                               {86, 90, 0, 1}})
            addNode(n);
        list(1, 30);
        list(1, 31);
        list(1, 40);
        list(3, 60);
        list(4, 85);
        list(4, 86);
    }
};

TEST_F(SectionSelectTest, ModesTable)
{
    struct Case {
        const char* name;
        CSectionSelectRec request;
        int rc;
        std::vector<int> ids;
        std::vector<int> kinds;
    };
    // Requests read as speciality, an unexplained second value, situation and mode; mode 5 returns
    // the listed nodes (kind 0, simulator 1) and then their ancestors level by level with kind 2,
    // mode 6 the listed nodes alone with kind 4, and modes 0, 2, 3 and 7 give 70.
    const Case cases[] = {
        // G's id is below P's: G is loaded first and not again for P.
        {"mode 5", {1, 7, 0, 5}, 0, {30, 31, 10, 20}, {0, 0, 2, 2}},
        // Q's id is below H's: H is loaded on the first level and again for Q, as the tree
        // has always been read.
        {"mode 5, parent loaded twice", {4, 0, 0, 5}, 0, {85, 86, 80, 90, 90}, {0, 0, 2, 2, 2}},
        {"mode 5, simulator", {1, 0, 1, 5}, 0, {40, 10}, {1, 2}},
        {"mode 5, orphan", {3, 0, 0, 5}, 0, {60}, {0}},
        {"mode 5, nothing listed", {2, 0, 0, 5}, 61, {}, {}},
        {"mode 5, nothing of that situation", {4, 0, 1, 5}, 61, {}, {}},
        {"mode 6", {1, 0, 0, 6}, 0, {30, 31}, {4, 4}},
        {"mode 6, nothing listed", {2, 0, 0, 6}, 0, {}, {}},
        {"mode 0", {1, 0, 0, 0}, 70, {}, {}},
        {"mode 2", {1, 0, 0, 2}, 70, {}, {}},
        {"mode 3", {1, 0, 0, 3}, 70, {}, {}},
        {"mode 7", {1, 0, 0, 7}, 70, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSection section;
        std::vector<CRazdelRec> out;
        EXPECT_EQ(section.selectSections(c.request, out), c.rc);
        EXPECT_EQ(ids(out), c.ids);
        EXPECT_EQ(kinds(out), c.kinds);
    }
}

TEST_F(SectionSelectTest, EveryNodeModesComputeKinds)
{
    // Modes 1 and 4 return every node; folders with children get 2, leaves 0, a simulator with a
    // child 3, and a simulator leaf 1.
    for (int mode : {1, 4}) {
        SCOPED_TRACE(mode);
        CSection section;
        std::vector<CRazdelRec> out;
        ASSERT_EQ(section.selectSections({0, 0, 0, mode}, out), 0);
        std::vector<std::pair<int, int>> got;
        for (const CRazdelRec& rec : out)
            got.emplace_back(rec.id, rec.nodeKind);
        // Sorted because the order of the returned nodes is not part of this check.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{10, 2}, {20, 2}, {30, 0}, {31, 0}, {40, 3}, {41, 1},
                                                          {60, 0}, {80, 2}, {85, 0}, {86, 0}, {90, 2}}));
    }
}

// Ids far apart (a bank whose nodes were deleted and added for years) give the same kinds, and a
// parent id beyond every listed node marks nothing.
TEST_F(SectionSelectTest, KindsHoldForIdsFarApart)
{
    // 31 gains a child, so its kind moves from 0 to 2; 400000 is a folder with a child, kind 2,
    // and 400001 a simulator leaf, kind 1.
    addNode({400000, 31});
    addNode({400001, 400000, 1, 1});
    CSection section;
    std::vector<CRazdelRec> out;
    ASSERT_EQ(section.selectSections({0, 0, 0, 1}, out), 0);
    std::vector<std::pair<int, int>> got;
    for (const CRazdelRec& rec : out)
        got.emplace_back(rec.id, rec.nodeKind);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{10, 2}, {20, 2}, {30, 0}, {31, 2}, {40, 3}, {41, 1}, {60, 0},
                                                      {80, 2}, {85, 0}, {86, 0}, {90, 2}, {400000, 2}, {400001, 1}}));
}

TEST_F(SectionSelectTest, UnsupportedModeLeavesTheListAlone)
{
    CSection section;
    std::vector<CRazdelRec> out(1);
    out[0].id = 5;
    out[0].nodeKind = 9;
    // Mode 3 gives 70 and must leave the element already in the list unchanged.
    EXPECT_EQ(section.selectSections({1, 0, 0, 3}, out), 70);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].nodeKind, 9);
}

// ---- CQuestion ----

TEST_F(SectionTest, QuestionReportsItsNumberAndSection)
{
    CQuestion none;
    EXPECT_EQ(none.getNumber(), 0);
    EXPECT_EQ(none.getSection(), nullptr);
    EXPECT_EQ(none.getAnswer(), nullptr);
    EXPECT_EQ(none.getOwner(), nullptr);

    addNode({12, -1, 0, 5, utf8ToCp1251("Тормоза")});
    CSection section;
    ASSERT_EQ(section.load(12), 0);
    // Question number 4 of the loaded section 12, with no answer.
    CQuestion question(&section, 4, nullptr);
    CQuestionRec rec;
    rec.flag = true;
    // getInfo fills the number, the section id and the section's name as text, and leaves flag as
    // the caller set it.
    EXPECT_EQ(question.getInfo(rec), 0);
    EXPECT_EQ(rec.questNum, 4);
    EXPECT_EQ(rec.sectionId, 12);
    EXPECT_EQ(rec.text, utf8ToCp1251("Тормоза"));
    EXPECT_TRUE(rec.flag);
    EXPECT_EQ(question.getAnswer(), nullptr);
}

// The values go to the server as they are: what a column cannot hold is refused, not narrowed
// into another value.
TEST_F(SectionTest, AnInsertOutOfTheColumnsRangeIsRefused)
{
    struct Case {
        const char* what;
        int questions, level, parent;
    };
    // Each case holds one value its column cannot store; 32767 and 127, the largest signed 16- and
    // 8-bit values, are stored unchanged below.
    const Case cases[] = {
        {"40000 questions", 40000, 0, -1},
        {"-40000 questions", -40000, 0, -1},
        {"level 200", 3, 200, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRazdelRec rec;
        rec.razdel = "n";
        rec.numb_vopr = c.questions;
        rec.tree_lvl = c.level;
        rec.id_parent = c.parent;
        int id = -5;
        {
            CerrCapture err;
            EXPECT_EQ(insertSection(rec, id), 10);
        }
        // A refused insert sets the id to 0, overwriting -5.
        EXPECT_EQ(id, 0);
        // conv<int>(-1) yields -1 if the count cannot be read, which fails the check.
        EXPECT_EQ(dbConnection().query("SELECT COUNT(*) FROM razdel_rec").store()[0][0].conv<int>(-1), 0);
        EXPECT_TRUE(track().empty());
    }
    CRazdelRec edge;
    edge.numb_vopr = 32767;
    edge.tree_lvl = 127;
    int id = 0;
    ASSERT_EQ(insertSection(edge, id), 0);
    EXPECT_EQ(storedNode(id).numb_vopr, 32767);
    EXPECT_EQ(storedNode(id).tree_lvl, 127);
}

// The link lost before any one round trip of the insert: the node with its identifiers and its
// change record, or nothing at all.
TEST_F(SectionTest, AnInsertCutAnywhereIsAllOrNothing)
{
    CRazdelRec rec;
    rec.razdel = "cut";
    rec.id_parent = -1;
    rec.numb_vopr = 2;
    int id = 0;
    int failures = 0;
    // The second lambda gets the cut's index and the insert's result and checks the tables; the
    // third empties both tables before the next run.
    const int cuts = vez::test::runWithEveryCut(
        [&] { return insertSection(rec, id); },
        [&](int cut, int rc) {
            SCOPED_TRACE(::testing::Message() << "cut before round trip " << cut << ", result " << rc);
            mysqlpp::StoreQueryResult nodes =
                dbConnection().query("SELECT id, sec_uuid FROM razdel_rec").store();
            // On success exactly one node, under the returned id, with a non-empty identifier and
            // its ("0", identifier) change record.
            if (rc == 0) {
                ASSERT_EQ(nodes.num_rows(), 1u);
                EXPECT_EQ(static_cast<int>(nodes[0][0]), id);
                EXPECT_FALSE(text(nodes[0][1]).empty());
                EXPECT_EQ(track(), (Track{{"0", text(nodes[0][1])}}));
            } else {
                ++failures;
                EXPECT_EQ(nodes.num_rows(), 0u);
                EXPECT_TRUE(track().empty());
            }
        },
        [] {
            execStatement("TRUNCATE TABLE razdel_rec");
            execStatement("TRUNCATE TABLE uuid_track");
        });
    // At least five cuts were tried, and at least one of them made the insert fail.
    EXPECT_GE(cuts, 5);
    EXPECT_GT(failures, 0);
}
