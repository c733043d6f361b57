#include "data/ServerTime.h"

#include "data/DbConnection.h"

#include <mysql++.h>

#include <ctime>
#include <utility>

namespace {

std::function<std::int64_t()>& localClock()
{
    static std::function<std::int64_t()> clock;
    return clock;
}

}  // namespace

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
