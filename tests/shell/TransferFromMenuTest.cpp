// The program itself, run from a program folder that holds its own database server, exports and
// imports the database from its menu as an instructor would.

#include "DBExportFixture.h"
#include "support/TestServer.h"
#include "support_qt/ScriptedProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

// Reads the program's log through the shared test helper.
QString readTransferText(const QString& path)
{
    return vez::test::readTextFile(path);
}

}  // namespace

TEST(TransferFromMenuTest, AnInstructorExportsAndImportsFromTheMenu)
{
    vez::test::ScriptedProgram vez;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The program is prepared together with vezdm_mysql, which later starts and stops the server.
    ASSERT_TRUE(vez.prepare({"vezdm_mysql"}));
    QTemporaryDir& program = vez.program;

    const std::string controller = program.filePath("vezdm_mysql").toStdString();
    const std::string base = program.filePath("MySQL_Server").toStdString();
    std::string out;
    // The server folder sits inside the program folder, as the program expects.
    ASSERT_NO_THROW(vez::test::makeServerFolder(base));
    const int port = exporttest::freeLoopbackPort();
    // The server starts on a free loopback port; its output is printed if starting fails.
    ASSERT_EQ(vez::test::runProgram({controller, "start", base, std::to_string(port)}, &out), 0) << out;
    // Stops the server when the test leaves by any path, including a failed ASSERT that returns
    // early.
    struct StopAtEnd {
        std::string controller, base;
        ~StopAtEnd() { vez::test::runProgram({controller, "stop", base}); }
    } stopAtEnd{controller, base};

    // Points the program's settings at the server just started.
    ASSERT_TRUE(vez.writeIni(QStringLiteral("127.0.0.1"), port));

    const QString archive = work.filePath("menu.7z");
    // %1 becomes the archive path, so export and import use the same file.
    const QString script = QStringLiteral("menu 32776\n"
                                          "answer 212 fill 1003 vez click 1\n"
                                          "menu 32902\n"
                                          "answer file select %1\n"
                                          "answer 589 wait 1\n"
                                          "menu 32906\n"
                                          "answer file select %1\n"
                                          "answer 589 wait 1\n"
                                          "menu 32879\n"
                                          "answer box button 6\n")
                               .arg(archive);
    auto process = vez.start(script);
    // Waits up to 240 seconds for the program to end.
    ASSERT_TRUE(vez::test::ScriptedProgram::waitForEnd(*process, 240000));
    const QString report = vez.report().join('\n');
    EXPECT_EQ(process->exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(QFile::exists(archive));
    const QStringList backups = QDir(program.path()).entryList({"db_*.7z"}, QDir::Files);
    // Exactly one db_*.7z backup must be left in the program folder.
    EXPECT_EQ(backups.size(), 1) << backups.join(' ').toStdString();
    EXPECT_EQ(vez::test::runProgram({controller, "status", base}), 0) << "the server runs on";
    const QString log = readTransferText(program.filePath("vez.err"));
    // A log free of "Error" shows both transfers ran without failing.
    EXPECT_FALSE(log.contains("Error")) << log.toStdString();
}
