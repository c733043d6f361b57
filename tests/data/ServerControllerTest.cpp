// The local server controller: what it refuses, and that it never removes what it did not make.
#include "support/TestServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using vez::test::runProgram;
using vez::test::TestServer;

namespace {

const std::string kController = std::string(VEZ_BIN_DIR) + "/vezdm_mysql";
const std::string kSqlDir = std::string(VEZ_SOURCE_DIR) + "/sql";

class ServerControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vezc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        ::setenv("VEZDM_THROWAWAY", "1", 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    int run(const std::vector<std::string>& args, std::string* out = nullptr)
    {
        std::vector<std::string> argv{kController};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, out);
    }
    fs::path root;
};

}  // namespace

TEST_F(ServerControllerTest, InitOverAnExistingDataFolderLeavesItAlone)
{
    const fs::path base = root / "MySQL_Server";
    fs::create_directories(base / "data");
    std::ofstream(base / "data" / "precious.txt") << "keep me";
    std::string out;
    EXPECT_NE(run({"init", base.string(), kSqlDir}, &out), 0);
    EXPECT_NE(out.find("left as it is"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(base / "data" / "precious.txt"));
}

TEST_F(ServerControllerTest, FailedInitRemovesOnlyWhatItMade)
{
    const fs::path base = root / "MySQL_Server";
    fs::create_directories(base);
    std::ofstream(base / "notes.txt") << "mine";
    const fs::path badSql = root / "sql";
    fs::create_directories(badSql);
    std::ofstream(badSql / "schema.sql") << "THIS IS NOT SQL;\n";
    std::string out;
    EXPECT_NE(run({"init", base.string(), badSql.string()}, &out), 0);
    EXPECT_NE(out.find("loading the schema failed"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(base / "notes.txt")) << "a folder it did not create is kept with its files";
    EXPECT_FALSE(fs::exists(base / "data"));
    EXPECT_EQ(run({"status", base.string()}), 1) << "no server is left running";
}

TEST_F(ServerControllerTest, StartRefusesASecondServerAndAnUninitialisedFolder)
{
    std::string out;
    EXPECT_NE(run({"start", (root / "nothing").string(), "3170"}, &out), 0);
    EXPECT_NE(out.find("no initialised data folder"), std::string::npos) << out;

    // the test program's own server is running on its base
    TestServer& server = TestServer::instance();
    ASSERT_TRUE(server.running());
    EXPECT_EQ(run({"status", server.base()}), 0);
    EXPECT_NE(run({"start", server.base(), std::to_string(server.port() + 1)}, &out), 0);
    EXPECT_NE(out.find("already serves"), std::string::npos) << out;
    EXPECT_EQ(run({"status", server.base()}), 0) << "the running server is untouched";
}
