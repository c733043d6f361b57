#pragma once

// Shared set-up of the student, group, personnel-number and lock tests: emptied tables, two
// specialities, the unnamed group's display name, and small readers of single values.

#include "support/Cp1251Text.h"
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/Group.h"
#include "data/Records.h"
#include "data/Student.h"
#include "platform/core/Cp1251.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <chrono>
#include <string>
#include <thread>

namespace studtest {

using vez::test::cp;

// Display name of the unnamed group in the tests (text 551 of a language library).
inline std::string unnamedShown()
{
    return cp(u8"Без группы");
}

inline std::string unnamedStored()
{
    return cp(u8"Безымянная");
}

// The first column of the first row as text; "" for no row or NULL.
inline std::string scalar(const std::string& select)
{
    mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
    if (r.empty() || r[0][0].is_null())
        return std::string();
    return std::string(r[0][0].data(), r[0][0].length());
}

inline long long number(const std::string& select)
{
    const std::string text = scalar(select);
    return text.empty() ? -1 : std::stoll(text);
}

inline CUserRec person(const std::string& surname, const std::string& name, const std::string& patronymic,
                       unsigned kod, const std::string& cluster = std::string())
{
    CUserRec r;
    r.Surname = surname;
    r.Name = name;
    r.Patronymic = patronymic;
    r.kod_spec = kod;
    r.Cluster = cluster;
    r.birthYear = 1980;
    r.birthMonth = 5;
    r.birthDay = 17;
    return r;
}

// Inserts the record as it is; returns its new id.
inline int insert(CUserRec rec)
{
    EXPECT_EQ(insertStudent(rec), 0);
    return rec.Pupil_ID;
}

// Kills a connection from another and waits until the server has ended it (KILL only marks the
// thread; its named locks go when it ends).
inline void killConnection(mysqlpp::Connection& by, long long thread)
{
    const std::string id = std::to_string(thread);
    by.query("KILL " + id).execute();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        mysqlpp::StoreQueryResult r =
            by.query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id).store();
        if (static_cast<long long>(r[0][0]) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "connection " << id << " still runs";
}

// Counts calls of the connection check.
struct CheckCounter {
    int calls = 0;
    void install()
    {
        DataHooks hooks;
        hooks.checkDbConnection = [this](bool) {
            ++calls;
            return dbConnection().ping();
        };
        installDataHooks(hooks);
    }
};

// Emptied student tables with specialities 1 ("Машинист") and 2 ("Помощник"), no groups, and the
// unnamed group shown under unnamedShown().
class StudentDbTest : public vez::test::DbTest {
protected:
    static constexpr unsigned kDriver = 1;
    static constexpr unsigned kAssistant = 2;

    void SetUp() override
    {
        DbTest::SetUp();
        setUnnamedGroupDisplayName(unnamedShown());
        for (const char* table : {"users", "spec_rec", "groups_rec", "time_rec", "kontr_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("INSERT INTO spec_rec (speciality, spec_fullname, kod, parent_id) VALUES (" +
                      sqlQuoted(cp(u8"Машинист")) + ", " + sqlQuoted(cp(u8"Машинист электровоза")) + ", 1, 0), (" +
                      sqlQuoted(cp(u8"Помощник")) + ", " + sqlQuoted(cp(u8"Помощник машиниста")) + ", 2, 0)");
    }

    void TearDown() override
    {
        setUnnamedGroupDisplayName(unnamedShown());
        DbTest::TearDown();
    }
};

}  // namespace studtest
