#pragma once

// Database export and import: the whole folder MySQL_Server of the program folder, which the
// local server controller (vezdm_mysql) serves, saved into a 7-Zip archive or replaced by the
// contents of one.
//
// Export: stop the server; archive MySQL_Server into a new temporary file beside the target;
// start the server; unless cancelled, the temporary file replaces the target.
// Import: the archive is listed and checked first (only MySQL_Server and below, no links, the
// data's ibdata1); the worker extracts it into a new temporary folder and checks the tree; stops
// the server; backs the current folder up as "db_H-M_D_M_YYYY.7z" in the program folder; swaps
// the folders; starts the server. A start without a usable database (no connection before the
// deadline, or db_version below 4) swaps back and starts the previous folder again.
//
// The steps run on one worker thread, to which the connection is lent, under the modal progress
// dialog. Each step has a share of the bar by its expected time (the bytes it archives or
// extracts at the archiver's measured rates, the server's stop and start by their measured
// times); within an archiver's step the bar follows the archiver's own percentage, within the
// others the time spent. Cancel is read before each step and ends a running archiver (never a controller step);
// a stopped server is always started again. The rename of the new archive (export) and the swap
// of the folders (import) are the point of no return: taken under the lock only when no Cancel
// came before, and a Cancel after it is refused, so a confirmed Cancel is never lost and never
// comes too late unsaid.

#include "platform/core/ProcessRunner.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CExpDBProgDlg;
class CExpDBProgRelay;

class CDBExportManager : public ConcCallable {
public:
    enum IMP_EXP_ERR {
        IE_OK = 0,
        IE_NO_SPACE = -1,       // text 200; nothing was started
        IE_NOT_LOCAL = -2,      // text 199: the connection is not to the local server, or it did not stop
        IE_NO_CONNECTION = -3,  // text 198: no usable connection after the start
        IE_STEP_FAILED = -4,    // text 195: a step ended with an error
        IE_NOT_ARCHIVE = -5,    // text 196: not a database archive of this program
        IE_OLD_VERSION = -6,    // text 208 alone: the database is too old
        IE_CANCELLED = -7,      // the user cancelled; no message (nothing was changed)
    };

    // What the worker is doing (the tests wait for a step).
    enum class Step { None, Extract, Stop, Archive, Backup, Swap, Start, Done };

    // What the operations run on; tests put stand-ins in.
    struct Environment {
        std::filesystem::path programFolder;  // holds MySQL_Server/
        std::string archiver = "7zz";
        std::string controller;               // the server controller
        int port = 3170;                      // the controller's port: the account settings' port
        std::function<std::uint64_t(const std::string& path)> freeSpace;
        std::function<std::time_t()> clock;
        std::chrono::milliseconds readyDeadline{60000};
        // how often a running program is looked at: its progress, and a Cancel's target
        unsigned long waitSliceMs = 200;
        // Called on the worker as it enters a step (tests hold it there); none by default.
        std::function<void(Step)> stepEntered;
    };
    // The program folder, its controller, the port of "vez.ini", the real free space and clock.
    static Environment defaultEnvironment();

    CDBExportManager();
    explicit CDBExportManager(Environment environment);
    ~CDBExportManager();
    CDBExportManager(const CDBExportManager&) = delete;
    CDBExportManager& operator=(const CDBExportManager&) = delete;

    // The space check, then the operation; -1 after the message when the space is short.
    int exportToArchive(const std::string& archive);
    int importFromArchive(const std::string& archive);
    // The operation under the progress dialog; returns an IMP_EXP_ERR.
    int exportDatabase(const std::string& archive);
    int importDatabase(const std::string& archive);

    void onProgress(const int& processId) override;
    void onProcessEnd(const int& processId) override;
    std::mutex* processLock() override { return &m_lock; }

    Step currentStep() const { return m_step; }
    bool wasCancelled() const { return m_cancelled; }
    // A Cancel from the user-interface thread: false, and nothing changes, once the operation has
    // passed its point of no return.
    bool cancel();
    // The backup the last import made; empty when none.
    const std::filesystem::path& lastBackup() const { return m_backup; }

    // Whether a listing is one of a database archive of this program: every entry is MySQL_Server
    // or below it (relative, no ".." part), a folder or a plain file, and MySQL_Server/data/ibdata1
    // is a file. unpacked receives the sum of the sizes.
    static bool isDatabaseArchive(const std::vector<ArchiveEntry>& entries, std::uint64_t& unpacked);
    // "db_H-M_D_M_YYYY.7z" of a local time, numbers without leading zeros.
    static std::string backupFileName(const std::tm& local);
    // The last percentage in an archiver's progress output ("-bsp1"); -1 when there is none.
    static int lastPercent(const std::string& output);

private:
    bool pointsAtLocalServer();
    bool checkImportArchive(const std::string& archive, std::uint64_t& unpacked);
    int runOperation(bool exportIt, const std::string& archive, const std::function<int()>& work);

    // worker side
    int runExport(const std::string& archive);
    int runImport(const std::string& archive);
    int runController(const std::string& command);
    int runArchiver(const std::vector<std::string>& args);
    // The shares of the bar: the expected seconds of each step, in the order they run.
    void planProgress(const std::vector<std::pair<Step, double>>& steps);
    // Moves the bar within the running step: fraction of it done (0 to 1).
    void reportProgress(double fraction);
    // The running step's share done, by the archiver's output or by the time spent.
    double stepFraction();
    int startAndReconnect();
    // The dialog says that the database's indexes are built (once an operation).
    void tellIndexBuild();
    void ensureRunning();
    bool cancelled() const { return m_cancelled; }
    // The point of no return: false when a Cancel came first.
    bool commit();
    void enterStep(Step step);
    std::filesystem::path base() const { return m_env.programFolder / "MySQL_Server"; }
    std::filesystem::path uniqueBackupPath() const;
    void post(std::function<void(CExpDBProgDlg&)> call);

    Environment m_env;
    std::mutex m_lock;
    int m_processId = 0;         // the running program, once it has reported; guarded by m_lock
    bool m_runningArchiver = false;  // guarded by m_lock
    bool m_committed = false;        // guarded by m_lock
    std::atomic<bool> m_cancelled{false};
    std::atomic<Step> m_step{Step::None};
    std::atomic<bool> m_errorShown{false};
    std::string m_bindAddress;
    std::filesystem::path m_backup;
    // progress; only the worker touches these
    std::vector<std::pair<Step, double>> m_plan;  // step and its expected seconds
    double m_planSeconds = 0;
    std::size_t m_nextStep = 0;  // the first entry of the plan not entered yet
    double m_stepFrom = 0;     // seconds of the plan before the running step
    double m_stepSeconds = 0;  // its expected seconds
    std::chrono::steady_clock::time_point m_stepStart;
    std::filesystem::path m_archiverOutput;  // the running archiver's progress output; empty for others
    std::filesystem::path m_controllerOutput;  // a running start's output; empty for others
    bool m_toldIndexBuild = false;  // the dialog says that indexes are built
    int m_shownPercent = -1;
    CExpDBProgDlg* m_dialog = nullptr;
    std::unique_ptr<CExpDBProgRelay> m_relay;
};

// Shows the message of an IMP_EXP_ERR (any other value is taken as a text number).
void showImpExpError(int code);
// The database's version, the setting db_version (0 when absent).
int getDbVersion();
