/*
 * Builds the schema indexes a database lacks on a worker thread run by answering::Aside, while
 * this thread runs the event loop through aside.wait and checks the dialog about ten times a
 * second. A second thread polls the server through CIndexBuildWatch every 250 ms, storing its
 * percent or passing on a stop. The three threads share the finished, stop and percent atomics,
 * and a mutex and condition variable wake the watcher early. The dialog's Cancel only sets stop;
 * the window is hidden once the worker has returned and the watcher has been joined.
 */
#include "shell/IndexBuild.h"

#include "data/DbConnection.h"
#include "data/ResultCode.h"
#include "data/SchemaUpkeep.h"
#include "platform/core/CrashHandler.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/WaitCursor.h"
#include "shell/AnsweringWork.h"
#include "shell/LangLibrary.h"

#include <mysql++.h>

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr int kTextIndexBuildTitle = 2750;
constexpr int kTextIndexBuildWhat = 2751;
constexpr int kTextIndexBuildStopping = 2752;
constexpr int kTextIndexBuildFailed = 2753;
constexpr int kTextIndexBuildCancel = 562;

constexpr int kIndexWindowDelayMs = 1000;
constexpr int kIndexLookMs = 100;
// how often the server is asked about the build
constexpr auto kIndexWatchPeriod = std::chrono::milliseconds(250);

// A function-local static, so tests can change the wait before the window appears; it starts at
// 1000 ms.
int& indexWindowDelay()
{
    static int delay = kIndexWindowDelayMs;
    return delay;
}

}  // namespace

void setIndexBuildWindowDelayForTests(int milliseconds)
{
    // Any negative value restores the 1000 ms default; 0 shows the window at the first look.
    indexWindowDelay() = milliseconds < 0 ? kIndexWindowDelayMs : milliseconds;
}

CIndexBuildDlg::CIndexBuildDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("indexBuild"));
    setWindowTitle(loadLangString(kTextIndexBuildTitle));
    // nothing else takes input meanwhile
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_label = new QLabel(loadLangString(kTextIndexBuildWhat), this);
    m_label->setWordWrap(true);
    m_label->setFixedWidth(380);
    layout->addWidget(m_label);
    m_bar = new QProgressBar(this);
    // A 0..0 range makes Qt draw a busy bar with no figure.
    m_bar->setRange(0, 0);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(loadLangString(kTextIndexBuildCancel), this);
    cancel->setObjectName(QStringLiteral("c%1").arg(IDCANCEL));
    connect(cancel, &QPushButton::clicked, this, &CIndexBuildDlg::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    m_cancel = cancel;
}

void CIndexBuildDlg::setPercent(double percent)
{
    if (percent < 0)
        return;  // the bar that only moves stays until the server tells a figure
    m_bar->setRange(0, 100);
    // The figure is truncated, so 42.9 shows as 42.
    m_bar->setValue(static_cast<int>(percent));
}

void CIndexBuildDlg::setStopping()
{
    m_cancel->setEnabled(false);
    m_label->setText(loadLangString(kTextIndexBuildStopping));
}

QString CIndexBuildDlg::text() const
{
    return m_label->text();
}

// The base QDialog::reject is never called, so Esc, closing and Cancel never close the window; a
// second request is ignored.
void CIndexBuildDlg::reject()
{
    // the window ends with the build, never before it
    if (m_stopAsked)
        return;
    m_stopAsked = true;
    setStopping();
    emit stopRequested();
}

IndexBuildEnd buildMissingIndexes(QWidget* owner)
{
    if (missingSchemaIndexes().empty())
        return IndexBuildEnd::NothingMissing;
    // The server thread id of the main connection, read before the worker borrows that connection,
    // so the watch can find that session's build on the server.
    const unsigned long builder = dbConnection().serverThreadId();
    std::optional<WaitCursor> busy(std::in_place);
    std::atomic<bool> finished{false};
    std::atomic<bool> stop{false};
    // -1 means the server has told no figure yet; setPercent ignores it.
    std::atomic<double> percent{-1};
    int result = RC_OK;
    CIndexBuildDlg window(owner);
    {
        std::mutex watchLock;
        std::condition_variable watchWake;
        answering::Aside aside(&window);
        aside.start([&] {
            // The predicate lets the build check for a stop between steps; its return value
            // becomes aside.result().
            const int built = addMissingSchemaIndexes([&stop] { return stop.load(); });
            {
                std::lock_guard<std::mutex> hold(watchLock);
                // Setting finished under the lock keeps the watcher from seeing false and then
                // sleeping through the notify.
                finished = true;
            }
            watchWake.notify_all();
            return built;
        });
        // the server is asked on a link and a thread of its own, so that a slow answer never
        // holds up the windows
        std::thread watcher(withAltStack([&] {
            // mysql++ needs thread_start and thread_end around any thread that uses the client
            // library.
            mysqlpp::Connection::thread_start();
            {
                // The watch sits in its own scope so that it is destroyed before thread_end.
                CIndexBuildWatch watch(builder);
                std::unique_lock<std::mutex> hold(watchLock);
                while (!finished) {
                    // The lock is released during server calls, so the worker can set finished
                    // without waiting for a slow answer.
                    hold.unlock();
                    double now = -1;
                    // a stop goes to every build the worker starts until it ends
                    if (stop)
                        watch.stop();
                    else if (watch.look(now))
                        percent = now;
                    hold.lock();
                    // The predicate wakes the wait as soon as finished is set; otherwise the
                    // server is asked again after 250 ms.
                    watchWake.wait_for(hold, kIndexWatchPeriod, [&] { return finished.load(); });
                }
            }
            mysqlpp::Connection::thread_end();
        }));
        // The lambda runs on this thread and captures locals, which stay alive because the
        // connection ends with the window and the watcher is joined first.
        QObject::connect(&window, &CIndexBuildDlg::stopRequested, &window, [&] {
            stop = true;
            watchWake.notify_all();
        });
        QElapsedTimer since;
        since.start();
        aside.wait(
            [&] {
                // The timer started before the wait, so with the default delay the window appears
                // on the first look at or after 1000 ms.
                if (!window.isVisible() && since.elapsed() >= indexWindowDelay()) {
                    // the window says what the busy cursor only hinted at, and its Cancel takes a click
                    busy.reset();
                    window.show();
                }
                window.setPercent(percent);
            },
            kIndexLookMs);
        result = aside.result();
        {
            // a work that threw never said it ended
            std::lock_guard<std::mutex> hold(watchLock);
            finished = true;
        }
        watchWake.notify_all();
        // The watcher uses watchLock, watchWake and the atomics, so it must be joined before they
        // leave scope.
        watcher.join();
    }
    window.hide();
    busy.reset();
    if (result == RC_OK)
        return IndexBuildEnd::Built;
    // Only a failed result reaches this point, so a build that ended with RC_OK despite a stop
    // still counts as Built.
    if (stop)
        return IndexBuildEnd::Cancelled;
    langMessageBox(kTextIndexBuildFailed, MB_OK | MB_ICONWARNING);
    return IndexBuildEnd::Failed;
}
