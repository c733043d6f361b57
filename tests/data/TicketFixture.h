/*
 * Fixture for ticket tests that resets the shared tables before each test, sends the trace log to
 * a per-process temporary file, and offers static helpers that write tickets, ticket rows,
 * specialities and question counts with plain SQL and read counts or columns back. Tests may
 * install server triggers that reject chosen inserts; the fixture records each table so TearDown
 * drops those triggers before the base fixture tears down, then detaches and deletes the trace
 * file. SetUp runs the base SetUp first, since every later step needs its connection.
 */
#pragma once

// The small question bank that the ticket, kit and random-set tests share, and helpers to add
// tickets to it. Speciality 1 lists the three question nodes 3, 5 and 7 and the simulator node 9,
// all below the folder 2. Every test starts from the bank alone: no tickets, kits, sets,
// results or stored documents.

#include "support/Cp1251Text.h"
#include "data/DataCall.h"
#include "data/Records.h"
#include "platform/core/Cp1251.h"
#include "platform/core/TraceLog.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vez::test {

class TicketTest : public DbTest {
protected:
    static constexpr int kSpec = 1;
    static constexpr int kFolder = 2;
    static constexpr int kNodeA = 3;    // 4 questions
    static constexpr int kNodeB = 5;    // 5 questions
    static constexpr int kNodeC = 7;    // 8 questions
    static constexpr int kSimNode = 9;  // 3 questions, simulator tasks

    void SetUp() override
    {
        DbTest::SetUp();
        // The process id keeps parallel test processes off one trace file, and removing any
        // leftover file means traceLines sees only this test's lines.
        traceFile_ = std::filesystem::temp_directory_path() /
                     ("vez-ticket-trace-" + std::to_string(::getpid()) + ".txt");
        std::filesystem::remove(traceFile_);
        setTraceLogPath(traceFile_);
        for (const char* table : {"bilet_rec", "bilet_razdel_rec", "kit_rec", "tickets_kit_rec", "rand_info",
                                  "rand_set", "kontr_rec", "file_data", "file_info", "razdel_rec", "spec_rec",
                                  "listquest_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname, parent_id) VALUES (1, " +
                      sqlQuoted(cp("Машинист")) + ", " + sqlQuoted(cp("Машинист электровоза")) + ", 0)");
        execStatement("INSERT INTO razdel_rec (id, razdel, situation, id_parent, tree_lvl, numb_vopr) VALUES "
                      "(2, " + sqlQuoted(cp("Правила")) + ", 0, -1, 0, 0), "
                      "(3, " + sqlQuoted(cp("Сигналы")) + ", 0, 2, 1, 4), "
                      "(5, " + sqlQuoted(cp("Тормоза")) + ", 0, 2, 1, 5), "
                      "(7, " + sqlQuoted(cp("Связь")) + ", 0, 2, 1, 8), "
                      "(9, " + sqlQuoted(cp("Тренажёр")) + ", 1, 2, 1, 3)");
        execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (1, 3), (1, 5), (1, 7), (1, 9)");
    }

    void TearDown() override
    {
        // Triggers are dropped first because they outlive the test and would keep rejecting
        // inserts in later ones.
        for (const std::string& table : rejecting_)
            TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS reject_" + table + ";\n");
        rejecting_.clear();
        // An empty path detaches the trace log before its file is deleted.
        setTraceLogPath({});
        std::filesystem::remove(traceFile_);
        DbTest::TearDown();
    }

    // Makes the server reject every insert into table whose new row meets condition (in terms of
    // NEW), until the end of the test.
    void rejectInserts(const std::string& table, const std::string& condition)
    {
        // The DELIMITER lines let the semicolon inside the trigger body pass through the admin
        // script; a matching row fails with SQLSTATE 45000. The trigger name comes from the table,
        // so one rule per table at a time.
        TestServer::instance().adminSql("USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER reject_" + table +
                                        " BEFORE INSERT ON " + table + " FOR EACH ROW IF " + condition +
                                        " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rejected'; END IF//\n"
                                        "DELIMITER ;\n");
        rejecting_.push_back(table);
    }

    static int addSpeciality(int kod, const std::string& name)
    {
        execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname, parent_id) VALUES (" +
                      std::to_string(kod) + ", " + sqlQuoted(name) + ", " + sqlQuoted(name) + ", 0)");
        // Returns kod so the call can be used inline where a code is expected.
        return kod;
    }

    struct TicketSpec {
        std::string name;
        int spec = kSpec;
        int count = 0;
        bool simulator = false;
        int control = 0;
        int timeLimit = 0;
        // Left at their defaults the fields give a ticket of kSpec with no questions, time limit,
        // simulator or control flag.
        int id = 0;  // 0: the next id
    };

    static int addTicket(const TicketSpec& t)
    {
        mysqlpp::Query q = dbConnection().query();
        // The id column is named only when an id is given, so 0 lets the server pick the next one;
        // the name is escaped by mysqlpp::quote.
        q << "INSERT INTO bilet_rec (" << (t.id ? "id, " : "")
          << "card_name, time_limit, simulator, spec_id, count_vopr, is_control_blt) VALUES (";
        if (t.id)
            q << t.id << ", ";
        q << mysqlpp::quote << t.name << ", " << t.timeLimit << ", " << (t.simulator ? 1 : 0) << ", " << t.spec
          << ", " << t.count << ", " << t.control << ")";
        return static_cast<int>(q.execute().insert_id());
    }

    static int addTicket(const std::string& name, int count = 0)
    {
        TicketSpec t;
        t.name = name;
        t.count = count;
        return addTicket(t);
    }

    static void addRow(int ticket, int section, const std::string& selector)
    {
        // selector is stored as quoted text in the vopr column.
        execStatement("INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES (" + sqlQuoted(selector) + ", " +
                      std::to_string(ticket) + ", " + std::to_string(section) + ")");
    }

    static void setQuestionCount(int node, int count)
    {
        execStatement("UPDATE razdel_rec SET numb_vopr = " + std::to_string(count) + " WHERE id = " +
                      std::to_string(node));
    }

    static int countRows(const std::string& table, const std::string& where = "1")
    {
        // where defaults to 1, a condition every row meets, so the count then covers the whole
        // table.
        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT COUNT(*) FROM " + table + " WHERE " + where).store();
        return static_cast<int>(r[0][0]);
    }

    // The first column of every row of a select, as ints.
    static std::vector<int> column(const std::string& select)
    {
        std::vector<int> out;
        mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
        for (size_t i = 0; i < r.num_rows(); ++i)
            out.push_back(static_cast<int>(r[i][0]));
        return out;
    }

    // The lines the test wrote to the trace log.
    std::vector<std::string> traceLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(traceFile_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::vector<std::string> rejecting_;
    std::filesystem::path traceFile_;
};

}  // namespace vez::test
