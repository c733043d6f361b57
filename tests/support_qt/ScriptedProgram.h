#pragma once

// A program folder for runs of `vez` itself: the program, its resource libraries and languages
// copied from the build, a settings file naming a database server, and runs over a script (the
// program's test hook; offscreen) whose report lines come back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace vez::test {

inline QString readTextFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline ::testing::AssertionResult writeTextFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    f.write(text.toUtf8());
    return ::testing::AssertionSuccess();
}

class ScriptedProgram {
public:
    // Copies the program, its libraries and languages (and extra files of the build folder).
    ::testing::AssertionResult prepare(std::initializer_list<const char*> extra = {})
    {
        if (!program.isValid() || !runtime.isValid())
            return ::testing::AssertionFailure() << "no temporary folder";
        const QString bin = QStringLiteral(VEZ_BIN_DIR);
        QDir().mkpath(program.filePath("Languages"));
        for (const std::initializer_list<const char*>& names :
             {std::initializer_list<const char*>{"vez", "vezres.dll", "vezrtm.dll", "Languages/vezrus.lng",
                                                 "Languages/vezeng.lng", "Languages/vezlat.lng"},
              extra})
            for (const char* name : names)
                if (!QFile::copy(bin + '/' + name, program.filePath(name)))
                    return ::testing::AssertionFailure() << "cannot copy " << name;
        return writeTextFile(program.filePath("files.txt"), "vez\nvezres.dll\nvezrtm.dll\nLanguages/vezrus.lng\n");
    }

    // The settings file: the database server at address and port (the password from
    // VEZDM_PASSWORD when set).
    ::testing::AssertionResult writeIni(const QString& address, int port)
    {
        const char* password = std::getenv("VEZDM_PASSWORD");
        return writeTextFile(program.filePath("vez.ini"),
                             QStringLiteral("[DBServer]\nAddress=%1\nPort=%2\n%3")
                                 .arg(address)
                                 .arg(port)
                                 .arg(password ? QStringLiteral("Password=%1\n").arg(password) : QString()));
    }

    QString path(const QString& name) const { return program.filePath(name); }

    // Starts the program over script (written to <name>.script, its report <name>.report); its
    // standard error goes to the test's unless errorFile names a file for it.
    std::unique_ptr<QProcess> start(const QString& script, const QStringList& arguments = {},
                                    const QString& name = QStringLiteral("a"), const QString& errorFile = QString())
    {
        EXPECT_TRUE(writeTextFile(program.filePath(name + ".script"), script));
        QFile::remove(program.filePath(name + ".report"));
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("VEZ_TEST_SCRIPT", program.filePath(name + ".script"));
        env.insert("VEZ_TEST_REPORT", program.filePath(name + ".report"));
        process->setProcessEnvironment(env);
        process->setProgram(program.filePath("vez"));
        process->setArguments(arguments);
        if (errorFile.isEmpty()) {
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        } else {
            process->setProcessChannelMode(QProcess::SeparateChannels);
            process->setStandardErrorFile(errorFile);
        }
        process->start();
        return process;
    }

    // Waits for the program's end; one that does not end by itself within ms is killed and
    // fails the test.
    static bool waitForEnd(QProcess& process, int ms)
    {
        if (process.waitForFinished(ms))
            return true;
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not end by itself";
        return false;
    }

    // The lines of a run's report; a FAIL or unused step fails the test.
    QStringList report(const QString& name = QStringLiteral("a")) const
    {
        const QStringList lines = readTextFile(program.filePath(name + ".report")).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith("FAIL") || line.startsWith("unused")) << line.toStdString();
        return lines;
    }

    QTemporaryDir program;
    QTemporaryDir runtime;
};

}  // namespace vez::test
