// The program itself, run from a program folder that holds its own database server, exports and
// imports the database from its menu as an instructor would.

#include "DBExportFixture.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {

const QString kBin = QStringLiteral(VEZ_BIN_DIR);

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

}  // namespace

TEST(TransferFromMenuTest, AnInstructorExportsAndImportsFromTheMenu)
{
    QTemporaryDir program;
    QTemporaryDir runtime;
    QTemporaryDir work;
    ASSERT_TRUE(program.isValid() && runtime.isValid() && work.isValid());
    QDir().mkpath(program.filePath("Languages"));
    for (const char* name : {"vez", "vezres.dll", "vezrtm.dll", "vezdm_mysql", "Languages/vezrus.lng",
                             "Languages/vezeng.lng", "Languages/vezlat.lng"})
        ASSERT_TRUE(QFile::copy(kBin + '/' + name, program.filePath(name))) << name;
    writeText(program.filePath("files.txt"), "vez\nvezres.dll\nvezrtm.dll\nLanguages/vezrus.lng\n");

    const std::string controller = program.filePath("vezdm_mysql").toStdString();
    const std::string base = program.filePath("MySQL_Server").toStdString();
    std::string out;
    ASSERT_EQ(vez::test::runProgram({controller, "init", base, std::string(VEZ_SOURCE_DIR) + "/sql"}, &out), 0) << out;
    const int port = exporttest::freeLoopbackPort();
    ASSERT_EQ(vez::test::runProgram({controller, "start", base, std::to_string(port)}, &out), 0) << out;
    struct StopAtEnd {
        std::string controller, base;
        ~StopAtEnd() { vez::test::runProgram({controller, "stop", base}); }
    } stopAtEnd{controller, base};

    const char* password = std::getenv("VEZDM_PASSWORD");
    writeText(program.filePath("vez.ini"), QStringLiteral("[DBServer]\nAddress=127.0.0.1\nPort=%1\n%2")
                                               .arg(port)
                                               .arg(password ? QStringLiteral("Password=%1\n").arg(password) : QString()));

    const QString archive = work.filePath("menu.7z");
    writeText(program.filePath("a.script"), QStringLiteral("command 32776\n"
                                                           "answer 212 fill 1003 vez click 1\n"
                                                           "command 32902\n"
                                                           "answer file select %1\n"
                                                           "answer 589 wait 1\n"
                                                           "command 32906\n"
                                                           "answer file select %1\n"
                                                           "answer 589 wait 1\n"
                                                           "command 32879\n"
                                                           "answer box button 6\n")
                                                .arg(archive));
    QProcess vez;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("VEZ_TEST_SCRIPT", program.filePath("a.script"));
    env.insert("VEZ_TEST_REPORT", program.filePath("a.report"));
    vez.setProcessEnvironment(env);
    vez.setProgram(program.filePath("vez"));
    vez.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vez.start();
    if (!vez.waitForFinished(240000)) {
        vez.kill();
        vez.waitForFinished();
        FAIL() << "the program did not end by itself";
    }
    const QString report = readText(program.filePath("a.report"));
    EXPECT_EQ(vez.exitCode(), 0) << report.toStdString();
    EXPECT_FALSE(report.contains("FAIL") || report.contains("unused")) << report.toStdString();
    EXPECT_TRUE(QFile::exists(archive));
    const QStringList backups = QDir(program.path()).entryList({"db_*.7z"}, QDir::Files);
    EXPECT_EQ(backups.size(), 1) << backups.join(' ').toStdString();
    EXPECT_EQ(vez::test::runProgram({controller, "status", base}), 0) << "the server runs on";
    const QString log = readText(program.filePath("vez.err"));
    EXPECT_FALSE(log.contains("Error")) << log.toStdString();
}
