#include "data/DataCall.h"
#include "data/IndexHints.h"
#include "data/QuestionDocumentCheck.h"
#include "data/Records.h"
#include "data/Report.h"
#include "data/ReportFilter.h"
#include "data/SchemaUpkeep.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using vez::test::DbTest;

namespace {

long long hintCount(const std::string& statement)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(statement).store();
    return r[0][0];
}

// The statements the program's link sends while it lives.
class SentStatements {
public:
    SentStatements()
    {
        dbConnection().setRoundTripObserver([this](const char* s) {
            if (s)
                m_sent.emplace_back(s);
        });
    }
    ~SentStatements() { dbConnection().setRoundTripObserver(nullptr); }
    // how many of them name the index in a hint
    int naming(const SchemaIndexName& index) const
    {
        int n = 0;
        for (const std::string& s : m_sent)
            n += s.find(std::string("FORCE INDEX (") + index.name + ")") != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::vector<std::string> m_sent;
};

// An index as the schema built it, dropped by another workstation and built again by it.
class OtherWorkstationDrops {
public:
    explicit OtherWorkstationDrops(const SchemaIndexName& index)
        : m_index(index), m_link(vez::test::TestServer::instance().secondConnection())
    {
        for (const auto& row : m_link
                                   ->query(std::string("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE "
                                                       "TABLE_SCHEMA = DATABASE() AND INDEX_NAME = '") +
                                           index.name + "' ORDER BY SEQ_IN_INDEX")
                                   .store())
            m_columns += (m_columns.empty() ? "" : ", ") + std::string(row[0].data(), row[0].length());
        m_link->query(std::string("ALTER TABLE ") + index.table + " DROP INDEX " + index.name).execute();
    }
    ~OtherWorkstationDrops()
    {
        m_link->query(std::string("ALTER TABLE ") + m_index.table + " ADD INDEX " + m_index.name + " (" + m_columns + ")")
            .execute();
        forgetSchemaIndexes();
    }

private:
    SchemaIndexName m_index;
    std::unique_ptr<mysqlpp::Connection> m_link;
    std::string m_columns;
};

class IndexHints : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* table : {"file_data", "file_info", "wopr_rec", "kontr_rec", "time_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("INSERT INTO file_info (id, razdel_id) VALUES (7, 7)");
        execStatement("INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES ('a', 7, 0, 1), "
                      "('b', 7, 0, 1), ('c', 7, 0, 2)");
        execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon, is_deleted) VALUES (1, 5, 100, 200, 0)");
        execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, tknach, is_deleted) VALUES (1, 1, 1, 110, 0)");
    }
    void TearDown() override
    {
        TestServerReconnect();
        DbTest::TearDown();
    }
    static void TestServerReconnect() { vez::test::TestServer::instance().connectGlobal(); }
};

}  // namespace

// Every index a hint names is one the schema builds, on the table the hint reads; the upkeep adds
// the hinted ones an older database lacks.
TEST_F(IndexHints, EveryHintNamesAnIndexTheSchemaBuilds)
{
    std::set<std::string> names;
    for (const SchemaIndexName& index : hintedIndexes()) {
        EXPECT_TRUE(names.insert(index.name).second) << index.name << " twice";
        EXPECT_GT(hintCount(std::string("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                        "DATABASE() AND TABLE_NAME = '") +
                            index.table + "' AND INDEX_NAME = '" + index.name + "'"),
                  0)
            << index.table << "." << index.name;
        EXPECT_EQ(forceIndex(index), std::string(" FORCE INDEX (") + index.name + ")");
    }
    for (const SchemaIndex& upkept : upkeptIndexes())
        EXPECT_EQ(names.count(upkept.name), 1u) << upkept.name;
}

// A new link to a database without the indexes (another server chosen, an older database imported,
// the server restarted on another data folder): the hints follow that database from its first read.
TEST_F(IndexHints, ANewLinkReadsTheIndexesOfItsDatabase)
{
    ASSERT_EQ(checkQuestionDocument(7), 0);  // the catalogue read on the old link, every index there
    auto link = vez::test::TestServer::instance().secondConnection();
    link->query("ALTER TABLE file_data DROP INDEX file_data_item, DROP INDEX file_data_flash").execute();
    TestServerReconnect();

    SentStatements sent;
    std::vector<CQuestItemRow> items;
    EXPECT_EQ(loadFileData(7, 1, items), 0);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(checkQuestionDocument(7), 0);
    EXPECT_EQ(checkQuestionDocuments({7}), (std::map<int, int>{{7, 0}}));
    EXPECT_EQ(sent.naming(dbindex::kItemsInOrder), 0);
    EXPECT_EQ(sent.naming(dbindex::kFlashOfDocument), 0);
    EXPECT_EQ(missingSchemaIndexes(), std::vector<std::string>({"file_data_item", "file_data_flash"}));

    // a text that reads like a hint is stored as typed
    const std::string typed = "x FORCE INDEX (file_data_flash) 'y' FORCE INDEX (file_data_item)";
    EXPECT_EQ(upsertKeyValue("hint_like_text", typed), 0);
    EXPECT_EQ(getKeyString("hint_like_text"), typed);

    // the upkeep's build on that link: the hints name them again
    EXPECT_EQ(addMissingSchemaIndexes(), 0);
    EXPECT_EQ(forceIndex(dbindex::kFlashOfDocument), " FORCE INDEX (file_data_flash)");
}

// An index dropped under a running link: the statement the server refuses for its hint is sent
// again without it, a read and a write alike, a statement built before its read too.
TEST_F(IndexHints, AHintTheServerRefusesIsSentAgainWithoutIt)
{
    struct Case {
        const char* what;
        SchemaIndexName dropped;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"the ticket's Flash check", dbindex::kFlashOfDocument,
         [] { EXPECT_EQ(checkQuestionDocuments({7}), (std::map<int, int>{{7, 0}})); }},
        {"a question's items", dbindex::kItemsInOrder,
         [] {
             std::vector<CQuestItemRow> items;
             EXPECT_EQ(loadFileData(7, 2, items), 0);
             EXPECT_EQ(items.size(), 1u);
         }},
        {"a student's runs in the results (built, then read)", dbindex::kRunsOfSession,
         [] {
             CReport report;
             CReportFilter filter(&report);
             std::vector<CKontrRec> runs;
             EXPECT_EQ(filter.selectControls(CReportFilterRec(), 5, runs), 0);
             EXPECT_EQ(runs.size(), 1u);
         }},
        {"deleting a student's sessions", dbindex::kSessionsOfStudent,
         [] {
             EXPECT_EQ(deletePupilSessions(5), 0);
             EXPECT_EQ(hintCount("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = 1"), 1);
             EXPECT_EQ(hintCount("SELECT COUNT(*) FROM time_rec WHERE is_deleted = 1"), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(forceIndex(c.dropped), std::string(" FORCE INDEX (") + c.dropped.name + ")");
        {
            OtherWorkstationDrops drop(c.dropped);
            SentStatements sent;
            c.call();
            EXPECT_LE(sent.naming(c.dropped), 1) << "sent once with the hint, then without";
            EXPECT_EQ(forceIndex(c.dropped), "");
        }
        execStatement("UPDATE kontr_rec SET is_deleted = 0");
        execStatement("UPDATE time_rec SET is_deleted = 0");
    }
}
