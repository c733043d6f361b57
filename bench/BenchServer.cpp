/*
 * Runs a private database server for the benchmark by forking the program's controller executable,
 * and sends administrator SQL to the mariadb client through a pipe. The constructor installs a
 * SIGINT handler that writes to a pipe read by a watcher thread; unless stoppable work takes the
 * first Ctrl+C, the watcher stops the server under controlling_ and ends the process with 130.
 * start picks the folder, makes a database when none exists and starts the server on a free
 * loopback port; restartCold restarts it and connectGlobal points the process's global connection
 * at it. shutDown undoes all of this and serves both the destructor and a failed constructor.
 */
#include "bench/BenchServer.h"

#include "data/DataHooks.h"
#include "data/DbConnection.h"

#include <arpa/inet.h>
#include <pwd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Ctrl+C: counted, and told to the server's watcher thread through a pipe (all a signal handler
// may do safely).
volatile std::sig_atomic_t g_interrupts = 0;
// [0] is read by the watcher, [1] is written by the handler and by shutDown ('q' ends the
// watcher); -1 means closed, which the handler checks before writing.
int g_wake[2] = {-1, -1};

extern "C" void onInterrupt(int)
{
    g_interrupts = g_interrupts + 1;
    const char c = 'i';
    if (g_wake[1] >= 0)
        (void)!::write(g_wake[1], &c, 1);
}

const std::string kController = std::string(VEZ_BIN_DIR) + "/vezdm_mysql";
const std::string kSqlDir = std::string(VEZ_BIN_DIR) + "/sql";

// Binding to port 0 (a{} leaves sin_port zero) lets the kernel choose an unused loopback port,
// read back by getsockname; the socket is closed before the server binds, so the port can be taken
// meanwhile, which is why start retries with a new one.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Runs the controller with an argument list; its output goes to our standard error.
bool control(const std::vector<std::string>& args)
{
    // The child sends its stdout to stderr and execs the controller, exiting 127 if exec fails;
    // the result is true only for a normal exit with status 0.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(2, 1);
        std::vector<char*> argv{const_cast<char*>(kController.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

BenchServer::BenchServer(std::string dir)
{
    // Ctrl+C must not leave the server running without its program (a later run could not start
    // it): from here on the watcher stops it
    g_interrupts = 0;
    // The pipe must exist before the watcher starts reading g_wake[0] and before the handler can
    // write to it.
    if (::pipe(g_wake) != 0)
        throw std::runtime_error("cannot make a pipe");
    watcher_ = std::thread([this] { watchInterrupts(); });
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInterrupt_);
    // A constructor that throws gets no destructor call, so shutDown here stops any server already
    // started and joins the watcher.
    try {
        start(std::move(dir));
    } catch (...) {
        shutDown();
        throw;
    }
}

void BenchServer::start(std::string dir)
{
    if (dir.empty()) {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
        char tmpl[] = "/tmp/vezbench-XXXXXX";
        if (!::mkdtemp(tmpl))
            throw std::runtime_error("cannot make a temporary folder");
        tempRoot_ = tmpl;
        base_ = tempRoot_ + "/MySQL_Server";
    } else {
        base_ = (fs::absolute(dir).lexically_normal() / "MySQL_Server").string();
    }
    // Set only after base_ and tempRoot_, so a watcher that sees it can rely on them; before that
    // it just exits.
    placed_ = true;
    // A data/vezdm_db folder left by an earlier run means the init step is skipped.
    reused_ = fs::exists(fs::path(base_) / "data" / "vezdm_db");
    // the benchmark's data can always be generated again: durability is traded for speed
    ::setenv("VEZDM_THROWAWAY", "1", 1);
    {
        // a Ctrl+C meanwhile stops the server once the controller is done
        std::lock_guard<std::mutex> lock(controlling_);
        if (!reused_) {
            if (!control({"init", base_, kSqlDir}))
                throw std::runtime_error("the server controller could not make " + base_);
        }
        // Each attempt takes a fresh port; the loop ends at the first success, on Ctrl+C, or after
        // three tries.
        for (int attempt = 0; attempt < 3 && !running_ && !g_interrupts; ++attempt) {
            port_ = freePort();
            running_ = control({"start", base_, std::to_string(port_)});
        }
    }
    if (!running_)
        throw std::runtime_error("the server controller could not start " + base_);
    // When stoppable work let a first Ctrl+C through, the interrupt is reported here; otherwise
    // the watcher, waiting for the lock, stops the server and ends the process.
    if (g_interrupts)
        throw std::runtime_error("stopped by the user");
}

// 536870912 bytes is 512 MiB; failure only warns, since generation still works with the smaller
// log.
void BenchServer::growRedoLog() const
{
    // a redo log that takes the generated question documents (gigabytes at scale 1) without a
    // checkpoint every few megabytes; making its file takes seconds
    if (!adminSql("SET GLOBAL innodb_log_file_size = 536870912;\n"))
        std::fprintf(stderr, "vez_bench: the redo log keeps its size; generating takes longer\n");
}

void BenchServer::growBufferPool() const
{
    // 1073741824 bytes is 1 GiB; as with the redo log, failure only warns.
    if (!adminSql("SET GLOBAL innodb_buffer_pool_size = 1073741824;\n"))
        std::fprintf(stderr, "vez_bench: the buffer pool keeps its size; times include disk reads\n");
}

void BenchServer::useProgramSettings()
{
    // Only the first call restarts the server; later calls do nothing.
    if (programSettings_)
        return;
    programSettings_ = true;
    restartCold();
}

void BenchServer::restartCold()
{
    // Closed before the stop so the global connection is not left on a server that has gone.
    dbConnection().close();
    std::lock_guard<std::mutex> lock(controlling_);
    if (running_ && !control({"stop", base_}))
        throw std::runtime_error("the server controller could not stop " + base_);
    running_ = false;
    std::error_code ec;
    // Without the saved dump the server cannot reload the pool at start; the error code absorbs a
    // missing file.
    fs::remove(fs::path(base_) / "data" / "ib_buffer_pool", ec);
    // The environment is inherited by the forked controller, so this chooses which settings the
    // next start gets.
    if (programSettings_)
        ::unsetenv("VEZDM_THROWAWAY");
    else
        ::setenv("VEZDM_THROWAWAY", "1", 1);
    running_ = control({"start", base_, std::to_string(port_)});
    if (!running_)
        throw std::runtime_error("the server controller could not start " + base_ + " again");
    if (g_interrupts)
        throw std::runtime_error("stopped by the user");
    connectGlobal();
}

namespace {

// The saved statistics live in a database of their own beside the centre's.
const char* const kSavedStatistics = "vez_bench_saved_statistics";

}  // namespace

void BenchServer::makeStatisticsStale() const
{
    // Puts back any copy left by an earlier stopped run first, so the copy taken next holds the
    // real statistics and CREATE DATABASE does not meet an existing one. Example: a table of 5000
    // rows is recorded with 10 and one page; n_diff values are capped at 10, other index values at
    // 1.
    restoreStatistics();
    const std::string saved = kSavedStatistics;
    // taken when each table held ten rows or fewer on a page or two
    const std::string statements =
        "CREATE DATABASE " + saved + ";\n"
        "CREATE TABLE " + saved + ".tables AS SELECT * FROM mysql.innodb_table_stats WHERE database_name = 'vezdm_db';\n"
        "CREATE TABLE " + saved + ".indexes AS SELECT * FROM mysql.innodb_index_stats WHERE database_name = 'vezdm_db';\n"
        "UPDATE mysql.innodb_table_stats SET n_rows = LEAST(n_rows, 10), clustered_index_size = 1, "
        "sum_of_other_index_sizes = 1 WHERE database_name = 'vezdm_db';\n"
        "UPDATE mysql.innodb_index_stats SET stat_value = LEAST(stat_value, IF(stat_name LIKE 'n_diff%', 10, 1)) "
        "WHERE database_name = 'vezdm_db';\n"
        "FLUSH TABLES;\n";
    if (!adminSql(statements))
        throw std::runtime_error("the statistics could not be made stale");
}

void BenchServer::restoreStatistics() const
{
    const std::string saved = kSavedStatistics;
    // The saved database's folder under data marks a pending copy; without it there is nothing to
    // put back.
    if (!fs::exists(fs::path(base_) / "data" / saved))
        return;
    const std::string statements =
        "DELETE FROM mysql.innodb_table_stats WHERE database_name = 'vezdm_db';\n"
        "INSERT INTO mysql.innodb_table_stats SELECT * FROM " + saved + ".tables;\n"
        "DELETE FROM mysql.innodb_index_stats WHERE database_name = 'vezdm_db';\n"
        "INSERT INTO mysql.innodb_index_stats SELECT * FROM " + saved + ".indexes;\n"
        "DROP DATABASE " + saved + ";\n"
        "FLUSH TABLES;\n";
    if (!adminSql(statements))
        throw std::runtime_error("the saved statistics could not be put back");
}

void BenchServer::logStatements(bool on) const
{
    // The log is emptied while switched off, so the table then holds only statements run after it
    // is switched on.
    const std::string statements =
        on ? "GRANT SELECT ON mysql.general_log TO 'rlpht'@'localhost', 'rlpht'@'%';\n"
             "SET GLOBAL general_log = 0;\n"
             "TRUNCATE TABLE mysql.general_log;\n"
             "SET GLOBAL log_output = 'TABLE';\n"
             "SET GLOBAL general_log = 1;\n"
           : "SET GLOBAL general_log = 0;\n";
    if (!adminSql(statements))
        throw std::runtime_error("the server's log of statements could not be switched");
}

bool BenchServer::interrupted()
{
    return g_interrupts != 0;
}

void BenchServer::watchInterrupts()
{
    for (;;) {
        char c = 0;
        // The read blocks until the handler or shutDown writes one byte; EINTR is retried.
        const ssize_t got = ::read(g_wake[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file, an error, or 'q' from shutDown ends the thread.
        if (got != 1 || c == 'q')
            return;
        // Only the first Ctrl+C (count 1) during stoppable work is left to that work; a second one
        // gives count 2 and falls through to the stop.
        if (stoppable_ && g_interrupts == 1)
            continue;
        std::fprintf(stderr, "vez_bench: stopped by the user; stopping the server\n");
        if (!placed_) {
            // before the folder is named: nothing is running yet
            ::_exit(130);
        }
        // (a start cut short may have left its server running)
        std::lock_guard<std::mutex> lock(controlling_);
        std::error_code ec;
        // The pid file catches a start that reported failure but left a server running.
        if (running_ || fs::exists(fs::path(base_) / "run" / "mysqld.pid", ec))
            control({"stop", base_});
        if (!tempRoot_.empty())
            fs::remove_all(tempRoot_, ec);
        ::_exit(130);
    }
}

bool BenchServer::adminSql(const std::string& statements) const
{
    // the server's administrator is the system user who made it, over the socket
    const passwd* pw = ::getpwuid(::geteuid());
    const std::vector<std::string> args{"mariadb", "--no-defaults", "--protocol=socket",
                                        "--socket=" + base_ + "/run/mysqld.sock",
                                        std::string("--user=") + (pw ? pw->pw_name : "root")};
    // The statements reach the client on its stdin; the child closes both pipe ends after dup2 so
    // the client sees end of input once the parent closes the write end.
    int in[2];
    if (::pipe(in) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(2, 1);
        ::close(in[0]);
        ::close(in[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    const bool written = ::write(in[1], statements.data(), statements.size()) == ssize_t(statements.size());
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only when every byte was written and the client exited with status 0.
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

BenchServer::~BenchServer()
{
    shutDown();
}

void BenchServer::shutDown()
{
    dbConnection().close();
    if (running_)
        control({"stop", base_});
    running_ = false;
    if (!tempRoot_.empty()) {
        std::error_code ec;
        fs::remove_all(tempRoot_, ec);
    }
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    if (watcher_.joinable()) {
        const char c = 'q';
        (void)!::write(g_wake[1], &c, 1);
        watcher_.join();
    }
    // Resetting to -1 makes the handler's check skip the write after the pipe is closed.
    for (int& fd : g_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

std::string BenchServer::password() const
{
    const char* p = std::getenv("VEZDM_PASSWORD");
    // Without VEZDM_PASSWORD the built-in value is used.
    return p ? p : "fendak";
}

void BenchServer::connectGlobal()
{
    CDBServerRec rec;
    rec.database = "vezdm_db";
    rec.user = "rlpht";
    rec.password = password();
    rec.server = "127.0.0.1";
    rec.port = port_;
    // this server's settings, whatever server the process connected to before
    CDbSettings::getInstance().valid = false;
    setDbSettings(rec);
    // the controller's start waits for the socket; the port may answer a moment later
    for (int attempt = 0; connectDb(dbConnection()) != 0; ++attempt) {
        if (attempt == 50 || g_interrupts)
            throw std::runtime_error("cannot connect to the benchmark's server");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}
