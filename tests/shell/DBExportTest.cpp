#include "DBExportFixture.h"

#include "platform/core/ProcessRunner.h"

#include <QProgressBar>

#include <ctime>

using modal::Answer;
using namespace exporttest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> entryPaths(const fs::path& archive, const fs::path& scratch)
{
    std::vector<ArchiveEntry> entries;
    list7zArchive("7zz", archive.string(), scratch / "listing.txt", entries);
    std::vector<std::string> paths;
    for (const ArchiveEntry& e : entries)
        paths.push_back(e.path);
    return paths;
}

bool allBelowServerFolder(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths)
        if (p != "MySQL_Server" && p.rfind("MySQL_Server/", 0) != 0)
            return false;
    return !paths.empty();
}

int runIn(const fs::path& folder, const std::vector<std::string>& args)
{
    ProcessRunner runner;
    return runner.run(args.front(), {args.begin() + 1, args.end()}, 100, "/dev/null", folder.string());
}

}  // namespace

TEST(DBExportNames, BackupFileNames)
{
    std::tm t{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_mday = 13;
    t.tm_mon = 11;
    t.tm_year = 2026 - 1900;
    EXPECT_EQ(CDBExportManager::backupFileName(t), "db_9-5_13_12_2026.7z");
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_mday = 31;
    EXPECT_EQ(CDBExportManager::backupFileName(t), "db_23-59_31_12_2026.7z");
}

TEST(DBExportNames, WhatCountsAsADatabaseArchive)
{
    using K = ArchiveEntry::Kind;
    const std::vector<ArchiveEntry> base = {{"MySQL_Server", 0, K::Folder},
                                            {"MySQL_Server/data", 0, K::Folder},
                                            {"MySQL_Server/data/ibdata1", 100, K::File}};
    struct Case {
        const char* name;
        ArchiveEntry extra;
        bool accepted;
    };
    const Case cases[] = {
        {"a file below", {"MySQL_Server/data/x.ibd", 5, K::File}, true},
        {"outside", {"other.txt", 1, K::File}, false},
        {"absolute", {"/MySQL_Server/x", 1, K::File}, false},
        {"dot-dot", {"MySQL_Server/../x", 1, K::File}, false},
        {"backslash dot-dot", {"MySQL_Server\\..\\x", 1, K::File}, false},
        {"link", {"MySQL_Server/l", 4, K::Link}, false},
        {"device or pipe", {"MySQL_Server/p", 0, K::Other}, false},
        {"look-alike folder", {"MySQL_Server2/x", 1, K::File}, false},
    };
    for (const Case& c : cases) {
        std::vector<ArchiveEntry> entries = base;
        entries.push_back(c.extra);
        std::uint64_t unpacked = 0;
        EXPECT_EQ(CDBExportManager::isDatabaseArchive(entries, unpacked), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(unpacked, 105u);
        }
    }
    std::uint64_t unpacked = 0;
    EXPECT_FALSE(CDBExportManager::isDatabaseArchive({}, unpacked)) << "empty";
    EXPECT_FALSE(CDBExportManager::isDatabaseArchive({base[0], base[1]}, unpacked)) << "no ibdata1";
    EXPECT_FALSE(CDBExportManager::isDatabaseArchive({base[0], base[1], {"MySQL_Server/data/ibdata1", 0, K::Folder}},
                                                     unpacked))
        << "ibdata1 a folder";
}

// Export, change the marker, import: the marker is back, the archive holds only the server
// folder, the backup lies in the program folder, the connection works. Names with blanks,
// quotes, "$", a leading "-" and Cyrillic letters reach the archiver unchanged.
TEST_F(DBExportTest, ExportThenImportBringsTheDataBack)
{
    const fs::path archive = work / "-it's a \"copy\" $(x) Проверка.7z";
    CDBExportManager exporter(environment());
    modal::queueAnswer(finishes());
    ASSERT_EQ(exporter.exportToArchive(archive.string()), 0);
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_TRUE(allBelowServerFolder(entryPaths(archive, work)));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(marker(), "one") << "connected again after the export";

    // an option file and run-time files that travel in an archive are not taken
    const fs::path tree = work / "tree";
    fs::create_directories(tree / "MySQL_Server" / "run");
    std::ofstream(tree / "MySQL_Server" / "my.cnf") << "[mariadbd]\ndatadir=/nonexistent\n";
    std::ofstream(tree / "MySQL_Server" / "run" / "mysqld.pid") << "1\n";
    ASSERT_EQ(runIn(tree, {"7zz", "a", "-t7z", "--", archive.string(), "MySQL_Server/my.cnf", "MySQL_Server/run"}), 0);

    ASSERT_EQ(setKeyString("two", "import_marker"), 0);
    CDBExportManager importer(environment());
    modal::queueAnswer(finishes());
    ASSERT_EQ(importer.importFromArchive(archive.string()), 0);
    EXPECT_TRUE(dbConnection().ping());
    EXPECT_EQ(marker(), "one");
    ASSERT_FALSE(importer.lastBackup().empty());
    EXPECT_EQ(importer.lastBackup().parent_path(), program);
    EXPECT_TRUE(fs::exists(importer.lastBackup()));
    EXPECT_TRUE(fs::exists(program / "arch_info.txt"));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(serverRunning());
    EXPECT_FALSE(fs::exists(program / "MySQL_Server" / "my.cnf"));
    EXPECT_NE(readBytes(program / "MySQL_Server" / "run" / "mysqld.pid"), "1\n");

    // the backup holds the data as it was before the import
    ASSERT_EQ(setKeyString("three", "import_marker"), 0);
    CDBExportManager restorer(environment());
    modal::queueAnswer(finishes());
    ASSERT_EQ(restorer.importFromArchive(importer.lastBackup().string()), 0);
    EXPECT_EQ(marker(), "two");
}

// The bar follows the work, not the clock: through a real export and import it moves only
// forward, through values between its ends, and is full at the end; while the archiver holds at
// its half (a stand-in that waits for the test) the bar holds too, between where the step began
// and where the next one begins.
TEST_F(DBExportTest, TheBarFollowsTheWork)
{
    using Step = CDBExportManager::Step;
    const fs::path go = work / "go";
    const fs::path held = work / "held-7zz";
    writeScript(held, "if [ \"$1\" = a ]; then printf ' 50%%'; while [ ! -e '" + go.string() +
                          "' ]; do sleep 0.05; done; rm -f '" + go.string() + "'; fi\nexec 7zz \"$@\"");
    const fs::path archive = work / "progress.7z";
    struct Case {
        bool exportIt;
        Step heldAt;
    };
    for (const Case& c : {Case{true, Step::Archive}, Case{false, Step::Backup}}) {
        SCOPED_TRACE(c.exportIt ? "export" : "import");
        CDBExportManager::Environment env = environment();
        env.archiver = held.string();
        CDBExportManager manager(env);
        std::vector<std::pair<Step, int>> seen;  // each new value of the bar and the step it came in
        int holding = -1;
        int stillAfterWaiting = -1;
        modal::queueAnswer(Answer::action(QStringLiteral("589"), [&](QDialog& d) {
            auto& dialog = static_cast<CExpDBProgDlg&>(d);
            QObject::connect(dialog.progressBar(), &QProgressBar::valueChanged,
                             [&](int value) { seen.emplace_back(manager.currentStep(), value); });
            ASSERT_TRUE(waitFor([&] { return manager.currentStep() == c.heldAt; }));
            // the archiver has said its half and the bar has taken it; then many looks at the
            // archiver later, nothing it says has changed
            for (int* value : {&holding, &stillAfterWaiting}) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                waitFor([&] { return std::chrono::steady_clock::now() >= until; });
                *value = dialog.progressBar()->value();
            }
            std::ofstream(go) << "";
            ASSERT_TRUE(waitFor([&] { return dialog.isFinished(); }));
            d.findChild<QPushButton*>(QStringLiteral("c1"))->click();
        }));
        const int rc = c.exportIt ? manager.exportDatabase(archive.string()) : manager.importDatabase(archive.string());
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(stillAfterWaiting, holding) << "the bar waits with the archiver";
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().second, 100);
        int last = 0;
        int between = 0;
        int beforeHeld = 0;  // the highest value before the held step
        int nextStep = -1;   // the first value after it
        bool passed = false;
        for (const auto& [step, value] : seen) {
            EXPECT_GT(value, last) << "only forward";
            last = value;
            between += value > 0 && value < 100 ? 1 : 0;
            if (step == c.heldAt)
                passed = true;
            else if (!passed)
                beforeHeld = value;
            else if (nextStep < 0)
                nextStep = value;
        }
        EXPECT_GE(between, 5) << "the bar moves through the work, not in one jump";
        EXPECT_GT(holding, beforeHeld);
        EXPECT_LT(holding, nextStep) << "the half of a step is not its end";
        EXPECT_TRUE(temporaries().empty());
    }
}

// An imported database of an older version gets its indexes when the controller starts its
// server, which takes minutes on a large one: once the controller says so, the dialog says what
// is built (a stand-in controller says it and waits for the test before it starts the server).
TEST_F(DBExportTest, AnImportSaysWhileTheIndexesAreBuilt)
{
    const fs::path archive = work / "indexes.7z";
    CDBExportManager exporter(environment());
    modal::queueAnswer(finishes());
    ASSERT_EQ(exporter.exportToArchive(archive.string()), 0);

    const fs::path go = work / "go";
    const fs::path held = work / "held-controller";
    writeScript(held, "if [ \"$1\" = start ]; then echo 'vezdm_mysql: bringing the database up to date: building'; "
                      "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done; fi\nexec '" +
                          exporttest::kController + "' \"$@\"");
    CDBExportManager::Environment env = environment();
    env.controller = held.string();
    CDBExportManager importer(env);
    const QString building = loadLangString(2754);
    QString before;
    bool said = false;
    modal::queueAnswer(Answer::action(QStringLiteral("589"), [&](QDialog& d) {
        auto& dialog = static_cast<CExpDBProgDlg&>(d);
        before = dialog.statusText();
        said = waitFor([&] { return dialog.statusText() == building; }, 240000);
        std::ofstream(go) << "";
        ASSERT_TRUE(waitFor([&] { return dialog.isFinished(); }));
        d.findChild<QPushButton*>(QStringLiteral("c1"))->click();
    }));
    ASSERT_EQ(importer.importFromArchive(archive.string()), 0);
    EXPECT_NE(before, building);
    EXPECT_TRUE(said) << "the dialog said what the controller does";
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(DBExportTest, ExportReplacesAnArchiveWithOtherEntries)
{
    const fs::path archive = work / "old.7z";
    std::ofstream(work / "other.txt") << "old";
    ASSERT_EQ(runIn(work, {"7zz", "a", "-t7z", "--", archive.string(), "other.txt"}), 0);
    CDBExportManager exporter(environment());
    modal::queueAnswer(finishes());
    ASSERT_EQ(exporter.exportToArchive(archive.string()), 0);
    const std::vector<std::string> paths = entryPaths(archive, work);
    EXPECT_TRUE(allBelowServerFolder(paths)) << paths.front();
}

// Cancel at each step, the archiver slowed down by a stand-in: the server runs, the marker and
// the target are as before, nothing temporary is left.
TEST_F(DBExportTest, CancelAtEachStepLeavesEverythingAsItWas)
{
    using Step = CDBExportManager::Step;
    const fs::path slow = work / "slow-7zz";
    writeScript(slow, "sleep 3\nexec 7zz \"$@\"");
    const fs::path target = work / "target.7z";
    std::ofstream(target) << "the user's old file";

    // an archive to import, made before the slow archiver is in place
    const fs::path source = work / "source.7z";
    {
        CDBExportManager exporter(environment());
        modal::queueAnswer(finishes());
        ASSERT_EQ(exporter.exportDatabase(source.string()), 0);
    }
    ASSERT_EQ(setKeyString("before", "import_marker"), 0);

    struct Case {
        bool exportIt;
        Step step;
    };
    const Case cases[] = {{true, Step::Stop},    {true, Step::Archive}, {true, Step::Start},
                          {false, Step::Extract}, {false, Step::Stop},   {false, Step::Backup}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.exportIt ? "export at step " : "import at step ") + std::to_string(static_cast<int>(c.step)));
        CDBExportManager::Environment env = environment();
        env.archiver = slow.string();
        CDBExportManager manager(env);
        modal::queueAnswer(cancelsAt(manager, c.step));
        const auto started = std::chrono::steady_clock::now();
        const int rc = c.exportIt ? manager.exportDatabase(target.string()) : manager.importDatabase(source.string());
        EXPECT_EQ(rc, CDBExportManager::IE_CANCELLED) << "a cancelled run is no success";
        EXPECT_TRUE(manager.wasCancelled());
        EXPECT_TRUE(serverRunning());
        EXPECT_EQ(marker(), "before");
        EXPECT_TRUE(readBytes(target) == "the user's old file") << "the target is untouched";
        EXPECT_TRUE(temporaries().empty());
        for (const auto& e : fs::directory_iterator(program))
            EXPECT_NE(e.path().filename().string().rfind("db_", 0), 0u) << "this run's backup is removed";
        if (c.step == Step::Archive || c.step == Step::Extract) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
                << "the archiver was ended, not waited for";
        }
    }
}

// "Прервать операцию?" held open while the worker goes on: answered Yes once the work has ended,
// or once the import has swapped the folders, the Cancel is refused and the user is told what was
// made; the operation's result is its own.
TEST_F(DBExportTest, ACancelConfirmedTooLateIsToldWhatWasMade)
{
    using Step = CDBExportManager::Step;
    const fs::path source = work / "source.7z";
    {
        CDBExportManager exporter(environment());
        modal::queueAnswer(finishes());
        ASSERT_EQ(exporter.exportDatabase(source.string()), 0);
    }
    const fs::path slow = work / "slow-7zz";
    writeScript(slow, "sleep 2\nexec 7zz \"$@\"");
    const fs::path target = work / "target.7z";

    struct Case {
        bool exportIt;
        Step askAt;      // Cancel is pressed while the worker is at this step
        bool untilDone;  // the question is answered once the work has ended; else once it has started the server
    };
    const Case cases[] = {{true, Step::Archive, true}, {false, Step::Extract, true}, {false, Step::Backup, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.exportIt ? "export, asked at step " : "import, asked at step ") +
                     std::to_string(static_cast<int>(c.askAt)));
        ASSERT_EQ(setKeyString("before", "import_marker"), 0);
        fs::remove(target);
        CDBExportManager::Environment env = environment();
        env.archiver = slow.string();
        CDBExportManager manager(env);
        QString notice;
        modal::queueAnswer(Answer::action(QStringLiteral("589"), [&](QDialog& d) {
            auto& dialog = static_cast<CExpDBProgDlg&>(d);
            ASSERT_TRUE(waitFor([&] { return manager.currentStep() == c.askAt; }));
            modal::queueAnswer(Answer::action(loadLangString(171), [&](QDialog& box) {
                // the worker goes on under the open question
                ASSERT_TRUE(waitFor([&] {
                    return c.untilDone ? dialog.isFinished() : manager.currentStep() == Step::Start;
                }));
                box.findChild<QAbstractButton*>(QStringLiteral("c6"))->click();
            }));
            modal::queueAnswer(Answer::action(QStringLiteral("*"), [&](QDialog& box) {
                notice = modal::identityText(box);
                box.done(IDOK);
            }));
            d.findChild<QPushButton*>(QStringLiteral("c2"))->click();
            // the dialog stays, now as after a success, until OK
            ASSERT_TRUE(waitFor([&] { return dialog.isFinished(); }));
            EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("c2"))->isEnabled());
            d.findChild<QPushButton*>(QStringLiteral("c1"))->click();
        }));
        const int rc = c.exportIt ? manager.exportDatabase(target.string()) : manager.importDatabase(source.string());
        EXPECT_EQ(rc, 0);
        EXPECT_FALSE(manager.wasCancelled());
        EXPECT_TRUE(serverRunning());
        EXPECT_TRUE(temporaries().empty());
        if (c.exportIt) {
            EXPECT_TRUE(allBelowServerFolder(entryPaths(target, work))) << "the archive was written";
            EXPECT_EQ(notice, formatLangText(loadLangString(2771), QString::fromStdString(target.string())));
        } else {
            EXPECT_EQ(marker(), "one") << "the archive's database is in place";
            ASSERT_TRUE(fs::exists(manager.lastBackup()));
            EXPECT_EQ(notice, formatLangText(loadLangString(2772), QString::fromStdString(source.string()),
                                             QString::fromStdString(manager.lastBackup().string())));
        }
    }
}

// Cancel confirmed while the import stands right before its swap (held there): taken, so the
// database stays and the run is cancelled, not carried out after the user was told it stopped.
TEST_F(DBExportTest, ACancelRightBeforeTheSwapIsTaken)
{
    using Step = CDBExportManager::Step;
    const fs::path source = work / "source.7z";
    {
        CDBExportManager exporter(environment());
        modal::queueAnswer(finishes());
        ASSERT_EQ(exporter.exportDatabase(source.string()), 0);
    }
    ASSERT_EQ(setKeyString("before", "import_marker"), 0);
    CDBExportManager::Environment env = environment();
    CDBExportManager* self = nullptr;
    env.stepEntered = [&self](Step step) {
        if (step != Step::Swap)
            return;
        // the worker waits here until the user-interface thread has taken the Cancel
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!self->wasCancelled() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    CDBExportManager manager(env);
    self = &manager;
    modal::queueAnswer(cancelsAt(manager, Step::Swap));
    EXPECT_EQ(manager.importDatabase(source.string()), CDBExportManager::IE_CANCELLED);
    EXPECT_TRUE(manager.wasCancelled());
    EXPECT_TRUE(serverRunning());
    EXPECT_EQ(marker(), "before");
    EXPECT_TRUE(temporaries().empty());
    for (const auto& e : fs::directory_iterator(program))
        EXPECT_NE(e.path().filename().string().rfind("db_", 0), 0u) << "this run's backup is removed";
}

// Archives that are not ours are refused before the server stops; nothing is written.
TEST_F(DBExportTest, ForeignArchivesAreRefusedBeforeAnythingStops)
{
    const fs::path tree = work / "tree";
    fs::create_directories(tree / "MySQL_Server" / "data");
    std::ofstream(tree / "MySQL_Server" / "data" / "ibdata1") << "x";
    std::ofstream(tree / "other.txt") << "x";
    std::ofstream(tree / "MySQL_Server" / "data" / "table.ibd") << "x";
    fs::create_symlink("/etc/passwd", tree / "MySQL_Server" / "data" / "link");

    const fs::path outside = work / "outside.7z";
    const fs::path link = work / "link.7z";
    const fs::path noData = work / "nodata.7z";
    const fs::path notArchive = work / "text.7z";
    const fs::path empty = work / "empty.7z";
    ASSERT_EQ(runIn(tree, {"7zz", "a", "-t7z", "--", outside.string(), "MySQL_Server/data/ibdata1", "other.txt"}), 0);
    ASSERT_EQ(runIn(tree, {"7zz", "a", "-t7z", "-snl", "--", link.string(), "MySQL_Server"}), 0);
    ASSERT_EQ(runIn(tree, {"7zz", "a", "-t7z", "--", noData.string(), "MySQL_Server/data/table.ibd"}), 0);
    std::ofstream(notArchive) << "not an archive";
    std::ofstream{empty};

    const unsigned long thread = dbConnection().serverThreadId();
    for (const fs::path& archive : {outside, link, noData, notArchive, empty, work / "missing.7z"}) {
        SCOPED_TRACE(archive.filename().string());
        CDBExportManager manager(environment());
        modal::queueAnswer(Answer::button(loadLangString(196), IDOK));
        EXPECT_EQ(manager.importFromArchive(archive.string()), CDBExportManager::IE_NOT_ARCHIVE);
        EXPECT_EQ(manager.currentStep(), CDBExportManager::Step::None);
    }
    EXPECT_EQ(dbConnection().serverThreadId(), thread) << "the server was never stopped";
    EXPECT_EQ(marker(), "one");
    EXPECT_TRUE(temporaries().empty());
    EXPECT_FALSE(fs::exists(program / "other.txt"));
}

// A backup that fails ends the import before anything is removed.
TEST_F(DBExportTest, FailedBackupKeepsTheData)
{
    const fs::path archive = work / "good.7z";
    {
        CDBExportManager exporter(environment());
        modal::queueAnswer(finishes());
        ASSERT_EQ(exporter.exportDatabase(archive.string()), 0);
    }
    ASSERT_EQ(setKeyString("kept", "import_marker"), 0);
    const fs::path failing = work / "failing-7zz";
    writeScript(failing, "[ \"$1\" = a ] && exit 2\nexec 7zz \"$@\"");
    CDBExportManager::Environment env = environment();
    env.archiver = failing.string();
    CDBExportManager manager(env);
    modal::queueAnswer(finishes());
    modal::queueAnswer(Answer::button(loadLangString(195), IDOK));
    EXPECT_EQ(manager.importFromArchive(archive.string()), CDBExportManager::IE_STEP_FAILED);
    EXPECT_TRUE(serverRunning());
    EXPECT_EQ(marker(), "kept");
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(manager.lastBackup().empty());
}

// A folder the server refuses to start from, or a database too old: the previous folder
// serves again.
TEST_F(DBExportTest, UnusableImportsAreRolledBack)
{
    // db_version 3 in an otherwise good archive (made by hand: an export refuses it too)
    ASSERT_EQ(setKeyInt(3, "db_version"), 0);
    const fs::path old = work / "old.7z";
    ASSERT_EQ(controller("stop"), 0);
    ASSERT_EQ(runIn(program, {"7zz", "a", "-t7z", "--", old.string(), "MySQL_Server"}), 0);
    ASSERT_EQ(controller("start"), 0);
    disconnectDatabase();
    ASSERT_EQ(connectDatabase(), 0);
    ASSERT_EQ(setKeyInt(4, "db_version"), 0);
    ASSERT_EQ(setKeyString("current", "import_marker"), 0);

    // a data folder whose system tablespace is garbage
    const fs::path tree = work / "tree";
    fs::create_directories(tree / "MySQL_Server" / "data");
    std::ofstream(tree / "MySQL_Server" / "data" / "ibdata1") << std::string(1 << 20, '\x5a');
    const fs::path broken = work / "broken.7z";
    ASSERT_EQ(runIn(tree, {"7zz", "a", "-t7z", "--", broken.string(), "MySQL_Server"}), 0);

    struct Case {
        fs::path archive;
        int code;
        QString box;
    };
    const Case cases[] = {{broken, CDBExportManager::IE_NO_CONNECTION, loadLangString(198)},
                          {old, CDBExportManager::IE_OLD_VERSION, QStringLiteral("5.4 build 38")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.filename().string());
        CDBExportManager::Environment env = environment();
        env.readyDeadline = std::chrono::seconds(5);
        CDBExportManager manager(env);
        modal::queueAnswer(finishes());
        modal::queueAnswer(Answer::button(c.box, IDOK));
        EXPECT_EQ(manager.importFromArchive(c.archive.string()), c.code);
        EXPECT_TRUE(serverRunning());
        EXPECT_EQ(marker(), "current");
        EXPECT_EQ(getDbVersion(), 4);
        EXPECT_TRUE(temporaries().empty());
    }
}

// Short space and a connection to another server stop everything before it starts.
TEST_F(DBExportTest, RefusalsBeforeTheStart)
{
    const unsigned long thread = dbConnection().serverThreadId();
    const fs::path archive = work / "a.7z";
    {
        CDBExportManager::Environment env = environment();
        env.freeSpace = [](const std::string&) { return std::uint64_t(1000); };
        CDBExportManager manager(env);
        modal::queueAnswer(Answer::button(loadLangString(200), IDOK));
        EXPECT_EQ(manager.exportToArchive(archive.string()), CDBExportManager::IE_NO_SPACE);
        EXPECT_EQ(manager.currentStep(), CDBExportManager::Step::None);
    }
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(dbConnection().serverThreadId(), thread);

    // the program's connection leads to another server (the test server)
    vez::test::TestServer::instance().connectGlobal();
    CDBExportManager manager(environment());
    modal::queueAnswer(Answer::button(loadLangString(199), IDOK));
    EXPECT_EQ(manager.exportToArchive(archive.string()), CDBExportManager::IE_NOT_LOCAL);
    EXPECT_EQ(manager.currentStep(), CDBExportManager::Step::None);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(serverRunning());
    EXPECT_TRUE(temporaries().empty());
}

// A server that answers only ten seconds after its start is waited for.
TEST_F(DBExportTest, SlowServerStartIsWaitedFor)
{
    const fs::path lazy = work / "lazy-controller";
    writeScript(lazy, "if [ \"$1\" = start ]; then\n  (sleep 10; exec \"" + kController +
                          "\" \"$@\") >/dev/null 2>&1 &\n  exit 0\nfi\nexec \"" + kController + "\" \"$@\"");
    CDBExportManager::Environment env = environment();
    env.controller = lazy.string();
    CDBExportManager manager(env);
    modal::queueAnswer(finishes());
    EXPECT_EQ(manager.exportDatabase((work / "slow.7z").string()), 0);
    EXPECT_EQ(marker(), "one");
}

// Two imports within one minute keep both backups.
TEST_F(DBExportTest, TwoImportsInOneMinuteKeepTwoBackups)
{
    const fs::path archive = work / "a.7z";
    {
        CDBExportManager exporter(environment());
        modal::queueAnswer(finishes());
        ASSERT_EQ(exporter.exportDatabase(archive.string()), 0);
    }
    CDBExportManager::Environment env = environment();
    env.clock = [] {
        std::tm t{};
        t.tm_hour = 9;
        t.tm_min = 5;
        t.tm_mday = 13;
        t.tm_mon = 11;
        t.tm_year = 2026 - 1900;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    std::vector<fs::path> backups;
    for (int i = 0; i < 2; ++i) {
        CDBExportManager manager(env);
        modal::queueAnswer(finishes());
        ASSERT_EQ(manager.importDatabase(archive.string()), 0);
        backups.push_back(manager.lastBackup());
    }
    EXPECT_EQ(backups[0], program / "db_9-5_13_12_2026.7z");
    EXPECT_EQ(backups[1], program / "db_9-5_13_12_2026_2.7z");
    EXPECT_TRUE(fs::exists(backups[0]));
    EXPECT_TRUE(fs::exists(backups[1]));
}

// The program folder on a small file system that the backup fills: the import ends with -4
// before anything is removed, and the server runs on the old data. Needs a tmpfs mount.
class DBExportFullDiskTest : public ShellDbTest {
protected:
    void TearDown() override
    {
        if (!base.empty())
            vez::test::runProgram({kController, "stop", base.string()});
        if (mounted)
            vez::test::runProgram({"umount", "-l", program.string()});
        std::error_code ec;
        fs::remove_all(root, ec);
        dbAccountSettings() = DbAccountSettings();
        vez::test::TestServer::instance().connectGlobal();
        ShellDbTest::TearDown();
    }

    fs::path root, program, base;
    bool mounted = false;
};

TEST_F(DBExportFullDiskTest, BackupOnAFullDiskKeepsTheData)
{
    std::string pattern = (fs::temp_directory_path() / "vez-full-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    program = root / "program";
    fs::create_directories(program);
    fs::create_directories(root / "work");
    if (vez::test::runProgram({"mount", "-t", "tmpfs", "-o", "size=256m", "tmpfs", program.string()}) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: the full-disk case is not run";
    mounted = true;
    base = program / "MySQL_Server";
    std::string out;
    ASSERT_NO_THROW(vez::test::makeServerFolder(base.string()));
    const int port = freeLoopbackPort();
    ASSERT_EQ(vez::test::runProgram({kController, "start", base.string(), std::to_string(port)}, &out), 0) << out;
    appGlobals().dbServerAddress = "127.0.0.1";
    dbAccountSettings().port = port;
    disconnectDatabase();
    ASSERT_EQ(connectDatabase(), 0);
    ASSERT_EQ(setKeyString("full", "import_marker"), 0);

    CDBExportManager::Environment env;
    env.programFolder = program;
    env.controller = kController;
    env.port = port;
    env.waitSliceMs = 100;
    env.freeSpace = [](const std::string&) { return std::uint64_t(1) << 40; };
    const fs::path archive = root / "work" / "a.7z";
    {
        CDBExportManager exporter(env);
        modal::queueAnswer(finishes());
        ASSERT_EQ(exporter.exportDatabase(archive.string()), 0);
    }

    // the disk fills up while the backup is about to be written
    const fs::path slow = root / "work" / "slow-7zz";
    writeScript(slow, "sleep 2\nexec 7zz \"$@\"");
    env.archiver = slow.string();
    CDBExportManager manager(env);
    modal::queueAnswer(Answer::action(QStringLiteral("589"), [&](QDialog& d) {
        ASSERT_TRUE(waitFor([&] { return manager.currentStep() == CDBExportManager::Step::Backup; }));
        std::ofstream filler(program / "filler", std::ios::binary);
        const std::string block(1 << 16, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        filler.close();
        QPointer<QDialog> alive(&d);
        waitFor([&] { return !alive || !alive->isVisible(); });
    }));
    modal::queueAnswer(Answer::button(loadLangString(195), IDOK));
    EXPECT_EQ(manager.importFromArchive(archive.string()), CDBExportManager::IE_STEP_FAILED);
    fs::remove(program / "filler");
    EXPECT_EQ(vez::test::runProgram({kController, "status", base.string()}), 0) << "the server runs";
    EXPECT_EQ(getKeyString("import_marker"), "full");
    EXPECT_TRUE(manager.lastBackup().empty());
    for (const auto& e : fs::directory_iterator(program))
        EXPECT_EQ(e.path().filename().string().rfind("db_", 0), std::string::npos) << e.path();
}
