#include "shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the event loop (the holder's side) until the other side's work is done.
template <class T>
T serve(std::future<T>& work)
{
    while (work.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return work.get();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
};

}  // namespace

TEST_F(SingleInstanceTest, SecondStartAsksTheFirstToShowItself)
{
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    EXPECT_TRUE(first.holdsLock());
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

    auto second = std::async(std::launch::async, [&] {
        SingleInstance other(folder.path());
        const auto outcome = other.acquire();
        return std::make_pair(outcome, other.holdsLock());
    });
    const auto [outcome, holds] = serve(second);
    EXPECT_EQ(outcome, SingleInstance::Outcome::OtherShown);
    EXPECT_FALSE(holds);
    EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstanceTest, AnythingButShowIsDropped)
{
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

    for (const QByteArray& request : {QByteArray("hide\n"), QByteArray("show now\n"), QByteArray(64, 'x')}) {
        auto client = std::async(std::launch::async, [&] {
            QLocalSocket socket;
            socket.connectToServer(first.socketPath());
            if (!socket.waitForConnected(1000))
                return QByteArray("no connection");
            socket.write(request);
            socket.waitForBytesWritten(1000);
            QByteArray answer;
            while (socket.waitForReadyRead(500))
                answer += socket.readAll();
            return answer;
        });
        EXPECT_EQ(serve(client), QByteArray()) << request.toStdString();
    }
    EXPECT_EQ(shown, 0);
}

// A live holder that does not answer still keeps the next start from becoming a program; the
// request waits in its socket and shows it once its loop runs again.
TEST_F(SingleInstanceTest, AHolderThatDoesNotAnswerStillKeepsTheNextStartAway)
{
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });
    // no event loop runs here: the holder is busy
    SingleInstance other(folder.path());
    EXPECT_EQ(other.acquire(300), SingleInstance::Outcome::OtherBusy);
    EXPECT_FALSE(other.holdsLock());
    EXPECT_TRUE(first.holdsLock());
    QTest::qWaitFor([&] { return shown > 0; }, 30000);
    EXPECT_EQ(shown, 1) << "the holder shows itself when it can";
}

// A busy holder that answers within the period: the next start sees it shown.
TEST_F(SingleInstanceTest, AHolderBusyForAWhileIsAskedUntilItAnswers)
{
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    auto second = std::async(std::launch::async, [&] { return SingleInstance(folder.path()).acquire(5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // busy: no events
    EXPECT_EQ(serve(second), SingleInstance::Outcome::OtherShown);
}

// A lock file whose holder died is taken over at once.
TEST_F(SingleInstanceTest, ALockLeftByADeadProcessIsTakenOver)
{
    const QString path = SingleInstance(folder.path()).lockPath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(path);
        ::_exit(lock.tryLock(0) ? 0 : 1);  // dies holding it: the file stays
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));

    SingleInstance next(folder.path());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(next.acquire(), SingleInstance::Outcome::First);
    // not by waiting out the lock's stale age (half a minute); a loaded machine may take seconds
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(next.holdsLock());
}

TEST_F(SingleInstanceTest, ReleasedLockAndLeftoverSocketFileAreTakenAgain)
{
    {
        SingleInstance first(folder.path());
        ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
        first.release();
        EXPECT_FALSE(first.holdsLock());
        EXPECT_FALSE(QFile::exists(first.lockPath()));
    }
    SingleInstance next(folder.path());
    QFile leftover(next.socketPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ASSERT_EQ(next.acquire(), SingleInstance::Outcome::First);

    int shown = 0;
    QObject::connect(&next, &SingleInstance::showRequested, [&] { ++shown; });
    auto second = std::async(std::launch::async, [&] { return SingleInstance(folder.path()).acquire(); });
    EXPECT_EQ(serve(second), SingleInstance::Outcome::OtherShown);
    EXPECT_EQ(shown, 1);
}

// Another user reaching the socket (the file modes opened up, as a careless runtime folder could
// leave them) gets no answer and shows nothing. Needs root to act as another user.
TEST_F(SingleInstanceTest, AnotherUsersShowIsDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can connect as another user";
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first.socketPath()).constData(), 0777), 0);

    const QByteArray path = QFile::encodeName(first.socketPath());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // nothing but system calls here: exit 2 when the user could not be changed or the socket
        // not reached, 1 when the holder answered, 0 when it dropped the request
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::signal(SIGPIPE, SIG_IGN);  // a dropped link fails the write instead of ending the child
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        if (::write(fd, "show\n", 5) != 5)
            ::_exit(errno == EPIPE || errno == ECONNRESET ? 0 : 2);  // dropped before the request
        pollfd p{fd, POLLIN, 0};
        char answer[8];
        const bool answered = ::poll(&p, 1, 1500) > 0 && ::read(fd, answer, sizeof answer) > 0;
        ::_exit(answered ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not reached, 1: answered";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
}
