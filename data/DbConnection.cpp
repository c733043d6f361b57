#include "data/DbConnection.h"

#include "data/ConnectionLending.h"
#include "data/DataHooks.h"
#include "data/IndexHints.h"
#include "platform/core/Globals.h"

#include <mysql++.h>
#include <dbdriver.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Strict on every link, the client's own reconnections included: a text longer than its column
// or a number out of its column's range is refused, never cut. The rest of the server's mode is
// kept. The idle limit ends the link of a workstation that stopped answering, and with it the
// student locks it held.
std::string sessionSetup()
{
    return "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@GLOBAL.sql_mode, ''), 'STRICT_TRANS_TABLES'), "
           "SESSION wait_timeout = " +
           std::to_string(dbIdleLimitSeconds());
}

unsigned& idleLimit()
{
    static unsigned seconds = kDbIdleLimitSeconds;
    return seconds;
}

// A mark this program sets on each link it has announced. A user variable lives with its link,
// and the client's own reconnection runs only the init command, so a link without the mark is a
// new one whatever thread id it got (ids start again at every server start).
constexpr char kLinkMark[] = "@vez_link_announced";

// Whether the link carries the mark; the library's exception when it does not answer.
bool readLinkMark(mysqlpp::Connection& c)
{
    mysqlpp::StoreQueryResult r = c.query(std::string("SELECT ") + kLinkMark).store();
    return r.empty() || !r[0][0].is_null();
}

void markLink(mysqlpp::Connection& c)
{
    try {
        c.query(std::string("SET ") + kLinkMark + " = 1").execute();
    } catch (const mysqlpp::Exception&) {
        // unmarked, the next ping announces the link once more: its listeners are idempotent
    }
}

// When the server itself started, by its own clock; 0 when it cannot be read.
std::int64_t readServerStart(mysqlpp::Connection& c)
{
    try {
        mysqlpp::StoreQueryResult r =
            c.query("SELECT UNIX_TIMESTAMP() - VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                    "WHERE VARIABLE_NAME = 'UPTIME'")
                .store();
        if (!r.empty() && !r[0][0].is_null())
            return r[0][0].conv<long long>(0);
    } catch (const mysqlpp::Exception&) {
    }
    return 0;
}

// The client's packet limit, the same as the server's: a clip of 32 MiB doubles when escaped.
class MaxPacketOption : public mysqlpp::Option {
public:
    Error set(mysqlpp::DBDriver* driver) override
    {
        const unsigned long bytes = 256ul * 1024ul * 1024ul;
        return driver->set_option(MYSQL_OPT_MAX_ALLOWED_PACKET, &bytes) ? err_NONE : err_api_reject;
    }
};

}  // namespace

unsigned dbIdleLimitSeconds()
{
    return idleLimit();
}

void setDbIdleLimitSeconds(unsigned seconds)
{
    idleLimit() = seconds ? seconds : kDbIdleLimitSeconds;
}

CDbSettings::CDbSettings() : server(appGlobals().dbServerAddress) {}

CDbSettings& CDbSettings::getInstance()
{
    static CDbSettings settings;
    return settings;
}

CDbConnection::CDbConnection() = default;

CDbConnection::~CDbConnection()
{
    close();
}

bool CDbConnection::connect(const char* database, const char* server, const char* user,
                            const char* password, unsigned port)
{
    const LinkId before = currentLink();
    close();
    conn_ = std::make_unique<mysqlpp::Connection>(true);
    conn_->set_option(new mysqlpp::SetCharsetNameOption("cp1251"));
    conn_->set_option(new mysqlpp::InitCommandOption(sessionSetup()));
    // the client reconnects by itself on ping after an idle time-out or a server restart
    conn_->set_option(new mysqlpp::ReconnectOption(true));
    // always the configured port: for "localhost" the client would otherwise take its default
    // local socket, which belongs to another server
    conn_->set_option(new mysqlpp::ProtocolOption(MYSQL_PROTOCOL_TCP));
    conn_->set_option(new MaxPacketOption);
    // an address that drops packets must not hold the caller for the system's long default
    conn_->set_option(new mysqlpp::ConnectTimeoutOption(kDbConnectTimeoutSeconds));
    bool ok = conn_->connect(database, server, user, password, port);
    if (ok)
        linkChanged(conn_->thread_id(), before);
    return ok;
}

void CDbConnection::adopt(CDbConnection& other)
{
    const LinkId before = currentLink();
    close();
    conn_ = std::move(other.conn_);
    other.close();
    if (conn_)
        linkChanged(conn_->thread_id(), before);
}

void CDbConnection::close()
{
    if (threadId_ != 0)
        previous_ = currentLink();
    if (conn_) {
        conn_->disconnect();
        conn_.reset();
    }
    threadId_ = 0;
}

mysqlpp::Query CDbConnection::query(const char* statement)
{
    if (connectionLentAway())
        throw mysqlpp::ConnectionFailed("the connection is in use by another thread");
    if (!conn_)
        throw mysqlpp::ConnectionFailed("no connection to the database server");
    // as for a ping: a link whose last connect failed is tried again before its statement
    if (!conn_->connected())
        reconnectFailedLink();
    // a hint naming an index the link's database lacks is left out (another server, an older
    // database, an index dropped since the statement was made)
    std::string withoutHints;
    if (this == &dbConnection())
        if (const char* kept = withoutMissingHints(statement, withoutHints))
            statement = kept;
    observe(statement ? statement : "");
    if (pinned_ && !announcing_ && (generation_ != pinGeneration_ || conn_->thread_id() != pinThread_))
        throw mysqlpp::BadQuery("the connection was re-established inside a transaction; the statement is refused");
    return conn_->query(statement);
}

mysqlpp::Query CDbConnection::query(const std::string& statement)
{
    return query(statement.c_str());
}

bool CDbConnection::ping()
{
    if (!conn_ || connectionLentAway())
        return false;
    observe(nullptr);
    // a link whose last connect failed is connected again, as the client does for a dropped one:
    // otherwise it stays down after the server is back
    if (!conn_->connected())
        return reconnectFailedLink();
    // The ping is a statement that reads the link's mark: one round trip, as the client's own
    // ping, that also tells a new link. As that ping, a second try lets the client reconnect a
    // link the first found dropped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            const bool marked = readLinkMark(*conn_);
            noteLink(marked);
            return true;
        } catch (const mysqlpp::Exception&) {
        }
    }
    return false;
}

bool CDbConnection::reconnectFailedLink()
{
    const CDbSettings& s = CDbSettings::getInstance();
    if (s.server.empty())
        return false;
    try {
        return connect(s.database.c_str(), s.server.c_str(), s.user.c_str(), s.password.c_str(),
                       static_cast<unsigned>(s.port));
    } catch (const mysqlpp::Exception&) {
        return false;
    }
}

int CDbConnection::isConnected()
{
    return conn_ && conn_->connected() ? 1 : 0;
}

unsigned long CDbConnection::serverThreadId()
{
    return conn_ ? conn_->thread_id() : 0;
}

void CDbConnection::noteThreadId()
{
    if (!conn_)
        return;
    bool marked = true;  // a link that does not answer is left to the next ping
    try {
        marked = readLinkMark(*conn_);
    } catch (const mysqlpp::Exception&) {
    }
    noteLink(marked);
}

void CDbConnection::noteLink(bool marked)
{
    const unsigned long id = serverThreadId();
    if (id != 0 && (id != threadId_ || !marked))
        linkChanged(id, currentLink());
}

void CDbConnection::linkChanged(unsigned long newThread, const LinkId& before)
{
    if (before.thread != 0)
        previous_ = before;
    threadId_ = newThread;
    serverStart_ = conn_ ? readServerStart(*conn_) : 0;
    if (conn_)
        markLink(*conn_);
    announce();
}

bool CDbConnection::mayEndEarlierLink(const LinkId& link) const
{
    if (!conn_ || link.thread == 0 || link.thread == threadId_)
        return false;
    // after a server restart the same id may belong to anyone's new link
    return link.serverStart != 0 && serverStart_ != 0 && std::llabs(link.serverStart - serverStart_) <= 1;
}

bool CDbConnection::killEarlierLink(const LinkId& link)
{
    if (!mayEndEarlierLink(link))
        return false;
    try {
        conn_->query("KILL " + std::to_string(link.thread)).execute();  // an account may end its own threads
    } catch (const mysqlpp::BadQuery&) {
        // already gone
    } catch (const mysqlpp::Exception&) {
        return false;
    }
    return true;
}

bool CDbConnection::endEarlierLink(const LinkId& link, int waitMs)
{
    if (!killEarlierLink(link))
        return false;
    const std::string id = std::to_string(link.thread);
    try {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            // KILL only marks the thread; its locks and its statement go when it ends
            mysqlpp::StoreQueryResult r =
                conn_->query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id).store();
            if (r.empty() || r[0][0].conv<long long>(1) == 0)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (const mysqlpp::Exception&) {
        return false;
    }
}

void CDbConnection::pinLink()
{
    pinned_ = true;
    pinGeneration_ = generation_;
    pinThread_ = serverThreadId();
}

void CDbConnection::unpinLink()
{
    pinned_ = false;
}

void CDbConnection::observe(const char* statement)
{
    if (observer_) {
        // the observer may itself use the connection
        RoundTripObserver observer = std::move(observer_);
        observer_ = nullptr;
        observer(statement);
        if (!observer_)
            observer_ = std::move(observer);
    }
}

int CDbConnection::addReconnectListener(Listener listener)
{
    int token = nextToken_++;
    listeners_.push_back({token, std::move(listener)});
    return token;
}

void CDbConnection::removeReconnectListener(int token)
{
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [token](const Entry& e) { return e.token == token; }),
                     listeners_.end());
}

void CDbConnection::announce()
{
    ++generation_;
    // a listener may remove itself while it runs
    auto copy = listeners_;
    // the listeners' statements belong to the new link, not to a transaction of the old one
    struct Announcing {
        bool& flag;
        bool old;
        explicit Announcing(bool& f) : flag(f), old(f) { flag = true; }
        ~Announcing() { flag = old; }
    } announcing(announcing_);
    for (auto& e : copy)
        if (e.fn)
            e.fn();
}

CDbConnection& dbConnection()
{
    static CDbConnection connection;
    return connection;
}

int isDbConnected(CDbConnection& holder)
{
    return holder.isConnected();
}

void disconnectDb(CDbConnection& holder)
{
    if (holder.isConnected())
        holder.close();
    CDbSettings::getInstance().valid = false;
}

int getDbSettings(CDBServerRec& rec)
{
    const CDbSettings& s = CDbSettings::getInstance();
    if (!s.valid)
        return 60;
    rec.database = s.database;
    rec.password = s.password;
    rec.user = s.user;
    rec.server = s.server;
    rec.port = s.port;
    return 0;
}

void setDbSettings(const CDBServerRec& rec)
{
    CDbSettings& s = CDbSettings::getInstance();
    if (!s.valid) {
        s.database = rec.database;
        s.password = rec.password;
        s.user = rec.user;
        s.server = rec.server;
        s.port = rec.port;
    }
    s.valid = true;
}

void setDbServer(const std::string& server)
{
    CDbSettings::getInstance().server = server;
}

void storeDbServer()
{
    dataHooks().setDbServerAddress(CDbSettings::getInstance().server);
}

int connectDb(CDbConnection& holder)
{
    CDbSettings& s = CDbSettings::getInstance();
    try {
        if (holder.connect(s.database.c_str(), s.server.c_str(), s.user.c_str(), s.password.c_str(),
                           static_cast<unsigned>(s.port))) {
            s.valid = true;
            return 0;
        }
        s.valid = false;
        return 60;
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        return 10;
    }
}

DbFailure classifyDbFailure(const mysqlpp::Exception& e)
{
    // Anything but a failed statement (no connection, or none usable) reached no server.
    const auto* query = dynamic_cast<const mysqlpp::BadQuery*>(&e);
    if (!query)
        return DbFailure::Link;
    const int code = query->errnum();
    // no number: stopped on this side before sending (a link changed under a transaction)
    if (code == 0)
        return DbFailure::Link;
    // the client's own errors: the server was never reached or the answer never came back
    if ((code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) || (code >= CER_MIN_ERROR && code <= CER_MAX_ERROR))
        return DbFailure::Link;
    switch (code) {
    case ER_CON_COUNT_ERROR:
    case ER_SERVER_SHUTDOWN:
    case ER_ABORTING_CONNECTION:
    case ER_NEW_ABORTING_CONNECTION:
    case ER_NET_READ_ERROR:
    case ER_NET_READ_INTERRUPTED:
    case ER_NET_ERROR_ON_WRITE:
    case ER_NET_WRITE_INTERRUPTED:
    case ER_CONNECTION_KILLED:
        return DbFailure::Link;
    case ER_LOCK_WAIT_TIMEOUT:
    case ER_LOCK_DEADLOCK:
    case ER_QUERY_INTERRUPTED:
        return DbFailure::Busy;
    default:
        return DbFailure::Refused;
    }
}

void logDbError(const std::exception& e)
{
    logErrorText(e.what());
}

void logErrorText(const std::string& text)
{
    std::cerr << "Error: " << text << std::endl;
}
