#pragma once

// What the instructor's results windows look at: the current student, the current assessment
// with its answers, the rows of a whole report; and the statistics of every stored answer.

#include "data/Learning.h"
#include "data/Records.h"
#include "data/ReportFilter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CReport {
public:
    CReport();
    virtual ~CReport();
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    // 60 when the filter cannot be created.
    int createFilter();
    // The students of the selection (creates the filter when there is none).
    int selectPersons(const CReportFilterRec& rec, std::vector<CUserRec>& persons);
    // Replaces the rows by every (student, assessment) pair of the selection. Stops at the first
    // failing query and returns its result; the rows found so far stay. 60 without a filter.
    // progress, when given, hears the count of assessments read so far now and then; answering
    // false stops the build: 80 and no rows.
    using BuildProgress = std::function<bool(std::size_t assessmentsSoFar)>;
    int build(const CReportFilterRec& rec, const BuildProgress& progress = {});
    const std::vector<CUserResultRec>& getRows() const { return rows_; }

    // Drops the current student and loads the live one with that id; an id not found leaves none.
    int loadPerson(int pupilId);
    // 60 while there is no current student.
    int getPerson(CUserRec& out) const;
    // The current student's assessments / learning runs of the selection; 60 without a filter.
    int selectControls(const CReportFilterRec& rec, std::vector<CKontrRec>& list) const;
    int selectLearning(const CReportFilterRec& rec, std::vector<CObutsRec>& list) const;

    // Drops the current assessment and its answers, then loads the assessment and its answers.
    int loadControl(int kontrId);
    // 60 while there is no current assessment.
    int getControl(CKontrRec& out) const;
    int getAnswers(std::vector<CQuestResultRow>& out) const;
    // The current assessment's answers read again in one statement, their sections' names as they
    // are now. 60 without a current assessment; a failed read keeps the answers held.
    int readAnswersAgain();
    // Stores mark (1 to 5, any other as 0) and remark on the current assessment and, on success,
    // keeps them there. 60 without a current assessment; 30 when its row is gone or deleted.
    int setMark(int mark, const std::string& remark);

private:
    std::unique_ptr<CReportFilter> filter_;
    CUserRec person_;
    CKontrRec control_;
    std::vector<CQuestResultRow> answers_;
    std::vector<CUserResultRec> rows_;
};

// A text that many rows share (a student's name in each of his answers): held once, not once per
// row. Reads as the text.
class CSharedText {
public:
    CSharedText() = default;
    CSharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    CSharedText(const char* text) : CSharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : none(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const CSharedText& a, const CSharedText& b) { return a.str() == b.str(); }
    friend bool operator==(const CSharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const CSharedText& a, const char* b) { return a.str() == b; }
    friend bool operator!=(const CSharedText& a, const CSharedText& b) { return !(a == b); }
    friend bool operator!=(const CSharedText& a, const std::string& b) { return !(a == b); }
    friend bool operator!=(const CSharedText& a, const char* b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& os, const CSharedText& t) { return os << t.str(); }

private:
    static const std::string& none()
    {
        static const std::string none;
        return none;
    }
    std::shared_ptr<const std::string> text_;
};

// One stored answer with its student, speciality, ticket and question attributes.
struct CAnswerStatRow {
    std::int32_t Pupil_ID = 0;    // 0 when the student is not found
    CSharedText student;          // "surname name patronymic", or "N/A"
    std::int32_t reserved = 0;    // always 0
    CSharedText group;            // Cluster, or "N/A"
    std::int32_t kod_spec = 0;    // 0 when not found
    CSharedText speciality;       // or "N/A"
    std::int32_t bilet_id = 0;    // 0 when the assessment is not found
    std::int64_t controlTime = 0; // seconds of the assessment; 0 without both ends or a later end
    std::int64_t answerStart = 0; // t_nach
    std::string question;         // "<section id> : <question number>"
    std::int64_t answerTime = 0;  // seconds of the answer; as controlTime
    std::int32_t true_error = 0;  // 1 right, 0 wrong
    std::int32_t complexity = 0;  // for the student's speciality, raw; 1 when not recorded
    std::int32_t is_critical = 0; // likewise; 0 when not recorded
};

// Appends one row per stored answer of a live assessment, in the order the database returns
// them. 30 when there is none; 10 on a database error (the rows appended so far stay; when a
// look-up table cannot be read, every answer's row comes without what it would have given).
// progress, when given, hears the count of answers read so far every few thousand rows and at the
// end; answering false stops the reading: 80, the rows read so far stay.
using AnswerStatisticsProgress = std::function<bool(std::size_t rowsSoFar)>;
int loadAnswerStatistics(std::vector<CAnswerStatRow>& rows, const AnswerStatisticsProgress& progress = {});
// The server's own estimate of the stored answers (of every run, live or not; it may be off either
// way), read at once whatever their number: room for the rows above before they are read. 0 when
// not known.
std::size_t estimateAnswerStatisticsRows();
