/*
 * Keeps one running program per folder with a QLockFile and a QLocalServer. acquire either takes
 * the lock and starts listening, or connects as a client, sends the show line and waits for the
 * acknowledgement, retrying until the period runs out. On the listening side, each connection is
 * checked for the same user. Its bytes are collected until a newline, answered when they are
 * exactly the show line, and the connection is dropped after two seconds in any case.
 */
#include "shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr char kShow[] = "show\n";
constexpr char kAck[] = "ok\n";
// A request that still has no newline after more than this many bytes is aborted.
constexpr int kMaxRequest = 16;
// A client that says nothing is dropped after this.
constexpr int kIdleDropMs = 2000;

// Reads the peer's credentials with SO_PEERCRED. A missing descriptor or a failing getsockopt
// counts as another user, so the connection is refused.
bool peerIsSameUser(const QLocalSocket& socket)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == getuid();
}

}  // namespace

QString userRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? userRuntimeFolder() : std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("%1.lock").arg(QLatin1String(kName)));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(QLatin1String(kName));
}

bool SingleInstance::holdsLock() const
{
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::tryTakeLock()
{
    auto lock = std::make_unique<QLockFile>(lockPath());
    // A lock is stale only when its process is gone, never by age: the program runs for days.
    lock->setStaleLockTime(0);
    // A timeout of 0 tries once and returns at once when another process holds the lock.
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    // A socket file left by a holder that died is ours to replace.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    // The server is made only after the lock is held, so at most one process listens on the socket
    // path.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_server->listen(socketPath());
    return true;
}

SingleInstance::Outcome SingleInstance::acquire(int periodMs)
{
    // Releasing first means a second acquire never keeps the lock or server of an earlier one.
    release();
    QElapsedTimer clock;
    clock.start();
    // Remaining time, never below 0: with periodMs 10000 and 10300 ms elapsed it gives 0.
    auto left = [&] { return std::max(0, periodMs - static_cast<int>(clock.elapsed())); };
    constexpr int kConnectTryMs = 500;
    constexpr int kPauseMs = 100;
    do {
        if (tryTakeLock())
            return Outcome::First;
        // The holder lives. It may be busy (its socket queue still takes the request) or not
        // listening yet: ask again until it answers or the period is over.
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        // Each connection attempt waits at most 500 ms, less when the period is nearly over.
        if (socket.waitForConnected(std::min(left(), kConnectTryMs))) {
            socket.write(kShow);
            socket.waitForBytesWritten(left());
            QByteArray answer;
            // The loop reads until a newline arrives, the time runs out or no data comes. The
            // readAll after it picks up bytes already buffered.
            while (!answer.contains('\n') && left() > 0 && socket.waitForReadyRead(left()))
                answer += socket.readAll();
            answer += socket.readAll();
            // Only the exact bytes "ok\n" count. Any other answer falls through to the pause and
            // another round.
            if (answer == kAck)
                return Outcome::OtherShown;
        }
        // Pauses up to 100 ms between rounds; with no time left it sleeps 0 ms and the loop ends.
        QThread::msleep(static_cast<unsigned long>(std::min(left(), kPauseMs)));
    } while (left() > 0);
    return Outcome::OtherBusy;
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

void SingleInstance::onNewConnection()
{
    // Drains every pending connection in one call.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Every accepted socket deletes itself once it disconnects, including the refused ones
        // aborted below.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        QPointer<QLocalSocket> guard(socket);
        // Drops a client that is still connected after kIdleDropMs. The guard skips a socket that
        // is already deleted, and the socket as context cancels the timer with it.
        QTimer::singleShot(kIdleDropMs, socket, [guard] {
            if (guard)
                guard->abort();
        });
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket)
{
    // A partial request is kept in the socket's property "vezRequest" between reads, so "sh" and
    // then "ow\n" join into one request.
    QByteArray request = socket->property("vezRequest").toByteArray() + socket->readAll();
    if (!request.contains('\n')) {
        if (request.size() > kMaxRequest)
            socket->abort();
        else
            socket->setProperty("vezRequest", request);
        return;
    }
    // The whole buffer must equal "show\n"; for example, "show\nx" is aborted without an answer.
    if (request == kShow) {
        socket->write(kAck);
        socket->flush();
        socket->disconnectFromServer();
        // The signal is emitted after the answer is flushed and the client disconnected.
        emit showRequested();
    } else {
        socket->abort();
    }
}
