#pragma once

// Reading and writing tables through row structures. Each call names the real table, which the
// structure takes immediately before the statement is built. All of these throw the library's
// exception; call them inside a guarded data function.

#include "data/DbConnection.h"

#include <mysql++.h>

#include <string>
#include <vector>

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
    q.storein(rows);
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
