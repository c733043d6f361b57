#include "data/DbTransaction.h"

#include "data/DbConnection.h"

#include <mysql++.h>

namespace {

struct State {
    int depth = 0;
    bool rollbackOnly = false;
    std::uint64_t generation = 0;
    unsigned long threadId = 0;
};

State& state()
{
    static State s;
    return s;
}

// While a transaction is open the client must not reconnect by itself: the statements after a
// silent reconnect would run outside it.
void setAutoReconnect(bool on)
{
    if (mysqlpp::Connection* c = dbConnection().connection()) {
        try {
            c->set_option(new mysqlpp::ReconnectOption(on));
        } catch (const mysqlpp::Exception&) {
        }
    }
}

// START TRANSACTION with the client's own reconnection already off: a link gone since its last use
// then fails here, instead of being replaced unseen by one that the first statement inside would
// find changed. The link is found anew as a ping finds it (announced to the listeners) and the
// transaction begins there; a server that does not answer fails the transaction's start.
void beginOnLiveLink(CDbConnection& db)
{
    setAutoReconnect(false);
    try {
        db.query("START TRANSACTION").execute();
        // the statement makes a link whose last connect failed anew, with the reconnection on
        setAutoReconnect(false);
        return;
    } catch (const mysqlpp::Exception& e) {
        setAutoReconnect(true);
        if (classifyDbFailure(e) != DbFailure::Link || !db.ping())
            throw;
    }
    setAutoReconnect(false);
    try {
        db.query("START TRANSACTION").execute();
        setAutoReconnect(false);
    } catch (...) {
        setAutoReconnect(true);
        throw;
    }
}

bool linkChanged(const State& s)
{
    CDbConnection& db = dbConnection();
    return db.generation() != s.generation || db.serverThreadId() != s.threadId;
}

}  // namespace

CDbTransaction::CDbTransaction()
{
    State& s = state();
    if (s.depth == 0) {
        CDbConnection& db = dbConnection();
        beginOnLiveLink(db);
        db.pinLink();
        outermost_ = true;
        s.rollbackOnly = false;
        s.generation = db.generation();
        s.threadId = db.serverThreadId();
    }
    ++s.depth;
}

CDbTransaction::~CDbTransaction()
{
    State& s = state();
    --s.depth;
    if (outermost_) {
        dbConnection().unpinLink();
        setAutoReconnect(true);
    }
    if (done_)
        return;
    if (!outermost_) {
        s.rollbackOnly = true;  // an inner failure undoes the whole
        return;
    }
    // after a change of link this reaches a link that has no transaction, which is harmless
    try {
        dbConnection().query("ROLLBACK").execute();
    } catch (...) {
        // the server drops an unfinished transaction with the link anyway
    }
}

void CDbTransaction::commit()
{
    State& s = state();
    if (!outermost_) {
        done_ = true;
        return;
    }
    if (linkChanged(s)) {
        throw mysqlpp::BadQuery("the connection was re-established inside a transaction; its work is lost");
    }
    if (s.rollbackOnly) {
        throw mysqlpp::BadQuery("an inner part of the transaction failed");
    }
    dbConnection().query("COMMIT").execute();
    done_ = true;
}

int CDbTransaction::depth()
{
    return state().depth;
}
