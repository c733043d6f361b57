/*
 * Implements the application object's loop-side work and its shut-down. The event filter lets the
 * splash consume input first and swallows F4 during an examination. The notify override catches
 * exceptions that escape event handlers, logs them with a backtrace and shows an error box. A
 * database exception lets the loop run on after a connection check. Any other standard exception
 * sets m_loopFailed and quits the loop, and Run then returns kLoopFailed without ExitInstance.
 * ExitInstance releases, in order, the frame, the single-instance lock, the connection, the
 * document templates and the resource libraries.
 */
#include "shell/VEZApp.h"

#include "data/DbConnection.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/ResourceLibrary.h"
#include "shell/DbReconnect.h"
#include "shell/DocTemplates.h"
#include "shell/ErrorLog.h"
#include "shell/ExamState.h"
#include "shell/MainFrame.h"
#include "shell/ScriptedRun.h"
#include "shell/SingleInstance.h"
#include "shell/SplashWnd.h"

#include <mysql++.h>

#include <QKeyEvent>
#include <QPageLayout>
#include <QPrinter>

#include <cstdio>
#include <execinfo.h>
#include <exception>
#include <unistd.h>

CVEZApp::CVEZApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("vez"));
    installEventFilter(this);
}

CVEZApp::~CVEZApp()
{
    // ExitInstance may already have deleted the frame; the guarded pointer then yields null and
    // deleting it does nothing.
    delete m_frame.data();
}

CVEZApp* CVEZApp::instance()
{
    return qobject_cast<CVEZApp*>(QCoreApplication::instance());
}

CMainFrame* CVEZApp::mainFrame() const
{
    return m_frame;
}

QWidget* CVEZApp::mainWindow() const
{
    return m_mainWindow;
}

bool CVEZApp::checkDbConnection(bool quiet)
{
    return ::checkDbConnection(quiet);
}

bool CVEZApp::eventFilter(QObject* watched, QEvent* event)
{
    // The splash's hook sees every event before anything else and can consume it.
    if (CSplashWnd::preTranslateAppMessage(watched, event))
        return true;
    if (isF4KeyDuringExam(event)) {
        // accepting the probe keeps the shortcut from running; the press itself is then dropped
        event->accept();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

bool CVEZApp::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const mysqlpp::Exception& e) {
        onLoopDbException(e.what());
    } catch (const std::exception& e) {
        onLoopException(e.what());
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

namespace {

void logLoopException(const char* what)
{
    std::fprintf(stderr, "Error: %s\n", what);
    std::fflush(stderr);
    void* frames[64];
    const int depth = backtrace(frames, 64);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

void showCrashBox(const char* what)
{
    messageBox(QStringLiteral("SystemError !\n%1").arg(QString::fromLocal8Bit(what)), MB_OK | MB_ICONERROR);
}

}  // namespace

// A database failure that a window let through is what a data function would have reported: the
// program goes on after the connection check, and the box says that something went wrong.
void CVEZApp::onLoopDbException(const char* what)
{
    // Once a general exception has ended the loop, later database failures are neither logged nor
    // shown.
    if (m_loopFailed)
        return;
    logLoopException(what);
    if (m_dbBoxOpen)
        return;  // one box at a time: the loop runs on under it
    m_dbBoxOpen = true;
    // The non-quiet check may run its own reconnection prompts; the error box follows only if the
    // server was not given up.
    checkDbConnection(false);
    if (!serverGivenUp())
        showCrashBox(what);
    m_dbBoxOpen = false;
}

void CVEZApp::onLoopException(const char* what)
{
    if (m_loopFailed)
        return;
    // Set before the box opens, so an exception raised by events dispatched under the box returns
    // at once instead of showing a second one.
    m_loopFailed = true;
    logLoopException(what);
    showCrashBox(what);
    if (m_instance)
        m_instance->release();
    // Ends the event loop with this code; Run then sees m_loopFailed and skips ExitInstance, so
    // the shut-down steps do not run.
    exit(kLoopFailed);
}

int CVEZApp::Run()
{
    const int code = exec();
    if (m_loopFailed)
        return kLoopFailed;
    return ExitInstance(code);
}

int CVEZApp::ExitInstance(int code)
{
    // The script hears the exit code before anything is torn down, and hears at the end whether
    // the connection is still open.
    if (m_script)
        m_script->finished(code);
    resetConnectionCheckHooks();
    // After this the guarded pointer is null, so the destructor's delete does nothing.
    delete m_frame.data();
    m_mainWindow = nullptr;
    if (m_instance)
        m_instance->release();
    if (dbConnection().isConnected())
        dbConnection().close();
    clearDocTemplates();
    resourceSearch().setRuntimeLibrary(nullptr);
    resourceSearch().setLanguageLibrary(nullptr);
    resourceSearch().setResourceLibrary(nullptr);
    if (m_script)
        m_script->closed(dbConnection().isConnected() != 0);
    if (m_errorLogOpen) {
        std::fflush(stderr);
        closeErrorLog();
        m_errorLogOpen = false;
    }
    return code;
}

void CVEZApp::onShowRequested()
{
    if (m_script)
        m_script->showRequested();
    if (!m_frame || !m_mainWindow) {
        // the start-up shows the frame maximised when it has one
        m_showPending = true;
        return;
    }
    m_frame->showMaximized();
    m_frame->raise();
    m_frame->activateWindow();
}

QPrinter* CVEZApp::setPrinterOrientation(int orientation)
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    // Any value other than 2 gives portrait.
    m_printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return m_printer.get();
}

void CVEZApp::forgetPrinter()
{
    m_printer.reset();
}

std::string getProgramDir()
{
    std::string folder = getExeFolder();
    // Trailing slashes are stripped, but a lone "/" is kept: "/opt/vez//" becomes "/opt/vez", and
    // "/" stays "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
