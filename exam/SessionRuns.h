#pragma once

// The lines of the sessions list as pure functions: a student's test runs and learning runs as one
// kind of record, their order under the list's sort key, and the seven column texts. Texts are 1251.

#include "data/Learning.h"
#include "data/Records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One run of the list; learning runs have kind 3 and result id 0.
struct CSessionRun {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t kind = 0;
    std::int32_t mark = 0;
    float rating = 0.0f;
    std::string ticketName;  // the section text for a learning run
    std::string remark;      // likewise
    std::int32_t resultId = 0;
    bool controlTicket = false;
};

inline constexpr std::int32_t kSessionRunLearning = 3;
inline constexpr std::int64_t kLongestLearningRun = 86400;

// Whether a ticket is a control ticket (the ticket's own flag).
using ControlTicketCheck = std::function<bool(std::int32_t biletId)>;

// The test runs, then the learning runs that ended within a day of their start.
std::vector<CSessionRun> sessionRuns(const std::vector<CKontrRec>& controls, const std::vector<CObutsRec>& learning,
                                     const ControlTicketCheck& isControlTicket);

// Sort keys: 18 or 19 start, 20 duration, 21 kind, 22 mark, 23 rating, 24 remark (bytes).
enum : int {
    kSortByStart = 19,
    kSortByDuration = 20,
    kSortByKind = 21,
    kSortByMark = 22,
    kSortByRating = 23,
    kSortByRemark = 24,
};
// The key of a clicked column (0 gives 18, which sorts by start too).
int sessionSortKey(int column);
// A stable sort by key, descending or ascending.
void sortSessionRuns(std::vector<CSessionRun>& runs, int key, bool descending);

// Columns: date "%d.%m.%Y", time "%H:%M:%S" (local), duration (no wrap at a day; blank without an
// end), kind text, mark when above 0, rating "%.2f" in 0..5 unless a control ticket, remark.
using SessionText = std::function<std::string(int textId)>;
// The texts naming the kinds in the kind column: control test, attestation, simulator run, learning.
// A simulator run is named as the students database's filter and the session report name it.
inline constexpr int kSessionKindTexts[] = {443, 427, 419, 136};
// The text naming a run's kind (one of kSessionKindTexts); 0 for none.
int sessionKindTextId(int kind);
std::array<std::string, 7> sessionRunCells(const CSessionRun& run, const SessionText& text);
