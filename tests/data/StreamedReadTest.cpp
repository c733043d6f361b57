// A streamed read that the link drops half-way must fail, not pass for a short result.

#include "data/DataCall.h"
#include "data/RowIO.h"
#include "data/Section.h"
#include "support/TestServer.h"

#include <mysql++.h>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

class StreamedReadTest : public DbTest {};

TEST_F(StreamedReadTest, ALinkDroppedHalfWayThrowsAndTheNextCallReconnects)
{
    constexpr long long kRows = 3000000;  // far more than the socket buffers hold
    auto other = TestServer::instance().secondConnection();
    const unsigned long thread = dbConnection().serverThreadId();
    long long seen = 0;
    bool thrown = false;
    try {
        streamRows("SELECT seq FROM seq_1_to_" + sqlNumber(kRows), [](const StreamColumns&) {},
                   [&](const StreamRow&) {
                       if (seen++ == 0)
                           other->query("KILL " + sqlNumber(thread)).execute();
                   });
    } catch (const mysqlpp::Exception&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown) << seen << " rows passed for the whole result";
    EXPECT_LT(seen, kRows);

    // the next data function pings, reconnects and reads
    std::vector<CRazdelRec> list;
    EXPECT_EQ(loadSectionList(kSectionListAll, list), 0);
}
