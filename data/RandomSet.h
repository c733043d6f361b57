#pragma once

// Stored random sets of tickets: for a number selector the ticket editor may store, with the
// ticket, the section, how many questions it draws and a list of member ids (rand_info, one row
// per set; rand_set, one row per member). Assembly only asks whether a section has a set.

#include <cstdint>
#include <vector>

// One set as it travels between the model, the ticket's save data and the editor.
struct CRandomSetRec {
    std::int32_t setId = 0;  // inf_id
    std::int32_t sectionId = 0;
    std::int32_t quest_num = 0;
    std::vector<std::int32_t> members;
};

class CRandomSet {
public:
    CRandomSet() = default;
    explicit CRandomSet(const CRandomSetRec& rec);
    virtual ~CRandomSet() = default;

    // 50 for an id not above 0. Keeps the id, then reads the set's row and its members.
    int load(int setId);
    // The set's row: 0, or 60 when none can be read.
    int loadInfo();
    // Appends the members in stored order: 0, 10, or 60 without a set id.
    int loadMembers();
    // 60 without a set id.
    int getInfo(CRandomSetRec& rec) const;

    std::int32_t sectionId() const { return sectionId_; }
    std::int32_t setId() const { return setId_; }

private:
    std::int32_t sectionId_ = 0;
    std::vector<std::int32_t> members_;
    std::int32_t quest_num_ = 0;
    std::int32_t setId_ = 0;
};

// The ticket's set ids, appended in stored order.
int loadRandomSetIdsOfCard(int ticketId, std::vector<int>& ids);
// Appends every set of the ticket with its members; a set that fails to load is appended with
// what was read of it. 50 for an id not above 0, else 0.
int loadRandomSets(int ticketId, std::vector<CRandomSetRec>& infos);
// Deletes the ticket's sets (their members stay). 50 for an id not above 0.
int deleteRandomSets(int ticketId);
// setId = the new set's id. 50 for a ticket or section id below 1.
int insertRandomSet(int ticketId, int sectionId, int questNum, int& setId);
// One row per member; a failed insert does not stop the others. 0, 10, or 60 without a set id.
int insertRandomSetMembers(int setId, const std::vector<std::int32_t>& members);
// Inserts every set with its members; a failing set does not stop the others. Returns the first
// failure, else 0. 50 for a ticket id below 1.
int saveRandomSets(int ticketId, const std::vector<CRandomSetRec>& infos);
