#pragma once

// Shared set-up of the session, assessment, answer, learning and rating tests: rows made with
// plain statements, the server's clock, and small readers of single values.

#include "data/DataCall.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <cstdint>
#include <string>

namespace sesstest {

// The server's clock, which both the rows and getServerTime read.
inline void setServerClock(std::int64_t t)
{
    execStatement("SET timestamp = " + std::to_string(t));
}

inline void resetServerClock()
{
    execStatement("SET timestamp = DEFAULT");
}

// The first column of the first row as text; "<none>" for no row, "<null>" for NULL.
inline std::string scalar(const std::string& select)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
    if (r.empty())
        return "<none>";
    if (r[0][0].is_null())
        return "<null>";
    return std::string(r[0][0].data(), r[0][0].length());
}

inline long long number(const std::string& select)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
    if (r.empty() || r[0][0].is_null())
        return -1;
    return static_cast<long long>(r[0][0]);
}

inline long long lastId()
{
    return number("SELECT LAST_INSERT_ID()");
}

// Empties every table these tests write.
inline void emptyTables()
{
    for (const char* table : {"time_rec", "kontr_rec", "wopr_rec", "obuts_rec", "users", "spec_rec", "bilet_rec",
                              "bilet_razdel_rec", "razdel_rec", "keyvalue_rec", "kit_rec", "tickets_kit_rec"})
        execStatement(std::string("DELETE FROM ") + table);
}

// A live student of a new speciality; returns his Pupil_ID.
inline std::int32_t addStudent(const std::string& surname = "Ivanov")
{
    execStatement("INSERT INTO spec_rec (speciality, spec_fullname) VALUES ('SP', 'Speciality')");
    const long long kod = lastId();
    execStatement("INSERT INTO users (Surname, Name, kod_spec) VALUES (" + sqlQuoted(surname) + ", 'Ivan', " +
                  std::to_string(kod) + ")");
    return static_cast<std::int32_t>(lastId());
}

inline long long specOf(std::int32_t pupilId)
{
    return number("SELECT kod_spec FROM users WHERE Pupil_ID = " + std::to_string(pupilId));
}

}  // namespace sesstest
