/*
 * Tests the key-value settings kept in keyvalue_rec and cached through loadKeyValues. It covers
 * typed reads of stored text, single-row writes, exact round trips of awkward keys and values, and
 * counters whose keys contain a colon. It also checks reads and writes when another connection
 * deletes rows or the server is gone. DailyResetTest fixes the process zone to judge
 * resetDailyCountersIfNewDay, and the last test counts table reads inside a CKeyValueReadScope.
 * Each test starts with keyvalue_rec and time_rec emptied, the server clock at its default and the
 * cache reloaded.
 */
#include "data/DataCall.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

namespace {

// Counts rows straight from the table, bypassing the cache; the where text is raw SQL, so "1"
// counts every row.
int countSettingsRows(const std::string& where)
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT COUNT(*) FROM keyvalue_rec WHERE " + where).store();
    return static_cast<int>(r[0][0]);
}

// Reads the stored text without the cache; anything but exactly one row shows as "<n rows>", so
// both missing and duplicated keys appear in a failure.
std::string storedSetting(const std::string& key)
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT value FROM keyvalue_rec WHERE key_name = " + sqlQuoted(key)).store();
    if (r.num_rows() != 1)
        return "<" + std::to_string(r.num_rows()) + " rows>";
    return r[0][0].is_null() ? "<null>" : std::string(r[0][0].data(), r[0][0].length());
}

// A comma locale for the object's lifetime, when the system has one.
class SettingsCommaLocale {
public:
    // The old locale name is copied because setlocale may overwrite the text it returned; ok_
    // stays false when the comma locale is not installed, and the destructor restores the saved
    // one.
    SettingsCommaLocale() : old_(std::setlocale(LC_ALL, nullptr)) { ok_ = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr; }
    ~SettingsCommaLocale() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

}  // namespace

class SettingsStoreTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        execStatement("DELETE FROM keyvalue_rec");
        execStatement("DELETE FROM time_rec");
        execStatement("SET timestamp = DEFAULT");
        loadKeyValues();
    }
};

TEST_F(SettingsStoreTest, AnEmptyTableReadsAsAbsent)
{
    // Absent keys read as zero, false, 0.0 and empty text; loadKeyValues answers 30 on an empty
    // table, against 0 once a row exists and 10 without a server.
    EXPECT_EQ(getKeyInt("attest_attempts"), 0);
    EXPECT_FALSE(getKeyBool("auto_reg"));
    EXPECT_EQ(getKeyDouble("k_err"), 0.0);
    EXPECT_EQ(getKeyString("use_pr_state"), "");
    EXPECT_FALSE(hasKey("attest_attempts"));
    EXPECT_EQ(loadKeyValues(), 30);
    EXPECT_EQ(countSettingsRows("1"), 0) << "reads write nothing";
}

TEST_F(SettingsStoreTest, TextsReadAsNumbersAndFlagsWhateverTheLocale)
{
    SettingsCommaLocale comma;  // where the system has one; the table runs either way
    struct IntCase {
        const char* text;
        int value;
    };
    // Integers come from the leading number: blanks and a sign are skipped and the first other
    // character ends it, so "3.7" gives 3; values beyond the int range clamp to INT_MAX or
    // INT_MIN.
    const IntCase ints[] = {
        {"12abc", 12}, {"3.7", 3}, {" 7", 7}, {"x", 0}, {"", 0}, {"-4", -4}, {"+5", 5}, {"\t9 ", 9},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const IntCase& c : ints) {
        ASSERT_EQ(setKeyString(c.text, "n"), 0);
        EXPECT_EQ(getKeyInt("n"), c.value) << '"' << c.text << '"';
    }
    struct BoolCase {
        const char* text;
        bool value;
    };
    // Only the exact texts "true" and "1" count as true; neither case nor surrounding blanks are
    // forgiven.
    const BoolCase bools[] = {
        {"true", true}, {"1", true}, {"TRUE", false}, {"yes", false}, {"0", false}, {"", false},
        {" true", false}, {"false", false},
    };
    for (const BoolCase& c : bools) {
        ASSERT_EQ(setKeyString(c.text, "b"), 0);
        EXPECT_EQ(getKeyBool("b"), c.value) << '"' << c.text << '"';
    }
    struct DoubleCase {
        const char* text;
        double value;
    };
    // "1,5" reads as 1.0 even under the comma locale, so the decimal point is '.' whatever the
    // locale, while exponents and trailing junk are accepted.
    const DoubleCase doubles[] = {
        {"3.7", 3.7}, {"0.500000", 0.5}, {"1,5", 1.0}, {" -2.25x", -2.25}, {"abc", 0.0}, {"2e3", 2000.0},
    };
    for (const DoubleCase& c : doubles) {
        ASSERT_EQ(setKeyString(c.text, "d"), 0);
        EXPECT_DOUBLE_EQ(getKeyDouble("d"), c.value) << '"' << c.text << '"';
    }

    // setKeyDouble stores six decimals: 0.5 becomes "0.500000" and -1234.5678 becomes
    // "-1234.567800", which reads back equal.
    EXPECT_EQ(setKeyDouble(0.5, "k_err"), 0);
    EXPECT_EQ(storedSetting("k_err"), "0.500000");
    EXPECT_EQ(setKeyDouble(-1234.5678, "k_help"), 0);
    EXPECT_EQ(storedSetting("k_help"), "-1234.567800");
    EXPECT_DOUBLE_EQ(getKeyDouble("k_help"), -1234.5678);
    EXPECT_EQ(setKeyInt(-7, "bound_2"), 0);
    EXPECT_EQ(storedSetting("bound_2"), "-7");
    EXPECT_EQ(setKeyInt(1, "is_attest_lim"), 0);
    EXPECT_TRUE(getKeyBool("is_attest_lim"));
}

TEST_F(SettingsStoreTest, ASecondWriteUpdatesTheOneRow)
{
    ASSERT_EQ(setKeyString("5", "attest_attempts"), 0);
    EXPECT_EQ(getKeyInt("attest_attempts"), 5);
    ASSERT_EQ(setKeyString("7", "attest_attempts"), 0);
    EXPECT_EQ(getKeyInt("attest_attempts"), 7);
    EXPECT_EQ(countSettingsRows("key_name = 'attest_attempts'"), 1);
    EXPECT_TRUE(hasKey("attest_attempts"));
    EXPECT_EQ(loadKeyValues(), 0);
}

TEST_F(SettingsStoreTest, QuotesBackslashesAndCyrillicRoundTrip)
{
    // Quotes, a backslash, bytes above 0x7F and SQL text must come back byte for byte, through
    // both the cache and the raw table.
    const std::string key = "it's \xEA\xEB\xFE\xF7";
    const std::string value = "O'Brien \\ \"q\" \xC0\xFF; DROP TABLE keyvalue_rec; --";
    ASSERT_EQ(setKeyString(value, key), 0);
    EXPECT_EQ(getKeyString(key), value);
    EXPECT_EQ(storedSetting(key), value);
    EXPECT_TRUE(hasKey(key));
}

TEST_F(SettingsStoreTest, NullValueReadsEmpty)
{
    // A NULL value still counts as a present key but reads as empty text, 0 and false.
    execStatement("INSERT INTO keyvalue_rec (key_name, value) VALUES ('nul', NULL)");
    EXPECT_TRUE(hasKey("nul"));
    EXPECT_EQ(getKeyString("nul"), "");
    EXPECT_EQ(getKeyInt("nul"), 0);
    EXPECT_FALSE(getKeyBool("nul"));
}

TEST_F(SettingsStoreTest, CountersAreCreatedAtZeroAndCounted)
{
    // getAttemptCount(305, 12) uses key "12:305" and creates it at "0" when missing, so the read
    // for 13 adds a second colon key.
    EXPECT_EQ(dailyCounterKey(12, 305), "12:305");
    EXPECT_EQ(CSession::getAttemptCount(305, 12), 0);
    EXPECT_EQ(storedSetting("12:305"), "0");
    EXPECT_EQ(CSession::setAttemptCount(305, 12, 1), 0);
    EXPECT_EQ(CSession::getAttemptCount(305, 12), 1);
    EXPECT_EQ(CSession::getAttemptCount(305, 13), 0);
    EXPECT_EQ(countSettingsRows("key_name LIKE '%:%'"), 2);
}

TEST_F(SettingsStoreTest, DeletingCountersLeavesNoKeyWithAColon)
{
    // deleteDailyCounters removes every key with a colon from table and cache, leaving
    // attest_attempts as the one row; setAttemptCount(1, 2, 3) wrote "2:1".
    setKeyString("3", "attest_attempts");
    CSession::setAttemptCount(1, 2, 3);
    CSession::setAttemptCount(10, 20, 1);
    EXPECT_EQ(getKeyInt("2:1"), 3);
    deleteDailyCounters();
    EXPECT_EQ(countSettingsRows("key_name LIKE '%:%'"), 0);
    EXPECT_EQ(countSettingsRows("1"), 1);
    EXPECT_EQ(getKeyInt("2:1"), 0);
    EXPECT_EQ(getKeyInt("attest_attempts"), 3);
}

TEST_F(SettingsStoreTest, RowsDeletedByAnotherWorkstationAreNotRemembered)
{
    CSession::setAttemptCount(305, 12, 3);
    setKeyString("true", "auto_reg");
    EXPECT_EQ(CSession::getAttemptCount(305, 12), 3);
    EXPECT_TRUE(getKeyBool("auto_reg"));

    // Another connection deletes rows behind the cache; reads must notice, and the counter read
    // recreates its row at "0" instead of returning the remembered 3.
    auto other = TestServer::instance().secondConnection();
    other->query("DELETE FROM keyvalue_rec WHERE key_name IN ('12:305', 'auto_reg')").execute();

    EXPECT_FALSE(getKeyBool("auto_reg"));
    EXPECT_FALSE(hasKey("auto_reg"));
    EXPECT_EQ(CSession::getAttemptCount(305, 12), 0) << "yesterday's count would refuse the student";
    EXPECT_EQ(storedSetting("12:305"), "0");
}

TEST_F(SettingsStoreTest, WithoutTheServerReadsKeepTheLastValuesAndWritesFail)
{
    setKeyString("4", "attest_attempts");
    EXPECT_EQ(getKeyInt("attest_attempts"), 4);
    // With the connection closed, loading and writing return 10, reads keep the cached 4, the last
    // start reads as 0 and at least five error lines appear; after reconnecting the value is still
    // 4.
    dbConnection().close();
    {
        CerrCapture err;
        EXPECT_EQ(loadKeyValues(), 10);
        EXPECT_EQ(getKeyInt("attest_attempts"), 4);
        EXPECT_EQ(setKeyInt(9, "attest_attempts"), 10);
        EXPECT_EQ(getLastSessionStart(), 0);
        deleteDailyCounters();
        EXPECT_EQ(getKeyInt("attest_attempts"), 4) << "a failed delete keeps the cache";
        EXPECT_GE(err.errorLines(), 5);
    }
    TestServer::instance().connectGlobal();
    EXPECT_EQ(getKeyInt("attest_attempts"), 4);
}

TEST_F(SettingsStoreTest, LastSessionStartSkipsDeletedSessions)
{
    EXPECT_EQ(getLastSessionStart(), 0);
    // The newest start among undeleted rows: 300 is deleted, so 200 wins over 100.
    execStatement("INSERT INTO time_rec (man_id, tnach, tcon, is_deleted) VALUES "
                  "(1, 100, 200, 0), (1, 300, 400, 1), (2, 200, 300, 0)");
    EXPECT_EQ(getLastSessionStart(), 200);
}

// ---- new day ----

namespace {

// Moscow time without daylight saving, written so that no zone database is needed.
constexpr const char kZone[] = "MSK-3";
// In a POSIX zone string the sign is reversed, so "MSK-3" is three hours ahead of UTC, matching
// this offset.
constexpr std::int64_t kZoneOffset = 3 * 3600;

// Builds the instant whose wall time in kZone is the given fields, without using the process zone.
// timegm reads the fields as UTC and the offset is then subtracted, so 10 March 01:30 local
// becomes 9 March 22:30 UTC.
std::int64_t localTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<std::int64_t>(timegm(&t)) - kZoneOffset;
}

}  // namespace

// Sets TZ to kZone for each test and afterwards restores or unsets the former value; tzset after
// each change makes the C library reread TZ for local-time conversions.
class DailyResetTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        const char* tz = std::getenv("TZ");
        hadZone_ = tz != nullptr;
        oldZone_ = tz ? tz : "";
        setenv("TZ", kZone, 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        execStatement("SET timestamp = DEFAULT");
        SettingsStoreTest::TearDown();
    }

    static void addSession(std::int64_t start)
    {
        execStatement("INSERT INTO time_rec (man_id, tnach, tcon, is_deleted) VALUES (1, " +
                      std::to_string(start) + ", " + std::to_string(start + 3600) + ", 0)");
    }
    // A counter present, the clock at now, one reset check: was the counter deleted?
    static bool resetsAt(std::int64_t now)
    {
        CSession::setAttemptCount(7, 3, 2);
        execStatement("SET timestamp = " + std::to_string(now));
        resetDailyCountersIfNewDay();
        return countSettingsRows("key_name = '3:7'") == 0;
    }

    bool hadZone_ = false;
    std::string oldZone_;
};

TEST_F(DailyResetTest, NoSessionDeletesOnceADay)
{
    // With no sessions, the first check resets and records kDailyResetTimeKey; later that day
    // nothing is deleted, and a minute past the next midnight resets again.
    EXPECT_TRUE(resetsAt(localTime(2030, 3, 10, 12, 0)));
    EXPECT_TRUE(hasKey(kDailyResetTimeKey));
    EXPECT_FALSE(resetsAt(localTime(2030, 3, 10, 18, 0)));
    EXPECT_TRUE(resetsAt(localTime(2030, 3, 11, 0, 1)));
}

TEST_F(DailyResetTest, PastMidnightDeletesOnceUntilASessionStartsToday)
{
    addSession(localTime(2030, 3, 9, 23, 50));
    // The only session is from the evening before, so the first check after midnight resets; the
    // recorded reset time stops a second one, and once a session starts today none follows.
    EXPECT_TRUE(resetsAt(localTime(2030, 3, 10, 0, 10)));
    EXPECT_FALSE(resetsAt(localTime(2030, 3, 10, 0, 20))) << "a second reset would undo today's counts";
    addSession(localTime(2030, 3, 10, 0, 30));
    EXPECT_FALSE(resetsAt(localTime(2030, 3, 10, 23, 59)));
}

TEST_F(DailyResetTest, DaysAreJudgedInTheLocalZoneAndAcrossTheYear)
{
    struct Case {
        const char* name;
        std::int64_t session;
        std::int64_t now;
        bool deletes;
    };
    // For the local-day case, 01:30 on 10 March local is 22:30 on 9 March UTC, so only a local
    // comparison puts the session on the same day as 13:00.
    const Case cases[] = {
        {"session today", localTime(2030, 3, 10, 8, 0), localTime(2030, 3, 10, 12, 0), false},
        {"session yesterday", localTime(2030, 3, 9, 8, 0), localTime(2030, 3, 10, 12, 0), true},
        // 01:30 local is still the evening before in UTC
        {"local day", localTime(2030, 3, 10, 1, 30), localTime(2030, 3, 10, 13, 0), false},
        {"new year", localTime(2029, 12, 31, 23, 50), localTime(2030, 1, 1, 0, 10), true},
        {"leap day", localTime(2028, 2, 28, 23, 0), localTime(2028, 2, 29, 0, 5), true},
        // a clock set back a year: the day of the year alone decides
        {"set back, later day", localTime(2030, 3, 10, 8, 0), localTime(2029, 6, 1, 12, 0), true},
        {"set back, earlier day", localTime(2030, 6, 1, 8, 0), localTime(2029, 3, 10, 12, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables so a reset time recorded by the previous case cannot
        // suppress this check.
        execStatement("DELETE FROM time_rec");
        execStatement("DELETE FROM keyvalue_rec");
        addSession(c.session);
        EXPECT_EQ(resetsAt(c.now), c.deletes);
    }
}

// Keys are one key whatever their case or trailing blanks, as the table's unique index has it.
TEST_F(SettingsStoreTest, KeysAreCaseBlindAsInTheTable)
{
    struct Case {
        std::string first, second, readAs;
    };
    // Each case writes under one spelling, overwrites under a second and reads under a third; one
    // row must remain and every spelling must find the new value.
    const Case cases[] = {
        {"rv_Case", "RV_CASE", "rv_Case"},
        {"rv_Case", "rv_case", "RV_CASE  "},
        {"\xCA\xEB\xFE\xF7", "\xCA\xCB\xDE\xD7", "\xEA\xEB\xFE\xF7"},  // Cyrillic, in Windows-1251
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        execStatement("DELETE FROM keyvalue_rec");
        ASSERT_EQ(setKeyString("5", c.first), 0);
        EXPECT_EQ(getKeyString(c.first), "5");
        ASSERT_EQ(setKeyString("6", c.second), 0);
        EXPECT_EQ(countSettingsRows("1"), 1);
        EXPECT_EQ(getKeyString(c.readAs), "6");
        EXPECT_EQ(getKeyInt(c.first), 6);
        EXPECT_TRUE(hasKey(c.readAs));
    }
}

// Inside a read scope (a ticket's start) the table is read once; what the scope's holder writes
// meanwhile, a count or the day's counters deleted, is what its later reads see.
TEST_F(SettingsStoreTest, AReadScopeReadsOnceAndSeesItsOwnWrites)
{
    setKeyString("3", "attest_attempts");
    CSession::setAttemptCount(1, 2, 1);
    int reads = 0;
    // Counts round trips whose SQL starts with the table's full read; rfind at position 0 acts as
    // a prefix test.
    dbConnection().setRoundTripObserver([&](const char* s) {
        reads += s && std::string(s).rfind("SELECT * FROM keyvalue_rec", 0) == 0 ? 1 : 0;
    });
    {
        CKeyValueReadScope scope;
        EXPECT_EQ(getKeyInt("attest_attempts"), 3);
        EXPECT_EQ(CSession::getAttemptCount(1, 2), 1);
        CSession::setAttemptCount(1, 2, 2);
        EXPECT_EQ(CSession::getAttemptCount(1, 2), 2);
        deleteDailyCounters();
        EXPECT_EQ(getKeyInt(dailyCounterKey(2, 1)), 0);
        EXPECT_EQ(getKeyInt("attest_attempts"), 3) << "the other keys stay known";
        EXPECT_FALSE(hasKey("absent_key"));
    }
    // The observer is removed before the check so later statements are not counted; the scope's
    // several reads and writes must have cost exactly one table read.
    dbConnection().setRoundTripObserver(nullptr);
    EXPECT_EQ(reads, 1);
}
