// Assembly of a ticket's question list from its per-section selectors, and its validation.

#include "data/Card.h"
#include "platform/core/TextFormat.h"

#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/QuestionDocumentCheck.h"
#include "data/Random.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/Section.h"
#include "platform/core/Cp1251.h"
#include "platform/core/TraceLog.h"

#include <mysql++.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string_view>
#include <utility>

namespace {

// Trace lines of this file are logged under this name.
constexpr const char kTraceFile[] = "Card.cpp";
// A control ticket asks this many questions whatever its stored question count; buildQuestionList
// draws them from all its sections' own questions.
constexpr std::size_t kControlQuestions = 30;
// List and number selectors are read from their first 511 characters.
constexpr std::size_t kSelectorChars = 511;

// Compares the whole selector, not the working copy, so "*" or "#" followed by anything else is
// not a whole-section row.
bool isWhole(const std::string& selector)
{
    return selector == "*" || selector == "#";
}

// Selectors shorter than kSelectorChars come back whole; the view borrows from selector, so it
// must not outlive it.
std::string_view workingCopy(const std::string& selector)
{
    return std::string_view(selector).substr(0, kSelectorChars);
}

// A single comma or '!' anywhere in the working copy makes the row a list; a lone number such as
// "5" is a count instead.
bool isList(std::string_view text)
{
    return text.find_first_of(",!") != std::string_view::npos;
}

// Whole sections and lists are special rows and run before the number rows.
bool isSpecialRow(const std::string& selector)
{
    return isWhole(selector) || isList(workingCopy(selector));
}

// Only the section id and question number are filled; the rest of the record keeps its defaults.
CQuestionRec pick(int sectionId, int questNum)
{
    CQuestionRec rec;
    rec.sectionId = sectionId;
    rec.questNum = questNum;
    return rec;
}

// Used inside guardedChecked blocks so that a lost connection takes the same path as a failed
// query.
void throwBankUnreadable()
{
    throw mysqlpp::BadQuery("the question bank could not be read");
}

// the messages of a ticket the examination refuses, as language texts
constexpr int kTextDuplicates = 2960;
constexpr int kTextCount = 2961;
constexpr int kTextFlash = 2962;
constexpr int kTextReadFailure = 2963;

}  // namespace

// Worked example: rows (4,"*"), (5,"3,0,7!"), (6,"2") with sectionQuestions {4:10} give 10 + 2 + 2
// = 14. "3,0,7!" splits into "3", "0", "7" and a final empty piece, and only the numbers above 0
// count.
int questionsAskedBy(const CardSectionRows& rows, const std::map<std::int32_t, int>& sectionQuestions)
{
    // Summed in a wider type and clamped to INT_MAX at the end, so many large counts cannot
    // overflow the int result.
    long long sum = 0;
    for (const auto& [section, selector] : rows) {
        if (isWhole(selector)) {
            const auto found = sectionQuestions.find(section);
            sum += found == sectionQuestions.end() ? 0 : std::max(0, found->second);
            continue;
        }
        const std::string_view text = workingCopy(selector);
        if (!isList(text)) {
            sum += std::max(0, atoiSaturated(text));
            continue;
        }
        std::size_t start = 0;
        // The bound is <= rather than <, so the piece after the last separator is read too; start
        // then passes the end and the loop stops.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find_first_of(",!", start), text.size());
            const std::string_view piece = text.substr(start, end - start);
            if (!piece.empty() && atoiSaturated(piece) > 0)
                ++sum;
            start = end + 1;
        }
    }
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

// Order matters: old question objects go first, then the random sets (read by
// pickThroughRandomSet) and the section list (read by findSection in every pick) are reloaded
// before the rows are walked.
int CCard::buildQuestionList()
{
    DataCallScope scope;
    // the steps below read the bank with one ping between them
    const CPingScope onePing;
    pingOrCheck();
    // RC_NOT_LOADED for a ticket with no id; nothing is cleared in that case.
    if (id_ < 1)
        return RC_NOT_LOADED;
    clearQuestObjects();
    loadRandomSets();
    loadSections();
    return guardedChecked([&] {
        std::vector<card_sections> rows = selectRows<card_sections>(
            kCardSectionsTable, " WHERE bilet_id = " + std::to_string(id_) + " ORDER BY razdel_id ASC, id ASC");
        // Special rows move to the front while keeping the query's section and row order. Because
        // the non-control loop stops once count_vopr_ questions are picked, fixed questions are
        // taken before random counts fill what is left.
        std::stable_partition(rows.begin(), rows.end(),
                              [](const card_sections& row) { return isSpecialRow(row.vopr); });

        std::vector<CQuestionRec> picked;
        int kept = RC_OK;
        if (is_control_blt_) {
            // 30 of all the sections' own questions; the selectors are not looked at
            for (const card_sections& row : rows)
                collectSectionQuestions(static_cast<int>(row.razdel_id), picked);
            // Too few questions: the message is shown and RC_OK is returned with no question
            // objects, so loadQuestionTexts appends nothing.
            if (picked.size() < kControlQuestions) {
                dataLangMessageBox(115, 0);
                return int(RC_OK);
            }
            shuffleRandom(picked);
            picked.resize(kControlQuestions);
        } else {
            // The limit is checked only before each row, so a list or whole row can push picked
            // past count_vopr_; validate then reports the size mismatch. A count_vopr_ of 0 or
            // less picks nothing.
            for (const card_sections& row : rows)
                if (count_vopr_ > 0 && picked.size() < static_cast<std::size_t>(count_vopr_))
                    kept = pickForSelector(static_cast<int>(row.razdel_id), row.vopr, picked);
        }
        if (!picked.empty())
            kept = createQuestObjects(picked);
        return kept;
    });
}

// Whole row: every question of the section as listed. List row: the numbers given, unchecked
// against the section. Number row: a random draw from the subtree.
int CCard::pickForSelector(int sectionId, const std::string& selector, std::vector<CQuestionRec>& picked)
{
    if (sectionId <= 0)
        return RC_BAD_ARG;
    if (isWhole(selector)) {
        int count = 0;
        // A section missing from the list, or one whose record cannot be read, adds no questions.
        if (const CSection* section = findSection(sectionId)) {
            CRazdelRec rec;
            if (section->getInfo(rec) == RC_OK)
                count = rec.numb_vopr;
        }
        for (int i = 1; i <= count; ++i)
            picked.push_back(pick(sectionId, i));
        if (selector == "#")
            shuffleRandom(picked);
        return RC_OK;
    }
    const std::string_view text = workingCopy(selector);
    if (isList(text)) {
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find_first_of(",!", start), text.size());
            const std::string_view piece = text.substr(start, end - start);
            if (!piece.empty()) {
                const int number = atoiSaturated(piece);
                if (number > 0)
                    picked.push_back(pick(sectionId, number));
            }
            start = end + 1;
        }
        return RC_OK;
    }
    // If the random-set path fails, the subtree is drawn from directly, but the failure code is
    // still returned to the caller.
    const int count = atoiSaturated(text);
    const int rc = pickThroughRandomSet(sectionId, count, picked);
    if (rc != RC_OK)
        drawRandomQuestions(sectionId, count, picked);
    return rc;
}

int CCard::pickThroughRandomSet(int sectionId, int count, std::vector<CQuestionRec>& picked)
{
    if (sectionId <= 0)
        return RC_BAD_ARG;
    // Only the presence of a stored set for this section is tested here; the draw itself is the
    // same subtree draw.
    if (randomSets_.find(sectionId) == randomSets_.end())
        return RC_EMPTY;
    const int drawn = drawRandomQuestions(sectionId, count, picked);
    // drawRandomQuestions appends either count questions or none when the subtree is short, so
    // anything other than count is reported as RC_EMPTY.
    return drawn == count ? RC_OK : RC_EMPTY;
}

int CCard::getRandomQuestionFromSection(int sectionId, int count, std::vector<CQuestionRec>& picked)
{
    int drawn = 0;
    guardedChecked([&] {
        if (!dbConnection().ping())
            throwBankUnreadable();
        drawn = drawRandomQuestions(sectionId, count, picked);
        return int(RC_OK);
    });
    // drawn is assigned only after the draw returns, so a failed ping or a failed read leaves 0.
    return drawn;
}

int CCard::drawRandomQuestions(int sectionId, int count, std::vector<CQuestionRec>& picked)
{
    int appended = 0;
    // The root of the draw must be in the ticket's section list; if it is not, nothing is drawn.
    if (findSection(sectionId)) {
        std::vector<CQuestionRec> candidates = collectSubtreeQuestions(sectionId);
        traceLog(kTraceFile, __LINE__, "CCard::getRandomQuestionFromSection", "childs.size = %d",
                 static_cast<int>(candidates.size()));
        // a subtree short of questions gives none rather than part of them
        if (static_cast<long long>(candidates.size()) >= count) {
            shuffleRandom(candidates);
            for (const CQuestionRec& candidate : candidates) {
                if (appended >= count)
                    break;
                // Candidates whose section is not in the ticket's list are skipped. For example,
                // with count 3 and a subtree of 5 questions, only 2 of which are in the list, 2
                // are appended.
                if (findSection(candidate.sectionId)) {
                    picked.push_back(candidate);
                    ++appended;
                }
            }
        }
    }
    // This logs the total size of picked, including earlier rows' picks, not just this draw.
    traceLog(kTraceFile, __LINE__, "CCard::getRandomQuestionFromSection", "quest_vec.size = %d",
             static_cast<int>(picked.size()));
    return appended;
}

std::vector<CQuestionRec> CCard::collectSubtreeQuestions(int sectionId)
{
    // The node and every node below it with their question counts, by ascending id, in one
    // statement; the walk keeps distinct nodes only, so a cycle in the parent chain ends it.
    std::vector<CQuestionRec> candidates;
    // The seed set holds the node and its direct children; UNION removes duplicates. A node with
    // numb_vopr of 0 or less adds no candidates.
    streamRows(unboundedWalk("WITH RECURSIVE down AS (SELECT id FROM razdel_rec WHERE id = " + sqlNumber(sectionId) +
                   " OR id_parent = " + sqlNumber(sectionId) +
                   " UNION SELECT r.id FROM razdel_rec r JOIN down ON r.id_parent = down.id) "
                   "SELECT razdel_rec.id, razdel_rec.numb_vopr FROM razdel_rec JOIN down USING (id) "
                   "ORDER BY razdel_rec.id"),
               [](const StreamColumns&) {},
               [&](const StreamRow& row) {
                   const int id = row.number<int>(0);
                   const int count = row.number<int>(1);
                   for (int i = 1; i <= count; ++i)
                       candidates.push_back(pick(id, i));
               });
    return candidates;
}

int CCard::collectSectionQuestions(int sectionId, std::vector<CQuestionRec>& picked)
{
    if (const CSection* section = findSection(sectionId)) {
        CRazdelRec rec;
        if (section->getInfo(rec) == RC_OK)
            for (int i = 1; i <= rec.numb_vopr; ++i)
                picked.push_back(pick(sectionId, i));
    }
    // Returns the whole size of picked, earlier sections included, not the number added for this
    // section.
    return static_cast<int>(picked.size());
}

int CCard::createQuestObjects(const std::vector<CQuestionRec>& picked)
{
    // questions_ is appended to, not reset; buildQuestionList clears it beforehand. Entries whose
    // section is not in the list make no object.
    for (const CQuestionRec& entry : picked)
        if (CSection* section = findSection(entry.sectionId))
            questions_.push_back(std::make_unique<CQuestion>(section, entry.questNum, this));
    traceLog(kTraceFile, __LINE__, "CCard::createQuestObjects", "m_QuestVec.size = %d",
             static_cast<int>(questions_.size()));
    return RC_OK;
}

int CCard::loadQuestionTexts(std::vector<CQuestionRec>& out)
{
    // The kept flag is used up by this call: a second call draws anew, and givenListChecked_ tells
    // whether this call used the kept list.
    const bool kept = questionListKept_;
    questionListKept_ = false;
    givenListChecked_ = kept;
    const int rc = kept ? int(RC_OK) : buildQuestionList();
    // A failed build or an empty list returns here with out unchanged; an empty list still returns
    // RC_OK.
    if (rc != RC_OK || questions_.empty())
        return rc;
    for (const auto& question : questions_) {
        CQuestionRec rec;
        question->getInfo(rec);
        out.push_back(std::move(rec));
    }
    return RC_OK;
}

int CCard::loadSections()
{
    if (id_ <= 0)
        return RC_BAD_ARG;
    clearSections();
    CSectionSelectRec request;
    request.mode = 5;
    request.specialityKod = spec_id_;
    // The ticket's simulator flag chooses the situation (1 for simulator, 0 otherwise) whose
    // sections the speciality lists.
    request.situation = simulator_ ? 1 : 0;
    request.ticketId = id_;
    std::vector<CRazdelRec> list;
    CSection selector;
    const int rc = selector.selectSections(request, list);
    // The request's result code is returned, but any records it produced are still added to the
    // list.
    for (const CRazdelRec& rec : list)
        sections_.emplace_back(rec.id, std::make_unique<CSection>(rec));
    return rc;
}

int CCard::loadRandomSets()
{
    if (id_ < 1)
        return RC_NOT_LOADED;
    clearRandomSets();
    std::vector<CRandomSetRec> infos;
    // The global overload is named explicitly; an unqualified call would resolve to this member.
    const int rc = ::loadRandomSets(id_, infos);
    for (const CRandomSetRec& info : infos)
        randomSets_.emplace(info.sectionId, std::make_unique<CRandomSet>(info));  // the first one stays
    return rc;
}

// A list selector names questions by number; the section may have fewer since.
bool CCard::hasQuestionBeyondSection() const
{
    // Each question's number is compared with its section's current numb_vopr.
    for (const auto& question : questions_) {
        CRazdelRec section;
        if (const CSection* s = question->getSection())
            s->getInfo(section);
        if (question->getNumber() > section.numb_vopr)
            return true;
    }
    return false;
}

bool CCard::hasDuplicateQuestions() const
{
    std::set<std::pair<int, int>> seen;
    for (const auto& question : questions_) {
        CQuestionRec rec;
        question->getInfo(rec);
        // emplace's second member is false when the (section, number) pair was already seen.
        if (!seen.emplace(rec.sectionId, rec.questNum).second)
            return true;
    }
    return false;
}

int CCard::countMessage()
{
    return kTextCount;
}

int CCard::validate(bool* unread) const
{
    int text = 0;
    if (unread)
        *unread = false;
    // A duplicate takes precedence over a count mismatch; a document result that is not OK
    // replaces either.
    if (hasDuplicateQuestions())
        text = kTextDuplicates;
    else if (static_cast<long long>(questions_.size()) != count_vopr_ || hasQuestionBeyondSection())
        text = kTextCount;
    // a later question's document overwrites what was found before; every section is read at once
    std::set<int> sections;
    // Every section id is collected first, so checkQuestionDocuments reads all of them in one
    // call.
    for (const auto& question : questions_) {
        CQuestionRec rec;
        question->getInfo(rec);
        sections.insert(rec.sectionId);
    }
    const std::map<int, int> checked = checkQuestionDocuments(sections);
    for (const auto& question : questions_) {
        CQuestionRec rec;
        question->getInfo(rec);
        // at() expects checkQuestionDocuments to return an entry for every id it was given.
        const int rc = checked.at(rec.sectionId);
        // unread becomes true when any question's section failed to read, even if a later
        // question's section read without error.
        if (unread && (rc == RC_DB_ERROR || rc == RC_NO_CONNECTION))
            *unread = true;
        if (rc == RC_FLASH_ITEM)
            text = kTextFlash;
        else if (rc != RC_OK)
            text = kTextReadFailure;
    }
    return text;
}
