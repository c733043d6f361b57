// The start-up of the application object and the start-up's maintenance of the database.

#include "shell/VEZApp.h"

#include "data/Card.h"
#include "data/DataHooks.h"
#include "data/DbConnection.h"
#include "data/Group.h"
#include "data/Kit.h"
#include "data/Random.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "data/SettingsStore.h"
#include "platform/core/CrashHandler.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ResourceLibrary.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/DbReconnect.h"
#include "shell/DocTemplates.h"
#include "shell/ErrorLog.h"
#include "shell/FrameSetup.h"
#include "shell/IndexBuild.h"
#include "shell/InstallCheck.h"
#include "shell/LangLibrary.h"
#include "shell/MainFrame.h"
#include "shell/ScriptedRun.h"
#include "shell/SettingsFile.h"
#include "shell/ShellHooks.h"
#include "shell/SingleInstance.h"
#include "shell/SplashWnd.h"
#include "shell/VEZAdmin.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kTextUnnamedGroup = 551;
constexpr int kTextLanguageFallback = 1402;
constexpr int kAppIcon = 128;

// A command-line argument that is no option names a file.
bool commandLineNamesAFile(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
        if (!arguments[i].isEmpty() && !arguments[i].startsWith(QLatin1Char('-')))
            return true;
    return false;
}

bool loadProgramLibrary(const char* name, bool runtime)
{
    auto library = ResourceLibrary::load(QString::fromStdString(getExeFolder() + name));
    if (!library) {
        reportMissingComponents(QLatin1String(name));
        return false;
    }
    if (runtime)
        resourceSearch().setRuntimeLibrary(std::move(library));
    else
        resourceSearch().setResourceLibrary(std::move(library));
    return true;
}

}  // namespace

int ensureInitialKit()
{
    deleteKitByName(kObsoleteRussianKitName);
    deleteKitByName(kObsoleteEnglishKitName);
    std::vector<CKitRec> kits;
    const int rc = loadKits(0, kits);
    if (rc != RC_OK && rc != RC_NOT_FOUND && rc != RC_EMPTY)
        return rc;
    for (const CKitRec& kit : kits)
        if (kit.kit_name == kInitialKitName)  // exactly: the database's comparison ignores case
            return RC_OK;
    return insertDefaultKit();
}

bool CVEZApp::endStart(const char* silentReason)
{
    // a start that ends without telling the user leaves one line for whoever looks
    if (silentReason) {
        std::fprintf(stderr, "Start ended: %s\n", silentReason);
        std::fflush(stderr);
    }
    m_exitCode = kStartEnded;
    if (m_script)
        m_script->ended(m_exitCode);
    ExitInstance(m_exitCode);
    return false;
}

bool CVEZApp::InitInstance()
{
    const std::string folder = getExeFolder();
    // numbers in files and statements never follow the user's locale
    std::setlocale(LC_NUMERIC, "C");

    // 1. crash reports, the random generator
    installCrashHandler(getProgramDir(), "vez");
    seedRandom(static_cast<unsigned>(std::time(nullptr)));

    // 2-3. one running program; the lock is taken before the log, so a second start never empties
    // the running program's log
    m_instance = std::make_unique<SingleInstance>();
    const SingleInstance::Outcome outcome = m_instance->acquire();
    if (outcome != SingleInstance::Outcome::First) {
        m_instance.reset();
        openErrorLog(folder, ErrorLogMode::Append);
        std::fputs("Already exist\n", stderr);
        std::fflush(stderr);
        closeErrorLog();
        // whoever started this one from a terminal learns why nothing opened
        std::fputs(outcome == SingleInstance::Outcome::OtherShown
                       ? "vez is already running: its window was brought to the front.\n"
                       : "vez is already running but did not answer: its window comes to the front when it can.\n",
                   stderr);
        std::fflush(stderr);
        m_exitCode = 0;
        return false;
    }
    m_errorLogOpen = openErrorLog(folder, ErrorLogMode::Truncate);
    connect(m_instance.get(), &SingleInstance::showRequested, this, &CVEZApp::onShowRequested);
    const auto crash = takeCrashNotice(getProgramDir());

    m_script = ScriptedRun::fromEnvironment();
    if (m_script)
        m_script->begin();

    // 4. installation check
    bool reported = false;
    if (!checkInstalledFiles(folder, [&reported](const std::string& name) {
            reported = true;
            reportMissingComponents(QString::fromStdString(name));
        }))
        return endStart(reported ? nullptr : "the installation list names no file");

    // 5. settings file
    readIniSettings(folder);

    // 6-7. run-time, resource and default language libraries
    if (!loadProgramLibrary("vezrtm.dll", true) || !loadProgramLibrary("vezres.dll", false))
        return endStart();
    loadLanguageLibrary(QString::fromStdString(folder + "Languages/vezrus.lng"));
    if (!resourceSearch().languageLibrary())
        return endStart();
    if (crash)
        messageBox(QStringLiteral("SystemError !\n%1").arg(QString::fromStdString(*crash)), MB_OK | MB_ICONERROR);

    // 9. a file named on the command line only keeps the splash away
    CSplashWnd::enableSplash(!commandLineNamesAFile(arguments()));

    // the shell's services for the data model
    installShellDataHooks();
    installSessionDataHooks();
    installConnectionCheck();
    {
        DataHooks h = dataHooks();
        h.setDbServerAddress = [](const std::string& address) { setDbServerAddress(address); };
        installDataHooks(h);
    }

    // 10. database
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    connectDatabase();
    QGuiApplication::restoreOverrideCursor();
    if (!dbConnection().isConnected()) {
        CDBServerAdressDlg dialog(nullptr, false);
        if (dialog.DoModal() == IDCANCEL)
            return endStart("no database server was chosen");
    }

    // 11. database version
    if (!checkDbVersion())
        return endStart();
    // 12. the day's attempt counters
    resetDailyCountersIfNewDay();

    // 13. interface language
    int languageId = getLanguageId();
    if (languageId == 0) {
        languageId = appGlobals().languageId;
        setLanguageId(languageId);
    }
    const QString library = findLanguageFile(languageId);
    if (library.isEmpty()) {
        // The stored language's library is gone: the default one (loaded in step 7) serves, the
        // user is told once, and the default becomes the stored choice.
        langMessageBox(kTextLanguageFallback, MB_OK | MB_ICONWARNING);
        setLanguageId(appGlobals().languageId);
    } else {
        appGlobals().languageLibraryPath = library.toStdString();
        // when it fails to load, the loader says so and the default library stays in use
        loadLanguageLibrary(library);
    }
    installShellDataHooks();

    // the indexes a database of an older version lacks: the server controller adds them when it
    // starts the server; one started otherwise gets them here, once, while the other workstations
    // go on working (in the user's language: a long build shows a window)
    buildMissingIndexes();

    // 14-15. unnamed group, initial kit; what deleted tickets of earlier versions left
    ensureUnnamedGroup(loadLangString1251(kTextUnnamedGroup));
    ensureInitialKit();
    deleteRowsOfGoneTickets();

    // 18. the kinds of document window
    registerDocTemplates();

    // 19. main frame
    m_frame = new CMainFrame;
    if (!m_frame->create())
        return endStart("the main window could not be made");
    connect(m_frame.data(), &CMainFrame::closed, this, &QCoreApplication::quit, Qt::QueuedConnection);
    // the window libraries fill the frame's and the document kinds' openers
    runFrameSetups(*m_frame);
    m_frame->updateCommands();
    ConnectionCheckHooks hooks;
    hooks.mainWindowExists = [this] { return m_mainWindow != nullptr; };
    hooks.connectionLost = [this] {
        if (m_frame)
            m_frame->connectionLost();
    };
    hooks.connectionRestored = [this] {
        if (m_frame)
            m_frame->connectionRestored();
    };
    hooks.closeProgram = [this] {
        if (m_frame)
            m_frame->closeProgram();
    };
    installConnectionCheckHooks(hooks);

    // 21. icon, main window, shown maximised
    m_frame->setWindowIcon(resourceSearch().icon(kAppIcon));
    m_mainWindow = m_frame;
    m_frame->showMaximized();
    if (m_showPending) {
        m_showPending = false;
        m_frame->raise();
        m_frame->activateWindow();
    }
    if (m_script)
        m_script->started(m_frame);
    return true;
}
