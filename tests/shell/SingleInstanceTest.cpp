#include "shell/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <chrono>
#include <future>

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

TEST_F(SingleInstanceTest, HolderThatDoesNotAnswerLetsTheNextStartLikeAFirst)
{
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    // no event loop runs here: the holder hangs
    SingleInstance other(folder.path());
    EXPECT_EQ(other.acquire(200), SingleInstance::Outcome::OtherSilent);
    EXPECT_FALSE(other.holdsLock());
    EXPECT_TRUE(first.holdsLock());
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
