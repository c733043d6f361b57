/*
 * Runs work on a worker thread while the windows' thread turns a nested event loop, with one
 * shared AnsweringQuiet event filter deciding what gets through meanwhile. Aside's constructor
 * takes the connection lending, the busy cursor, the input hold and the work count. start launches
 * the worker, and wait turns the loop until the worker sets m_finished and queues a quit. result
 * joins the worker, and the destructor undoes the hold and the count before running what waited.
 * InputHold shares the hold count without the work count, and runAnswering wraps an Aside with a
 * delayed status-bar message.
 */
#include "shell/AnsweringWork.h"

#include "data/ConnectionLending.h"
#include "data/DataHooks.h"
#include "data/ResultCode.h"
#include "platform/core/CrashHandler.h"
#include "platform/qt/WaitCursor.h"
#include "shell/DbReconnect.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <vector>

namespace answering {

namespace {

// The wait before runAnswering's status bar speaks; setStatusDelayForTests changes it through
// answeringStatusDelay.
constexpr int kAnsweringStatusDelayMs = 1000;
// How often runAnswering's wait calls its look, which may update the status bar.
constexpr int kAnsweringLookMs = 100;

int& answeringStatusDelay()
{
    static int delay = kAnsweringStatusDelayMs;
    return delay;
}

// The top-level widget an input event goes to (its window handle receives it first).
QWidget* answeringWindowOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    // A QWindow is matched against each top-level widget's handle; when none matches, the result
    // is null and the filter drops that input.
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
    }
    return nullptr;
}

// Only these types are dropped; paints, timers and other events always pass the filter.
bool answeringIsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// What the waits share on the windows' thread: how many run, the input filter, the windows that
// keep their input, and what waits for the work to end.
class AnsweringQuiet : public QObject {
public:
    static AnsweringQuiet& get()
    {
        static AnsweringQuiet quiet;
        return quiet;
    }

    int works = 0;   // Aside objects begun and not yet ended
    int busyCursors = 0;  // the busy cursors they set and did not take back yet
    int holds = 0;   // input holds, the works' own included
    // Held by QPointer, so a deleted window stops matching; emptied when the last hold ends, so a
    // window kept for one work does not keep input in the next.
    std::vector<QPointer<const QWidget>> keepInput;
    // Calls held while works > 0, run in order by runWaiting.
    std::vector<std::function<void()>> waiting;

    void beginHold()
    {
        // Only the first hold installs the filter, and only the last endHold removes it, so every
        // beginHold must be balanced.
        if (holds++ == 0)
            if (QCoreApplication* app = QCoreApplication::instance())
                app->installEventFilter(this);
    }

    // The input sent so far is read and dropped before the filter goes.
    void endHold()
    {
        // The sync happens while the filter is still installed, so input it brings in is dropped
        // rather than delivered after the hold.
        if (holds == 1 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::sync();
        if (--holds > 0)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        keepInput.clear();
    }

    void pushBusy()
    {
        // busyCursors counts only cursors actually set, so popBusy never restores one it did not
        // push.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            ++busyCursors;
        }
    }
    void popBusy()
    {
        if (busyCursors > 0) {
            --busyCursors;
            QGuiApplication::restoreOverrideCursor();
        }
    }

    // In the order they arrived; one that throws costs neither the others nor the program.
    void runWaiting()
    {
        // A call that begins new work aside stops this loop; the rest wait for that work's
        // destructor, which calls runWaiting again.
        while (works == 0 && !waiting.empty()) {
            std::function<void()> call = std::move(waiting.front());
            // Removed before it runs, so a call that throws is not run a second time.
            waiting.erase(waiting.begin());
            try {
                if (call)
                    call();
            } catch (const std::exception& e) {
                std::cerr << "Error: " << e.what() << std::endl;
            } catch (...) {
                std::cerr << "Error: unknown exception" << std::endl;
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The deletion is held back and re-posted with deleteLater once the work has ended.
        if (type == QEvent::DeferredDelete && works > 0) {
            // the code that waits may belong to it (the caller, a window above): it goes after
            QPointer<QObject> later(watched);
            waiting.emplace_back([later] {
                if (later)
                    later->deleteLater();
            });
            return true;
        }
        if (type == QEvent::Show) {
            // a box or a progress window opened meanwhile is answered as usual
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && (widget->isModal() || keeps(widget))) {
                if (widget->isModal())
                    keepInput.emplace_back(widget);
                // the window says what the busy cursor hinted at, and it takes clicks
                if (works > 0)
                    while (busyCursors > 0)
                        popBusy();
            }
            return false;
        }
        // Only a close from the window system is put off; a close from code passes at once.
        if (type == QEvent::Close && event->spontaneous() && works > 0) {
            // a close box pressed meanwhile closes its window once the work has ended
            QWidget* window = answeringWindowOf(watched);
            if (!window || keeps(window))
                return false;
            // Ignored and swallowed, so the window stays open until the queued close runs.
            event->ignore();
            QPointer<QWidget> closing(window);
            waiting.emplace_back([closing] {
                if (closing)
                    closing->close();
            });
            return true;
        }
        if (!answeringIsInput(type))
            return false;
        QWidget* window = answeringWindowOf(watched);
        // Input to a kept window passes; input to any other window, or to none, returns true and
        // is dropped.
        return !(window && keeps(window));
    }

private:
    bool keeps(const QWidget* window) const
    {
        return std::any_of(keepInput.begin(), keepInput.end(),
                           [window](const QPointer<const QWidget>& w) { return w && w.data() == window; });
    }
};

}  // namespace

Aside::Aside(const QObject* caller, Policy policy)
    : m_caller(caller), m_hadCaller(caller != nullptr), m_policy(policy), m_wake(std::make_unique<QObject>())
{
    // What can fail comes first: an Aside that cannot begin leaves no filter, count or cursor.
    if (m_policy.lendsConnection) {
        try {
            // A logic_error from the lending means the connection is lent already; the Aside then
            // stays refused and installs nothing.
            m_lending = std::make_unique<CConnectionLending>();
        } catch (const std::logic_error& e) {
            std::cerr << "Error: work aside refused: " << e.what()
                      << " (work aside begun while other work aside holds it)" << std::endl;
            m_refused = true;
            m_result = m_policy.onRefused;
            // m_finished true makes start and wait do nothing but tell ended the refusal.
            m_finished = true;
            return;
        }
    }
    AnsweringQuiet& quiet = AnsweringQuiet::get();
    // a window of the work shown already takes clicks: no busy cursor over it
    if (!(m_policy.takesInput && m_policy.takesInput->isVisible())) {
        quiet.pushBusy();
        m_busy = true;
    }
    if (m_policy.takesInput)
        quiet.keepInput.emplace_back(m_policy.takesInput);
    ++quiet.works;
    quiet.beginHold();
    // Tells the destructor it has a count, a hold and maybe a cursor to undo.
    m_installed = true;
}

Aside::~Aside()
{
    // The worker is joined first, so m_result is final and the borrower is gone before the lending
    // is reset.
    join();
    m_lending.reset();
    if (!m_installed)
        return;
    AnsweringQuiet& quiet = AnsweringQuiet::get();
    // works must fall after endHold and before runWaiting, which runs calls only when works is
    // zero, that is only for the outermost Aside.
    quiet.endHold();
    --quiet.works;
    quiet.runWaiting();
    if (m_busy)
        quiet.popBusy();
    // Asked last, once the waiting calls have run and the cursor is back.
    if (m_policy.asksAboutServer && rowsNotRead(m_result)) {
        bool answered = false;
        try {
            if (const DataHooks& hooks = dataHooks(); hooks.checkDbConnection)
                answered = hooks.checkDbConnection(false);
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
        }
        if (m_answerTo)
            *m_answerTo = answered;
    }
}

void Aside::start(std::function<int()> work, std::function<void(int result)> ended)
{
    if (m_refused) {
        if (ended)
            ended(m_result);
        return;
    }
    // A second start, or one after refusal has finished it, is ignored.
    if (m_worker.joinable() || m_finished)
        return;
    m_worker = std::thread(withAltStack([this, work = std::move(work), ended = std::move(ended)] {
        {
            // Scoped so the borrower gives the connection back before m_finished is set and the
            // wait can end.
            std::unique_ptr<CConnectionLending::Borrower> borrow;
            if (m_lending)
                borrow = std::make_unique<CConnectionLending::Borrower>(*m_lending);
            try {
                // Absent work counts as RC_OK.
                m_result = work ? work() : int(RC_OK);
            } catch (const std::bad_alloc&) {
                std::cerr << "Error: out of memory" << std::endl;
                m_result = m_policy.onNoMemory;
            } catch (const std::exception& e) {
                std::cerr << "Error: " << e.what() << std::endl;
                m_result = m_policy.onException;
            } catch (...) {
                std::cerr << "Error: unknown exception" << std::endl;
                m_result = m_policy.onException;
            }
            // ended runs on the worker, before m_finished is set.
            if (ended)
                ended(m_result);
        }
        m_finished = true;
        // the wait ends at once, not at its next look
        QMetaObject::invokeMethod(
            m_wake.get(),
            [this] {
                if (m_loop)
                    m_loop->quit();
            },
            Qt::QueuedConnection);
    }));
}

void Aside::wait(const std::function<void()>& look, int lookMs)
{
    // Returns at once when the work was never started or has already finished.
    if (!m_worker.joinable() || m_finished)
        return;
    QEventLoop loop;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        // Catches the end when the queued quit came before m_loop was set: with lookMs 100, the
        // loop ends within about 100 ms.
        if (m_finished) {
            loop.quit();
            return;
        }
        if (look)
            look();
    });
    ticks.start(lookMs);
    m_loop = &loop;
    if (!m_finished)
        loop.exec();
    m_loop = nullptr;
}

void Aside::join()
{
    if (m_worker.joinable())
        m_worker.join();
}

int Aside::result()
{
    join();
    // Given a caller that was since deleted, for example, this returns callerGone, RC_CANCELLED by
    // default, whatever the work gave.
    if (m_hadCaller && !m_caller)
        return m_policy.callerGone;
    return m_result;
}

InputHold::InputHold()
{
    AnsweringQuiet::get().beginHold();
}

InputHold::~InputHold()
{
    AnsweringQuiet::get().endHold();
}

bool running()
{
    return AnsweringQuiet::get().works > 0;
}

void whenIdle(std::function<void()> call)
{
    AnsweringQuiet& quiet = AnsweringQuiet::get();
    // A null call is queued too; runWaiting skips it.
    if (quiet.works > 0)
        quiet.waiting.push_back(std::move(call));
    else if (call)
        call();
}

void setStatusDelayForTests(int milliseconds)
{
    answeringStatusDelay() = milliseconds < 0 ? kAnsweringStatusDelayMs : milliseconds;
}

int runAnswering(const Work& work, const Status& status, const QObject* caller, Asking* asking)
{
    // Together with the Aside's own cursor; the Aside's is taken back in its destructor, this one
    // when runAnswering returns.
    WaitCursor busy;
    // Atomic because the worker writes it through Done while this thread reads it in look.
    std::atomic<std::size_t> done{0};
    QPointer<QStatusBar> bar;
    // The bar is used only when the main window shows, and QPointer drops it if the bar goes
    // during the wait.
    if (CMainFrame* main = CMainFrame::instance(); main && main->isVisible())
        bar = main->statusBar();
    bool told = false;
    int result = RC_OK;
    if (asking)
        asking->serverBack = false;
    {
        Policy policy;
        policy.asksAboutServer = !asking || asking->asks;
        Aside aside(caller, policy);
        if (asking)
            aside.tellServerAnswer(&asking->serverBack);
        // The Done given to work stores the count the status text reads.
        aside.start([&] { return work ? work([&done](std::size_t n) { done = n; }) : int(RC_OK); });
        QElapsedTimer since;
        since.start();
        aside.wait(
            [&] {
                // With the default delay of 1000 and looks every 100, the message first shows at
                // about the tenth look and is then refreshed at each look.
                if (bar && status && since.elapsed() >= answeringStatusDelay()) {
                    bar->showMessage(status(done));
                    told = true;
                }
            },
            kAnsweringLookMs);
        result = aside.result();
        // Cleared only when it was shown, so a message set by other code stays.
        if (told && bar)
            bar->clearMessage();
    }
    return result;
}

}  // namespace answering
