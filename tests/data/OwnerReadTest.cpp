// The reads of a few rows by their owner read those rows and not the table, whatever the server's
// statistics say; and a database without the indexes they rely on gets them.

#include "data/DataCall.h"
#include "data/QuestAttributes.h"
#include "data/QuestionDocumentCheck.h"
#include "data/Report.h"
#include "data/ReportFilter.h"
#include "data/SchemaUpkeep.h"
#include "data/Session.h"
#include "data/Student.h"
#include "data/StudentLock.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>
#include <mysql++.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using vez::test::TestServer;

namespace ownerread {

constexpr int kNodes = 40;          // question nodes, razdel ids 1..kNodes
constexpr int kQuestions = 10;      // per node
constexpr int kItemsPerQuestion = 4;
constexpr int kStudents = 100;      // ids 1..kStudents
constexpr int kSessions = 5;        // per student
constexpr int kRunsPerSession = 2;

constexpr int kAnswersPerRun = 3;

const char* const kOwnedTables[] = {"file_info", "file_data", "help_rec",  "critical_complexity_rec", "razdel_rec",
                                    "users",     "time_rec",  "kontr_rec", "wopr_rec"};

// Rows the server's handlers have read in this session so far.
long long handlerReads()
{
    mysqlpp::StoreQueryResult r =
        dbConnection()
            .query("SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME IN "
                   "('HANDLER_READ_FIRST', 'HANDLER_READ_KEY', 'HANDLER_READ_LAST', 'HANDLER_READ_NEXT', "
                   "'HANDLER_READ_PREV', 'HANDLER_READ_RND', 'HANDLER_READ_RND_NEXT')")
            .store();
    return static_cast<long long>(r[0][0]);
}

long long countOf(const std::string& select)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
    return static_cast<long long>(r[0][0]);
}

std::vector<std::string> indexesOfItems()
{
    std::vector<std::string> names;
    for (const auto& row : dbConnection()
                               .query("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                                      "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'file_data' ORDER BY INDEX_NAME")
                               .store())
        names.emplace_back(row[0].data(), row[0].length());
    return names;
}

// Runs a batch of "(...)" value rows into table, a few hundred at a time.
void insertRows(const std::string& head, const std::vector<std::string>& rows)
{
    std::string sql;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sql += (sql.empty() ? head + " VALUES " : ", ") + rows[i];
        if (sql.size() > 60000 || i + 1 == rows.size()) {
            execStatement(sql);
            sql.clear();
        }
    }
}

class OwnerReadTest : public vez::test::DbTest {
protected:
    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        // statistics taken while the tables held a row or two, and kept: what a centre meets after
        // a bank built in a day or a database restored from an archive
        for (const char* table : kOwnedTables) {
            execStatement(std::string("DELETE FROM ") + table);
            execStatement(std::string("ALTER TABLE ") + table + " STATS_AUTO_RECALC = 0");
        }
        execStatement("INSERT INTO file_info (id, razdel_id) VALUES (1, 1)");
        execStatement("INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES ('x', 1, 0, 1)");
        execStatement("INSERT INTO help_rec (section_id, question_num, help_tag) VALUES (1, 1, 'a.html')");
        execStatement("INSERT INTO users (Pupil_ID, Surname) VALUES (1, 'A')");
        execStatement("INSERT INTO time_rec (id, man_id) VALUES (1, 1)");
        execStatement("INSERT INTO kontr_rec (id, id_time_rec) VALUES (1, 1)");
        execStatement("INSERT INTO critical_complexity_rec (razdel_id, quest_num, spec_id) VALUES (1, 1, 1)");
        execStatement("INSERT INTO razdel_rec (id, razdel) VALUES (1, 'R')");
        execStatement("INSERT INTO wopr_rec (razdelID, wopros, id_kontr_rec) VALUES (1, 1, 1)");
        analyze();
        for (const char* table : kOwnedTables)
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("DELETE FROM spec_rec");
        execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname, parent_id) VALUES (1, 'S', 'S', 0)");

        // then the centre grows: a node's header has the node's id, each question a few items (the
        // last node's first item is a Flash clip), each student a few sessions with their runs
        std::vector<std::string> headers, items, tags, attributes, nodes, students, sessions, runs, answers;
        for (int node = 1; node <= kNodes; ++node) {
            headers.push_back("(" + std::to_string(node) + ", " + std::to_string(node) + ")");
            nodes.push_back("(" + std::to_string(node) + ", 'R')");
            for (int q = 1; q <= kQuestions; ++q) {
                attributes.push_back("(" + std::to_string(node) + ", " + std::to_string(q) + ", 1)");
                tags.push_back("(" + std::to_string(node) + ", " + std::to_string(q) + ", 'p" + std::to_string(q) +
                               ".html')");
                for (int i = 0; i < kItemsPerQuestion; ++i)
                    items.push_back("(REPEAT('i', 200), " + std::to_string(node) + ", " +
                                    (node == kNodes && q == 1 && i == 0 ? "1" : "0") + ", " + std::to_string(q) + ")");
            }
        }
        int session = 0, run = 0;
        for (int s = 1; s <= kStudents; ++s) {
            students.push_back("(" + std::to_string(s) + ", 'S', 'N', 'G', 1, '" + std::to_string(1000000000 + s) +
                               "')");
            for (int k = 0; k < kSessions; ++k) {
                sessions.push_back("(" + std::to_string(++session) + ", " + std::to_string(s) + ")");
                for (int r = 0; r < kRunsPerSession; ++r) {
                    runs.push_back("(" + std::to_string(++run) + ", " + std::to_string(session) + ")");
                    for (int a = 1; a <= kAnswersPerRun; ++a)
                        answers.push_back("(" + std::to_string(1 + run % kNodes) + ", " + std::to_string(a) + ", " +
                                          std::to_string(run) + ")");
                }
            }
        }
        insertRows("INSERT INTO file_info (id, razdel_id)", headers);
        insertRows("INSERT INTO file_data (data, info_id, is_flash, parent_id)", items);
        insertRows("INSERT INTO help_rec (section_id, question_num, help_tag)", tags);
        insertRows("INSERT INTO users (Pupil_ID, Surname, Name, Cluster, kod_spec, Inn)", students);
        insertRows("INSERT INTO time_rec (id, man_id)", sessions);
        insertRows("INSERT INTO kontr_rec (id, id_time_rec)", runs);
        insertRows("INSERT INTO critical_complexity_rec (razdel_id, quest_num, spec_id)", attributes);
        insertRows("INSERT INTO razdel_rec (id, razdel)", nodes);
        insertRows("INSERT INTO wopr_rec (razdelID, wopros, id_kontr_rec)", answers);
        // the server counts the inserted rows as they come; once the tables are closed it knows
        // them only by the statistics kept, as after a restart
        std::string list;
        for (const char* table : kOwnedTables)
            list += (list.empty() ? "" : ", ") + std::string("vezdm_db.") + table;
        TestServer::instance().adminSql("FLUSH TABLES " + list + ";\n");
        // opened again here, so that the reading of the kept statistics counts for no test
        for (const char* table : kOwnedTables)
            dbConnection().query(std::string("SELECT * FROM ") + table + " LIMIT 1").store();
    }

    static void TearDownTestSuite()
    {
        for (const char* table : kOwnedTables)
            execStatement(std::string("ALTER TABLE ") + table + " STATS_AUTO_RECALC = DEFAULT");
        analyze();
    }

    static void analyze()
    {
        std::string list;
        for (const char* table : kOwnedTables)
            list += (list.empty() ? "" : ", ") + std::string(table);
        dbConnection().query("ANALYZE TABLE " + list).store();
    }
};

TEST_F(OwnerReadTest, EachReadsAboutTheRowsItServes)
{
    // the catalogue of indexes is read once, before the first read that names one
    forceIndex(dbindex::kItemsInOrder);
    // what the handlers read around the bare counter read itself
    const long long before = handlerReads();
    const long long overhead = handlerReads() - before;

    // A row served may cost a few reads (its index entry, the row, the row again for its change or
    // its sort, the entry that ends the range); a walk of a table costs all of its rows.
    struct Case {
        const char* what;
        int rowsServed;  // the rows the statements are about: returned, changed or looked at
        std::function<int()> call;
    };
    std::vector<CQuestItemRow> items;
    std::map<int, std::string> tags;
    std::string tag;
    std::vector<CCriticalComplexityRec> attributes;
    CReport report;
    CReportFilter filter(&report);
    std::vector<CKontrRec> runs;
    const int runOfStudent20 = (20 - 1) * kSessions * kRunsPerSession + 1;
    std::set<int> ticketNodes;
    for (int node = 1; node <= kNodes; node += 4)
        ticketNodes.insert(node);
    const int flashNode = kNodes;
    const int ticketNodeCount = int(ticketNodes.size());
    const Case cases[] = {
        {"a question's items", kItemsPerQuestion, [&] { return loadFileData(7, 3, items); }},
        {"a node's items", kQuestions * kItemsPerQuestion, [&] { return loadFileData(7, 0, items); }},
        {"a node's header", 1, [&] { return loadFileInfo(7) == 7 ? 0 : 1; }},
        {"the editor's Flash check, none", 2, [&] { return checkQuestionDocument(7); }},
        {"the editor's Flash check, one", 2, [&] { return checkQuestionDocument(flashNode) == 82 ? 0 : 1; }},
        // the header and the first and last flag of each node
        {"the ticket's Flash check", 3 * ticketNodeCount,
         [&] { return checkQuestionDocuments(ticketNodes).size() == ticketNodes.size() ? 0 : 1; }},
        {"a question's help tag", 1, [&] { return loadHelpTag(7, 3, tag); }},
        {"a node's help tags", kQuestions, [&] { return loadSectionHelpTags(7, tags); }},
        {"a node's question attributes", kQuestions, [&] { return loadSectionQuestAttributes(7, attributes); }},
        {"deleting a node's question attributes", kQuestions, [&] { return deleteSectionQuestAttributes(9); }},
        // the run, its answer count and its answers with their sections
        {"a stored run with its answers", 2 + 2 * kAnswersPerRun, [&] { return report.loadControl(runOfStudent20); }},
        {"a student's runs in the results", kSessions + kSessions * kRunsPerSession,
         [&] { return filter.selectControls(CReportFilterRec(), 20, runs); }},
        {"the sign-in's look at a student's sessions", kSessions, [&] { return heldAcrossServerRestart(20) ? 1 : 0; }},
        {"deleting a student's sessions", kSessions * (1 + kRunsPerSession), [&] { return deletePupilSessions(7); }},
        {"deleting a student", 1 + kSessions * (1 + kRunsPerSession), [&] { return deleteStudent(8); }},
    };
    for (const Case& c : cases) {
        const long long start = handlerReads();
        ASSERT_EQ(c.call(), 0) << c.what;
        const long long read = handlerReads() - start - overhead;
        EXPECT_LE(read, 3 * c.rowsServed + 6) << c.what << " read " << read << " rows for " << c.rowsServed;
    }
    // and they served what they were asked
    ASSERT_EQ(items.size(), std::size_t(kItemsPerQuestion + kQuestions * kItemsPerQuestion));
    for (int i = 0; i < kItemsPerQuestion; ++i)
        EXPECT_EQ(items[std::size_t(i)].parentId, 3);
    EXPECT_EQ(tag, "p3.html");
    ASSERT_EQ(tags.size(), std::size_t(kQuestions));
    EXPECT_EQ(tags.at(10), "p10.html");
    EXPECT_EQ(attributes.size(), std::size_t(kQuestions));
    std::vector<CQuestResultRow> answers;
    ASSERT_EQ(report.getAnswers(answers), 0);
    EXPECT_EQ(answers.size(), std::size_t(kAnswersPerRun));
    EXPECT_EQ(runs.size(), std::size_t(kSessions * kRunsPerSession));
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM critical_complexity_rec WHERE razdel_id = 9"), 0);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM kontr_rec k JOIN time_rec t ON k.id_time_rec = t.id WHERE "
                            "k.is_deleted = 1 AND t.man_id IN (7, 8)"),
              2 * kSessions * kRunsPerSession);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 1"), 2 * kSessions * kRunsPerSession);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 1"), 2 * kSessions);
}


TEST_F(OwnerReadTest, FlashItemsOfEitherSignAreFound)
{
    execStatement("INSERT INTO file_info (id, razdel_id) VALUES (101, 101), (102, 102), (103, 103)");
    execStatement("INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES ('a', 101, 0, 1), "
                  "('b', 101, -1, 1), ('c', 102, 0, 1), ('d', 102, 2, 2)");
    const std::map<int, int> found = checkQuestionDocuments({7, kNodes, 101, 102, 103});
    const std::map<int, int> expected{{7, 0}, {kNodes, 82}, {101, 82}, {102, 82}, {103, 0}};
    EXPECT_EQ(found, expected);
    for (const auto& [node, rc] : expected)
        EXPECT_EQ(checkQuestionDocument(node), rc) << "node " << node;
}

// A database of an older version, and one restored from an archive, gets the indexes when the
// program starts and when the server controller starts its server; the reads serve it meanwhile.
TEST_F(OwnerReadTest, AnOlderDatabaseGetsTheIndexes)
{
    const std::vector<std::string> complete = indexesOfItems();
    auto dropThem = [] {
        execStatement("ALTER TABLE file_data DROP INDEX file_data_item, DROP INDEX file_data_flash");
        forgetSchemaIndexes();
    };
    EXPECT_TRUE(missingSchemaIndexes().empty());
    dropThem();
    EXPECT_EQ(missingSchemaIndexes(), std::vector<std::string>({"file_data_item", "file_data_flash"}));
    std::vector<CQuestItemRow> items;
    EXPECT_EQ(loadFileData(7, 3, items), 0);
    EXPECT_EQ(items.size(), std::size_t(kItemsPerQuestion));
    EXPECT_EQ(checkQuestionDocument(kNodes), 82);

    // the program's start
    EXPECT_EQ(addMissingSchemaIndexes(), 0);
    EXPECT_EQ(indexesOfItems(), complete);
    EXPECT_EQ(addMissingSchemaIndexes(), 0);  // once there, nothing to do

    // the controller's start, twice
    dropThem();
    std::ifstream in(std::string(VEZ_SOURCE_DIR) + "/sql/upkeep.sql", std::ios::binary);
    std::ostringstream upkeep;
    upkeep << "USE vezdm_db;\n" << in.rdbuf();
    TestServer::instance().adminSql(upkeep.str());
    TestServer::instance().adminSql(upkeep.str());
    forgetSchemaIndexes();
    EXPECT_EQ(indexesOfItems(), complete);
    EXPECT_TRUE(missingSchemaIndexes().empty());
    EXPECT_EQ(analyzeProgramTables(), 0);
}

}  // namespace ownerread
