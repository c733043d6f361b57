#include "data/IndexHints.h"

#include "data/DbConnection.h"

#include <mysql++.h>
#include <mysqld_error.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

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

bool isHintedIndex(const std::string& name)
{
    for (const SchemaIndexName& index : hintedIndexes())
        if (name == index.name)
            return true;
    return false;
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
        dbindex::kTicketsOfNode,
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
    const std::string_view text(statement);
    std::string out;
    bool left = false;
    std::size_t copied = 0;
    char quote = 0;  // the quote a text or a name of the statement is inside of, 0 outside
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quote) {
            if (ch == '\\' && quote != '`')
                ++i;  // an escaped character, a quote too
            else if (ch == quote)
                quote = 0;  // a doubled quote closes and opens again
            continue;
        }
        if (ch == '\'' || ch == '"' || ch == '`') {
            quote = ch;
            continue;
        }
        // only a hint of the program's, never a text that reads like one
        if (ch != ' ' || text.compare(i, sizeof kHintStart - 1, kHintStart) != 0)
            continue;
        const std::size_t nameAt = i + sizeof kHintStart - 1;
        const std::size_t close = text.find(')', nameAt);
        if (close == std::string_view::npos)
            break;
        const std::string name(text.substr(nameAt, close - nameAt));
        if (!isHintedIndex(name) || linkHoldsIndex(c, name))
            continue;
        out.append(text.substr(copied, i - copied));
        copied = close + 1;
        left = true;
        i = close;
    }
    if (!left)
        return nullptr;
    out.append(text.substr(copied));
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
