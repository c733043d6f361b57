/*
 * Tests the clip store in flash_rec: choosing free names, setting ole_id on every row of a name,
 * importing a file and writing a stored clip back to a stream. Each test starts with an emptied
 * flash_rec and a fresh directory from mkdtemp, removed again in TearDown. storeClip writes rows
 * directly with mysql++ quoting so tests can set up duplicate and awkward names, and roundTrip
 * chains importFlashClip and writeFlashClipData to compare bytes. Other cases cover the size cap
 * kMaxFlashClipBytes, files that cannot be read, failing streams and a store refused half way.
 */
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/FlashClip.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using vez::test::DbTest;
using vez::test::TestServer;

namespace fs = std::filesystem;

namespace {

int clipCount()
{
    // clipCount runs without a wrapper, so a failed query throws into the test.
    mysqlpp::StoreQueryResult r = dbConnection().query("SELECT COUNT(*) FROM flash_rec").store();
    return static_cast<int>(r[0][0]);
}

void storeClip(const std::string& name, const std::string& data, unsigned oleId = 1)
{
    mysqlpp::Query q = dbConnection().query();
    // sql_blob is given an explicit length, so NUL bytes in data reach the row; the name is quoted
    // by the library and oleId defaults to 1.
    q << "INSERT INTO flash_rec (flash_data, flash_name, ole_id) VALUES (" << mysqlpp::quote
      << mysqlpp::sql_blob(data.data(), data.size()) << ", " << mysqlpp::quote << name << ", " << oleId << ")";
    q.execute();
}

std::vector<unsigned> oleIdsOf(const std::string& name)
{
    // Ordered by flash_id, so the ids come back in insertion order.
    mysqlpp::StoreQueryResult r = dbConnection()
                                      .query("SELECT ole_id FROM flash_rec WHERE flash_name = " +
                                             sqlQuoted(name) + " ORDER BY flash_id")
                                      .store();
    std::vector<unsigned> ids;
    for (const mysqlpp::Row& row : r)
        ids.push_back(static_cast<unsigned>(row[0]));
    return ids;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file in binary mode, so no byte is translated.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    // trunc makes a reused path hold only the new bytes.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

class FlashClipTest : public DbTest {
protected:
    fs::path dir;

    void SetUp() override
    {
        DbTest::SetUp();
        execStatement("DELETE FROM flash_rec");
        char tmpl[] = "/tmp/vezclip-XXXXXX";
        // mkdtemp rewrites the XXXXXX part of tmpl in place, so tmpl then names the created
        // directory.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }

    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing inside TearDown.
        fs::remove_all(dir, ec);
        DbTest::TearDown();
    }

    // Imports the bytes from a file and writes the clip back to another; returns what came back.
    std::string roundTrip(const std::string& bytes, const std::string& name)
    {
        const fs::path in = dir / "in.swf";
        writeFile(in, bytes);
        // The clip is imported with ole id 7, which EveryByteValueSurvivesTheRoundTrip checks
        // afterwards.
        EXPECT_EQ(importFlashClip(in, 7, name), 0);
        const fs::path back = dir / "back.swf";
        std::ofstream out(back, std::ios::binary | std::ios::trunc);
        EXPECT_EQ(writeFlashClipData(name, out), 0);
        // Closing flushes the stream before the file is read back.
        out.close();
        return readFile(back);
    }
};

TEST_F(FlashClipTest, NewNamesAvoidStoredOnes)
{
    storeClip("a.swf", "1");
    storeClip("a.swf[1]", "2");
    // "a.swf" and "a.swf[1]" are taken, so the next free name is "a.swf[2]"; a name not stored yet
    // comes back unchanged.
    EXPECT_EQ(makeFlashClipName("a.swf"), "a.swf[2]");
    EXPECT_EQ(makeFlashClipName("b.swf"), "b.swf");

    std::vector<std::string> names{"kept"};
    // loadFlashClipNames appends: "kept" stays first and the two stored names follow, giving 3
    // entries.
    EXPECT_EQ(loadFlashClipNames(names), 0);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "kept");
}

TEST_F(FlashClipTest, OleIdGoesToEveryClipOfTheName)
{
    storeClip("twice", "a", 1);
    storeClip("twice", "b", 2);
    storeClip("other", "c", 3);
    EXPECT_EQ(setFlashClipOleId("twice", 9), 0);
    EXPECT_EQ(oleIdsOf("twice"), (std::vector<unsigned>{9, 9}));
    EXPECT_EQ(oleIdsOf("other"), (std::vector<unsigned>{3}));

    // A name with no row gives 30; an empty name or an ole id of 0 gives 50.
    EXPECT_EQ(setFlashClipOleId("missing", 9), 30);
    EXPECT_EQ(setFlashClipOleId("", 9), 50);
    EXPECT_EQ(setFlashClipOleId("twice", 0), 50);
    // A name with a quote, double quotes and a backslash checks that the update quotes it.
    storeClip("it's \"q\" \\", "d", 4);
    EXPECT_EQ(setFlashClipOleId("it's \"q\" \\", 5), 0);
    EXPECT_EQ(oleIdsOf("it's \"q\" \\"), (std::vector<unsigned>{5}));
}

TEST_F(FlashClipTest, ADatabaseErrorIsNotTakenForAMissingClip)
{
    storeClip("clip", "a");
    TestServer::instance().stop();
    {
        vez::test::CerrCapture err;
        // With the server stopped the result is 10, not the 30 of a missing clip.
        EXPECT_EQ(setFlashClipOleId("clip", 3), 10);
    }
    TestServer::instance().start();
}

TEST_F(FlashClipTest, EveryByteValueSurvivesTheRoundTrip)
{
    std::string bytes;
    // 1024 bytes in all, each of the 256 values four times.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    EXPECT_EQ(roundTrip(bytes, "all bytes"), bytes);
    EXPECT_EQ(oleIdsOf("all bytes"), (std::vector<unsigned>{7}));
}

TEST_F(FlashClipTest, AClipAtTheCapThatNeedsEscapingEverywhereSurvives)
{
    // Every byte of this file doubles when escaped: the statement text is twice the file.
    std::string bytes(kMaxFlashClipBytes, '\0');
    // Every third byte is a quote and the rest are NUL.
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        bytes[i] = '\'';
    bytes.back() = 'z';
    const std::string back = roundTrip(bytes, "big");
    // The size is compared separately so a mismatch shows both lengths.
    EXPECT_EQ(back.size(), bytes.size());
    EXPECT_TRUE(back == bytes);
}

TEST_F(FlashClipTest, AnEmptyFileGivesAClipWithoutData)
{
    // An empty file still gives one row, and writing it back yields nothing.
    EXPECT_EQ(roundTrip(std::string(), "empty"), "");
    EXPECT_EQ(clipCount(), 1);
}

TEST_F(FlashClipTest, PathsAreTheFileSystemsOwn)
{
    // The file path is UTF-8 through u8path, while the clip name is passed as its own bytes, so
    // path and name are handled apart.
    const fs::path in = dir / fs::u8path(u8"клип.swf");
    writeFile(in, "movie");
    EXPECT_EQ(importFlashClip(in, 2, "\xEA\xEB\xE8\xEF.swf"), 0);  // the name in 1251
    std::ofstream out(dir / "back.swf", std::ios::binary);
    EXPECT_EQ(writeFlashClipData("\xEA\xEB\xE8\xEF.swf", out), 0);
    out.close();
    EXPECT_EQ(readFile(dir / "back.swf"), "movie");
}

TEST_F(FlashClipTest, FilesThatCannotBeImportedLeaveTheTableAlone)
{
    storeClip("present", "x");
    const fs::path over = dir / "over.swf";
    {
        std::ofstream out(over, std::ios::binary);
        // seekp to the cap and one put make a file one byte over the cap, the gap filled with
        // zeros.
        out.seekp(static_cast<std::streamoff>(kMaxFlashClipBytes));
        out.put('x');  // one byte over the cap
    }
    const fs::path folder = dir / "folder.swf";
    fs::create_directory(folder);
    const fs::path good = dir / "good.swf";
    writeFile(good, "ok");
    const fs::path pipe = dir / "pipe.swf";  // opening it for reading would wait for a writer
    // The fifo is made here; its case below must return 63 rather than wait for a writer.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        fs::path file;
        int oleId;
        int expected;
    };
    // A missing file, a directory and a fifo give 63; a file over the cap, an empty path and an
    // ole id of 0 or below give 50.
    const Case cases[] = {
        {dir / "missing.swf", 1, 63},
        {folder, 1, 63},
        {pipe, 1, 63},
        {over, 1, 50},
        {fs::path(), 1, 50},
        {good, 0, 50},
        {good, -3, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importFlashClip(c.file, c.oleId, "new"), c.expected) << c.file;
    // Only the "present" row is left, so no rejected import wrote a row.
    EXPECT_EQ(clipCount(), 1);
}

TEST_F(FlashClipTest, AFailureWhileStoringLeavesNoPartOfTheClip)
{
    // the first part goes in; appending the next one is refused
    TestServer::instance().adminSql(
        "USE vezdm_db;\nCREATE TRIGGER refuse_append BEFORE UPDATE ON flash_rec FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    const fs::path in = dir / "in.swf";
    // A 5 MiB file is stored in parts, so the append refused by the trigger comes after the first
    // part is in.
    writeFile(in, std::string(5u * 1024u * 1024u, 'a'));
    int checks = 0;
    DataHooks hooks;
    // The hook counts and returns true, so the call itself decides the result.
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return true;
    };
    installDataHooks(hooks);
    {
        vez::test::CerrCapture err;
        EXPECT_EQ(importFlashClip(in, 1, "half"), 10);
        EXPECT_EQ(err.errorLines(), 1);
    }
    TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER refuse_append;\n");
    // No row is left, so the first part did not stay behind.
    EXPECT_EQ(clipCount(), 0);
}

TEST_F(FlashClipTest, WritingFindsTheFirstClipOfAName)
{
    storeClip("it's a \"clip\"", "first");
    storeClip("it's a \"clip\"", "second");
    std::ofstream out(dir / "out.swf", std::ios::binary);
    // Two rows share the name; only the first one's bytes are written.
    EXPECT_EQ(writeFlashClipData("it's a \"clip\"", out), 0);
    // A name with no row gives 30 and leaves the stream's contents as they were.
    EXPECT_EQ(writeFlashClipData("none", out), 30);
    out.close();
    EXPECT_EQ(readFile(dir / "out.swf"), "first");

    std::ofstream closed;
    // A stream that was never opened gives 60.
    EXPECT_EQ(writeFlashClipData("it's a \"clip\"", closed), 60);
}

TEST_F(FlashClipTest, AStreamThatFailsWhileWritingIsNotASuccess)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    storeClip("clip", std::string(1 << 20, 'x'));
    std::ofstream full("/dev/full", std::ios::binary);
    ASSERT_TRUE(full.is_open());
    // Writing 1 MiB to /dev/full fails, and the call reports 60 instead of success.
    EXPECT_EQ(writeFlashClipData("clip", full), 60);
}

TEST_F(FlashClipTest, NamesThatDifferOnlyInCaseOrTrailingBlanksAreOtherClips)
{
    storeClip("Brake.swf", "first movie", 1);
    // Each chosen name differs from "Brake.swf" only in case or trailing blanks; makeFlashClipName
    // returns it unchanged and it is stored as a clip of its own.
    for (const std::string chosen : {"brake.swf", "BRAKE.SWF", "Brake.swf ", "brake.swf  "}) {
        SCOPED_TRACE("[" + chosen + "]");
        const std::string name = makeFlashClipName(chosen);
        EXPECT_EQ(name, chosen);
        const fs::path in = dir / "second.swf";
        writeFile(in, "second movie");
        ASSERT_EQ(importFlashClip(in, 2, name), 0);
        EXPECT_EQ(setFlashClipOleId(name, 5), 0);

        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT flash_name, ole_id, flash_id FROM flash_rec ORDER BY flash_id").store();
        ASSERT_EQ(r.num_rows(), 2u);
        EXPECT_EQ(std::string(r[0][0].data(), r[0][0].length()), "Brake.swf");
        // Setting the new clip's ole id leaves the existing row at 1.
        EXPECT_EQ(static_cast<unsigned>(r[0][1]), 1u);  // the first question keeps its clip
        EXPECT_EQ(std::string(r[1][0].data(), r[1][0].length()), chosen);
        EXPECT_EQ(static_cast<unsigned>(r[1][1]), 5u);

        for (const auto& [clip, movie] : {std::pair<std::string, std::string>{"Brake.swf", "first movie"},
                                          std::pair<std::string, std::string>{name, "second movie"}}) {
            // Each name must write back its own movie, so neither name finds the other's row.
            std::ofstream out(dir / "out.swf", std::ios::binary | std::ios::trunc);
            EXPECT_EQ(writeFlashClipData(clip, out), 0);
            out.close();
            EXPECT_EQ(readFile(dir / "out.swf"), movie) << clip;
        }
        // Deletes the new row by its flash_id, so each iteration starts with "Brake.swf" alone.
        execStatement("DELETE FROM flash_rec WHERE flash_id = " + std::string(r[1][2].data(), r[1][2].length()));
    }
    // the exact name again still gets a name of its own
    EXPECT_EQ(makeFlashClipName("Brake.swf"), "Brake.swf[1]");
}
