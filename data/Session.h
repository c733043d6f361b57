#pragma once

// A signed-in student's session: its time_rec row, its student, the assessments run in it, its
// learning runs, and the per-day attempt counters of attestations (kept in the settings store
// under "<Pupil_ID>:<ticket id>").

#include "data/Learning.h"
#include "data/Records.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAssesment;
class CCard;
class CStudent;

// One session as a flat record.
struct CTimeRec {
    std::int32_t id = 0;
    std::int64_t tcon = 0;   // end
    std::int64_t tnach = 0;  // start
};

// Always held by a shared pointer: assessments keep a weak reference to it.
class CSession : public std::enable_shared_from_this<CSession> {
public:
    CSession();
    virtual ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // Opens the session for the student: resets the day's counters when the day changed,
    // inserts the row (provisional end: one hour after the start) and loads the student. 50 for
    // an id below 1, before anything is written; 60 when the row cannot be read back under this
    // student; else the student's load.
    int start(std::int32_t pupilId);
    // Writes the real end (server's now) into the row; the end time is kept even when that fails.
    // Once written, the end stays: a second call writes nothing and answers 0.
    int endSession();
    // The workstation is alive: the row's provisional end moves to one hour after the server's
    // now, so that an open row whose end lies ahead was heard from within the last hour. Quick
    // shape, without the connection check (the keep-alive calls it).
    int heartbeat();
    // 60 while the session has no row.
    int getInfo(CTimeRec& out) const;
    std::int32_t getId() const { return id_; }
    // Null before the student is loaded.
    CStudent* getStudent() const { return student_.get(); }

    // Makes a new current assessment of the run kind (the previous one is dropped, its row left
    // as it is); none stays current when its start fails.
    int startAssesment(int runKind);
    std::shared_ptr<CAssesment> getAssesment() const { return assesment_; }
    // The current assessment's ticket; null without assessment or ticket.
    CCard* getCurrentCard() const;
    // Marks the current assessment's row deleted and drops it whatever that gives; 60 without one.
    int closeAssesment();
    // Completes the current assessment's row and moves it to the finished ones; on failure it
    // stays current. 60 without one.
    int saveAssesment(const CKontrDetailRec& result);
    // Appends the finished assessments; 60 when there is none, else the last one's result.
    int getAssesments(std::vector<CKontrRec>& list) const;
    // Empty when none is finished.
    std::shared_ptr<CAssesment> getLastAssesment() const;

    // A current run is stopped first (as nextLearning does); the new run becomes current only
    // when its start succeeds. 60 when it cannot be created.
    int startLearning(const CLearningTexts& texts);
    // Stops the current run (kept when its stop succeeded, else discarded) and starts a new one,
    // which stays current even when its start failed. 60 without a current run.
    int nextLearning(const CLearningTexts& texts);
    // 60 without a current run, else 0 whatever the stop reported.
    int stopLearning();
    // Appends the finished runs; 61 when there is none.
    int getLearnings(std::vector<CObutsRec>& list) const;

    // The student's attempts on the ticket since the counters were last reset; creates the
    // counter with "0" when there is none.
    static int getAttemptCount(int ticketId, int pupilId);
    // Stores the count; 0, or 10 on a database error.
    static int setAttemptCount(int ticketId, int pupilId, int count);

private:
    int insertSessionRow(std::int32_t pupilId);
    // The current run is stopped and moved to the finished runs, or dropped when its stop failed.
    int finishCurrentLearning();

    std::int32_t id_ = 0;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    bool endStored_ = false;  // the row holds the real end
    std::unique_ptr<CStudent> student_;
    std::shared_ptr<CAssesment> assesment_;
    std::vector<std::shared_ptr<CAssesment>> assesments_;
    std::unique_ptr<CLearning> learning_;
    std::vector<std::unique_ptr<CLearning>> learnings_;
};

// Marks every session of the student and every assessment of those sessions deleted, both or
// neither; 50 for an id below 1.
int deletePupilSessions(std::int32_t pupilId);
