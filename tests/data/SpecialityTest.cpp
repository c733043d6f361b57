/*
 * Exercises the speciality data functions against a live test database. Before each test the
 * fixture empties the speciality, question-list, section and ticket-section tables, and after it
 * the fixture resets the app globals. Helpers insert rows straight through SQL and read the table
 * back into a code-keyed map, so each test compares what the data functions return with what the
 * server actually stores. The tests cover ordered lists, look-ups by code and by name, inserts,
 * updates and deletes, and the tree save with its rollback. They also cover per-speciality section
 * lists, ticket specialities, and a save whose link is dropped and replaced half-way.
 */
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/Speciality.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Globals.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

namespace {

// Runs the statement on the global connection and returns the auto-increment id the server
// assigned; tests use it to learn the codes of the rows they create.
unsigned long long insertId(const std::string& statement)
{
    return dbConnection().query(statement).execute().insert_id();
}

unsigned addSpec(const std::string& name, unsigned parent = 0, const std::string& full = std::string())
{
    // Name and full name pass through sqlQuoted so that quotes and backslashes in test names
    // survive. Parent 0 makes a top-level speciality.
    return static_cast<unsigned>(insertId("INSERT INTO spec_rec (speciality, spec_fullname, parent_id) VALUES (" +
                                          sqlQuoted(name) + ", " + sqlQuoted(full) + ", " +
                                          std::to_string(parent) + ")"));
}

// Keeps only the names, in list order, so a test can compare both content and order with one
// vector.
std::vector<std::string> specialityNames(const std::vector<CSpecRec>& list)
{
    std::vector<std::string> out;
    for (const CSpecRec& rec : list)
        out.push_back(rec.speciality);
    return out;
}

// Every stored speciality: code -> (name, full name, parent).
struct StoredSpec {
    std::string name;
    std::string full;
    unsigned parent = 0;
    bool operator==(const StoredSpec& o) const { return name == o.name && full == o.full && parent == o.parent; }
};

std::ostream& operator<<(std::ostream& os, const StoredSpec& s)
{
    return os << "{" << s.name << ", " << s.full << ", " << s.parent << "}";
}

std::map<unsigned, StoredSpec> storedSpecs()
{
    std::map<unsigned, StoredSpec> out;
    // Reads every row and copies each text with its explicit length, so single-byte encoded names
    // arrive byte for byte. The map orders rows by code, so comparing two maps compares the whole
    // table.
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT kod, speciality, spec_fullname, parent_id FROM spec_rec").store();
    for (const mysqlpp::Row& row : r)
        out[unsigned(row[0])] = {std::string(row[1].data(), row[1].length()),
                                 std::string(row[2].data(), row[2].length()), unsigned(row[3])};
    return out;
}

// EXPECT_EQ marks the current test failed if the load does not return 0; the ids come back in the
// order loaded.
std::vector<int> sectionIds(int kod)
{
    std::vector<int> ids;
    EXPECT_EQ(loadSpecialitySectionIds(kod, ids), 0);
    return ids;
}

// Builds a record in memory only; nothing is written to the database.
CSpecRec spec(unsigned kod, const std::string& name, const std::string& full = std::string(), int parent = 0)
{
    CSpecRec rec;
    rec.kod = kod;
    rec.speciality = name;
    rec.spec_fullname = full;
    rec.parent_id = parent;
    return rec;
}

}  // namespace

class SpecialityTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // TRUNCATE also restarts the auto-increment counters, so the first rows each test adds get
        // codes 1, 2, 3 and so on.
        for (const char* table : {"spec_rec", "listquest_rec", "razdel_rec", "bilet_razdel_rec"})
            execStatement(std::string("TRUNCATE TABLE ") + table);
    }
    void TearDown() override
    {
        // Tests change globals such as mainSpecialities; resetting them keeps one test's setting
        // out of the next.
        resetAppGlobals();
        DbTest::TearDown();
    }

    // Counts the shell's connection checks.
    int checks_ = 0;
    void countChecks()
    {
        DataHooks hooks;
        // The hook counts every call and answers false, so any data function that reaches the
        // connection check shows up in checks_.
        hooks.checkDbConnection = [this](bool) {
            ++checks_;
            return false;
        };
        installDataHooks(hooks);
    }
};

// ---- lists ----

TEST_F(SpecialityTest, LeafListPutsTheMainSpecialitiesFirst)
{
    const unsigned p = addSpec("P");
    addSpec("C", p);
    addSpec("A", p);
    addSpec("B", p);

    struct Case {
        const char* setting;
        bool leavesOnly;
        std::vector<std::string> expected;
    };
    // Names listed in the setting come first, in their listed order, and the rest follow by name.
    // With "C C" the repeated name counts once: C leads, then A and B.
    const Case cases[] = {
        {"B A", true, {"B", "A", "C"}},
        {"NOT_SET", true, {"A", "B", "C"}},
        {"NOT_SET", false, {"A", "B", "C", "P"}},
        {"", true, {"A", "B", "C"}},
        {"  X  B   ", true, {"B", "A", "C"}},   // unknown word and extra blanks change nothing
        {"b A", true, {"A", "B", "C"}},         // names match byte-wise, case counts
        {"P B", true, {"B", "A", "C"}},         // a parent is no leaf, so it is not listed
        {"P B", false, {"P", "B", "A", "C"}},
        {"C C", true, {"C", "A", "B"}},
    };
    for (const Case& c : cases) {
        // Set before each load so that every case reads its own setting.
        appGlobals().mainSpecialities = c.setting;
        std::vector<CSpecRec> out;
        EXPECT_EQ(loadLeafSpecialities(c.leavesOnly, out), 0);
        EXPECT_EQ(specialityNames(out), c.expected) << "setting \"" << c.setting << "\", leaves only " << c.leavesOnly;
    }
}

TEST_F(SpecialityTest, ListsCarryEveryColumn)
{
    const std::string name = utf8ToCp1251("Машинист");
    const std::string full = utf8ToCp1251("Машинист электровоза 'ВЛ'");
    const unsigned top = addSpec("top");
    const unsigned kod = addSpec(name, top, full);

    // Starts with one default record to show that the load appends: 'top' and the new row land at
    // indices 1 and 2.
    std::vector<CSpecRec> all(1);  // appended to
    ASSERT_EQ(loadAllSpecialities(all), 0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].kod, kod);
    EXPECT_EQ(all[2].speciality, name);
    EXPECT_EQ(all[2].spec_fullname, full);
    EXPECT_EQ(all[2].parent_id, int(top));
}

// ---- look-ups ----

TEST_F(SpecialityTest, LookUpsWithoutAKeyAskNothing)
{
    countChecks();
    // With the link closed and the checks counted, the calls below must return before any
    // connection check or statement.
    dbConnection().close();
    CSpecRec out = spec(7, "untouched");
    {
        CerrCapture err;
        // Codes 0 and -3 and the empty name return 30, and deleting code 0 returns 50; none of
        // them writes to out.
        EXPECT_EQ(findSpecialityByKod(0, out), 30);
        EXPECT_EQ(findSpecialityByKod(-3, out), 30);
        EXPECT_EQ(findSpecialityByName("", out), 30);
        EXPECT_EQ(deleteSpeciality(0), 50);
        EXPECT_EQ(err.errorLines(), 0) << err.text();
    }
    EXPECT_EQ(checks_, 0);
    EXPECT_EQ(out.speciality, "untouched");
    // Reopens the global link closed above, so later tests start connected.
    TestServer::instance().connectGlobal();
}

TEST_F(SpecialityTest, LookUpsByCodeAndByName)
{
    // A single quote, a backslash and double quotes in one name test that look-ups quote the name
    // when they build their statements.
    const std::string quoted = "O'Neil \\ \"x\"";
    const unsigned a = addSpec(quoted, 0, "full");
    const unsigned b = addSpec(utf8ToCp1251("Дежурный"));

    CSpecRec out = spec(99, "untouched");
    // A code with no row returns 30 and leaves out as it was; a name with no row does the same.
    EXPECT_EQ(findSpecialityByKod(int(b) + 10, out), 30);
    EXPECT_EQ(out.speciality, "untouched");
    EXPECT_EQ(findSpecialityByName("nobody", out), 30);
    EXPECT_EQ(out.speciality, "untouched");

    ASSERT_EQ(findSpecialityByKod(int(a), out), 0);
    EXPECT_EQ(out.speciality, quoted);
    EXPECT_EQ(out.spec_fullname, "full");

    ASSERT_EQ(findSpecialityByName(utf8ToCp1251("Дежурный"), out), 0);
    EXPECT_EQ(out.kod, b);
    ASSERT_EQ(findSpecialityByName(quoted, out), 0);
    EXPECT_EQ(out.kod, a);

    // Starts at 5 so that the later miss visibly writes 0: a name with no row still returns 0 and
    // sets kod to 0.
    unsigned kod = 5;
    EXPECT_EQ(findSpecialityKodByName(quoted, kod), 0);
    EXPECT_EQ(kod, a);
    EXPECT_EQ(findSpecialityKodByName("nobody", kod), 0);
    EXPECT_EQ(kod, 0u);
}

TEST_F(SpecialityTest, SpecialityObjectLoadsByCodeOrByEmptyName)
{
    const unsigned top = addSpec("top");
    const unsigned kod = addSpec("leaf", top, "the leaf");

    CJTSpeciality byCode{int(kod)};
    ASSERT_EQ(byCode.load(), 0);
    EXPECT_EQ(byCode.getName(), "leaf");
    EXPECT_EQ(byCode.getFullName(), "the leaf");

    // Parent starts at 42 to show that getData copies the code and the names but not the parent.
    CSpecRec out = spec(0, "", "", 42);
    EXPECT_EQ(byCode.getData(out), 0);
    EXPECT_EQ(out.kod, kod);
    EXPECT_EQ(out.speciality, "leaf");
    EXPECT_EQ(out.parent_id, 42);  // left as it was

    CJTSpeciality unknown{int(kod) + 50};
    EXPECT_EQ(unknown.load(), 60);
    EXPECT_EQ(unknown.getName(), "");

    // Code 0 looks the speciality with the empty name up.
    CJTSpeciality byName(0);
    EXPECT_EQ(byName.load(), 60);
    const unsigned empty = addSpec("", 0, "no name");
    ASSERT_EQ(byName.load(), 0);
    EXPECT_EQ(byName.getFullName(), "no name");
    byName.getData(out);
    EXPECT_EQ(out.kod, empty);

    // setData keeps the code.
    byName.setData(spec(kod, "renamed", "new full"));
    byName.getData(out);
    EXPECT_EQ(out.kod, empty);
    EXPECT_EQ(out.speciality, "renamed");
    EXPECT_EQ(byName.getFullName(), "new full");
}

// ---- changes ----

TEST_F(SpecialityTest, InsertUpdateAndDelete)
{
    // The insert returns the new code, which is above 0 on success.
    const int kod = insertSpeciality(spec(0, "it's", utf8ToCp1251("Полное"), 0));
    ASSERT_GT(kod, 0);
    EXPECT_EQ(storedSpecs()[unsigned(kod)], (StoredSpec{"it's", utf8ToCp1251("Полное"), 0}));

    // Updating a code that has no row returns 30.
    EXPECT_EQ(updateSpeciality(spec(unsigned(kod) + 1, "x")), 30);
    EXPECT_EQ(updateSpeciality(spec(unsigned(kod), "new", "full", 3)), 0);
    EXPECT_EQ(storedSpecs()[unsigned(kod)], (StoredSpec{"new", "full", 3}));

    // A name too long for the column fails the insert.
    {
        CerrCapture err;
        // 300 bytes exceed the column, so the insert returns 0 instead of a code and writes
        // exactly one error line.
        EXPECT_EQ(insertSpeciality(spec(0, std::string(300, 'n'))), 0);
        EXPECT_EQ(err.errorLines(), 1);
    }

    EXPECT_EQ(deleteSpeciality(unsigned(kod)), 0);
    EXPECT_TRUE(storedSpecs().empty());
}

TEST_F(SpecialityTest, SaveOfTheTreeMatchesByCodeThenByName)
{
    struct Case {
        const char* name;
        bool stored;  // A (code 1) and B (code 2) stored before the save
        std::vector<CSpecRec> list;
        int rc;
        std::map<unsigned, StoredSpec> expected;
    };
    const std::string tooLong(300, 'z');
    // With A and B stored as codes 1 and 2, each case saves its list and compares the whole table.
    // A record matches by code first, then by name, and otherwise it is inserted. In both failure
    // cases the first record changes a row before a later record fails, yet the table ends as it
    // began and the call returns 10.
    const Case cases[] = {
        {"by code", true, {spec(1, "A2", "x", 0)}, 0, {{1, {"A2", "x", 0}}, {2, {"B", "b", 0}}}},
        {"by name", true, {spec(99, "B", "new", 1)}, 0, {{1, {"A", "a", 0}}, {2, {"B", "new", 1}}}},
        {"neither", true, {spec(99, "C", "c", 2)}, 0,
         {{1, {"A", "a", 0}}, {2, {"B", "b", 0}}, {3, {"C", "c", 2}}}},
        // A renamed to B's name stays A's row; B is not overwritten.
        {"rename to an existing name", true, {spec(1, "B", "renamed", 0)}, 0,
         {{1, {"B", "renamed", 0}}, {2, {"B", "b", 0}}}},
        {"nothing stored", false, {spec(5, "Z", "z", 0), spec(6, "Y", "y", 0)}, 0,
         {{1, {"Z", "z", 0}}, {2, {"Y", "y", 0}}}},
        // A failure undoes the records saved before it and is the result.
        {"failed insert", true, {spec(1, "A2", "x", 0), spec(99, tooLong, "", 0), spec(2, "B2", "", 0)}, 10,
         {{1, {"A", "a", 0}}, {2, {"B", "b", 0}}}},
        {"failed update", true, {spec(2, "B2", "", 0), spec(1, tooLong, "", 0)}, 10,
         {{1, {"A", "a", 0}}, {2, {"B", "b", 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so A and B get codes 1 and 2 again.
        execStatement("TRUNCATE TABLE spec_rec");
        if (c.stored) {
            addSpec("A", 0, "a");
            addSpec("B", 0, "b");
        }
        {
            // The failure cases write error lines; they are captured here and not counted.
            CerrCapture err;
            EXPECT_EQ(saveSpecialities(c.list), c.rc);
        }
        EXPECT_EQ(storedSpecs(), c.expected);
    }
}

// ---- question lists ----

TEST_F(SpecialityTest, QuestionListIsReplacedAsAWhole)
{
    // Speciality code 0 is refused with 50.
    EXPECT_EQ(saveSpecialitySections(0, {1}), 50);

    ASSERT_EQ(saveSpecialitySections(3, {1, 2, 3}), 0);
    ASSERT_EQ(saveSpecialitySections(4, {9}), 0);
    // Saving for code 3 again replaces its whole list and keeps the given order, 5 then 4.
    ASSERT_EQ(saveSpecialitySections(3, {5, 4}), 0);
    EXPECT_EQ(sectionIds(3), (std::vector<int>{5, 4}));
    EXPECT_EQ(sectionIds(4), (std::vector<int>{9}));  // another speciality's list stays

    // Appended to, not cleared.
    std::vector<int> ids{77};
    EXPECT_EQ(loadSpecialitySectionIds(3, ids), 0);
    EXPECT_EQ(ids, (std::vector<int>{77, 5, 4}));

    // An insert that fails keeps the old list.
    {
        CerrCapture err;
        // The list with -1 makes an insert fail: the call returns 10 with one error line, and the
        // old list 5, 4 survives.
        EXPECT_EQ(saveSpecialitySections(3, {6, -1}), 10);
        EXPECT_EQ(err.errorLines(), 1) << err.text();
    }
    EXPECT_EQ(sectionIds(3), (std::vector<int>{5, 4}));

    // An empty list clears the list.
    EXPECT_EQ(saveSpecialitySections(3, {}), 0);
    EXPECT_TRUE(sectionIds(3).empty());
    EXPECT_EQ(sectionIds(4), (std::vector<int>{9}));
}

TEST_F(SpecialityTest, TicketSpecialitiesAreTheCodesEveryListedNodeShares)
{
    struct Node {
        int parent;  // index of the parent node, -1 at the top
        std::vector<unsigned> codes;
        bool inTicket;
    };
    struct Case {
        const char* name;
        std::vector<Node> nodes;  // created in order, so ids ascend
        std::vector<std::string> expected;
    };
    // The sections of ticket 1 are intersected by their codes: {1,2} with {2,3} gives {2}, and a
    // node without codes is skipped. When an intersection turns empty, as {1,2} with {3}, the next
    // node's codes start afresh, so {1} gives S1. Nodes below a ticket's section also count:
    // {1,2,3} then {2,3} leave S2 and S3.
    const Case cases[] = {
        {"one node without codes is skipped", {{-1, {1, 2}, true}, {-1, {2, 3}, true}, {-1, {}, true}}, {"S2"}},
        {"an empty intersection starts again", {{-1, {1, 2}, true}, {-1, {3}, true}, {-1, {1}, true}}, {"S1"}},
        {"no codes anywhere", {{-1, {}, true}, {-1, {}, true}}, {}},
        {"nodes below a ticket's section count", {{-1, {}, true}, {0, {1, 2, 3}, false}, {1, {2, 3}, false}},
         {"S2", "S3"}},
        {"nodes outside the ticket do not", {{-1, {1}, true}, {-1, {2}, false}}, {"S1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"spec_rec", "listquest_rec", "razdel_rec", "bilet_razdel_rec"})
            execStatement(std::string("TRUNCATE TABLE ") + table);
        addSpec("S1");
        addSpec("S2");
        addSpec("S3");
        std::vector<unsigned long long> ids;
        for (const Node& n : c.nodes) {
            // Each parent is given as the index of an earlier node, so its id is already in ids;
            // top-level nodes store -1.
            const long long parent = n.parent < 0 ? -1 : static_cast<long long>(ids[n.parent]);
            ids.push_back(insertId("INSERT INTO razdel_rec (razdel, id_parent) VALUES ('n', " +
                                   std::to_string(parent) + ")"));
            for (unsigned code : n.codes)
                execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(code) +
                              ", " + std::to_string(ids.back()) + ")");
            if (n.inTicket)
                execStatement("INSERT INTO bilet_razdel_rec (bilet_id, razdel_id) VALUES (1, " +
                              std::to_string(ids.back()) + ")");
        }
        // The stale entry shows that the load replaces the list rather than appending to it.
        std::vector<CSpecRec> out{spec(9, "stale")};
        EXPECT_EQ(loadBiletSpecialities(1, out), 0);
        EXPECT_EQ(specialityNames(out), c.expected);
    }

    std::vector<CSpecRec> out{spec(9, "stale")};
    // Ticket 0 returns 30 and still leaves the list empty.
    EXPECT_EQ(loadBiletSpecialities(0, out), 30);
    EXPECT_TRUE(out.empty());
}

// The link is lost after the first record and the connection check connects anew, as the
// server-address dialog does: nothing of the save may run on the new link outside the transaction.
TEST_F(SpecialityTest, ASaveOverAReplacedLinkChangesNothing)
{
    addSpec("A", 0, "a");
    addSpec("B", 0, "b");
    DataHooks hooks;
    // This hook reconnects the global connection on every check, so a lost link is replaced by a
    // fresh one in the middle of the save.
    hooks.checkDbConnection = [](bool) { return connectDb(dbConnection()) == 0; };
    installDataHooks(hooks);
    // each record pings first: the link goes at the second record's ping
    bool begun = false;
    int pings = 0;
    bool killed = false;
    // The observer receives each statement's text and a null for each ping. Pings are counted only
    // after START TRANSACTION, so the server thread is killed at the second record's ping, after
    // the first record was written inside the transaction.
    dbConnection().setRoundTripObserver([&](const char* statement) {
        if (statement && std::string(statement) == "START TRANSACTION")
            begun = true;
        if (begun && !statement && ++pings == 2) {
            killed = true;
            TestServer::instance().killThread(dbConnection().serverThreadId());
        }
    });
    int rc = 0;
    {
        CerrCapture err;
        rc = saveSpecialities({spec(1, "A2", "x", 0), spec(2, "B2", "y", 0)});
    }
    // Removes the observer before the read-back, so the queries of storedSpecs are neither
    // observed nor counted.
    dbConnection().setRoundTripObserver(nullptr);
    EXPECT_TRUE(killed);
    EXPECT_NE(rc, 0);
    // Both rows keep their old values: the first record's change went with the killed transaction,
    // and nothing of the save reran on the new link.
    EXPECT_EQ(storedSpecs(), (std::map<unsigned, StoredSpec>{{1, {"A", "a", 0}}, {2, {"B", "b", 0}}}));
}
