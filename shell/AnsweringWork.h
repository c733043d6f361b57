#pragma once

// Work done aside while the windows keep answering: every "lend the connection and wait" of the
// program goes through here. A worker thread (with the alternate signal stack the crash handler
// asks of every thread) borrows the connection and does the work while this thread turns the
// event loop. Meanwhile:
//  - the windows are painted, the clocks tick and the window manager's pings are answered;
//  - keys and clicks are dropped, never delivered later: only a modal window opened meanwhile (a
//    box, the work's own progress window with its Cancel) takes them;
//  - what arrives for the windows (a lost student, a window's close box) waits: whenIdle calls
//    and closes run as soon as the work has ended, before the caller goes on;
//  - an exception the work throws ends it with a failure result and a line in the error log
//    (never rethrown, never the end of the program);
//  - no object is deleted later (deleteLater, a window closed by code that deletes itself on
//    close) until the work has ended: the caller and the windows above it outlive the wait;
//  - the busy cursor shows from the start of the wait until it ends or a window that takes input
//    (a box, the work's own progress window) shows.
// Work aside begun while other work aside holds the connection is refused: it installs nothing,
// runs nothing, logs why and gives the policy's onRefused.
//
// Never start it from a paint, or from code a paint can reach: it turns the event loop. The work
// must touch no window and nothing the windows' thread uses meanwhile; a data function it calls
// finds the connection as its own (see ConnectionLending.h), and one called meanwhile on this
// thread (a timer's) fails at once.

#include "data/ResultCode.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

class CConnectionLending;
class QEventLoop;
class QObject;
class QWidget;

namespace answering {

// How one piece of work is run.
struct Policy {
    bool lendsConnection = true;      // false: the work never touches the database
    int onException = RC_DB_ERROR;    // the result of work that threw
    int onNoMemory = RC_NO_MEMORY;    // ... that ran out of memory
    int callerGone = RC_CANCELLED;    // the result when the caller was deleted outright meanwhile
    const QWidget* takesInput = nullptr;  // a window shown before the work that keeps its input
    // After work that could not read the database (its result 10 or 20): the lost-server question,
    // once the work and what waited for it have ended.
    bool asksAboutServer = false;
    int onRefused = RC_NOT_ALLOWED;   // the result when the connection was lent already
};

// One piece of work aside. Begun on the windows' thread; its destructor joins the worker and,
// when it is the outermost, drops the input sent meanwhile and runs what waited for it; then,
// when the policy asks for it, the lost-server question.
class Aside {
public:
    explicit Aside(const QObject* caller = nullptr, Policy policy = {});
    ~Aside();
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

    // Starts the work on its worker (once); ended, when given, is told the result there last
    // (here, at once, when the Aside was refused).
    void start(std::function<int()> work, std::function<void(int result)> ended = {});
    bool finished() const { return m_finished; }
    // Turns the event loop until the work ends; look runs on this thread every lookMs meanwhile.
    void wait(const std::function<void()>& look = {}, int lookMs = 100);
    // Joins the worker (after the caller's own wait, a modal window's) and gives the work's
    // result, or the policy's callerGone when the caller was deleted outright meanwhile.
    int result();
    // Refused at its start: the connection was lent already (work aside within work aside).
    bool refused() const { return m_refused; }
    // Where the destructor tells whether it asked about the server and the server answers
    // (answered must outlive this object).
    void tellServerAnswer(bool* answered) { m_answerTo = answered; }

private:
    void join();

    QPointer<const QObject> m_caller;
    bool m_hadCaller = false;
    Policy m_policy;
    std::unique_ptr<CConnectionLending> m_lending;
    std::unique_ptr<QObject> m_wake;
    QEventLoop* m_loop = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_finished{false};
    int m_result = RC_OK;
    bool m_refused = false;
    bool m_installed = false;
    bool* m_answerTo = nullptr;
    bool m_busy = false;
};

// Input dropped while one lives (nestable), for a window that waits on its data beyond the work
// itself (until it shows what the input acts on). Modal windows opened meanwhile take input. At
// the end of the outermost, the input sent so far is read and dropped.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
};

// Told on the worker how many steps are done.
using Done = std::function<void(std::size_t done)>;
// Runs on the worker; its result is runAnswering's.
using Work = std::function<int(const Done& done)>;
// The status bar's text for the steps done so far.
using Status = std::function<QString(std::size_t done)>;

// What runAnswering does after work that could not read the database (10 or 20).
struct Asking {
    bool asks = true;         // the lost-server question, once the work has ended
    bool serverBack = false;  // told: it was asked and the server answers
};

// Work the user waits for without a window to cancel it: the busy cursor throughout, and once the
// work has taken a second the main window's status bar tells its progress until it ends. Work
// that could not read the database is followed by the lost-server question unless asking says no.
int runAnswering(const Work& work, const Status& status, const QObject* caller = nullptr,
                 Asking* asking = nullptr);

// Whether such work runs now (the windows' thread is inside its loop).
bool running();

// Runs call now, or when work aside runs, as soon as it has ended.
void whenIdle(std::function<void()> call);

// Tests: the wait before the status bar speaks (a second unless set; negative puts it back).
void setStatusDelayForTests(int milliseconds);

}  // namespace answering
