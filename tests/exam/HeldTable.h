#pragma once

// Another workstation holds a table (LOCK TABLES ... WRITE on a link of its own) from the
// constructor until released, 8 s at most.

#include "support/TestServer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace examtest {

class HeldTable {
public:
    explicit HeldTable(std::string table)
    {
        m_thread = std::thread([this, table = std::move(table)] {
            std::unique_ptr<mysqlpp::Connection> link = vez::test::TestServer::instance().secondConnection();
            link->query("LOCK TABLES " + table + " WRITE").execute();
            m_locked = true;
            for (int i = 0; i < 80 && !m_release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            link->query("UNLOCK TABLES").execute();
        });
        while (!m_locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~HeldTable()
    {
        m_release = true;
        m_thread.join();
    }
    HeldTable(const HeldTable&) = delete;
    HeldTable& operator=(const HeldTable&) = delete;

    void release() { m_release = true; }

private:
    std::atomic<bool> m_locked{false}, m_release{false};
    std::thread m_thread;
};

}  // namespace examtest
