#pragma once

// The question bank: nodes of razdel_rec with their identifiers and change record (uuid_track),
// the node model CSection and the question of an assembled ticket CQuestion.
//
// The free functions fail fast without a connection: 20 when the ping fails, 10 when a statement
// fails (logged); the caller runs the connection check. Node lists are appended to.

#include "data/Records.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CAnswer;
class CAssesment;
class CCard;

// List types of loadSectionList.
enum : int {
    kSectionListAll = 1,
    kSectionListSimulator = 2,  // simulator nodes and ordinary nodes without questions
    kSectionListOrdinary = 3,   // ordinary nodes
};

// Modes of syncSectionUuid.
enum : int {
    kUuidCreated = 0,
    kUuidChanged = 1,
    kUuidRead = 2,
    kUuidDeleted = 3,
};

// Any type but 2 and 3 reads every node.
int loadSectionList(int type, std::vector<CRazdelRec>& list);
// 50 for an id below 1; rec is left as it was when no node has the id.
int loadSectionById(int id, CRazdelRec& rec);
// The node and every node below it into ids.
int loadSectionSubtree(int id, std::set<int>& ids);
// Writes name, file, parent, question count, situation and level; not the identifiers. 30 when
// the node is gone.
int updateSection(const CRazdelRec& rec);
// Writes the node's question count alone (the question editor's part of the row); 30 when the
// node is gone.
int updateSectionQuestionCount(int id, int count);
int storeSection(const CRazdelRec& rec);
// A node's place in the tree.
struct CSectionPlace {
    std::int32_t id = 0;
    std::int32_t parentId = -1;
    std::int32_t treeLevel = 0;
};
// Writes the parents and levels of a moved subtree together, in one transaction: 30 (nothing
// written) when a node or its new parent is no longer there, 50 for an empty list or an id below 1.
int storeSectionPlaces(const std::vector<CSectionPlace>& places);
// Inserts the node and gives it its identifier; newId = the new node's id. 30 (nothing stored)
// when its parent is no longer there.
int insertSection(const CRazdelRec& rec, int& newId);
// Records the deletion, then deletes this one row (not the nodes below) with its questions: the
// stored document, help tags and attributes, and the specialities' rows naming it, all in one
// transaction. Refused, nothing deleted, when a ticket uses the node (RC_SECTION_USED) or it has
// children (RC_SECTION_HAS_CHILDREN), as found inside that transaction.
enum : int { RC_SECTION_USED = 71, RC_SECTION_HAS_CHILDREN = 72 };
int deleteSection(int id);
// Keeps a node's identifier and the change record; see the modes above. text carries the
// identifier in and out.
int syncSectionUuid(int id, int mode, std::string& text);

// The request of CSection::selectSections.
struct CSectionSelectRec {
    std::int32_t specialityKod = 0;  // kod_spec of listquest_rec
    std::int32_t ticketId = 0;       // carried, not used by the selection
    std::uint8_t situation = 0;      // situation of the nodes to select (modes 5 and 6)
    // 1 and 4: every node; 5: the nodes of that situation listed for the speciality, then their
    // ancestors; 6: the listed nodes alone, without node kinds.
    std::int32_t mode = 0;
};

// One node as a model object.
class CSection {
public:
    CSection() = default;
    explicit CSection(const CRazdelRec& rec);
    virtual ~CSection() = default;

    // 50 for an id of 0 or below. An id that names no node gives 0 and leaves the section as it was.
    int load(int id);
    // 60 while the section is not loaded.
    int getInfo(CRazdelRec& rec) const;
    // Stores rec under this section's id; the section itself does not change.
    int save(const CRazdelRec& rec) const;
    // The nodes the request asks for, appended to list; 70 for a mode not supported, 61 when
    // mode 5 finds nothing.
    int selectSections(const CSectionSelectRec& request, std::vector<CRazdelRec>& list);

private:
    bool situation_ = false;
    std::int32_t selectedCount_ = 0;
    std::int32_t questionCount_ = 0;
    std::int32_t specialityCount_ = 0;
    std::int32_t treeLevel_ = 0;
    std::int32_t id_ = 0;
    std::int32_t parentId_ = 0;
    std::int32_t checkState_ = 0;
    std::int32_t nodeKind_ = kNodeKindUnknown;
    std::string file_;
    std::string name_;
    std::string uuid_;
    std::string parentUuid_;
};

// One question of an assembled ticket. The section and the ticket belong to the ticket.
class CQuestion {
public:
    CQuestion() = default;
    CQuestion(CSection* section, std::int32_t number, CCard* owner);
    virtual ~CQuestion();
    CQuestion(const CQuestion&) = delete;
    CQuestion& operator=(const CQuestion&) = delete;

    CAnswer* getAnswer() const { return answer_; }
    // Files one attempt: the first call makes the question's answer object for the assessment
    // (later calls keep that assessment), then saves the attempt; 60 when it cannot be made.
    int answer(CAssesment* assesment, const CQuestAnswerInfo& info);
    // The question's answer object, made on first use for the assessment; null when it cannot be
    // made.
    CAnswer* makeAnswer(CAssesment* assesment);
    // Number, section id and section name into rec; its flag is left alone.
    int getInfo(CQuestionRec& rec) const;

    std::int32_t getNumber() const { return number_; }
    CSection* getSection() const { return section_; }
    CCard* getOwner() const { return owner_; }

private:
    std::int32_t number_ = 0;
    CSection* section_ = nullptr;
    CAnswer* answer_ = nullptr;  // owned; made by the first answer
    CCard* owner_ = nullptr;
};
