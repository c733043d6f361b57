// A read that the link loses while its rows arrive fails, through every way the data layer reads
// rows: it never passes for a smaller whole. The next data call then reads on a new link.

#include "data/DataCall.h"
#include "data/QuestionDocumentCheck.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "support/TcpProxy.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <functional>
#include <string>
#include <vector>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TcpProxy;
using vez::test::TestServer;

namespace {

// rows of 64 KiB: the result is far larger than the sockets' buffers, so it is cut while it arrives
constexpr long long kItemRows = 64;
constexpr long long kItemBytes = 65536;

class CutReadTest : public DbTest {
protected:
    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        execStatement("INSERT INTO file_info (razdel_id, last_quest_num, object_count, version) VALUES (900, " +
                      sqlNumber(kItemRows) + ", " + sqlNumber(kItemRows) + ", 'v3.1')");
        infoId() = loadFileInfo(900);
        execStatement("INSERT INTO file_data (data, info_id, is_flash, parent_id) SELECT REPEAT('x', " +
                      sqlNumber(kItemBytes) + "), " + sqlNumber(infoId()) + ", 0, seq FROM seq_1_to_" +
                      sqlNumber(kItemRows));
    }
    void TearDown() override
    {
        proxy.reset();
        TestServer::instance().connectGlobal();
        DbTest::TearDown();
    }
    static int& infoId()
    {
        static int id = 0;
        return id;
    }
    static std::string itemsSelect()
    {
        return "SELECT data, id, info_id, is_flash, parent_id FROM file_data WHERE info_id = " + sqlNumber(infoId()) +
               " ORDER BY id";
    }

    std::unique_ptr<TcpProxy> proxy;
};

}  // namespace

TEST_F(CutReadTest, ALinkLostWhileTheRowsArriveFailsTheReadAndTheNextReadIsWhole)
{
    ASSERT_GT(infoId(), 0);
    // each gives the rows it read, or -1 for a failed read; the library's exception passes
    struct Case {
        const char* helper;
        std::function<long long()> read;
    };
    const Case cases[] = {
        {"selectRows",
         [] {
             return static_cast<long long>(
                 selectRows<question_item>(kQuestionItemTable, " WHERE info_id = " + sqlNumber(infoId())).size());
         }},
        {"storeAllRows",
         [] {
             mysqlpp::Query q = dbConnection().query(itemsSelect());
             std::vector<question_item> rows;
             storeAllRows(q, rows);
             return static_cast<long long>(rows.size());
         }},
        {"streamRows",
         [] {
             long long seen = 0;
             streamRows(itemsSelect(), [](const StreamColumns&) {}, [&](const StreamRow&) { ++seen; });
             return seen;
         }},
        {"the library's stored result",
         [] { return static_cast<long long>(dbConnection().query(itemsSelect()).store().num_rows()); }},
        {"a node's items",
         [] {
             std::vector<CQuestItemRow> rows;
             return loadFileData(infoId(), 0, rows) == 0 ? static_cast<long long>(rows.size()) : -1LL;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        proxy = std::make_unique<TcpProxy>(TestServer::instance().port());
        TestServer::instance().connectGlobal(proxy->port());
        proxy->cutClientsAfter(kItemRows * kItemBytes / 2);
        long long read = 0;
        {
            CerrCapture err;
            try {
                read = c.read();
            } catch (const mysqlpp::Exception&) {
                read = -1;
            }
        }
        ASSERT_TRUE(proxy->cutDone()) << "the link was cut during the read";
        EXPECT_EQ(read, -1) << read << " of " << kItemRows << " rows passed for the whole result";

        // the next data call finds a new link and reads every row
        std::vector<CQuestItemRow> rows;
        EXPECT_EQ(loadFileData(infoId(), 0, rows), 0);
        EXPECT_EQ(static_cast<long long>(rows.size()), kItemRows);
    }
}
