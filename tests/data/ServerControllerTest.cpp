// The local server controller against real servers in temporary folders: what it trusts, what it
// refuses, and that it never touches what it did not make.
#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "support/ServerFolder.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using vez::test::DbTest;
using vez::test::runProgram;
using vez::test::TestServer;

namespace {

const std::string kController = std::string(VEZ_BIN_DIR) + "/vezdm_mysql";
const std::string kSqlDir = std::string(VEZ_SOURCE_DIR) + "/sql";

std::string readServerFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pids of the server processes started on that data folder, whatever any pid file says.
std::vector<pid_t> serversOn(const fs::path& data)
{
    const std::string wanted = "--datadir=" + data.string();
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string cmdline;
        try {
            cmdline = readServerFile(entry.path() / "cmdline");
        } catch (const std::exception&) {
            continue;  // it ended while we looked
        }
        std::size_t from = 0;
        while (from < cmdline.size()) {
            const std::size_t end = cmdline.find('\0', from);
            if (cmdline.compare(from, end - from, wanted) == 0)
                pids.push_back(static_cast<pid_t>(std::stoi(name)));
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
    }
    return pids;
}

int freePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A process of the test's own that is no database server.
struct Sleeper {
    pid_t pid = -1;
    Sleeper()
    {
        pid = ::fork();
        if (pid == 0) {
            ::execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    bool alive() const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    ~Sleeper()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// A controller run in a process group of its own, as a terminal's foreground job is, its output
// in a file; signal() reaches every process of the group, as Ctrl-C does.
struct GroupRun {
    pid_t pid = -1;
    fs::path output;
    GroupRun(const std::vector<std::string>& argv, const fs::path& out) : output(out)
    {
        pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
    }
    void signalGroup(int sig) const { ::kill(-pid, sig); }
    // The exit code; -1 when it ended by a signal or did not end within the time.
    int wait(std::chrono::seconds limit = std::chrono::seconds(120))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~GroupRun()
    {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// (a loaded machine takes minutes to bring an init's server up)
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(240))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The installer's temporary folders of links that point at that data folder.
std::vector<fs::path> linkFoldersFor(const fs::path& data)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
        if (entry.path().filename().string().rfind("vezdm-", 0) != 0)
            continue;
        std::error_code e2;
        if (fs::read_symlink(entry.path() / "data", e2) == data)
            found.push_back(entry.path());
    }
    return found;
}

class ServerControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("VEZDM_THROWAWAY", "1", 1);
        char tmpl[] = "/tmp/vezc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        templateRoot = tmpl;
        // the build's initialised folder (the init itself is a case below)
        ASSERT_NO_THROW(vez::test::makeServerFolder((templateRoot / "base").string()));
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(templateRoot, ec);
    }
    void SetUp() override
    {
        ::setenv("VEZDM_THROWAWAY", "1", 1);
        ::unsetenv("VEZDM_PASSWORD");
        char tmpl[] = "/tmp/vezc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override
    {
        for (const fs::path& base : bases)
            run({"stop", base.string()});
        std::error_code ec;
        fs::remove_all(root, ec);
        ::unsetenv("VEZDM_PASSWORD");
    }
    int run(const std::vector<std::string>& args, std::string* out = nullptr)
    {
        std::vector<std::string> argv{kController};
        argv.insert(argv.end(), args.begin(), args.end());
        if (args.size() > 1)
            bases.push_back(args[1]);
        return runProgram(argv, out);
    }
    // A base with a fresh database, copied from the one made once for this suite.
    fs::path initialisedBase(const std::string& name = "MySQL_Server")
    {
        const fs::path base = root / name;
        fs::create_directories(base);
        fs::copy(templateRoot / "base" / "data", base / "data", fs::copy_options::recursive);
        return base;
    }
    static std::string adminQuery(const fs::path& base, const std::string& sql)
    {
        std::string out;
        runProgram({"mariadb", "--no-defaults", "--protocol=socket", "--socket=" + (base / "run/mysqld.sock").string(),
                    "--user=" + vez::test::adminUser(), "-N", "-B", "-e", sql},
                   &out);
        return out;
    }

    static fs::path templateRoot;
    fs::path root;
    std::vector<fs::path> bases;
};

fs::path ServerControllerTest::templateRoot;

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
    const fs::path badSql = root / "sql";
    fs::create_directories(badSql);
    std::ofstream(badSql / "schema.sql") << "THIS IS NOT SQL;\n";

    // a base the user already keeps files in, with a run/ folder and an option file of his own
    const fs::path kept = root / "kept";
    fs::create_directories(kept / "run");
    std::ofstream(kept / "notes.txt") << "mine";
    std::ofstream(kept / "run" / "mine.log") << "mine too";
    std::ofstream(kept / "my.cnf") << "[client]\n";
    std::string out;
    EXPECT_NE(run({"init", kept.string(), badSql.string()}, &out), 0);
    EXPECT_NE(out.find("loading the schema failed"), std::string::npos) << out;
    EXPECT_NE(out.find("THIS IS NOT SQL"), std::string::npos) << "the server's own words name the cause:\n" << out;
    EXPECT_EQ(readServerFile(kept / "notes.txt"), "mine");
    EXPECT_EQ(readServerFile(kept / "my.cnf"), "[client]\n");
    EXPECT_FALSE(fs::exists(kept / "data"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(kept / "run"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"mine.log"}) << "logs, lock, socket and temporary folder go";
    EXPECT_EQ(run({"status", kept.string()}), 1) << "no server is left running";
    EXPECT_TRUE(serversOn(kept / "data").empty());

    // a base that did not exist goes as a whole, with the folders made above it
    const fs::path fresh = root / "new" / "deeper" / "base";
    EXPECT_NE(run({"init", fresh.string(), badSql.string()}, &out), 0);
    EXPECT_FALSE(fs::exists(root / "new")) << out;
}

// Ctrl-C or a stop while init works: its own server stops and what it made goes, whether the
// installer or the schema load was running.
TEST_F(ServerControllerTest, AnInterruptedInitStopsItsServerAndRemovesWhatItMade)
{
    const fs::path slowSql = root / "slow-sql";
    fs::create_directories(slowSql);
    std::ofstream(slowSql / "schema.sql") << "DO SLEEP(120);\n" << readServerFile(fs::path(kSqlDir) / "schema.sql");
    struct Case {
        const char* what;
        int sig;
        bool duringSchema;  // else during the installer
    };
    const Case cases[] = {
        {"Ctrl-C in the installer", SIGINT, false},
        {"Ctrl-C in the schema load", SIGINT, true},
        {"a stop in the schema load", SIGTERM, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = root / ("base" + std::to_string(++n)) / "MySQL_Server";
        const fs::path data = base / "data";
        bases.push_back(base);
        GroupRun init({kController, "init", base.string(), slowSql.string()}, root / "init.out");
        // in the schema load, the signal comes while the client is in the load's sleep, as a
        // person's Ctrl-C comes while a statement runs (not a fixed time after the load began,
        // which a loaded machine can make too early)
        const bool reached =
            c.duringSchema
                ? waitUntil([&] {
                      return !serversOn(data).empty() && fs::exists(base / "run/init.log") &&
                             adminQuery(base, "SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                              "WHERE INFO LIKE 'DO SLEEP%'") == "1\n";
                  })
                : waitUntil([&] { return !linkFoldersFor(data).empty(); });
        ASSERT_TRUE(reached) << readServerFile(init.output);
        init.signalGroup(c.sig);
        EXPECT_EQ(init.wait(), 1) << readServerFile(init.output);
        EXPECT_NE(readServerFile(init.output).find("interrupted"), std::string::npos) << readServerFile(init.output);
        EXPECT_TRUE(serversOn(data).empty()) << "its server still runs";
        EXPECT_TRUE(linkFoldersFor(data).empty()) << "its temporary folder is left";
        EXPECT_FALSE(fs::exists(base.parent_path())) << "the folders it made are left";
    }
}

// An init killed outright cannot clean up: the next init says so, stops the server left running,
// moves the half-made folder aside and makes a working one; the folder counts as not ready meanwhile.
TEST_F(ServerControllerTest, AnInitKilledHalfWayIsMadeAnewAndTheBrokenFolderKept)
{
    const fs::path slowSql = root / "slow-sql";
    fs::create_directories(slowSql);
    std::ofstream(slowSql / "schema.sql") << "DO SLEEP(120);\n" << readServerFile(fs::path(kSqlDir) / "schema.sql");
    const fs::path base = root / "MySQL_Server";
    const fs::path data = base / "data";
    bases.push_back(base);
    {
        GroupRun init({kController, "init", base.string(), slowSql.string()}, root / "init.out");
        ASSERT_TRUE(waitUntil([&] { return !serversOn(data).empty() && fs::exists(base / "run/init.log"); }))
            << readServerFile(init.output);
        ::kill(init.pid, SIGKILL);  // the controller alone: its server lives on
        EXPECT_EQ(init.wait(), -1);
    }
    ASSERT_FALSE(serversOn(data).empty());
    EXPECT_EQ(run({"ready", base.string()}), 1);

    // its data folder copied elsewhere, without the run folder beside it, is judged the same
    std::string out;
    {
        const fs::path moved = root / "moved" / "MySQL_Server";
        fs::create_directories(moved);
        fs::copy(data, moved / "data", fs::copy_options::recursive);
        EXPECT_EQ(run({"ready", moved.string()}), 1);
        EXPECT_EQ(run({"start", moved.string(), std::to_string(freePort())}, &out), 1) << out;
        EXPECT_NE(out.find("left unfinished by an interrupted init"), std::string::npos) << out;
        EXPECT_TRUE(serversOn(moved / "data").empty()) << "a copied unfinished folder is served";
    }

    ASSERT_EQ(run({"init", base.string(), kSqlDir}, &out), 0) << out;
    EXPECT_NE(out.find("left unfinished"), std::string::npos) << out;
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(base))
        if (e.path().filename().string().rfind("data.unfinished-", 0) == 0)
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u) << out;
    EXPECT_TRUE(fs::exists(aside[0] / "mysql")) << "the broken folder is kept as it was";
    EXPECT_TRUE(serversOn(aside[0]).empty() && serversOn(data).empty()) << "no server is left running";
    EXPECT_EQ(run({"ready", base.string()}), 0);

    // the new folder serves the program's account; a finished folder is left alone by init
    ASSERT_EQ(run({"start", base.string(), std::to_string(freePort())}, &out), 0) << out;
    EXPECT_EQ(adminQuery(base, "SELECT COUNT(*) FROM mysql.user WHERE User = 'rlpht'"), "2\n");
    ASSERT_EQ(run({"stop", base.string()}), 0);
    EXPECT_NE(run({"init", base.string(), kSqlDir}, &out), 0);
    EXPECT_NE(out.find("left as it is"), std::string::npos) << out;
    EXPECT_EQ(run({"ready", base.string()}), 0);
}

// An init killed with its whole process group (its installer with it) leaves a folder without the
// program's account: start refuses it rather than serve it, and the next start removes the dead
// init's folder of links in /tmp, never a living one's. The installer here makes the system
// tables' folder and waits, so the kill comes at once.
TEST_F(ServerControllerTest, StartRefusesAFolderOfAnInitKilledWithItsGroup)
{
    const fs::path tools = root / "tools";
    fs::create_directories(tools);
    std::ofstream(tools / "mariadb-install-db")
        << "#!/bin/sh\nfor a; do case $a in --datadir=*) mkdir -p \"${a#--datadir=}/mysql\" ;; esac; done\nexec sleep 60\n";
    fs::permissions(tools / "mariadb-install-db", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const fs::path base = root / "MySQL_Server";
    const fs::path data = base / "data";
    bases.push_back(base);
    std::string out;
    {
        ::setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
        GroupRun init({kController, "init", base.string(), kSqlDir}, root / "init.out");
        ::setenv("PATH", path.c_str(), 1);
        ASSERT_TRUE(waitUntil([&] { return !linkFoldersFor(data).empty() && fs::exists(data / "mysql"); }))
            << readServerFile(init.output);
        // a start elsewhere while this init lives leaves its folder alone
        EXPECT_EQ(run({"start", (root / "nothing").string(), std::to_string(freePort())}, &out), 1) << out;
        EXPECT_FALSE(linkFoldersFor(data).empty()) << "a living init's folder was removed";
        init.signalGroup(SIGKILL);
        EXPECT_EQ(init.wait(), -1);
    }
    ASSERT_FALSE(linkFoldersFor(data).empty());
    EXPECT_EQ(run({"ready", base.string()}), 1);

    EXPECT_EQ(run({"start", base.string(), std::to_string(freePort())}, &out), 1) << out;
    EXPECT_NE(out.find("left unfinished by an interrupted init"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_TRUE(serversOn(data).empty()) << "a folder without the program's account is served";
    EXPECT_EQ(run({"status", base.string()}), 1);
    EXPECT_TRUE(linkFoldersFor(data).empty()) << "the dead init's folder of links is left in /tmp";
}

TEST_F(ServerControllerTest, StartRefusesASecondServerAndAnUninitialisedFolder)
{
    std::string out;
    EXPECT_NE(run({"start", (root / "nothing").string(), "3170"}, &out), 0);
    EXPECT_NE(out.find("no initialised data folder"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(root / "nothing")) << "a refused start makes nothing";

    // the test program's own server is running on its base
    TestServer& server = TestServer::instance();
    ASSERT_TRUE(server.running());
    EXPECT_EQ(runProgram({kController, "status", server.base()}), 0);
    EXPECT_NE(runProgram({kController, "start", server.base(), std::to_string(server.port() + 1)}, &out), 0);
    EXPECT_NE(out.find("already serves"), std::string::npos) << out;
    EXPECT_EQ(runProgram({kController, "status", server.base()}), 0) << "the running server is untouched";
}

TEST_F(ServerControllerTest, APidFileNamingAnotherProcessIsNotAServer)
{
    const fs::path base = initialisedBase();
    fs::create_directories(base / "run");
    Sleeper stranger;
    ASSERT_GT(stranger.pid, 0);
    const fs::path pidFile = base / "run" / "mysqld.pid";
    std::ofstream(pidFile) << stranger.pid << "\n";

    EXPECT_EQ(run({"status", base.string()}), 1);
    std::string out;
    ASSERT_EQ(run({"start", base.string(), std::to_string(freePort())}, &out), 0) << out;
    EXPECT_EQ(run({"status", base.string()}), 0);
    const std::vector<pid_t> servers = serversOn(base / "data");
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(readServerFile(pidFile), std::to_string(servers[0]) + "\n") << "the stale pid file was replaced";

    // the pid file names the stranger again while the real server runs: stop finds the server
    std::ofstream(pidFile, std::ios::trunc) << stranger.pid << "\n";
    EXPECT_EQ(run({"stop", base.string()}, &out), 0) << out;
    EXPECT_TRUE(serversOn(base / "data").empty());
    EXPECT_TRUE(stranger.alive()) << "stop signalled a process that is not its server";

    // nothing runs and the pid file is stale: stop signals nothing
    std::ofstream(pidFile, std::ios::trunc) << stranger.pid << "\n";
    EXPECT_EQ(run({"stop", base.string()}), 0);
    EXPECT_EQ(run({"status", base.string()}), 1);
    EXPECT_TRUE(stranger.alive());
}

TEST_F(ServerControllerTest, TwoStartsAtOnceGiveOneServer)
{
    const fs::path base = initialisedBase();
    const std::string port1 = std::to_string(freePort());
    const std::string port2 = std::to_string(freePort());
    int rc1 = -1, rc2 = -1;
    std::string out1, out2;
    std::thread a([&] { rc1 = run({"start", base.string(), port1}, &out1); });
    std::thread b([&] { rc2 = runProgram({kController, "start", base.string(), port2}, &out2); });
    a.join();
    b.join();
    EXPECT_EQ((rc1 == 0) + (rc2 == 0), 1) << out1 << "\n" << out2;
    EXPECT_NE(rc1 == 0 ? out2 : out1, "") << "the refused start says why";
    EXPECT_EQ(serversOn(base / "data").size(), 1u);

    ASSERT_EQ(run({"stop", base.string()}), 0);
    EXPECT_TRUE(serversOn(base / "data").empty());
    // a second server that waited for the data folder's lock would come up now
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(serversOn(base / "data").empty());
    EXPECT_EQ(run({"status", base.string()}), 1);
}

TEST_F(ServerControllerTest, AServerThatCannotComeUpIsReportedAtOnce)
{
    const fs::path base = initialisedBase();
    // another program holds the port
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len);
    const auto before = std::chrono::steady_clock::now();
    std::string out;
    EXPECT_EQ(run({"start", base.string(), std::to_string(ntohs(a.sin_port))}, &out), 1);
    ::close(holder);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30))
        << "it waited for a server that had ended";
    EXPECT_NE(out.find("did not come up"), std::string::npos) << out;
    EXPECT_NE(out.find("Address already in use"), std::string::npos) << "the server's log names the cause:\n" << out;
    EXPECT_TRUE(serversOn(base / "data").empty());
}

TEST_F(ServerControllerTest, BadArgumentsAreRefusedBeforeAnythingRuns)
{
    const fs::path base = initialisedBase();
    struct Case {
        std::vector<std::string> args;
        const char* names;
    };
    const Case cases[] = {
        {{"start", base.string(), "0"}, "\"0\""},
        {{"start", base.string(), "70000"}, "\"70000\""},
        {{"start", base.string(), "99999"}, "\"99999\""},
        {{"start", base.string(), "abc"}, "\"abc\""},
        {{"start", base.string(), ""}, "port \"\""},
        {{"start", base.string(), "3170", "x.y"}, "\"x.y\""},
        {{"start", base.string(), "3170", ""}, "bind address \"\""},
        {{"start", base.string(), "3170", "localhost"}, "\"localhost\""},
        {{"restart", base.string()}, "restart"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run(c.args, &out), 2) << c.names;
        EXPECT_NE(out.find(c.names), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_FALSE(fs::exists(base / "run")) << "nothing started for " << c.names;
        EXPECT_TRUE(serversOn(base / "data").empty());
    }
}

// The database init makes starts with the settings an instructor can work with at once.
TEST_F(ServerControllerTest, ANewDatabaseHoldsTheFirstSettings)
{
    const fs::path base = initialisedBase();
    std::string out;
    ASSERT_EQ(run({"start", base.string(), std::to_string(freePort()), "127.0.0.1"}, &out), 0) << out;
    EXPECT_EQ(adminQuery(base, "SELECT CONCAT(key_name, '=', value) FROM vezdm_db.keyvalue_rec WHERE key_name IN "
                               "('k_err', 'bound_2', 'bound_4', 'is_auto_mark', 'en_control_mode') ORDER BY key_name"),
              "bound_2=50\nbound_4=90\nen_control_mode=1\nis_auto_mark=true\nk_err=0.500000\n");
}

TEST_F(ServerControllerTest, ListeningBeyondLoopbackWarnsWhileThePasswordIsBuiltIn)
{
    const fs::path base = initialisedBase();
    const std::string port = std::to_string(freePort());
    std::string out;
    ASSERT_EQ(run({"start", base.string(), port, "127.0.0.1"}, &out), 0) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << "loopback is no network:\n" << out;
    ASSERT_EQ(run({"stop", base.string()}), 0);

    ASSERT_EQ(run({"start", base.string(), port, "0.0.0.0"}, &out), 0) << out;
    EXPECT_NE(out.find("warning"), std::string::npos) << out;
    EXPECT_NE(out.find("VEZDM_PASSWORD"), std::string::npos) << "the warning names the way out:\n" << out;

    ::setenv("VEZDM_PASSWORD", "an'other \\one", 1);
    ASSERT_EQ(run({"password", base.string()}, &out), 0) << out;
    ::unsetenv("VEZDM_PASSWORD");
    ASSERT_EQ(run({"stop", base.string()}), 0);
    ASSERT_EQ(run({"start", base.string(), port, "0.0.0.0"}, &out), 0) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    // the account answers to the new password from the network
    mysqlpp::Connection c(false);
    EXPECT_TRUE(c.connect("vezdm_db", "127.0.0.1", "rlpht", "an'other \\one", static_cast<unsigned>(std::stoi(port))))
        << c.error();
}

TEST_F(ServerControllerTest, AFolderWithBlanksQuotesAndCyrillicLettersWorks)
{
    const fs::path base = root / "Сервер б'\"q";
    std::string out;
    ASSERT_EQ(run({"init", base.string(), kSqlDir}, &out), 0) << out;
    ASSERT_EQ(run({"start", base.string(), std::to_string(freePort())}, &out), 0) << out;
    EXPECT_EQ(run({"status", base.string()}), 0);
    EXPECT_EQ(adminQuery(base, "SELECT value FROM vezdm_db.keyvalue_rec WHERE key_name = 'db_version'"), "4\n");
    EXPECT_EQ(run({"stop", base.string()}), 0);
    EXPECT_EQ(run({"status", base.string()}), 1);
    EXPECT_TRUE(serversOn(base / "data").empty());
}

// A database of an older version (or one restored from an archive) gets what this version's
// schema adds when the controller starts its server, and a second start changes nothing.
TEST_F(ServerControllerTest, AStartBringsAnOlderDatabaseUpToDate)
{
    const fs::path base = initialisedBase();
    const std::string port = std::to_string(freePort());
    const std::string indexes = "SELECT GROUP_CONCAT(DISTINCT INDEX_NAME ORDER BY INDEX_NAME) FROM "
                                "information_schema.STATISTICS WHERE TABLE_SCHEMA = 'vezdm_db' AND TABLE_NAME = 'file_data'";
    std::string out;
    ASSERT_EQ(run({"start", base.string(), port}, &out), 0) << out;
    const std::string complete = adminQuery(base, indexes);
    EXPECT_EQ(complete, "file_data_flash,file_data_info_id,file_data_item,PRIMARY\n");
    adminQuery(base, "ALTER TABLE vezdm_db.file_data DROP INDEX file_data_item, DROP INDEX file_data_flash");
    ASSERT_EQ(adminQuery(base, indexes), "file_data_info_id,PRIMARY\n");
    for (int start = 0; start < 2; ++start) {
        ASSERT_EQ(run({"stop", base.string()}), 0);
        ASSERT_EQ(run({"start", base.string(), port}, &out), 0) << out;
        EXPECT_EQ(out.find("warning"), std::string::npos) << out;
        EXPECT_EQ(adminQuery(base, indexes), complete) << "start " << start;
    }
    EXPECT_EQ(run({"stop", base.string()}), 0);

    // work that takes over a second (here: a controller whose upkeep also sleeps, standing in for
    // an index built on a large table) says what it does before it ends, and the start goes on
    const fs::path slow = root / "slow";
    fs::create_directories(slow / "sql");
    fs::copy_file(kController, slow / "vezdm_mysql");
    fs::copy_file(fs::path(kSqlDir) / "upkeep.sql", slow / "sql" / "upkeep.sql");
    std::ofstream(slow / "sql" / "upkeep.sql", std::ios::app) << "DO SLEEP(2);\n";
    adminQuery(base, "ALTER TABLE vezdm_db.file_data DROP INDEX file_data_item");
    ASSERT_EQ(runProgram({(slow / "vezdm_mysql").string(), "start", base.string(), port}, &out), 0) << out;
    const std::size_t said = out.find("vezdm_mysql: bringing the database up to date");
    const std::size_t serving = out.find("vezdm_mysql: serving");
    EXPECT_NE(said, std::string::npos) << out;
    EXPECT_LT(said, serving) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    EXPECT_EQ(adminQuery(base, indexes), complete);
    EXPECT_EQ(run({"stop", base.string()}), 0);
}

TEST_F(ServerControllerTest, AnOptionFileThatCameWithTheFolderIsNotRead)
{
    const fs::path base = initialisedBase();
    const fs::path other = root / "other";
    fs::create_directories(other);
    const std::string planted = "[mariadbd]\ndatadir=" + other.string() + "\nmax_allowed_packet=1M\n" +
                                "[mysqld]\ndatadir=" + other.string() + "\nskip-grant-tables\n";
    std::ofstream(base / "my.cnf") << planted;
    std::string out;
    ASSERT_EQ(run({"start", base.string(), std::to_string(freePort())}, &out), 0) << out;
    EXPECT_EQ(adminQuery(base, "SELECT @@datadir, @@max_allowed_packet"),
              (base / "data").string() + "/\t268435456\n");
    EXPECT_EQ(readServerFile(base / "my.cnf"), planted) << "the file is left as it came";
    EXPECT_TRUE(fs::is_empty(other));
}

// Large items: a clip of 32 MiB goes in one statement; escaped, zero bytes double in size.
class LargeItemTest : public DbTest {};

TEST_F(LargeItemTest, A32MiBClipIsStoredAndReadBackByteExact)
{
    std::string random(32u << 20, '\0');
    std::mt19937 gen(13);
    for (char& ch : random)
        ch = static_cast<char>(gen() & 0xff);
    const std::pair<const char*, std::string> clips[] = {{"zeros", std::string(32u << 20, '\0')},
                                                         {"random", random}};
    execStatement("DELETE FROM flash_rec");
    for (const auto& [name, bytes] : clips) {
        mysqlpp::Query q = dbConnection().query();
        q << "INSERT INTO flash_rec (flash_data, flash_name, ole_id) VALUES (" << mysqlpp::quote
          << mysqlpp::sql_blob(bytes.data(), bytes.size()) << ", " << mysqlpp::quote << name << ", 1)";
        ASSERT_NO_THROW(q.execute()) << name;
        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT flash_data FROM flash_rec WHERE flash_name = " + sqlQuoted(name)).store();
        ASSERT_EQ(r.num_rows(), 1u);
        const mysqlpp::String& back = r[0][0];
        EXPECT_EQ(back.length(), bytes.size()) << name;
        EXPECT_TRUE(std::string(back.data(), back.length()) == bytes) << name;
    }
    execStatement("DELETE FROM flash_rec");
}

// The set-up script builds and runs as the caller of sudo who owns the checkout, never as root
// for another's checkout.
TEST(SetUpScriptTest, TheDesktopUserIsTheCallerOfSudoWhoOwnsTheCheckout)
{
    if (::geteuid() != 0 || !::getpwnam("nobody") || !::getpwnam("daemon"))
        GTEST_SKIP() << "needs root and the users nobody and daemon";
    char tmpl[] = "/tmp/vezs-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path checkout = tmpl;
    ASSERT_EQ(::chown(tmpl, ::getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)), 0);
    struct Case {
        const char* sudoUser;  // nullptr: not started through sudo
        const char* chosen;
    };
    const Case cases[] = {{"nobody", "nobody"}, {"daemon", "root"}, {"root", "root"}, {nullptr, "root"}};
    const std::string script = std::string(VEZ_SOURCE_DIR) + "/tools/setup.sh";
    for (const Case& c : cases) {
        if (c.sudoUser)
            ::setenv("SUDO_USER", c.sudoUser, 1);
        else
            ::unsetenv("SUDO_USER");
        std::string out;
        const std::string choose = "source \"$1\" && desktop_user \"$2\"";
        EXPECT_EQ(runProgram({"bash", "-c", choose, "choice", script, checkout.string()}, &out), 0);
        EXPECT_EQ(out, std::string(c.chosen) + "\n") << (c.sudoUser ? c.sudoUser : "(no sudo)");
    }
    ::unsetenv("SUDO_USER");
    fs::remove(checkout);
}

// The set-up writes the address and the database password into an existing settings file: a file
// that then holds the password is its owner's alone, whatever mode it had.
TEST(SetUpScriptTest, ASettingsFileHoldingThePasswordEndsTheOwnersAlone)
{
    char tmpl[] = "/tmp/vezs-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const fs::path ini = dir / "vez.ini";
    const std::string script = std::string(VEZ_SOURCE_DIR) + "/tools/setup.sh";
    struct Case {
        const char* what;
        const char* before;
        const char* key;
        const char* value;
        const char* after;
        fs::perms mode;
    };
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms readable = ownerOnly | fs::perms::group_read | fs::perms::others_read;
    const Case cases[] = {
        {"password written", "[Paths]\nLearn=x\n[DBServer]\nAddress=1.2.3.4\n", "Password", "s3 cret",
         "[Paths]\nLearn=x\n[DBServer]\nAddress=1.2.3.4\nPassword=s3 cret\n", ownerOnly},
        {"address written beside a password", "[DBServer]\nPassword=old\nAddress=NOT_SET\n", "Address", "10.0.0.2",
         "[DBServer]\nPassword=old\nAddress=10.0.0.2\n", ownerOnly},
        {"address alone", "[DBServer]\nAddress=NOT_SET\n", "Address", "10.0.0.2", "[DBServer]\nAddress=10.0.0.2\n",
         readable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(ini, std::ios::trunc) << c.before;
        fs::permissions(ini, readable);
        std::string out;
        EXPECT_EQ(runProgram({"bash", "-c", "umask 022 && source \"$1\" && set_db_key \"$2\" \"$3\" \"$4\" 1", "set",
                              script, ini.string(), c.key, c.value},
                             &out),
                  0)
            << out;
        EXPECT_EQ(readServerFile(ini), c.after);
        EXPECT_EQ(fs::status(ini).permissions(), c.mode);
        EXPECT_FALSE(fs::exists(dir / "vez.ini.new"));
    }
    fs::remove_all(dir);
}
