#pragma once

// Export and import against a server that the controller runs from a temporary program folder:
// made once per test program, left running between tests, each test connected to it with a
// marker row written; afterwards the global connection is back on the test server.

#include "ShellDbFixture.h"
#include "data/DbConnection.h"
#include "data/SettingsStore.h"
#include "platform/core/Globals.h"
#include "platform/qt/ModalSeam.h"
#include "shell/DBExportManager.h"
#include "shell/ExpDBProgDlg.h"
#include "shell/SettingsFile.h"
#include "support/ServerFolder.h"

#include <QCoreApplication>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace exporttest {

namespace fs = std::filesystem;

inline const std::string kController = std::string(VEZ_BIN_DIR) + "/vezdm_mysql";

struct ProgramServer {
    fs::path root;     // removed at the end
    fs::path program;  // the program folder
    int port = 0;
};

inline ProgramServer& programServer()
{
    static ProgramServer s;
    return s;
}

// A loopback port nobody listens on now (the kernel hands one out and it is given back).
inline int freeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

inline int controller(const std::string& command)
{
    std::vector<std::string> args = {kController, command, (programServer().program / "MySQL_Server").string()};
    if (command == "start")
        args.push_back(std::to_string(programServer().port));
    return vez::test::runProgram(args);
}

inline void makeProgramServer()
{
    ProgramServer& s = programServer();
    if (!s.root.empty())
        return;
    std::string pattern = (fs::temp_directory_path() / "vez-prog-XXXXXX").string();
    s.root = ::mkdtemp(pattern.data());
    s.program = s.root / "program";
    fs::create_directories(s.program);
    vez::test::makeServerFolder((s.program / "MySQL_Server").string());
    s.port = freeLoopbackPort();
}

inline void removeProgramServer()
{
    ProgramServer& s = programServer();
    if (s.root.empty())
        return;
    controller("stop");
    std::error_code ec;
    fs::remove_all(s.root, ec);
    s.root.clear();
}

// Keeps a condition's waiting in the user-interface loop, so queued calls to the dialog run.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 120000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The progress dialog's answer: wait for the end; after a success press OK.
inline modal::Answer finishes()
{
    return modal::Answer::action(QStringLiteral("589"), [](QDialog& d) {
        auto& dialog = static_cast<CExpDBProgDlg&>(d);
        QPointer<QDialog> alive(&d);
        waitFor([&] { return !alive || !alive->isVisible() || dialog.isFinished(); });
        if (alive && alive->isVisible())
            alive->findChild<QPushButton*>(QStringLiteral("c1"))->click();
    });
}

// The progress dialog's answer: once the worker is at step, press Cancel and confirm.
inline modal::Answer cancelsAt(CDBExportManager& manager, CDBExportManager::Step step)
{
    // an archiver is known to Cancel once it has reported; a controller step is never ended
    using Step = CDBExportManager::Step;
    const int afterMs = step == Step::Archive || step == Step::Extract || step == Step::Backup ? 300 : 0;
    return modal::Answer::action(QStringLiteral("589"), [&manager, step, afterMs](QDialog& d) {
        auto& dialog = static_cast<CExpDBProgDlg&>(d);
        QPointer<QDialog> alive(&d);
        ASSERT_TRUE(waitFor([&] { return manager.currentStep() == step || !alive || !alive->isVisible(); }));
        if (!alive || !alive->isVisible() || dialog.isFinished())
            return;
        // let the running program report once, so Cancel knows it
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(afterMs);
        waitFor([&] { return std::chrono::steady_clock::now() >= until; });
        ASSERT_FALSE(dialog.isFinished()) << "the step ended before Cancel";
        modal::queueAnswer(modal::Answer::button(QStringLiteral("box"), IDYES));
        alive->findChild<QPushButton*>(QStringLiteral("c2"))->click();
    });
}

inline void writeScript(const fs::path& p, const std::string& body)
{
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
}

inline std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace exporttest

class DBExportTest : public ShellDbTest {
protected:
    static void SetUpTestSuite()
    {
        ShellDbTest::SetUpTestSuite();
        exporttest::makeProgramServer();
    }
    static void TearDownTestSuite() { exporttest::removeProgramServer(); }

    void SetUp() override
    {
        ShellDbTest::SetUp();
        const auto& s = exporttest::programServer();
        program = s.program;
        if (exporttest::controller("status") != 0) {
            ASSERT_EQ(exporttest::controller("start"), 0);
        }
        appGlobals().dbServerAddress = "127.0.0.1";
        dbAccountSettings().port = s.port;
        disconnectDatabase();
        ASSERT_EQ(connectDatabase(), 0);
        ASSERT_EQ(setKeyString("one", "import_marker"), 0);
        std::string pattern = (s.root / "work-XXXXXX").string();
        work = ::mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::remove_all(work, ec);
        for (const auto& e : fs::directory_iterator(program))
            if (e.path().filename().string().rfind("db_", 0) == 0)
                fs::remove(e.path(), ec);
        dbAccountSettings() = DbAccountSettings();
        vez::test::TestServer::instance().connectGlobal();
        ShellDbTest::TearDown();
    }

    CDBExportManager::Environment environment() const
    {
        CDBExportManager::Environment env;
        env.programFolder = program;
        env.controller = exporttest::kController;
        env.port = exporttest::programServer().port;
        env.waitSliceMs = 100;
        return env;
    }

    static std::string marker() { return getKeyString("import_marker"); }
    static bool serverRunning() { return exporttest::controller("status") == 0; }

    // Names of the program folder and the work folder that an operation may leave by mistake.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (const std::filesystem::path& dir : {program, work})
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().filename().string().rfind(".vez-", 0) == 0)
                    found.push_back(e.path().string());
        return found;
    }

    std::filesystem::path program;
    std::filesystem::path work;
};
