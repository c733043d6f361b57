/*
 * Group records live in groups_rec and a student's membership is the group name kept in
 * users.Cluster, so every name that crosses the boundary is turned between a stored form and a
 * display form. The unnamed group is the one exception: its stored name is fixed, while its
 * display name is set per language. toStoredGroupName throws until that display name is set, so
 * ensureUnnamedGroup (or setUnnamedGroupDisplayName) must run before any load. Lists are read
 * through loadGroupRecs with small query builders, and tree walks follow gr_parent_id by id.
 * Changes that touch both tables run inside one CDbTransaction, where locking reads and
 * lockChosenGroup hold the chosen rows until commit.
 */
#include "data/Group.h"

#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/IndexHints.h"
#include "data/Student.h"
#include "data/detail/GroupQuery.h"
#include "platform/core/TextOrder.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

// ---- the unnamed group ----

CUnnamedGroup::CUnnamedGroup()
{
    // "Безымянная" in Windows-1251, the same in every language
    stored_[0] = "\xC1\xE5\xE7\xFB\xEC\xFF\xED\xED\xE0\xFF";
}

// A function-local static, so the single instance is built on first use and the stored name is in
// place before any conversion reads it.
CUnnamedGroup& CUnnamedGroup::getInstance()
{
    static CUnnamedGroup holder;
    return holder;
}

// Only slots 0 and 1 are answered; any other slot gives an empty string rather than reading
// outside the arrays.
std::string CUnnamedGroup::storedName(int slot) const
{
    return slot == 0 || slot == 1 ? stored_[slot] : std::string();
}

std::string CUnnamedGroup::displayName(int slot) const
{
    return slot == 0 || slot == 1 ? display_[slot] : std::string();
}

// Only slot 0 takes a display name, and slot 0 is the one every conversion below reads.
void CUnnamedGroup::setDisplayName(const std::string& name)
{
    display_[0] = name;
}

std::string unnamedGroupStoredName(int slot)
{
    return CUnnamedGroup::getInstance().storedName(slot);
}

std::string unnamedGroupDisplayName(int slot)
{
    return CUnnamedGroup::getInstance().displayName(slot);
}

void setUnnamedGroupDisplayName(const std::string& name)
{
    CUnnamedGroup::getInstance().setDisplayName(name);
}

// With the display name "Unnamed" set, "Unnamed" becomes the fixed stored name and "Math" comes
// back unchanged; with no display name set, every call throws, even for ordinary names.
std::string toStoredGroupName(const std::string& name)
{
    const std::string display = unnamedGroupDisplayName(0);
    if (display.empty())
        throw std::runtime_error("Current locale value for Unnamed group is not set!!!");
    return name == display ? unnamedGroupStoredName(0) : name;
}

// The reverse mapping never throws: only the exact stored unnamed name is replaced, and every
// other name is returned as it is.
std::string toDisplayGroupName(const std::string& name)
{
    return name == unnamedGroupStoredName(0) ? unnamedGroupDisplayName(0) : name;
}

// ---- loading ----

namespace {

using QueryBuilder = std::function<void(mysqlpp::Query&)>;

// The loader behind every group list. The statement is built inside the guarded block: quoting
// needs the connection, which may be gone.
int loadGroupRecs(const QueryBuilder& build, std::vector<CGroupRec>& out)
{
    // A failure anywhere in the block, including a throw from toStoredGroupName, goes to
    // checkedCall; rows converted before it stay appended to out.
    return checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        build(q);
        std::vector<group> rows;
        storeAllRows(q, rows);
        for (const group& row : rows) {
            CGroupRec rec;
            rec.createTime = row.gr_create;
            // The row holds the stored form already; this pass only maps a name spelled like the
            // current display name onto the stored unnamed name.
            rec.name = toStoredGroupName(row.gr_name);
            rec.parentId = static_cast<std::int32_t>(row.gr_parent_id);
            rec.id = static_cast<std::int32_t>(row.gr_id);
            out.push_back(rec);
        }
        return RC_OK;
    });
}

QueryBuilder allGroups()
{
    return [](mysqlpp::Query& q) { q << "SELECT * FROM groups_rec"; };
}

QueryBuilder groupsNamed(const std::string& storedName)
{
    return [storedName](mysqlpp::Query& q) {
        q << "SELECT * FROM groups_rec WHERE gr_name = " << mysqlpp::quote << storedName;
    };
}

QueryBuilder childrenOf(std::int32_t id)
{
    return [id](mysqlpp::Query& q) {
        q << "SELECT * FROM groups_rec" << forceIndex(dbindex::kGroupsOfParent) << " WHERE gr_parent_id = " << id;
    };
}

}  // namespace

// The caller's SQL text is streamed in unchanged and is expected to select whole groups_rec rows.
int loadGroupsByQuery(const std::string& select, std::vector<CGroupRec>& out)
{
    return loadGroupRecs([&select](mysqlpp::Query& q) { q << select; }, out);
}

// ---- CGroup ----

CGroup::CGroup(const std::string& name) : name_(toStoredGroupName(name)) {}

CGroup::CGroup(const CGroupRec& rec)
    : createTime_(rec.createTime), name_(toStoredGroupName(rec.name)), parentId_(rec.parentId)
{
    // A record with id 0 is not yet in the database: insert() stores it at once and takes the new
    // id, and its result code is not kept.
    if (rec.id != 0)
        id_ = rec.id;
    else
        insert();
}

std::string CGroup::getName() const
{
    return toDisplayGroupName(name_);
}

int CGroup::getInfo(CGroupRec& out) const
{
    out.createTime = createTime_;
    out.id = id_;
    out.parentId = parentId_;
    out.name = getName();
    return RC_OK;
}

int CGroup::insert()
{
    // Unlike insertGroup, this keeps the object's own createTime_ rather than the server's clock.
    return checkedCall([&] {
        new_group row(static_cast<mysqlpp::sql_int_unsigned>(createTime_), name_,
                      static_cast<mysqlpp::sql_int_unsigned>(parentId_));
        id_ = static_cast<std::int32_t>(insertRow(row, kGroupTable));
        return RC_OK;
    });
}

int CGroup::remove()
{
    return checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        q << "DELETE FROM groups_rec WHERE gr_id = " << id_;
        q.execute();
        return RC_OK;
    });
}

int CGroup::rename(const std::string& newName, std::string& oldStoredName)
{
    // The round trip through the display form normalises both names. For example, with display
    // name "Unnamed", a newName of "Unnamed" is stored as the fixed unnamed name. Only groups_rec
    // is changed; oldStoredName is returned for renameGroupInUsers.
    oldStoredName = toStoredGroupName(toDisplayGroupName(name_));
    name_ = toStoredGroupName(toDisplayGroupName(newName));
    return checkedCall([&] {
        std::vector<group> rows = selectRows<group>(kGroupTable, " WHERE gr_id = " + std::to_string(id_));
        if (rows.empty())
            return RC_NOT_FOUND;
        group row = rows.front();
        row.gr_name = name_;
        updateRowByKey(row, kGroupTable, "gr_id", row.gr_id);
        return RC_OK;
    });
}

// Fields are copied as given, with no name conversion, so storedRec must already hold the stored
// form (as loadGroupRecs returns it).
void CGroup::assign(const CGroupRec& storedRec)
{
    createTime_ = storedRec.createTime;
    name_ = storedRec.name;
    parentId_ = storedRec.parentId;
    id_ = storedRec.id;
}

int CGroup::lookUpByName(const std::string& storedName)
{
    std::vector<CGroupRec> found;
    const int rc = loadGroupRecs(groupsNamed(storedName), found);
    if (rc != RC_OK)
        return rc;
    if (found.empty())
        return RC_NOT_FOUND;
    assign(found.front());
    return RC_OK;
}

// Any result other than RC_OK throws, including a name that no group bears.
int CGroup::findByName(const std::string& storedName)
{
    if (lookUpByName(storedName) != RC_OK)
        throw std::runtime_error("Fail to get group from database, name " + toDisplayGroupName(storedName));
    return RC_OK;
}

bool operator<(const CGroup& a, const CGroup& b)
{
    return textTokensLess(a.getName(), b.getName());
}

// ---- free functions ----

int loadGroupObjects(std::vector<CGroup>& out)
{
    // Each record goes out in display form and is turned back into stored form by the CGroup
    // constructor. If the load failed, the groups read before the failure are still appended and
    // the failure code is returned.
    std::vector<CGroupRec> recs;
    const int rc = loadGroupRecs(allGroups(), recs);
    for (const CGroupRec& stored : recs) {
        CGroupRec rec;
        rec.createTime = stored.createTime;
        rec.name = toDisplayGroupName(stored.name);
        rec.id = stored.id;
        rec.parentId = stored.parentId;
        rec.flag = false;
        out.push_back(CGroup(rec));  // the id is never 0: nothing is inserted
    }
    return rc;
}

int loadLeafGroups(std::vector<CGroupRec>& out)
{
    std::vector<CGroupRec> all;
    const int rc = loadGroupRecs(allGroups(), all);
    // A leaf is a group whose id no other group names as its parent. For example, groups 1 (parent
    // 0), 2 (parent 1) and 3 (parent 1) give parents {0, 1} and leaves 2 and 3.
    std::map<std::int32_t, CGroupRec> byId;
    std::set<std::int32_t> parents;
    for (const CGroupRec& rec : all) {
        byId.emplace(rec.id, rec);
        parents.insert(rec.parentId);
    }
    // Walking the map yields leaves in ascending id order; a repeated id keeps its first row,
    // because emplace does not overwrite.
    for (const auto& [id, rec] : byId)
        if (parents.count(id) == 0)
            out.push_back(rec);
    return rc;
}

// The tree list is exactly the leaf list.
int loadGroupsTree(std::vector<CGroupRec>& out)
{
    return loadLeafGroups(out);
}

int loadAllGroups(std::vector<CGroupRec>& out)
{
    return loadGroupRecs(allGroups(), out);
}

int findGroupByName(const std::string& storedName, CGroupRec& out)
{
    std::vector<CGroupRec> found;
    const int rc = loadGroupRecs(groupsNamed(storedName), found);
    if (!found.empty()) {
        out.createTime = found.front().createTime;
        out.name = found.front().name;
        out.parentId = found.front().parentId;
        out.id = found.front().id;
    }
    return rc;
}

int loadChildGroups(const std::string& storedName, std::vector<CGroupRec>& out)
{
    CGroupRec parent;
    findGroupByName(storedName, parent);
    // The look-up's result code is not checked, so the children query runs with whatever id parent
    // holds after it.
    return loadGroupRecs(childrenOf(parent.id), out);
}

namespace {

// Names are not unique and parents may form a cycle, so walks go by id and visit each group once.
void appendLeavesUnder(std::int32_t id, std::set<std::int32_t>& visited, std::vector<CGroupRec>& out)
{
    // The walk's load errors are not passed on: a failed children query simply counts as no
    // children.
    std::vector<CGroupRec> children;
    loadGroupRecs(childrenOf(id), children);
    for (const CGroupRec& child : children) {
        if (!visited.insert(child.id).second)
            continue;
        // A child with no children of its own is a leaf and is appended; otherwise its subtree is
        // walked. That subtree's first level is queried again inside the recursive call.
        std::vector<CGroupRec> grandChildren;
        loadGroupRecs(childrenOf(child.id), grandChildren);
        if (grandChildren.empty())
            out.push_back(child);
        else
            appendLeavesUnder(child.id, visited, out);
    }
}

}  // namespace

// The start group's id is marked visited before the walk, so a cycle leading back to it cannot
// list it as a leaf.
int loadLeafGroupsUnder(const std::string& storedName, std::vector<CGroupRec>& out)
{
    CGroupRec start;
    if (findGroupByName(storedName, start) != RC_OK)
        return RC_OK;
    std::set<std::int32_t> visited{start.id};
    appendLeavesUnder(start.id, visited, out);
    return RC_OK;
}

// The subtree is breadth first, starting at the lowest-ordered row of that name, and out begins
// with that root. The first failing children query stops the walk and returns its code, keeping
// what was gathered so far.
int loadGroupSubtree(const std::string& storedName, std::vector<CGroupRec>& out)
{
    std::vector<CGroupRec> found;
    int rc = loadGroupRecs(groupsNamed(storedName), found);
    if (rc != RC_OK)
        return rc;
    if (found.empty())
        return RC_NOT_FOUND;
    std::set<std::int32_t> visited{found.front().id};
    std::deque<std::int32_t> pending{found.front().id};
    out.push_back(found.front());
    // The visited set lets each group in at most once, so a parent cycle ends the walk instead of
    // looping.
    while (!pending.empty()) {
        std::vector<CGroupRec> children;
        rc = loadGroupRecs(childrenOf(pending.front()), children);
        pending.pop_front();
        if (rc != RC_OK)
            return rc;
        for (const CGroupRec& child : children) {
            if (!visited.insert(child.id).second)
                continue;
            out.push_back(child);
            pending.push_back(child.id);
        }
    }
    return RC_OK;
}

// The result is the new id, or 0 on any failure; result, when given, receives the code. A parentId
// of 0 or below skips the parent check. Returning RC_NOT_FOUND without commit() leaves the
// transaction to roll back when the CDbTransaction scope ends.
int insertGroup(const CGroupRec& rec, int* result)
{
    int id = 0;
    const int rc = checkedCall([&] {
        CDbTransaction transaction;
        // the parent held until the group is in: a delete of it meanwhile waits and then finds
        // its subgroup, or has gone before and the group is not stored
        if (rec.parentId > 0 && dbConnection()
                                        .query("SELECT gr_id FROM groups_rec WHERE gr_id = " + sqlNumber(rec.parentId) +
                                               " LOCK IN SHARE MODE")
                                        .store()
                                        .num_rows() == 0)
            return int(RC_NOT_FOUND);
        mysqlpp::Query q = dbConnection().query();
        // gr_create takes the server's current time, so rec.createTime is not used here.
        q << "INSERT INTO groups_rec (gr_create, gr_name, gr_parent_id) VALUES (" << kSqlServerNow << ", "
          << mysqlpp::quote << rec.name << ", " << static_cast<mysqlpp::sql_int_unsigned>(rec.parentId) << ")";
        const int inserted = static_cast<int>(q.execute().insert_id());
        transaction.commit();
        id = inserted;
        return int(RC_OK);
    });
    if (result)
        *result = rc;
    return rc == RC_OK ? id : 0;
}

// The row is read first, so a missing id gives RC_NOT_FOUND rather than an update that changes
// nothing. The name is written as given, with no conversion.
int updateGroup(const CGroupRec& rec)
{
    return checkedCall([&] {
        std::vector<group> rows = selectRows<group>(kGroupTable, " WHERE gr_id = " + std::to_string(rec.id));
        if (rows.empty())
            return RC_NOT_FOUND;
        group row = rows.front();
        row.gr_create = static_cast<mysqlpp::sql_int_unsigned>(rec.createTime);
        row.gr_name = rec.name;
        row.gr_parent_id = static_cast<mysqlpp::sql_int_unsigned>(rec.parentId);
        updateRowByKey(row, kGroupTable, "gr_id", row.gr_id);
        return RC_OK;
    });
}

int renameGroupInUsers(const std::string& oldStoredName, const std::string& newStoredName)
{
    return checkedCall([&] {
        mysqlpp::Query q = dbConnection().query();
        // Exactly this group's name: the column's collation would also take other spellings in
        // other case or with trailing blanks, which are other groups. The first comparison keeps
        // the index in use.
        q << "UPDATE users" << forceIndex(dbindex::kStudentsOfGroup) << " SET Cluster = " << mysqlpp::quote << newStoredName
          << " WHERE Cluster = "
          << mysqlpp::quote << oldStoredName << " AND BINARY Cluster = " << mysqlpp::quote << oldStoredName;
        q.execute();
        return RC_OK;
    });
}

namespace {

// Exactly this spelling: the column's collation also takes other case or trailing blanks, which
// are other groups' names. The first comparison keeps the index in use.
void moveMembers(const std::string& fromStored, const std::string& toStored)
{
    execStatement("UPDATE users" + forceIndex(dbindex::kStudentsOfGroup) + " SET Cluster = " + sqlQuoted(toStored) +
                  " WHERE Cluster = " + sqlQuoted(fromStored) +
                  " AND BINARY Cluster = " + sqlQuoted(fromStored));
}

// An empty name counts as blank too, because find_first_not_of then returns npos; for example both
// "" and "   " are refused.
bool blankName(const std::string& name)
{
    return name.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

int renameGroupWithMembers(int id, const std::string& newStoredName)
{
    DataCallScope scope;
    pingOrCheck();
    if (id < 1 || blankName(newStoredName))
        return RC_BAD_ARG;
    return guardedChecked([&] {
        CDbTransaction transaction;
        // FOR UPDATE locks the group row, so a concurrent rename of the same group waits. The old
        // name is also read inside the same transaction that moves the members.
        std::vector<group> rows = selectRows<group>(kGroupTable, " WHERE gr_id = " + std::to_string(id) + " FOR UPDATE");
        if (rows.empty())
            return int(RC_NOT_FOUND);
        const std::string oldStored = rows.front().gr_name;
        execStatement("UPDATE groups_rec SET gr_name = " + sqlQuoted(newStoredName) + " WHERE gr_id = " +
                      std::to_string(id));
        // The members move by the old name's exact bytes. Both updates commit together, or both
        // roll back when the block fails before commit().
        moveMembers(oldStored, newStoredName);
        transaction.commit();
        return int(RC_OK);
    });
}

int deleteGroupsMovingMembers(const std::vector<CGroupRec>& groups)
{
    DataCallScope scope;
    pingOrCheck();
    const std::string unnamed = unnamedGroupStoredName();
    return guardedChecked([&] {
        CDbTransaction transaction;
        // a subgroup given to one of them at another workstation since the window read the
        // groups: checked again with the rows locked (a subgroup stored meanwhile waits for this
        // transaction), and nothing is deleted
        std::string ids;
        // Ids with positive values build a list such as "4,7". A group whose parent is 4 but which
        // is not in the list itself blocks the whole delete, while children that are in the list
        // are allowed.
        for (const CGroupRec& g : groups)
            if (g.id > 0)
                ids += (ids.empty() ? "" : ",") + sqlNumber(g.id);
        if (!ids.empty()) {
            dbConnection().query("SELECT gr_id FROM groups_rec WHERE gr_id IN (" + ids + ") FOR UPDATE").store();
            if (dbConnection()
                    .query("SELECT 1 FROM groups_rec g" + forceIndex(dbindex::kGroupsOfParent) +
                           " WHERE g.gr_parent_id IN (" + ids + ") AND g.gr_id NOT IN (" + ids +
                           ") LIMIT 1 LOCK IN SHARE MODE")
                    .store()
                    .num_rows() > 0)
                return int(RC_NOT_ALLOWED);
        }
        // A group without a positive id deletes no row, but its members are still moved to the
        // unnamed group by its name.
        for (const CGroupRec& g : groups) {
            if (g.id > 0)
                execStatement("DELETE FROM groups_rec WHERE gr_id = " + std::to_string(g.id));
            moveMembers(g.name, unnamed);
        }
        transaction.commit();
        return int(RC_OK);
    });
}

// An id in both lists ends up in the group, because removed students move to the unnamed group
// first and members move second.
int applyGroupMembers(const std::string& storedGroupName, const std::vector<int>& removedIds,
                      const std::vector<int>& memberIds)
{
    DataCallScope scope;
    pingOrCheck();
    const std::string unnamed = unnamedGroupStoredName();
    return guardedChecked([&] {
        CDbTransaction transaction;
        // someone who is not in the group yet joins it
        bool joins = false;
        // The check matters only when someone is not yet in the group; students already in it
        // never make lockChosenGroup refuse a group that has subgroups.
        if (!memberIds.empty()) {
            std::string ids;
            for (int id : memberIds)
                ids += (ids.empty() ? "" : ", ") + sqlNumber(id);
            const std::string quoted = sqlQuoted(storedGroupName);
            joins = dbConnection()
                        .query("SELECT 1 FROM users WHERE Pupil_ID IN (" + ids + ") AND NOT (Cluster = " + quoted +
                               " AND BINARY Cluster = " + quoted + ") LIMIT 1")
                        .store()
                        .num_rows() > 0;
        }
        // This locks the group's row by its exact name; any code other than RC_OK ends the block
        // without commit(), so nothing moves.
        const int chosen = lockChosenGroup(0, storedGroupName, joins);
        if (chosen != RC_OK)
            return chosen;
        auto move = [](const std::vector<int>& ids, const std::string& to) {
            for (int id : ids)
                execStatement("UPDATE users SET Cluster = " + sqlQuoted(to) + " WHERE Pupil_ID = " + std::to_string(id));
        };
        move(removedIds, unnamed);
        move(memberIds, storedGroupName);
        transaction.commit();
        return int(RC_OK);
    });
}

// This must be called inside an open transaction so that its shared locks last until commit. With
// id 0 the group is chosen by exact name, taking the lowest id. With a positive id, a row whose
// name no longer matches storedName byte for byte counts as gone.
int lockChosenGroup(int id, const std::string& storedName, bool takesStudents)
{
    const std::string quoted = sqlQuoted(storedName);
    // the row as chosen: by id its name must be unchanged, byte for byte (a rename of the case only
    // is a rename too); by name exactly that name
    const std::string where =
        id > 0 ? "gr_id = " + sqlNumber(id) : "gr_name = " + quoted + " AND BINARY gr_name = " + quoted;
    mysqlpp::StoreQueryResult rows =
        dbConnection().query("SELECT gr_id, gr_name FROM groups_rec WHERE " + where + " ORDER BY gr_id LIMIT 1 "
                             "LOCK IN SHARE MODE").store();
    if (rows.num_rows() == 0)
        return RC_NOT_FOUND;
    // For a lookup by id this comparison is the only name check; for a lookup by name it repeats
    // the BINARY condition in the statement.
    const mysqlpp::String& name = rows[0]["gr_name"];
    if (std::string(name.data(), name.length()) != storedName)
        return RC_NOT_FOUND;
    // When takesStudents is set, only a group without subgroups may take students; a group with
    // children gives RC_NOT_ALLOWED.
    if (!takesStudents)
        return RC_OK;
    // the locking read covers the range too: a subgroup inserted or moved in waits for this transaction
    const bool hasChildren = dbConnection()
                                 .query("SELECT 1 FROM groups_rec WHERE gr_parent_id = " +
                                        sqlNumber(static_cast<long long>(rows[0]["gr_id"])) +
                                        " LIMIT 1 LOCK IN SHARE MODE")
                                 .store()
                                 .num_rows() > 0;
    return hasChildren ? RC_NOT_ALLOWED : RC_OK;
}

// The answer is false when the query fails. When no unnamed display name is set, it is also false,
// and checkDbConnection(false) is told so.
bool groupHasMembers(const std::string& storedName)
{
    bool found = false;
    checkedCall([&] {
        // one row answers; the group's name is taken as the student list would take it
        found = dbConnection()
                    .query("SELECT 1 FROM users u" + forceIndex(dbindex::kStudentsOfGroup) +
                           ", spec_rec s WHERE u.kod_spec = s.kod AND u.is_deleted = 0 AND u.Cluster = " +
                           sqlQuoted(storedName) + " LIMIT 1")
                    .store()
                    .num_rows() > 0;
        return int(RC_OK);
    });
    // The conversion's result is unused; the call only tests whether it throws, because the
    // loaders would throw on the same name.
    if (found) {
        try {
            toStoredGroupName(storedName);
        } catch (const std::exception&) {
            dataHooks().checkDbConnection(false);
            return false;
        }
    }
    return found;
}

// Names are appended to out in stored form, in the byte order of their display form. Query
// failures and a missing display name still give RC_OK.
int loadStudentGroupNames(std::vector<std::string>& out)
{
    // Each distinct name once, compared byte for byte (trailing blanks and case count), as the
    // names of the students themselves.
    std::vector<std::string> names;
    checkedCall([&] {
        streamRows("SELECT DISTINCT u.Cluster COLLATE cp1251_nopad_bin FROM users u, spec_rec s WHERE u.kod_spec = "
                   "s.kod AND u.is_deleted = 0",
                   [](const StreamColumns&) {},
                   [&](const StreamRow& row) { names.push_back(row.string(0)); });
        return int(RC_OK);
    });
    // The round trip collapses spellings: the stored unnamed name and a Cluster holding the
    // display text both become the display text, so after sorting they leave a single entry.
    try {
        for (std::string& name : names)
            name = toDisplayGroupName(toStoredGroupName(name));
    } catch (const std::exception&) {
        dataHooks().checkDbConnection(false);
        return RC_OK;
    }
    // std::string compares its bytes as unsigned char: plain byte order
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Each display name is turned back into stored form; the throw was already tested above for
    // the same display name.
    for (const std::string& name : names)
        out.push_back(toStoredGroupName(name));
    return RC_OK;
}

// This must run before any group load, because it sets the display name that toStoredGroupName
// requires.
int ensureUnnamedGroup(const std::string& displayName)
{
    if (displayName.empty())
        return RC_BAD_ARG;
    setUnnamedGroupDisplayName(displayName);
    const std::string stored = unnamedGroupStoredName(0);
    CGroupRec found;
    int rc = findGroupByName(stored, found);
    // a failed look-up must not add a second unnamed group
    if (rc != RC_OK)
        return rc;
    // No positive id after a successful look-up means no group bears the stored name, so one is
    // inserted at the top level.
    if (found.id <= 0) {
        CGroupRec rec;
        rec.name = toStoredGroupName(stored);
        rec.parentId = 0;
        return insertGroup(rec) > 0 ? RC_OK : RC_DB_ERROR;
    }
    // An existing unnamed group is kept flat: each of its subgroups is moved to the top level with
    // parentId 0.
    std::vector<CGroupRec> children;
    rc = loadChildGroups(stored, children);
    for (CGroupRec& child : children) {
        child.parentId = 0;
        // Every child is still updated after a failure; the first failing code, including one from
        // loadChildGroups, is the one returned.
        const int r = updateGroup(child);
        if (rc == RC_OK)
            rc = r;
    }
    return rc;
}
