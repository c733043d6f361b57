#pragma once

// Reading and writing tables through row structures. Each call names the real table, which the
// structure takes immediately before the statement is built. All of these throw the library's
// exception; call them inside a guarded data function.

#include "data/DbConnection.h"

#include <mysql++.h>

#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Throws the library's exception when the result the query read last broke off: the client ends
// a result that the link lost (or the server gave up half-way) as if it were whole, and only the
// connection's error tells the two apart. Called after the last row of every row-by-row read.
inline void throwIfResultCut(mysqlpp::Query& q)
{
    if (q.errnum() != 0)
        throw mysqlpp::BadQuery(q.error(), q.errnum());
}

// Every row of the query's result into rows (row structures), in the order the server sent them.
// Used instead of the library's storein, which takes a result the link cut short for the whole
// one: this throws then, as a failed statement does, and leaves rows as it was.
template <class Row>
void storeAllRows(mysqlpp::Query& q, std::vector<Row>& rows)
{
    std::vector<Row> read;
    if (mysqlpp::UseQueryResult result = q.use()) {
        while (MYSQL_ROW raw = result.fetch_raw_row())
            read.emplace_back(mysqlpp::Row(raw, &result, result.fetch_lengths(), true));
        throwIfResultCut(q);
    } else if (!q.result_empty()) {
        throw mysqlpp::BadQuery(q.error(), q.errnum());
    }
    rows.insert(rows.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

// SELECT of the structure's own columns, by name, so the result fills it whatever the table's
// column order; tail is the rest of the statement (" WHERE ...", " ORDER BY ..."), built by the
// caller from numbers and quoted values only.
template <class Row>
std::vector<Row> selectRows(const char* table, const std::string& tail = std::string())
{
    Row proto;
    mysqlpp::Query q = dbConnection().query();
    q << "SELECT " << proto.field_list() << " FROM " << table << tail;
    std::vector<Row> rows;
    storeAllRows(q, rows);
    return rows;
}

// Inserts one row; returns the new auto-increment id (0 for tables without one).
template <class Row>
unsigned long long insertRow(Row row, const char* table)
{
    row.instance_table(table);
    mysqlpp::Query q = dbConnection().query();
    q.insert(row);
    return q.execute().insert_id();
}

// Updates the row whose key column equals key. The library's own update matches on the leading
// fields, not the key, so the key is named here. Returns the affected row count.
template <class Row, class Key>
unsigned long long updateRowByKey(const Row& row, const char* table, const char* keyColumn, const Key& key)
{
    mysqlpp::Query q = dbConnection().query();
    q << "UPDATE " << table << " SET " << row.equal_list() << " WHERE `" << keyColumn << "` = "
      << mysqlpp::quote << key;
    return q.execute().rows();
}

// A statement with a recursive walk (WITH RECURSIVE ... UNION ...) run without the server's cap on
// iterations (1000 by default), so a tree of any depth is walked whole. Each UNION keeps distinct
// rows only, so a cycle in the parent chain still ends the walk.
inline std::string unboundedWalk(const std::string& statement)
{
    return "SET STATEMENT max_recursive_iterations = 4294967295 FOR " + statement;
}

// One row of a streamed result, its fields by position as the server sent them.
class StreamRow {
public:
    StreamRow(MYSQL_ROW row, const unsigned long* lengths) : row_(row), lengths_(lengths) {}

    // A position below 0 (a column the result lacks) reads as NULL.
    bool isNull(int i) const { return i < 0 || row_[i] == nullptr; }
    std::string_view text(int i) const
    {
        return isNull(i) ? std::string_view() : std::string_view(row_[i], lengths_[i]);
    }
    std::string string(int i) const { return std::string(text(i)); }
    // The field as a number, whatever the locale; NULL or text that is no number gives 0. A
    // decimal fraction is cut off for integers.
    template <class N>
    N number(int i) const
    {
        N value = 0;
        const std::string_view t = text(i);
        std::from_chars(t.data(), t.data() + t.size(), value);
        return value;
    }

private:
    MYSQL_ROW row_;
    const unsigned long* lengths_;
};

// The columns of a streamed result, found by name once per result.
class StreamColumns {
public:
    explicit StreamColumns(const mysqlpp::UseQueryResult& result) : result_(result) {}
    // Throws the library's exception when the result has no such column.
    int operator()(const char* name) const
    {
        const int i = optional(name);
        if (i < 0)
            throw mysqlpp::BadFieldName(name);
        return i;
    }
    // -1 when the result has no such column: its fields then read as NULL.
    int optional(const char* name) const
    {
        int i = -1;
        try {
            i = result_.field_num(name);
        } catch (const mysqlpp::BadFieldName&) {
            return -1;
        }
        return i >= 0 && static_cast<std::size_t>(i) < result_.num_fields() ? i : -1;
    }

private:
    const mysqlpp::UseQueryResult& result_;
};

// Runs the query as a streamed result: columns(StreamColumns) once, then row(StreamRow) for every
// row as it arrives, without a copy of the whole result. No other statement may run on the
// connection until it ends. A result that breaks off (a dropped link) throws the library's
// exception, as a failed statement does.
template <class Columns, class Row>
void streamQuery(mysqlpp::Query& q, Columns&& columns, Row&& row)
{
    mysqlpp::UseQueryResult result = q.use();
    columns(StreamColumns(result));
    while (MYSQL_ROW raw = result.fetch_raw_row())
        row(StreamRow(raw, result.fetch_lengths()));
    throwIfResultCut(q);
}

// streamQuery of a statement given as text.
template <class Columns, class Row>
void streamRows(const std::string& select, Columns&& columns, Row&& row)
{
    mysqlpp::Query q = dbConnection().query(select);
    streamQuery(q, std::forward<Columns>(columns), std::forward<Row>(row));
}
