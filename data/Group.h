#pragma once

// Groups of students (groups_rec) and the unnamed group.
//
// A group's name has two forms: the stored form kept in the database (groups_rec.gr_name,
// users.Cluster) and the display form shown in windows. Only the unnamed group's differ: it is
// stored as "Безымянная" in every language and shown under the language's text 551. Every name
// crossing between database and window passes through toStoredGroupName or toDisplayGroupName.
// Until the display name is set, every group loader passes on toStoredGroupName's runtime error.

#include <cstdint>
#include <string>
#include <vector>

// The unnamed group's names: two slots of a stored and a display name. Every caller uses slot 0;
// slot 1 and any other index give empty names.
class CUnnamedGroup {
public:
    static CUnnamedGroup& getInstance();

    std::string storedName(int slot) const;
    std::string displayName(int slot) const;
    // Slot 0's display name; the start-up sets it to text 551 before any other use of groups.
    void setDisplayName(const std::string& name);

private:
    CUnnamedGroup();
    std::string stored_[2];
    std::string display_[2];
};

std::string unnamedGroupStoredName(int slot = 0);
std::string unnamedGroupDisplayName(int slot = 0);
void setUnnamedGroupDisplayName(const std::string& name);

// The unnamed group's display name becomes its stored name; other names are unchanged.
// Throws std::runtime_error while the display name is not set.
std::string toStoredGroupName(const std::string& name);
// The unnamed group's stored name becomes its display name; other names are unchanged. Never throws.
std::string toDisplayGroupName(const std::string& name);

// A group as windows pass it around. Each operation says which form its name is in.
struct CGroupRec {
    std::int64_t createTime = 0;  // Unix seconds
    std::string name;
    std::int32_t parentId = 0;    // 0: top level
    std::int32_t id = 0;          // gr_id; 0: no row yet
    bool flag = true;             // the windows' own; the model never reads it
};

// One group. The name is always kept in stored form.
class CGroup {
public:
    CGroup() = default;
    // The name in either form.
    explicit CGroup(const std::string& name);
    // rec's name in either form. A record without id is inserted at once and the group takes the
    // new id (0 when the insert failed).
    explicit CGroup(const CGroupRec& rec);
    virtual ~CGroup() = default;
    CGroup(const CGroup&) = default;
    CGroup& operator=(const CGroup&) = default;

    // Display form.
    std::string getName() const;
    // out gets the creation time, ids and the display name; its flag is left alone. Returns 0.
    int getInfo(CGroupRec& out) const;

    std::int64_t getCreateTime() const { return createTime_; }
    const std::string& getStoredName() const { return name_; }
    std::int32_t getParentId() const { return parentId_; }
    std::int32_t getId() const { return id_; }

    // Inserts the group's row and takes its id. 0 or 10.
    int insert();
    // Deletes the group's row only; child groups and members are the caller's. 0 or 10.
    int remove();
    // newName in either form. The object takes the new name whatever follows; oldStoredName gets
    // the previous stored name. 30 when the group's row is gone, 10 on a failure.
    int rename(const std::string& newName, std::string& oldStoredName);
    // The first group so named; throws std::runtime_error when none is found or the read failed.
    int findByName(const std::string& storedName);
    // The same without throwing: 0 found, 30 no such group (the object unchanged), 10 on a failure.
    int lookUpByName(const std::string& storedName);

private:
    void assign(const CGroupRec& storedRec);

    std::int64_t createTime_ = 0;
    std::string name_;
    std::int32_t parentId_ = 0;
    std::int32_t id_ = 0;
};

// Natural order of the display names.
bool operator<(const CGroup& a, const CGroup& b);

// Every group, in the server's order. 0 or 10.
int loadGroupObjects(std::vector<CGroup>& out);
// The groups that are no group's parent (those students are put into), in ascending gr_id, names
// stored. Appends.
int loadLeafGroups(std::vector<CGroupRec>& out);
// The groups the student dialog offers: the leaf groups.
int loadGroupsTree(std::vector<CGroupRec>& out);
// Every group in the server's order, names stored. Appends. 0 or 10.
int loadAllGroups(std::vector<CGroupRec>& out);
// The first group so named into out (name stored); out unchanged when there is none. 0 or 10.
int findGroupByName(const std::string& storedName, CGroupRec& out);
// Appends the child groups of the first group so named; for a name no group has, the top-level
// groups. Names stored.
int loadChildGroups(const std::string& storedName, std::vector<CGroupRec>& out);
// Appends the leaf groups below the first group so named (the group itself never); for a name no
// group has, every leaf group under the top level. Names stored. Returns 0; failures only shorten
// the result.
int loadLeafGroupsUnder(const std::string& storedName, std::vector<CGroupRec>& out);
// Appends the first group so named, then every group below it, parents first, each once; names
// stored. 0; 30 when no group has the name; 10 on a failure (what was read stays).
int loadGroupSubtree(const std::string& storedName, std::vector<CGroupRec>& out);
// Inserts a group named rec.name (stored form) under rec.parentId with the server's clock as its
// creation time, the parent read locked with it. The new gr_id, 0 on a failure; result (when
// given) gets 0, 30 when the parent is gone (deleted at another workstation: nothing stored) or
// the failure's code.
int insertGroup(const CGroupRec& rec, int* result = nullptr);
// Writes creation time, name (stored form) and parent of the row with rec.id. 30 when there is
// no such row.
int updateGroup(const CGroupRec& rec);
// Every student bearing the old name (deleted ones too) gets the new one.
int renameGroupInUsers(const std::string& oldStoredName, const std::string& newStoredName);
// Renames the row with id to newStoredName and moves its students (exactly the row's old stored
// name, deleted ones too) with it, both or neither. 0; 30 no such row; 50 for id < 1 or a blank
// name; 10 on a failure (nothing stored).
int renameGroupWithMembers(int id, const std::string& newStoredName);
// Deletes the rows of groups (by id) and moves the students of each one's stored name to the
// unnamed group, all or nothing. 0; 10 on a failure, 70 when one of them has a subgroup not in
// the list (given to it at another workstation): nothing stored.
int deleteGroupsMovingMembers(const std::vector<CGroupRec>& groups);
// Inside the caller's transaction: the group as the user chose it (by id, or by its exact stored
// name when id is 0) is still so named and, when it takes students, has no subgroups. Its row and
// the range of its subgroups stay locked until the transaction ends, so no rename, delete or new
// subgroup of another workstation slips in before the students are stored. 0; 30 renamed or gone;
// 70 it has subgroups. Throws the database library's exception.
int lockChosenGroup(int id, const std::string& storedName, bool takesStudents);
// The members dialog's apply: removedIds go to the unnamed group, then memberIds into the group
// storedGroupName, all or nothing, with the group checked as it is now (a student joining it needs
// it without subgroups). 0; 30 the group was renamed or deleted; 70 a student joins a group that has
// subgroups now; 10 on a failure (nobody moved).
int applyGroupMembers(const std::string& storedGroupName, const std::vector<int>& removedIds,
                      const std::vector<int>& memberIds);
// True when a live student with a speciality is in the group.
bool groupHasMembers(const std::string& storedName);
// Appends the distinct group names of the live students, sorted by their display form, each in
// stored form. Returns 0.
int loadStudentGroupNames(std::vector<std::string>& out);

// Start-up: makes displayName (text 551) the unnamed group's display name, creates the unnamed
// group when it is missing, and moves every group found under it to the top level. 0; 50 for an
// empty display name (nothing done); else the first failure's code.
int ensureUnnamedGroup(const std::string& displayName);
