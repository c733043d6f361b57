#pragma once

// The database server's clock.

#include <cstdint>
#include <functional>

// The server's current time in Unix seconds, asked on the global connection without a ping.
// When the query fails (one "Error: " line) or gives no row: the local clock. Never throws.
std::int64_t getServerTime();
// The same; answered tells whether the time is the server's.
std::int64_t getServerTime(bool& answered);

// The local clock the fallback reads; tests replace it (an empty function puts the system clock
// back).
std::int64_t localClockNow();
void setLocalClock(std::function<std::int64_t()> clock);

// While one lives, the server's clock is asked once, at the first reading, and later readings add
// the time elapsed here since: the work of one wait (a ticket's start) sends one read of the clock,
// not one per use. Scopes may nest; the outermost counts.
class CServerClockScope {
public:
    CServerClockScope();
    ~CServerClockScope();
    CServerClockScope(const CServerClockScope&) = delete;
    CServerClockScope& operator=(const CServerClockScope&) = delete;
};
