#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <exception>

namespace mysqlpp {
class Connection;
class Exception;
class Query;
}

// Connection parameters passed between the connection settings, the start-up, the server-address
// dialog and export and import.
struct CDBServerRec {
    std::string database;
    std::string password;
    std::string user;
    std::string server;
    std::int32_t port = 0;
};

// The parameters with which the global connection is opened and reopened.
class CDbSettings {
public:
    static CDbSettings& getInstance();

    bool valid = false;
    std::string database = "eyzcncyo";
    std::string password = "fendak";
    std::string user = "root";
    std::string server;  // the program-wide server address at creation
    std::int32_t port = 3113;

private:
    CDbSettings();
};

// Seconds a connection attempt may take before it fails.
inline constexpr unsigned kDbConnectTimeoutSeconds = 4;

// Seconds a link may stay silent before the server ends it, freeing its student locks: a frozen
// or unplugged workstation loses its locks within this time. A living program pings well within
// it (shell/DbReconnect.h), however long its user is idle.
inline constexpr unsigned kDbIdleLimitSeconds = 180;
// The limit set on links made from now on; 0 restores the default (tests shorten it).
unsigned dbIdleLimitSeconds();
void setDbIdleLimitSeconds(unsigned seconds);

// Holder of the database library's connection. One global instance serves the whole program.
class CDbConnection {
public:
    CDbConnection();
    ~CDbConnection();
    CDbConnection(const CDbConnection&) = delete;
    CDbConnection& operator=(const CDbConnection&) = delete;

    // Closes any connection, creates a new one with exceptions enabled and connects it.
    // The library's exception passes through; the new object stays in the holder either way.
    bool connect(const char* database, const char* server, const char* user, const char* password,
                 unsigned port);
    void close();
    // Takes over the other holder's link (made on another thread, say), closing its own first;
    // announced as a new link. The other holder is left empty.
    void adopt(CDbConnection& other);
    // A query of the connection holding the statement; throws the library's exception when no
    // connection object exists.
    mysqlpp::Query query(const char* statement = nullptr);
    mysqlpp::Query query(const std::string& statement);
    // Pings with the client's automatic reconnect; a new link is announced to the listeners. A
    // link whose last connect failed is connected again with the connection settings. The ping
    // is one statement that reads a mark of the link: it reads no table and changes nothing.
    bool ping();
    int isConnected();

    mysqlpp::Connection* connection() { return conn_.get(); }

    // Bumped whenever the connection is (re-)established, by connect() or by the client itself.
    std::uint64_t generation() const { return generation_; }
    // The server thread of the current link; changes when the client reconnected by itself, but
    // a new link after a server restart may get the old id again.
    unsigned long serverThreadId();
    // Notes a reconnect that the client did on its own: a changed server thread, or a link that
    // lacks the mark every announced link carries.
    void noteThreadId();

    // A link as the server knows it: its thread and when the server itself started (thread ids
    // start again after a server restart, so an id alone does not name a thread).
    struct LinkId {
        unsigned long thread = 0;
        std::int64_t serverStart = 0;
    };
    LinkId currentLink() const { return {threadId_, serverStart_}; }
    // The link before the current one; its server thread may live on after a network cut.
    LinkId previousLink() const { return previous_; }
    // Ends the server thread of an earlier link of this program to the same server run and waits
    // until the server has let it go (with its locks and its unfinished statement). False when the
    // link is the current one, of another server run, or did not end within waitMs.
    bool endEarlierLink(const LinkId& link, int waitMs = 3000);
    // Only asks the server to end that thread (the same links refused), without waiting: a lock
    // the thread holds is then best asked for with a wait, which the server answers the moment the
    // thread lets it go. False when refused or the request failed.
    bool killEarlierLink(const LinkId& link);
    // The checks of both: an earlier link of this program to the same server run.
    bool mayEndEarlierLink(const LinkId& link) const;

    // While pinned (an open transaction), a statement on a link other than the pinned one is
    // refused: it would run outside the transaction. The reconnect listeners are let through.
    void pinLink();
    void unpinLink();

    // Test seam: called before every round trip with the statement, or nullptr for a ping.
    using RoundTripObserver = std::function<void(const char* statement)>;
    void setRoundTripObserver(RoundTripObserver observer) { observer_ = std::move(observer); }

    using Listener = std::function<void()>;
    // Called after every (re-)establishment; returns a token for removeListener.
    int addReconnectListener(Listener listener);
    void removeReconnectListener(int token);

private:
    bool reconnectFailedLink();
    void announce();
    void noteLink(bool marked);
    void linkChanged(unsigned long newThread, const LinkId& before);
    void observe(const char* statement);

    std::unique_ptr<mysqlpp::Connection> conn_;
    unsigned long threadId_ = 0;
    std::int64_t serverStart_ = 0;
    LinkId previous_;
    bool pinned_ = false;
    bool announcing_ = false;
    std::uint64_t pinGeneration_ = 0;
    unsigned long pinThread_ = 0;
    RoundTripObserver observer_;
    std::uint64_t generation_ = 0;
    struct Entry {
        int token;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextToken_ = 1;
};

// The global connection.
CDbConnection& dbConnection();

int isDbConnected(CDbConnection& holder);
void disconnectDb(CDbConnection& holder);
int getDbSettings(CDBServerRec& rec);
void setDbSettings(const CDBServerRec& rec);
void setDbServer(const std::string& server);
void storeDbServer();
int connectDb(CDbConnection& holder);

// What a failed statement met. Link: the link broke, the server went down or ended the thread, or
// the link changed under an open transaction. Busy: the server gave up waiting for a lock or was
// interrupted. Refused: the statement reached the server and was refused (data, constraints, a
// trigger's signal). Sent again later, the first two may succeed; a refused one cannot.
enum class DbFailure { Link, Busy, Refused };
DbFailure classifyDbFailure(const mysqlpp::Exception& e);
inline bool isServerRefusal(const mysqlpp::Exception& e)
{
    return classifyDbFailure(e) == DbFailure::Refused;
}

// Writes "Error: " + text + a line end to the error log (the standard error stream).
void logDbError(const std::exception& e);
void logErrorText(const std::string& text);
