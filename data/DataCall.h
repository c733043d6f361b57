#pragma once

// The two shapes of a data function, written once.
//
// Checked: ping; on failure the shell's connection check, then go on. The body runs guarded; a
// database exception calls the connection check (unless this call ran it already), logs
// "Error: ..." and gives 10.
// Quick: a failed ping gives 20 at once; an exception is only logged and gives 10.
// Store: no ping; an exception is handled as in the checked shape (the settings store).
// Every shape gives 20 at once, touching nothing, while the connection is lent to another thread
// (ConnectionLending.h).

#include "data/ConnectionLending.h"
#include "data/DataHooks.h"
#include "data/DbConnection.h"
#include "data/IndexHints.h"
#include "data/ResultCode.h"

#include <mysql++.h>

#include <charconv>
#include <string>
#include <utility>

// While one lives, a successful ping is shared: the data functions that the holder calls do not
// ping again, so a function that sends many statements pings once, not before each. A failed ping
// is not shared: the next function pings (and reconnects) as it would alone.
class CPingScope {
public:
    CPingScope();
    ~CPingScope();
    CPingScope(const CPingScope&) = delete;
    CPingScope& operator=(const CPingScope&) = delete;
};

// Pings, unless a ping scope holds a successful ping already.
bool pingShared();

// One data call runs the connection check at most once: after the user answered the server
// dialog, a failing statement of the same call must not ask again. The outermost checked call
// opens the scope (a function that pings with pingOrCheck and then runs guardedChecked opens one
// itself, before the ping); nested calls join it.
class DataCallScope {
public:
    DataCallScope()
    {
        if (depth()++ == 0)
            checked() = false;
    }
    ~DataCallScope() { --depth(); }
    DataCallScope(const DataCallScope&) = delete;
    DataCallScope& operator=(const DataCallScope&) = delete;

    // The connection check, unless the current call ran it already. Outside any call: always.
    static void checkConnectionOnce()
    {
        if (depth() > 0) {
            if (checked())
                return;
            checked() = true;
        }
        dataHooks().checkDbConnection(false);
    }

private:
    static int& depth()
    {
        thread_local int d = 0;
        return d;
    }
    static bool& checked()
    {
        thread_local bool c = false;
        return c;
    }
};

// Runs body; when the server refused one of its statements for naming an index the database lacks
// (dropped under a running link), runs it again, which sends that statement without the hint. The
// refusal comes before the statement does anything; a body's transaction is rolled back by then.
template <class Body>
int withIndexRetry(Body& body)
{
    // each run leaves out at least one more hint: no statement names more than a few
    constexpr int kRuns = 4;
    for (int run = 1;; ++run) {
        try {
            return body();
        } catch (const mysqlpp::BadQuery& e) {
            if (run == kRuns || !noteRefusedIndex(e))
                throw;
        }
    }
}

// Step 1 of the checked shape.
inline void pingOrCheck()
{
    if (connectionLentAway())
        return;
    if (!pingShared())
        DataCallScope::checkConnectionOnce();
}

// Steps 3-4 of the checked shape: runs body (returning an int code) guarded.
template <class Body>
int guardedChecked(Body&& body)
{
    if (connectionLentAway())
        return RC_NO_CONNECTION;
    DataCallScope scope;
    try {
        return withIndexRetry(body);
    } catch (const mysqlpp::Exception& e) {
        DataCallScope::checkConnectionOnce();
        logDbError(e);
        return RC_DB_ERROR;
    }
}

template <class Body>
int checkedCall(Body&& body)
{
    if (connectionLentAway())
        return RC_NO_CONNECTION;
    DataCallScope scope;
    pingOrCheck();
    return guardedChecked(std::forward<Body>(body));
}

template <class Body>
int guardedQuick(Body&& body)
{
    if (connectionLentAway())
        return RC_NO_CONNECTION;
    try {
        return withIndexRetry(body);
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        return RC_DB_ERROR;
    }
}

template <class Body>
int quickCall(Body&& body)
{
    if (connectionLentAway() || !pingShared())
        return RC_NO_CONNECTION;
    return guardedQuick(std::forward<Body>(body));
}

template <class Body>
int storeCall(Body&& body)
{
    return guardedChecked(std::forward<Body>(body));
}

// A statement fragment that goes into SQL unquoted. Only fixed texts of the program are of this
// kind; user text never is.
struct SqlRaw {
    const char* text;
};
inline constexpr SqlRaw kSqlServerNow{"unix_timestamp(now())"};

inline std::ostream& operator<<(std::ostream& os, const SqlRaw& raw)
{
    return os << raw.text;
}

// A number as decimal text for a statement, whatever the process locale.
template <class N>
std::string sqlNumber(N n)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

// A text escaped and quoted by the library, for positional templates ("%1%").
std::string sqlQuoted(const std::string& text);
// The text with the LIKE wildcards (% and _) and the escape character escaped, to go inside a
// LIKE pattern that is then quoted with sqlQuoted.
std::string sqlLikeEscaped(const std::string& text);

// Runs a statement without rows; returns the affected row count.
unsigned long long execStatement(const std::string& statement);
// Inside a transaction: whether the row whose idColumn holds id is there, locked until the
// transaction ends. An UPDATE that writes the values a row holds already reports no affected
// row, so its count cannot tell a row deleted meanwhile; this can.
bool lockRowById(const char* table, const char* idColumn, long long id);
