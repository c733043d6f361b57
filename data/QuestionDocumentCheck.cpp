/*
 * Reads and writes the stored form of a question node's document: its header rows, its item rows,
 * and whether any item is flagged Flash. readHeader is the shared reader and takes the node's
 * header row with the lowest id; selectFileInfo, checkQuestionDocument and loadFileInfo differ
 * only in the guard they wrap around it. Header stores go through storeNodeHeader, which pings
 * once and rejects node 0 before running the body guarded. addFileInfo depends on lockFileInfoId
 * running inside its own transaction. checkQuestionDocuments gives checkQuestionDocument's answer
 * for many nodes from one streamed statement.
 */
#include "data/QuestionDocumentCheck.h"

#include "data/DataCall.h"
#include "data/DbConnection.h"
#include "data/DbTransaction.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/IndexHints.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The guarded body of selectFileInfo; throws the library's exception.
int readHeader(CQuestHeader& header, int razdelId)
{
    // Rows are ordered by id, so front() is the lowest-id header; checkQuestionDocuments and
    // lockFileInfoId pick the same row by the same order.
    std::vector<question_set> rows =
        selectRows<question_set>(kQuestionSetTable, forceIndex(dbindex::kDocumentOfNode) + " WHERE razdel_id = " +
                                                        std::to_string(razdelId) + " ORDER BY id");
    // checkQuestionDocument turns this into RC_EMPTY, which keeps a node without a header apart
    // from a database error.
    if (rows.empty())
        return RC_NOT_FOUND;
    const question_set& row = rows.front();
    header.version = row.version;
    header.lastQuestNum = row.last_quest_num;
    header.bgColor = row.bg_color;
    header.objectCount = row.object_count;
    // The row id is narrowed to 32 bits; 0 here is treated as "no id" by checkQuestionDocument and
    // by the item functions.
    header.infoId = static_cast<std::int32_t>(row.id);
    return RC_OK;
}

}  // namespace

int selectFileInfo(CQuestHeader& header, int razdelId)
{
    return checkedCall([&] { return readHeader(header, razdelId); });
}

int checkQuestionDocument(int razdelId)
{
    DataCallScope scope;
    pingOrCheck();
    CQuestHeader header;
    const int rc = guardedChecked([&] { return readHeader(header, razdelId); });
    if (rc == RC_NOT_FOUND)
        return RC_EMPTY;
    if (rc != RC_OK)
        return rc;
    // A header with id 0 cannot key any item rows, so it is rejected before the item query runs.
    if (header.infoId == 0)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        // Only whether such a row exists matters, so LIMIT 1 stops at the first one. Any nonzero
        // is_flash counts, negative values included, which matches the below-0-or-above-0 test in
        // checkQuestionDocuments.
        mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT 1 FROM file_data" + forceIndex(dbindex::kFlashOfDocument) +
                       " WHERE info_id = " + std::to_string(header.infoId) + " AND is_flash <> 0 LIMIT 1")
                .store();
        return r.num_rows() > 0 ? int(RC_FLASH_ITEM) : int(RC_OK);
    });
}

int loadFileInfo(int razdelId)
{
    CQuestHeader header;
    // Both "not found" and an error give 0, so a caller cannot tell a missing header from a failed
    // read.
    if (quickCall([&] { return readHeader(header, razdelId); }) != RC_OK)
        return 0;
    return header.infoId;
}

namespace {

// The guarded body of a store of the node's header: one ping first, 50 for an id of 0.
template <class Body>
int storeNodeHeader(int razdelId, Body&& body)
{
    DataCallScope scope;
    pingOrCheck();
    // Only 0 is rejected here; a negative node id passes, whereas deleteFileInfo also refuses ids
    // below 0.
    if (razdelId == 0)
        return RC_BAD_ARG;
    return guardedChecked(std::forward<Body>(body));
}

// Inserts the header as the node's; the new row's id. Throws the library's exception.
std::int32_t insertHeaderRow(const CQuestHeader& header, int razdelId)
{
    // lastQuestNum is narrowed to unsigned short, so values above 65535 wrap: 70000 is stored as
    // 4464.
    new_question_set row(header.bgColor, static_cast<unsigned short>(header.lastQuestNum), header.objectCount,
                         static_cast<unsigned>(razdelId), header.version);
    return static_cast<std::int32_t>(insertRow(row, kQuestionSetTable));
}

}  // namespace

int saveFileInfo(CQuestHeader& header, int razdelId)
{
    return storeNodeHeader(razdelId, [&] {
        // The same WHERE string serves both the existence check and the DELETE. A new row is
        // inserted whether or not old rows existed, and infoId always ends as the new row's id.
        const std::string where = " WHERE razdel_id = " + sqlNumber(razdelId);
        if (!selectRows<question_set>(kQuestionSetTable, where).empty())
            execStatement("DELETE FROM file_info" + where);
        header.infoId = insertHeaderRow(header, razdelId);
        return int(RC_OK);
    });
}

int addFileInfo(CQuestHeader& header, int razdelId)
{
    return storeNodeHeader(razdelId, [&] {
        // decided on the node's headers locked until the commit: a save elsewhere that has not
        // committed yet is waited for, and its header kept
        CDbTransaction transaction;
        // The node already has a header, so 1 is returned before any insert and before the commit.
        if (lockFileInfoId(razdelId) != 0)
            return int(RC_1);
        const std::int32_t id = insertHeaderRow(header, razdelId);
        transaction.commit();
        // infoId is set only after the commit, so on a failure or an existing header the caller's
        // header keeps its old id.
        header.infoId = id;
        return int(RC_OK);
    });
}

int lockFileInfoId(int razdelId)
{
    // FOR UPDATE holds its locks only inside an open transaction. ORDER BY id makes rows[0] the
    // same lowest-id header that readHeader returns.
    mysqlpp::StoreQueryResult rows =
        dbConnection()
            .query("SELECT id FROM file_info" + forceIndex(dbindex::kDocumentOfNode) + " WHERE razdel_id = " +
                   sqlNumber(razdelId) + " ORDER BY id FOR UPDATE")
            .store();
    return rows.num_rows() > 0 ? static_cast<int>(rows[0][0]) : 0;
}

int deleteFileInfo(int razdelId)
{
    DataCallScope scope;
    pingOrCheck();
    if (razdelId <= 0)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        execStatement("DELETE FROM file_info WHERE razdel_id = " + sqlNumber(razdelId));
        return int(RC_OK);
    });
}

int insertFileData(const std::string& data, int infoId, bool isFlash, int parentId, int& rowId)
{
    // Zeroed first so that every early return leaves rowId at 0.
    rowId = 0;
    DataCallScope scope;
    pingOrCheck();
    if (infoId == 0)
        return RC_BAD_ARG;
    // A second ping: a dead connection gives RC_NO_CONNECTION before any insert is tried, not a
    // guarded database error.
    if (!dbConnection().ping())
        return RC_NO_CONNECTION;
    return guardedChecked([&] {
        // The blob is built from data's size, so embedded zero bytes are kept. isFlash is stored
        // as 1 or 0.
        new_question_item row(mysqlpp::sql_blob(data.data(), data.size()), static_cast<unsigned>(infoId),
                              static_cast<signed char>(isFlash ? 1 : 0), static_cast<unsigned>(parentId));
        rowId = static_cast<int>(insertRow(row, kQuestionItemTable));
        return int(RC_OK);
    });
}

int loadFileData(int infoId, int questFilter, std::vector<CQuestItemRow>& rows)
{
    DataCallScope scope;
    pingOrCheck();
    if (infoId == 0)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        // one question's items, or the whole node's, in their order from the index that holds it
        std::string tail = forceIndex(questFilter >= 1 ? dbindex::kItemsInOrder : dbindex::kItemsOfDocument) +
                           " WHERE info_id = " + sqlNumber(infoId);
        if (questFilter >= 1)
            tail += " AND parent_id = " + sqlNumber(questFilter);
        tail += " ORDER BY id";
        for (const question_item& r : selectRows<question_item>(kQuestionItemTable, tail)) {
            CQuestItemRow row;
            row.id = static_cast<int>(r.id);
            // Any nonzero stored value reads as Flash, negative ones included.
            row.isFlash = static_cast<signed char>(r.is_flash) != 0;
            row.parentId = static_cast<int>(r.parent_id);
            row.data.assign(r.data.data(), r.data.size());
            // Rows are appended; the caller's vector is not cleared first.
            rows.push_back(std::move(row));
        }
        return int(RC_OK);
    });
}

std::map<int, int> checkQuestionDocuments(const std::set<int>& razdelIds)
{
    std::map<int, int> results;
    // An empty set returns an empty map without pinging the connection.
    if (razdelIds.empty())
        return results;
    pingOrCheck();
    std::string list;
    // Builds a comma list, e.g. {3, 7} gives "3,7".
    for (int id : razdelIds)
        list += (list.empty() ? "" : ",") + sqlNumber(id);
    // each node's headers by id with their flash flags; the first is the one readHeader takes. A
    // node holds a Flash item when the first of its flags in the index is below 0 or the last
    // above: two index entries per node, where a test of each item read every item.
    const int rc = guardedChecked([&] {
        const std::string flags = "SELECT d.is_flash FROM file_data d" + forceIndex(dbindex::kFlashOfDocument) +
                                  " WHERE d.info_id = q.id ORDER BY d.is_flash";
        // A header without items makes both subqueries NULL, and COALESCE turns that into 0. With
        // sorted flags 0, 0, 2 the first is not below 0 but the last is above 0, giving 1.
        streamRows("SELECT q.razdel_id, q.id, COALESCE((" + flags + " LIMIT 1) < 0 OR (" + flags +
                       " DESC LIMIT 1) > 0, 0) FROM file_info q" + forceIndex(dbindex::kDocumentOfNode) +
                       " WHERE q.razdel_id IN (" + list + ") ORDER BY q.razdel_id, q.id",
                   [](const StreamColumns&) {},
                   [&](const StreamRow& row) {
                       const int infoId = row.number<int>(1);
                       // emplace keeps only the first row per node. Because rows come ordered by
                       // razdel_id and then id, the lowest-id header decides the answer, as in
                       // readHeader.
                       results.emplace(row.number<int>(0), infoId == 0                ? int(RC_BAD_ARG)
                                                           : row.number<int>(2) != 0 ? int(RC_FLASH_ITEM)
                                                                                     : int(RC_OK));
                   });
        return int(RC_OK);
    });
    // After an error every node gets the error code, overwriting any answers already streamed.
    // Otherwise nodes that produced no row get RC_EMPTY, and emplace leaves the streamed answers
    // untouched.
    for (int id : razdelIds) {
        if (rc != RC_OK)
            results[id] = rc;
        else
            results.emplace(id, int(RC_EMPTY));  // no header
    }
    return results;
}
