#include "data/DataCall.h"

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
