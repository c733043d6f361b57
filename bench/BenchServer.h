#pragma once

// The benchmark's own database server, made and run by the program's server controller.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>

class BenchServer {
public:
    // The server folder is MySQL_Server in dir, as in a program folder (so the database export can
    // work on it). dir empty: a temporary folder, removed at the end; else kept, and reused when it
    // already holds a database.
    explicit BenchServer(std::string dir);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // true when the folder held a database from an earlier run
    bool reused() const { return reused_; }
    int port() const { return port_; }
    const std::string& base() const { return base_; }
    // Points the global connection at the server.
    void connectGlobal();
    std::string password() const;
    // A redo log for generating hundreds of megabytes.
    void growRedoLog() const;

    // Ctrl+C while the server lives stops it and ends the program, unless work that checks
    // interrupted() runs (between stoppable(true) and stoppable(false)): that work is asked to
    // stop instead, and a second Ctrl+C ends the program.
    void stoppable(bool on) const { stoppable_ = on; }
    static bool interrupted();

private:
    void start(std::string dir);
    // Stops the server, removes a temporary folder and gives Ctrl+C back.
    void shutDown();
    void watchInterrupts();

    // Runs statements as the server's administrator; false when they fail.
    bool adminSql(const std::string& statements) const;

    std::string base_;
    std::string tempRoot_;
    int port_ = 0;
    bool reused_ = false;
    std::mutex controlling_;  // held while the controller makes or starts the server
    std::atomic<bool> placed_{false};  // base_ and tempRoot_ are set
    std::atomic<bool> running_{false};
    mutable std::atomic<bool> stoppable_{false};
    struct sigaction previousInterrupt_ {};
    std::thread watcher_;
};
