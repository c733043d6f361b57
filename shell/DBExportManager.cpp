#include "shell/DBExportManager.h"

#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/SchemaUpkeep.h"
#include "data/SettingsStore.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/AnsweringWork.h"
#include "shell/DbReconnect.h"
#include "shell/ExpDBProgDlg.h"
#include "shell/LangLibrary.h"
#include "shell/SettingsFile.h"

#include <mysql++.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kTextExportDone = 163;
constexpr int kTextImportDone = 165;
constexpr int kTextExportFinishedNotice = 2771;
constexpr int kTextImportFinishedNotice = 2772;
constexpr int kTextBuildingIndexes = 2754;
// what the server controller says when its start brings the database up to date for longer than
// a second (platform/server/vezdm_mysql)
constexpr const char kControllerUpkeepLine[] = "vezdm_mysql: bringing the database up to date";
constexpr const char kServerFolder[] = "MySQL_Server";

// What the steps take, measured on a training centre's database (a 200 MB folder, eight cores);
// only the shares of the bar depend on them, so on a faster or slower machine the bar still moves
// evenly enough.
constexpr double kArchiveBytesPerSecond = 12e6;
constexpr double kExtractBytesPerSecond = 40e6;
constexpr double kStopSeconds = 1.0;
constexpr double kStartSeconds = 2.5;
constexpr double kSwapSeconds = 0.1;

// A new, empty file named prefix + six random characters inside folder.
fs::path makeTemporaryFile(const fs::path& folder, const std::string& prefix)
{
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fs::path();
    ::close(fd);
    return fs::path(pattern);
}

// The last bytes of a file that grows while it is read.
std::string fileTail(const fs::path& path, std::size_t bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::string();
    const std::streamoff size = in.tellg();
    const std::streamoff from = size > std::streamoff(bytes) ? size - std::streamoff(bytes) : 0;
    in.seekg(from);
    std::string text(static_cast<std::size_t>(size - from), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// A new, empty folder named prefix + six random characters inside folder.
fs::path makeTemporaryFolder(const fs::path& folder, const std::string& prefix)
{
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return fs::path();
    return fs::path(pattern);
}

bool isLoopback(const std::string& server)
{
    return server == "localhost" || server == "::1" || server.rfind("127.", 0) == 0;
}

// An entry path of an archive split at either separator.
std::vector<std::string> pathParts(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool entryAllowed(const ArchiveEntry& e)
{
    if (e.path.empty() || e.path.front() == '/' || e.path.front() == '\\')
        return false;
    if (e.kind == ArchiveEntry::Kind::Link || e.kind == ArchiveEntry::Kind::Other)
        return false;
    const std::vector<std::string> parts = pathParts(e.path);
    if (parts.front() != kServerFolder)
        return false;
    for (const std::string& p : parts)
        if (p == ".." || p == ".")
            return false;
    return true;
}

// The extracted tree holds MySQL_Server alone, only folders and plain files, and the data's
// ibdata1.
bool extractedTreeAllowed(const fs::path& folder)
{
    std::error_code ec;
    int top = 0;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        ++top;
        if (it->path().filename() != kServerFolder)
            return false;
    }
    if (ec || top != 1 || !fs::is_directory(fs::symlink_status(folder / kServerFolder, ec)))
        return false;
    for (fs::recursive_directory_iterator it(folder / kServerFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec || !(fs::is_directory(st) || fs::is_regular_file(st)))
            return false;
    }
    if (ec)
        return false;
    return fs::is_regular_file(fs::symlink_status(folder / kServerFolder / "data" / "ibdata1", ec));
}

bool portTakesConnections(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return true;  // let the client say what is wrong
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        ok = ::connect(s, a->ai_addr, a->ai_addrlen) == 0;
        ::close(s);
    }
    ::freeaddrinfo(found);
    return ok;
}

void removeQuietly(const fs::path& p)
{
    if (p.empty())
        return;
    std::error_code ec;
    fs::remove_all(p, ec);
}

}  // namespace

// ---- messages and version -------------------------------------------------------------------

void showImpExpError(int code)
{
    int text = code;
    switch (code) {
    case CDBExportManager::IE_NO_SPACE: text = 200; break;
    case CDBExportManager::IE_NOT_LOCAL: text = 199; break;
    case CDBExportManager::IE_NO_CONNECTION: text = 198; break;
    case CDBExportManager::IE_STEP_FAILED: text = 195; break;
    case CDBExportManager::IE_NOT_ARCHIVE: text = 196; break;
    case CDBExportManager::IE_OLD_VERSION:
        showDbTooOldMessage();
        return;
    default: break;
    }
    langMessageBox(text, MB_OK | MB_ICONERROR);
}

int getDbVersion()
{
    return getKeyInt("db_version");
}

// ---- the manager ----------------------------------------------------------------------------

CDBExportManager::Environment CDBExportManager::defaultEnvironment()
{
    Environment env;
    env.programFolder = fs::path(getExeFolder());
    env.controller = (env.programFolder / "vezdm_mysql").string();
    env.port = dbAccountSettings().port;
    env.freeSpace = [](const std::string& path) { return getDiskFreeSpace(path); };
    env.clock = [] { return std::time(nullptr); };
    return env;
}

CDBExportManager::CDBExportManager() : CDBExportManager(defaultEnvironment()) {}

CDBExportManager::CDBExportManager(Environment environment) : m_env(std::move(environment))
{
    if (!m_env.freeSpace)
        m_env.freeSpace = [](const std::string& path) { return getDiskFreeSpace(path); };
    if (!m_env.clock)
        m_env.clock = [] { return std::time(nullptr); };
}

CDBExportManager::~CDBExportManager() = default;

int CDBExportManager::lastPercent(const std::string& output)
{
    // "  7% + MySQL_Server/data/ibdata1", each update written over the last with backspaces
    for (std::size_t at = output.rfind('%'); at != std::string::npos && at > 0; at = output.rfind('%', at - 1)) {
        std::size_t digits = at;
        while (digits > 0 && at - digits < 3 && output[digits - 1] >= '0' && output[digits - 1] <= '9')
            --digits;
        if (digits < at)
            return std::min(100, std::stoi(output.substr(digits, at - digits)));
    }
    return -1;
}

std::string CDBExportManager::backupFileName(const std::tm& t)
{
    return "db_" + std::to_string(t.tm_hour) + "-" + std::to_string(t.tm_min) + "_" + std::to_string(t.tm_mday) +
           "_" + std::to_string(t.tm_mon + 1) + "_" + std::to_string(t.tm_year + 1900) + ".7z";
}

fs::path CDBExportManager::uniqueBackupPath() const
{
    const std::time_t now = m_env.clock();
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string name = backupFileName(local);
    const std::string stem = name.substr(0, name.size() - 3);
    std::error_code ec;
    fs::path p = m_env.programFolder / name;
    for (int n = 2; fs::exists(fs::symlink_status(p, ec)); ++n)
        p = m_env.programFolder / (stem + "_" + std::to_string(n) + ".7z");
    return p;
}

bool CDBExportManager::pointsAtLocalServer()
{
    const CDbSettings& s = CDbSettings::getInstance();
    if (!isLoopback(s.server) || s.port != m_env.port)
        return false;
    m_bindAddress.clear();
    if (!dbConnection().ping())
        return true;  // nothing answers there: stopping and starting the local server touches nobody else
    try {
        mysqlpp::StoreQueryResult r = dbConnection().query("SELECT @@datadir, @@bind_address").store();
        if (r.num_rows() != 1)
            return false;
        const std::string datadir(r[0][0].data(), r[0][0].length());
        std::error_code ec;
        if (!fs::equivalent(fs::path(datadir), base() / "data", ec))
            return false;
        if (!r[0][1].is_null())
            m_bindAddress.assign(r[0][1].data(), r[0][1].length());
        return true;
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        return false;
    }
}

int CDBExportManager::exportToArchive(const std::string& archive)
{
    std::uint64_t required = 0;
    walkDirectory(m_env.programFolder.string(), required);
    const fs::path target(archive);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::current_path();
    if (m_env.freeSpace(folder.string()) < required) {
        showImpExpError(IE_NO_SPACE);
        return IE_NO_SPACE;
    }
    return exportDatabase(archive);
}

bool CDBExportManager::isDatabaseArchive(const std::vector<ArchiveEntry>& entries, std::uint64_t& unpacked)
{
    unpacked = 0;
    bool hasData = false;
    for (const ArchiveEntry& e : entries) {
        if (!entryAllowed(e))
            return false;
        unpacked += e.size;
        const std::vector<std::string> parts = pathParts(e.path);
        if (parts.size() == 3 && parts[1] == "data" && parts[2] == "ibdata1" && e.kind == ArchiveEntry::Kind::File)
            hasData = true;
    }
    return hasData;
}

bool CDBExportManager::checkImportArchive(const std::string& archive, std::uint64_t& unpacked)
{
    std::vector<ArchiveEntry> entries;
    // a listing that fails counts as empty
    if (!list7zArchive(m_env.archiver, archive, m_env.programFolder / "arch_info.txt", entries))
        entries.clear();
    return isDatabaseArchive(entries, unpacked);
}

int CDBExportManager::importFromArchive(const std::string& archive)
{
    std::uint64_t unpacked = 0;
    if (!checkImportArchive(archive, unpacked)) {
        showImpExpError(IE_NOT_ARCHIVE);
        return IE_NOT_ARCHIVE;
    }
    // the backup, the current folder and the extracted copy live side by side for a while
    std::uint64_t required = unpacked;
    walkDirectory(base().string(), required);
    if (m_env.freeSpace(m_env.programFolder.string()) < required) {
        showImpExpError(IE_NO_SPACE);
        return IE_NO_SPACE;
    }
    return importDatabase(archive);
}

int CDBExportManager::exportDatabase(const std::string& archive)
{
    return runOperation(true, archive, [this, archive] {
        std::uint64_t size = 0;
        walkDirectory(base().string(), size);
        planProgress({{Step::Stop, kStopSeconds},
                      {Step::Archive, size / kArchiveBytesPerSecond},
                      {Step::Start, kStartSeconds}});
        return runExport(archive);
    });
}

int CDBExportManager::importDatabase(const std::string& archive)
{
    std::uint64_t unpacked = 0;
    if (!checkImportArchive(archive, unpacked)) {
        showImpExpError(IE_NOT_ARCHIVE);
        return IE_NOT_ARCHIVE;
    }
    return runOperation(false, archive, [this, archive, unpacked] {
        std::uint64_t current = 0;
        walkDirectory(base().string(), current);
        planProgress({{Step::Extract, unpacked / kExtractBytesPerSecond},
                      {Step::Stop, kStopSeconds},
                      {Step::Backup, current / kArchiveBytesPerSecond},
                      {Step::Swap, kSwapSeconds},
                      {Step::Start, kStartSeconds}});
        return runImport(archive);
    });
}

int CDBExportManager::runOperation(bool exportIt, const std::string& archive, const std::function<int()>& work)
{
    if (!pointsAtLocalServer()) {
        showImpExpError(IE_NOT_LOCAL);
        return IE_NOT_LOCAL;
    }
    m_cancelled = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_committed = false;
    }
    m_errorShown = false;
    m_step = Step::None;
    m_backup.clear();
    m_toldIndexBuild = false;
    int result = IE_OK;
    {
        CExpDBProgDlg dialog(exportIt);
        m_dialog = &dialog;
        m_relay = std::make_unique<CExpDBProgRelay>(&dialog);
        dialog.setCancelHandler([this] { return cancel(); });
        {
            answering::Policy policy;
            policy.onException = IE_STEP_FAILED;
            policy.onNoMemory = IE_STEP_FAILED;
            answering::Aside aside(&dialog, policy);
            aside.start(
                [&] {
                    const int code = work();
                    // a Cancel taken before the point of no return: the work was not done
                    return code == IE_OK && cancelled() ? int(IE_CANCELLED) : code;
                },
                [&](int code) {
                    m_step = Step::Done;
                    if (code == IE_OK) {
                        const std::string backup = m_backup.string();
                        post([exportIt, archive, backup](CExpDBProgDlg& d) {
                            d.setFinishedNotice(exportIt ? formatLangText(loadLangString(kTextExportFinishedNotice),
                                                                          QString::fromStdString(archive))
                                                         : formatLangText(loadLangString(kTextImportFinishedNotice),
                                                                          QString::fromStdString(archive),
                                                                          QString::fromStdString(backup)));
                            d.finishSucceeded(exportIt ? kTextExportDone : kTextImportDone);
                        });
                    } else if (code != IE_CANCELLED) {
                        post([this, code](CExpDBProgDlg& d) {
                            if (m_errorShown.exchange(true))
                                return;
                            showImpExpError(code);
                            d.finishFailed();
                        });
                    }
                });
            // the dialog's own loop is the wait; it has asked the manager already, a Cancel from
            // elsewhere asks it here
            if (dialog.DoModal() == IDCANCEL && !m_cancelled)
                cancel();
            result = aside.result();
            // what the worker posted after the dialog had gone is dropped with the relay (before
            // the wait's end reads what is left)
            m_relay.reset();
        }
        m_dialog = nullptr;
    }
    if (result != IE_OK && result != IE_CANCELLED && !m_errorShown.exchange(true))
        showImpExpError(result);
    checkDbConnection(false);
    return result;
}

bool CDBExportManager::cancel()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_committed)
        return false;
    m_cancelled = true;
    if (m_processId != 0 && m_runningArchiver)
        ProcessRunner::terminate(m_processId);
    return true;
}

bool CDBExportManager::commit()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_cancelled)
        return false;
    m_committed = true;
    return true;
}

void CDBExportManager::planProgress(const std::vector<std::pair<Step, double>>& steps)
{
    m_plan = steps;
    m_planSeconds = 0;
    for (const auto& s : steps)
        m_planSeconds += s.second;
    m_nextStep = 0;
    m_stepFrom = 0;
    m_stepSeconds = 0;
    m_shownPercent = -1;
    m_archiverOutput.clear();
}

void CDBExportManager::enterStep(Step step)
{
    m_step = step;
    // the step's place in the plan; a step run again (a roll-back) keeps the bar where it is
    m_stepSeconds = 0;
    double from = 0;
    for (std::size_t i = 0; i < m_plan.size(); ++i) {
        if (i >= m_nextStep && m_plan[i].first == step) {
            m_stepFrom = from;
            m_stepSeconds = m_plan[i].second;
            m_nextStep = i + 1;
            break;
        }
        from += m_plan[i].second;
    }
    m_stepStart = std::chrono::steady_clock::now();
    reportProgress(0);
    if (m_env.stepEntered)
        m_env.stepEntered(step);
}

double CDBExportManager::stepFraction()
{
    if (!m_archiverOutput.empty()) {
        const int percent = lastPercent(fileTail(m_archiverOutput, 256));
        return percent < 0 ? 0.0 : percent / 100.0;
    }
    if (m_stepSeconds <= 0)
        return 0;
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_stepStart).count();
    // a step by time never claims its end before it has ended
    return std::min(0.95, spent / m_stepSeconds);
}

void CDBExportManager::reportProgress(double fraction)
{
    if (m_planSeconds <= 0)
        return;
    const double done = m_stepFrom + fraction * m_stepSeconds;
    // full only once everything has run
    const int percent = std::min(99, static_cast<int>(100 * done / m_planSeconds));
    if (percent <= m_shownPercent)
        return;
    m_shownPercent = percent;
    post([percent](CExpDBProgDlg& d) { d.setProgress(percent); });
}

void CDBExportManager::post(std::function<void(CExpDBProgDlg&)> call)
{
    if (m_relay)
        m_relay->post(std::move(call));
}

void CDBExportManager::onProgress(const int& processId)
{
    // the runner calls this on the worker
    reportProgress(stepFraction());
    if (!m_controllerOutput.empty() && fileTail(m_controllerOutput, 4096).find(kControllerUpkeepLine) != std::string::npos)
        tellIndexBuild();
    std::lock_guard<std::mutex> hold(m_lock);
    m_processId = processId;
}

void CDBExportManager::onProcessEnd(const int&)
{
    // called under m_lock by the runner, before the process is reaped
    m_processId = 0;
}

// ---- worker side ----------------------------------------------------------------------------

int CDBExportManager::runController(const std::string& command)
{
    std::vector<std::string> args = {command, base().string()};
    if (command == "start") {
        args.push_back(std::to_string(m_env.port));
        if (!m_bindAddress.empty())
            args.push_back(m_bindAddress);
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_runningArchiver = false;
    }
    ProcessRunner runner;
    runner.attach(this);
    if (command != "start")
        return runner.run(m_env.controller, args, m_env.waitSliceMs);
    // a start's output is read while it runs: bringing an imported database up to date may build
    // indexes for minutes, and the dialog then says so
    m_controllerOutput = makeTemporaryFile(m_env.programFolder, ".vez-progress-");
    const int rc = runner.run(m_env.controller, args, m_env.waitSliceMs, m_controllerOutput.string());
    if (!m_controllerOutput.empty()) {
        // what the controller said goes on where it went before
        const std::string said = fileTail(m_controllerOutput, 64 * 1024);
        (rc == 0 ? std::cout : std::cerr) << said << std::flush;
        removeQuietly(m_controllerOutput);
        m_controllerOutput.clear();
    }
    return rc;
}

void CDBExportManager::tellIndexBuild()
{
    if (m_toldIndexBuild)
        return;
    m_toldIndexBuild = true;
    post([](CExpDBProgDlg& d) { d.setStatusText(loadLangString(kTextBuildingIndexes)); });
}

int CDBExportManager::runArchiver(const std::vector<std::string>& args)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_cancelled)
            return -1;
        m_runningArchiver = true;
    }
    // the archiver writes its percentage ("-bsp1") into a file of its own, read while it runs
    m_archiverOutput = makeTemporaryFile(m_env.programFolder, ".vez-progress-");
    std::vector<std::string> withProgress = args;
    withProgress.insert(withProgress.begin() + 1, {"-bso0", "-bsp1"});
    ProcessRunner runner;
    runner.attach(this);
    const int rc = runner.run(m_env.archiver, withProgress, m_env.waitSliceMs,
                              m_archiverOutput.empty() ? "/dev/null" : m_archiverOutput.string(),
                              m_env.programFolder.string());
    if (rc == 0)
        reportProgress(1);
    removeQuietly(m_archiverOutput);
    m_archiverOutput.clear();
    std::lock_guard<std::mutex> hold(m_lock);
    m_runningArchiver = false;
    return rc;
}

int CDBExportManager::startAndReconnect()
{
    enterStep(Step::Start);
    const int rc = runController("start");
    disconnectDb(dbConnection());
    // the database may be another one now
    forgetSchemaIndexes();
    if (rc != 0)
        return IE_NO_CONNECTION;
    // ready when a fresh connection answers, or give up at the deadline
    const auto deadline = std::chrono::steady_clock::now() + m_env.readyDeadline;
    for (;;) {
        // a connection is tried (and a failure logged) only once the port takes connections
        if (portTakesConnections(appGlobals().dbServerAddress, m_env.port) && connectDatabase() == 0 &&
            dbConnection().ping())
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            return IE_NO_CONNECTION;
        reportProgress(stepFraction());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return getDbVersion() >= 4 ? IE_OK : IE_OLD_VERSION;
}

void CDBExportManager::ensureRunning()
{
    ProcessRunner runner;
    if (runner.run(m_env.controller, {"status", base().string()}, 100) != 0)
        startAndReconnect();
}

int CDBExportManager::runExport(const std::string& archive)
{
    const fs::path target(archive);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::current_path();
    const fs::path temporary = makeTemporaryFolder(folder, ".vez-export-");
    if (temporary.empty())
        return IE_STEP_FAILED;
    const fs::path partial = temporary / "db.7z";

    int result = IE_OK;
    bool stopped = false;
    if (!cancelled()) {
        enterStep(Step::Stop);
        if (runController("stop") == 0)
            stopped = true;
        else
            result = IE_NOT_LOCAL;
    }
    if (result == IE_OK && !cancelled()) {
        enterStep(Step::Archive);
        const int rc = runArchiver({"a", "-t7z", "-y", "--", partial.string(), kServerFolder});
        if (rc != 0 && !cancelled())
            result = IE_STEP_FAILED;
    }
    if (stopped) {
        const int started = startAndReconnect();
        if (result == IE_OK)
            result = started;
    } else if (result != IE_OK) {
        ensureRunning();
    }
    // the rename is the point of no return: after a Cancel the target stays as it was
    if (result == IE_OK && commit()) {
        // a new archive replaces the target whole: adding to an old one would mix the two
        std::error_code ec;
        fs::rename(partial, target, ec);
        if (ec)
            result = IE_STEP_FAILED;
    }
    removeQuietly(temporary);
    return result;
}

int CDBExportManager::runImport(const std::string& archive)
{
    const fs::path extracted = makeTemporaryFolder(m_env.programFolder, ".vez-import-");
    if (extracted.empty())
        return IE_STEP_FAILED;
    struct Cleanup {
        fs::path path;
        ~Cleanup() { removeQuietly(path); }
    } cleanup{extracted};

    if (cancelled())
        return IE_OK;
    enterStep(Step::Extract);
    const int rc = runArchiver({"x", "-y", "-o" + extracted.string(), "--", archive});
    if (cancelled())
        return IE_OK;
    if (rc != 0)
        return IE_STEP_FAILED;
    if (!extractedTreeAllowed(extracted))
        return IE_NOT_ARCHIVE;

    // the server's settings and run-time files never come from an archive: the controller gives
    // every option itself and makes run/ anew
    const fs::path incoming = extracted / kServerFolder;
    std::error_code ec;
    fs::remove(incoming / "my.cnf", ec);
    fs::remove_all(incoming / "run", ec);

    if (cancelled())
        return IE_OK;
    enterStep(Step::Stop);
    if (runController("stop") != 0) {
        ensureRunning();
        return IE_NOT_LOCAL;
    }

    enterStep(Step::Backup);
    const fs::path backup = uniqueBackupPath();
    const int backedUp = runArchiver({"a", "-t7z", "-y", "--", backup.string(), kServerFolder});
    // Ends the import before the swap: the database was not touched. Space is given back before
    // the server starts (a full disk is a likely cause of a failed backup).
    auto leaveUntouched = [&] {
        fs::remove(backup, ec);
        removeQuietly(extracted);
        return startAndReconnect();
    };
    if (backedUp != 0 || cancelled()) {
        // an incomplete backup is no backup
        const int started = leaveUntouched();
        return cancelled() ? started : IE_STEP_FAILED;
    }

    // the swap is the point of no return: a Cancel that came before it is taken, one after it is
    // refused and the import runs to its end (or its roll-back)
    enterStep(Step::Swap);
    if (!commit())
        return leaveUntouched();
    m_backup = backup;
    post([](CExpDBProgDlg& d) { d.setCancelAllowed(false); });
    const fs::path previous = makeTemporaryFolder(m_env.programFolder, ".vez-previous-");
    if (previous.empty()) {
        startAndReconnect();
        return IE_STEP_FAILED;
    }
    fs::rename(base(), previous, ec);
    if (ec) {
        removeQuietly(previous);
        startAndReconnect();
        return IE_STEP_FAILED;
    }
    fs::rename(incoming, base(), ec);
    if (ec) {
        fs::rename(previous, base(), ec);
        startAndReconnect();
        return IE_STEP_FAILED;
    }

    const int started = startAndReconnect();
    if (started == IE_OK) {
        removeQuietly(previous);
        // the controller's start added what an older database lacks (here too, should it have
        // failed); the statistics that came with the archive describe the tables as they were
        // at some other time
        if (!missingSchemaIndexes().empty()) {
            tellIndexBuild();
            addMissingSchemaIndexes();
        }
        analyzeProgramTables();
        return IE_OK;
    }
    // roll back: the previous folder serves again
    enterStep(Step::Swap);
    runController("stop");
    removeQuietly(base());
    fs::rename(previous, base(), ec);
    if (ec)
        std::cerr << "Error: the previous database folder stays at " << previous.string() << std::endl;
    startAndReconnect();
    return started;
}
