/*
 * Checks how per-question attributes (complexity, critical flag, conventionality and workplace
 * character) are saved to and loaded from critical_complexity_rec, and how help tags go to
 * help_rec. Local helpers read the tables with direct mysql++ queries, so stored values are
 * checked without going through the code under test. Each test starts with empty attribute and
 * help tables and with specialities 3, 5 and 8. refuseInserts adds a trigger that fails chosen
 * inserts, and TearDown always drops it so that no trigger outlives its test. Expected codes are 0
 * on success, 10 when a statement fails, 30 when no row is found and 50 for rejected ids.
 */
#include "data/DataCall.h"
#include "data/QuestAttributes.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <string>
#include <tuple>
#include <vector>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

namespace {

// complexity, critical, conventionality, workplace character
using StoredAttributes = std::tuple<unsigned, unsigned, unsigned, unsigned>;

// Returns every row with this key, not just the first, so a duplicate row shows as a second entry
// and fails a comparison with a one-row vector.
std::vector<StoredAttributes> storedRows(int node, int quest, int spec)
{
    mysqlpp::StoreQueryResult r =
        dbConnection()
            .query("SELECT complexity, is_critical, conventionality, workplace_character FROM critical_complexity_rec "
                   "WHERE razdel_id = " + std::to_string(node) + " AND quest_num = " + std::to_string(quest) +
                   " AND spec_id = " + std::to_string(spec))
            .store();
    std::vector<StoredAttributes> rows;
    for (const mysqlpp::Row& row : r)
        rows.emplace_back(unsigned(row[0]), unsigned(row[1]), unsigned(row[2]), unsigned(row[3]));
    return rows;
}

// The default "1" counts the whole table. The caller's condition is pasted into the query as it
// is.
int rowCount(const std::string& where = "1")
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT COUNT(*) FROM critical_complexity_rec WHERE " + where).store();
    return static_cast<int>(r[0][0]);
}

// The table as text, to show that a failed change left it as it was.
std::string tableDump()
{
    // Rows are sorted by key, so two dumps are equal only when the contents match. data() with
    // length() copies each value byte for byte, a comma ends each value and a semicolon ends each
    // row.
    mysqlpp::StoreQueryResult r =
        dbConnection()
            .query("SELECT razdel_id, quest_num, spec_id, complexity, is_critical, conventionality, "
                   "workplace_character FROM critical_complexity_rec ORDER BY razdel_id, quest_num, spec_id")
            .store();
    std::string text;
    for (const mysqlpp::Row& row : r) {
        for (std::size_t i = 0; i < row.size(); ++i)
            text += std::string(row[i].data(), row[i].length()) + ",";
        text += ";";
    }
    return text;
}

// flags picks which of the value fields a save applies. Values outside the flags are set here only
// to show that they are ignored.
CCriticalComplexityRec attrs(int node, int quest, int spec, int complexity, int critical, int conv, int work,
                             int flags)
{
    CCriticalComplexityRec r;
    r.razdel_id = node;
    r.quest_num = quest;
    r.spec_id = spec;
    r.complexity = complexity;
    r.is_critical = critical;
    r.conventionality = conv;
    r.workplace_character = work;
    r.flags = flags;
    return r;
}

// Plants rows without the save functions, so tests can store values the readers must normalise,
// such as complexity 7.
void insertRaw(int node, int quest, int spec, unsigned complexity, unsigned critical, unsigned conv = 0,
               unsigned work = 0)
{
    execStatement("INSERT INTO critical_complexity_rec (razdel_id, quest_num, spec_id, complexity, is_critical, "
                  "conventionality, workplace_character) VALUES (" +
                  std::to_string(node) + "," + std::to_string(quest) + "," + std::to_string(spec) + "," +
                  std::to_string(complexity) + "," + std::to_string(critical) + "," + std::to_string(conv) + "," +
                  std::to_string(work) + ")");
}

}  // namespace

class QuestAttributesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The attribute rows are cleared along with the specialities, so no row from an earlier
        // test remains.
        execStatement("DELETE FROM critical_complexity_rec");
        execStatement("DELETE FROM help_rec");
        execStatement("DELETE FROM spec_rec");
        // These three specialities are the rows that a save for all specialities expands to, as
        // the tests below show.
        for (int kod : {3, 5, 8})
            execStatement("INSERT INTO spec_rec (kod, speciality) VALUES (" + std::to_string(kod) + ", 's" +
                          std::to_string(kod) + "')");
    }

    void refuseInserts(const std::string& when)
    {
        // when is an SQL condition on NEW, for example "NEW.spec_id = 5", and "1" refuses every
        // insert. The DELIMITER lines let the semicolons inside the trigger body reach the server
        // as one statement.
        TestServer::instance().adminSql("USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER refuse_attr BEFORE INSERT ON "
                                        "critical_complexity_rec FOR EACH ROW BEGIN IF " +
                                        when + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
                                               "END IF; END//\nDELIMITER ;\n");
    }

    void allowInserts() { TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_attr;\n"); }

    void TearDown() override
    {
        // Dropping the trigger in TearDown also clears it after a failed test. IF EXISTS makes
        // this harmless for tests that never add it.
        allowInserts();
        DbTest::TearDown();
    }
};

// The steps trace one row. The first save carries complexity and critical, so it stores 2 and 1
// and the defaults 0 and 0, ignoring the 9s. Saving only complexity 3 keeps critical at 1. A save
// with no flags changes nothing, and a single row remains at the end.
TEST_F(QuestAttributesTest, ASaveChangesOnlyTheAttributesItCarries)
{
    struct Step {
        CCriticalComplexityRec rec;
        StoredAttributes expected;
    };
    const Step steps[] = {
        // first save: what it lacks takes the defaults
        {attrs(10, 1, 3, 2, 1, 9, 9, kAttrComplexity | kAttrCritical), {2, 1, 0, 0}},
        // only complexity: the rest stays as stored
        {attrs(10, 1, 3, 3, 0, 9, 9, kAttrComplexity), {3, 1, 0, 0}},
        {attrs(10, 1, 3, 0, 0, 5, 6, kAttrConventionality | kAttrWorkplaceCharacter), {3, 1, 5, 6}},
        {attrs(10, 1, 3, 1, 0, 0, 0, kAttrCritical), {3, 0, 5, 6}},
        {attrs(10, 1, 3, 2, 1, 7, 8, kAttrAll), {2, 1, 7, 8}},
        // nothing carried: everything stays
        {attrs(10, 1, 3, 1, 0, 0, 0, 0), {2, 1, 7, 8}},
    };
    for (const Step& s : steps) {
        saveQuestAttributes(s.rec);
        EXPECT_EQ(storedRows(10, 1, 3), (std::vector<StoredAttributes>{s.expected})) << "flags " << s.rec.flags;
    }
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(QuestAttributesTest, EverySpecialityFlagStoresOneRowPerSpeciality)
{
    // A row for speciality 5 already holds conventionality and workplace 4 and 4. The save updates
    // its complexity and critical but keeps those two values, while 3 and 8 get fresh rows with
    // the defaults. No row is written under the given spec_id 99.
    insertRaw(10, 2, 5, 3, 0, 4, 4);
    EXPECT_EQ(saveQuestAttributes(attrs(10, 2, 99, 2, 1, 0, 0, 0x13)), 0);
    for (int kod : {3, 8})
        EXPECT_EQ(storedRows(10, 2, kod), (std::vector<StoredAttributes>{{2, 1, 0, 0}})) << kod;
    EXPECT_EQ(storedRows(10, 2, 5), (std::vector<StoredAttributes>{{2, 1, 4, 4}}));
    EXPECT_EQ(rowCount("spec_id = 99"), 0);
    EXPECT_EQ(rowCount(), 3);

    // In a list save, the first entry writes one row for speciality 3 and the second, with its
    // flags, writes a row for each of the three specialities.
    saveQuestAttributesList({attrs(11, 1, 3, 3, 0, 0, 0, kAttrComplexity), attrs(11, 2, 0, 1, 1, 0, 0, 0x12)});
    EXPECT_EQ(rowCount("razdel_id = 11 AND quest_num = 1"), 1);
    EXPECT_EQ(rowCount("razdel_id = 11 AND quest_num = 2"), 3);
}

TEST_F(QuestAttributesTest, OneRefusedSpecialityStopsNoOther)
{
    insertRaw(10, 3, 5, 3, 1, 2, 2);
    refuseInserts("NEW.spec_id = 5");
    {
        CerrCapture err;
        // The refused row for speciality 5 makes the save return 10 with one error line, yet rows
        // for 3 and 8 are still written.
        EXPECT_EQ(saveQuestAttributes(attrs(10, 3, 0, 1, 0, 0, 0, 0x11)), 10) << "the failure is said";
        EXPECT_EQ(err.errorLines(), 1);
    }
    EXPECT_EQ(storedRows(10, 3, 3), (std::vector<StoredAttributes>{{1, 0, 0, 0}}));
    EXPECT_EQ(storedRows(10, 3, 8), (std::vector<StoredAttributes>{{1, 0, 0, 0}}));
    EXPECT_EQ(storedRows(10, 3, 5), (std::vector<StoredAttributes>{{3, 1, 2, 2}})) << "the refused row keeps its old values";
}

TEST_F(QuestAttributesTest, RefusedSavesAndReplacesKeepTheStoredRows)
{
    insertRaw(10, 1, 3, 2, 1, 1, 1);
    insertRaw(10, 2, 3, 3, 0, 0, 0);
    insertRaw(12, 1, 3, 1, 1, 0, 0);
    // Comparing whole-table dumps taken before and after shows that none of the three refused
    // calls changed or removed a row. Each call writes one error line.
    const std::string before = tableDump();
    refuseInserts("1");
    CerrCapture err;

    EXPECT_EQ(saveQuestAttributesRow(attrs(10, 1, 3, 3, 0, 0, 0, kAttrComplexity)), 10);
    EXPECT_EQ(saveQuestAttributes(attrs(10, 2, 3, 1, 1, 0, 0, kAttrCritical)), 10);
    EXPECT_EQ(replaceSectionQuestAttributes({attrs(10, 1, 3, 1, 0, 0, 0, kAttrAll)}, 10), 10);
    EXPECT_EQ(tableDump(), before);
    EXPECT_EQ(err.errorLines(), 3);
}

TEST_F(QuestAttributesTest, ReplaceTakesTheListInPlaceOfTheNodesRows)
{
    insertRaw(10, 1, 3, 2, 1);
    insertRaw(10, 2, 3, 3, 0);
    insertRaw(12, 1, 3, 1, 1);
    std::vector<CCriticalComplexityRec> list;
    // The section load gives node 10's two rows. Dropping the last one and raising the first to
    // complexity 3 before replacing leaves node 10 with just that row. Node 12 is untouched by
    // both the replace and the delete.
    ASSERT_EQ(loadSectionQuestAttributes(10, list), 0);
    list.pop_back();
    list.front().complexity = 3;
    EXPECT_EQ(replaceSectionQuestAttributes(list, 10), 0);
    EXPECT_EQ(storedRows(10, 1, 3), (std::vector<StoredAttributes>{{3, 1, 0, 0}}));
    EXPECT_EQ(rowCount("razdel_id = 10"), 1);
    EXPECT_EQ(rowCount("razdel_id = 12"), 1);

    EXPECT_EQ(deleteSectionQuestAttributes(10), 0);
    EXPECT_EQ(rowCount("razdel_id = 10"), 0);
    EXPECT_EQ(rowCount("razdel_id = 12"), 1);
}

TEST_F(QuestAttributesTest, ReadersNormaliseOnlyTheSingleQuestion)
{
    struct Case {
        unsigned complexity, critical;
        int readComplexity, readCritical;
    };
    // For the single-question reader, stored complexity outside 1..3 reads as 1 (0, 7 and 4 all
    // become 1), and critical outside 0..1 reads as 0 (2 and 5 become 0). Conventionality and
    // workplace pass through, and flags is set to 15.
    const Case cases[] = {
        {0, 2, 1, 0}, {7, 1, 1, 1}, {2, 0, 2, 0}, {3, 5, 3, 0}, {4, 1, 1, 1},
    };
    int quest = 1;
    for (const Case& c : cases) {
        insertRaw(20, quest, 3, c.complexity, c.critical, 4, 6);
        CCriticalComplexityRec rec = attrs(20, quest, 3, -1, -1, -1, -1, 0);
        EXPECT_EQ(loadQuestAttributes(rec), 0);
        EXPECT_EQ(rec.complexity, c.readComplexity) << c.complexity;
        EXPECT_EQ(rec.is_critical, c.readCritical) << c.critical;
        EXPECT_EQ(rec.conventionality, 4);
        EXPECT_EQ(rec.workplace_character, 6);
        EXPECT_EQ(rec.flags, 15);
        ++quest;
    }

    // The section reader appends after the element already in the list and returns the stored
    // values unchanged, such as complexity 7 and critical 5.
    std::vector<CCriticalComplexityRec> list(1);
    EXPECT_EQ(loadSectionQuestAttributes(20, list), 0);
    ASSERT_EQ(list.size(), 1u + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CCriticalComplexityRec& r = list[i + 1];
        EXPECT_EQ(r.razdel_id, 20);
        EXPECT_EQ(r.quest_num, int(i + 1));
        EXPECT_EQ(r.spec_id, 3);
        EXPECT_EQ(r.complexity, int(cases[i].complexity));
        EXPECT_EQ(r.is_critical, int(cases[i].critical));
        EXPECT_EQ(r.flags, 15);
    }

    CCriticalComplexityRec missing = attrs(20, 99, 3, 2, 1, 0, 0, 7);
    // A missing question returns 30 and leaves every field of the record as it was, and a node
    // with no rows returns 30 and adds nothing to the list.
    EXPECT_EQ(loadQuestAttributes(missing), 30);
    EXPECT_EQ(missing.complexity, 2);
    EXPECT_EQ(missing.flags, 7);
    std::vector<CCriticalComplexityRec> none;
    EXPECT_EQ(loadSectionQuestAttributes(21, none), 30);
    EXPECT_TRUE(none.empty());
}

TEST_F(QuestAttributesTest, HelpTags)
{
    std::string tag = "as set";
    // A zero or negative id in either position is rejected with 50 by both the load and the save.
    for (auto ids : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-2, 3}}) {
        EXPECT_EQ(loadHelpTag(ids.first, ids.second, tag), 50);
        EXPECT_EQ(saveHelpTag(ids.first, ids.second, "x"), 50);
    }
    EXPECT_EQ(loadHelpTag(5, 1, tag), 0);
    EXPECT_EQ(tag, "as set") << "no row leaves the text";

    const std::string quoted = "it's \"topic\" \\ page";
    // Quotes and backslashes come back unchanged. A second save for (5, 1) replaces the tag rather
    // than adding a row, which leaves two rows after the save for question 2.
    EXPECT_EQ(saveHelpTag(5, 1, quoted), 0);
    EXPECT_EQ(loadHelpTag(5, 1, tag), 0);
    EXPECT_EQ(tag, quoted);
    EXPECT_EQ(saveHelpTag(5, 1, "::/book3.htm"), 0);
    EXPECT_EQ(saveHelpTag(5, 2, "other"), 0);
    EXPECT_EQ(loadHelpTag(5, 1, tag), 0);
    EXPECT_EQ(tag, "::/book3.htm");
    mysqlpp::StoreQueryResult r = dbConnection().query("SELECT COUNT(*) FROM help_rec").store();
    EXPECT_EQ(int(r[0][0]), 2);

    // a number the column cannot hold is refused, not stored under another question
    {
        CerrCapture err;
        EXPECT_EQ(saveHelpTag(5, 65536 + 2, "wrapped"), 10);
    }
    EXPECT_EQ(loadHelpTag(5, 2, tag), 0);
    EXPECT_EQ(tag, "other");
}
