#include "data/SchemaUpkeep.h"

#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/IndexHints.h"
#include "data/Rows.h"

#include <mysql++.h>
#include <mysqld_error.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

// how often a build of another workstation is looked at while this one waits for it
constexpr auto kOtherBuildLook = std::chrono::milliseconds(250);

// Whether another link of the program's account adds indexes to a table of the program now.
bool anotherIndexBuildRuns()
{
    mysqlpp::StoreQueryResult rows =
        dbConnection()
            .query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
                   "DB = DATABASE() AND COMMAND = 'Query' AND INFO LIKE 'ALTER TABLE%ADD INDEX%'")
            .store();
    return !rows.empty() && rows[0][0].conv<long long>(0) > 0;
}

}  // namespace

const std::vector<SchemaIndex>& upkeptIndexes()
{
    // a question's items in their order, and the Flash check, which reads no item
    static const std::vector<SchemaIndex> list{
        {dbindex::kItemsInOrder.table, dbindex::kItemsInOrder.name, "info_id, parent_id"},
        {dbindex::kFlashOfDocument.table, dbindex::kFlashOfDocument.name, "info_id, is_flash"},
    };
    return list;
}

std::vector<std::string> missingSchemaIndexes()
{
    std::vector<std::string> missing;
    guardedQuick([&] {
        const std::set<std::string> present = readSchemaIndexNames();
        for (const SchemaIndex& index : upkeptIndexes())
            if (!present.count(index.name))
                missing.emplace_back(index.name);
        return int(RC_OK);
    });
    return missing;
}

int addMissingSchemaIndexes(const std::function<bool()>& stopped)
{
    return checkedCall([&] {
        int rc = RC_OK;
        for (;;) {
            // what another workstation builds meanwhile is not built twice
            while (anotherIndexBuildRuns()) {
                if (stopped && stopped())
                    return int(RC_DB_ERROR);
                std::this_thread::sleep_for(kOtherBuildLook);
            }
            const std::set<std::string> present = readSchemaIndexNames();
            // a table's missing indexes in one statement: each statement reads the whole table
            std::map<std::string, std::string> additions;
            for (const SchemaIndex& index : upkeptIndexes())
                if (!present.count(index.name))
                    additions[index.table] += std::string(" ADD INDEX IF NOT EXISTS ") + index.name + " (" +
                                              index.columns + "),";
            bool again = false;
            for (const auto& [table, added] : additions) {
                try {
                    // the build itself lets every workstation go on reading and writing the table;
                    // its short locks wait this long at most for a transaction that holds the table
                    execStatement("SET SESSION lock_wait_timeout = 5");
                    execStatement("ALTER TABLE " + table + added + " ALGORITHM=INPLACE, LOCK=NONE");
                } catch (const mysqlpp::BadQuery& e) {
                    // two workstations that started at once: the later one waits for the other's build
                    if (e.errnum() == ER_LOCK_WAIT_TIMEOUT && anotherIndexBuildRuns()) {
                        again = true;
                    } else {
                        logDbError(e);
                        rc = RC_DB_ERROR;
                    }
                }
                execStatement("SET SESSION lock_wait_timeout = DEFAULT");
                if (again)
                    break;
            }
            if (!again)
                break;
        }
        forgetSchemaIndexes();
        return rc;
    });
}

CIndexBuildWatch::CIndexBuildWatch(unsigned long builder) : m_builder(builder) {}

CIndexBuildWatch::~CIndexBuildWatch() = default;

bool CIndexBuildWatch::open()
{
    if (m_link && m_link->connected())
        return true;
    const CDbSettings& s = CDbSettings::getInstance();
    try {
        auto link = std::make_unique<mysqlpp::Connection>(true);
        link->set_option(new mysqlpp::ConnectTimeoutOption(kDbConnectTimeoutSeconds));
        // a server that stops answering ends a look, not the wait it watches
        link->set_option(new mysqlpp::ReadTimeoutOption(kDbConnectTimeoutSeconds));
        link->connect(s.database.c_str(), s.server.c_str(), s.user.c_str(), s.password.c_str(),
                      static_cast<unsigned>(s.port));
        m_link = std::move(link);
        return true;
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        m_link.reset();
        return false;
    }
}

unsigned long long CIndexBuildWatch::runningBuild(double& percent)
{
    percent = -1;
    if (!open())
        return 0;
    try {
        // a link sees its own account's threads without further rights
        mysqlpp::StoreQueryResult rows =
            m_link
                ->query("SELECT QUERY_ID, PROGRESS, MAX_STAGE FROM information_schema.PROCESSLIST WHERE ID = " +
                        std::to_string(m_builder) + " AND COMMAND = 'Query' AND INFO LIKE 'ALTER TABLE%'")
                .store();
        if (rows.empty())
            return 0;
        if (rows[0][2].conv<int>(0) > 0)
            percent = rows[0][1].conv<double>(0);
        return rows[0][0].conv<unsigned long long>(0);
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        m_link.reset();
        return 0;
    }
}

bool CIndexBuildWatch::look(double& percent)
{
    return runningBuild(percent) != 0;
}

bool CIndexBuildWatch::stop()
{
    double percent = 0;
    const unsigned long long query = runningBuild(percent);
    if (query == 0)
        return false;
    try {
        // by the statement's id: a build that ended meanwhile leaves the next statement alone
        m_link->query("KILL QUERY ID " + std::to_string(query)).execute();
        return true;
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        return false;
    }
}

int analyzeProgramTables()
{
    return checkedCall([&] {
        static const char* const tables[] = {
            kKeyValueTable,        kStudentTable,         kSpecialityTable,     kKnowledgeDomainTable,
            kGroupTable,           kSectionTable,         kUuidTrackTable,      kCardTable,
            kCardSectionsTable,    kCardSetTable,         kCardSetMemberTable,  kRandomSetTable,
            kRandomSetMemberTable, kSessionTable,         kAssesmentTable,      kAnswerTable,
            kLearningTable,        kQuestAttributesTable, kContextHelpTable,    kFlashClipTable,
            kInstructorPasswordTable, kQuestionSetTable,  kQuestionItemTable};
        std::string list;
        for (const char* table : tables)
            list += (list.empty() ? "" : ", ") + std::string(table);
        // ANALYZE answers with a row per table; a table it could not analyse says so in its row
        mysqlpp::StoreQueryResult rows = dbConnection().query("ANALYZE TABLE " + list).store();
        for (const auto& row : rows)
            if (std::string(row[2].data(), row[2].length()) == "error")
                return int(RC_DB_ERROR);
        return int(RC_OK);
    });
}
