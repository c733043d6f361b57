// vez_wait_bench: opens the program's own windows offscreen over the benchmark's generated database
// and times what a user waits for: a window opened over all its rows, an export, a print. Each
// wait goes through the window's buttons, its dialogs answered through the modal seam as a user
// would (a file name, a PDF printer), and is set against what the data layer takes for the same
// rows, or for the database's export and import against the same tools run one after another by
// hand. One table; each row's last column sets the wait against its bound (half as long again as
// the data layer, plus 0.3 s) and says ok or OVER.
//
//   vez_wait_bench [--scale S] [--dir FOLDER] [--only TEXT[|TEXT...]]
//
// The database is vez_bench's (the same --scale and --dir reuse it).

#include "bench/BenchServer.h"
#include "bench/Generator.h"
#include "bench/Options.h"
#include "bench/RawFetch.h"

#include "bank/AddBltFormView.h"
#include "bank/AddBltFrame.h"
#include "bank/BankWindows.h"
#include "bank/BiletsList.h"
#include "bank/BiletListDlg.h"
#include "bank/DocQuest.h"
#include "bank/QuestFrame.h"
#include "bank/RazdelList.h"
#include "bank/TreeCtrlBase.h"
#include "bank/ViewQuest.h"
#include "bank/VoprFrame.h"
#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/Instructor.h"
#include "data/QuestionDocumentCheck.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "data/Section.h"
#include "data/Report.h"
#include "data/Group.h"
#include "data/Student.h"
#include "exam/ContrDbDlg.h"
#include "exam/ControlFormView.h"
#include "exam/ControlFrame.h"
#include "exam/DatabaseDlg.h"
#include "exam/ExamWindows.h"
#include "exam/ProtocolDlgs.h"
#include "exam/StatReport.h"
#include "exam/TimeDbDlg.h"
#include "exam/WorkProgressDlg.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Globals.h"
#include "platform/core/ProcessRunner.h"
#include "platform/qt/ListCtrl.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/PrintDialog.h"
#include "platform/qt/ResourceLibrary.h"
#include "shell/DBExportManager.h"
#include "shell/BiletCtrl.h"
#include "shell/CommandEnabling.h"
#include "shell/DbReconnect.h"
#include "shell/DocTemplates.h"
#include "shell/ExpDBProgDlg.h"
#include "shell/FrameSetup.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "shell/PrintStatus.h"
#include "shell/PaneRegistry.h"
#include "shell/SelListCtrl.h"
#include "shell/SettingsFile.h"
#include "shell/VEZAdmin.h"
#include "tests/support_qt/MenuChoice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <mysql++.h>
#include <strings.h>

namespace fs = std::filesystem;
using modal::Answer;

namespace {

// The folder of the program's binaries, fixed at build time; the language library, the resource
// library and the database controller are looked up under it.
const std::string kBin = VEZ_BIN_DIR;

// Seconds elapsed since start on the steady clock, as a fraction.
double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall time of work in seconds.
double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return since(start);
}

// ---- dialogs ----------------------------------------------------------------------------------

// What the next dialogs of a key get; a dialog without one that ends by itself (a progress window)
// is waited for, any other is closed as Cancel would.
std::map<QString, std::function<void(QDialog&)>> g_handlers;
// Set when a wait went wrong in a way a user would see, such as a dialog that was not answered, a
// window that did not open or an answer that was not stored. The table is still printed, but the
// exit status becomes 1.
bool g_failed = false;

// Blocks in a local event loop until the dialog finishes. A dialog that is already hidden is not
// waited for, since no finished signal would come.
void waitForEnd(QDialog& d)
{
    QEventLoop loop;
    QObject::connect(&d, &QDialog::finished, &loop, &QEventLoop::quit);
    if (d.isVisible())
        loop.exec();
}

// A catch-all answer for any dialog. It first queues a fresh copy of itself, so every later
// dialog, including one opened while this one is handled, is answered too. A handler registered
// for the dialog's key comes first; message boxes get OK, progress windows are left to finish by
// themselves, and anything else is rejected with a note on stderr.
Answer responder()
{
    return Answer::action(QStringLiteral("*"), [](QDialog& d) {
        // ready for the next dialog, this one's own included
        modal::queueAnswer(responder());
        const QString key = modal::identityKey(d);
        const auto found = g_handlers.find(key);
        if (found != g_handlers.end()) {
            found->second(d);
        } else if (key == QStringLiteral("box")) {
            std::fprintf(stderr, "vez_wait_bench: message \"%s\"\n", modal::identityText(d).toUtf8().constData());
            // A message box is logged with its text and then dismissed with OK.
            d.done(IDOK);
        } else if (key == QStringLiteral("progress") || key == QString::number(CExpDBProgDlg::kTemplate)) {
            waitForEnd(d);
        } else {
            std::fprintf(stderr, "vez_wait_bench: dialog %s closed\n", key.toUtf8().constData());
            // Rejected as Cancel would reject it, so the wait goes on without whatever the dialog
            // offered.
            d.reject();
        }
    });
}

// The save dialog writes to path.
void saveAs(const QString& path)
{
    // Registered for every later file dialog until it is replaced. The cast assumes that only file
    // dialogs give the key "file".
    g_handlers[QStringLiteral("file")] = [path](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectFile(path);
        d.accept();
    };
}

// The print dialog prints into a PDF file.
void printTo(const QString& path)
{
    // Later print dialogs are answered with a PDF at path until another handler replaces this one
    // under the same key.
    g_handlers[QString::fromLatin1(CPrintDialog::kKey)] = [path](QDialog& d) {
        QPrinter* p = static_cast<QPrintDialog&>(d).printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(path);
        // Accepted without showing the dialog, so printing starts at once.
        d.done(QDialog::Accepted);
    };
}

// ---- progress windows ------------------------------------------------------------------------

// The first progress window of a wait (the work's or a print's status window) as it appeared: how
// long after the wait's start, and whether it offered a Cancel that could be clicked.
struct ProgressSeen {
    // Whether a progress window was shown during the current wait.
    bool shown = false;
    // Whether that window's Cancel button was visible and enabled when it appeared.
    bool cancel = false;
    // Seconds from start() to the window's first Show event.
    double after = 0;
};

// Installed as an application-wide event filter, so it sees the Show event of every widget. Only
// the first top-level print status or work progress window after start() is recorded.
class ProgressWatcher : public QObject {
public:
    void start()
    {
        // Clears the last wait's record, so a window seen earlier does not count for this wait.
        m_seen = ProgressSeen();
        m_start = std::chrono::steady_clock::now();
    }
    ProgressSeen seen() const { return m_seen; }

protected:
    // Always returns false, so every event still reaches its widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_seen.shown)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) {
                QAbstractButton* cancel = nullptr;
                // The two progress windows keep their Cancel in different places: the print status
                // window through control(IDCANCEL), the work progress dialog as a child named "c"
                // followed by IDCANCEL.
                if (auto* status = qobject_cast<CPrintStatus*>(w))
                    cancel = status->control<QAbstractButton>(IDCANCEL);
                else if (qobject_cast<CWorkProgressDlg*>(w))
                    cancel = w->findChild<QPushButton*>(QStringLiteral("c%1").arg(IDCANCEL));
                else
                    return false;
                m_seen.shown = true;
                // Cancel counts only if it was visible inside the window and enabled at the moment
                // the window appeared.
                m_seen.cancel = cancel && cancel->isVisibleTo(w) && cancel->isEnabled();
                m_seen.after = since(m_start);
            }
        return false;
    }

private:
    ProgressSeen m_seen;
    std::chrono::steady_clock::time_point m_start;
};

// Points to main's watcher while the waits run and is null outside them; measure then records no
// progress.
ProgressWatcher* g_progress = nullptr;

// ---- the table -------------------------------------------------------------------------------

struct Row {
    // The wait's name, printed in the first column.
    std::string wait;
    // What the wait counts as its size: rows, questions, lines, items or bytes, as its name says.
    std::size_t rows = 0;
    // Wall time of the wait; some waits replace it with the time until their dialog appeared.
    double seconds = 0;
    // Seconds the data layer, or the by-hand tools, take for the same work; the bound is derived
    // from this.
    double reference = 0;
    std::string against;  // what the reference is
    // Growth of the resident-size peak over the wait, in KiB.
    long long peakKiB = 0;
    ProgressSeen progress;  // a progress window the wait showed
};

// A file's size in MiB with one decimal, for example 3145728 bytes gives "3.0 MB". A missing file
// reads "0.0 MB" instead of throwing.
std::string megabytes(const fs::path& file)
{
    std::error_code ec;
    const auto bytes = fs::file_size(file, ec);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", ec ? 0.0 : bytes / 1048576.0);
    return buf;
}

// What a user may wait for a row: half as long again as the data layer, plus 0.3 s.
double boundOf(const Row& r)
{
    // For example, a 0.2 s reference gives a bound of 0.6 s.
    return 1.5 * r.reference + 0.3;
}

// Prints one Markdown table row, with times in milliseconds, peak growth in MiB and the bound in
// seconds.
void printRow(const Row& r)
{
    const double bound = boundOf(r);
    // a wait over its bound that showed its progress with a Cancel within a second says so
    std::string verdict = r.seconds <= bound ? "ok" : "OVER";
    // An over-bound wait that showed a Cancel-able progress window within one second gets that
    // noted after OVER.
    if (r.seconds > bound && r.progress.shown && r.progress.cancel && r.progress.after <= 1.0)
        verdict += ", progress and Cancel shown after " + std::to_string(std::lround(r.progress.after * 1000)) + " ms";
    std::printf("| %s | %zu | %.0f | %.0f (%s) | %.2fx | %.1f | %.2f s %s |\n", r.wait.c_str(), r.rows,
                r.seconds * 1000, r.reference * 1000, r.against.c_str(), r.reference > 0 ? r.seconds / r.reference : 0.0,
                r.peakKiB / 1024.0, bound, verdict.c_str());
    // Each row is flushed at once, so rows already measured are kept if a later wait fails.
    std::fflush(stdout);
}

// Times a wait and the growth of the resident size's peak over it.
Row measure(const std::string& name, const std::function<std::size_t()>& wait)
{
    // The peak is restarted before the clock starts, so the trim and reset are not timed.
    Row r;
    r.wait = name;
    const long long before = restartPeak();
    if (g_progress)
        g_progress->start();
    const auto start = std::chrono::steady_clock::now();
    r.rows = wait();
    r.seconds = since(start);
    if (g_progress)
        r.progress = g_progress->seen();
    // Clamped at zero, since the peak can end up below the size taken just before the wait.
    r.peakKiB = std::max(0LL, residentKiB("VmHWM") - before);
    return r;
}

// Runs a step by hand; a step that fails ends the benchmark before anything is moved.
void runProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& folder = {})
{
    // Throws with the program and its first argument when the exit code is not 0; every call here
    // passes at least one argument.
    ProcessRunner runner;
    if (runner.run(program, args, 100, "/dev/null", folder.string()) != 0)
        throw std::runtime_error(program + " " + args.front() + " failed");
}

// A connection to the server answers (what a user running the tools waits for after the start).
void waitUntilServing(BenchServer& server)
{
    // Up to 600 attempts 100 ms apart, so a server that never answers costs about a minute and
    // then the function returns without an error.
    for (int i = 0; i < 600; ++i) {
        try {
            server.connectGlobal();
            return;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// ---- what the student waits for, cold and warm, with good and stale statistics --------------

// The conditions a student's wait is timed in: the statistics as the generator left them or stale
// (taken when the tables were small), the server just restarted with nothing in its buffer pool
// (cold) or right after the same wait (warm).
struct Condition {
    // Statistics made stale, taken when the tables were small, rather than as generated.
    bool stale = false;
    // A server restart right before the wait, so its buffer pool starts empty.
    bool cold = false;
    std::string label() const
    {
        return std::string(cold ? "; cold" : "; warm") + (stale ? ", stale statistics" : ", statistics as generated");
    }
};
// Each cold run comes before the warm run with the same statistics, so the warm one finds what the
// cold one left in memory.
const Condition kConditions[] = {{false, true}, {false, false}, {true, true}, {true, false}};

// Puts the server into a condition before a timed wait or its reference.
class ConditionSwitch {
public:
    // Assumes the server starts with its statistics as generated, which main ensures with
    // restoreStatistics.
    explicit ConditionSwitch(BenchServer& server) : m_server(server) {}
    ~ConditionSwitch()
    {
        try {
            // A destructor must not throw, so an error while putting the statistics back is only
            // logged.
            end();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vez_wait_bench: %s\n", e.what());
        }
    }
    // A change of statistics forces a restart even for a warm condition, because tables opened
    // anew are what pick up the new statistics. Walking kConditions: {false,true} restarts,
    // {false,false} does nothing, {true,true} makes the statistics stale and restarts, and
    // {true,false} does nothing.
    void enter(const Condition& c)
    {
        bool restart = c.cold;
        if (c.stale != m_stale) {
            if (c.stale)
                m_server.makeStatisticsStale();
            else
                m_server.restoreStatistics();
            m_stale = c.stale;
            restart = true;  // the tables opened anew take them
        }
        if (restart)
            m_server.restartCold();
    }
    // The statistics as generated again, in effect.
    void end()
    {
        // Nothing is done when the statistics are already as generated, so calling end twice costs
        // no restart.
        if (!m_stale)
            return;
        m_stale = false;
        // The statistics are restored, and the server restarted so that they take effect for later
        // waits.
        m_server.restoreStatistics();
        m_server.restartCold();
    }

private:
    BenchServer& m_server;
    bool m_stale = false;
};

// The statements the program's connection sends while this lives, as the server logged them (the
// data layer builds some of them on a stream, which the connection's own observer cannot see).
class StatementRecorder {
public:
    // The connection id is read before logging starts, so this SELECT is not among the recorded
    // statements.
    explicit StatementRecorder(const BenchServer& server) : m_server(server)
    {
        m_link = static_cast<unsigned long long>(dbConnection().query("SELECT CONNECTION_ID()").store()[0][0]);
        m_server.logStatements(true);
        m_on = true;
    }
    ~StatementRecorder()
    {
        try {
            stop();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vez_wait_bench: %s\n", e.what());
        }
    }
    // Safe to call more than once; the log is switched off only the first time.
    void stop()
    {
        if (m_on)
            m_server.logStatements(false);
        m_on = false;
    }
    // in the order sent
    std::vector<std::string> statements()
    {
        // Logging stops before the log is read, so the SELECT on general_log is not recorded as
        // the program's statement.
        stop();
        std::vector<std::string> out;
        const mysqlpp::StoreQueryResult rows =
            dbConnection()
                .query("SELECT argument FROM mysql.general_log WHERE thread_id = " + std::to_string(m_link) +
                       " AND command_type = 'Query'")
                .store();
        for (const mysqlpp::Row& row : rows)
            out.emplace_back(row[0].data(), row[0].length());
        return out;
    }

private:
    const BenchServer& m_server;
    unsigned long long m_link = 0;
    bool m_on = false;
};

// A case-insensitive prefix test, not a whole-word test: "set names cp1251" matches "SET ", and
// "STARTING" would match "START".
bool startsWithWord(const std::string& text, const char* word)
{
    const std::size_t n = std::strlen(word);
    return text.size() >= n && strncasecmp(text.c_str(), word, n) == 0;
}

// The data layer's figure for a wait: every statement it sent, sent again one after another with
// each result fetched whole, in one transaction rolled back at the end (its writes are undone);
// the transaction's own statements and the student's locks are left out. The count sent again
// into count.
double replayStatements(const std::vector<std::string>& statements, std::size_t& count)
{
    // The timing covers the whole transaction, including its START and ROLLBACK.
    count = 0;
    const auto start = std::chrono::steady_clock::now();
    execStatement("START TRANSACTION");
    for (const std::string& s : statements) {
        // Transaction control, SET and savepoint statements, and any call with "_LOCK(" are
        // skipped, so the replay stays inside its own single transaction.
        if (startsWithWord(s, "START") || startsWithWord(s, "BEGIN") || startsWithWord(s, "COMMIT") ||
            startsWithWord(s, "ROLLBACK") || startsWithWord(s, "SET ") || startsWithWord(s, "SAVEPOINT") ||
            startsWithWord(s, "RELEASE SAVEPOINT") || s.find("_LOCK(") != std::string::npos)
            continue;
        // A statement that fails is logged with its first 120 characters and is not counted, and
        // the replay goes on; the time it took stays in the figure.
        try {
            dbConnection().query(s).store();
            ++count;
        } catch (const mysqlpp::Exception& e) {
            std::fprintf(stderr, "vez_wait_bench: sent again, failed: %s (%s)\n", s.substr(0, 120).c_str(), e.what());
        }
    }
    // Rolled back so the replay leaves the data as it found it.
    execStatement("ROLLBACK");
    return since(start);
}

// A wait's reference: the statements it sent, sent again; for a cold wait cold again, after another
// restart.
void referToStatements(Row& r, const std::vector<std::string>& statements, bool cold, BenchServer& server)
{
    // The restart happens before the replay's clock starts, so it is not in the reference.
    if (cold)
        server.restartCold();
    std::size_t count = 0;
    r.reference = replayStatements(statements, count);
    // Reads, for example, "its 42 statements again".
    r.against = "its " + std::to_string(count) + " statements again";
}

// The node's header and every item row, read whole. A failed read, or a header that counts
// questions over no items, stops the bench: stored again, such a read would replace the node by
// what little was read.
void readWholeNode(int node, CQuestHeader& header, std::vector<CQuestItemRow>& items)
{
    // items is emptied first, so a failed read never leaves rows from an earlier node in it.
    items.clear();
    const std::string which = "node " + std::to_string(node);
    // Any result other than RC_OK throws with the node and the code.
    if (const int rc = selectFileInfo(header, node); rc != RC_OK)
        throw std::runtime_error(which + ": its header could not be read (" + std::to_string(rc) + ")");
    // The items are loaded by the header's infoId, so the header must be read first.
    if (const int rc = loadFileData(header.infoId, 0, items); rc != RC_OK)
        throw std::runtime_error(which + ": its items could not be read (" + std::to_string(rc) + ")");
    if (items.empty() && header.lastQuestNum > 0)
        throw std::runtime_error(which + " counts " + std::to_string(header.lastQuestNum) +
                                 " questions but holds no item: the centre lost them, make it anew");
}

// The node read whole stored again as the data layer stores a node: its header and every item in
// one transaction, each store checked; a failed one undoes them all and stops the bench.
void storeNodeAgain(int node, const CQuestHeader& header, const std::vector<CQuestItemRow>& items)
{
    // Commit is reached only when every store succeeded; any throw before it leaves the
    // transaction uncommitted.
    CDbTransaction transaction;
    // A copy is stored, because saveFileInfo writes the new infoId into the header it gets, and
    // the caller's header stays as read.
    CQuestHeader copy = header;
    // An infoId of 0 after the save counts as a failure even when the code is RC_OK.
    if (const int rc = saveFileInfo(copy, node); rc != RC_OK || copy.infoId == 0)
        throw std::runtime_error("node " + std::to_string(node) + ": its header could not be stored again (" +
                                 std::to_string(rc) + ")");
    for (const CQuestItemRow& item : items) {
        int rowId = 0;
        // Each item is stored under the new infoId; a rowId of 0 counts as a failure.
        if (const int rc = insertFileData(item.data, copy.infoId, item.isFlash, item.parentId, rowId);
            rc != RC_OK || rowId == 0)
            throw std::runtime_error("node " + std::to_string(node) + ": an item could not be stored again (" +
                                     std::to_string(rc) + "); the node is left as it was");
    }
    transaction.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    // --scale, --dir and --only are read here; only is the text that --only gave.
    const BenchOptions options = parseBenchOptions(argc, argv, "vez_wait_bench [--scale S] [--dir FOLDER] [--only TEXT]", false);
    const std::string& only = options.only;
    // A platform already chosen in the environment is kept; otherwise the windows are made
    // offscreen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A widgets application, because the program's windows and dialogs are real widgets.
    QApplication app(argc, argv);

    try {
        const BenchSizes sizes = BenchSizes::ofScale(options.scale);
        BenchServer server(options.dir);
        server.connectGlobal();
        // Makes or reuses the generated database in the chosen folder.
        prepareDatabase(server, sizes, "vez_wait_bench");
        // the statistics as generated (a run stopped meanwhile left them stale), on the server as
        // the program's controller runs it for a centre
        server.restoreStatistics();
        server.useProgramSettings();
        ensureUnnamedGroup(utf8ToCp1251("Без группы"));
        // Without the language library the windows' texts and the menu choices could not be found,
        // so the run stops.
        if (!loadLanguageLibrary(QString::fromStdString(kBin + "/Languages/vezrus.lng")))
            throw std::runtime_error("the Russian language library is missing");
        resourceSearch().setResourceLibrary(ResourceLibrary::load(QString::fromStdString(kBin + "/vezres.dll")));
        // A modal dialog the seam could not answer is reported, and the run is marked as failed.
        modal::enableAnswers([](const QString& message) {
            std::fprintf(stderr, "vez_wait_bench: %s\n", message.toUtf8().constData());
            g_failed = true;
        });
        // The first catch-all answer; it re-queues itself for each dialog after this.
        modal::queueAnswer(responder());
        ProgressWatcher progressWatcher;
        // The filter is on the application, so it sees windows of every kind.
        app.installEventFilter(&progressWatcher);
        g_progress = &progressWatcher;

        // The scratch folder is a sibling of the database folder and is removed at the end.
        const fs::path folder = fs::path(server.base()).parent_path();
        const fs::path scratch = folder / "waits";
        fs::create_directories(scratch);
        // --only TEXT: the waits whose name holds TEXT, or one of its parts between "|"
        auto wanted = [&](const std::string& name) {
            for (std::size_t from = 0;;) {
                const std::size_t bar = only.find('|', from);
                if (name.find(only.substr(from, bar == std::string::npos ? std::string::npos : bar - from)) !=
                    std::string::npos)
                    return true;
                if (bar == std::string::npos)
                    return false;
                from = bar + 1;
            }
        };

        std::printf("| wait | rows | ms | data layer ms (what) | ratio | peak MiB | bound (1.5 x data layer + 0.3 s) |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        std::fflush(stdout);

        // the data layer's read of the statistics' rows
        double statisticsRead = 0;
        {
            std::vector<CAnswerStatRow> rows;
            loadAnswerStatistics(rows);  // warm
            rows.clear();
            statisticsRead = seconds([&] { loadAnswerStatistics(rows); });
        }
        const std::string statisticsWhat = "loadAnswerStatistics";

        // A parent widget for the report frame during the statistics waits.
        QWidget owner;
        CStatReportFrame* frame = nullptr;
        // The frame is opened when any of the four statistics waits is wanted, since the other
        // three are run in it.
        if (wanted("statistics report opened") || wanted("statistics export, all rows") ||
            wanted("statistics print preview") || wanted("statistics print, pages 1-3")) {
            Row r = measure("statistics report opened", [&] {
                frame = openStatisticsReport(&owner);
                // Pending events are handled inside the timing, so the list is filled and shown
                // before its rows are counted.
                QCoreApplication::processEvents();
                // 0 rows when the report did not open.
                return frame ? std::size_t(frame->view()->list()->model()->rowCount()) : 0;
            });
            r.reference = statisticsRead;
            r.against = statisticsWhat;
            printRow(r);
        }
        if (frame && wanted("statistics export, all rows")) {
            const QString path = QString::fromStdString((scratch / "statistics.xls").string());
            saveAs(path);
            Row r = measure("statistics export, all rows", [&] {
                // The click runs the export as a user would, with the file dialog answered by
                // saveAs; the file's size is reported and the file removed.
                static_cast<QAbstractButton*>(frame->view()->control(32896))->click();
                return std::size_t(frame->view()->list()->model()->rowCount());
            });
            r.reference = statisticsRead;
            r.against = statisticsWhat + "; file " + megabytes(path.toStdString());
            printRow(r);
            fs::remove(path.toStdString());
        }
        if (frame && wanted("statistics print preview")) {
            int pages = 0;
            std::chrono::steady_clock::time_point shown;
            std::chrono::steady_clock::time_point closing;
            int lastPage = 0;
            // Takes the page count and the time the preview appeared, then moves to the last page,
            // rendering a small image of it, up to three times while the current page is not the
            // page count. The count can change while the pages are laid out, so lastPage is read
            // afterwards. The preview is then closed.
            g_handlers[QString::fromLatin1(CPrintPreviewDialog::kKey)] = [&](QDialog& d) {
                auto& preview = static_cast<CPrintPreviewDialog&>(d);
                pages = preview.pageCount();
                shown = std::chrono::steady_clock::now();
                // to the last page, all of them laid out, before it closes
                for (int round = 0; round < 3 && preview.currentPage() != preview.pageCount(); ++round) {
                    preview.setCurrentPage(preview.pageCount());
                    preview.pageImage(preview.currentPage(), QSize(100, 141));
                }
                lastPage = preview.pageCount();
                closing = std::chrono::steady_clock::now();
                d.done(QDialog::Rejected);
            };
            // The resident size before the preview, to show how much of it stays after the preview
            // is closed.
            const long long residentBefore = residentKiB("VmRSS");
            const auto start = std::chrono::steady_clock::now();
            Row r = measure("statistics print preview", [&] {
                static_cast<QAbstractButton*>(frame->view()->control(1280))->click();
                return std::size_t(frame->view()->list()->model()->rowCount());
            });
            // A default time point has a zero epoch count, which marks a preview that never
            // appeared; when it did appear, the wait is the time until then.
            if (shown.time_since_epoch().count() != 0)
                r.seconds = std::chrono::duration<double>(shown - start).count();
            r.reference = statisticsRead;
            r.against = statisticsWhat + "; " + std::to_string(pages) + " pages estimated";
            printRow(r);
            // closed at once: its wait, and what it kept in the resident size
            if (shown.time_since_epoch().count() != 0) {
                // A second row for closing the preview, timed from just before the handler closed
                // it.
                Row closed = r;
                closed.wait = "statistics print preview closed";
                closed.seconds = since(closing);
                char kept[96];
                std::snprintf(kept, sizeof kept, "; all %d pages shown, resident after it %+.1f MiB", lastPage,
                              (residentKiB("VmRSS") - residentBefore) / 1024.0);
                closed.against = statisticsWhat + kept;
                printRow(closed);
            }
        }
        if (frame && wanted("statistics print, pages 1-3")) {
            // the print dialog's wait, then the three pages' own
            const QString path = QString::fromStdString((scratch / "statistics-1-3.pdf").string());
            // The time the print dialog was reached, reported as the dialog's own wait.
            std::chrono::steady_clock::time_point asked;
            g_handlers[QString::fromLatin1(CPrintDialog::kKey)] = [&](QDialog& d) {
                asked = std::chrono::steady_clock::now();
                QPrinter* p = static_cast<QPrintDialog&>(d).printer();
                p->setOutputFormat(QPrinter::PdfFormat);
                p->setOutputFileName(path);
                // Prints only pages 1 to 3 into the PDF.
                p->setPrintRange(QPrinter::PageRange);
                p->setFromTo(1, 3);
                d.done(QDialog::Accepted);
            };
            const auto start = std::chrono::steady_clock::now();
            Row r = measure("statistics print, pages 1-3", [&] {
                static_cast<QAbstractButton*>(frame->view()->control(1277))->click();
                return std::size_t(frame->view()->list()->model()->rowCount());
            });
            r.reference = statisticsRead;
            r.against = statisticsWhat + "; the dialog after " +
                        std::to_string(std::lround(std::chrono::duration<double>(asked - start).count() * 1000)) + " ms";
            printRow(r);
            // The handler is removed, so the later printTo calls register their own.
            g_handlers.erase(QString::fromLatin1(CPrintDialog::kKey));
            fs::remove(path.toStdString());
        }
        // The frame is no longer needed; later waits do not use it.
        delete frame;
        frame = nullptr;

        // the students database window: the results browser over every attestation, the list printed
        if (wanted("students database opened") || wanted("results browser, all attestations") ||
            wanted("students list print")) {
            // The student list is read twice and the second, warm read is timed as the reference
            // for opening and printing the list.
            double listRead = 0;
            {
                std::vector<CUserRec> out;
                loadStudentsOfGroups(out, {}, 0);
                out.clear();
                listRead = seconds([&] { loadStudentsOfGroups(out, {}, 0); });
            }
            // The students database window, made here and shown inside the first timed wait.
            CDatabaseDlg students;
            {
                Row r = measure("students database opened", [&] {
                    students.initDialog();
                    students.show();
                    QCoreApplication::processEvents();
                    // The wait's size is the number of lines the window's list shows.
                    return std::size_t(students.list()->GetItemCount());
                });
                r.reference = listRead;
                r.against = "loadStudentsOfGroups";
                printRow(r);
            }
            if (wanted("results browser, all attestations")) {
                // The attestation box is ticked so the results browser covers every attestation,
                // and the filter is taken from the window so that the reference builds the same
                // report; it is unticked again below.
                students.control<QCheckBox>(CDatabaseDlg::AttestationBox)->click();
                const CReportFilterRec filter = students.filterState().filter();
                double built = 0;
                std::size_t runs = 0;
                {
                    // One report is built first to warm the server, and a new report is timed, so
                    // nothing of the first is reused.
                    CReport report;
                    report.createFilter();
                    report.build(filter);  // warm
                    CReport timed;
                    timed.createFilter();
                    built = seconds([&] { timed.build(filter); });
                    runs = timed.getRows().size();
                }
                std::size_t lines = 0;
                std::chrono::steady_clock::time_point shown;
                // The browser is answered inside the Results click: its time of showing and its
                // line count are taken and it is rejected, so lines is set by the time the click
                // returns.
                g_handlers[QString::number(CContrDbDlg::kTemplate)] = [&](QDialog& d) {
                    shown = std::chrono::steady_clock::now();
                    if (auto* browser = qobject_cast<CContrDbDlg*>(&d))
                        lines = static_cast<std::size_t>(browser->list()->GetItemCount());
                    d.reject();
                };
                const auto start = std::chrono::steady_clock::now();
                Row r = measure("results browser, all attestations", [&] {
                    students.control<QAbstractButton>(CDatabaseDlg::Results)->click();
                    return lines;
                });
                // The wait runs until the browser appeared, not until it was closed.
                if (shown.time_since_epoch().count() != 0)
                    r.seconds = std::chrono::duration<double>(shown - start).count();
                r.reference = built;
                r.against = "CReport::build, " + std::to_string(runs) + " runs";
                printRow(r);
                students.control<QCheckBox>(CDatabaseDlg::AttestationBox)->click();
            }
            if (wanted("students list print")) {
                const fs::path pdf = scratch / "students.pdf";
                // The print dialog writes the list into a PDF whose size is reported and which is
                // then removed.
                printTo(QString::fromStdString(pdf.string()));
                Row r = measure("students list print", [&] {
                    students.control<QAbstractButton>(CDatabaseDlg::Print)->click();
                    return std::size_t(students.list()->GetItemCount());
                });
                r.reference = listRead;
                r.against = "loadStudentsOfGroups; PDF " + megabytes(pdf);
                printRow(r);
                fs::remove(pdf);
            }
            // The window is closed and its pending events handled before the main window is made.
            students.closeDialog();
            QCoreApplication::processEvents();
        }

        // the question bank as the instructor meets it: the section list from the main menu, the largest
        // node opened from it in the question editor, saved, printed whole, and the editor's own
        // section tree; then a student's ticket of forty questions in the examination window
        const BenchFacts facts = factsOf(sizes);
        const bool bankRows = wanted("section list opened") || wanted("question editor opened") ||
                              wanted("question editor saved") || wanted("all questions printed") ||
                              wanted("section tree from the editor");
        const bool examRows = wanted("examination ticket started") || wanted("examination answer stored") ||
                              wanted("examination from the ticket list");
        const bool otherRows = wanted("ticket editor") || wanted("stored run");
        std::unique_ptr<CMainFrame> main;
        // The main window is built only when a bank, examination or other row is wanted: templates
        // and window kinds are registered first, the frame is made, and its setups are run.
        if (bankRows || examRows || otherRows) {
            registerDocTemplates();
            clearFrameSetups();
            registerBankWindows();
            registerExamWindows();
            main = std::make_unique<CMainFrame>(nullptr, false);
            if (!main->create())
                throw std::runtime_error("the main window could not be made");
            runFrameSetups(*main);
            main->resize(1200, 900);
            main->show();
            QCoreApplication::processEvents();
        }
        // the node's rows as the data layer reads them: its header and every item row
        auto readNode = [](int node, std::size_t& rows) {
            CQuestHeader header;
            std::vector<CQuestItemRow> items;
            const auto start = std::chrono::steady_clock::now();
            readWholeNode(node, header, items);
            rows = items.size();
            return since(start);
        };
        if (bankRows) {
            // The instructor must sign in with the default password; the flag and updateCommands
            // enable the instructor's menu commands.
            if (VEZAdmin::getInstance().checkAdminPassword("vez") != 0)
                throw std::runtime_error("the instructor's password is not the default one");
            CInstructor::getInstance().loggedIn = true;
            main->updateCommands();
            const int node = facts.largestNodeId;
            std::size_t itemRows = 0;
            // The first read warms the server and is discarded.
            readNode(node, itemRows);  // warm
            const double nodeRead = readNode(node, itemRows);
            const std::string nodeWhat = "selectFileInfo, loadFileData, " + std::to_string(itemRows) + " items";
            double sectionsRead = 0;
            {
                std::vector<CRazdelRec> sections;
                // The section list is read twice with argument 1 and the second read is timed as
                // the list's reference.
                loadSectionList(1, sections);
                sections.clear();
                sectionsRead = seconds([&] { loadSectionList(1, sections); });
            }

            CRazdelList* list = nullptr;
            {
                // The row's size is taken below as every item in the tree, not only the top-level
                // ones.
                Row r = measure("section list opened (menu, all sections)", [&] {
                    vez::test::chooseFromMenu(*main, cmd::SectionList);
                    QCoreApplication::processEvents();
                    list = dynamic_cast<CRazdelList*>(main->sectionListWindow());
                    return list ? std::size_t(list->tree()->topLevelItemCount()) : 0;
                });
                std::size_t items = 0;
                if (list)
                    for (QTreeWidgetItemIterator it(list->tree()); *it; ++it)
                        ++items;
                r.rows = items;
                r.reference = sectionsRead;
                r.against = "loadSectionList";
                // The list is opened even when its row is not wanted, because the editor is opened
                // from it.
                if (wanted("section list opened"))
                    printRow(r);
            }
            // Finds the tree item of the largest node; if it appears more than once, the last one
            // is kept.
            QTreeWidgetItem* nodeItem = nullptr;
            if (list)
                for (QTreeWidgetItemIterator it(list->tree()); *it; ++it)
                    if (list->tree()->getItemIdOf(*it) == node)
                        nodeItem = *it;
            // the data layer's store of the same rows: the header and every item image, in one
            // transaction; done before the editor reads the node, which would otherwise rightly
            // take it for a save made elsewhere since its read
            std::vector<CQuestItemRow> items;
            double stored = 0;
            if (nodeItem && wanted("question editor saved")) {
                CQuestHeader header;
                readWholeNode(node, header, items);
                stored = seconds([&] { storeNodeAgain(node, header, items); });
            }
            CQuestFrame* editor = nullptr;
            // The modified flag is cleared so that closing does not ask to save. Deferred deletes
            // are carried out so the editor is really gone before the next wait.
            auto closeEditor = [&] {
                if (!editor)
                    return;
                editor->document()->SetModifiedFlag(false);
                if (auto* close = qobject_cast<QAbstractButton*>(editor->form()->control(32900)))
                    close->click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                editor = nullptr;
            };
            if (nodeItem) {
                // cold and warm, with good and stale statistics; its reference the same statements
                const bool timed = wanted("question editor opened");
                ConditionSwitch conditions(server);
                for (const Condition& c : kConditions) {
                    if (!timed && c.cold)
                        continue;
                    // Each condition opens the editor anew, so the previous one is closed first.
                    closeEditor();
                    conditions.enter(c);
                    // The node is selected again before each opening, so OK always opens it.
                    for (QTreeWidgetItemIterator it(list->tree()); *it; ++it)
                        if (list->tree()->getItemIdOf(*it) == node)
                            list->tree()->setCurrentItem(*it);
                    // Records only the statements sent during this opening; reading them ends the
                    // recording.
                    StatementRecorder sent(server);
                    Row r = measure("question editor opened, largest node (questions)" + c.label(), [&] {
                        list->control<QAbstractButton>(IDOK)->click();
                        QCoreApplication::processEvents();
                        editor = qobject_cast<CQuestFrame*>(main->client()->currentSubWindow());
                        // The size is the number of questions of the opened document.
                        return editor && editor->document() ? std::size_t(editor->document()->lastQuestNum) : 0;
                    });
                    const std::vector<std::string> statements = sent.statements();
                    if (!timed)
                        break;
                    referToStatements(r, statements, c.cold, server);
                    r.against += "; " + nodeWhat;
                    printRow(r);
                }
                // The statistics are put back as generated before the editor is saved or printed.
                conditions.end();
            } else {
                // The largest node missing from the list marks the run as failed, and the editor
                // waits are skipped.
                std::fprintf(stderr, "vez_wait_bench: node %d is not in the section list\n", node);
                g_failed = true;
            }
            if (editor && wanted("question editor saved")) {
                // a change typed into the help tag, then the form's Save
                if (auto* tag = editor->form()->findChild<QLineEdit*>(QStringLiteral("c1246"))) {
                    tag->setFocus();
                    QTest::keyClicks(tag, QStringLiteral("x"));
                }
                Row r = measure("question editor saved, largest node (items)", [&] {
                    if (auto* save = qobject_cast<QAbstractButton*>(editor->form()->control(CQuestFormView::kSave)))
                        save->click();
                    QCoreApplication::processEvents();
                    // The save is sized by the items that the store's reference wrote.
                    return items.size();
                });
                // A document still marked modified means the save did not happen, and the run is
                // marked as failed.
                if (editor->document()->IsModified()) {
                    std::fprintf(stderr, "vez_wait_bench: the editor did not save the node\n");
                    g_failed = true;
                }
                r.reference = stored;
                r.against = "saveFileInfo, insertFileData in one transaction";
                printRow(r);
            }
            if (editor && wanted("all questions printed")) {
                const fs::path pdf = scratch / "questions.pdf";
                printTo(QString::fromStdString(pdf.string()));
                Row r = measure("all questions printed, largest node (questions)", [&] {
                    // The menu command this row times as printing every question; its print dialog
                    // is answered by printTo.
                    vez::test::chooseFromMenu(*main, 32850);
                    return std::size_t(editor->document()->lastQuestNum);
                });
                r.reference = nodeRead;
                r.against = nodeWhat + "; PDF " + megabytes(pdf);
                printRow(r);
                fs::remove(pdf);
            }
            if (editor && wanted("section tree from the editor")) {
                std::size_t items = 0;
                std::chrono::steady_clock::time_point shown;
                // The section tree opens here as a modal dialog: its items are counted and the
                // time it appeared is taken, and it is rejected.
                g_handlers[QString::number(CRazdelList::kTemplate)] = [&](QDialog& d) {
                    shown = std::chrono::steady_clock::now();
                    if (auto* modal = dynamic_cast<CRazdelList*>(&d))
                        for (QTreeWidgetItemIterator it(modal->tree()); *it; ++it)
                            ++items;
                    d.reject();
                };
                double ordinaryRead = 0;
                {
                    std::vector<CRazdelRec> sections;
                    // A single, untimed-warmup read of the section list with argument 3 serves as
                    // this row's reference.
                    ordinaryRead = seconds([&] { loadSectionList(3, sections); });
                }
                const auto start = std::chrono::steady_clock::now();
                Row r = measure("section tree from the editor (ordinary sections)", [&] {
                    vez::test::chooseFromMenu(*main, 32800);
                    return items;
                });
                if (shown.time_since_epoch().count() != 0)
                    r.seconds = std::chrono::duration<double>(shown - start).count();
                // The size is the item count taken from the dialog, not the value measure
                // returned.
                r.rows = items;
                r.reference = ordinaryRead;
                r.against = "loadSectionList";
                printRow(r);
                g_handlers.erase(QString::number(CRazdelList::kTemplate));
            }
            // Closes the editor and the section list and signs the instructor out, so the other
            // rows start from a clean main window.
            closeEditor();
            if (list)
                list->hideWindow();
            CInstructor::getInstance().loggedIn = false;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        // the instructor's other windows over the same reads, cold and warm with good and stale
        // statistics, each against every statement it sent, sent again: the ticket of forty
        // questions opened in the ticket editor and the questions of the largest node of its
        // speciality shown in its question view; the largest stored run opened from its student's sessions list, its
        // answers per question, and the question viewer opened from its protocol
        if (otherRows) {
            // The same default password check as for the bank rows.
            if (VEZAdmin::getInstance().checkAdminPassword("vez") != 0)
                throw std::runtime_error("the instructor's password is not the default one");
            CInstructor::getInstance().loggedIn = true;
            paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
            main->updateCommands();
            // one wait in the four conditions; undo puts the windows back as they were before it
            auto fourTimes = [&](const std::string& name, const std::function<std::size_t()>& wait,
                                 const std::function<void()>& undo) {
                ConditionSwitch conditions(server);
                for (const Condition& c : kConditions) {
                    conditions.enter(c);
                    StatementRecorder sent(server);
                    Row r = measure(name + c.label(), wait);
                    const std::vector<std::string> statements = sent.statements();
                    if (r.rows == 0) {
                        std::fprintf(stderr, "vez_wait_bench: %s showed nothing\n", name.c_str());
                        g_failed = true;
                    }
                    undo();
                    referToStatements(r, statements, c.cold, server);
                    printRow(r);
                }
                conditions.end();
            };
            if (wanted("ticket editor")) {
                // Билеты from the menu, the ticket's row and Open
                vez::test::chooseFromMenu(*main, cmd::TicketsList);
                auto* tickets = dynamic_cast<CBiletsList*>(main->ticketsListWindow());
                if (tickets && tickets->ticketList())
                    for (int r = 0; r < tickets->ticketList()->GetItemCount(); ++r)
                        if (static_cast<int>(tickets->ticketList()->GetItemData(r)) == facts.examTicketId)
                            tickets->ticketList()->selectRow(r);
                if (tickets)
                    tickets->control<QAbstractButton>(CBiletsList::kOpen)->click();
                QCoreApplication::processEvents();
                auto* editor = qobject_cast<CAddBltFrame*>(main->client()->currentSubWindow());
                CTreeCtrlBase* tree = editor ? editor->form()->tree() : nullptr;
                // the node of the ticket's speciality with the most questions
                int node = 0;
                int most = 0;
                if (tree)
                    for (const CTreeItem& item : tree->items().items())
                        if (item.questionCount > most) {
                            node = item.id;
                            most = item.questionCount;
                        }
                QTreeWidgetItem* nodeItem = nullptr;
                if (tree)
                    for (QTreeWidgetItemIterator it(tree); *it; ++it)
                        if (tree->getItemIdOf(*it) == node)
                            nodeItem = *it;
                if (!nodeItem) {
                    std::fprintf(stderr, "vez_wait_bench: the ticket editor shows no node with questions\n");
                    g_failed = true;
                } else {
                    // The node is selected once, and every condition clicks Show again in the same
                    // editor, so the undo has nothing to do.
                    tree->setCurrentItem(nodeItem);
                    CViewQuest* view = editor->view();
                    fourTimes("ticket editor, its largest node's questions shown (questions)", [&] {
                        static_cast<QAbstractButton*>(editor->form()->control(CAddBltFormView::kShow))->click();
                        QCoreApplication::processEvents();
                        return view && view->document() ? std::size_t(view->document()->lastQuestNum) : 0;
                    }, [] {});
                }
                if (editor) {
                    // Closes the ticket editor through its menu command and carries out the
                    // deferred deletes before the list is hidden.
                    vez::test::chooseFromMenu(*main, cmd::TicketClose);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    QCoreApplication::processEvents();
                }
                if (auto* list = main->ticketsListWindow())
                    list->hide();
                paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
                main->updateCommands();
            }
            if (wanted("stored run")) {
                // the run with the most answers of a student in the list, its session and itself live
                const auto largest =
                    dbConnection()
                        .query("SELECT w.id_kontr_rec, t.man_id, COUNT(*) AS answers FROM wopr_rec w "
                               "JOIN kontr_rec k ON k.id = w.id_kontr_rec AND k.is_deleted = 0 "
                               "JOIN time_rec t ON t.id = k.id_time_rec AND t.is_deleted = 0 "
                               "JOIN users u ON u.Pupil_ID = t.man_id AND u.is_deleted = 0 "
                               "GROUP BY w.id_kontr_rec, t.man_id ORDER BY answers DESC, w.id_kontr_rec LIMIT 1")
                        .store();
                // The run stops if no stored run has answers, since every following step depends
                // on one.
                if (largest.num_rows() == 0)
                    throw std::runtime_error("no stored run with answers");
                // The run's id and its student's id, as chosen by the query.
                const int runId = static_cast<int>(largest[0][0]);
                const int pupilId = static_cast<int>(largest[0][1]);
                // Студенты from the menu, his row and Сеансы
                vez::test::chooseFromMenu(*main, cmd::StudentsDatabase);
                auto* students = dynamic_cast<CDatabaseDlg*>(main->studentsDatabaseWindow());
                CTimeDbDlg* sessions = nullptr;
                if (students) {
                    // Only the run's student is selected, so Sessions opens that student's
                    // sessions.
                    for (int r = 0; r < students->list()->GetItemCount(); ++r)
                        if (static_cast<int>(students->list()->GetItemData(r)) == pupilId)
                            students->list()->selectOnly({r});
                    students->control<QAbstractButton>(CDatabaseDlg::Sessions)->click();
                    QCoreApplication::processEvents();
                    // The sessions window is found among the visible top-level windows; if several
                    // are visible, the last one found is used.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* s = qobject_cast<CTimeDbDlg*>(w); s && s->isVisible())
                            sessions = s;
                }
                int line = -1;
                if (sessions)
                    for (int r = 0; r < sessions->list()->GetItemCount(); ++r)
                        if (static_cast<int>(sessions->list()->GetItemData(r)) == runId)
                            line = r;
                // A run missing from the list marks the run as failed, and its waits are skipped.
                if (line < 0) {
                    std::fprintf(stderr, "vez_wait_bench: run %d is not in its student's sessions list\n", runId);
                    g_failed = true;
                } else {
                    // its line double-clicked until the protocol shows
                    QAbstractItemView* view = sessions->list();
                    auto protocol = [&] { return qobject_cast<CContrDetalDlg*>(sessions->protocolWindow()); };
                    // The cell is scrolled into view so its rectangle is valid, and is then
                    // clicked and double-clicked at its centre. The wait's size is the protocol's
                    // line count, or 0 if no protocol is visible.
                    auto openRun = [&] {
                        const QModelIndex cell = view->model()->index(line, 0);
                        view->scrollTo(cell);
                        const QPoint at = view->visualRect(cell).center();
                        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                        QCoreApplication::processEvents();
                        return protocol() && protocol()->isVisible() ? std::size_t(protocol()->list()->GetItemCount()) : 0;
                    };
                    // When the opening is not timed, the run is still opened once, so the protocol
                    // exists for the rows after it.
                    if (wanted("stored run opened"))
                        fourTimes("stored run opened from the sessions list, protocol shown (lines)", openRun, [] {});
                    else
                        openRun();
                    if (protocol() && wanted("stored run's answers per question")) {
                        fourTimes("stored run's answers per question in its protocol (lines)", [&] {
                            // The same button toggles the details; undo clicks it back when they
                            // are shown, so every condition starts with the details hidden.
                            protocol()->control<QAbstractButton>(1220)->click();
                            QCoreApplication::processEvents();
                            return std::size_t(protocol()->list()->GetItemCount());
                        }, [&] {
                            if (protocol()->detailsShown())
                                protocol()->control<QAbstractButton>(1220)->click();
                        });
                    }
                    if (protocol() && wanted("stored run in the question viewer")) {
                        CVoprFrame* viewer = nullptr;
                        fourTimes("stored run in the question viewer from its protocol (answers)", [&] {
                            // Opens the question viewer from the protocol; undo closes it through
                            // its close button and carries out the deferred deletes, so the next
                            // click opens a new viewer.
                            protocol()->control<QAbstractButton>(1141)->click();
                            QCoreApplication::processEvents();
                            viewer = qobject_cast<CVoprFrame*>(main->client()->currentSubWindow());
                            return viewer ? std::size_t(viewer->form()->list()->GetItemCount()) : 0;
                        }, [&] {
                            if (viewer)
                                if (auto* close = viewer->form()->findChild<QAbstractButton*>(QStringLiteral("c1210")))
                                    close->click();
                            viewer = nullptr;
                            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                            QCoreApplication::processEvents();
                        });
                    }
                }
                // Closes the students window and carries out the deferred deletes before the
                // instructor signs out.
                if (students)
                    students->closeDialog();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
            CInstructor::getInstance().loggedIn = false;
            paneRegistry().setCurrentMode(0);
        }
        if (examRows && (wanted("examination ticket started") || wanted("examination answer stored"))) {
            // a student of the ticket's speciality begins it as the sign-in does, then the window
            // opens: cold and warm, with good and stale statistics; its reference the same statements
            paneRegistry().setCurrentMode(CPaneRegistry::kStudentSession);
            main->updateCommands();
            // The first non-deleted student with kod_spec 1, in id order.
            const auto pupil = dbConnection()
                                   .query("SELECT Pupil_ID FROM users WHERE kod_spec = 1 AND is_deleted = 0 "
                                          "ORDER BY Pupil_ID LIMIT 1")
                                   .store();
            if (pupil.num_rows() == 0)
                throw std::runtime_error("no student of the first speciality");
            const int pupilId = static_cast<int>(pupil[0][0]);
            VEZAdmin& admin = VEZAdmin::getInstance();
            CControlFrame* window = nullptr;
            // Opens the session and starts the assessment before the clock starts; the timed part
            // begins the card and opens the examination window. A session that cannot begin stops
            // the run.
            auto start = [&](const std::string& name) {
                if (admin.openSession(pupilId) != 0 || admin.startAssesment(kRunKindControl) != 0)
                    throw std::runtime_error("the student's session could not begin");
                window = nullptr;
                return measure(name, [&] {
                    if (admin.beginCard(facts.examTicketId) != 0)
                        return std::size_t(0);
                    window = qobject_cast<CControlFrame*>(getDocTemplate(doctemplate::Examination)->openDocumentFile());
                    QCoreApplication::processEvents();
                    return window ? std::size_t(window->form()->getQuestionCount()) : 0;
                });
            };
            // the run ends as the student ends it; its protocol and boxes are closed
            auto finish = [&] {
                if (window)
                    if (auto* button = qobject_cast<QAbstractButton*>(window->form()->control(CControlFormView::kFinish)))
                        button->click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                window = nullptr;
                admin.closeSession();
            };
            if (wanted("examination ticket started")) {
                ConditionSwitch conditions(server);
                for (const Condition& c : kConditions) {
                    conditions.enter(c);
                    StatementRecorder sent(server);
                    // The run is finished before the replay, so the replayed statements do not
                    // meet the open session.
                    Row started = start("examination ticket started, first question shown (questions)" + c.label());
                    const std::vector<std::string> statements = sent.statements();
                    if (!window) {
                        std::fprintf(stderr, "vez_wait_bench: the examination window did not open\n");
                        g_failed = true;
                    }
                    finish();
                    referToStatements(started, statements, c.cold, server);
                    printRow(started);
                }
            }
            if (wanted("examination answer stored")) {
                // An untimed start, for the answer row only.
                start("examination ticket started");
                if (!window) {
                    std::fprintf(stderr, "vez_wait_bench: the examination window did not open\n");
                    g_failed = true;
                } else {
                    CControlFormView& form = *window->form();
                    CDocQuest* doc = form.document();
                    // The current item's answer key is typed, or "1" when there is none.
                    const std::string key = doc && doc->currentItem ? doc->currentItem->answerKey : std::string("1");
                    // The highest row id before the answer, so the answer's new row can be counted
                    // afterwards.
                    const long long before = dbConnection().query("SELECT COALESCE(MAX(id), 0) FROM wopr_rec").store()[0][0];
                    // the data layer's store of such a row, taken back at once
                    const double insert = seconds([&] {
                        execStatement("INSERT INTO wopr_rec (razdelID, wopros, true_error, error_otvet, true_otvet, "
                                      "kod_otveta, id_kontr_rec, count_otvet, t_nach, t_con) VALUES (1, 1, 1, '', '1', "
                                      "0, 0, 1, 0, 0)");
                    });
                    execStatement("DELETE FROM wopr_rec WHERE id = LAST_INSERT_ID()");
                    // the key typed into the answer box, then Check
                    if (auto* box = qobject_cast<QLineEdit*>(form.control(CControlFormView::kAnswer))) {
                        box->setFocus();
                        box->clear();
                        QTest::keyClicks(box, QString::fromStdString(key));
                    } else {
                        form.showAnswerText(QString::fromStdString(key));
                    }
                    Row r = measure("examination answer stored (rows)", [&] {
                        if (auto* check = qobject_cast<QAbstractButton*>(form.control(CControlFormView::kCheck)))
                            check->click();
                        QCoreApplication::processEvents();
                        return std::size_t(0);
                    });
                    // The size is the number of rows added since before; anything but exactly 1
                    // marks the run as failed.
                    r.rows = std::size_t(static_cast<long long>(
                        dbConnection().query("SELECT COUNT(*) FROM wopr_rec WHERE id > " + std::to_string(before)).store()[0][0]));
                    if (r.rows != 1) {
                        std::fprintf(stderr, "vez_wait_bench: the answer was not stored\n");
                        g_failed = true;
                    }
                    r.reference = insert;
                    r.against = "execStatement INSERT INTO wopr_rec";
                    printRow(r);
                }
                // Runs after a failed start too, closing the session that was opened.
                finish();
            }
            paneRegistry().setCurrentMode(0);
        }
        if (examRows && wanted("examination from the ticket list")) {
            // as a student meets it: Студент -> Регистрация, his row and OK; Контрольное
            // тестирование; the ticket's row and OK, timed from that click until the examination
            // shows its first question
            paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
            main->updateCommands();
            const auto pupil = dbConnection()
                                   .query("SELECT Pupil_ID FROM users WHERE kod_spec = 1 AND is_deleted = 0 "
                                          "ORDER BY Pupil_ID LIMIT 1")
                                   .store();
            // Falls back to id 0 when there is no such student; the sign-in then finds no row to
            // select.
            const int pupilId = pupil.num_rows() ? static_cast<int>(pupil[0][0]) : 0;
            // The sign-in dialog of key "130" is answered by selecting the student's row in its
            // list and clicking its OK.
            g_handlers[QStringLiteral("130")] = [pupilId](QDialog& d) {
                if (auto* students = d.findChild<CListCtrl*>(QStringLiteral("c1000")))
                    for (int r = 0; r < students->GetItemCount(); ++r)
                        if (static_cast<int>(students->GetItemData(r)) == pupilId)
                            students->selectRow(r);
                if (auto* ok = d.findChild<QAbstractButton*>(QStringLiteral("c1")))
                    ok->click();
            };
            // a session of his that a stopped run left open would keep him from signing in for a
            // minute after each restart, as a workstation gone with the server is waited for
            execStatement("UPDATE time_rec SET tcon = UNIX_TIMESTAMP() WHERE man_id = " + std::to_string(pupilId) +
                          " AND tcon > UNIX_TIMESTAMP()");
            VEZAdmin& admin = VEZAdmin::getInstance();
            // cold and warm, with good and stale statistics (the server restarted before the
            // sign-in); its reference every statement sent from the ticket's OK on, sent again
            ConditionSwitch conditions(server);
            // Each condition signs in from the menu, then opens the control test only if a session
            // began, and finds the examination ticket's row.
            for (const Condition& c : kConditions) {
                conditions.enter(c);
                paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
                main->updateCommands();
                vez::test::chooseFromMenu(*main, cmd::SignIn);
                if (admin.hasSession())
                    vez::test::chooseFromMenu(*main, cmd::ControlTest);
                auto* tickets = dynamic_cast<CBiletListDlg*>(main->studentTicketListWindow());
                int ticketRow = -1;
                if (tickets)
                    for (int r = 0; r < tickets->ticketList()->GetItemCount(); ++r)
                        if (static_cast<int>(tickets->ticketList()->GetItemData(r)) == facts.examTicketId)
                            ticketRow = r;
                CControlFrame* window = nullptr;
                // Only the click on the ticket list's OK and the opening of the window are timed;
                // the sign-in before it is not.
                if (ticketRow >= 0) {
                    tickets->ticketList()->selectRow(ticketRow);
                    StatementRecorder sent(server);
                    Row r = measure("examination from the ticket list, first question shown (questions)" + c.label(), [&] {
                        tickets->control<QAbstractButton>(IDOK)->click();
                        QCoreApplication::processEvents();
                        window = qobject_cast<CControlFrame*>(main->client()->currentSubWindow());
                        return window ? std::size_t(window->form()->getQuestionCount()) : 0;
                    });
                    const std::vector<std::string> statements = sent.statements();
                    if (window) {
                        if (auto* finish = qobject_cast<QAbstractButton*>(window->form()->control(CControlFormView::kFinish)))
                            finish->click();
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        QCoreApplication::processEvents();
                    }
                    // The session is closed before the replay, so the replayed statements run
                    // without it.
                    admin.closeSession();
                    referToStatements(r, statements, c.cold, server);
                    // A row is printed only when the window opened.
                    if (window)
                        printRow(r);
                }
                // A failure ends the loop after closing the session, since the later conditions
                // would fail the same way.
                if (!window) {
                    std::fprintf(stderr, "vez_wait_bench: the examination did not open from the ticket list\n");
                    g_failed = true;
                    admin.closeSession();
                    break;
                }
            }
            conditions.end();
            // Removes the sign-in handler and returns to the default mode.
            g_handlers.erase(QStringLiteral("130"));
            paneRegistry().setCurrentMode(0);
        }
        // The main window and its templates are dropped before the export and import, which stop
        // and restart the server.
        main.reset();
        clearFrameSetups();
        clearDocTemplates();

        // the database's export and import, against the same tools run one after another by hand
        if (wanted("database export (bytes of the folder)") || wanted("database import (bytes unpacked)")) {
            const std::string controller = kBin + "/vezdm_mysql";
            const std::string base = server.base();
            const std::string port = std::to_string(server.port());
            // The server's address, port and password are set in the program's settings, so the
            // export manager can reach the server after restarting it.
            appGlobals().dbServerAddress = "127.0.0.1";
            dbAccountSettings().port = server.port();
            dbAccountSettings().password = server.password();
            const fs::path byHand = scratch / "by-hand.7z";
            const fs::path ours = scratch / "ours.7z";
            // A leftover archive is removed first, because 7zz a would add to an existing archive
            // rather than make a new one.
            fs::remove(byHand);
            std::uint64_t bytes = 0;
            // The folder's total bytes are the size of the export row.
            walkDirectory(base, bytes);

            // stop, archive, start and wait for a connection
            const double exportByHand = seconds([&] {
                runProgram(controller, {"stop", base});
                runProgram("7zz", {"a", "-t7z", "-y", "-bso0", "-bsp0", "--", byHand.string(), "MySQL_Server"}, folder);
                runProgram(controller, {"start", base, port});
                waitUntilServing(server);
            });
            // the progress dialog: OK once it has run
            g_handlers[QString::number(CExpDBProgDlg::kTemplate)] = [](QDialog& d) {
                auto& dialog = static_cast<CExpDBProgDlg&>(d);
                while (!dialog.isFinished() && d.isVisible()) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                if (d.isVisible())
                    d.findChild<QPushButton*>(QStringLiteral("c1"))->click();
            };
            CDBExportManager::Environment env = CDBExportManager::defaultEnvironment();
            env.programFolder = folder;
            env.controller = controller;
            env.port = server.port();
            if (wanted("database export (bytes of the folder)")) {
                Row r = measure("database export (bytes of the folder)", [&] {
                    CDBExportManager manager(env);
                    // The program's own export into ours, with every dialog answered through the
                    // seam.
                    manager.exportDatabase(ours.string());
                    return std::size_t(bytes);
                });
                r.reference = exportByHand;
                r.against = "stop, 7zz a, start by hand; archive " + megabytes(ours);
                printRow(r);
            }
            if (wanted("database import (bytes unpacked)")) {
                // The import uses the program's own archive when the export made one, and the
                // by-hand archive otherwise.
                const fs::path archive = fs::exists(ours) ? ours : byHand;
                std::uint64_t unpacked = 0;
                {
                    std::vector<ArchiveEntry> entries;
                    // The archive is listed only to learn its unpacked size, which is the size of
                    // the import row.
                    list7zArchive("7zz", archive.string(), scratch / "listing.txt", entries);
                    CDBExportManager::isDatabaseArchive(entries, unpacked);
                }
                // extract, stop, back up, swap, start and wait for a connection
                const double importByHand = seconds([&] {
                    const fs::path into = scratch / "extracted";
                    fs::remove_all(into);
                    runProgram("7zz", {"x", "-y", "-bso0", "-bsp0", "-o" + into.string(), "--", archive.string()});
                    runProgram(controller, {"stop", base});
                    runProgram("7zz", {"a", "-t7z", "-y", "-bso0", "-bsp0", "--", (scratch / "backup.7z").string(),
                                       "MySQL_Server"},
                               folder);
                    fs::rename(base, scratch / "previous");
                    fs::rename(into / "MySQL_Server", base);
                    fs::remove_all(fs::path(base) / "run");
                    fs::remove(fs::path(base) / "my.cnf");
                    runProgram(controller, {"start", base, port});
                    waitUntilServing(server);
                    fs::remove_all(scratch / "previous");
                    fs::remove_all(into);
                    fs::remove(scratch / "backup.7z");
                });
                // The program's own import; the backup it made is removed so it does not stay in
                // the folder.
                Row r = measure("database import (bytes unpacked)", [&] {
                    CDBExportManager manager(env);
                    manager.importDatabase(archive.string());
                    if (!manager.lastBackup().empty())
                        fs::remove(manager.lastBackup());
                    return std::size_t(unpacked);
                });
                r.reference = importByHand;
                r.against = "7zz x, stop, 7zz a, swap, start by hand";
                printRow(r);
            }
            fs::remove(byHand);
            fs::remove(ours);
            // The global connection is made again, after the restarts of the export and import.
            server.connectGlobal();
        }
        // The scratch folder and whatever waits left in it are removed.
        fs::remove_all(scratch);
        g_progress = nullptr;
        // Unused queued answers are taken back before the answer seam is switched off.
        modal::takeUnusedAnswers();
        modal::disableAnswers();
    } catch (const std::exception& e) {
        // Any exception ends the run with status 1 after its message.
        std::fprintf(stderr, "vez_wait_bench: %s\n", e.what());
        return 1;
    }
    // Status 1 when any wait was marked as failed, 0 otherwise.
    return g_failed ? 1 : 0;
}
