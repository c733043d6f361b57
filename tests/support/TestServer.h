#pragma once

// A throwaway database server for the tests of one test program: its own data folder, socket and
// loopback port, made from sql/ by the program's own server controller, stopped at exit.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mysqlpp {
class Connection;
}

namespace vez::test {

class TestServer {
public:
    // Starts the server on first use.
    static TestServer& instance();

    int port() const { return port_; }
    const std::string& base() const { return base_; }
    const std::string& socket() const { return socket_; }
    bool running() const { return running_; }

    void stop();
    void start();
    // Drops vezdm_db and creates it anew from sql/.
    void resetDatabase();
    // Runs statements as the server's administrator (through the command-line client).
    void adminSql(const std::string& statements);

    // Points the connection settings at this server (or at another port in front of it, such as a
    // proxy's) and connects the global connection.
    void connectGlobal(int port = 0);
    // Kills a server thread from another connection and waits until the server has ended it (KILL
    // only marks the thread; its locks and unfinished work go when it ends).
    void killThread(unsigned long thread);
    // Another workstation: a separate plain connection as the program's account.
    std::unique_ptr<mysqlpp::Connection> secondConnection();

    ~TestServer();

private:
    TestServer();
    std::string base_;
    std::string socket_;
    int port_ = 0;
    bool running_ = false;
};

// The server's administrator: the system user who made its data folder (known by the socket's peer).
std::string adminUser();

// Runs a program with an argument list (no shell); returns its exit code. Output goes to out.
int runProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               const std::string& stdinText = std::string());

// Runs fn once per round trip it makes to the server, each time with the program's server thread
// killed just before that round trip, and then once more with nothing killed; check sees each
// run's result (cut 0 is the run without a kill). before runs before every run. Returns the number
// of cut points.
int runWithEveryCut(const std::function<int()>& fn, const std::function<void(int cut, int rc)>& check,
                    const std::function<void()>& before = {});

// Fixture of the database tests: a fresh database per test suite, the global connection to it,
// default data hooks before every test.
class DbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
};

// Captures what the standard error stream receives while it lives.
class CerrCapture {
public:
    CerrCapture();
    ~CerrCapture();
    std::string text() const;
    // Lines that begin with "Error: ".
    int errorLines() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vez::test
