#pragma once

// Upkeep of the schema of a database that was made by an older version or came from an archive:
// the indexes the reads of a few rows by their owner rely on, and fresh statistics after a bulk
// load.

#include "data/IndexHints.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mysqlpp {
class Connection;
}

// The indexes that a database made by sql/schema.sql holds and older ones may lack (sql/upkeep.sql
// adds the same ones when the server controller starts a server).
struct SchemaIndex {
    const char* table;
    const char* name;
    const char* columns;
};
const std::vector<SchemaIndex>& upkeptIndexes();

// The names of upkeptIndexes() that the connected database lacks; empty on a read error.
std::vector<std::string> missingSchemaIndexes();

// Adds the missing indexes, each built while the table stays readable and writable. Only a short
// lock at the start and end of each build waits for a transaction on the table, and gives up after
// a few seconds (the next start tries again), so a running centre is held up no longer than that.
// Builds nothing when every index is there (one read of the catalogue). While another workstation
// of the account builds them (two started at once), waits for its build and adds what is still
// missing; stopped, asked meanwhile, ends that wait. 0, or 10 when one failed or the wait was
// stopped.
int addMissingSchemaIndexes(const std::function<bool()>& stopped = {});

// Watches, from a link of its own, the index build that another link of this program runs (the
// link's server thread, CDbConnection::serverThreadId()): what the server tells of its progress,
// and a stop. Made, used and ended on one thread; the link opens at the first look.
class CIndexBuildWatch {
public:
    explicit CIndexBuildWatch(unsigned long builder);
    ~CIndexBuildWatch();
    CIndexBuildWatch(const CIndexBuildWatch&) = delete;
    CIndexBuildWatch& operator=(const CIndexBuildWatch&) = delete;

    // Whether the builder runs a build now; percent receives its progress, or -1 while the server
    // tells none (an index added in place tells none). False as well when the look failed.
    bool look(double& percent);
    // Ends the builder's running build, and only that statement, never one sent after it; the
    // index is not made. False when no build ran or the stop failed.
    bool stop();

private:
    bool open();
    // The server's query id of the running build, 0 when none.
    unsigned long long runningBuild(double& percent);

    unsigned long m_builder;
    std::unique_ptr<mysqlpp::Connection> m_link;
};

// Fresh statistics of every table of the program (a few pages sampled per index: milliseconds,
// whatever the size). 0 or 10.
int analyzeProgramTables();
