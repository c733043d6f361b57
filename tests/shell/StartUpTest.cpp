// The program itself, started from a copied program folder, offscreen, against the test server.
// A script (the program's test hook) answers its dialogs and sends its commands; the program
// writes a report of what happened.

#include "shell/VEZApp.h"

#include "data/DbConnection.h"
#include "data/Kit.h"
#include "data/Records.h"
#include "support/TestServer.h"
#include "support_qt/ScriptedProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <mysql++/mysql++.h>

#include <cstdlib>

namespace {

using vez::test::ScriptedProgram;
using vez::test::TestServer;

QString readText(const QString& path)
{
    return vez::test::readTextFile(path);
}

void writeText(const QString& path, const QString& text)
{
    ASSERT_TRUE(vez::test::writeTextFile(path, text));
}

struct Outcome {
    int exitCode = -1;
    QStringList report;
    QString log;  // vez.err
};

class StartUpTest : public vez::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(vez.prepare());
        writeIni("127.0.0.1");
        setKey("db_version", "4");
        TestServer::instance().adminSql("DELETE FROM vezdm_db.keyvalue_rec WHERE key_name = 'lang_id';");
    }

    void writeIni(const QString& address) { ASSERT_TRUE(vez.writeIni(address, TestServer::instance().port())); }

    static void setKey(const char* key, const char* value)
    {
        TestServer::instance().adminSql(std::string("DELETE FROM vezdm_db.keyvalue_rec WHERE key_name = '") + key +
                                        "';" +
                                        (value ? std::string("INSERT INTO vezdm_db.keyvalue_rec (key_name, value) "
                                                             "VALUES ('") +
                                                     key + "', '" + value + "');"
                                               : std::string()));
    }

    // Starts the program with a script; the caller waits for it.
    std::unique_ptr<QProcess> start(const QString& script, const QStringList& arguments = {}, const QString& name = "a")
    {
        return vez.start(script, arguments, name);
    }

    Outcome finish(QProcess& process, const QString& name = "a")
    {
        Outcome o;
        ScriptedProgram::waitForEnd(process, 120000);  // a loaded machine starts and ends it slowly
        o.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        o.report = vez.report(name);
        o.log = readText(program.filePath("vez.err"));
        return o;
    }

    Outcome run(const QString& script, const QStringList& arguments = {})
    {
        auto process = start(script, arguments);
        return finish(*process);
    }

    static long abortedClients()
    {
        auto c = TestServer::instance().secondConnection();
        mysqlpp::StoreQueryResult r = c->query("SHOW GLOBAL STATUS LIKE 'Aborted_clients'").store();
        return r.empty() ? -1 : std::atol(r[0][1].c_str());
    }

    ScriptedProgram vez;
    QTemporaryDir& program = vez.program;
    QTemporaryDir& runtime = vez.runtime;
};

const QString kExit = "menu 32879\nanswer box button 6\n";

}  // namespace

TEST_F(StartUpTest, StartsMaximisedAndExitsCleanly)
{
    const long aborted = abortedClients();
    // rows an earlier version left when it deleted ticket 987654: the start removes them
    TestServer::instance().adminSql(
        "INSERT INTO vezdm_db.bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES ('1', 987654, 3);"
        "INSERT INTO vezdm_db.tickets_kit_rec (number_kit, bilet_id) VALUES (1, 987654);"
        "INSERT INTO vezdm_db.rand_info (card_id, quest_num, sec_id) VALUES (987654, 1, 3);");
    const Outcome o = run(kExit);
    for (const char* left : {"bilet_razdel_rec WHERE bilet_id", "tickets_kit_rec WHERE bilet_id", "rand_info WHERE card_id"})
        EXPECT_EQ(int(dbConnection().query(std::string("SELECT COUNT(*) FROM ") + left + " = 987654").store()[0][0]), 0)
            << left;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.report.contains("started maximized=1 splash=1")) << o.report.join('|').toStdString();
    EXPECT_TRUE(o.report.contains("finished 0"));
    EXPECT_TRUE(o.report.contains("closed connected=0"));
    EXPECT_FALSE(QFile::exists(runtime.filePath("VEZ_uni.lock"))) << "the lock is freed";
    EXPECT_EQ(abortedClients(), aborted) << "the connection was closed, not dropped";
    EXPECT_FALSE(o.log.contains("Error")) << o.log.toStdString();
}

TEST_F(StartUpTest, AFileNameOnTheCommandLineOnlyKeepsTheSplashAway)
{
    const Outcome o = run(kExit, {"question.qst"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.report.contains("started maximized=1 splash=0")) << o.report.join('|').toStdString();
}

TEST_F(StartUpTest, SecondStartShowsTheFirstAndKeepsItsLog)
{
    auto first = start("mark first instance\nawait show\n" + kExit, {}, "first");
    for (int i = 0; i < 2400 && !readText(program.filePath("first.report")).contains("started"); ++i)
        first->waitForFinished(50);
    ASSERT_TRUE(readText(program.filePath("first.report")).contains("started"));

    // The running program writes on while the second start appends (the platform may warn about
    // raising the window before or after the second's line): its log must begin as it began, and
    // the second's line must be there once, whole, after it.
    auto keptAndAppended = [](const QString& log) {
        const QStringList lines = log.split('\n');
        EXPECT_EQ(lines.value(0), "first instance") << "the running program's log is kept: " << log.toStdString();
        EXPECT_EQ(lines.count("Already exist"), 1) << log.toStdString();
        EXPECT_GT(lines.indexOf("Already exist"), 0) << log.toStdString();
        EXPECT_TRUE(log.endsWith('\n')) << log.toStdString();
    };
    auto second = vez.start(QString(), {}, "second", program.filePath("second.stderr"));
    const Outcome o = finish(*second, "second");
    EXPECT_EQ(o.exitCode, 0);
    keptAndAppended(o.log);
    const QStringList said = readText(program.filePath("second.stderr")).split('\n').filter("already running");
    EXPECT_EQ(said, QStringList({"vez is already running: its window was brought to the front."}));

    const Outcome f = finish(*first, "first");
    EXPECT_EQ(f.exitCode, 0);
    EXPECT_TRUE(f.report.contains("show")) << f.report.join('|').toStdString();
    EXPECT_TRUE(f.report.contains("finished 0"));
    // what the first wrote afterwards went after the line, not over it
    keptAndAppended(f.log);
}

// A show request that comes while the start-up still asks for the server waits for the frame,
// which then comes up maximised.
TEST_F(StartUpTest, AShowDuringTheStartUpWaitsForTheFrame)
{
    writeIni("NOT_SET");
    auto first = start("answer 390 await show fill 1259 127.0.0.1 click 1261 click 1015\n" + kExit, {}, "first");
    for (int i = 0; i < 2400 && !readText(program.filePath("first.report")).contains("awaiting show"); ++i)
        first->waitForFinished(50);
    ASSERT_TRUE(readText(program.filePath("first.report")).contains("awaiting show"));

    auto second = start(QString(), {}, "second");
    const Outcome o = finish(*second, "second");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.log.split('\n').count("Already exist"), 1) << o.log.toStdString();

    const Outcome f = finish(*first, "first");
    EXPECT_EQ(f.exitCode, 0);
    const int shown = f.report.indexOf("show");
    const int started = f.report.indexOf("started maximized=1 splash=1");
    EXPECT_TRUE(shown >= 0 && started > shown) << f.report.join('|').toStdString();
    EXPECT_TRUE(f.report.contains("finished 0"));
}

TEST_F(StartUpTest, DatabasesBelowVersionFourAreRefused)
{
    const struct {
        const char* version;  // null: absent
        bool starts;
    } rows[] = {{nullptr, false}, {"3", false}, {"4", true}};
    for (const auto& r : rows) {
        setKey("db_version", r.version);
        const Outcome o = run(r.starts ? kExit : QString("answer 5.4 button 1\n"));
        const QString shown = r.version ? r.version : "absent";
        EXPECT_EQ(o.exitCode, r.starts ? 0 : 1) << shown.toStdString();
        EXPECT_EQ(o.report.filter("started").size(), r.starts ? 1 : 0) << shown.toStdString();
    }
}

TEST_F(StartUpTest, UnsetServerAddressAsksForOne)
{
    writeIni("NOT_SET");
    Outcome o = run("answer 390 button 2\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.report.filter("started").isEmpty());
    // the failed tries of "NOT_SET" log their errors; the end itself leaves one line
    EXPECT_EQ(o.log.split('\n').filter("Start ended").size(), 1) << o.log.toStdString();
    EXPECT_TRUE(readText(program.filePath("vez.ini")).contains("Address=NOT_SET"));

    o = run("answer 390 fill 1259 127.0.0.1 click 1261 click 1015\n" + kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.report.filter("started").size(), 1) << o.report.join('|').toStdString();
    EXPECT_TRUE(readText(program.filePath("vez.ini")).contains("Address=127.0.0.1"));
}

// The stored language's library deleted: one box in the default language, the program runs in it,
// and the default is stored as the choice.
TEST_F(StartUpTest, AMissingLanguageLibraryFallsBackToTheDefaultOnce)
{
    setKey("lang_id", "2");  // English, by its stored index
    ASSERT_TRUE(QFile::remove(program.filePath("Languages/vezeng.lng")));
    Outcome o = run(QString::fromUtf8("answer русском button 1\n") + kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.report.filter("started").size(), 1) << o.report.join('|').toStdString();
    auto c = TestServer::instance().secondConnection();
    EXPECT_EQ(std::string(c->query("SELECT value FROM keyvalue_rec WHERE key_name = 'lang_id'").store()[0][0]),
              "1") << "Russian";

    // the next start asks nothing
    o = run(kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.report.filter("started").size(), 1) << o.report.join('|').toStdString();
}

TEST_F(StartUpTest, SilentEndsLeaveOneLogLine)
{
    const struct {
        const char* what;
        const char* filesTxt;
        const char* removed;  // a file of the program folder
        const char* script;
        const char* spoiled = nullptr;  // a file of the program folder overwritten with other bytes
    } rows[] = {
        {"empty installation list", "", nullptr, ""},
        // no language library loads at all: the built-in English text
        {"no language library", "vez\nvezres.dll\n", "Languages/vezrus.lng", "answer found button 1\n"},
        // the default library is there but damaged: said so, and the start ends as without it
        {"a damaged language library", "vez\nvezres.dll\n", nullptr, "answer damaged button 1\n",
         "Languages/vezrus.lng"},
        {"missing run-time library", "vez\n", "vezrtm.dll", "answer vezrtm.dll button 1\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.filesTxt)
            writeText(program.filePath("files.txt"), r.filesTxt);
        if (r.removed)
            QFile::remove(program.filePath(r.removed));
        if (r.spoiled)
            writeText(program.filePath(r.spoiled), "qres this is no library");
        const Outcome o = run(r.script);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_TRUE(o.report.filter("started").isEmpty());
        const bool told = *r.script != '\0';
        EXPECT_EQ(o.log.count('\n'), told ? 0 : 1) << o.log.toStdString();
    }
}

// A crash report left by the last run is told once, at the next start (an unexpected box would end
// the program with a failure).
TEST_F(StartUpTest, ACrashOfTheLastRunIsToldOnce)
{
    writeText(program.filePath("vez.crash"), program.filePath("vez_5.4.38_240101_000000_1.dmp") + "\n");
    Outcome o = run("answer SystemError button 1\n" + kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.report.filter("started").size(), 1) << o.report.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(program.filePath("vez.crash")));

    o = run(kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.report.filter("started").size(), 1) << o.report.join('|').toStdString();
}

// A database that lacks the indexes of this version gets them at the start, in the user's
// language; a build that fails (here: another workstation keeps the items table in a transaction
// longer than the build waits for it) is told in a word and the program starts without them.
TEST_F(StartUpTest, MissingIndexesAreBuiltOrTheirFailureToldAndTheStartGoesOn)
{
    const struct {
        const char* what;
        const char* language;  // the stored index
        bool held;
        const char* script;
    } rows[] = {
        {"built", "1", false, ""},
        {"failed", "1", true, "answer ускоряют button 1\n"},
        {"failed, Latvian", "3", true, "answer paātrina button 1\n"},
    };
    auto missing = [] {
        auto c = TestServer::instance().secondConnection();
        return c->query("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = 'vezdm_db' AND "
                        "INDEX_NAME IN ('file_data_item', 'file_data_flash')")
                   .store()[0][0]
                   .conv<int>(0) == 0;
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        setKey("lang_id", r.language);
        TestServer::instance().adminSql("ALTER TABLE vezdm_db.file_data DROP INDEX IF EXISTS file_data_item, "
                                        "DROP INDEX IF EXISTS file_data_flash;");
        auto other = TestServer::instance().secondConnection();
        if (r.held) {
            other->query("START TRANSACTION").execute();
            other->query("SELECT COUNT(*) FROM file_data").store();
        }
        const Outcome o = run(QString::fromUtf8(r.script) + kExit);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.report.filter("started").size(), 1) << o.report.join('|').toStdString();
        EXPECT_TRUE(o.report.filter("unused").isEmpty()) << o.report.join('|').toStdString();
        EXPECT_EQ(missing(), r.held);
        EXPECT_EQ(o.log.contains("Lock wait timeout"), r.held) << o.log.toStdString();
        other.reset();
    }
    TestServer::instance().adminSql("ALTER TABLE vezdm_db.file_data ADD INDEX IF NOT EXISTS file_data_item "
                                    "(info_id, parent_id), ADD INDEX IF NOT EXISTS file_data_flash (info_id, is_flash);");
}

class InitialKit : public vez::test::DbTest {};

TEST_F(InitialKit, ObsoleteKitsGoAndTheInitialKitIsMadeOnce)
{
    auto kits = [](const std::string& name) {
        std::vector<CKitRec> all;
        EXPECT_EQ(loadKits(0, all), 0);
        int n = 0;
        for (const CKitRec& k : all)
            n += k.kit_name == name;
        return n;
    };
    TestServer::instance().adminSql(
        "DELETE FROM vezdm_db.kit_rec;"
        "INSERT INTO vezdm_db.kit_rec (kit_name) VALUES ('All tickets (without choice of the kit)'), "
        "(CONVERT(_utf8mb4'Все билеты (без учета набора)' USING cp1251)), ('__initial_set__');"
        "DELETE FROM vezdm_db.tickets_kit_rec;"
        "INSERT INTO vezdm_db.tickets_kit_rec (number_kit, bilet_id) SELECT kit_id, 7 FROM vezdm_db.kit_rec;");
    EXPECT_EQ(ensureInitialKit(), 0);
    // the members of a deleted kit go with it; those of a kit that stays remain
    auto count = [](const char* sql) { return int(dbConnection().query(sql).store()[0][0]); };
    EXPECT_EQ(count("SELECT COUNT(*) FROM tickets_kit_rec m LEFT JOIN kit_rec k ON k.kit_id = m.number_kit "
                    "WHERE k.kit_id IS NULL"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tickets_kit_rec"), 1);
    EXPECT_EQ(kits(kObsoleteEnglishKitName), 0);
    EXPECT_EQ(kits(kObsoleteRussianKitName), 0);
    EXPECT_EQ(kits("__initial_set__"), 1) << "another name to the program";
    EXPECT_EQ(kits(kInitialKitName), 1);
    EXPECT_EQ(ensureInitialKit(), 0);
    EXPECT_EQ(kits(kInitialKitName), 1);
}

TEST_F(StartUpTest, InstructorLogsInAndOutAndTheProgramExits)
{
    const Outcome o = run("menu 32776\n"
                          "answer 212 fill 1003 vez click 1\n"
                          "menu 32828\n"
                          "answer box button 1\n" +
                          kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.report.contains("finished 0")) << o.report.join('|').toStdString();
}

TEST_F(StartUpTest, AStudentSignsInChoosesAnAttestationTicketAndEndsTheSession)
{
    // a student with a valid personnel number and one sound ticket of his speciality
    TestServer::instance().adminSql(
        "USE vezdm_db;"
        "DELETE FROM users; DELETE FROM time_rec; DELETE FROM kontr_rec; DELETE FROM bilet_rec;"
        "DELETE FROM bilet_razdel_rec; DELETE FROM razdel_rec; DELETE FROM listquest_rec; DELETE FROM file_info;"
        "DELETE FROM kit_rec; DELETE FROM tickets_kit_rec;"
        "INSERT INTO spec_rec (speciality, spec_fullname) VALUES ('SP', 'Speciality');"
        "SET @kod = LAST_INSERT_ID();"
        "INSERT INTO users (Surname, Name, Patronymic, kod_spec, Inn) VALUES ('Ivanov', 'Ivan', 'I', @kod, '0112345678');"
        "INSERT INTO razdel_rec (razdel, situation, id_parent, tree_lvl, numb_vopr) VALUES ('Brakes', 0, -1, 0, 2);"
        "SET @node = LAST_INSERT_ID();"
        "INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (@kod, @node);"
        "INSERT INTO file_info (razdel_id, version) VALUES (@node, 'v3.1');"
        "INSERT INTO bilet_rec (card_name, spec_id, count_vopr, time_limit) VALUES ('Ticket', @kod, 2, 20);"
        "INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES ('*', LAST_INSERT_ID(), @node);");
    setKey("is_attest_lim", "true");
    setKey("attest_attempts", "3");
    // the ticket's section holds no stored question: choosing the ticket begins the run, the
    // examination window refuses it with its message and closes the run
    const Outcome o = run("menu 32771\n"
                          "answer 130 button 1\n"
                          "menu 32830\n"
                          "window 168 select 0 click 1\n"
                          "answer box button 1\n"
                          "menu 32772\n"
                          "answer 213 button 1\n" +
                          kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.report.contains("window 168 click 1")) << o.report.join('|').toStdString();
    EXPECT_TRUE(o.report.contains("finished 0")) << o.report.join('|').toStdString();
    auto c = TestServer::instance().secondConnection();
    const auto value = [&c](const char* select) {
        mysqlpp::StoreQueryResult r = c->query(select).store();
        return r.empty() ? std::string("<none>") : std::string(r[0][0].c_str());
    };
    EXPECT_EQ(value("SELECT COUNT(*) FROM time_rec WHERE tcon < tnach + 3600"), "1") << "the session was ended";
    EXPECT_EQ(value("SELECT COUNT(*) FROM kontr_rec k JOIN bilet_rec b ON b.id = k.bilet_id "
                    "WHERE k.is_deleted = 1 AND b.card_name = 'Ticket'"),
              "1")
        << "the ticket was begun, then its refused run closed";
    EXPECT_EQ(value("SELECT COUNT(*) FROM keyvalue_rec WHERE key_name LIKE '%:%' AND value = '1'"), "1")
        << "the attempt was counted";
    setKey("is_attest_lim", nullptr);
    setKey("attest_attempts", nullptr);
}

// In the groups dialog the instructor makes a group beside the unnamed one and a subgroup under it
// through the tree's context menu, and adds a student to the subgroup; then the students database
// opens from the menu and the log-out closes it.
TEST_F(StartUpTest, InstructorMakesAGroupAndASubgroupAddsAStudentAndOpensTheStudentsDatabase)
{
    TestServer::instance().adminSql(
        "USE vezdm_db;"
        "DELETE FROM users; DELETE FROM groups_rec; DELETE FROM spec_rec;"
        "INSERT INTO spec_rec (speciality, spec_fullname) VALUES ('SP', 'Speciality');"
        "INSERT INTO groups_rec (gr_create, gr_name, gr_parent_id) VALUES (UNIX_TIMESTAMP(), 0xC1E5E7FBECFFEDEDE0FF, 0);");
    // the tree: the node of all students, the unnamed group under it (row 0/0)
    const Outcome o = run("menu 32776\n"
                          "answer 212 fill 1003 vez click 1\n"
                          "menu 32886\n"
                          "answer 383 item 1237 0/0 menu 1237 32785 menu 1237 32786 click 1238 click 1235\n"
                          "answer 386 fill 1243 Depot click 1\n"
                          "answer 386 fill 1243 Shift click 1\n"
                          "answer 165 fill 1044 Petrov fill 1045 Petr fill 1006 Petrovich item 1116 0 item 1314 0 fill 1299 12345678 click 1\n"
                          "menu 32811\n"
                          "report database open\n"
                          "menu 32828\n"
                          "answer box button 1\n" +
                          kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.report.contains("database open")) << o.report.join('|').toStdString();
    EXPECT_TRUE(o.report.contains("finished 0")) << o.report.join('|').toStdString();
    auto c = TestServer::instance().secondConnection();
    mysqlpp::StoreQueryResult r =
        c->query("SELECT p.gr_name, g.gr_name, u.Surname FROM vezdm_db.groups_rec g "
                 "JOIN vezdm_db.groups_rec p ON p.gr_id = g.gr_parent_id "
                 "LEFT JOIN vezdm_db.users u ON u.Cluster = g.gr_name AND u.is_deleted = 0")
            .store();
    ASSERT_EQ(r.size(), 1u) << "one subgroup";
    EXPECT_EQ(std::string(r[0][0].c_str()), "Depot");
    EXPECT_EQ(std::string(r[0][1].c_str()), "Shift");
    EXPECT_EQ(std::string(r[0][2].c_str()), "Petrov") << "the student joined the subgroup";
}

TEST_F(StartUpTest, AStandardExceptionInTheLoopIsShownLoggedAndEndsTheProgram)
{
    const Outcome o = run("throw scripted failure\nanswer SystemError button 1\n");
    EXPECT_EQ(o.exitCode, CVEZApp::kLoopFailed);
    EXPECT_TRUE(o.log.contains("Error: scripted failure\n")) << o.log.toStdString();
    EXPECT_TRUE(o.log.contains("[0x")) << "a backtrace follows";
    EXPECT_FALSE(QFile::exists(runtime.filePath("VEZ_uni.lock"))) << "the lock is freed";
    EXPECT_TRUE(o.report.filter("finished").isEmpty()) << "no orderly shut-down";
}

// A database failure that a window let through reaches the loop: the crash box says so, the
// connection check runs, and the program goes on to serve the next command.
TEST_F(StartUpTest, ADatabaseExceptionInTheLoopIsShownAndTheProgramGoesOn)
{
    const Outcome o = run("throwdb lost the link\nanswer SystemError button 1\nreport still running\n" + kExit);
    EXPECT_EQ(o.exitCode, 0) << o.log.toStdString();
    EXPECT_TRUE(o.log.contains("Error: lost the link\n")) << o.log.toStdString();
    EXPECT_TRUE(o.report.contains("still running")) << o.report.join('|').toStdString();
    EXPECT_TRUE(o.report.contains("finished 0")) << o.report.join('|').toStdString();
}

// The server killed under the running program and given up in a data call: exactly one server
// dialog and one question (any other modal run ends the program with 99), then the program ends by
// itself and leaves no window.
TEST_F(StartUpTest, AServerGivenUpIsAskedAboutOnceAndTheProgramEnds)
{
    const QString stopped = program.filePath("server-stopped");
    const struct {
        const char* what;
        QString before;  // steps while the server runs
        QString after;   // steps once it is gone
    } rows[] = {
        {"the log-in reads the password", "",
         "menu 32776\n"
         "answer 212 fill 1003 vez click 1\n"
         "answer 390 button 2\n"
         "answer Program button 6\n"},
        {"a logged-in instructor opens the language dialog",
         "menu 32776\n"
         "answer 212 fill 1003 vez click 1\n",
         "menu 32878\n"
         "answer 390 button 2\n"
         "answer Program button 6\n"
         "answer 377 button 2\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QFile::remove(stopped);
        auto p = start(r.before + "report ready\nawait file " + stopped + "\n" + r.after);
        for (int i = 0; i < 2400 && !readText(program.filePath("a.report")).contains("ready"); ++i)
            p->waitForFinished(50);
        ASSERT_TRUE(readText(program.filePath("a.report")).contains("ready"));
        TestServer::instance().stop();
        writeText(stopped, "go");
        const Outcome o = finish(*p);
        TestServer::instance().start();
        TestServer::instance().connectGlobal();
        EXPECT_EQ(o.exitCode, 0) << o.report.join('|').toStdString();
        EXPECT_TRUE(o.report.contains("finished 0")) << o.report.join('|').toStdString();
    }
}

// A second start while the first is busy for 5 s never becomes a second program: it waits for
// the first's answer, which shows itself once it can.
TEST_F(StartUpTest, ASecondStartWhileTheFirstIsBusyEndsAndTheFirstComesForward)
{
    auto first = start("report ready\nbusy 5000\nawait show\n" + kExit, {}, "first");
    for (int i = 0; i < 2400 && !readText(program.filePath("first.report")).contains("ready"); ++i)
        first->waitForFinished(50);
    ASSERT_TRUE(readText(program.filePath("first.report")).contains("ready"));

    auto second = vez.start(QString(), {}, "second", program.filePath("second.stderr"));
    const Outcome o = finish(*second, "second");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.report.filter("started").isEmpty()) << "no second main window";
    const QStringList said = readText(program.filePath("second.stderr")).split('\n').filter("already running");
    // the first answered within the second's waiting time
    EXPECT_EQ(said, QStringList({"vez is already running: its window was brought to the front."}));
    EXPECT_EQ(o.log.split('\n').count("Already exist"), 1) << o.log.toStdString();

    const Outcome f = finish(*first, "first");
    EXPECT_EQ(f.exitCode, 0);
    EXPECT_TRUE(f.report.contains("show")) << f.report.join('|').toStdString();
    EXPECT_TRUE(f.report.contains("finished 0"));
}

// A lock file left by a program that died does not keep the next start away.
TEST_F(StartUpTest, ALockLeftByADeadProgramIsTakenOver)
{
    auto crashed = start("report ready\n", {}, "crashed");
    for (int i = 0; i < 2400 && !readText(program.filePath("crashed.report")).contains("ready"); ++i)
        crashed->waitForFinished(50);
    crashed->kill();
    crashed->waitForFinished();
    ASSERT_TRUE(QFile::exists(runtime.filePath("VEZ_uni.lock")));

    const Outcome o = run(kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.report.filter("started").size(), 1) << o.report.join('|').toStdString();
    EXPECT_FALSE(o.log.contains("Already exist")) << o.log.toStdString();
}

TEST_F(StartUpTest, TheInstructorAddsASpecialityAndOneUnderItWithItsSections)
{
    TestServer::instance().adminSql(
        "DELETE FROM vezdm_db.spec_rec; DELETE FROM vezdm_db.listquest_rec; DELETE FROM vezdm_db.razdel_rec;"
        "INSERT INTO vezdm_db.razdel_rec (id, razdel, file, id_parent, tree_lvl, numb_vopr) VALUES "
        "(1, 'Brakes', '_db', -1, 0, 2), (2, 'Doors', '_db', -1, 0, 1);");
    // add at the top, add under it, open the new one, tick every section, keep its own short
    // name (nothing asked about it), close
    const Outcome o = run("menu 32776\n"
                          "answer 212 fill 1003 vez click 1\n"
                          "menu 32796\n"
                          "answer 149 command 32785 command 32786 click 1015 click 1\n"
                          "answer 107 fill 1004 Top fill 1005 Top-speciality click 1\n"
                          "answer 107 fill 1004 Sub fill 1005 Sub-speciality click 1\n"
                          "answer 150 click 1015 click 1\n" +
                          kExit);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.report.contains("finished 0")) << o.report.join('|').toStdString();
    auto c = TestServer::instance().secondConnection();
    mysqlpp::StoreQueryResult rows =
        c->query("SELECT s.speciality, p.speciality FROM vezdm_db.spec_rec s LEFT JOIN vezdm_db.spec_rec p "
                 "ON p.kod = s.parent_id ORDER BY s.kod")
            .store();
    ASSERT_EQ(rows.num_rows(), 2u);
    EXPECT_EQ(std::string(rows[0][0].c_str()), "Top");
    EXPECT_TRUE(rows[0][1].is_null());
    EXPECT_EQ(std::string(rows[1][0].c_str()), "Sub");
    EXPECT_EQ(std::string(rows[1][1].c_str()), "Top");
    mysqlpp::StoreQueryResult sections =
        c->query("SELECT l.kod_vopros FROM vezdm_db.listquest_rec l JOIN vezdm_db.spec_rec s ON s.kod = l.kod_spec "
                 "WHERE s.speciality = 'Sub' ORDER BY l.kod_vopros")
            .store();
    ASSERT_EQ(sections.num_rows(), 2u);
    EXPECT_EQ(int(sections[0][0]), 1);
    EXPECT_EQ(int(sections[1][0]), 2);
}
