#include "data/Section.h"

#include "data/Answer.h"
#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/IndexHints.h"
#include "data/detail/SectionQuery.h"
#include "platform/core/TextFormat.h"

#include <mysql++.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

// How many nodes the last read of the whole bank gave: the next such read makes room for them at
// once. A list grown row by row moves every record made so far several times over and touches
// fresh memory each time, which costs more than reading the rows.
std::atomic<std::size_t> g_bankNodes{0};

// Reads the rows of a select on razdel_rec straight into records, in result order, room made for
// expected more; throws the library's exception.
void readSections(const std::string& select, std::vector<CRazdelRec>& list, std::size_t expected = 0)
{
    // a little over, so a bank grown by a few nodes since is not moved at its end
    if (expected > 0)
        list.reserve(list.size() + expected + expected / 8 + 16);
    int razdel, id, parent, file, level, count, situation, uuid, parentUuid;
    streamRows(
        select,
        [&](const StreamColumns& column) {
            razdel = column("razdel");
            id = column("id");
            parent = column("id_parent");
            file = column("file");
            level = column("tree_lvl");
            count = column("numb_vopr");
            situation = column("situation");
            uuid = column("sec_uuid");
            parentUuid = column("sec_parent_uuid");
        },
        [&](const StreamRow& row) {
            CRazdelRec& rec = list.emplace_back();
            rec.razdel = row.text(razdel);
            rec.id = static_cast<std::int32_t>(row.number<std::uint32_t>(id));
            rec.id_parent = row.number<std::int32_t>(parent);
            rec.file = row.text(file);
            rec.tree_lvl = row.number<signed char>(level);
            rec.numb_vopr = row.number<std::int16_t>(count);
            rec.situation = row.number<signed char>(situation) != 0;
            rec.sec_uuid = row.text(uuid);
            rec.sec_parent_uuid = row.text(parentUuid);
        });
}

const char kNoUuid[] = "0";

void insertTrack(const std::string& oldUuid, const std::string& newUuid)
{
    insertRow(uuid_track(oldUuid, newUuid), kUuidTrackTable);
}

bool hasTrackFor(const std::string& uuid)
{
    return !selectRows<uuid_track>(kUuidTrackTable, " WHERE new_uuid = " + sqlQuoted(uuid)).empty();
}

// Sorted, without duplicates.
void normalise(std::vector<std::int32_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Every node reachable upwards from ids, the ids included, by id: one statement however deep the
// tree. The walk keeps distinct nodes only, so a cycle in the parent chain ends it.
std::map<std::int32_t, CRazdelRec> readAncestors(const std::vector<std::int32_t>& ids)
{
    std::string list;
    for (std::int32_t id : ids)
        list += (list.empty() ? "" : ",") + sqlNumber(id);
    std::vector<CRazdelRec> rows;
    readSections(unboundedWalk("WITH RECURSIVE up AS (SELECT id, id_parent FROM razdel_rec WHERE id IN (" + list +
                     ") UNION SELECT r.id, r.id_parent FROM razdel_rec r JOIN up ON r.id = up.id_parent) "
                     "SELECT razdel_rec.* FROM razdel_rec JOIN up USING (id)"),
                 rows);
    std::map<std::int32_t, CRazdelRec> byId;
    for (CRazdelRec& rec : rows)
        byId.emplace(rec.id, std::move(rec));
    return byId;
}

// Appends every ancestor of the nodes in list, level by level, each level in ascending id order.
// The ancestors are read at once and walked here.
int completeParents(std::vector<CRazdelRec>& list)
{
    if (list.empty())
        return RC_EMPTY;
    std::vector<std::int32_t> level;
    for (const CRazdelRec& rec : list)
        if (rec.id_parent != -1)
            level.push_back(rec.id_parent);
    normalise(level);

    std::map<std::int32_t, CRazdelRec> nodes;
    if (!level.empty()) {
        // A failed read appends nothing, as a node that cannot be read is skipped.
        guardedQuick([&] {
            nodes = readAncestors(level);
            return int(RC_OK);
        });
    }
    std::vector<std::int32_t> visited;
    while (!level.empty()) {
        std::vector<std::int32_t> next;
        for (std::int32_t id : level) {
            visited.push_back(id);
            // An id that names no node (an orphan's deleted parent) is skipped, so no empty
            // record reaches the list.
            const auto found = nodes.find(id);
            if (id <= 0 || found == nodes.end())
                continue;
            CRazdelRec rec = found->second;
            if (rec.id_parent != -1 && std::find(visited.begin(), visited.end(), rec.id_parent) == visited.end())
                next.push_back(rec.id_parent);
            list.push_back(std::move(rec));
        }
        normalise(next);
        level = std::move(next);
    }
    return RC_OK;
}

// Situation, plus 2 for a node that is some listed node's parent. The ids are a bank's, dense
// from 1: a flag per id up to the largest is one pass over the list, not a sort.
void computeNodeKinds(std::vector<CRazdelRec>& list)
{
    std::int32_t largest = 0;
    for (const CRazdelRec& rec : list)
        largest = std::max(largest, rec.id);
    const bool dense = largest >= 0 && static_cast<std::size_t>(largest) <= 4 * list.size() + 64;
    std::vector<bool> isParent;
    std::vector<std::int32_t> parents;
    if (dense) {
        isParent.assign(static_cast<std::size_t>(largest) + 1, false);
        for (const CRazdelRec& rec : list)
            if (rec.id_parent >= 0 && rec.id_parent <= largest)
                isParent[static_cast<std::size_t>(rec.id_parent)] = true;
    } else {
        for (const CRazdelRec& rec : list)
            parents.push_back(rec.id_parent);
        normalise(parents);
    }
    for (CRazdelRec& rec : list) {
        const bool hasChildren = dense ? rec.id >= 0 && isParent[static_cast<std::size_t>(rec.id)]
                                       : std::binary_search(parents.begin(), parents.end(), rec.id);
        rec.nodeKind = (rec.situation ? 1 : 0) + (hasChildren ? 2 : 0);
    }
}

// The node's identifier as stored, or nothing when no node has the id.
bool readUuid(int id, std::string& uuid)
{
    const mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT sec_uuid FROM razdel_rec WHERE id = " + sqlNumber(id)).store();
    if (r.num_rows() == 0)
        return false;
    uuid.assign(r[0][0].data(), r[0][0].length());
    return true;
}

}  // namespace

// ---- razdel_rec ----

int loadSections(const std::string& select, std::vector<CRazdelRec>& list)
{
    return quickCall([&] {
        readSections(select, list);
        return static_cast<int>(RC_OK);
    });
}

namespace {

// Nodes of the whole bank, or a part of it chosen by a condition on the row: room made for the
// bank's size as last read.
int loadBankNodes(const std::string& select, bool whole, std::vector<CRazdelRec>& list)
{
    return quickCall([&] {
        const std::size_t before = list.size();
        readSections(select, list, g_bankNodes);
        if (whole)
            g_bankNodes = list.size() - before;
        return static_cast<int>(RC_OK);
    });
}

// Whether every one of the nodes is stored, each held by a shared lock to the end of the
// transaction: a delete of one waits for it and then finds what was stored under it.
bool sectionsHeld(const std::set<std::int32_t>& ids)
{
    std::string list;
    for (std::int32_t id : ids)
        list += (list.empty() ? "" : ",") + sqlNumber(id);
    return dbConnection()
               .query("SELECT id FROM razdel_rec WHERE id IN (" + list + ") LOCK IN SHARE MODE")
               .store()
               .num_rows() == ids.size();
}

}  // namespace

int loadSectionList(int type, std::vector<CRazdelRec>& list)
{
    std::string select = "SELECT * FROM razdel_rec";
    if (type == kSectionListSimulator)
        select += " WHERE situation = 1 OR (situation = 0 AND numb_vopr = 0 )";
    else if (type == kSectionListOrdinary)
        select += " WHERE situation = 0";
    return loadBankNodes(select, type != kSectionListSimulator && type != kSectionListOrdinary, list);
}

int loadSectionById(int id, CRazdelRec& rec)
{
    if (id < 1)
        return RC_BAD_ARG;
    std::vector<CRazdelRec> found;
    const int rc = loadSections("SELECT * FROM razdel_rec WHERE id = " + sqlNumber(id), found);
    if (!found.empty())
        rec = found.front();
    return rc;
}

int loadSectionSubtree(int id, std::set<int>& ids)
{
    ids.insert(id);
    return quickCall([&] {
        // One statement whatever the size of the subtree; the walk keeps distinct nodes only, so
        // a damaged tree with a cycle ends. Each step goes from the nodes found to their children
        // by the parent index: the other way round it reads the whole index at every step.
        const std::string byParent = forceIndex(dbindex::kNodesOfParent);
        streamRows(
            unboundedWalk("WITH RECURSIVE down AS (SELECT id FROM razdel_rec" + byParent + " WHERE id_parent = " +
                          sqlNumber(id) + " UNION SELECT r.id FROM down STRAIGHT_JOIN razdel_rec r" + byParent +
                          " ON r.id_parent = down.id) SELECT id FROM down"),
            [](const StreamColumns&) {}, [&](const StreamRow& row) { ids.insert(row.number<int>(0)); });
        return static_cast<int>(RC_OK);
    });
}

int updateSection(const CRazdelRec& rec)
{
    if (rec.id < 1)
        return RC_BAD_ARG;
    return quickCall([&] {
        CDbTransaction tx;
        if (!lockRowById("razdel_rec", "id", rec.id))
            return static_cast<int>(RC_NOT_FOUND);  // deleted by another window or workstation
        execStatement("UPDATE razdel_rec SET file = " + sqlQuoted(rec.file) + ", id_parent = " + sqlNumber(rec.id_parent) +
                      ", numb_vopr = " + sqlNumber(rec.numb_vopr) + ", razdel = " + sqlQuoted(rec.razdel) +
                      ", situation = " + (rec.situation ? "1" : "0") + ", tree_lvl = " + sqlNumber(rec.tree_lvl) +
                      " WHERE id = " + sqlNumber(rec.id));
        tx.commit();
        return static_cast<int>(RC_OK);
    });
}

int updateSectionQuestionCount(int id, int count)
{
    if (id < 1 || count < 0)
        return RC_BAD_ARG;
    return quickCall([&] {
        CDbTransaction tx;
        if (!lockRowById("razdel_rec", "id", id))
            return static_cast<int>(RC_NOT_FOUND);
        execStatement("UPDATE razdel_rec SET numb_vopr = " + sqlNumber(count) + " WHERE id = " + sqlNumber(id));
        tx.commit();
        return static_cast<int>(RC_OK);
    });
}

int storeSection(const CRazdelRec& rec)
{
    return updateSection(rec);
}

int storeSectionPlaces(const std::vector<CSectionPlace>& places)
{
    if (places.empty())
        return RC_BAD_ARG;
    std::string ids;
    for (const CSectionPlace& p : places) {
        if (p.id < 1)
            return RC_BAD_ARG;
        ids += (ids.empty() ? "" : ",") + sqlNumber(p.id);
    }
    return quickCall([&] {
        CDbTransaction tx;
        // The rows are locked and counted first: an update that changes no value matches no row.
        const mysqlpp::StoreQueryResult found =
            dbConnection().query("SELECT id FROM razdel_rec WHERE id IN (" + ids + ") FOR UPDATE").store();
        std::set<std::int32_t> distinct;
        for (const CSectionPlace& p : places)
            distinct.insert(p.id);
        if (found.num_rows() != distinct.size())
            return static_cast<int>(RC_NOT_FOUND);
        // the parents outside the moved rows are held too: one deleted meanwhile takes no rows
        std::set<std::int32_t> parents;
        for (const CSectionPlace& p : places)
            if (p.parentId > 0 && distinct.count(p.parentId) == 0)
                parents.insert(p.parentId);
        if (!parents.empty() && !sectionsHeld(parents))
            return static_cast<int>(RC_NOT_FOUND);
        for (const CSectionPlace& p : places)
            execStatement("UPDATE razdel_rec SET id_parent = " + sqlNumber(p.parentId) +
                          ", tree_lvl = " + sqlNumber(p.treeLevel) + " WHERE id = " + sqlNumber(p.id));
        tx.commit();
        return static_cast<int>(RC_OK);
    });
}

int insertSection(const CRazdelRec& rec, int& newId)
{
    return quickCall([&] {
        newId = 0;
        // The values go as they are: the server refuses what its columns cannot hold, where a
        // narrowed value would be stored as another one. The node and its identifiers are written
        // together or not at all.
        CDbTransaction tx;
        if (rec.id_parent > 0 && !sectionsHeld({rec.id_parent}))
            return static_cast<int>(RC_NOT_FOUND);  // the parent was deleted meanwhile
        const mysqlpp::SimpleResult r =
            dbConnection()
                .query("INSERT INTO razdel_rec (razdel, file, situation, id_parent, tree_lvl, numb_vopr) VALUES (" +
                       sqlQuoted(rec.razdel) + ", " + sqlQuoted(rec.file) + ", " + (rec.situation ? "1" : "0") + ", " +
                       sqlNumber(rec.id_parent) + ", " + sqlNumber(rec.tree_lvl) + ", " + sqlNumber(rec.numb_vopr) + ")")
                .execute();
        const int id = static_cast<int>(r.insert_id());
        std::string uuid;
        if (const int rc = syncSectionUuid(id, kUuidCreated, uuid); rc != RC_OK)
            return rc;
        tx.commit();
        newId = id;
        return static_cast<int>(RC_OK);
    });
}

int deleteSection(int id)
{
    if (id < 1)
        return RC_BAD_ARG;
    return quickCall([&] {
        // The deletion is recorded only together with the delete itself; the node's questions
        // (document, help tags, attributes) and the specialities' references to it go with it, as
        // nothing else could reach them.
        CDbTransaction tx;
        const std::string node = sqlNumber(id);
        // What the window checked may have changed since at another workstation: checked again
        // with the node locked, and the ranges read locked too, so that a ticket row or a child
        // stored meanwhile waits for this transaction and finds the node gone.
        dbConnection().query("SELECT id FROM razdel_rec WHERE id = " + node + " FOR UPDATE").store();
        if (dbConnection()
                .query("SELECT 1 FROM bilet_razdel_rec b" + forceIndex(dbindex::kTicketsOfNode) +
                       " WHERE b.razdel_id = " + node + " LIMIT 1 LOCK IN SHARE MODE")
                .store()
                .num_rows() > 0)
            return static_cast<int>(RC_SECTION_USED);
        if (dbConnection()
                .query("SELECT 1 FROM razdel_rec r" + forceIndex(dbindex::kNodesOfParent) + " WHERE r.id_parent = " +
                       node + " LIMIT 1 LOCK IN SHARE MODE")
                .store()
                .num_rows() > 0)
            return static_cast<int>(RC_SECTION_HAS_CHILDREN);
        std::string uuid;
        syncSectionUuid(id, kUuidDeleted, uuid);
        execStatement("DELETE file_data FROM file_data JOIN file_info ON file_data.info_id = file_info.id "
                      "WHERE file_info.razdel_id = " + node);
        execStatement("DELETE FROM file_info WHERE razdel_id = " + node);
        // by the node's index in each table (the form of a delete that takes a hint): a walk of
        // the table would lock the other nodes' rows until the end of the transaction
        execStatement("DELETE h FROM help_rec h" + forceIndex(dbindex::kHelpTagsOfQuestion) + " WHERE h.section_id = " + node);
        execStatement("DELETE c FROM critical_complexity_rec c" + forceIndex(dbindex::kAttributesOfQuestion) +
                      " WHERE c.razdel_id = " + node);
        execStatement("DELETE l FROM listquest_rec l" + forceIndex(dbindex::kSpecialitiesOfNode) +
                      " WHERE l.kod_vopros = " + node);
        execStatement("DELETE FROM razdel_rec WHERE id = " + node);
        tx.commit();
        return static_cast<int>(RC_OK);
    });
}

int syncSectionUuid(int id, int mode, std::string& text)
{
    if (!dbConnection().ping()) {
        text.clear();
        return RC_NO_CONNECTION;
    }
    try {
        // The identifier and its change record are written together or not at all.
        CDbTransaction tx;
        int result = RC_OK;
        const auto nodes = selectRows<section>(kSectionTable, " WHERE id = " + sqlNumber(id));
        const bool found = !nodes.empty();
        std::int32_t parentId = 0;
        if (found) {
            text = nodes.front().sec_uuid;
            parentId = nodes.front().id_parent;
        }

        switch (mode) {
        case kUuidCreated:
            if (found) {
                const std::string uuid = newGuidString();
                std::string parentUuid;
                result = syncSectionUuid(parentId, kUuidRead, parentUuid);
                execStatement("UPDATE razdel_rec SET sec_uuid = " + sqlQuoted(uuid) +
                              ", sec_parent_uuid = " + sqlQuoted(parentUuid) + " WHERE id = " + sqlNumber(id));
                insertTrack(kNoUuid, uuid);
                text = uuid;
            }
            break;
        case kUuidChanged:
            // A node without identifier has nothing to record.
            if (!text.empty() && !hasTrackFor(text))
                insertTrack(text, text);
            break;
        case kUuidRead:
            readUuid(id, text);
            break;
        case kUuidDeleted:
            if (text.empty())
                break;
            if (hasTrackFor(text)) {
                execStatement("UPDATE uuid_track SET new_uuid = " + sqlQuoted(kNoUuid) +
                              " WHERE new_uuid = " + sqlQuoted(text));
            } else {
                insertTrack(text, kNoUuid);
                text = kNoUuid;
            }
            break;
        default:
            break;
        }

        // A node created and deleted here leaves nothing behind.
        execStatement("DELETE FROM uuid_track WHERE new_uuid = " + sqlQuoted(kNoUuid) +
                      " AND old_uuid = " + sqlQuoted(kNoUuid));
        tx.commit();
        return result;
    } catch (const mysqlpp::Exception& e) {
        logDbError(e);
        text.clear();
        return RC_DB_ERROR;
    }
}

// ---- CSection ----

CSection::CSection(const CRazdelRec& rec)
    : situation_(rec.situation),
      selectedCount_(rec.selectedCount),
      questionCount_(rec.numb_vopr),
      specialityCount_(static_cast<std::int32_t>(rec.specialityCount)),
      treeLevel_(rec.tree_lvl),
      id_(rec.id),
      parentId_(rec.id_parent),
      checkState_(rec.checkState),
      nodeKind_(rec.nodeKind),
      file_(rec.file),
      name_(rec.razdel),
      uuid_(rec.sec_uuid),
      parentUuid_(rec.sec_parent_uuid)
{
}

int CSection::load(int id)
{
    if (id <= 0)
        return RC_BAD_ARG;
    std::vector<CRazdelRec> found;
    const int rc = loadSections("SELECT * FROM razdel_rec WHERE id = " + sqlNumber(id), found);
    if (!found.empty()) {
        const CRazdelRec& rec = found.front();
        id_ = rec.id;
        parentId_ = rec.id_parent;
        situation_ = rec.situation;
        file_ = rec.file;
        name_ = rec.razdel;
        treeLevel_ = rec.tree_lvl;
        questionCount_ = rec.numb_vopr;
        uuid_ = rec.sec_uuid;
        parentUuid_ = rec.sec_parent_uuid;
    }
    return rc;
}

int CSection::getInfo(CRazdelRec& rec) const
{
    if (id_ <= 0)
        return RC_NOT_LOADED;
    rec.situation = situation_;
    rec.selectedCount = selectedCount_;
    rec.numb_vopr = questionCount_;
    rec.specialityCount = static_cast<std::uint32_t>(specialityCount_);
    rec.tree_lvl = treeLevel_;
    rec.id = id_;
    rec.id_parent = parentId_;
    rec.checkState = checkState_;
    rec.nodeKind = nodeKind_;
    rec.file = file_;
    rec.razdel = name_;
    rec.sec_uuid = uuid_;
    rec.sec_parent_uuid = parentUuid_;
    return RC_OK;
}

int CSection::save(const CRazdelRec& rec) const
{
    CRazdelRec copy = rec;
    copy.id = id_;
    return updateSection(copy);
}

int CSection::selectSections(const CSectionSelectRec& request, std::vector<CRazdelRec>& list)
{
    std::string select = "SELECT * FROM razdel_rec";
    switch (request.mode) {
    case 1:
    case 4:
        break;
    case 5:
    case 6:
        select += ", listquest_rec" + forceIndex(dbindex::kQuestionsOfSpeciality) +
                  " WHERE razdel_rec.id = listquest_rec.kod_vopros AND listquest_rec.kod_spec = " +
                  sqlNumber(request.specialityKod) + " AND razdel_rec.situation = " + sqlNumber(unsigned(request.situation));
        break;
    default:
        return RC_NOT_ALLOWED;
    }
    const bool whole = request.mode == 1 || request.mode == 4;
    int result = whole ? loadBankNodes(select, true, list) : loadSections(select, list);
    if (result != RC_OK)
        return result;
    if (request.mode == 5)
        result = completeParents(list);
    if (request.mode != 6 && result == RC_OK)
        computeNodeKinds(list);
    return result;
}

// ---- CQuestion ----

CQuestion::CQuestion(CSection* section, std::int32_t number, CCard* owner)
    : number_(number), section_(section), owner_(owner)
{
}

CQuestion::~CQuestion()
{
    delete answer_;
}

int CQuestion::getInfo(CQuestionRec& rec) const
{
    CRazdelRec info;
    if (section_)
        section_->getInfo(info);
    rec.questNum = number_;
    rec.sectionId = info.id;
    rec.text = info.razdel;
    return RC_OK;
}
