#pragma once

// One running program per user: a lock file and a local socket named "VEZ_uni" in the user's
// runtime folder (owner-only). The first instance holds the lock and listens; a later start asks it
// to show itself and ends, also when the running one is too busy to answer: while the lock's holder
// lives, no second program starts. Only a lock whose holder is dead is taken over. The socket takes
// only "show" from the same user; anything else is dropped.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr char kName[] = "VEZ_uni";
    // How long a later start keeps asking a running one that does not answer.
    static constexpr int kRequestPeriodMs = 10000;

    enum class Outcome {
        First,       // the lock is ours and the socket listens
        OtherShown,  // another instance runs and answered: it shows itself
        OtherBusy,   // another instance holds the lock but did not answer in time: it shows itself
                     // when it reads the request, if ever; this start ends all the same
    };

    // folder: where the lock and the socket live; empty for the user's runtime folder.
    explicit SingleInstance(QString folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or asks its holder to show itself for up to periodMs (taking the lock
    // after all when the holder ends meanwhile).
    Outcome acquire(int periodMs = kRequestPeriodMs);
    bool holdsLock() const;
    // Stops listening and frees the lock (also done by the destructor).
    void release();

    QString lockPath() const;
    QString socketPath() const;

signals:
    // A later start asked the running one to show itself.
    void showRequested();

private:
    bool tryTakeLock();
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// The user's runtime folder ($XDG_RUNTIME_DIR, made owner-only when Qt has to create one).
QString userRuntimeFolder();
