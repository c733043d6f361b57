/*
 * Runs one student's session. start inserts a time_rec row, with a provisional end one hour on,
 * and loads the student inside one transaction; heartbeat keeps pushing that end forward, and
 * endSession writes the real end once. One current assessment and one current learning run are
 * held at a time, and each moves to its finished list only when its save or stop succeeds. Attempt
 * counters live in the settings store under keys built by dailyCounterKey. Deleting a student's
 * sessions marks the rows instead of removing them.
 */
#include "data/Session.h"

#include "data/Assesment.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/IndexHints.h"
#include "data/ServerTime.h"
#include "data/SettingsStore.h"
#include "data/Student.h"
#include "data/detail/SessionQuery.h"

#include <mysql++.h>

#include <new>

CSession::CSession() = default;

CSession::~CSession() = default;

int CSession::start(std::int32_t pupilId)
{
    // Checked before the insert: a session of student 0 would also move the day of the last session.
    if (pupilId < 1)
        return RC_BAD_ARG;
    assesments_.clear();
    learnings_.clear();
    // Runs before the insert: the reset compares today with the latest session start, and the new
    // row would otherwise be that latest start, so a new day would never be seen.
    resetDailyCountersIfNewDay();
    start_ = getServerTime();
    // The previous student is freed before the new one is allocated; on allocation failure the
    // session has none.
    student_.reset();
    student_.reset(new (std::nothrow) CStudent());
    if (!student_)
        return RC_NO_MEMORY;
    // All or nothing: a session row without its student loaded is a session nobody ends.
    return checkedCall([&] {
        CDbTransaction transaction;
        if (const int rc = insertSessionRow(pupilId); rc != RC_OK)
            return rc;
        if (const int rc = student_->load(pupilId); rc != RC_OK)
            return rc;
        transaction.commit();
        return int(RC_OK);
    });
}

int CSession::insertSessionRow(std::int32_t pupilId)
{
    return checkedCall([&] {
        CDbTransaction transaction;
        mysqlpp::SimpleResult r =
            dbConnection()
                .query("INSERT INTO time_rec(man_id, tnach, tcon) VALUES (" + sqlNumber(pupilId) + ", " +
                       kSqlServerNow.text + ", " + kSqlServerNow.text + "+3600);")
                .execute();
        // id_ keeps the new id even when the read-back below fails.
        id_ = static_cast<std::int32_t>(r.insert_id());
        mysqlpp::StoreQueryResult rows =
            dbConnection().query("SELECT * FROM time_rec WHERE is_deleted=0 AND id = " + sqlNumber(id_) + ";").store();
        // A missing row, or one under another student, returns before the commit.
        if (rows.num_rows() == 0 || static_cast<std::int64_t>(rows[0]["man_id"]) != pupilId)
            return int(RC_NOT_LOADED);
        transaction.commit();
        return int(RC_OK);
    });
}

int CSession::endSession()
{
    // a session given up when its student was lost ends at once; its window closes later
    if (endStored_)
        return RC_OK;
    const std::string statement = "update time_rec set tcon=unix_timestamp(now()) where id=" + sqlNumber(id_) + ";";
    // end_ comes from a separate clock reading than the SQL now() in the statement, so the two may
    // differ by a little.
    end_ = getServerTime();
    const int rc = checkedCall([&] {
        execStatement(statement);
        return int(RC_OK);
    });
    // Set only on success, so a failed end can be tried again.
    endStored_ = rc == RC_OK;
    return rc;
}

int CSession::heartbeat()
{
    if (id_ == 0)
        return RC_NOT_LOADED;
    return quickCall([&] {
        // tcon becomes the server's now plus 3600 seconds; a deleted row is left alone.
        execStatement("UPDATE time_rec SET tcon = " + std::string(kSqlServerNow.text) +
                      " + 3600 WHERE is_deleted = 0 AND id = " + sqlNumber(id_));
        return int(RC_OK);
    });
}

int CSession::getInfo(CTimeRec& out) const
{
    if (id_ == 0)
        return RC_NOT_LOADED;
    out.id = id_;
    out.tcon = end_;
    out.tnach = start_;
    return RC_OK;
}

// ---- assessments ----

int CSession::startAssesment(int runKind)
{
    // The assessment holds only a weak reference, so it never keeps the session alive; this needs
    // the session to be owned by a shared pointer.
    assesment_.reset(new (std::nothrow) CAssesment(weak_from_this()));
    if (!assesment_)
        return RC_NO_MEMORY;
    const int rc = assesment_->start(runKind);
    if (rc != RC_OK)
        assesment_.reset();
    return rc;
}

CCard* CSession::getCurrentCard() const
{
    return assesment_ ? assesment_->getCard() : nullptr;
}

int CSession::closeAssesment()
{
    if (!assesment_)
        return RC_NOT_LOADED;
    // The assessment is dropped whatever markDeleted answers; its result is passed on.
    const int rc = CAssesment::markDeleted(assesment_->getId());
    assesment_.reset();
    return rc;
}

int CSession::saveAssesment(const CKontrDetailRec& result)
{
    if (!assesment_)
        return RC_NOT_LOADED;
    const int rc = assesment_->saveResult(result);
    if (rc == RC_OK) {
        assesments_.push_back(std::move(assesment_));
        assesment_.reset();
    }
    return rc;
}

int CSession::getAssesments(std::vector<CKontrRec>& list) const
{
    // Only the last assessment's result is returned: with three where the first fails and the
    // others succeed, two records are appended and 0 is returned.
    int result = RC_NOT_LOADED;
    for (const auto& assesment : assesments_) {
        CKontrRec rec;
        result = assesment->getInfo(rec);
        if (result == RC_OK)
            list.push_back(std::move(rec));
    }
    return result;
}

std::shared_ptr<CAssesment> CSession::getLastAssesment() const
{
    return assesments_.empty() ? nullptr : assesments_.back();
}

// ---- learning runs ----

int CSession::finishCurrentLearning()
{
    // Callers check learning_ first; the run is discarded when its stop fails.
    const int rc = learning_->stop();
    if (rc == RC_OK)
        learnings_.push_back(std::move(learning_));
    learning_.reset();
    return rc;
}

int CSession::startLearning(const CLearningTexts& texts)
{
    if (learning_)
        finishCurrentLearning();
    std::unique_ptr<CLearning> run(new (std::nothrow) CLearning(this));
    if (!run)
        return RC_NOT_LOADED;
    const int rc = run->start(texts);
    if (rc == RC_OK)
        learning_ = std::move(run);
    return rc;
}

int CSession::nextLearning(const CLearningTexts& texts)
{
    if (!learning_)
        return RC_NOT_LOADED;
    const int stopped = finishCurrentLearning();
    // The new run is current before its start, so it stays current if the start fails; the stop's
    // result is returned only when the allocation fails.
    learning_.reset(new (std::nothrow) CLearning(this));
    if (!learning_)
        return stopped;
    return learning_->start(texts);
}

int CSession::stopLearning()
{
    if (!learning_)
        return RC_NOT_LOADED;
    finishCurrentLearning();
    return RC_OK;
}

int CSession::getLearnings(std::vector<CObutsRec>& list) const
{
    int result = RC_EMPTY;
    for (const auto& run : learnings_) {
        CObutsRec rec;
        result = run->getInfo(rec);
        if (result == RC_OK)
            list.push_back(std::move(rec));
    }
    return result;
}

// ---- per-day attempt counters ----

int CSession::getAttemptCount(int ticketId, int pupilId)
{
    const std::string key = dailyCounterKey(pupilId, ticketId);
    // The counter row is created first, so later reads find it; getKeyInt gives 0 for an absent
    // key anyway.
    if (!hasKey(key))
        setKeyString("0", key);
    return getKeyInt(key);
}

int CSession::setAttemptCount(int ticketId, int pupilId, int count)
{
    // Pupil first: pupil 12 on ticket 7 uses the key "12:7".
    return setKeyInt(count, dailyCounterKey(pupilId, ticketId));
}

int deletePupilSessions(std::int32_t pupilId)
{
    if (pupilId < 1)
        return RC_BAD_ARG;
    return checkedCall([&] {
        CDbTransaction transaction;
        markPupilSessionsDeleted(pupilId);
        transaction.commit();
        return int(RC_OK);
    });
}

// Takes no transaction of its own; deletePupilSessions wraps it in one. The join does not filter
// on is_deleted, so assessments of sessions already deleted are marked again.
void markPupilSessionsDeleted(std::int32_t pupilId)
{
    // the join from the student's sessions: the subquery form walked every assessment of the
    // centre, locking each, whenever the statistics let it
    execStatement("UPDATE time_rec t" + forceIndex(dbindex::kSessionsOfStudent) + " STRAIGHT_JOIN kontr_rec k" +
                  forceIndex(dbindex::kRunsOfSession) +
                  " ON k.id_time_rec = t.id SET k.is_deleted = 1 WHERE t.man_id = " + sqlNumber(pupilId));
    execStatement("UPDATE time_rec" + forceIndex(dbindex::kSessionsOfStudent) + " SET is_deleted = 1 WHERE man_id = " +
                  sqlNumber(pupilId));
}
