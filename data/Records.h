#pragma once

// Flat records that carry rows between the model and the windows. Plain values: every text empty,
// every number 0 and every flag false unless a member says otherwise. Texts are Windows-1251;
// times are 64-bit Unix seconds. Members named after a column hold that column's value.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One student (users).
struct CUserRec {
    std::string Name;
    std::string Patronymic;
    std::string Surname;
    std::int32_t birthYear = 0;
    std::uint32_t birthMonth = 0;
    std::uint32_t birthDay = 0;
    bool Sex = false;
    std::string Education;
    std::string Cluster;        // group name, stored form
    std::string speciality;     // speciality short name (spec_rec)
    std::string spec_fullname;  // speciality full name (spec_rec)
    std::int32_t Pupil_ID = 0;  // below 1: no student
    std::uint32_t kod_spec = 0;
    std::string Inn;            // personnel number
};

// The result part of one assessment (kontr_rec).
struct CKontrDetailRec {
    std::uint32_t otwetow = 0;   // answers
    std::uint32_t oshibok = 0;   // wrong answers
    std::uint32_t kod_ot = 0;    // answer-code uses
    std::uint32_t help = 0;      // hint uses
    std::uint32_t text = 0;      // text uses
    std::uint32_t use_book = 0;  // study-book uses
    std::int32_t ocenka = 0;     // mark
    float rating = 0.0f;
    std::string prepod_remark;
    std::int64_t tkkon = 0;      // end time
};

// Run kinds kept by every assessment (regim); kRunKindNone is never stored.
enum : std::int32_t {
    kRunKindControl = 0,
    kRunKindAttestation = 1,
    kRunKindSimulator = 2,
    kRunKindNone = 4,
};

// One assessment as a row. A record read from the table leaves detail.tkkon 0: tkkon here is the
// one to read.
struct CKontrRec {
    std::int32_t id = 0;  // below 1: none
    std::int64_t tknach = 0;
    std::int64_t tkkon = 0;
    std::int32_t bilet_id = 0;
    std::string card_name;
    std::int32_t woprocow = 0;  // question count
    std::int32_t regim = kRunKindNone;
    CKontrDetailRec detail;
};

// One student with one of his assessments: a row of a report.
struct CUserResultRec {
    CUserRec user;
    CKontrRec kontr;
};

// A mark to store on an assessment.
struct CKontrMark {
    std::uint32_t resultId = 0;  // id of kontr_rec
    std::string remark;
    std::uint32_t mark = 0;
};

// One ticket (bilet_rec).
struct CBiletRec {
    bool flag = false;  // the windows' own mark; the model always leaves it false
    bool simulator = false;
    std::int32_t time_limit = 0;
    std::int32_t count_vopr = 0;
    std::string card_name;
    std::string speciality;  // speciality short name
    std::int32_t id = 0;
    std::int32_t spec_id = 0;
    std::int32_t is_control_blt = 0;

    void swap(CBiletRec& other) noexcept
    {
        using std::swap;
        swap(flag, other.flag);
        swap(simulator, other.simulator);
        swap(time_limit, other.time_limit);
        swap(count_vopr, other.count_vopr);
        swap(card_name, other.card_name);
        swap(speciality, other.speciality);
        swap(id, other.id);
        swap(spec_id, other.spec_id);
        swap(is_control_blt, other.is_control_blt);
    }
};

inline void swap(CBiletRec& a, CBiletRec& b) noexcept
{
    a.swap(b);
}

// One speciality (spec_rec).
struct CSpecRec {
    std::string spec_fullname;
    std::uint32_t kod = 0;
    std::string speciality;      // short name
    std::int32_t parent_id = 0;  // 0 or less: top level
    std::uint32_t extra = 0;     // the windows' own number
    std::vector<std::int32_t> ids;  // kept for the windows
};

// The first record in [first, last) whose short name equals name exactly (case and blanks count),
// or last.
template <class It>
It findSpecByName(It first, It last, const std::string& name)
{
    for (; first != last; ++first)
        if (first->speciality == name)
            return first;
    return last;
}

inline std::vector<CSpecRec>::iterator findSpecByName(std::vector<CSpecRec>& list, const std::string& name)
{
    return findSpecByName(list.begin(), list.end(), name);
}

inline std::vector<CSpecRec>::const_iterator findSpecByName(const std::vector<CSpecRec>& list,
                                                             const std::string& name)
{
    return findSpecByName(list.begin(), list.end(), name);
}

// Node kind of a record not yet classified.
inline constexpr std::int32_t kNodeKindUnknown = 4;

// One node of the question bank (razdel_rec). Copy construction leaves the explicit question list
// empty (a copy starts without the windows' pick); assignment and moves carry it.
struct CRazdelRec {
    std::string razdel;              // name
    std::int32_t id = 0;
    std::int32_t id_parent = 0;      // -1 at the top
    std::string file;
    std::int32_t tree_lvl = 0;
    std::int32_t numb_vopr = 0;      // question count
    std::int32_t selectedCount = 0;  // questions a ticket takes; set by the windows
    std::uint32_t specialityCount = 0;  // questions a speciality lists; set by the windows
    std::vector<std::int32_t> questionNumbers;  // explicit question numbers; set by the windows
    bool situation = false;          // node of simulator tasks
    std::int32_t nodeKind = kNodeKindUnknown;
    std::int32_t checkState = 0;     // 0 none, 1 some, 2 all questions selected
    std::uint32_t selectorKind = 0;
    std::string sec_uuid;
    std::string sec_parent_uuid;

    CRazdelRec() = default;
    CRazdelRec(const CRazdelRec& o)
        : razdel(o.razdel), id(o.id), id_parent(o.id_parent), file(o.file), tree_lvl(o.tree_lvl),
          numb_vopr(o.numb_vopr), selectedCount(o.selectedCount), specialityCount(o.specialityCount),
          situation(o.situation), nodeKind(o.nodeKind), checkState(o.checkState),
          selectorKind(o.selectorKind), sec_uuid(o.sec_uuid), sec_parent_uuid(o.sec_parent_uuid)
    {
    }
    CRazdelRec(CRazdelRec&&) noexcept = default;
    CRazdelRec& operator=(const CRazdelRec&) = default;
    CRazdelRec& operator=(CRazdelRec&&) noexcept = default;
    ~CRazdelRec() = default;
};

// One kit (kit_rec).
struct CKitRec {
    std::int32_t kit_id = 0;
    std::string kit_name;
    bool is_marked = false;
    std::vector<std::int32_t> ticketIds;
};

// One question of a ticket: its number inside its section node.
struct CQuestionRec {
    bool flag = false;
    std::int32_t questNum = 0;
    std::int32_t sectionId = 0;  // id of the node
    std::string text;            // name of the node
};

// One answer attempt (wopr_rec).
struct CQuestAnswerInfo {
    bool isRight = false;    // true_error
    bool codeUsed = false;   // kod_otveta
    bool hintUsed = false;   // pdsk
    bool textUsed = false;   // text_otveta
    bool bookUsed = false;   // book_used
    std::string rightAnswer;  // true_otvet
    std::string givenAnswer;  // error_otvet
    std::uint32_t tries = 0;  // count_otvet
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    // The end of a timed run (server time), 0 for none: a row stored later is stored as at it.
    std::int64_t runEnd = 0;
};

// One row of a test protocol.
struct CQuestResultRow {
    std::string sectionName;
    std::int32_t sectionId = 0;
    std::int32_t questNum = 0;
    std::int32_t answerId = 0;  // id of wopr_rec
    CQuestAnswerInfo answer;
};

// One exported row of the results list, in the list's column order.
struct CResultsListRow {
    std::array<std::string, 12> cells;
};
