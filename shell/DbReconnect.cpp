#include "shell/DbReconnect.h"

#include "data/ConnectionLending.h"
#include "data/DataHooks.h"
#include "data/ResultCode.h"
#include "data/SettingsStore.h"
#include "data/StudentLock.h"
#include "platform/core/Globals.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/AboutDlg.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/LangLibrary.h"
#include "shell/SettingsFile.h"
#include "shell/VEZAdmin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kTextDbTooOld = 208;
constexpr int kTextRowsNotRead = 2811;
// The keep-alive's tick while a student is signed in here.
constexpr qint64 kHeldPingMs = 2000;

ConnectionCheckHooks& hooks()
{
    static ConnectionCheckHooks h;
    return h;
}

bool onUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Set while the check's dialog runs: a data function called from inside it gets the ping only.
bool g_dialogOpen = false;
// Set once the user gave the server up: the main window counts as gone from that moment, though
// its close is only scheduled, so no later check asks again.
bool g_givenUp = false;

}  // namespace

void fillConnectionParams(CDBServerRec& out)
{
    const DbAccountSettings& account = dbAccountSettings();
    out.database = "vezdm_db";
    out.password = account.password;
    out.user = account.user;
    out.server = appGlobals().dbServerAddress;
    out.port = account.port;
}

int connectDatabase()
{
    CDBServerRec params;
    fillConnectionParams(params);
    setDbSettings(params);
    if (CDbSettings::getInstance().server.empty()) {
        dbConnection().close();
        return RC_NOT_LOADED;
    }
    return connectDb(dbConnection());
}

void disconnectDatabase()
{
    disconnectDb(dbConnection());
}

bool checkDbVersion()
{
    if (getKeyInt("db_version") > 3)
        return true;
    showDbTooOldMessage();
    return false;
}

void showDbTooOldMessage()
{
    messageBox(formatLangText(loadLangString(kTextDbTooOld), kProgramVersion), MB_OK | MB_ICONERROR);
}

void installConnectionCheckHooks(const ConnectionCheckHooks& h)
{
    hooks() = h;
}

void resetConnectionCheckHooks()
{
    hooks() = ConnectionCheckHooks();
    g_givenUp = false;
}

bool serverGivenUp()
{
    return g_givenUp;
}

void programCloseRefused()
{
    g_givenUp = false;
}

bool checkDbConnection(bool quiet)
{
    // lent to a worker: the worker's own checks decide; nothing here may touch it
    if (connectionLentAway())
        return false;
    const bool alive = dbConnection().ping();
    if (quiet || g_dialogOpen || !onUserInterfaceThread())
        return alive;
    const ConnectionCheckHooks& h = hooks();
    if (alive || g_givenUp || !h.mainWindowExists || !h.mainWindowExists())
        return true;

    if (h.connectionLost)
        h.connectionLost();
    int result;
    {
        struct Open {
            Open() { g_dialogOpen = true; }
            ~Open() { g_dialogOpen = false; }
        } open;
        CDBServerAdressDlg dialog(nullptr, true);
        result = dialog.DoModal();
    }
    if (result == IDCANCEL) {
        g_givenUp = true;
        if (hooks().closeProgram)
            hooks().closeProgram();
        return false;
    }
    if (hooks().connectionRestored)
        hooks().connectionRestored();
    return true;
}

bool rowsNotRead(int rc)
{
    return rc == RC_DB_ERROR || rc == RC_NO_CONNECTION;
}

void tellRowsNotRead(bool checked)
{
    if (!checked)
        dataHooks().checkDbConnection(false);
    langMessageBox(kTextRowsNotRead, MB_OK | MB_ICONERROR);
}

void startConnectionKeepAlive()
{
    static QPointer<QTimer> timer;
    static QElapsedTimer sincePing;
    static QElapsedTimer sinceBeat;
    static qint64 idlePeriodMs = 0;
    static qint64 tickMs = 0;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // three pings within the limit: one late timer tick never costs the link
    idlePeriodMs = static_cast<qint64>(dbIdleLimitSeconds()) * 1000 / 3;
    tickMs = std::min(kHeldPingMs, idlePeriodMs);
    if (!timer) {
        timer = new QTimer(app);
        // quiet: a lost server is asked about when the user next needs it, not by this timer
        QObject::connect(timer, &QTimer::timeout, app, [] {
            if (connectionLentAway() || !dbConnection().connection())
                return;
            // While a student is signed in here the link is tried at every tick: a new link (the
            // server restarted, the link was cut) takes his lock back within seconds.
            const bool holding = CStudentLock::holdsAny();
            if (!holding && sincePing.isValid() && sincePing.elapsed() + tickMs / 2 < idlePeriodMs)
                return;
            sincePing.restart();
            if (!dbConnection().ping())
                return;
            if (holding && (!sinceBeat.isValid() || sinceBeat.elapsed() + tickMs / 2 >= idlePeriodMs)) {
                sinceBeat.restart();
                VEZAdmin::getInstance().heartbeat();
            }
        });
    }
    sincePing.invalidate();
    sinceBeat.invalidate();
    timer->start(static_cast<int>(tickMs));
}

void installConnectionCheck()
{
    DataHooks h = dataHooks();
    h.checkDbConnection = [](bool quiet) { return checkDbConnection(quiet); };
    installDataHooks(h);
    startConnectionKeepAlive();
}
