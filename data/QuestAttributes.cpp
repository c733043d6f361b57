/*
 * Keeps per-question attributes (complexity, criticality, conventionality, workplace character) in
 * critical_complexity_rec, and per-question help tags in help_rec. A record's flags say which
 * attributes it carries. On save, attributes it does not carry are taken from the stored row, or
 * from defaults when no row exists. Every write of attributes is a delete followed by an insert.
 * Section-wide replacements delete all rows of the node and rewrite them in one transaction. Reads
 * take the lowest stored id of a question when several rows exist.
 */
#include "data/QuestAttributes.h"

#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/Records.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/IndexHints.h"
#include "data/Speciality.h"

namespace {

std::string questionWhere(const CCriticalComplexityRec& rec)
{
    return " WHERE razdel_id = " + sqlNumber(rec.razdel_id) + " AND quest_num = " + sqlNumber(rec.quest_num) +
           " AND spec_id = " + sqlNumber(rec.spec_id);
}

// The record with the defaults in place of the attributes it does not carry.
CCriticalComplexityRec withDefaults(const CCriticalComplexityRec& rec)
{
    CCriticalComplexityRec copy = rec;
    // The defaults are complexity 1 and 0 for the other three attributes.
    if (!(rec.flags & kAttrComplexity))
        copy.complexity = 1;
    if (!(rec.flags & kAttrCritical))
        copy.is_critical = 0;
    if (!(rec.flags & kAttrConventionality))
        copy.conventionality = 0;
    if (!(rec.flags & kAttrWorkplaceCharacter))
        copy.workplace_character = 0;
    return copy;
}

// Replaces the stored row of the record's question and speciality; throws the library's
// exception. Run inside a transaction.
void storeRow(CCriticalComplexityRec rec)
{
    const std::string where = questionWhere(rec);
    // Only the first stored row, the one with the lowest idcritical_complexity, supplies the old
    // values. All rows of the question are then deleted.
    const auto stored = selectRows<quest_attributes>(kQuestAttributesTable, where + " ORDER BY idcritical_complexity");
    if (!stored.empty()) {
        execStatement("DELETE FROM critical_complexity_rec" + where);
        const quest_attributes& old = stored.front();
        // This runs after withDefaults in the callers, so an existing row's values override the
        // defaults for attributes the flags leave out.
        if (!(rec.flags & kAttrComplexity))
            rec.complexity = static_cast<std::int32_t>(old.complexity);
        if (!(rec.flags & kAttrCritical))
            rec.is_critical = static_cast<std::int32_t>(old.is_critical);
        if (!(rec.flags & kAttrConventionality))
            rec.conventionality = static_cast<std::int32_t>(old.conventionality);
        if (!(rec.flags & kAttrWorkplaceCharacter))
            rec.workplace_character = static_cast<std::int32_t>(old.workplace_character);
    }
    // Signed numbers go in as they are: the server refuses what its unsigned columns cannot hold
    // instead of storing a wrapped value.
    execStatement("INSERT INTO critical_complexity_rec (razdel_id, quest_num, spec_id, is_critical, complexity, "
                  "conventionality, workplace_character) VALUES (" +
                  sqlNumber(rec.razdel_id) + ", " + sqlNumber(rec.quest_num) + ", " + sqlNumber(rec.spec_id) + ", " +
                  sqlNumber(rec.is_critical) + ", " + sqlNumber(rec.complexity) + ", " + sqlNumber(rec.conventionality) + ", " +
                  sqlNumber(rec.workplace_character) + ")");
}

// The codes the record is stored for: its own, or every speciality's. ok is false when the
// specialities could not be read (the list is then empty).
std::vector<std::int32_t> targetSpecialities(const CCriticalComplexityRec& rec, bool& ok)
{
    ok = true;
    // Without kAttrEverySpeciality the record is stored under its own spec_id only.
    if (!(rec.flags & kAttrEverySpeciality))
        return {rec.spec_id};
    std::vector<CSpecRec> specialities;
    std::vector<std::int32_t> codes;
    if (loadAllSpecialities(specialities) != RC_OK) {
        ok = false;
        return codes;
    }
    for (const CSpecRec& s : specialities)
        codes.push_back(static_cast<std::int32_t>(s.kod));
    return codes;
}

// The node's rows by the node's index (a delete of one table takes no index hint; this form does):
// a walk of the table would lock every other node's rows too.
void deleteNodeAttributeRows(int nodeId)
{
    execStatement("DELETE c FROM critical_complexity_rec c" + forceIndex(dbindex::kAttributesOfQuestion) +
                  " WHERE c.razdel_id = " + sqlNumber(nodeId));
}

}  // namespace

int loadQuestAttributes(CCriticalComplexityRec& rec)
{
    return checkedCall([&] {
        const auto rows = selectRows<quest_attributes>(kQuestAttributesTable,
                                                       questionWhere(rec) + " ORDER BY idcritical_complexity");
        if (rows.empty())
            return int(RC_NOT_FOUND);
        const quest_attributes& row = rows.front();
        // Stored values outside the accepted ranges are read back as defaults: a complexity of 0
        // or 5 reads as 1, and an is_critical of 2 reads as 0.
        rec.complexity = (row.complexity == 0 || row.complexity > 3) ? 1 : static_cast<std::int32_t>(row.complexity);
        rec.is_critical = row.is_critical >= 2 ? 0 : static_cast<std::int32_t>(row.is_critical);
        rec.conventionality = static_cast<std::int32_t>(row.conventionality);
        rec.workplace_character = static_cast<std::int32_t>(row.workplace_character);
        rec.flags = kAttrAll;
        return int(RC_OK);
    });
}

// Unlike loadQuestAttributes, values are copied raw without range mapping, and rows are appended
// to the caller's list.
int loadSectionQuestAttributes(int nodeId, std::vector<CCriticalComplexityRec>& list)
{
    return checkedCall([&] {
        const auto rows = selectRows<quest_attributes>(kQuestAttributesTable,
                                                       forceIndex(dbindex::kAttributesOfQuestion) +
                                                           " WHERE razdel_id = " + sqlNumber(nodeId) +
                                                           " ORDER BY idcritical_complexity");
        if (rows.empty())
            return int(RC_NOT_FOUND);
        for (const quest_attributes& row : rows) {
            CCriticalComplexityRec rec;
            rec.razdel_id = static_cast<std::int32_t>(row.razdel_id);
            rec.quest_num = static_cast<std::int32_t>(row.quest_num);
            rec.spec_id = static_cast<std::int32_t>(row.spec_id);
            rec.complexity = static_cast<std::int32_t>(row.complexity);
            rec.is_critical = static_cast<std::int32_t>(row.is_critical);
            rec.conventionality = static_cast<std::int32_t>(row.conventionality);
            rec.workplace_character = static_cast<std::int32_t>(row.workplace_character);
            rec.flags = kAttrAll;
            list.push_back(rec);
        }
        return int(RC_OK);
    });
}

int saveQuestAttributesRow(const CCriticalComplexityRec& rec)
{
    return checkedCall([&] {
        CDbTransaction tx;
        storeRow(rec);
        tx.commit();
        return int(RC_OK);
    });
}

int saveQuestAttributes(const CCriticalComplexityRec& rec)
{
    CCriticalComplexityRec copy = withDefaults(rec);
    bool ok = true;
    int result = RC_OK;
    // An empty code list from a failed speciality read skips the loop, and the function returns
    // RC_DB_ERROR.
    for (std::int32_t code : targetSpecialities(rec, ok)) {
        copy.spec_id = code;
        const int rc = saveQuestAttributesRow(copy);  // each speciality by itself: one failure stops no other
        // result keeps the first failure's code, and later failures do not replace it.
        if (result == RC_OK)
            result = rc;
    }
    return ok ? result : int(RC_DB_ERROR);
}

void saveQuestAttributesList(const std::vector<CCriticalComplexityRec>& list)
{
    // Each record's return code is discarded.
    for (const CCriticalComplexityRec& rec : list)
        saveQuestAttributes(rec);
}

int deleteSectionQuestAttributes(int nodeId)
{
    return checkedCall([&] {
        deleteNodeAttributeRows(nodeId);
        return int(RC_OK);
    });
}

int replaceSectionQuestAttributes(const std::vector<CCriticalComplexityRec>& list, int nodeId)
{
    return checkedCall([&] {
        CDbTransaction tx;
        deleteNodeAttributeRows(nodeId);
        for (const CCriticalComplexityRec& rec : list) {
            CCriticalComplexityRec copy = withDefaults(rec);
            bool ok = true;
            const std::vector<std::int32_t> codes = targetSpecialities(rec, ok);
            // The exception leaves the lambda before commit, so the delete above and any inserts
            // so far are not committed.
            if (!ok)
                throw mysqlpp::BadQuery("the specialities could not be read");
            for (std::int32_t code : codes) {
                copy.spec_id = code;
                storeRow(copy);
            }
        }
        tx.commit();
        return int(RC_OK);
    });
}

int loadHelpTag(int nodeId, int questNum, std::string& tag)
{
    DataCallScope scope;
    pingOrCheck();
    // The arguments are checked only after the scope is opened and the ping is done.
    if (nodeId < 1 || questNum < 1)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        const auto rows = selectRows<context_help>(kContextHelpTable, forceIndex(dbindex::kHelpTagsOfQuestion) +
                                                                          " WHERE section_id = " + sqlNumber(nodeId) +
                                                                          " AND question_num = " + sqlNumber(questNum));
        // tag is left unchanged when the question has no row. That case still returns RC_OK.
        if (!rows.empty())
            tag = rows.front().help_tag;
        return int(RC_OK);
    });
}

int loadSectionHelpTags(int nodeId, std::map<int, std::string>& tags)
{
    if (nodeId < 1)
        return RC_BAD_ARG;
    return checkedCall([&] {
        streamRows("SELECT question_num, help_tag FROM help_rec" + forceIndex(dbindex::kHelpTagsOfQuestion) +
                       " WHERE section_id = " + sqlNumber(nodeId) + " ORDER BY question_num",
                   [](const StreamColumns&) {},
                   [&](const StreamRow& row) { tags.emplace(row.number<int>(0), row.string(1)); });
        return int(RC_OK);
    });
}

int saveHelpTag(int nodeId, int questNum, const std::string& tag)
{
    DataCallScope scope;
    pingOrCheck();
    if (nodeId < 1 || questNum < 1)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        const std::string where = " WHERE section_id = " + sqlNumber(nodeId) + " AND question_num = " + sqlNumber(questNum);
        // An existing row is updated in place, otherwise a new one is inserted. The check and the
        // write are not inside a transaction.
        if (!selectRows<context_help>(kContextHelpTable, where).empty()) {
            execStatement("UPDATE help_rec SET help_tag = " + sqlQuoted(tag) + where);
        } else {
            // a number the column cannot hold is refused by the server, not cut down to another question
            execStatement("INSERT INTO help_rec (section_id, question_num, help_tag) VALUES (" + sqlNumber(nodeId) +
                          ", " + sqlNumber(questNum) + ", " + sqlQuoted(tag) + ")");
        }
        return int(RC_OK);
    });
}

int replaceSectionHelpTags(int nodeId, const std::vector<std::string>& tags)
{
    if (nodeId < 1)
        return RC_BAD_ARG;
    return checkedCall([&] {
        CDbTransaction tx;
        execStatement("DELETE FROM help_rec WHERE section_id = " + sqlNumber(nodeId));
        // Tags are numbered by their position, so tags[0] becomes question 1, and an empty vector
        // just clears the section.
        for (std::size_t i = 0; i < tags.size(); ++i)
            execStatement("INSERT INTO help_rec (section_id, question_num, help_tag) VALUES (" + sqlNumber(nodeId) +
                          ", " + sqlNumber(int(i + 1)) + ", " + sqlQuoted(tags[i]) + ")");
        tx.commit();
        return int(RC_OK);
    });
}
