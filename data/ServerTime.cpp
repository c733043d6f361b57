/*
 * Returns the database server's clock in Unix seconds from one query, or the local clock when the
 * query throws or gives no usable value. One mutex guards a process-wide record that lets nested
 * clock scopes share a single server reading. The outermost scope's constructor and destructor
 * clear that reading. The first answered reading inside a scope fills it, and later readings
 * return it plus the whole seconds the steady clock has counted since. Tests swap the local clock
 * through a stored function.
 */
#include "data/ServerTime.h"

#include "data/DbConnection.h"

#include <mysql++.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>

namespace {

// Held in a function-local static; while it is empty, localClockNow reads std::time.
std::function<std::int64_t()>& localClock()
{
    static std::function<std::int64_t()> clock;
    return clock;
}

// The reading a clock scope keeps (the start's work may read it on its worker).
struct ScopedServerReading {
    std::mutex lock;
    int depth = 0;
    bool have = false;
    std::int64_t server = 0;
    std::chrono::steady_clock::time_point at;
};

ScopedServerReading& scopedReading()
{
    static ScopedServerReading reading;
    return reading;
}

std::int64_t readServerClock(bool& answered)
{
    answered = false;
    try {
        mysqlpp::Query q = dbConnection().query("select unix_timestamp(now());");
        mysqlpp::StoreQueryResult r = q.store();
        if (r.num_rows() == 0 || r[0][0].is_null())
            return localClockNow();
        answered = true;
        return static_cast<std::int64_t>(r[0][0]);
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        return localClockNow();
    }
}

}  // namespace

CServerClockScope::CServerClockScope()
{
    ScopedServerReading& s = scopedReading();
    std::lock_guard<std::mutex> hold(s.lock);
    // Only the outermost scope clears the reading, so inner scopes reuse it.
    if (s.depth++ == 0)
        s.have = false;
}

CServerClockScope::~CServerClockScope()
{
    ScopedServerReading& s = scopedReading();
    std::lock_guard<std::mutex> hold(s.lock);
    if (--s.depth == 0)
        s.have = false;
}

std::int64_t localClockNow()
{
    if (localClock())
        return localClock()();
    return static_cast<std::int64_t>(std::time(nullptr));
}

void setLocalClock(std::function<std::int64_t()> clock)
{
    localClock() = std::move(clock);
}

std::int64_t getServerTime()
{
    bool answered = false;
    return getServerTime(answered);
}

std::int64_t getServerTime(bool& answered)
{
    ScopedServerReading& s = scopedReading();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.depth > 0 && s.have) {
            answered = true;
            // Whole seconds, truncated: a reading of 1000 taken 2.7 s ago gives 1002.
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - s.at);
            return s.server + elapsed.count();
        }
    }
    // Taken before the query, so later readings count from the moment of asking.
    const auto asked = std::chrono::steady_clock::now();
    const std::int64_t now = readServerClock(answered);
    // The lock is not held over the round trip, so the depth is checked again here.
    std::lock_guard<std::mutex> hold(s.lock);
    // a reading the server gave serves the scope; the local clock's stand-in does not
    if (s.depth > 0 && answered) {
        s.have = true;
        s.server = now;
        s.at = asked;
    }
    return now;
}
