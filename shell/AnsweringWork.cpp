#include "shell/AnsweringWork.h"

#include "data/ConnectionLending.h"
#include "data/ResultCode.h"
#include "platform/qt/WaitCursor.h"
#include "shell/MainFrame.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <exception>
#include <new>
#include <thread>

namespace answering {

namespace {

constexpr int kStatusDelayMs = 1000;
constexpr int kLookMs = 100;

int& statusDelay()
{
    static int delay = kStatusDelayMs;
    return delay;
}

int& depth()
{
    static int works = 0;
    return works;
}

}  // namespace

bool running()
{
    return depth() > 0;
}

void setStatusDelayForTests(int milliseconds)
{
    statusDelay() = milliseconds < 0 ? kStatusDelayMs : milliseconds;
}

int runAnswering(const Work& work, const Status& status)
{
    WaitCursor busy;
    std::atomic<std::size_t> done{0};
    std::atomic<bool> finished{false};
    std::exception_ptr thrown;
    int result = RC_OK;
    QPointer<QStatusBar> bar;
    if (CMainFrame* main = CMainFrame::instance(); main && main->isVisible())
        bar = main->statusBar();
    bool told = false;
    {
        ++depth();
        struct Leave {
            ~Leave() { --depth(); }
        } leave;
        QEventLoop wait;
        CConnectionLending lending;
        std::thread worker([&] {
            {
                CConnectionLending::Borrower borrow(lending);
                try {
                    result = work([&done](std::size_t n) { done = n; });
                } catch (const std::bad_alloc&) {
                    result = RC_NO_MEMORY;
                } catch (...) {
                    thrown = std::current_exception();
                }
            }
            finished = true;
            QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QElapsedTimer since;
        since.start();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &wait, [&] {
            if (finished) {
                wait.quit();
                return;
            }
            if (bar && status && since.elapsed() >= statusDelay()) {
                bar->showMessage(status(done));
                told = true;
            }
        });
        look.start(kLookMs);
        if (!finished)
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
    }
    if (told && bar)
        bar->clearMessage();
    if (thrown)
        std::rethrow_exception(thrown);
    return result;
}

}  // namespace answering
