#include "platform/qt/TimeChangeNotice.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

#ifndef TFD_TIMER_CANCEL_ON_SET
#define TFD_TIMER_CANCEL_ON_SET (1 << 1)
#endif

TimeChangeNotice::TimeChangeNotice(QObject* parent) : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return;
    if (!arm()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TimeChangeNotice::onReadable);
}

TimeChangeNotice::~TimeChangeNotice()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TimeChangeNotice::arm()
{
    // An absolute expiry that never comes; only a clock change ends the wait.
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(INT32_MAX) - 1;
    return timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void TimeChangeNotice::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    if (n < 0 && errno == EAGAIN)
        return;
    // ECANCELED: the clock was set. The timer must be armed again to hear the next change.
    const bool changed = n < 0 && errno == ECANCELED;
    arm();
    if (changed)
        emit timeChanged();
}
