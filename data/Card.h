#pragma once

// Tickets: an instructor's recipe for one run (name, speciality, time limit, question count,
// simulator and control flags) with one question selector per section (bilet_rec,
// bilet_razdel_rec). CCard is the ticket model: its storage here and in Card.cpp, the assembly of
// its question list from the selectors in CardAssembly.cpp.

#include "data/RandomSet.h"
#include "data/Records.h"
#include "data/TicketSort.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CQuestion;
class CSection;
struct CRatingCoefficients;

// A ticket's section rows: (section id, selector).
using CardSectionRows = std::vector<std::pair<std::int32_t, std::string>>;

// What the ticket editor hands over to save a ticket.
struct CBiletSaveRec {
    std::int32_t time_limit = 0;
    std::int32_t count_vopr = 0;
    std::int32_t is_control_blt = 0;
    std::string card_name;
    CardSectionRows sections;
    std::vector<CRandomSetRec> randomSets;
};

// The questions the rows ask as the assembly draws them: a whole section its stored count (from
// sectionQuestions, by id), a list its numbers, a count its number.
int questionsAskedBy(const CardSectionRows& rows, const std::map<std::int32_t, int>& sectionQuestions);

// CCard::save's refusal: a section the ticket names is no longer in the bank; nothing stored.
enum : int { RC_CARD_SECTION_GONE = 73 };

// The ticket editor's view of a ticket object.
enum CardEditState : int {
    kCardEmpty = 0,
    kCardCreated = 1,   // created and never saved
    kCardModified = 2,  // set by the editor itself
    kCardStored = 3,    // loaded or saved
};

// Flag bits of a run's ticket listing.
enum : int {
    kListInstructor = 1,  // the instructor is logged in: names beginning with "##" are shown
    kListSimulator = 2,   // simulator tickets instead of the others
    kListNoControl = 4,   // control tickets left out
};

class CCard {
public:
    CCard();
    virtual ~CCard();
    CCard(const CCard&) = delete;
    CCard& operator=(const CCard&) = delete;

    // ---- storage ----

    // Inserts a new ticket with rec's values. 50 for a speciality below 1.
    int create(const CBiletRec& rec);
    // 50 for an id not above 0; -1 when the ticket (or its speciality) does not exist, the old id
    // kept; 10 or 20 when the header was not read.
    int setId(int id);
    // The header of ticket id into the object; 60 when there is none, 10 or 20 when it was not read.
    int loadHeader(int id);
    // 60 while the object has no id. rec's flag is left alone.
    int getInfo(CBiletRec& rec) const;
    // Header, random sets and section rows in one transaction: all or nothing, the first failure
    // is the result; 30 when the ticket's row is gone, RC_CARD_SECTION_GONE when a section it
    // names is. The question count stored is what the rows ask (read with them), a control
    // ticket's as given. Simulator flag and speciality never change.
    int save(const CBiletSaveRec& data);
    // 30 when the ticket's row is gone.
    int updateHeader();
    // Replaces the ticket's stored sets; a failure keeps the old ones.
    int replaceRandomSets(const std::vector<CRandomSetRec>& infos);
    // Replaces the ticket's section rows; a failure keeps the old ones. No rows: the old ones go.
    int saveSections(const CardSectionRows& rows);
    int deleteSectionRows();
    // One statement for all rows, in the given order; no rows: nothing to do.
    int insertSectionRows(const CardSectionRows& rows);
    // The last question object of that section and number, or none.
    CQuestion* findQuestion(int sectionId, int questNum) const;
    // Appends the result row of every question answered in the list; the last answer's result
    // (60 with no question objects or no answer).
    int collectAnswers(std::vector<CQuestResultRow>& out) const;
    // The rating of the list's answers; 0 with an empty list. Unanswered questions count in the
    // divisor only.
    int rating(const CRatingCoefficients& k, float& out) const;
    // Reloads the section list and appends every section's record.
    int getSectionInfos(std::vector<CRazdelRec>& out);
    // Reloads the random sets and appends their records by ascending section id.
    int getRandomSetInfos(std::vector<CRandomSetRec>& out);
    int clearAll();

    // ---- assembly ----

    // Assembles the question objects of the ticket from its selectors (random picks drawn anew).
    int buildQuestionList();
    // 0 when the assembled list is sound, else the language text number of the message to show.
    // unread, when given, tells that the documents' check was not read (the link failed): the
    // message then blames the read, not the ticket.
    int validate(bool* unread = nullptr) const;
    // The validation's message for a list whose size or numbers do not fit the ticket.
    static int countMessage();
    // Builds the list and appends one record per question (number, section id, section name).
    // A list kept for the run (keepQuestionList) is taken instead of a new draw, once.
    int loadQuestionTexts(std::vector<CQuestionRec>& out);
    // The list built last is the one the next loadQuestionTexts gives: the run takes the draw
    // that was checked, and the bank is not read for it twice. Only for a list validate passed.
    void keepQuestionList() { questionListKept_ = true; }
    // The last loadQuestionTexts gave a kept list: its check was made when it was kept.
    bool givenListChecked() const { return givenListChecked_; }
    // Draws count questions at random from the section and every section below it, appending
    // them to picked; the number appended (0 when the subtree holds fewer than count).
    int getRandomQuestionFromSection(int sectionId, int count, std::vector<CQuestionRec>& picked);
    // The nodes the ticket may draw from: those its speciality lists with the ticket's situation,
    // and their ancestors.
    int loadSections();
    int loadRandomSets();
    int createQuestObjects(const std::vector<CQuestionRec>& picked);

    // ---- state ----

    int getEditState() const { return editState_; }
    void setEditState(int state) { editState_ = state; }
    std::int32_t getId() const { return id_; }
    bool isSimulator() const { return simulator_; }
    std::int32_t getSpecId() const { return spec_id_; }
    std::int32_t getCountVopr() const { return count_vopr_; }
    std::int32_t getTimeLimit() const { return time_limit_; }
    std::int32_t isControl() const { return is_control_blt_; }
    const std::string& getName() const { return card_name_; }
    const std::string& getSpecialityName() const { return speciality_; }
    const std::vector<std::unique_ptr<CQuestion>>& getQuestions() const { return questions_; }

protected:
    // Steps of buildQuestionList.
    int pickForSelector(int sectionId, const std::string& selector, std::vector<CQuestionRec>& picked);
    int pickThroughRandomSet(int sectionId, int count, std::vector<CQuestionRec>& picked);
    // (id, 1) to (id, numb_vopr) of the section and every section below it, by ascending id.
    std::vector<CQuestionRec> collectSubtreeQuestions(int sectionId);
    // A control ticket's section: its own questions when it is in the section list; the new size.
    int collectSectionQuestions(int sectionId, std::vector<CQuestionRec>& picked);
    void clearQuestObjects();
    void clearSections();
    void clearRandomSets();
    bool hasDuplicateQuestions() const;
    bool hasQuestionBeyondSection() const;

    // The first section object of the list with that id, or none.
    CSection* findSection(int sectionId) const;

private:
    // Runs a select of tickets (joined with spec_rec for the speciality name, or not) and appends
    // one record per row. Only statements of this model, built from numbers and quoted values.
    static int loadByQuery(const std::string& select, std::vector<CBiletRec>& out);
    friend int loadBilets(int specId, int flags, int order, std::vector<CBiletRec>& out);

    // getRandomQuestionFromSection inside a guarded block: a failed read of the question bank
    // throws the library's exception.
    int drawRandomQuestions(int sectionId, int count, std::vector<CQuestionRec>& picked);

    // Statement bodies for save and its steps; they throw the library's exception.
    void writeHeaderRow();
    int writeRandomSetRows(const std::vector<CRandomSetRec>& infos);
    void writeSectionRows(const CardSectionRows& rows);

    bool simulator_ = false;
    std::map<std::int32_t, std::unique_ptr<CRandomSet>> randomSets_;
    std::vector<std::pair<std::int32_t, std::unique_ptr<CSection>>> sections_;
    std::vector<std::unique_ptr<CQuestion>> questions_;
    bool questionListKept_ = false;
    bool givenListChecked_ = false;
    // Sections taken out of the list while question objects still point at them; they go with
    // the questions.
    std::vector<std::unique_ptr<CSection>> retiredSections_;
    std::string speciality_;
    std::int32_t spec_id_ = 0;
    std::int32_t time_limit_ = 0;
    std::int32_t count_vopr_ = 0;
    std::string card_name_;
    std::int32_t id_ = 0;
    std::int32_t is_control_blt_ = 0;
    int editState_ = kCardEmpty;
};

// ---- tickets by speciality, name and id ----

// Empties out, then lists the tickets: speciality 0 for all; flags of the run listing above;
// order a TicketSortMode (others sort by name).
int loadBilets(int specId, int flags, int order, std::vector<CBiletRec>& out);
// The first ticket of that name into rec. 30 for an empty name; 0 with rec unchanged when no
// ticket has the name.
int findBiletByName(const std::string& name, CBiletRec& rec);
// 30 for an id not above 0; 0 with rec unchanged when no ticket has the id.
int loadBiletById(int id, CBiletRec& rec);
// No ticket of the speciality has exactly the name. A failed read answers false.
bool isBiletNameFree(const std::string& name, int specId);
// The id of the first ticket of that name and speciality, or -1.
int findBiletIdByNameAndSpec(const std::string& name, int specId);
// True also when the read fails (then the speciality must stay).
bool hasBiletsOfSpeciality(int specId);
// A ticket of the speciality holds the section.
bool hasBiletsWithSection(int specId, int sectionId);
// A result not marked deleted uses the ticket. A failed read answers true, so the ticket stays.
bool hasBiletResults(int ticketId);
// 1 when an existing ticket holds the section, 0 when none, 20 without a connection or on a
// database error.
int isSectionUsedByBilets(int sectionId);
// The ticket's (section id, selector) rows in stored order. 0, 20 or 10.
int loadBiletSections(int ticketId, CardSectionRows& rows);
// Appends the ticket's speciality (code and full name); the number of records in out, or 20.
int loadBiletSpeciality(int ticketId, std::vector<CSpecRec>& out);
// newId = -1, then the new ticket's id. 0, 20 or 10.
int insertBilet(const CBiletRec& rec, int& newId);
int insertBiletSection(int ticketId, int sectionId, const std::string& selector);
// The ticket with its section rows, stored random sets and kit memberships, all or nothing.
// 20 before 50 for an id below 1.
int deleteBilet(int ticketId);
// Start-up: removes the section rows, random sets and kit memberships of tickets that are gone
// (left by deletions of earlier versions). 0, 20 or 10.
int deleteRowsOfGoneTickets();
// A name for a copy in the speciality (0: every speciality) that no ticket there bears: the name
// followed by "(n)". Empty when the names cannot be read.
std::string makeUniqueBiletCopyName(const std::string& name, int specId);
// Copies the ticket with its section rows into the speciality, renamed when its name is taken
// there; all or nothing. The first failure is the result.
int copyBilet(int ticketId, int targetSpecId);
