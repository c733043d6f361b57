/*
 * Keeps a per-thread ping scope and the helpers that build and send statements through the global
 * connection. CPingScope objects nest by a depth counter. pingShared skips the ping while an open
 * scope has already seen one succeed, and it records only a success made inside a scope. Outside
 * any scope, every call pings.
 */
#include "data/DataCall.h"

namespace {

// Per thread: a worker's data functions have their own link state.
thread_local int pingScopeDepth = 0;
thread_local bool pingScopePinged = false;

}  // namespace

CPingScope::CPingScope()
{
    // Only the outermost scope clears the flag, so a success from before it opened is not reused.
    if (pingScopeDepth++ == 0)
        pingScopePinged = false;
}

CPingScope::~CPingScope()
{
    if (--pingScopeDepth == 0)
        pingScopePinged = false;
}

bool pingShared()
{
    if (pingScopeDepth > 0 && pingScopePinged)
        return true;
    const bool ok = dbConnection().ping();
    pingScopePinged = ok && pingScopeDepth > 0;
    return ok;
}

std::string sqlQuoted(const std::string& text)
{
    mysqlpp::Query q = dbConnection().query();
    std::string escaped;
    q.escape_string(&escaped, text.data(), text.size());
    return "'" + escaped + "'";
}

std::string sqlLikeEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Example: 50%_a becomes 50\%\_a, and a\b becomes a\\b.
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

unsigned long long execStatement(const std::string& statement)
{
    mysqlpp::Query q = dbConnection().query(statement);
    mysqlpp::SimpleResult r = q.execute();
    return r.rows();
}

bool lockRowById(const char* table, const char* idColumn, long long id)
{
    mysqlpp::Query q = dbConnection().query(std::string("SELECT 1 FROM ") + table + " WHERE " + idColumn + " = " +
                                            sqlNumber(id) + " FOR UPDATE");
    return q.store().num_rows() > 0;
}
