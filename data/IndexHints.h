#pragma once

// The index hints of the reads and writes of a few rows by their owner: the indexes they name,
// written here once, and the hint itself, which follows the database of the current link.
//
// A hint names an index only when the database of the link holds it: the catalogue of index names
// is read again on every new link (a reconnection, another server, an imported database). A
// statement sent with a hint the server then refuses (the index dropped under a running link) is
// sent again without it: the data functions' shapes (DataCall.h) run their body once more, and the
// connection leaves out of every statement the hints that name an index the database lacks.

#include <set>
#include <string>
#include <vector>

namespace mysqlpp {
class BadQuery;
}

// An index as sql/schema.sql builds it.
struct SchemaIndexName {
    const char* table;
    const char* name;
};

namespace dbindex {
inline constexpr SchemaIndexName kStudentsOfGroup{"users", "users_cluster"};
inline constexpr SchemaIndexName kQuestionsOfSpeciality{"listquest_rec", "listquest_rec_kod_spec"};
inline constexpr SchemaIndexName kSpecialitiesOfNode{"listquest_rec", "listquest_rec_kod_vopros"};
inline constexpr SchemaIndexName kGroupsOfParent{"groups_rec", "groups_rec_gr_parent_id"};
inline constexpr SchemaIndexName kNodesOfParent{"razdel_rec", "razdel_rec_id_parent"};
inline constexpr SchemaIndexName kTicketsOfNode{"bilet_razdel_rec", "bilet_razdel_rec_razdel_id"};
inline constexpr SchemaIndexName kSessionsOfStudent{"time_rec", "time_rec_man_id"};
inline constexpr SchemaIndexName kRunsOfSession{"kontr_rec", "kontr_rec_id_time_rec"};
inline constexpr SchemaIndexName kAnswersOfRun{"wopr_rec", "wopr_rec_id_kontr_rec"};
inline constexpr SchemaIndexName kLearningOfSession{"obuts_rec", "obuts_rec_id_time_rec"};
inline constexpr SchemaIndexName kAttributesOfQuestion{"critical_complexity_rec", "critical_complexity_rec_question"};
inline constexpr SchemaIndexName kHelpTagsOfQuestion{"help_rec", "help_rec_question"};
inline constexpr SchemaIndexName kDocumentOfNode{"file_info", "file_info_razdel_id"};
inline constexpr SchemaIndexName kItemsOfDocument{"file_data", "file_data_info_id"};
// The two a database of an older version may lack (SchemaUpkeep.h adds them).
inline constexpr SchemaIndexName kItemsInOrder{"file_data", "file_data_item"};
inline constexpr SchemaIndexName kFlashOfDocument{"file_data", "file_data_flash"};
}  // namespace dbindex

// Every index a hint names.
const std::vector<SchemaIndexName>& hintedIndexes();

// " FORCE INDEX (name)" when the database of the link holds that index, else "".
std::string forceIndex(const SchemaIndexName& index);
// The catalogue is read again at its next use (the link's database changed under the same link).
void forgetSchemaIndexes();

// The index names of the connected database; the library's exception when it cannot be read.
std::set<std::string> readSchemaIndexNames();

// The statement with every hint that names an index the link's database lacks left out; null
// when it has no such hint (most statements have no hint at all).
const char* withoutMissingHints(const char* statement, std::string& rewritten);

// The server refused a statement for naming an index its database lacks: the catalogue forgets
// that index, so the statement sent again goes without the hint. False for any other error, or
// when the catalogue knew the index missing already (sending again would change nothing).
bool noteRefusedIndex(const mysqlpp::BadQuery& e);
