#pragma once

// The selection of the results windows and the queries built from it: which students, which of a
// student's assessments, which of his learning runs.

#include "data/Learning.h"
#include "data/Records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the results windows select. A period counts when dateFrom is above 0 and dateTo is not
// before it; the whole day of dateTo counts.
struct CReportFilterRec {
    std::int32_t mode = 0;     // run kinds: 1 attestations, 2 simulator runs, 4 both, other all three
    std::string group;         // stored group name; empty for any
    std::string speciality;    // speciality short name; empty for any
    std::int64_t dateFrom = 0; // Unix seconds; 0 for none
    std::int64_t dateTo = 0;   // Unix seconds; 0 for none
    std::string text;          // searched in surname, name, patronymic and personnel number
};

class CReport;

class CReportFilter {
public:
    explicit CReportFilter(CReport* owner = nullptr);
    virtual ~CReportFilter() = default;

    // The live students of the selection with live assessments in the period (every live student
    // of the selection without a period), by surname, name, patronymic.
    std::string buildPersonsQuery(const CReportFilterRec& rec) const;
    // The same over learning runs, by surname; the period needs only dateFrom.
    std::string buildLearningPersonsQuery(const CReportFilterRec& rec) const;
    // The student's live assessments of the selected kinds in sessions of the period, in start order;
    // reads his sessions for it (throws the library's exception).
    std::string buildControlsQuery(const CReportFilterRec& rec, int pupilId) const;
    // The student's learning runs in live sessions, limited by the period when dateTo is set.
    std::string buildLearningQuery(const CReportFilterRec& rec, int pupilId) const;

    // Appends the students of the selection: those found through assessments, then (with a date
    // set) those found only through learning runs; each once. The first failure is the result.
    int selectPersons(const CReportFilterRec& rec, std::vector<CUserRec>& persons) const;
    // Keeps the first of every Pupil_ID.
    static void removeDuplicatePersons(std::vector<CUserRec>& persons);
    // Appends the student's assessments of the selection.
    int selectControls(const CReportFilterRec& rec, int pupilId, std::vector<CKontrRec>& list) const;
    // Appends the assessments of the selection of all the students at once, in one statement,
    // ordered by start as selectControls orders one student's; owners gets the student of each.
    // progress, when given, hears the count of assessments read so far now and then; answering
    // false stops the reading: 80.
    int selectControlsOfMany(const CReportFilterRec& rec, const std::vector<std::int32_t>& pupilIds,
                             std::vector<CKontrRec>& list, std::vector<std::int32_t>& owners,
                             const std::function<bool(std::size_t rowsSoFar)>& progress = {}) const;
    // Appends the student's learning runs of the selection.
    int selectLearning(const CReportFilterRec& rec, int pupilId, std::vector<CObutsRec>& list) const;

    CReport* owner() const { return owner_; }

private:
    CReport* owner_;
};
