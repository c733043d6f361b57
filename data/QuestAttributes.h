#pragma once

// Two small per-question stores keyed by a node of the question bank and the question's number in
// it: the question's attributes per speciality (critical_complexity_rec), and its help tag, the
// study-book topic of its help button (help_rec).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Which attributes a record carries, and the request to apply it to every speciality.
enum : std::int32_t {
    kAttrComplexity = 0x1,
    kAttrCritical = 0x2,
    kAttrConventionality = 0x4,
    kAttrWorkplaceCharacter = 0x8,
    kAttrAll = 0xF,
    kAttrEverySpeciality = 0x10,
};

// The attributes of one question for one speciality, as the windows hold them.
struct CCriticalComplexityRec {
    std::int32_t razdel_id = 0;  // the node
    std::int32_t quest_num = 0;  // the question's number in the node
    std::int32_t spec_id = 0;    // the speciality's code
    std::int32_t complexity = 0; // 1 to 3
    std::int32_t is_critical = 0;
    std::int32_t conventionality = 0;
    std::int32_t workplace_character = 0;
    std::int32_t flags = 0;      // kAttr...; records read from the table carry kAttrAll
};

// Reads the row of rec's node, question and speciality. 30 when there is none (rec unchanged);
// else a complexity of 0 or above 3 reads as 1, a critical value of 2 or more as 0, flags 15.
int loadQuestAttributes(CCriticalComplexityRec& rec);
// Appends every row of the node (all questions, all specialities) as stored, flags 15.
// 30 when there is none.
int loadSectionQuestAttributes(int nodeId, std::vector<CCriticalComplexityRec>& list);
// Stores the record: attributes whose flag is clear keep the stored value, or take the default
// (complexity 1, the others 0) when the question has no row yet. With kAttrEverySpeciality the
// record is stored for every speciality, each by itself (one failure stops no other). 0, or the
// first failure (10 also when the specialities could not be read).
int saveQuestAttributes(const CCriticalComplexityRec& rec);
// Stores one record for its own speciality (flags as above, kAttrEverySpeciality ignored):
// the old row is replaced in one transaction, so a failure keeps it. 0 or 10.
int saveQuestAttributesRow(const CCriticalComplexityRec& rec);
void saveQuestAttributesList(const std::vector<CCriticalComplexityRec>& list);
// Deletes every row of the node. 0 or 10.
int deleteSectionQuestAttributes(int nodeId);
// Deletes the node's rows and stores the list, all in one transaction: a failure keeps the old
// rows. 0 or 10.
int replaceSectionQuestAttributes(const std::vector<CCriticalComplexityRec>& list, int nodeId);

// The help tag of the question into tag; tag unchanged when there is none. 50 when an id is below 1.
int loadHelpTag(int nodeId, int questNum, std::string& tag);
// Every help tag of the node by question number, in one statement (a question without one has
// no entry). 50 when the node is below 1.
int loadSectionHelpTags(int nodeId, std::map<int, std::string>& tags);
// Replaces the help tag of the question, or stores the first one. 50 when an id is below 1.
int saveHelpTag(int nodeId, int questNum, const std::string& tag);
// The node's help tags become tags (element i for question i + 1), in one transaction: a failure
// keeps the old ones. 0, 50 for a node below 1, or 10.
int replaceSectionHelpTags(int nodeId, const std::vector<std::string>& tags);
