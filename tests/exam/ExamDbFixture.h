#pragma once

// Window tests of the student's side against the test server: the Russian language library, empty
// student, session and ticket tables, the unnamed group's shown name, and small makers of rows.
// Every student lock this process took is released afterwards.

#include "data/SessionFixture.h"
#include "shell/ShellDbFixture.h"

#include "data/DataCall.h"
#include "data/Group.h"
#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "platform/core/Cp1251.h"
#include "shell/LangLibrary.h"

#include <QDialog>
#include <QWidget>

#include <mysql++.h>

#include <string>
#include <vector>

class ExamDbTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        sesstest::emptyTables();
        execStatement("DELETE FROM groups_rec");
        execStatement("DELETE FROM file_info");
        loadKeyValues();
        setUnnamedGroupDisplayName(loadLangString1251(551));
    }
    void TearDown() override
    {
        for (int id : m_students) {
            CUserRec r;
            r.Pupil_ID = id;
            CStudentLock().unlock(r);
        }
        if (m_triggers)
            vez::test::TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.refuse_insert;"
                                                       " DROP TRIGGER IF EXISTS vezdm_db.refuse_update");
        ShellDbTest::TearDown();
    }

    static std::string cp(const char* utf8) { return utf8ToCp1251(utf8); }

    // A speciality (1251 short name); its kod.
    static int speciality(const std::string& shortName)
    {
        execStatement("INSERT INTO spec_rec (speciality, spec_fullname) VALUES (" + sqlQuoted(shortName) + ", " +
                      sqlQuoted(shortName) + ")");
        return static_cast<int>(sesstest::lastId());
    }

    // A live student (1251 texts); his id.
    int student(const std::string& surname, int kod, const std::string& inn = "0100000001",
                const std::string& name = "Ivan", const std::string& patronymic = "Petrovich")
    {
        execStatement("INSERT INTO users (Surname, Name, Patronymic, kod_spec, Inn, Birth_time) VALUES (" +
                      sqlQuoted(surname) + ", " + sqlQuoted(name) + ", " + sqlQuoted(patronymic) + ", " +
                      std::to_string(kod) + ", " + sqlQuoted(inn) + ", '1980-05-17 00:00:00')");
        const int id = static_cast<int>(sesstest::lastId());
        m_students.push_back(id);
        return id;
    }
    // The table refuses every insert (and update) from now on, as a full disk or a lost privilege would.
    void refuseWrites(const std::string& table, bool updatesToo = false)
    {
        m_triggers = true;
        std::string sql = "CREATE TRIGGER vezdm_db.refuse_insert BEFORE INSERT ON vezdm_db." + table +
                          " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';";
        if (updatesToo)
            sql += " CREATE TRIGGER vezdm_db.refuse_update BEFORE UPDATE ON vezdm_db." + table +
                   " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';";
        vez::test::TestServer::instance().adminSql(sql);
    }

    static std::string column(const std::string& select) { return sesstest::scalar(select); }
    static long long count(const std::string& select) { return sesstest::number(select); }

    // What another workstation's GET_LOCK(name, 0) answers for the student's lock.
    static long long otherTakes(int pupilId)
    {
        auto other = vez::test::TestServer::instance().secondConnection();
        const mysqlpp::StoreQueryResult r =
            other->query("SELECT GET_LOCK(" + sqlQuoted(studentLockName(pupilId)) + ", 0)").store();
        return r.empty() || r[0][0].is_null() ? -1 : static_cast<long long>(r[0][0]);
    }

    // The text of a language text, for a modal answer's expectation.
    static QString text(int id) { return loadLangString(id); }

private:
protected:
    // A student made by the program whose lock the test may take: released afterwards.
    void releaseLockAfterwards(int id) { m_students.push_back(id); }

private:
    std::vector<int> m_students;
    bool m_triggers = false;
};
