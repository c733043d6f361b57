/*
 * Keeps a ticket (a bilet_rec row) together with its section rows (bilet_razdel_rec) and random
 * sets (rand_info with members in rand_set), and offers free functions that list, find, copy and
 * delete tickets. Every read goes through readTickets, which turns the library's rows into
 * CBiletRec values. Multi-statement writes run inside a CDbTransaction that is committed only as
 * the last step, so any early return leaves nothing half-written. A CCard must get its id from
 * create or setId before save, the section writes or getInfo will work. Because questions point at
 * sections, sections are set aside while questions exist and are freed only together with the
 * questions.
 */
#include "data/Card.h"

#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/Section.h"
#include "data/Speciality.h"
#include "data/detail/RandomSetQuery.h"

#include <mysql++.h>

#include <map>
#include <set>

namespace {

// Copies one library row into a CBiletRec, narrowing the unsigned columns to int32; the simulator
// tinyint counts as true for any nonzero value.
CBiletRec toRecord(const card& row)
{
    CBiletRec rec;
    rec.card_name = row.card_name;
    rec.time_limit = static_cast<std::int32_t>(row.time_limit);
    rec.id = static_cast<std::int32_t>(row.id);
    rec.simulator = static_cast<signed char>(row.simulator) != 0;
    rec.spec_id = static_cast<std::int32_t>(row.spec_id);
    rec.speciality = row.speciality;
    rec.count_vopr = static_cast<std::int32_t>(row.count_vopr);
    rec.is_control_blt = static_cast<std::int32_t>(row.is_control_blt);
    return rec;
}

// Runs a select of bilet_rec rows (with or without the joined speciality name); throws the
// library's exception.
std::vector<CBiletRec> readTickets(const std::string& select)
{
    // The whole result is stored before any conversion, so an exception leaves the caller with no
    // records at all.
    std::vector<card> rows;
    mysqlpp::Query q = dbConnection().query(select);
    storeAllRows(q, rows);
    std::vector<CBiletRec> out;
    out.reserve(rows.size());
    for (const card& row : rows)
        out.push_back(toRecord(row));
    return out;
}

// True when the select gives at least one row; callers add LIMIT 1 so at most one row comes back.
bool anyRow(const std::string& select)
{
    return dbConnection().query(select).store().num_rows() > 0;
}

// The id is not part of the row: the database assigns it on insert, and the simulator flag is
// stored as 1 or 0.
new_card newCardRow(const CBiletRec& rec)
{
    return new_card(rec.card_name, static_cast<mysqlpp::sql_int_unsigned>(rec.time_limit),
                    static_cast<mysqlpp::sql_tinyint>(rec.simulator ? 1 : 0),
                    static_cast<mysqlpp::sql_int_unsigned>(rec.spec_id),
                    static_cast<mysqlpp::sql_int_unsigned>(rec.count_vopr),
                    static_cast<mysqlpp::sql_int_unsigned>(rec.is_control_blt));
}

// The stored question count of every section the ticket names, each row held until the end of
// the transaction: a section deleted meanwhile at another workstation gets no ticket row, and its
// deletion waits for this transaction and then finds the ticket's row. False when one is gone.
bool lockTicketSections(const CBiletSaveRec& data, std::map<std::int32_t, int>& questions)
{
    // The ids are collected in a set, so a section named twice counts once; for example, sections
    // {3, 3, 5} give ids {3, 5}, and if only 3 is found the sizes 1 and 2 differ and the result is
    // false.
    std::set<std::int32_t> ids;
    for (const auto& row : data.sections)
        ids.insert(row.first);
    // A ticket with no sections needs no lock and runs no query.
    if (ids.empty())
        return true;
    std::string list;
    for (std::int32_t id : ids)
        list += (list.empty() ? "" : ",") + sqlNumber(id);
    const mysqlpp::StoreQueryResult found =
        dbConnection().query("SELECT id, numb_vopr FROM razdel_rec WHERE id IN (" + list + ") LOCK IN SHARE MODE").store();
    for (const mysqlpp::Row& row : found)
        questions[static_cast<std::int32_t>(row["id"])] = static_cast<int>(row["numb_vopr"]);
    return questions.size() == ids.size();
}

// Writes all rows with one multi-row insert; the table name given to the first row is the one the
// insert uses.
void insertSectionRowsOf(int ticketId, const CardSectionRows& rows)
{
    if (rows.empty())
        return;
    std::vector<new_card_sections> list;
    list.reserve(rows.size());
    for (const auto& [section, selector] : rows)
        list.emplace_back(selector, static_cast<mysqlpp::sql_int_unsigned>(ticketId),
                          static_cast<mysqlpp::sql_int_unsigned>(section));
    list.front().instance_table(kCardSectionsTable);
    mysqlpp::Query q = dbConnection().query();
    q.insert(list.begin(), list.end());
    q.execute();
}

CardSectionRows readSectionRows(int ticketId)
{
    // Ordered by row id so the pairs of section id and selector come back in the order they were
    // inserted.
    CardSectionRows rows;
    for (const card_sections& row :
         selectRows<card_sections>(kCardSectionsTable, " WHERE bilet_id = " + sqlNumber(ticketId) + " ORDER BY id"))
        rows.emplace_back(static_cast<std::int32_t>(row.razdel_id), row.vopr);
    return rows;
}

// " AND spec_id = n" when the copy's scope is one speciality.
std::string specScope(int specId)
{
    // A specId of 0 leaves the scope at every speciality.
    return specId != 0 ? " AND spec_id = " + sqlNumber(specId) : std::string();
}

// makeUniqueBiletCopyName with its failure: 0, 20 without a connection, 10 on a database error.
int uniqueCopyName(const std::string& name, int specId, std::string& out)
{
    // Without a connection nothing is queried and out stays unchanged.
    if (!dbConnection().ping())
        return RC_NO_CONNECTION;
    std::string base = name;
    std::string open = "(";
    std::string close = ")";
    // For an empty name the language's default text becomes the base, at first without brackets
    // around its number.
    if (name.empty()) {
        // the language's default name takes its number without brackets
        base = dataHooks().loadLangString(189);
        open.clear();
        close.clear();
    }
    return guardedQuick([&] {
        const std::string scope = specScope(specId);
        const mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT id FROM bilet_rec WHERE card_name LIKE " + sqlQuoted(sqlLikeEscaped(base) + "(%)") +
                       scope)
                .store();
        // The first candidate number is one more than the count of bracketed copies; for example,
        // with "Test(1)" and "Test(2)" present, n is 3 and "Test(3)" is tried first.
        long long n = static_cast<long long>(r.num_rows()) + 1;
        // When no bracketed copy exists, the brackets come back even for the default name, so the
        // first copy is always base(1).
        if (r.num_rows() == 0) {
            open = "(";
            close = ")";
        }
        // The count misses gaps in the numbers (and never counts the unbracketed names), so the
        // first candidate may be taken: go on until no ticket in the scope bears the name.
        std::string candidate = base + open + sqlNumber(n) + close;
        // Each taken candidate raises n by one: if "Test(3)" exists, "Test(4)" is tried next, and
        // so on.
        while (anyRow("SELECT id FROM bilet_rec WHERE card_name = " + sqlQuoted(candidate) + scope + " LIMIT 1"))
            candidate = base + open + sqlNumber(++n) + close;
        out = candidate;
        return int(RC_OK);
    });
}

}  // namespace

// ---- CCard: storage ----

CCard::CCard() = default;

CCard::~CCard()
{
    // questions point at sections: they go first
    clearQuestObjects();
}

int CCard::create(const CBiletRec& rec)
{
    // The state is set before any check, so it holds even when the call fails.
    editState_ = kCardCreated;
    DataCallScope scope;
    pingOrCheck();
    // This check comes before any member is set, so a bad speciality leaves the header members
    // unchanged.
    if (rec.spec_id < 1)
        return RC_BAD_ARG;
    spec_id_ = rec.spec_id;
    count_vopr_ = rec.count_vopr;
    card_name_ = rec.card_name;
    simulator_ = rec.simulator;
    time_limit_ = rec.time_limit;
    is_control_blt_ = rec.is_control_blt;
    return guardedChecked([&] {
        // The members already hold the new values; a failed insert leaves id_ as it was.
        id_ = static_cast<std::int32_t>(insertRow(newCardRow(rec), kCardTable));
        CSpecRec spec;
        // A failed speciality lookup leaves speciality_ empty and does not fail the create.
        if (findSpecialityByKod(spec_id_, spec) == RC_OK)
            speciality_ = spec.speciality;
        return int(RC_OK);
    });
}

int CCard::setId(int id)
{
    // The state is set even for a rejected id; id_ changes only on success.
    editState_ = kCardStored;
    if (id <= 0)
        return RC_BAD_ARG;
    // a header the link failed to read is no unknown ticket
    if (const int rc = loadHeader(id); rc == RC_DB_ERROR || rc == RC_NO_CONNECTION)
        return rc;
    else if (rc != RC_OK)
        return RC_UNKNOWN_TICKET;
    id_ = id;
    return RC_OK;
}

int CCard::loadHeader(int id)
{
    std::vector<CBiletRec> found;
    // An inner join with spec_rec, so a ticket whose speciality row is missing reads as not
    // loaded.
    if (const int rc = loadByQuery(
            "SELECT m.*, s.speciality FROM bilet_rec m, spec_rec s WHERE m.spec_id = s.kod AND m.id = " + sqlNumber(id), found);
        rc != RC_OK)
        return rc;
    if (found.empty())
        return RC_NOT_LOADED;
    const CBiletRec& rec = found.front();
    card_name_ = rec.card_name;
    count_vopr_ = rec.count_vopr;
    time_limit_ = rec.time_limit;
    spec_id_ = rec.spec_id;
    simulator_ = rec.simulator;
    speciality_ = rec.speciality;
    is_control_blt_ = rec.is_control_blt;
    return RC_OK;
}

int CCard::getInfo(CBiletRec& rec) const
{
    // A card gives no info until create or setId has given it a positive id.
    if (id_ <= 0)
        return RC_NOT_LOADED;
    rec.id = id_;
    rec.card_name = card_name_;
    rec.count_vopr = count_vopr_;
    rec.spec_id = spec_id_;
    rec.time_limit = time_limit_;
    rec.simulator = simulator_;
    rec.speciality = speciality_;
    rec.is_control_blt = is_control_blt_;
    return RC_OK;
}

void CCard::writeHeaderRow()
{
    // Only these four columns change; spec_id and simulator stay as created.
    execStatement("UPDATE bilet_rec SET count_vopr = " + sqlNumber(count_vopr_) + ", card_name = " + sqlQuoted(card_name_) +
                  ", time_limit = " + sqlNumber(time_limit_) + ", is_control_blt = " + sqlNumber(is_control_blt_) +
                  " WHERE id = " + sqlNumber(id_));
}

int CCard::writeRandomSetRows(const std::vector<CRandomSetRec>& infos)
{
    // All random sets of the ticket are replaced. A section id below 1 stops the loop with earlier
    // rows already written, and both callers then return before commit, so the transaction rolls
    // them back.
    deleteRandomSetRows(id_);
    for (const CRandomSetRec& info : infos) {
        if (info.sectionId < 1)
            return RC_BAD_ARG;
        // The new set's id links each member row to its set.
        const int setId = insertRandomSetRow(id_, info.sectionId, info.quest_num);
        for (std::int32_t member : info.members)
            insertRandomSetMemberRow(setId, member);
    }
    return RC_OK;
}

void CCard::writeSectionRows(const CardSectionRows& rows)
{
    // The old section rows are deleted before the new ones go in, so the ticket ends up with
    // exactly the rows given.
    execStatement("DELETE FROM bilet_razdel_rec WHERE bilet_razdel_rec.bilet_id = " + sqlNumber(id_));
    insertSectionRowsOf(id_, rows);
}

int CCard::save(const CBiletSaveRec& data)
{
    // The members take the new values before any check, so they keep them even when the save
    // fails.
    is_control_blt_ = data.is_control_blt;
    card_name_ = data.card_name;
    count_vopr_ = data.count_vopr;
    time_limit_ = data.time_limit;
    editState_ = kCardStored;
    if (id_ < 1)
        return RC_NOT_LOADED;
    return checkedCall([&] {
        CDbTransaction transaction;
        // a ticket deleted meanwhile gets no child rows
        if (!lockRowById("bilet_rec", "id", id_))
            return int(RC_NOT_FOUND);
        std::map<std::int32_t, int> questions;
        if (!lockTicketSections(data, questions))
            return int(RC_CARD_SECTION_GONE);
        // the count stored beside the rows is what they ask, whatever the window counted
        if (!data.is_control_blt)
            count_vopr_ = questionsAskedBy(data.sections, questions);
        writeHeaderRow();
        // Drops the held random sets and sections, which would no longer match the rows being
        // written.
        clearRandomSets();
        const int rc = writeRandomSetRows(data.randomSets);
        if (rc != RC_OK)
            return rc;  // the transaction rolls back
        clearSections();
        writeSectionRows(data.sections);
        transaction.commit();
        return int(RC_OK);
    });
}

int CCard::updateHeader()
{
    if (id_ < 1)
        return RC_NOT_LOADED;
    return checkedCall([&] {
        CDbTransaction transaction;
        // Writes only the header, under the same row lock that save takes, so a ticket deleted
        // meanwhile gives RC_NOT_FOUND.
        if (!lockRowById("bilet_rec", "id", id_))
            return int(RC_NOT_FOUND);
        writeHeaderRow();
        transaction.commit();
        return int(RC_OK);
    });
}

int CCard::replaceRandomSets(const std::vector<CRandomSetRec>& infos)
{
    // The held sets are dropped even when the id check fails; unlike the other writers, this one
    // answers RC_BAD_ARG for a missing id.
    clearRandomSets();
    DataCallScope scope;
    pingOrCheck();
    if (id_ <= 0)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        CDbTransaction transaction;
        const int rc = writeRandomSetRows(infos);
        if (rc != RC_OK)
            return rc;
        transaction.commit();
        return int(RC_OK);
    });
}

int CCard::saveSections(const CardSectionRows& rows)
{
    // The held sections are dropped before the id check, so this happens even when the call fails.
    clearSections();
    if (id_ < 1)
        return RC_NOT_LOADED;
    return checkedCall([&] {
        CDbTransaction transaction;
        writeSectionRows(rows);
        transaction.commit();
        return int(RC_OK);
    });
}

int CCard::deleteSectionRows()
{
    if (id_ < 1)
        return RC_NOT_LOADED;
    return checkedCall([&] {
        // A single statement, so no transaction is opened.
        execStatement("DELETE FROM bilet_razdel_rec WHERE bilet_razdel_rec.bilet_id = " + sqlNumber(id_));
        return int(RC_OK);
    });
}

// Appends rows without deleting old ones; an empty list returns RC_OK without touching the
// database.
int CCard::insertSectionRows(const CardSectionRows& rows)
{
    if (id_ < 1)
        return RC_NOT_LOADED;
    if (rows.empty())
        return RC_OK;
    return checkedCall([&] {
        insertSectionRowsOf(id_, rows);
        return int(RC_OK);
    });
}

CQuestion* CCard::findQuestion(int sectionId, int questNum) const
{
    CQuestion* found = nullptr;
    // Scans every question and reads its info to compare section id and number; null when nothing
    // matches.
    for (const auto& question : questions_) {
        CQuestionRec rec;
        question->getInfo(rec);
        if (rec.sectionId == sectionId && rec.questNum == questNum)
            found = question.get();  // the last match wins
    }
    return found;
}

int CCard::getSectionInfos(std::vector<CRazdelRec>& out)
{
    // The result of loadSections is replaced by each section's getInfo, so the last section
    // decides the code; it stands alone only when there are no sections. Records are appended to
    // out, which is not cleared.
    int result = loadSections();
    for (const auto& entry : sections_) {
        CRazdelRec rec;
        result = entry.second->getInfo(rec);
        if (result == RC_OK)
            out.push_back(std::move(rec));
    }
    return result;
}

int CCard::getRandomSetInfos(std::vector<CRandomSetRec>& out)
{
    // A failed load returns at once; otherwise sets whose getInfo fails are skipped, and the last
    // set's code is returned.
    const int rc = loadRandomSets();
    if (rc != RC_OK)
        return rc;
    int result = RC_OK;
    for (const auto& entry : randomSets_) {
        CRandomSetRec rec;
        result = entry.second->getInfo(rec);
        if (result == RC_OK)
            out.push_back(std::move(rec));
    }
    return result;
}

int CCard::clearAll()
{
    // Questions go first: clearSections then finds none and frees the sections outright instead of
    // setting them aside.
    clearQuestObjects();
    clearSections();
    clearRandomSets();
    return RC_OK;
}

void CCard::clearQuestObjects()
{
    questions_.clear();
    // Retired sections are freed only here, after the questions that may still point at them.
    retiredSections_.clear();
}

void CCard::clearSections()
{
    // While questions exist, the sections move to retiredSections_ so the questions' pointers stay
    // valid until clearQuestObjects.
    if (!questions_.empty())
        for (auto& entry : sections_)
            retiredSections_.push_back(std::move(entry.second));
    sections_.clear();
}

void CCard::clearRandomSets()
{
    randomSets_.clear();
}

CSection* CCard::findSection(int sectionId) const
{
    // Returns the first entry with that section id, or null when there is none.
    for (const auto& entry : sections_)
        if (entry.first == sectionId)
            return entry.second.get();
    return nullptr;
}

int CCard::loadByQuery(const std::string& select, std::vector<CBiletRec>& out)
{
    // Appends to out; since readTickets throws before returning, a failure adds nothing.
    return checkedCall([&] {
        for (CBiletRec& rec : readTickets(select))
            out.push_back(std::move(rec));
        return int(RC_OK);
    });
}

// ---- free functions over bilet_rec and bilet_razdel_rec ----

int loadBilets(int specId, int flags, int order, std::vector<CBiletRec>& out)
{
    // Returns only simulator tickets or only the others, depending on kListSimulator.
    out.clear();
    std::string select =
        "SELECT bilet_rec.*, spec_rec.speciality FROM bilet_rec, spec_rec WHERE bilet_rec.spec_id = spec_rec.kod";
    select += " AND bilet_rec.simulator = " + sqlNumber((flags & kListSimulator) ? 1 : 0);
    if (specId > 0)
        select += " AND bilet_rec.spec_id = " + sqlNumber(specId);
    if (flags & kListNoControl)
        select += " AND bilet_rec.is_control_blt = 0";
    // Callers without kListInstructor never see tickets whose name starts with "##".
    if (!(flags & kListInstructor))
        select += " AND bilet_rec.card_name NOT LIKE '##%'";
    // An unknown order falls back to name ascending.
    switch (order) {
    case kSortBySpeciality:
        select += " ORDER BY spec_rec.speciality ASC";
        break;
    case kSortByTimeLimit:
        select += " ORDER BY bilet_rec.time_limit ASC";
        break;
    case kSortByQuestionCount:
        select += " ORDER BY bilet_rec.count_vopr ASC";
        break;
    case kSortBySpecialityDesc:
        select += " ORDER BY spec_rec.speciality DESC";
        break;
    case kSortByNameDesc:
        select += " ORDER BY bilet_rec.card_name DESC";
        break;
    case kSortByTimeLimitDesc:
        select += " ORDER BY bilet_rec.time_limit DESC";
        break;
    case kSortByQuestionCountDesc:
        select += " ORDER BY bilet_rec.count_vopr DESC";
        break;
    default:
        select += " ORDER BY bilet_rec.card_name ASC";
        break;
    }
    select += ", bilet_rec.id ASC";  // ties in a fixed order
    return CCard::loadByQuery(select, out);
}

int findBiletByName(const std::string& name, CBiletRec& rec)
{
    // An empty name answers RC_NOT_FOUND without a query. No match gives RC_OK with rec left
    // unchanged; among several matches the lowest id wins.
    if (name.empty())
        return RC_NOT_FOUND;
    return checkedCall([&] {
        const std::vector<CBiletRec> found =
            readTickets("SELECT * FROM bilet_rec WHERE card_name = " + sqlQuoted(name) + " ORDER BY id LIMIT 1");
        if (!found.empty())
            rec = found.front();
        return int(RC_OK);
    });
}

int loadBiletById(int id, CBiletRec& rec)
{
    // No such ticket also gives RC_OK with rec unchanged; copyBilet tells that case by rec.id
    // staying at or below zero.
    if (id <= 0)
        return RC_NOT_FOUND;
    return checkedCall([&] {
        const std::vector<CBiletRec> found = readTickets("SELECT * FROM bilet_rec WHERE bilet_rec.id = " + sqlNumber(id));
        if (!found.empty())
            rec = found.front();
        return int(RC_OK);
    });
}

// A name counts as free only when the read succeeded and found no ticket with it in that
// speciality.
bool isBiletNameFree(const std::string& name, int specId)
{
    bool taken = true;  // a failed read must not offer a name that may be taken
    checkedCall([&] {
        taken = anyRow("SELECT id FROM bilet_rec WHERE card_name = " + sqlQuoted(name) +
                       " AND spec_id = " + sqlNumber(specId) + " LIMIT 1");
        return int(RC_OK);
    });
    return !taken;
}

int findBiletIdByNameAndSpec(const std::string& name, int specId)
{
    // Stays -1 both when nothing matches and when the read fails; otherwise the lowest matching
    // id.
    int id = -1;
    checkedCall([&] {
        const mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT id FROM bilet_rec WHERE card_name = " + sqlQuoted(name) + " AND spec_id = " +
                       sqlNumber(specId) + " ORDER BY id LIMIT 1")
                .store();
        if (r.num_rows() > 0)
            id = static_cast<int>(r[0][0]);
        return int(RC_OK);
    });
    return id;
}

// True when the speciality has a ticket, and also when the read fails.
bool hasBiletsOfSpeciality(int specId)
{
    bool found = false;
    const int rc = checkedCall([&] {
        found = anyRow("SELECT id FROM bilet_rec WHERE bilet_rec.spec_id = " + sqlNumber(specId) + " LIMIT 1");
        return int(RC_OK);
    });
    // not known: the speciality must not go
    return rc != RC_OK || found;
}

// Unlike the checks around it, a failed read here gives false.
bool hasBiletsWithSection(int specId, int sectionId)
{
    bool found = false;
    checkedCall([&] {
        found = anyRow("SELECT a.id FROM bilet_rec a WHERE a.spec_id = " + sqlNumber(specId) +
                       " AND a.id IN (SELECT bilet_id FROM bilet_razdel_rec WHERE razdel_id = " + sqlNumber(sectionId) +
                       ") LIMIT 1");
        return int(RC_OK);
    });
    return found;
}

bool hasBiletResults(int ticketId)
{
    // Only results not marked deleted count as holding the ticket.
    bool found = true;  // a failed read keeps the ticket
    guardedQuick([&] {
        found = anyRow("SELECT id FROM kontr_rec WHERE is_deleted = 0 AND bilet_id = " + sqlNumber(ticketId) + " LIMIT 1");
        return int(RC_OK);
    });
    return found;
}

// Returns 1 or 0, or RC_NO_CONNECTION for any failure, so callers must tell the error code apart
// from 1.
int isSectionUsedByBilets(int sectionId)
{
    bool used = false;
    // rows of deleted tickets stay behind and must not hold the section for ever
    const int rc = quickCall([&] {
        used = anyRow("SELECT r.id FROM bilet_razdel_rec r, bilet_rec b WHERE b.id = r.bilet_id AND r.razdel_id = " +
                      sqlNumber(sectionId) + " LIMIT 1");
        return int(RC_OK);
    });
    if (rc != RC_OK)
        return RC_NO_CONNECTION;
    return used ? 1 : 0;
}

int loadBiletSections(int ticketId, CardSectionRows& rows)
{
    // Appends to rows in row-id order, without clearing them first.
    return quickCall([&] {
        for (auto& row : readSectionRows(ticketId))
            rows.push_back(std::move(row));
        return int(RC_OK);
    });
}

int loadBiletSpeciality(int ticketId, std::vector<CSpecRec>& out)
{
    // Only kod and spec_fullname are copied; the result is the number of records appended, or
    // RC_NO_CONNECTION.
    const int rc = quickCall([&] {
        std::vector<jt_speciality> rows;
        mysqlpp::Query q =
            dbConnection().query("SELECT a.* FROM spec_rec a, bilet_rec b WHERE a.kod = b.spec_id AND b.id = " +
                                 sqlNumber(ticketId));
        storeAllRows(q, rows);
        for (const jt_speciality& row : rows) {
            CSpecRec rec;
            rec.kod = row.kod;
            rec.spec_fullname = row.spec_fullname;
            out.push_back(std::move(rec));
        }
        return int(RC_OK);
    });
    if (rc != RC_OK)
        return RC_NO_CONNECTION;
    return static_cast<int>(out.size());
}

int insertBilet(const CBiletRec& rec, int& newId)
{
    // newId stays -1 unless the insert succeeded.
    newId = -1;
    return quickCall([&] {
        newId = static_cast<int>(insertRow(newCardRow(rec), kCardTable));
        return int(RC_OK);
    });
}

int insertBiletSection(int ticketId, int sectionId, const std::string& selector)
{
    return quickCall([&] {
        insertRow(new_card_sections(selector, static_cast<mysqlpp::sql_int_unsigned>(ticketId),
                                    static_cast<mysqlpp::sql_int_unsigned>(sectionId)),
                  kCardSectionsTable);
        return int(RC_OK);
    });
}

int deleteBilet(int ticketId)
{
    // The connection is checked before the argument.
    if (!dbConnection().ping())
        return RC_NO_CONNECTION;
    if (ticketId < 1)
        return RC_BAD_ARG;
    return guardedQuick([&] {
        // the ticket and everything that names it, or nothing: no row may point at a gone ticket
        const std::string id = sqlNumber(ticketId);
        CDbTransaction transaction;
        // The members of the ticket's sets are deleted through their join before rand_info loses
        // the rows that link them; kontr_rec rows are not touched here.
        execStatement("DELETE s FROM rand_set s JOIN rand_info i ON s.set_id = i.inf_id WHERE i.card_id = " + id);
        execStatement("DELETE FROM rand_info WHERE card_id = " + id);
        execStatement("DELETE FROM tickets_kit_rec WHERE bilet_id = " + id);
        execStatement("DELETE FROM bilet_razdel_rec WHERE bilet_id = " + id);
        execStatement("DELETE FROM bilet_rec WHERE id = " + id);
        transaction.commit();
        return int(RC_OK);
    });
}

int deleteRowsOfGoneTickets()
{
    // Removes the child rows of tickets that no longer exist, all in one transaction.
    return quickCall([&] {
        CDbTransaction transaction;
        execStatement("DELETE r FROM bilet_razdel_rec r LEFT JOIN bilet_rec b ON b.id = r.bilet_id WHERE b.id IS NULL");
        execStatement("DELETE m FROM tickets_kit_rec m LEFT JOIN bilet_rec b ON b.id = m.bilet_id WHERE b.id IS NULL");
        execStatement("DELETE i FROM rand_info i LEFT JOIN bilet_rec b ON b.id = i.card_id WHERE b.id IS NULL");
        // also the members of sets that a ticket's save replaced
        execStatement("DELETE s FROM rand_set s LEFT JOIN rand_info i ON i.inf_id = s.set_id WHERE i.inf_id IS NULL");
        transaction.commit();
        return int(RC_OK);
    });
}

std::string makeUniqueBiletCopyName(const std::string& name, int specId)
{
    // Any failure gives an empty string.
    std::string out;
    uniqueCopyName(name, specId, out);
    return out;
}

// Copies the header and section rows into the target speciality. Random sets are not copied, and
// the new id is not returned.
int copyBilet(int ticketId, int targetSpecId)
{
    CBiletRec rec;
    int rc = loadBiletById(ticketId, rec);
    if (rc != RC_OK)
        return rc;
    if (rec.id <= 0)
        return RC_NOT_FOUND;  // no such ticket: nothing to copy
    rec.spec_id = targetSpecId;
    // The name stays when it is free in the target speciality; otherwise a numbered copy name is
    // used, for example "Test(3)".
    if (!isBiletNameFree(rec.card_name, targetSpecId)) {
        std::string name;
        rc = uniqueCopyName(rec.card_name, targetSpecId, name);
        if (rc != RC_OK)
            return rc;
        rec.card_name = name;
    }
    return quickCall([&] {
        CDbTransaction transaction;
        const int newId = static_cast<int>(insertRow(newCardRow(rec), kCardTable));
        // The source's section rows are read inside the transaction and written under the new
        // ticket's id.
        insertSectionRowsOf(newId, readSectionRows(ticketId));
        transaction.commit();
        return int(RC_OK);
    });
}
