#pragma once

// Shared set-up of the session, assessment, answer, learning and rating tests: rows made with
// plain statements, the server's clock, and small readers of single values.

#include "data/DataCall.h"
#include "data/Group.h"
#include "data/SettingsStore.h"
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
                              "bilet_razdel_rec", "razdel_rec", "listquest_rec", "keyvalue_rec", "kit_rec",
                              "tickets_kit_rec", "rand_info", "rand_set"})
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

struct TicketRows {
    std::int32_t ticket = 0;
    std::int32_t section = 0;
};

// A ticket of the speciality that takes every question of a new section of its own kind
// (simulator sections for simulator tickets) holding the given number of questions.
inline TicketRows addTicket(long long kod, int questions, int countVopr, bool simulator = false, bool control = false,
                            const std::string& name = "Ticket")
{
    TicketRows rows;
    execStatement("INSERT INTO razdel_rec (razdel, situation, id_parent, tree_lvl, numb_vopr) VALUES ('Brakes', " +
                  std::to_string(simulator ? 1 : 0) + ", -1, 0, " + std::to_string(questions) + ")");
    rows.section = static_cast<std::int32_t>(lastId());
    execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(kod) + ", " +
                  std::to_string(rows.section) + ")");
    execStatement("INSERT INTO bilet_rec (card_name, spec_id, count_vopr, simulator, is_control_blt) VALUES (" +
                  sqlQuoted(name) + ", " + std::to_string(kod) + ", " + std::to_string(countVopr) + ", " +
                  std::to_string(simulator ? 1 : 0) + ", " + std::to_string(control ? 1 : 0) + ")");
    rows.ticket = static_cast<std::int32_t>(lastId());
    execStatement("INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES ('*', " +
                  std::to_string(rows.ticket) + ", " + std::to_string(rows.section) + ")");
    return rows;
}

// Emptied tables, the server's own clock, and the unnamed group's display name that loading a
// student needs.
class SessionDbTest : public vez::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        emptyTables();
        resetServerClock();
        loadKeyValues();
        setUnnamedGroupDisplayName("\xC1\xE5\xE7 \xE3\xF0\xF3\xEF\xEF\xFB");  // "Без группы"
    }
    void TearDown() override
    {
        resetServerClock();
        DbTest::TearDown();
    }
};

}  // namespace sesstest
