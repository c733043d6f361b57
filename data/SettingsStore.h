#pragma once

// The settings store over keyvalue_rec: typed reads and writes of text values under fixed keys,
// shared by every workstation on the database, and the per-day attempt counters kept in the same
// table under "<Pupil_ID>:<ticket id>" keys (the only keys with a colon).
//
// Every read reloads the whole table into a program-wide cache first, so a change written at one
// workstation is seen by the next read at every other. Numbers are written and read without the
// locale.

#include <cstdint>
#include <string>

// Reads (none reports an error; an absent key reads 0, false, 0 or empty).
// The leading decimal integer ("12abc" 12, "3.7" 3, " 7" 7); 0 when the text has none.
int getKeyInt(const std::string& key);
// True exactly for "true" and "1".
bool getKeyBool(const std::string& key);
// The leading decimal floating-point number; 0 when the text has none.
double getKeyDouble(const std::string& key);
std::string getKeyString(const std::string& key);
// The key is in the cache after the reload.
bool hasKey(const std::string& key);

// Writes, at once; 0, or 10 on a database error.
int setKeyString(const std::string& value, const std::string& key);
int setKeyInt(int value, const std::string& key);
// Written as "%f" would in the C locale: fixed point, six decimals ("0.500000").
int setKeyDouble(double value, const std::string& key);
// Inserts the pair, or updates the row of that key.
int upsertKeyValue(const std::string& key, const std::string& value);

// While one lives on the stack, the reads above reload the table once, at the first of them, and
// the others look at what it read: a data function that reads several keys holds one, so it
// sends one statement, not one per key. Scopes may nest; the outermost counts.
class CKeyValueReadScope {
public:
    CKeyValueReadScope();
    ~CKeyValueReadScope();
    CKeyValueReadScope(const CKeyValueReadScope&) = delete;
    CKeyValueReadScope& operator=(const CKeyValueReadScope&) = delete;
};

// Replaces the cache with the table's rows: 0; 30 when the table has no rows; 10 on a database
// error (the cache is kept).
int loadKeyValues();

// Deletes every per-day counter and empties the cache (kept on a database error).
void deleteDailyCounters();

// Start of the newest session not marked deleted; 0 when there is none or on a database error.
std::int64_t getLastSessionStart();

// Deletes the per-day counters when the server's day is later than the day of the newest session
// start or of the last reset, whichever is later, and records the time of that reset.
void resetDailyCountersIfNewDay();

// The key under which the time (Unix seconds) of the last counter reset is kept.
inline constexpr char kDailyResetTimeKey[] = "daily_reset_time";

// The per-day counter key of a student and a ticket: "12:305".
std::string dailyCounterKey(int pupilId, int ticketId);
