/*
 * Keeps one process-wide record, under a mutex, of whether the global connection is lent and to
 * which thread. A lending marks it lent with no borrower. The worker's Borrower then runs the
 * client library's per-thread start and records its own thread id, and clears that id before the
 * per-thread end. While the connection is lent, connectionLentAway is true on every thread but the
 * recorded one, so between the lending and the borrower's arrival the lender is shut out too.
 */
#include "data/ConnectionLending.h"

#include <mysql++.h>

#include <mutex>
#include <stdexcept>

namespace {

struct LendingState {
    std::mutex lock;
    bool lent = false;
    std::thread::id borrower;  // default id: nobody
};

LendingState& state()
{
    // A function-local static is built once, on first use, even when several threads reach it
    // together.
    static LendingState s;
    return s;
}

}  // namespace

CConnectionLending::CConnectionLending()
{
    LendingState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.lent)
        throw std::logic_error("the connection is lent already");
    s.lent = true;
    s.borrower = std::thread::id();
}

CConnectionLending::~CConnectionLending()
{
    LendingState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.lent = false;
    s.borrower = std::thread::id();
}

CConnectionLending::Borrower::Borrower(CConnectionLending&)
{
    mysqlpp::Connection::thread_start();
    LendingState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.borrower = std::this_thread::get_id();
}

CConnectionLending::Borrower::~Borrower()
{
    {
        LendingState& s = state();
        std::lock_guard<std::mutex> hold(s.lock);
        s.borrower = std::thread::id();
    }
    mysqlpp::Connection::thread_end();
}

bool connectionLentAway()
{
    LendingState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.lent && s.borrower != std::this_thread::get_id();
}

bool connectionLent()
{
    LendingState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.lent;
}
