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
    // already holds a database. The server runs with the settings of a test server (quick to
    // fill, not durable) until useProgramSettings.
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
    // A buffer pool that holds the generated tables, so warm runs read memory, not disk.
    void growBufferPool() const;

    // From now on the server runs as the program's controller runs it for a centre: its own
    // settings (durable, the default buffer pool, a dump of it kept over a restart).
    void useProgramSettings();
    // Stops the server and starts it again, its buffer pool's dump removed first: nothing of the
    // data is in memory, as on the first wait after the server came up. The global connection is
    // made anew.
    void restartCold();
    bool programSettings() const { return programSettings_; }

    // The optimiser's statistics of the database's tables as if taken while they were small (a
    // bank built in a day, a database restored from an archive); restoreStatistics puts back the
    // ones they had, and a later run puts them back should this one have been stopped meanwhile.
    // Both take effect as the tables are opened next (after a restart at the latest).
    void makeStatisticsStale() const;
    void restoreStatistics() const;

    // The server's log of statements, in its table mysql.general_log (which the program's account
    // may then read): on, emptied first, or off.
    void logStatements(bool on) const;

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
    bool programSettings_ = false;
    std::mutex controlling_;  // held while the controller makes or starts the server
    std::atomic<bool> placed_{false};  // base_ and tempRoot_ are set
    std::atomic<bool> running_{false};
    mutable std::atomic<bool> stoppable_{false};
    struct sigaction previousInterrupt_ {};
    std::thread watcher_;
};
