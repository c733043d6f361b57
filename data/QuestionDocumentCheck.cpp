#include "data/QuestionDocumentCheck.h"

#include "data/DataCall.h"
#include "data/RowIO.h"
#include "data/Rows.h"

#include <string>
#include <vector>

namespace {

// The guarded body of selectFileInfo; throws the library's exception.
int readHeader(CQuestHeader& header, int razdelId)
{
    std::vector<question_set> rows =
        selectRows<question_set>(kQuestionSetTable, " WHERE razdel_id = " + std::to_string(razdelId) + " ORDER BY id");
    if (rows.empty())
        return RC_NOT_FOUND;
    const question_set& row = rows.front();
    header.version = row.version;
    header.lastQuestNum = row.last_quest_num;
    header.bgColor = row.bg_color;
    header.objectCount = row.object_count;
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
    pingOrCheck();
    CQuestHeader header;
    const int rc = guardedChecked([&] { return readHeader(header, razdelId); });
    if (rc == RC_NOT_FOUND)
        return RC_EMPTY;
    if (rc != RC_OK)
        return rc;
    if (header.infoId == 0)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT 1 FROM file_data WHERE info_id = " + std::to_string(header.infoId) +
                       " AND is_flash <> 0 LIMIT 1")
                .store();
        return r.num_rows() > 0 ? int(RC_FLASH_ITEM) : int(RC_OK);
    });
}
