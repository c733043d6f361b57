/*
 * Reads and writes specialities (spec_rec) and their question lists (listquest_rec) over the
 * MySQL++ connection. Every list and look-up goes through loadSpecialities, which builds its
 * statement inside checkedCall and turns each jt_speciality row into a CSpecRec; CJTSpeciality
 * loads one such record by code or by name and keeps its fields. saveSpecialities reads the stored
 * rows once, then matches each given record by code, then by name, and updates or inserts it
 * inside one CDbTransaction. A question-list save deletes and re-inserts a speciality's rows in a
 * transaction, and can first compare the list with the one the caller read, under a row lock.
 * loadBiletSpecialities walks a ticket's node tree in one recursive statement and intersects the
 * speciality codes of the nodes it meets.
 */
#include "data/Speciality.h"

#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/detail/SpecialityQuery.h"
#include "platform/core/Globals.h"
#include "platform/core/TextOrder.h"

#include <mysql++.h>

#include <algorithm>
#include <utility>
#include <iterator>
#include <set>

namespace {

// Copies code, names and parent; the extra field is not filled, so callers that need it must set
// it themselves.
CSpecRec toRecord(const jt_speciality& row)
{
    CSpecRec rec;
    rec.kod = row.kod;
    rec.speciality = row.speciality;
    rec.spec_fullname = row.spec_fullname;
    rec.parent_id = static_cast<std::int32_t>(row.parent_id);
    return rec;
}

// The loader behind every list and look-up. The statement is built inside the guard, because
// quoting a text needs the connection.
template <class Build>
int loadSpecialities(Build&& build, std::vector<CSpecRec>& out)
{
    // Rows are appended to out, which is not cleared, so entries a caller already holds stay in
    // front of the loaded ones.
    return checkedCall([&] {
        mysqlpp::Query q = dbConnection().query(build());
        std::vector<jt_speciality> rows;
        storeAllRows(q, rows);
        for (const jt_speciality& row : rows)
            out.push_back(toRecord(row));
        return static_cast<int>(RC_OK);
    });
}

// The row structure's parent column is unsigned; anything below 0 means the top level.
new_jt_speciality toInsertRow(const CSpecRec& rec)
{
    // The parent is clamped before the unsigned cast: a parent_id of -1 is stored as 0, while 7
    // stays 7.
    return new_jt_speciality(rec.speciality, rec.spec_fullname,
                             static_cast<unsigned>(std::max<std::int32_t>(rec.parent_id, 0)));
}

// One record of saveSpecialities against the rows stored before the save.
int saveOneSpeciality(const CSpecRec& rec, const std::vector<CSpecRec>& stored)
{
    // By code first: a record renamed to another speciality's name keeps its own row.
    const bool codeKnown = std::any_of(stored.begin(), stored.end(),
                                       [&](const CSpecRec& s) { return s.kod == rec.kod; });
    // A stored code wins even when the name changed, so this record updates only its own row.
    if (codeKnown)
        return updateSpeciality(rec);

    // For an unknown code every stored row with the same name is updated under that row's code:
    // with rows named "X" under codes 4 and 9, both get rec's data. The first update failure
    // becomes the result, but the later rows are still tried.
    bool matched = false;
    int result = RC_OK;
    for (const CSpecRec& s : stored) {
        if (s.speciality != rec.speciality)
            continue;
        CSpecRec named = rec;
        named.kod = s.kod;
        matched = true;
        const int rc = updateSpeciality(named);
        if (result == RC_OK)
            result = rc;
    }
    // insertSpeciality returns the new code, or 0 on failure, which is mapped here to RC_DB_ERROR.
    if (!matched)
        return insertSpeciality(rec) != 0 ? static_cast<int>(RC_OK) : static_cast<int>(RC_DB_ERROR);
    return result;
}

}  // namespace

// ---- CJTSpeciality ----

CJTSpeciality::CJTSpeciality(int kod) : kod_(kod) {}

// The loader's own result is ignored, so a database error and an unknown code or name both end in
// RC_NOT_LOADED; of several rows with the same name only the first is used.
int CJTSpeciality::load()
{
    std::vector<CSpecRec> found;
    loadSpecialities(
        [&] {
            const std::string condition = kod_ != 0 ? "kod = " + sqlNumber(kod_) : "speciality = " + sqlQuoted(name_);
            return "SELECT * FROM spec_rec WHERE " + condition;
        },
        found);
    if (found.empty())
        return RC_NOT_LOADED;
    const CSpecRec& rec = found.front();
    // The code is taken from the row, so a load by name also fills in kod_.
    kod_ = static_cast<std::int32_t>(rec.kod);
    fullName_ = rec.spec_fullname;
    name_ = rec.speciality;
    parentKod_ = rec.parent_id;
    return RC_OK;
}

// Parent code and extra are not written, so out keeps whatever it held in those fields.
int CJTSpeciality::getData(CSpecRec& out) const
{
    out.speciality = name_;
    out.spec_fullname = fullName_;
    out.kod = static_cast<std::uint32_t>(kod_);
    return RC_OK;
}

// kod_ is deliberately left alone: the object stays bound to the speciality it was made for.
int CJTSpeciality::setData(const CSpecRec& in)
{
    fullName_ = in.spec_fullname;
    name_ = in.speciality;
    parentKod_ = in.parent_id;
    extra_ = in.extra;
    return RC_OK;
}

// ---- statements ----

int loadSpecialitiesByQuery(const std::string& select, std::vector<CSpecRec>& out)
{
    // The statement is used exactly as given, so any text in it must already be quoted by the
    // caller.
    return loadSpecialities([&] { return select; }, out);
}

// Runs a statement that returns no rows; its result is whatever checkedCall returns.
int runStatement(const std::string& statement)
{
    return checkedCall([&] {
        execStatement(statement);
        return static_cast<int>(RC_OK);
    });
}

// ---- lists and look-ups ----

int loadAllSpecialities(std::vector<CSpecRec>& out)
{
    return loadSpecialitiesByQuery("SELECT * FROM spec_rec", out);
}

// A leaf is a speciality whose code is no row's parent_id. The move to the front runs even when
// the load failed, on whatever out then holds, and the load's result is returned unchanged.
int loadLeafSpecialities(bool leavesOnly, std::vector<CSpecRec>& out)
{
    std::string select = "SELECT * FROM spec_rec";
    if (leavesOnly)
        select += " WHERE spec_rec.kod NOT IN (SELECT spec_rec.parent_id FROM spec_rec)";
    select += " ORDER BY spec_rec.speciality ASC";
    const int rc = loadSpecialitiesByQuery(select, out);

    std::vector<std::string> words;
    splitBlank(appGlobals().mainSpecialities, words);
    // From the last word to the first, each found one to the front: the first named ends first.
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        // One record per word is moved. Example: a setting of "B A" over [A, B, C] first moves A
        // (giving [A, B, C]), then B (giving [B, A, C]).
        auto it = findSpecByName(out, *word);
        if (it == out.end())
            continue;
        CSpecRec rec = std::move(*it);
        out.erase(it);
        out.insert(out.begin(), std::move(rec));
    }
    return rc;
}

// Unlike the look-up by name, a database error is passed through as its own code rather than
// turned into RC_NOT_FOUND.
int findSpecialityByKod(int kod, CSpecRec& out)
{
    if (kod < 1)
        return RC_NOT_FOUND;
    std::vector<CSpecRec> found;
    const int rc = loadSpecialitiesByQuery("SELECT * FROM spec_rec WHERE spec_rec.kod = " + sqlNumber(kod), found);
    if (rc != RC_OK)
        return rc;
    if (found.empty())
        return RC_NOT_FOUND;
    out = found.front();
    return RC_OK;
}

// The loader's result is ignored, which is why a failed read also returns RC_NOT_FOUND.
int findSpecialityByName(const std::string& name, CSpecRec& out)
{
    if (name.empty())
        return RC_NOT_FOUND;
    std::vector<CSpecRec> found;
    loadSpecialities([&] { return "SELECT * FROM spec_rec WHERE spec_rec.speciality = " + sqlQuoted(name); },
                     found);
    if (found.empty())
        return RC_NOT_FOUND;
    out = found.front();
    return RC_OK;
}

// An empty name is still sent as a query. kod is 0 both when no row matches and after a failed
// read; only rc tells the two apart.
int findSpecialityKodByName(const std::string& name, unsigned& kod)
{
    std::vector<CSpecRec> found;
    const int rc = loadSpecialities(
        [&] { return "SELECT * FROM spec_rec WHERE spec_rec.speciality = " + sqlQuoted(name); }, found);
    kod = found.empty() ? 0 : found.front().kod;
    return rc;
}

// ---- changes ----

int insertSpeciality(const CSpecRec& rec)
{
    // kod stays 0 unless insertRow returns; the id it returns is narrowed to int.
    int kod = 0;
    checkedCall([&] {
        kod = static_cast<int>(insertRow(toInsertRow(rec), kSpecialityTable));
        return static_cast<int>(RC_OK);
    });
    return kod;
}

int updateSpeciality(const CSpecRec& rec)
{
    return checkedCall([&] {
        // The check comes first, so an unknown code returns RC_NOT_FOUND without an update being
        // sent; the update also clamps a negative parent to 0 through toInsertRow.
        if (selectRows<jt_speciality>(kSpecialityTable, " WHERE kod = " + sqlNumber(rec.kod)).empty())
            return static_cast<int>(RC_NOT_FOUND);
        updateRowByKey(toInsertRow(rec), kSpecialityTable, "kod", rec.kod);
        return static_cast<int>(RC_OK);
    });
}

// stored is read once, before the transaction, and is not extended as records are inserted.
// Matching therefore always compares against the rows as they were before the save.
int saveSpecialities(const std::vector<CSpecRec>& list)
{
    std::vector<CSpecRec> stored;
    const int rc = loadSpecialitiesByQuery("SELECT * FROM spec_rec", stored);
    // Without the stored list every record would look new and the whole tree would be inserted
    // a second time.
    if (rc != RC_OK)
        return rc;
    return guardedChecked([&] {
        CDbTransaction tx;
        for (const CSpecRec& rec : list) {
            const int one = saveOneSpeciality(rec, stored);
            if (one != RC_OK)
                return one;  // the scope rolls back what went before
        }
        tx.commit();
        return static_cast<int>(RC_OK);
    });
}

// The argument is unsigned, so the check rejects only 0.
int deleteSpeciality(unsigned kod)
{
    if (kod < 1)
        return RC_BAD_ARG;
    return runStatement("DELETE FROM spec_rec WHERE kod = " + sqlNumber(kod));
}

// ---- question lists ----

int loadSpecialitySectionIds(int kod, std::vector<int>& ids)
{
    // Appends each row's kod_vopros among the rows of kKnowledgeDomainTable whose kod_spec is kod;
    // ids is not cleared first.
    return checkedCall([&] {
        const auto rows = selectRows<knowledge_domain>(kKnowledgeDomainTable, " WHERE kod_spec = " + sqlNumber(kod));
        for (const knowledge_domain& row : rows)
            ids.push_back(static_cast<int>(row.kod_vopros));
        return static_cast<int>(RC_OK);
    });
}

namespace {

// The save of a speciality's list; asRead (sorted) when it must be the stored list still. A
// refusal puts the list it found into found (sorted), when given.
int replaceSpecialitySections(int kod, const std::vector<int>& ids, const std::vector<int>* asRead,
                              std::vector<int>* found = nullptr)
{
    DataCallScope scope;
    pingOrCheck();
    if (kod < 1)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        CDbTransaction tx;
        // FOR UPDATE locks the matching rows until commit, so a concurrent checked save of the
        // same list waits here. Both lists are sorted: read [3, 5] against stored rows 5 and 3
        // passes, while stored 3, 5 and 8 returns RC_NOT_ALLOWED before anything is deleted, with
        // found set to [3, 5, 8].
        if (asRead) {
            // the list as it is, locked until the commit
            std::vector<int> now;
            for (const mysqlpp::Row& row :
                 dbConnection()
                     .query("SELECT kod_vopros FROM listquest_rec WHERE kod_spec = " + sqlNumber(kod) + " FOR UPDATE")
                     .store())
                now.push_back(static_cast<int>(row[0]));
            std::sort(now.begin(), now.end());
            if (now != *asRead) {
                if (found)
                    *found = std::move(now);
                return static_cast<int>(RC_NOT_ALLOWED);
            }
        }
        // Delete and insert share the transaction, so a failed insert leaves the old list in
        // place; an empty ids only deletes.
        execStatement("DELETE FROM listquest_rec WHERE listquest_rec.kod_spec = " + sqlNumber(kod));
        if (!ids.empty()) {
            // The ids go in as signed numbers, so the server refuses a negative one instead of
            // storing it wrapped round.
            std::string insert = "INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES ";
            // A single multi-row insert: kod 4 with ids {7, 9} gives "(4,7),(4,9)".
            for (size_t i = 0; i < ids.size(); ++i) {
                if (i > 0)
                    insert += ",";
                insert += "(" + sqlNumber(kod) + "," + sqlNumber(ids[i]) + ")";
            }
            execStatement(insert);
        }
        tx.commit();
        return static_cast<int>(RC_OK);
    });
}

}  // namespace

int saveSpecialitySections(int kod, const std::vector<int>& ids)
{
    return replaceSpecialitySections(kod, ids, nullptr);
}

// asRead is taken by value and sorted here so that the caller's order does not matter; the new ids
// are stored in the order given.
int saveSpecialitySectionsAsRead(int kod, const std::vector<int>& ids, std::vector<int> asRead,
                                 std::vector<int>* found)
{
    std::sort(asRead.begin(), asRead.end());
    return replaceSpecialitySections(kod, ids, &asRead, found);
}

int loadBiletSpecialities(int ticketId, std::vector<CSpecRec>& out)
{
    // out is cleared even when the ticket id is refused or the read fails.
    out.clear();
    if (ticketId < 1)
        return RC_NOT_FOUND;

    std::set<unsigned> codes;
    const int rc = guardedChecked([&] {
        // The ticket's nodes and every node below them with the specialities that list them, by
        // ascending node, in one statement; the walk keeps distinct nodes, so a cycle ends it.
        std::set<unsigned> nodeCodes;
        unsigned node = 0;
        // Example: node 10 lists codes {1,2,3}, node 11 lists {2,3,4} and node 12 lists {3,5};
        // codes goes {1,2,3} to {2,3} to {3}. A node with no list rows never appears in the
        // stream, so it does not take part in the intersection.
        auto fold = [&codes, &nodeCodes] {
            if (nodeCodes.empty())
                return;
            if (codes.empty()) {
                codes = std::move(nodeCodes);
            } else {
                std::set<unsigned> common;
                std::set_intersection(codes.begin(), codes.end(), nodeCodes.begin(), nodeCodes.end(),
                                      std::inserter(common, common.end()));
                codes = std::move(common);
            }
            nodeCodes.clear();
        };
        streamRows(unboundedWalk("WITH RECURSIVE down AS (SELECT razdel_id AS id FROM bilet_razdel_rec WHERE bilet_id = " +
                       sqlNumber(ticketId) +
                       " UNION SELECT r.id FROM razdel_rec r JOIN down ON r.id_parent = down.id) "
                       "SELECT l.kod_vopros, l.kod_spec FROM listquest_rec l JOIN down ON l.kod_vopros = down.id "
                       "ORDER BY l.kod_vopros"),
                   [](const StreamColumns&) {},
                   [&](const StreamRow& row) {
                       const unsigned id = row.number<unsigned>(0);
                       // Ordering by kod_vopros keeps each node's rows together, so a change of id
                       // closes the previous node's set. node starts at 0, so at the first row
                       // fold finds nodeCodes empty and returns at once.
                       if (id != node)
                           fold();
                       node = id;
                       nodeCodes.insert(row.number<unsigned>(1));
                   });
        // Closes the last node's set, which no later id change would fold.
        fold();
        return static_cast<int>(RC_OK);
    });
    // When no node has a list, the result is RC_OK with an empty out.
    if (rc != RC_OK || codes.empty())
        return rc;

    // The codes come from a std::set, so they are distinct and ascending: {3, 7} gives "kod
    // IN(3,7);".
    std::string select = "SELECT * FROM spec_rec WHERE kod IN(";
    bool first = true;
    for (unsigned kod : codes) {
        if (!first)
            select += ",";
        select += sqlNumber(kod);
        first = false;
    }
    select += ");";
    return loadSpecialitiesByQuery(select, out);
}
