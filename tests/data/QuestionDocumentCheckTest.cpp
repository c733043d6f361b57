/*
 * Checks question documents stored as a header row in file_info and item rows in file_data: the
 * per-node check result, alone and in batches, and reading, replacing and deleting headers and
 * items. The fixture adds headers and items with direct SQL and takes node ids from TicketTest.
 * Failure tests rename the items table away or stop the server, and they replace the connection
 * check with a DataHooks function that counts its calls.
 */
#include "data/QuestionDocumentCheck.h"
#include "TicketFixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using vez::test::CerrCapture;
using vez::test::TestServer;

namespace {

class QuestionDocumentCheckTest : public vez::test::TicketTest {
protected:
    // A header for the node; its id.
    static int addHeader(int node, const std::string& version = "v3.1", int lastQuest = 0, unsigned color = 0,
                         int count = 0)
    {
        mysqlpp::Query q = dbConnection().query();
        q << "INSERT INTO file_info (bg_color, last_quest_num, object_count, razdel_id, version) VALUES (" << color
          << ", " << lastQuest << ", " << count << ", " << node << ", " << mysqlpp::quote << version << ")";
        return static_cast<int>(q.execute().insert_id());
    }

    // Items of a header, one per flag.
    static void addItems(int header, const std::vector<int>& flashFlags)
    {
        // Questions are numbered from 1 in the order of the flags, so the second flag belongs to
        // question 2.
        int quest = 1;
        for (int flag : flashFlags)
            execStatement("INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES ('item', " +
                          std::to_string(header) + ", " + std::to_string(flag) + ", " + std::to_string(quest++) + ")");
    }
};

TEST_F(QuestionDocumentCheckTest, ResultFollowsTheStoredItems)
{
    addItems(addHeader(kNodeA), {0, 1, 0});  // a Flash row among others
    addItems(addHeader(kNodeB), {0, 0});
    addHeader(kNodeC);                       // a document without items
    addItems(addHeader(kFolder), {0});
    addItems(addHeader(kFolder), {1});       // a second header of a node is not looked at
    struct Case {
        int node;
        int result;
    };
    // A node whose first header has a Flash item gives 82. Items without Flash, or no items at
    // all, give 0, and a node with no header gives 61. The second kFolder header's Flash item does
    // not count, so kFolder still gives 0.
    const Case cases[] = {
        {kNodeA, 82}, {kNodeB, 0}, {kNodeC, 0}, {kFolder, 0}, {kSimNode, 61}, {404, 61},
    };
    CerrCapture err;
    std::set<int> nodes;
    for (const Case& c : cases) {
        EXPECT_EQ(checkQuestionDocument(c.node), c.result) << "node " << c.node;
        nodes.insert(c.node);
    }
    // all nodes read at once answer as each alone
    const std::map<int, int> all = checkQuestionDocuments(nodes);
    EXPECT_EQ(all.size(), nodes.size());
    for (const Case& c : cases)
        EXPECT_EQ(all.at(c.node), c.result) << "node " << c.node << " among the others";
    EXPECT_EQ(err.errorLines(), 0);
}

TEST_F(QuestionDocumentCheckTest, AHeaderWithoutIdGives50)
{
    execStatement("SET @old_mode = @@SESSION.sql_mode");
    // NO_AUTO_VALUE_ON_ZERO lets the insert keep id 0 rather than take the next auto value. The
    // old mode is saved and then restored, so the session goes on as before.
    execStatement("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_AUTO_VALUE_ON_ZERO')");
    execStatement("INSERT INTO file_info (id, razdel_id, version) VALUES (0, 3, 'v3.1')");
    execStatement("SET SESSION sql_mode = @old_mode");
    EXPECT_EQ(checkQuestionDocument(kNodeA), 50);
}

TEST_F(QuestionDocumentCheckTest, SelectFileInfoReadsTheFirstHeader)
{
    const int first = addHeader(kNodeA, "v3.1", 7, 0xC0C0C0, 3);
    addHeader(kNodeA, "v2", 1, 1, 1);
    CQuestHeader header;
    EXPECT_EQ(selectFileInfo(header, kNodeA), 0);
    EXPECT_EQ(header.version, "v3.1");
    EXPECT_EQ(header.lastQuestNum, 7);
    EXPECT_EQ(header.bgColor, 0xC0C0C0u);
    EXPECT_EQ(header.objectCount, 3);
    EXPECT_EQ(header.infoId, first);

    CQuestHeader none;
    none.version = "kept";
    EXPECT_EQ(selectFileInfo(none, kNodeB), 30);
    EXPECT_EQ(none.version, "kept");
}

TEST_F(QuestionDocumentCheckTest, AFailedReadOfTheItemsGives10)
{
    addItems(addHeader(kNodeA), {1});
    // the header reads, the items do not
    struct HiddenItems {
        HiddenItems() { TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE file_data TO file_data_away;\n"); }
        ~HiddenItems() { TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE file_data_away TO file_data;\n"); }
    };
    int checks = 0;
    DataHooks hooks;
    // The hook reports a live link and counts each call: one check for a single node, and one more
    // for the whole batch.
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return true;
    };
    installDataHooks(hooks);
    {
        HiddenItems hidden;
        CerrCapture err;
        EXPECT_EQ(checkQuestionDocument(kNodeA), 10);
        EXPECT_EQ(err.errorLines(), 1);
        EXPECT_EQ(checks, 1);
        // at once: every node fails alike, after one check of the connection
        const std::map<int, int> all = checkQuestionDocuments({kNodeA, kNodeB});
        EXPECT_EQ(all, (std::map<int, int>{{kNodeA, 10}, {kNodeB, 10}}));
        EXPECT_EQ(checks, 2);
    }
    EXPECT_EQ(checkQuestionDocument(kNodeA), 82);
}

TEST_F(QuestionDocumentCheckTest, AStoppedServerGives10)
{
    addItems(addHeader(kNodeA), {0});
    int checks = 0;
    DataHooks hooks;
    // Reporting a dead link makes each call return 10 without trying again. The server is started
    // again at the end for the tests that follow.
    hooks.checkDbConnection = [&](bool quiet) {
        EXPECT_FALSE(quiet);
        ++checks;
        return false;
    };
    installDataHooks(hooks);
    TestServer::instance().stop();
    CerrCapture err;
    EXPECT_EQ(checkQuestionDocument(kNodeA), 10);
    EXPECT_EQ(checks, 1) << "one check per call, though the ping and the read both failed";
    EXPECT_EQ(err.errorLines(), 1);
    CQuestHeader header;
    EXPECT_EQ(selectFileInfo(header, kNodeA), 10);
    TestServer::instance().start();
}

TEST_F(QuestionDocumentCheckTest, SaveFileInfoReplacesTheNodesHeaderAndItsItems)
{
    const int old = addHeader(kNodeA, "v1.0", 2, 5, 2);
    addItems(old, {0, 0});
    addHeader(kNodeB);
    CQuestHeader header;
    header.version = "v3.1'";  // quoted by the library
    header.lastQuestNum = 4;
    header.bgColor = 0xFFFFFF;
    header.objectCount = 6;
    // Node 0 is rejected with 50. A save for a node replaces its header with a new row with a
    // larger id and removes the old header's items, while other nodes keep theirs.
    EXPECT_EQ(saveFileInfo(header, 0), 50);
    ASSERT_EQ(saveFileInfo(header, kNodeA), 0);
    EXPECT_GT(header.infoId, old);
    EXPECT_EQ(loadFileInfo(kNodeA), header.infoId);
    CQuestHeader back;
    ASSERT_EQ(selectFileInfo(back, kNodeA), 0);
    EXPECT_EQ(back.version, "v3.1'");
    EXPECT_EQ(back.lastQuestNum, 4);
    EXPECT_EQ(back.bgColor, 0xFFFFFFu);
    EXPECT_EQ(back.objectCount, 6);
    std::vector<CQuestItemRow> rows;
    EXPECT_EQ(loadFileData(old, 0, rows), 0);
    EXPECT_TRUE(rows.empty());  // the replaced header's items went with it
    EXPECT_NE(loadFileInfo(kNodeB), 0);
    // loadFileInfo gives the node's header id, or 0 when the node has none.
    EXPECT_EQ(loadFileInfo(404), 0);

    EXPECT_EQ(deleteFileInfo(0), 50);
    EXPECT_EQ(deleteFileInfo(-3), 50);
    EXPECT_EQ(deleteFileInfo(kNodeA), 0);
    EXPECT_EQ(loadFileInfo(kNodeA), 0);
    EXPECT_NE(loadFileInfo(kNodeB), 0);
}

TEST_F(QuestionDocumentCheckTest, ItemRowsKeepEveryByteAndFilterByQuestion)
{
    const int header = addHeader(kNodeA);
    std::string bytes;
    // All 256 byte values, NUL included, must come back unchanged.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    int id1 = 0, id2 = 0, id3 = 0;
    // Header 0 is rejected with 50 before anything is stored.
    EXPECT_EQ(insertFileData(bytes, 0, false, 1, id1), 50);
    ASSERT_EQ(insertFileData(bytes, header, false, 3, id1), 0);
    ASSERT_EQ(insertFileData(std::string(), header, true, 1, id2), 0);
    ASSERT_EQ(insertFileData(bytes + bytes, header, false, 3, id3), 0);
    EXPECT_LT(id1, id2);

    std::vector<CQuestItemRow> all;
    // Question 0 loads all of the header's items in the order they were inserted, and question 3
    // keeps only the items stored under question 3.
    ASSERT_EQ(loadFileData(header, 0, all), 0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, id1);
    EXPECT_TRUE(all[0].data == bytes);
    EXPECT_TRUE(all[1].isFlash);
    EXPECT_EQ(all[1].parentId, 1);
    EXPECT_TRUE(all[1].data.empty());
    std::vector<CQuestItemRow> third;
    ASSERT_EQ(loadFileData(header, 3, third), 0);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[1].id, id3);
    EXPECT_EQ(loadFileData(0, 0, third), 50);
}

}  // namespace
