/*
 * Keeps kits of tickets and their member rows in the kit_rec and tickets_kit_rec tables. A
 * CCardSet instance holds one kit's id, name and mark, together with the CCard objects of its
 * members. load() reads the kit row first and then loadTickets() fills the member objects, so the
 * list methods see only what the last load brought in. The static methods and the free functions
 * work on the tables directly by id or name and keep no state. Writes that must see a row still
 * present lock it inside a CDbTransaction and commit only on success.
 */
#include "data/Kit.h"

#include "data/Card.h"
#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/TicketSort.h"
#include "data/detail/KitQuery.h"
#include "platform/core/Cp1251.h"

#include <mysql++.h>

#include <algorithm>
#include <map>

namespace {

// Strict weak orders, so the standard sort serves. std::string compares its bytes as unsigned.
bool lessBy(int order, const CBiletRec& a, const CBiletRec& b)
{
    // An order outside the eight cases compares every pair as equal; sortTickets never sorts by
    // such an order anyway.
    switch (order) {
    case kSortBySpeciality:
        return a.speciality < b.speciality;
    case kSortByName:
        return a.card_name < b.card_name;
    case kSortByTimeLimit:
        return a.time_limit < b.time_limit;
    case kSortByQuestionCount:
        return a.count_vopr < b.count_vopr;
    case kSortBySpecialityDesc:
        return b.speciality < a.speciality;
    case kSortByNameDesc:
        return b.card_name < a.card_name;
    case kSortByTimeLimitDesc:
        return b.time_limit < a.time_limit;
    case kSortByQuestionCountDesc:
        return b.count_vopr < a.count_vopr;
    default:
        return false;
    }
}

// The ascending and descending modes form two separate contiguous ranges, so a value between the
// ranges is rejected.
bool isSortOrder(int order)
{
    return (order >= kSortBySpeciality && order <= kSortByQuestionCount) ||
           (order >= kSortBySpecialityDesc && order <= kSortByQuestionCountDesc);
}

}  // namespace

// The members keep their in-class defaults: no tickets, unmarked, empty name, id 0.
CCardSet::CCardSet() = default;

CCardSet::~CCardSet() = default;

// The name, mark and ticket list are reset before the insert, so they change even when the insert
// fails. kit_id_ is then left as it was.
int CCardSet::create(const std::string& name)
{
    kit_name_ = name;
    is_marked_ = false;
    tickets_.clear();
    // kit_id_ takes the key that insertRow returns for the new row.
    return checkedCall([&] {
        kit_id_ = static_cast<std::int32_t>(
            insertRow(new_card_set(name, static_cast<mysqlpp::sql_tinyint>(0)), kCardSetTable));
        return int(RC_OK);
    });
}

// The result of the kit row read is not checked on its own. A failed read leaves found empty, so
// it is reported as RC_NOT_FOUND, the same as a missing kit.
int CCardSet::load(int kitId)
{
    if (kitId <= 0)
        return RC_BAD_ARG;
    std::vector<CKitRec> found;
    loadKitRecs("SELECT * FROM kit_rec WHERE kit_id = " + sqlNumber(kitId), found);
    if (found.empty())
        return RC_NOT_FOUND;
    // The query selects by key, so at most one row is expected, and the first one is taken.
    kit_id_ = found.front().kit_id;
    is_marked_ = found.front().is_marked;
    kit_name_ = found.front().kit_name;
    return loadTickets();
}

// A set that has never been loaded or created has id 0 and is refused here.
int CCardSet::loadTickets()
{
    if (kit_id_ <= 0)
        return RC_BAD_ARG;
    // Any previous members are dropped first, so calling this again reloads the list instead of
    // doubling it.
    tickets_.clear();
    std::vector<int> ids;
    const int rc = loadKitMemberIds(kit_id_, ids);
    // A member is kept only when setId succeeds, so ids whose ticket is gone are skipped. The
    // member query's return code is still what the caller gets.
    for (int id : ids) {
        auto ticket = std::make_unique<CCard>();
        if (ticket->setId(id) == RC_OK)
            tickets_.push_back(std::move(ticket));
    }
    return rc;
}

// The ids are appended to what the caller's vector already holds. A ticket whose header fails to
// read is left out.
int CCardSet::getTicketIds(std::vector<int>& ids) const
{
    for (const auto& ticket : tickets_) {
        CBiletRec rec;
        if (ticket->getInfo(rec) == RC_OK)
            ids.push_back(rec.id);
    }
    return RC_OK;
}

int CCardSet::getInfo(CKitRec& rec) const
{
    rec.kit_id = kit_id_;
    rec.kit_name = kit_name_;
    rec.is_marked = is_marked_;
    // The ids come from the tickets loaded in memory, not from the database.
    std::vector<int> ids;
    getTicketIds(ids);
    rec.ticketIds.assign(ids.begin(), ids.end());
    return RC_OK;
}

// A specId of 0 or below matches any speciality, while the simulator flag must always match. For
// example, specId 0 with simulator false gives every non-simulator ticket of the kit.
int CCardSet::listCards(int specId, bool simulator, int order, std::vector<CBiletRec>& out) const
{
    for (const auto& ticket : tickets_) {
        CBiletRec rec;
        if (ticket->getInfo(rec) != RC_OK)
            continue;
        if (rec.simulator == simulator && (specId <= 0 || rec.spec_id == specId))
            out.push_back(std::move(rec));
    }
    sortTickets(order, out);
    return RC_OK;
}

int CCardSet::listCardsOf(int specId, bool simulator, std::vector<CBiletRec>& out) const
{
    if (specId <= 0)
        return RC_BAD_ARG;
    for (const auto& ticket : tickets_) {
        CBiletRec rec;
        if (ticket->getInfo(rec) != RC_OK)
            continue;
        if (rec.spec_id == specId && rec.simulator == simulator)
            out.push_back(std::move(rec));
    }
    return RC_OK;
}

// Returns RC_EMPTY for an empty list before the order is even looked at. An order that is not a
// sort mode leaves the list as it is and still returns RC_OK.
int CCardSet::sortTickets(int order, std::vector<CBiletRec>& list)
{
    if (list.empty())
        return RC_EMPTY;
    if (isSortOrder(order))
        std::sort(list.begin(), list.end(),
                  [order](const CBiletRec& a, const CBiletRec& b) { return lessBy(order, a, b); });
    return RC_OK;
}

// The argument check happens before any database call, so an empty name never reaches the
// statement.
int CCardSet::rename(int kitId, const std::string& name)
{
    if (kitId < 1 || name.empty())
        return RC_BAD_ARG;
    return checkedCall([&] {
        CDbTransaction transaction;
        // a kit deleted meanwhile is not renamed: the update alone cannot tell it from an unchanged name
        if (!lockRowById("kit_rec", "kit_id", kitId))
            return int(RC_NOT_FOUND);
        execStatement("UPDATE kit_rec SET kit_name = " + sqlQuoted(name) + " WHERE kit_id = " + sqlNumber(kitId));
        transaction.commit();
        return int(RC_OK);
    });
}

// Zero affected rows after the lock also means the kit is gone, so that case returns RC_NOT_FOUND
// without committing.
int CCardSet::remove(int kitId)
{
    if (kitId <= 0)
        return RC_BAD_ARG;
    return checkedCall([&] {
        CDbTransaction transaction;
        // a kit deleted meanwhile is not reported as deleted now; its member rows stay either way
        if (!lockRowById("kit_rec", "kit_id", kitId) ||
            execStatement("DELETE FROM kit_rec WHERE kit_id = " + sqlNumber(kitId)) == 0)
            return int(RC_NOT_FOUND);
        transaction.commit();
        return int(RC_OK);
    });
}

// The mark is stored as 1 or 0.
int CCardSet::setMarked(int kitId, bool marked)
{
    if (kitId <= 0)
        return RC_BAD_ARG;
    return checkedCall([&] {
        CDbTransaction transaction;
        if (!lockRowById("kit_rec", "kit_id", kitId))
            return int(RC_NOT_FOUND);
        execStatement("UPDATE kit_rec SET is_marked = " + sqlNumber(marked ? 1 : 0) + " WHERE kit_id = " + sqlNumber(kitId));
        transaction.commit();
        return int(RC_OK);
    });
}

// There is no check that the pair exists. Removing an absent pair still returns RC_OK, and adding
// follows whatever insertRow does with a duplicate.
int CCardSet::setMember(int kitId, int ticketId, bool add)
{
    if (kitId < 1 || ticketId < 1)
        return RC_BAD_ARG;
    return checkedCall([&] {
        if (add)
            insertRow(card_set_member(static_cast<mysqlpp::sql_int_unsigned>(kitId),
                                      static_cast<mysqlpp::sql_int_unsigned>(ticketId)),
                      kCardSetMemberTable);
        else
            execStatement("DELETE FROM tickets_kit_rec WHERE number_kit = " + sqlNumber(kitId) +
                          " AND bilet_id = " + sqlNumber(ticketId));
        return int(RC_OK);
    });
}

// Only kits with is_marked = 1 are read.
int CCardSet::listAvailableTickets(int specId, int flags, int order, std::vector<CBiletRec>& out)
{
    if (specId <= 0)
        return RC_BAD_ARG;
    std::vector<CKitRec> kits;
    const int rc = loadKits(1, kits);
    // The flag is set before rc is checked, so a failed read that returned no kits leaves
    // isMarked() false.
    is_marked_ = !kits.empty();
    if (rc != RC_OK)
        return rc;
    // std::map keeps its keys ascending, so the copy into out below comes out in ascending id
    // order before sortTickets runs. For a duplicate, emplace keeps the first copy it meets.
    std::map<std::int32_t, CBiletRec> byId;  // a ticket of several kits is offered once
    int result = RC_OK;
    // One scratch set is reused for every kit, and each load() replaces the tickets of the kit
    // before it.
    CCardSet kit;
    for (const CKitRec& rec : kits) {
        // A kit that fails to load is skipped. result keeps the load code of the last kit, and
        // that code is what the method returns.
        result = kit.load(rec.kit_id);
        if (result != RC_OK)
            continue;
        std::vector<CBiletRec> fitting;
        // Only the kListSimulator bit of flags is used here.
        kit.listCardsOf(specId, (flags & kListSimulator) != 0, fitting);
        for (CBiletRec& ticket : fitting)
            byId.emplace(ticket.id, std::move(ticket));
    }
    for (auto& entry : byId)
        out.push_back(std::move(entry.second));
    sortTickets(order, out);
    return result;
}

// ---- free functions ----

int loadKitRecs(const std::string& select, std::vector<CKitRec>& kits)
{
    // The caller supplies the whole SELECT, and every row it returns is converted in order and
    // appended to kits.
    return checkedCall([&] {
        std::vector<card_set> rows;
        mysqlpp::Query q = dbConnection().query(select);
        storeAllRows(q, rows);
        for (const card_set& row : rows) {
            CKitRec rec;
            rec.kit_id = static_cast<std::int32_t>(row.kit_id);
            rec.kit_name = row.kit_name;
            // The tinyint is read as signed, and any value other than 0 counts as marked.
            rec.is_marked = static_cast<signed char>(row.is_marked) != 0;
            kits.push_back(std::move(rec));
        }
        return int(RC_OK);
    });
}

// marked = 0 means no filter. Any other value is compared literally with is_marked, so loadKits(1)
// gives the marked kits.
int loadKits(int marked, std::vector<CKitRec>& kits)
{
    std::string select = "SELECT * FROM kit_rec";
    if (marked != 0)
        select += " WHERE is_marked = " + sqlNumber(marked);
    select += " ORDER BY kit_id";
    return loadKitRecs(select, kits);
}

// Ids are appended without clearing ids first.
int loadKitMemberIds(int kitId, std::vector<int>& ids)
{
    return checkedCall([&] {
        for (const card_set_member& row :
             selectRows<card_set_member>(kCardSetMemberTable, " WHERE number_kit = " + sqlNumber(kitId)))
            ids.push_back(static_cast<int>(row.bilet_id));
        return int(RC_OK);
    });
}

// Both statements run in one transaction, so the member rows and kit rows go together or not at
// all.
int deleteKitByName(const std::string& name)
{
    return checkedCall([&] {
        // Exactly this name: a user's kit spelt in other case or with a trailing blank stays.
        const std::string quoted = sqlQuoted(name);
        // The plain comparison follows the column's collation, and the BINARY comparison also
        // requires the same bytes, so a row must pass both.
        const std::string exactly = "kit_name = " + quoted + " AND BINARY kit_name = " + quoted;
        CDbTransaction transaction;
        // members first, so that no row is left pointing at a kit that is gone
        execStatement("DELETE m FROM tickets_kit_rec m JOIN kit_rec k ON m.number_kit = k.kit_id WHERE k." + exactly);
        execStatement("DELETE FROM kit_rec WHERE " + exactly);
        transaction.commit();
        return int(RC_OK);
    });
}

// Trailing blanks are trimmed before comparing. An all-blank or empty name becomes an empty view.
bool isReservedKitName(const std::string& name)
{
    const std::string_view trimmed(name.data(), name.find_last_not_of(' ') + 1);  // npos + 1 is 0
    // Each reserved name is compared without regard to case under the 1251 code page, so "Name  "
    // matches a reserved "NAME".
    for (const char* reserved : {kInitialKitName, kObsoleteRussianKitName, kObsoleteEnglishKitName})
        if (cp1251EqualNoCase(trimmed, reserved))
            return true;
    return false;
}

// Only the insert happens here; any check for an existing kit of that name is left to the caller.
int insertDefaultKit()
{
    return checkedCall([&] {
        insertRow(new_card_set(kInitialKitName, static_cast<mysqlpp::sql_tinyint>(0)), kCardSetTable);
        return int(RC_OK);
    });
}
