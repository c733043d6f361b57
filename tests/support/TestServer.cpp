/*
 * A process-wide TestServer is created on first use. It gives each test program its own data
 * folder inside a fresh temporary folder, copied under a file lock from a shared template that is
 * rebuilt when its stamp changes. The server is started and stopped through the controller
 * program, and the command-line client runs administrator SQL; both go through runProgram's
 * fork/exec helper. DbTest builds on the instance: each suite gets a reset database and a
 * connected global connection, and each test gets default data hooks and a reconnect if the
 * connection is dead. runWithEveryCut uses the round-trip observer and killThread to break every
 * round trip of a function in turn. CerrCapture swaps the buffer of std::cerr while it lives.
 */
#include "support/ServerFolder.h"
#include "support/TestServer.h"

#include "data/DataHooks.h"
#include "data/DbConnection.h"
#include "platform/core/Globals.h"

#include <mysql++.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <pwd.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vez::test {

namespace {

const std::string kController = std::string(VEZ_BIN_DIR) + "/vezdm_mysql";
const std::string kSqlDir = std::string(VEZ_SOURCE_DIR) + "/sql";

// The socket is closed before the port is returned, so another process can take the port before
// the server binds it, which is one reason start retries.
int freePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

std::string testPassword()
{
    const char* p = std::getenv("VEZDM_PASSWORD");
    return p ? p : "fendak";
}

// What the data folder is made from: the controller and the database sources.
std::string templateStamp()
{
    // The controller comes first and the .sql files follow, sorted because directory order is
    // unspecified. Each file's name and contents feed the hash, so any edit, addition or removal
    // changes the stamp.
    std::ostringstream all;
    std::vector<fs::path> files = {kController};
    for (const auto& e : fs::directory_iterator(kSqlDir))
        if (e.path().extension() == ".sql")
            files.push_back(e.path());
    std::sort(files.begin() + 1, files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        all << f.filename().string() << '\n' << in.rdbuf() << '\n';
    }
    return std::to_string(std::hash<std::string>()(all.str()));
}

}  // namespace

std::string adminUser()
{
    // Gives the account name of the effective user, or "root" when no entry exists.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "root";
}

int runProgram(const std::vector<std::string>& argv, std::string* out, const std::string& stdinText)
{
    int inPipe[2], outPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = ::fork();
    // Runs in the child; if exec fails, the child exits with 127.
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(outPipe[1], 2);
        // dup2 clears close-on-exec on 0-2 only; the originals close at exec, so a server that the
        // program leaves running holds no end of our pipes
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    // the controller's output is small; write all input first, then read
    size_t off = 0;
    // A write error stops feeding input; closing the pipe then gives the program end of file.
    while (off < stdinText.size()) {
        ssize_t n = ::write(inPipe[1], stdinText.data() + off, stdinText.size() - off);
        if (n <= 0)
            break;
        off += static_cast<size_t>(n);
    }
    ::close(inPipe[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Reads until end of file, which comes once the child has exited and no process it left holds
    // the pipe.
    while ((n = ::read(outPipe[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    ::close(outPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out)
        *out = text;
    // Gives -1 when the pipes cannot be made or when the program ends by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TestServer::TestServer()
{
    char tmpl[] = "/tmp/vezt-XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("cannot make a temporary folder");
    // Puts the server folder one level inside the mkdtemp folder, which the destructor removes
    // whole.
    base_ = std::string(tmpl) + "/srv";
    socket_ = base_ + "/run/mysqld.sock";
    ::setenv("VEZDM_THROWAWAY", "1", 1);
    makeServerFolder(base_);
    start();
}

// Every server of a build starts from a copy of one initialised data folder: an init costs several
// server starts, and ctest runs each suite in a program of its own. The copy is remade when the
// controller or the database sources change.
void makeServerFolder(const std::string& base_)
{
    // the copy is a test server's folder: started without durability, as it was made
    ::setenv("VEZDM_THROWAWAY", "1", 1);
    const fs::path tmplRoot = fs::path(VEZ_BIN_DIR).parent_path() / "test-server-template";
    const fs::path tmplData = tmplRoot / "data";
    const fs::path stampFile = tmplRoot / "stamp";
    std::error_code ec;
    fs::create_directories(tmplRoot, ec);
    const std::string lockPath = (tmplRoot / "lock").string();
    // flock serialises test programs that ctest runs in parallel; Unlock closes the descriptor,
    // and with it the lock, on every exit, including a throw.
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock " + lockPath);
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};

    const std::string stamp = templateStamp();
    std::string have;
    // With no stamp file, have stays empty and so differs from the stamp.
    std::ifstream(stampFile) >> have;
    if (have != stamp || !fs::exists(tmplData / "mysql")) {
        // The stamp goes first, so a rebuild interrupted midway is never taken as valid.
        fs::remove(stampFile, ec);
        fs::remove_all(tmplData, ec);
        // init outside the build tree: the socket path must stay short
        char made[] = "/tmp/vezt-tmpl-XXXXXX";
        if (!::mkdtemp(made))
            throw std::runtime_error("cannot make a temporary folder");
        const std::string initBase = std::string(made) + "/srv";
        std::string out;
        const int rc = runProgram({kController, "init", initBase, kSqlDir}, &out);
        // Copies only after a successful init; the temporary init folder is removed either way
        // before any throw.
        if (rc == 0)
            fs::copy(initBase + "/data", tmplData, fs::copy_options::recursive, ec);
        fs::remove_all(made);
        if (rc != 0)
            throw std::runtime_error("test server init failed:\n" + out);
        if (ec)
            throw std::runtime_error("cannot copy the test server's data folder: " + ec.message());
        // The stamp is written last, only after a complete copy.
        std::ofstream(stampFile) << stamp << '\n';
    }
    fs::create_directories(base_);
    fs::copy(tmplData, base_ + "/data", fs::copy_options::recursive, ec);
    if (ec)
        throw std::runtime_error("cannot copy the test server's data folder: " + ec.message());
    // Leaves only the owner's permissions on the copied folder.
    fs::permissions(base_ + "/data", fs::perms::owner_all, ec);
}

TestServer::~TestServer()
{
    // The global connection is closed before the server it uses is stopped.
    dbConnection().close();
    stop();
    std::error_code ec;
    fs::remove_all(fs::path(base_).parent_path(), ec);
}

TestServer& TestServer::instance()
{
    // As a function-local static it is made on the first call and destroyed at program exit, which
    // stops the server.
    static TestServer server;
    return server;
}

void TestServer::stop()
{
    if (!running_)
        return;
    runProgram({kController, "stop", base_});
    running_ = false;
}

void TestServer::start()
{
    if (running_)
        return;
    std::string out;
    // Up to three tries. The first reuses a port already chosen, so connections and proxies aimed
    // at it stay valid after a restart; later tries take a new port. out keeps the last try's
    // output.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (port_ == 0 || attempt > 0)
            port_ = freePort();
        if (runProgram({kController, "start", base_, std::to_string(port_)}, &out) == 0) {
            running_ = true;
            return;
        }
    }
    throw std::runtime_error("test server start failed:\n" + out);
}

void TestServer::adminSql(const std::string& statements)
{
    std::string out;
    // The client connects through the socket as the system user, reads the statements from stdin
    // and uses the database's character set.
    int rc = runProgram({"mariadb", "--no-defaults", "--protocol=socket", "--socket=" + socket_, "--user=" + adminUser(),
                         "--default-character-set=cp1251"},
                        &out, statements);
    if (rc != 0)
        throw std::runtime_error("admin statements failed: " + out);
}

void TestServer::resetDatabase()
{
    std::ostringstream sql;
    // Recreates the database, then appends schema.sql and first_rows.sql in that order.
    sql << "DROP DATABASE IF EXISTS vezdm_db;\nCREATE DATABASE vezdm_db CHARACTER SET cp1251;\nUSE vezdm_db;\n";
    for (const char* name : {"schema.sql", "first_rows.sql"}) {
        std::ifstream in(kSqlDir + "/" + name, std::ios::binary);
        sql << in.rdbuf() << "\n";
    }
    adminSql(sql.str());
}

void TestServer::connectGlobal(int port)
{
    // Disconnects first so that the new settings apply on the next connect.
    disconnectDb(dbConnection());
    CDBServerRec rec;
    rec.database = "vezdm_db";
    rec.user = "rlpht";
    rec.password = testPassword();
    rec.server = "127.0.0.1";
    rec.port = port != 0 ? port : port_;
    setDbSettings(rec);
    if (connectDb(dbConnection()) != 0)
        throw std::runtime_error("cannot connect to the test server");
}

void TestServer::killThread(unsigned long thread)
{
    // The KILL is sent from a separate connection.
    auto by = secondConnection();
    const std::string id = std::to_string(thread);
    by->query("KILL " + id).execute();
    // Polls every 10 ms for up to a minute; on timeout it records a non-fatal test failure instead
    // of throwing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        mysqlpp::StoreQueryResult r =
            by->query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id).store();
        if (static_cast<long long>(r[0][0]) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "thread " << id << " still runs";
}

std::unique_ptr<mysqlpp::Connection> TestServer::secondConnection()
{
    auto c = std::make_unique<mysqlpp::Connection>(true);
    c->set_option(new mysqlpp::SetCharsetNameOption("cp1251"));
    c->connect("vezdm_db", "127.0.0.1", "rlpht", testPassword().c_str(), static_cast<unsigned>(port_));
    return c;
}

int runWithEveryCut(const std::function<int()>& fn, const std::function<void(int cut, int rc)>& check,
                    const std::function<void()>& before)
{
    // Cut points are numbered from 1. For a function with 3 round trips, cuts 1 to 3 each kill a
    // trip; run 4 makes no fourth trip, so check gets cut 0 and the result is 3.
    for (int cut = 1;; ++cut) {
        if (before)
            before();
        int trips = 0;
        bool killed = false;
        // Counts every round trip; on the cut-th it kills the server thread before that trip goes
        // out.
        dbConnection().setRoundTripObserver([&](const char*) {
            if (++trips == cut) {
                killed = true;
                TestServer::instance().killThread(dbConnection().serverThreadId());
            }
        });
        int rc = 0;
        {
            CerrCapture quiet;
            rc = fn();
        }
        // The observer is removed before the ping, so the ping is neither counted nor killed.
        dbConnection().setRoundTripObserver(nullptr);
        dbConnection().ping();
        check(killed ? cut : 0, rc);
        if (!killed)
            return cut - 1;
    }
}

void DbTest::SetUpTestSuite()
{
    TestServer& s = TestServer::instance();
    s.start();
    s.resetDatabase();
    s.connectGlobal();
}

void DbTest::SetUp()
{
    // Default hooks keep one test's hooks, such as CheckCount's, from reaching the next test.
    resetDataHooks();
    TestServer& s = TestServer::instance();
    // A previous test may have stopped the server.
    if (!s.running())
        s.start();
    // Reconnects only when the ping fails, for instance after a kill or a proxy cut.
    if (!dbConnection().ping())
        s.connectGlobal();
}

void DbTest::TearDown()
{
    resetDataHooks();
}

struct CerrCapture::Impl {
    std::ostringstream buffer;
    std::streambuf* old = nullptr;
};

CerrCapture::CerrCapture() : impl_(std::make_unique<Impl>())
{
    // Keeps the previous buffer so the destructor can restore it; nested captures must end in
    // reverse order.
    impl_->old = std::cerr.rdbuf(impl_->buffer.rdbuf());
}

CerrCapture::~CerrCapture()
{
    std::cerr.rdbuf(impl_->old);
}

std::string CerrCapture::text() const
{
    return impl_->buffer.str();
}

int CerrCapture::errorLines() const
{
    std::istringstream in(impl_->buffer.str());
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.rfind("Error: ", 0) == 0)
            ++n;
    return n;
}

}  // namespace vez::test
