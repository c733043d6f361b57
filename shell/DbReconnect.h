#pragma once

// The first connection to the database server, the refusal of too old databases, and the check
// that the data model runs when a ping fails: while the main window exists it lets the user test
// and confirm another server address or close the program.
//
// CVEZApp::checkDbConnection is a static member that forwards to checkDbConnection() below; the
// start-up installs it as the data model's connection-check hook with installConnectionCheck() and
// gives it the main frame's side with installConnectionCheckHooks().

#include "data/DbConnection.h"

#include <functional>

// The start-up parameters: "vezdm_db", the database account of "vez.ini" (User, Password, Port;
// defaults "rlpht", "fendak", 3170) and the program-wide server address.
void fillConnectionParams(CDBServerRec& out);
// Hands the parameters to the connection settings (taken only while these are not valid) and
// connects the global connection: 0 connected, 60 failed, 10 database exception. An empty server
// address is never used (the client would take its local socket: another server): 60.
int connectDatabase();
// Closes the global connection and clears the settings' valid mark.
void disconnectDatabase();
// False, after the error box with text 208, when db_version is 3 or less (0 when absent).
bool checkDbVersion();
// The error box of a refused database version (text 208 naming the program's version).
void showDbTooOldMessage();

// What the main frame gives the connection check; the start-up installs it once the frame exists.
// Members left empty do nothing (mainWindowExists: false).
struct ConnectionCheckHooks {
    // The framework's main window is set (the start-up has finished).
    std::function<bool()> mainWindowExists;
    // The connection is lost: stop the timer in the frame's slot for timer 4.
    std::function<void()> connectionLost;
    // Reconnected: start timer 2 with a 2000 ms period and keep it in the slot for timer 4.
    std::function<void()> connectionRestored;
    // The user gave the server up: CMainFrame::closeProgram. It must only schedule the close,
    // never destroy windows under the calling data function.
    std::function<void()> closeProgram;
};
void installConnectionCheckHooks(const ConnectionCheckHooks& hooks);
// Also forgets that the server was given up.
void resetConnectionCheckHooks();

// The user chose to close the program in the connection check: the main window counts as gone
// and every later check answers without a dialog.
bool serverGivenUp();
// The close that followed was refused (a document kept the program open): the program runs on as
// before, and the next check tries the server again and asks as usual.
void programCloseRefused();

// The connection check. Pings; quiet gives the ping's result. Otherwise true when the ping
// answers or before the main window exists; else the server-address dialog (asking before it
// closes the program): Cancel closes the program and gives false, any other end true.
// Off the user-interface thread the check is always quiet; while its dialog is open a nested
// check gives the ping's result without a second dialog. While the connection is lent to another
// thread (data/ConnectionLending.h) it answers false at once and touches nothing.
bool checkDbConnection(bool quiet);

// Pings the global connection on the user-interface thread, three times within the links' idle
// limit (dbIdleLimitSeconds), so that the server keeps a living program's link and its student
// locks however long the user is idle; every two seconds while a student is signed in here, so
// that a new link (a restarted server) takes his lock back at once, and a lock that went to
// another workstation is told within seconds. Once per idle period the session's row is kept as
// heard from (VEZAdmin::heartbeat). Started again, it takes a changed limit.
void startConnectionKeepAlive();

// A data function's result telling that its rows were not read: 10 (database error) or 20 (no
// connection). Its window must not show an empty list as the result.
bool rowsNotRead(int rc);
// After rows were not read: the connection check (the lost-server question) unless the data call
// ran it already, then the failure box (text 2811).
void tellRowsNotRead(bool checked);

// Makes checkDbConnection the data model's connection-check hook (other hooks stay) and starts
// the keep-alive.
void installConnectionCheck();
