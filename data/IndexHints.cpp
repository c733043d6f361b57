#include "data/IndexHints.h"

#include "data/DbConnection.h"

#include <mysql++.h>
#include <mysqld_error.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

constexpr char kHintStart[] = " FORCE INDEX (";

// The index names of the link's database, read once per link.
struct IndexCatalogue {
    std::mutex lock;
    std::optional<std::set<std::string>> names;
    std::uint64_t link = 0;  // the connection's generation they were read on
};

IndexCatalogue& indexCatalogue()
{
    static IndexCatalogue catalogue;
    return catalogue;
}

// Whether the link's database holds the index; reads the catalogue when this link has not yet.
// The lock is held: the read's own statement names no index, so it never comes back here.
bool linkHoldsIndex(IndexCatalogue& c, const std::string& name)
{
    const std::uint64_t link = dbConnection().generation();
    if (!c.names || c.link != link) {
        try {
            c.names = readSchemaIndexNames();
            c.link = link;
        } catch (const mysqlpp::Exception& e) {
            logDbError(e);
            c.names.reset();
            return false;  // read as the statement stands without it; the next use asks again
        }
    }
    return c.names->count(name) != 0;
}

}  // namespace

const std::vector<SchemaIndexName>& hintedIndexes()
{
    static const std::vector<SchemaIndexName> all{
        dbindex::kStudentsOfGroup,   dbindex::kQuestionsOfSpeciality, dbindex::kSpecialitiesOfNode,
        dbindex::kGroupsOfParent,    dbindex::kNodesOfParent,         dbindex::kSessionsOfStudent,
        dbindex::kRunsOfSession,     dbindex::kAnswersOfRun,          dbindex::kLearningOfSession,
        dbindex::kAttributesOfQuestion, dbindex::kHelpTagsOfQuestion, dbindex::kDocumentOfNode,
        dbindex::kItemsOfDocument,   dbindex::kItemsInOrder,          dbindex::kFlashOfDocument,
    };
    return all;
}

std::set<std::string> readSchemaIndexNames()
{
    std::set<std::string> names;
    mysqlpp::StoreQueryResult rows =
        dbConnection()
            .query("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()")
            .store();
    for (const auto& row : rows)
        names.insert(std::string(row[0].data(), row[0].length()));
    return names;
}

std::string forceIndex(const SchemaIndexName& index)
{
    IndexCatalogue& c = indexCatalogue();
    std::lock_guard<std::mutex> hold(c.lock);
    return linkHoldsIndex(c, index.name) ? std::string(kHintStart) + index.name + ")" : std::string();
}

void forgetSchemaIndexes()
{
    IndexCatalogue& c = indexCatalogue();
    std::lock_guard<std::mutex> hold(c.lock);
    c.names.reset();
}

const char* withoutMissingHints(const char* statement, std::string& rewritten)
{
    if (!statement || !std::strstr(statement, kHintStart))
        return nullptr;
    IndexCatalogue& c = indexCatalogue();
    std::lock_guard<std::mutex> hold(c.lock);
    const std::string text(statement);
    std::string out;
    bool left = false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t hint = text.find(kHintStart, from);
        const std::size_t nameAt = hint == std::string::npos ? hint : hint + sizeof kHintStart - 1;
        const std::size_t close = hint == std::string::npos ? hint : text.find(')', nameAt);
        if (close == std::string::npos) {
            out.append(text, from, std::string::npos);
            break;
        }
        out.append(text, from, hint - from);
        if (linkHoldsIndex(c, text.substr(nameAt, close - nameAt)))
            out.append(text, hint, close + 1 - hint);
        else
            left = true;
        from = close + 1;
    }
    if (!left)
        return nullptr;
    rewritten = std::move(out);
    return rewritten.c_str();
}

bool noteRefusedIndex(const mysqlpp::BadQuery& e)
{
    if (e.errnum() != ER_KEY_DOES_NOT_EXISTS)
        return false;
    // "Key 'file_data_flash' doesn't exist in table 'file_data'"
    const std::string text = e.what();
    const std::size_t open = text.find('\'');
    const std::size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    IndexCatalogue& c = indexCatalogue();
    std::lock_guard<std::mutex> hold(c.lock);
    if (close == std::string::npos) {
        // a text of another form: the whole catalogue is read again
        const bool had = c.names.has_value();
        c.names.reset();
        return had;
    }
    return c.names && c.names->erase(text.substr(open + 1, close - open - 1)) != 0;
}
