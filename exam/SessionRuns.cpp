/*
 * Builds the sessions list. sessionRuns merges a student's control records and learning records
 * into CSessionRun values. sortSessionRuns orders them under the key that sessionSortKey derives
 * from a clicked column. sessionRunCells turns one run into the seven column texts, naming the
 * kind through the caller's text look-up.
 */
#include "exam/SessionRuns.h"

#include "exam/ProtocolRows.h"
#include "platform/core/TextOrder.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr int kTextControl = kSessionKindTexts[0];
constexpr int kTextAttestation = kSessionKindTexts[1];
constexpr int kTextSimulator = kSessionKindTexts[2];
constexpr int kTextLearning = kSessionKindTexts[3];

std::int64_t duration(const CSessionRun& r)
{
    // A run without an end (0) or ending before its start gets -1, so it comes before every
    // finished run in an ascending duration sort.
    return r.end == 0 || r.end < r.start ? -1 : r.end - r.start;
}

}  // namespace

std::vector<CSessionRun> sessionRuns(const std::vector<CKontrRec>& controls, const std::vector<CObutsRec>& learning,
                                     const ControlTicketCheck& isControlTicket)
{
    std::vector<CSessionRun> runs;
    runs.reserve(controls.size() + learning.size());
    for (const CKontrRec& k : controls) {
        CSessionRun r;
        r.start = k.tknach;
        r.end = k.tkkon;
        r.kind = k.regim;
        r.mark = k.detail.ocenka;
        r.rating = k.detail.rating;
        r.ticketName = k.card_name;
        r.remark = k.detail.prepod_remark;
        r.resultId = k.id;
        // An empty check marks no ticket as a control ticket; for a control ticket the rating cell
        // is left blank later.
        r.controlTicket = isControlTicket && isControlTicket(k.bilet_id);
        runs.push_back(std::move(r));
    }
    for (const CObutsRec& l : learning) {
        // Learning records without an end, or lasting more than kLongestLearningRun seconds, are
        // skipped. The learning runs kept have result id, mark and rating 0.
        if (l.tokon == 0 || l.tokon - l.tonach > kLongestLearningRun)
            continue;
        CSessionRun r;
        r.start = l.tonach;
        r.end = l.tokon;
        r.kind = kSessionRunLearning;
        r.ticketName = l.razdel;
        r.remark = l.razdel;
        runs.push_back(std::move(r));
    }
    return runs;
}

int sessionSortKey(int column)
{
    // Columns 1 to 6 map to keys 19 to 24 in column order, so column 3 gives 19 + 3 - 1 = 21, the
    // kind. Any other column gives 18, which falls to the default case and sorts by start.
    return column >= 1 && column <= 6 ? kSortByStart + column - 1 : kSortByStart - 1;
}

void sortSessionRuns(std::vector<CSessionRun>& runs, int key, bool descending)
{
    auto less = [key](const CSessionRun& a, const CSessionRun& b) {
        switch (key) {
        case kSortByDuration:
            return duration(a) < duration(b);
        case kSortByKind:
            return a.kind < b.kind;
        case kSortByMark:
            return a.mark < b.mark;
        case kSortByRating:
            return a.rating < b.rating;
        case kSortByRemark:
            return a.remark.compare(b.remark) < 0;  // bytes as unsigned chars
        default:
            return a.start < b.start;
        }
    };
    // Descending swaps the arguments rather than negating the result, so runs that compare equal
    // keep their order in both directions under the stable merge sort.
    if (descending)
        stableMergeSort(runs.begin(), runs.end(), [&less](const CSessionRun& a, const CSessionRun& b) { return less(b, a); });
    else
        stableMergeSort(runs.begin(), runs.end(), less);
}

int sessionKindTextId(int kind)
{
    switch (kind) {
    case kRunKindControl: return kTextControl;
    case kRunKindAttestation: return kTextAttestation;
    case kRunKindSimulator: return kTextSimulator;
    case kSessionRunLearning: return kTextLearning;
    default: return 0;
    }
}

std::array<std::string, 7> sessionRunCells(const CSessionRun& run, const SessionText& text)
{
    std::array<std::string, 7> cells;
    const std::time_t t = static_cast<std::time_t>(run.start);
    std::tm tm {};
    // The start's local time gives both the date cell and the time cell; buf's 32 bytes hold
    // either format.
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    cells[0] = buf;
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    cells[1] = buf;
    cells[2] = protocolDuration(run.start, run.end);
    // A kind without a text gives id 0 and leaves the cell empty.
    if (const int kind = sessionKindTextId(run.kind))
        cells[3] = text(kind);
    if (run.mark > 0)
        cells[4] = std::to_string(run.mark);
    // Learning runs have controlTicket false, so they get protocolRating of a 0 rating.
    if (!run.controlTicket)
        cells[5] = protocolRating(run.rating);
    cells[6] = run.remark;
    return cells;
}
