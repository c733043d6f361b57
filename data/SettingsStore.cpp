#include "data/SettingsStore.h"
#include "platform/core/TextFormat.h"

#include "data/DataCall.h"
#include "data/ServerTime.h"
#include "platform/core/Cp1251.h"

#include <mysql++.h>

#include <charconv>
#include <climits>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

// Keys compare as the table's unique index does: case-blind, trailing blanks ignored.
struct KeyLess {
    static std::string_view trimmed(std::string_view key)
    {
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        return key;
    }
    bool operator()(const std::string& a, const std::string& b) const
    {
        return cp1251CompareNoCase(trimmed(a), trimmed(b)) < 0;
    }
};

using KeyValues = std::map<std::string, std::string, KeyLess>;

// Key text -> value text. Mirrors the table as of the last successful reload.
KeyValues& cache()
{
    static KeyValues values;
    return values;
}

std::string decimal(long long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading blanks skipped and one '+' taken off, for from_chars, which reads neither.
std::string_view numberStart(std::string_view text)
{
    while (!text.empty() && isCSpace(text.front()))
        text.remove_prefix(1);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    return text;
}

double parseLeadingDouble(std::string_view text)
{
    text = numberStart(text);
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc())
        return 0;
    return value;
}

// The cache and the scope's state: a start's work done aside reads settings on its worker while
// the windows' thread may look too. Held only around the map, never over a round trip.
std::mutex& cacheLock()
{
    static std::mutex m;
    return m;
}

int readScopeDepth = 0;
bool readInScope = false;

// Reloads the cache unless a read scope has reloaded it already.
void reloadForRead()
{
    {
        std::lock_guard<std::mutex> hold(cacheLock());
        if (readScopeDepth > 0 && readInScope)
            return;
    }
    loadKeyValues();
    // a look from a thread the connection is not lent to read nothing: the scope is not served yet
    const bool tried = !connectionLentAway();
    std::lock_guard<std::mutex> hold(cacheLock());
    readInScope = readScopeDepth > 0 && tried;
}

// The cached value after a reload; nothing for an absent key.
std::optional<std::string> lookUp(const std::string& key)
{
    reloadForRead();
    std::lock_guard<std::mutex> hold(cacheLock());
    const auto& values = cache();
    const auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

bool isCounterKey(const std::string& key)
{
    return key.find(':') != std::string::npos;
}

int deleteCounters()
{
    return storeCall([] {
        execStatement("DELETE FROM keyvalue_rec WHERE key_name LIKE '%:%';");
        // the cache keeps mirroring the table: a read scope's later reads find the other keys
        std::lock_guard<std::mutex> hold(cacheLock());
        for (auto it = cache().begin(); it != cache().end();)
            it = isCounterKey(it->first) ? cache().erase(it) : std::next(it);
        return int(RC_OK);
    });
}

}  // namespace

int loadKeyValues()
{
    return storeCall([] {
        mysqlpp::StoreQueryResult rows = dbConnection().query("SELECT * FROM keyvalue_rec;").store();
        KeyValues fresh;
        for (const mysqlpp::Row& row : rows) {
            const mysqlpp::String& value = row["value"];
            fresh[std::string(row["key_name"].data(), row["key_name"].length())] =
                value.is_null() ? std::string() : std::string(value.data(), value.length());
        }
        // Replaced, not merged: rows deleted at another workstation must not linger here.
        std::lock_guard<std::mutex> hold(cacheLock());
        cache() = std::move(fresh);
        return int(rows.num_rows() == 0 ? RC_NOT_FOUND : RC_OK);
    });
}

CKeyValueReadScope::CKeyValueReadScope()
{
    std::lock_guard<std::mutex> hold(cacheLock());
    if (readScopeDepth++ == 0)
        readInScope = false;
}

CKeyValueReadScope::~CKeyValueReadScope()
{
    std::lock_guard<std::mutex> hold(cacheLock());
    if (--readScopeDepth == 0)
        readInScope = false;
}

int getKeyInt(const std::string& key)
{
    const std::optional<std::string> value = lookUp(key);
    return value ? atoiSaturated(*value) : 0;
}

bool getKeyBool(const std::string& key)
{
    const std::optional<std::string> value = lookUp(key);
    return value && (*value == "true" || *value == "1");
}

double getKeyDouble(const std::string& key)
{
    const std::optional<std::string> value = lookUp(key);
    return value ? parseLeadingDouble(*value) : 0.0;
}

std::string getKeyString(const std::string& key)
{
    const std::optional<std::string> value = lookUp(key);
    return value ? *value : std::string();
}

bool hasKey(const std::string& key)
{
    return lookUp(key).has_value();
}

int upsertKeyValue(const std::string& key, const std::string& value)
{
    return storeCall([&] {
        const std::string k = sqlQuoted(key);
        const std::string v = sqlQuoted(value);
        execStatement("INSERT INTO keyvalue_rec (key_name, value) VALUES (" + k + ", " + v +
                      ") ON DUPLICATE KEY UPDATE key_name = " + k + ", value = " + v + ";");
        // a read scope's later reads see what was written (outside one every read reloads)
        std::lock_guard<std::mutex> hold(cacheLock());
        if (readScopeDepth > 0)
            cache()[key] = value;
        return int(RC_OK);
    });
}

int setKeyString(const std::string& value, const std::string& key)
{
    return upsertKeyValue(key, value);
}

int setKeyInt(int value, const std::string& key)
{
    return upsertKeyValue(key, decimal(value));
}

int setKeyDouble(double value, const std::string& key)
{
    char buf[400];  // the largest double in fixed notation with six decimals fits
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return upsertKeyValue(key, "0.000000");
    return upsertKeyValue(key, std::string(buf, r.ptr));
}

void deleteDailyCounters()
{
    deleteCounters();
}

std::int64_t getLastSessionStart()
{
    std::int64_t start = 0;
    storeCall([&] {
        mysqlpp::StoreQueryResult rows =
            dbConnection()
                .query("SELECT tnach FROM time_rec WHERE is_deleted=0 ORDER BY tnach DESC LIMIT 1;")
                .store();
        if (rows.num_rows() > 0)
            start = static_cast<std::int64_t>(rows[0]["tnach"]);
        return int(RC_OK);
    });
    return start;
}

void resetDailyCountersIfNewDay()
{
    std::int64_t last = getLastSessionStart();
    // Without the time of the last reset, every ticket-list opening after midnight would delete
    // the counters again until a session of the new day starts.
    const std::int64_t lastReset =
        atollSaturated(getKeyString(kDailyResetTimeKey));
    if (lastReset > last)
        last = lastReset;
    const std::int64_t now = getServerTime();

    const std::time_t lastTime = static_cast<std::time_t>(last);
    const std::time_t nowTime = static_cast<std::time_t>(now);
    std::tm lastTm{};
    std::tm nowTm{};
    if (!localtime_r(&lastTime, &lastTm) || !localtime_r(&nowTime, &nowTm))
        return;
    if (nowTm.tm_yday > lastTm.tm_yday || nowTm.tm_year > lastTm.tm_year) {
        if (deleteCounters() == RC_OK)
            upsertKeyValue(kDailyResetTimeKey, decimal(now));
    }
}

std::string dailyCounterKey(int pupilId, int ticketId)
{
    return decimal(pupilId) + ":" + decimal(ticketId);
}
