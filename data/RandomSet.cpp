/*
 * Loads and stores a ticket's random sets: one rand_info row per set, plus member rows read in
 * count_id order. CRandomSet::load keeps the id, reads the info row through loadRandomSetInfos,
 * then appends the members; getInfo copies the state out. The ticket-level functions read every
 * set through CRandomSet, or insert sets and then their members row by row, where a failure does
 * not stop the rest.
 */
#include "data/RandomSet.h"

#include "data/DataCall.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/detail/RandomSetQuery.h"

#include <string>

CRandomSet::CRandomSet(const CRandomSetRec& rec)
    : sectionId_(rec.sectionId), members_(rec.members), quest_num_(rec.quest_num), setId_(rec.setId)
{
}

int CRandomSet::load(int setId)
{
    if (setId <= 0)
        return RC_BAD_ARG;
    // The id is kept before loadInfo runs. If the info row cannot be read, the object still holds
    // the id, so getInfo succeeds with section 0 and no members. This is what lets loadRandomSets
    // list a partly read set.
    setId_ = setId;
    const int rc = loadInfo();
    if (rc != RC_OK)
        return rc;
    return loadMembers();
}

int CRandomSet::loadInfo()
{
    std::vector<CRandomSetRec> infos;
    // The return code is ignored; an error and a missing row both leave infos empty and give
    // RC_NOT_LOADED.
    loadRandomSetInfos("SELECT * FROM rand_info WHERE inf_id = " + std::to_string(setId_), infos);
    if (infos.empty())
        return RC_NOT_LOADED;
    // setId_ is replaced by the stored inf_id of the row that was read.
    setId_ = infos.front().setId;
    sectionId_ = infos.front().sectionId;
    quest_num_ = infos.front().quest_num;
    return RC_OK;
}

int CRandomSet::loadMembers()
{
    if (setId_ < 1)
        return RC_NOT_LOADED;
    return checkedCall([this] {
        std::vector<random_set_member> rows =
            selectRows<random_set_member>(kRandomSetMemberTable,
                                          " WHERE set_id = " + std::to_string(setId_) + " ORDER BY count_id");
        // Members are appended to those already held, so a second load on the same object adds
        // them again.
        for (const random_set_member& row : rows)
            members_.push_back(static_cast<std::int32_t>(row.child_id));
        return int(RC_OK);
    });
}

int CRandomSet::getInfo(CRandomSetRec& rec) const
{
    // Only the id is checked, not whether loadInfo or loadMembers succeeded.
    if (setId_ <= 0)
        return RC_NOT_LOADED;
    rec.setId = setId_;
    rec.sectionId = sectionId_;
    rec.quest_num = quest_num_;
    rec.members = members_;
    return RC_OK;
}

int loadRandomSetInfos(const std::string& select, std::vector<CRandomSetRec>& infos)
{
    // select is the caller's complete statement; its rows are appended to infos.
    return checkedCall([&] {
        std::vector<random_set> rows;
        mysqlpp::Query q = dbConnection().query(select);
        storeAllRows(q, rows);
        for (const random_set& row : rows) {
            CRandomSetRec rec;
            rec.setId = static_cast<std::int32_t>(row.inf_id);
            rec.sectionId = static_cast<std::int32_t>(row.sec_id);
            rec.quest_num = row.quest_num;
            infos.push_back(std::move(rec));
        }
        return int(RC_OK);
    });
}

int loadRandomSetIdsOfCard(int ticketId, std::vector<int>& ids)
{
    std::vector<CRandomSetRec> infos;
    const int rc = loadRandomSetInfos(
        "SELECT * FROM rand_info WHERE card_id = " + std::to_string(ticketId) + " ORDER BY inf_id", infos);
    // The ids come from whatever infos holds, and rc is passed on unchanged.
    for (const CRandomSetRec& info : infos)
        ids.push_back(info.setId);
    return rc;
}

int loadRandomSets(int ticketId, std::vector<CRandomSetRec>& infos)
{
    if (ticketId <= 0)
        return RC_BAD_ARG;
    std::vector<int> ids;
    // The result is ignored: if the ids cannot be read, the ticket gets no sets and the function
    // still returns RC_OK.
    loadRandomSetIdsOfCard(ticketId, ids);
    for (int id : ids) {
        CRandomSet set;
        set.load(id);  // what it could read is listed all the same
        CRandomSetRec rec;
        if (set.getInfo(rec) == RC_OK)
            infos.push_back(std::move(rec));
    }
    return RC_OK;
}

void deleteRandomSetRows(int ticketId)
{
    execStatement("DELETE FROM rand_info WHERE card_id = " + std::to_string(ticketId));
}

int insertRandomSetRow(int ticketId, int sectionId, int questNum)
{
    // Ids are narrowed to unsigned column types, and questNum to an unsigned smallint.
    new_random_set row(static_cast<mysqlpp::sql_int_unsigned>(ticketId),
                       static_cast<mysqlpp::sql_smallint_unsigned>(questNum),
                       static_cast<mysqlpp::sql_int_unsigned>(sectionId));
    return static_cast<int>(insertRow(row, kRandomSetTable));
}

void insertRandomSetMemberRow(int setId, std::int32_t member)
{
    insertRow(new_random_set_member(static_cast<mysqlpp::sql_int_unsigned>(member),
                                    static_cast<mysqlpp::sql_int_unsigned>(setId)),
              kRandomSetMemberTable);
}

int deleteRandomSets(int ticketId)
{
    DataCallScope scope;
    pingOrCheck();
    if (ticketId <= 0)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        deleteRandomSetRows(ticketId);
        return int(RC_OK);
    });
}

int insertRandomSet(int ticketId, int sectionId, int questNum, int& setId)
{
    // questNum is not checked.
    if (ticketId < 1 || sectionId < 1)
        return RC_BAD_ARG;
    return checkedCall([&] {
        setId = insertRandomSetRow(ticketId, sectionId, questNum);
        return int(RC_OK);
    });
}

int insertRandomSetMembers(int setId, const std::vector<std::int32_t>& members)
{
    if (setId < 1)
        return RC_NOT_LOADED;
    DataCallScope scope;
    pingOrCheck();
    // Each failure overwrites result, so the last failure is returned: if the second and fourth
    // inserts fail, the fourth's code comes back.
    int result = RC_OK;
    for (std::int32_t member : members) {
        const int rc = guardedChecked([&] {
            insertRandomSetMemberRow(setId, member);
            return int(RC_OK);
        });
        if (rc != RC_OK)
            result = rc;
    }
    return result;
}

int saveRandomSets(int ticketId, const std::vector<CRandomSetRec>& infos)
{
    if (ticketId < 1)
        return RC_BAD_ARG;
    int first = RC_OK;
    for (const CRandomSetRec& info : infos) {
        int setId = 0;
        // Members are inserted only once the set row went in. first keeps the earliest non-OK
        // code.
        int rc = insertRandomSet(ticketId, info.sectionId, info.quest_num, setId);
        if (rc == RC_OK)
            rc = insertRandomSetMembers(setId, info.members);
        if (first == RC_OK)
            first = rc;
    }
    return first;
}
