#pragma once

// The application object: the start-up that takes the program from a bare process to a maximised
// main frame connected to the database, the message loop with its input filter (the splash, F4
// during an examination) and its guard against standard exceptions, and the shut-down.

#include <QApplication>
#include <QPointer>

#include <memory>
#include <string>

class CMainFrame;
class QPrinter;
class ScriptedRun;
class SingleInstance;

class CVEZApp : public QApplication {
    Q_OBJECT
public:
    // Exit codes of a start that ended, and of a loop ended by a standard exception.
    static constexpr int kStartEnded = 1;
    static constexpr int kLoopFailed = 3;

    CVEZApp(int& argc, char** argv);
    ~CVEZApp() override;

    // The one application object; null in programs without it (tests).
    static CVEZApp* instance();

    // The start-up; false ends the program with exitCode().
    bool InitInstance();
    // The message loop, then the shut-down; the program's exit code.
    int Run();
    // Undoes the start-up: lock, connection, libraries, error log. Returns code.
    int ExitInstance(int code);
    // The exit code after InitInstance gave false: 0 when another instance was shown, else non-zero.
    int exitCode() const { return m_exitCode; }

    // The connection check the data model calls (see DbReconnect.h).
    static bool checkDbConnection(bool quiet);

    // The shared printer, its orientation set: 1 portrait, 2 landscape.
    QPrinter* setPrinterOrientation(int orientation);
    // The next print starts from a fresh printer (the chosen one was refused).
    void forgetPrinter();
    const QPrinter* printer() const { return m_printer.get(); }

    CMainFrame* mainFrame() const;
    // The framework's main window: set only when the start-up has finished.
    QWidget* mainWindow() const;

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // The input filter of the whole program (the splash's hook, then F4 during an examination).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool endStart(const char* silentReason = nullptr);
    void onShowRequested();
    void onLoopException(const char* what);
    void onLoopDbException(const char* what);

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<ScriptedRun> m_script;
    QPointer<CMainFrame> m_frame;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<QPrinter> m_printer;
    int m_exitCode = kStartEnded;
    bool m_showPending = false;
    bool m_loopFailed = false;
    bool m_dbBoxOpen = false;
    bool m_errorLogOpen = false;
};

// The program folder without its trailing separator.
std::string getProgramDir();

// Start-up maintenance of the kits: deletes the two obsolete pseudo-kits and inserts the initial
// kit "__INITIAL_SET__" unless a kit has exactly that name. 0, or the failing call's code.
int ensureInitialKit();
