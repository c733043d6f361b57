/*
 * Shared fixture for the group tests against the test database. SetUp runs the shell fixture, then
 * sets the unnamed group's display name, empties five tables and stores the speciality with kod 1
 * that kDriver points students at. The helpers write groups and students through the data layer
 * and read results back with plain SQL, so expectations compare the raw stored bytes. captions
 * renders a tree widget as indented text for whole-tree comparison. RefusingTrigger makes the
 * server refuse one kind of write while it lives, and FakeTreeOwner records what the tree forwards
 * to its owner.
 */
#pragma once

// Tests of the group windows against the test server: the Russian library in use, no groups and
// no students before every test except two specialities, the unnamed group shown under text 551.

#include "data/DbConnection.h"
#include "data/Group.h"
#include "data/Records.h"
#include "data/Student.h"
#include "exam/GroupTree.h"
#include "platform/core/Cp1251.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "shell/ShellDbFixture.h"

#include <mysql++.h>

#include <string>
#include <vector>

class GroupDbTest : public ShellDbTest {
protected:
    static constexpr unsigned kDriver = 1;

    void SetUp() override
    {
        ShellDbTest::SetUp();
        // Set again on each SetUp, so a test that changes the display name doesn't carry the
        // change into the next test.
        setUnnamedGroupDisplayName(loadLangString1251(551));
        // Every row of the five tables is deleted, so each test begins from the same rows with no
        // names or ids left by an earlier test to clash with.
        for (const char* table : {"users", "spec_rec", "groups_rec", "time_rec", "kontr_rec"})
            dbConnection().query(std::string("DELETE FROM ") + table).execute();
        dbConnection()
            .query("INSERT INTO spec_rec (speciality, spec_fullname, kod, parent_id) VALUES ('D', 'Driver', 1, 0)")
            .execute();
    }

    static std::string cp(const char* utf8) { return utf8ToCp1251(utf8); }
    static QString q(const char* utf8) { return QString::fromUtf8(utf8); }

    // Parent 0 stores a top-level group, which storedTree shows as "name<"; addGroup("B", c) makes
    // B a child of the group with id c. A failed insert is recorded by EXPECT_GT and the id is
    // still returned, so the test goes on.
    static int addGroup(const std::string& stored, int parent = 0)
    {
        CGroupRec r;
        r.name = stored;
        r.parentId = parent;
        const int id = insertGroup(r);
        EXPECT_GT(id, 0);
        return id;
    }

    // Cluster holds the name of the student's group; the other fields are fixed, so only surname
    // and group vary. The returned Pupil_ID is the id that clusterOf and the removal tests use.
    static int addStudent(const std::string& surname, const std::string& cluster)
    {
        CUserRec r;
        r.Surname = surname;
        r.Name = "N";
        r.Patronymic = "P";
        r.kod_spec = kDriver;
        r.Cluster = cluster;
        r.birthYear = 1980;
        r.birthMonth = 1;
        r.birthDay = 1;
        EXPECT_EQ(insertStudent(r), 0);
        return r.Pupil_ID;
    }

    // Only the first column of the first row is read, as raw bytes, so 1251 text compares without
    // conversion. No row and a NULL both give the empty string.
    static std::string scalar(const std::string& select)
    {
        mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
        if (r.empty() || r[0][0].is_null())
            return std::string();
        return std::string(r[0][0].data(), r[0][0].length());
    }

    static std::string clusterOf(int pupil)
    {
        return scalar("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(pupil));
    }

    // Returns -1 when scalar gives the empty string; a COUNT(*) query always yields one row, so
    // there it returns a number.
    static long long count(const std::string& select)
    {
        const std::string text = scalar(select);
        return text.empty() ? -1 : std::stoll(text);
    }

    // Names of the rows of groups_rec with their parents' names, "name<parent" sorted.
    static std::vector<std::string> storedTree()
    {
        // The LEFT JOIN keeps rows whose parent row is missing, with "" after the "<", as in
        // "Top<" beside "Sub<Top". ORDER BY lets the whole vector be compared at once.
        std::vector<std::string> out;
        mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT g.gr_name, IFNULL(p.gr_name, '') FROM groups_rec g LEFT JOIN groups_rec p "
                       "ON p.gr_id = g.gr_parent_id ORDER BY 1, 2")
                .store();
        for (const auto& row : r)
            out.push_back(std::string(row[0].data(), row[0].length()) + "<" + std::string(row[1].data(), row[1].length()));
        return out;
    }

    // The captions of the control, depth-first, each indented by its depth ("A\n  a\n").
    static QString captions(QTreeWidgetItem* parent, int depth = 0)
    {
        QString out;
        // The caption of parent itself is not written, only its descendants' captions; called on
        // the invisible root, top-level items come out unindented.
        for (int i = 0; i < parent->childCount(); ++i) {
            out += QString(depth * 2, QLatin1Char(' ')) + parent->child(i)->text(0) + QLatin1Char('\n');
            out += captions(parent->child(i), depth + 1);
        }
        return out;
    }

    // A refusing trigger on one table for one kind of write while it lives.
    class RefusingTrigger {
    public:
        // The trigger's name carries the table and the event, so refusals of different writes can
        // live at once. SIGNAL SQLSTATE '45000' fails the statement before any row is written, and
        // the DELIMITER lines keep the body's semicolon inside the one CREATE TRIGGER.
        RefusingTrigger(const std::string& table, const std::string& event) : name_("refuse_" + table + "_" + event)
        {
            vez::test::TestServer::instance().adminSql(
                "USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER " + name_ + " BEFORE " + event + " ON " + table +
                " FOR EACH ROW BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END//\nDELIMITER ;\n");
        }
        // IF EXISTS keeps the cleanup from failing when the create failed. Because the drop is in
        // the destructor, the refusal ends with its scope even when an ASSERT leaves the test
        // early.
        ~RefusingTrigger()
        {
            vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS " + name_ + ";\n");
        }

    private:
        std::string name_;
    };
};

// The owner's side of the tree as the tests set it.
struct FakeTreeOwner : IGroupTreeOwner {
    GroupMenuFlags flags;
    // Command names in the order the tree calls them; tests compare the whole vector.
    std::vector<std::string> calls;
    void newGroup(bool child) override { calls.push_back(child ? "newGroup child" : "newGroup"); }
    void onDeleteGroupCommand() override { calls.push_back("delete"); }
    void printMembers() override { calls.push_back("print"); }
    GroupMenuFlags getMenuFlags() override { return flags; }
    // Follows flags.canEditGroup, so one field drives both the menu flags and the edit check.
    bool canEditSelectedGroup() const override { return flags.canEditGroup; }
};
