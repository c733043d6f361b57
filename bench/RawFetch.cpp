/*
 * Measuring helpers for the benchmark. RawConnection runs statements through the MySQL C client
 * alone and counts the rows and bytes it reads; sentByGlobal reads the session counters of the
 * program's global mysql++ connection. residentKiB, restartPeak and peakGrowth read and reset the
 * resident-size figures Linux keeps in /proc/self: restartPeak is called before a piece of work
 * and VmHWM is read after it.
 */
#include "bench/RawFetch.h"

#include "data/DbConnection.h"

#include <mysql++.h>
#include <mysql.h>

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

RawConnection::RawConnection(int port, const std::string& password)
{
    mysql_ = mysql_init(nullptr);
    mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "cp1251");
    if (!mysql_real_connect(mysql_, "127.0.0.1", "rlpht", password.c_str(), "vezdm_db", static_cast<unsigned>(port),
                            nullptr, 0))
        throw std::runtime_error(std::string("raw connection: ") + mysql_error(mysql_));
}

RawConnection::~RawConnection()
{
    mysql_close(mysql_);
}

// Returns the total rows of all results. The first failing statement throws, leaving any later
// statements unsent.
std::size_t RawConnection::fetch(const std::vector<std::string>& statements)
{
    std::size_t rows = 0;
    std::size_t bytes = 0;
    for (const std::string& statement : statements) {
        // The length is passed explicitly, so the statement is not read as a C string.
        if (mysql_real_query(mysql_, statement.data(), statement.size()) != 0)
            throw std::runtime_error(std::string("raw fetch: ") + mysql_error(mysql_));
        // The whole result is pulled to the client before the rows are read.
        MYSQL_RES* res = mysql_store_result(mysql_);
        // Statements without a result set, such as an INSERT, give no result and add nothing.
        if (!res)
            continue;
        const unsigned fields = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long* lengths = mysql_fetch_lengths(res);
            for (unsigned i = 0; i < fields; ++i)
                bytes += row[i] ? lengths[i] : 0;
            ++rows;
        }
        mysql_free_result(res);
    }
    // keeps the reads from being optimised away
    static volatile std::size_t sink;
    // The byte total is written to a volatile static, so the reads of every length cannot be
    // removed as unused.
    sink = bytes;
    (void)sink;
    return rows;
}

// The SHOW statement below is itself counted in Questions, and so is every earlier call's. asked
// counts the calls, this one included, and is subtracted: after two calls with Questions at 52,
// statements is 50.
SentCount sentByGlobal()
{
    // One statement asks; it counts itself among the statements.
    static long long asked = 0;
    ++asked;
    SentCount c;
    mysqlpp::StoreQueryResult r =
        dbConnection()
            .query("SHOW SESSION STATUS WHERE Variable_name IN ('Questions', 'Com_admin_commands')")
            .store();
    for (const mysqlpp::Row& row : r) {
        // The name is built with its length from the row, rather than read as a C string.
        const std::string name(row[0].data(), row[0].length());
        const long long value = std::atoll(row[1].c_str());
        // Any row other than Questions is Com_admin_commands and is reported as pings.
        if (name == "Questions")
            c.statements = value - asked;
        else
            c.pings = value;
    }
    return c;
}

// Finds the line that starts with the field and a colon, for example "VmHWM:    123456 kB". atoll
// skips the spaces and stops at " kB", giving 123456. Returns 0 if the file cannot be opened or
// the field is absent.
long long residentKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atoll(line.c_str() + key.size());
    return 0;
}

long long restartPeak()
{
    // malloc_trim returns freed heap memory to the system, so the peak restarts from memory
    // actually in use.
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    return residentKiB("VmRSS");
}

// Returns bytes, not KiB, and never a negative value.
std::size_t peakGrowth(const std::function<void()>& work)
{
    const long long before = restartPeak();
    work();
    const long long peak = residentKiB("VmHWM");
    malloc_trim(0);
    // For example, VmRSS of 100000 KiB before and a VmHWM of 100512 KiB after gives 512 × 1024 =
    // 524288 bytes; a peak not above the starting size gives 0.
    return peak > before ? static_cast<std::size_t>(peak - before) * 1024 : 0;
}
