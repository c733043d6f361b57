#pragma once

// The benchmark's own database server, made and run by the program's server controller.

#include <string>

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

private:
    // Runs statements as the server's administrator; false when they fail.
    bool adminSql(const std::string& statements) const;

    std::string base_;
    std::string tempRoot_;
    int port_ = 0;
    bool reused_ = false;
    bool running_ = false;
};
