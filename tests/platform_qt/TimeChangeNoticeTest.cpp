#include "platform/qt/TimeChangeNotice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

// Runs the event loop until the count reaches want or the time is up.
void waitFor(const int& count, int want, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (count < want && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

}  // namespace

// Setting the clock to the time it already shows is a clock change to the kernel. It touches the
// whole machine (other programs see the clock step back by microseconds), so it runs only when
// VEZ_TEST_SET_CLOCK=1 asks for it, and needs the right to set the clock.
TEST(TimeChangeNotice, SettingTheClockIsNoticedEveryTime)
{
    if (qEnvironmentVariable("VEZ_TEST_SET_CLOCK") != QLatin1String("1"))
        GTEST_SKIP() << "set VEZ_TEST_SET_CLOCK=1 to let the test set the system clock";
    TimeChangeNotice notice;
    ASSERT_TRUE(notice.isActive());
    int count = 0;
    QObject::connect(&notice, &TimeChangeNotice::timeChanged, [&] { ++count; });
    for (int round = 1; round <= 2; ++round) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            GTEST_SKIP() << "the clock cannot be set here (errno " << errno << ")";
        waitFor(count, round, 2000);
        EXPECT_EQ(count, round);
    }
}

// The real-time clock's distance from the monotonic clock, in microseconds: it moves only when
// somebody sets the clock.
long long clockSetOffset()
{
    timespec real{}, mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return (real.tv_sec - mono.tv_sec) * 1000000LL + (real.tv_nsec - mono.tv_nsec) / 1000;
}

TEST(TimeChangeNotice, QuietWhileTheClockRuns)
{
    TimeChangeNotice notice;
    int count = 0;
    QObject::connect(&notice, &TimeChangeNotice::timeChanged, [&] { ++count; });
    const long long before = clockSetOffset();
    waitFor(count, 1, 50);
    // some machines have their clock stepped by the host all the time; a notice is right there
    if (count != 0 && std::llabs(clockSetOffset() - before) > 50)
        GTEST_SKIP() << "the clock was set meanwhile by somebody else";
    EXPECT_EQ(count, 0);
}
