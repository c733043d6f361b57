#pragma once

// One run of a ticket in a session (kontr_rec): the run kind, the ticket with its question list,
// the answers filed on it and the result part written when the run ends.

#include "data/DbConnection.h"
#include "data/Records.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The name results read for a run whose ticket was deleted, as the data layer gives it (the
// windows show the language's own text in its place).
std::string deletedTicketName();

class CAnswer;
class CCard;
class CQuestion;
class CSession;

class CAssesment {
public:
    // Made only by CSession::startAssesment; the session is referred to weakly, and an assessment
    // whose session is gone answers 60.
    explicit CAssesment(std::weak_ptr<CSession> session);
    virtual ~CAssesment();
    CAssesment(const CAssesment&) = delete;
    CAssesment& operator=(const CAssesment&) = delete;

    // Sets the run kind and the start time; 60 when the session is gone.
    int start(int runKind);
    // Opens the ticket (50 for an id below 1, -1 for an unknown ticket: nothing written) and
    // writes the row with a provisional end a minute later; 30 when the row cannot be read back.
    // The question list is built later, for the run itself, unless drawn is given: a card of this
    // ticket whose checked draw (kept) the run takes instead of opening the ticket anew.
    int beginCard(int ticketId);
    int beginCard(int ticketId, std::unique_ptr<CCard> drawn);
    // Rates the answers of the ticket's current question list and completes the row; 60 without
    // a row or session. The result part is kept whatever the statement does.
    int saveResult(const CKontrDetailRec& result);
    // 60 without a ticket; otherwise the ticket's getInfo, and out is filled only on 0.
    int getInfo(CKontrRec& out) const;
    // The tickets the student may take in this run: those of the marked kits, or, when no kit is
    // marked at all, all of his speciality's (result of that listing; 60 otherwise).
    int getAvailableCards(int sortMode, bool excludeControl, std::vector<CBiletRec>& list);
    // Files one attempt on the question with the row's section id and number in the question
    // list last built; 60 without a ticket or such a question. An attempt that cannot be stored
    // for a broken link waits in the run, in order, and is written before anything else the run
    // writes later; one the server refuses is reported (10) and not kept.
    int submitAnswer(const CQuestResultRow& row);
    // Attempts waiting to be stored.
    std::size_t pendingAnswers() const { return pending_.size(); }
    // Writes the waiting attempts (oldest first, as submitAnswer does): 0 when none is left.
    int storePending() { return writePending(); }
    // The session's student was lost to another workstation (his lock could not be taken again
    // on a new link): every store of the run gives 83 from then on, the waiting attempts dropped.
    bool studentLost() const;
    // The rating of the ticket's answers into out; out is left alone without a ticket.
    void computeRating(float& out) const;

    int getMode() const { return runKind_; }
    CCard* getCard() const { return card_.get(); }
    std::int32_t getId() const { return id_; }

    // After a start the server failed: the row it wrote is marked deleted, and when the insert's
    // answer was lost, the rows of the session's ticket that no start completed; the assessment
    // may begin a ticket again. 60 when the session is gone. What the server did not take stays to
    // be done by dropLeftRun (the next ticket's start does it first).
    int dropBegunRun();
    // The drop of dropBegunRun that the server did not take, done now; 0 when none waits.
    int dropLeftRun();

    // Sets is_deleted; 50 for an id below 1. No right is checked here: the student's cancel
    // uses it too.
    static int markDeleted(std::int32_t id);
    // The assessment with its ticket name, deleted or not; 50 for an id below 1, 30 when none.
    static int loadInfo(std::int32_t id, CKontrRec& out);

private:
    int openCard(int ticketId, std::unique_ptr<CCard> drawn);
    int insertRow(std::int32_t sessionId, std::int32_t ticketId);

    bool insertUnanswered_ = false;  // the last insert failed: its row may be stored all the same
    // A dropped start's row not yet marked deleted: its id, or (id 0) its ticket, whose insert
    // went unanswered.
    struct LeftRun {
        std::int32_t id = 0;
        std::int32_t ticket = 0;
    };
    std::optional<LeftRun> leftRun_;

    // An attempt not yet stored; sentOn is the link its last insert went out on (none before).
    struct PendingTry {
        CQuestion* question = nullptr;
        CQuestAnswerInfo info;
        bool sent = false;
        CDbConnection::LinkId sentOn;
    };
    // Writes the waiting attempts, oldest first; stops at the first that cannot be written. One
    // the server refused is dropped (its failure is the result): it would never be stored.
    int writePending();
    // Whether the attempt's row arrived although its insert was cut off, and its id.
    int findArrivedRow(const PendingTry& attempt, bool& arrived, std::int32_t& id);
    void unqueue(CAnswer* answer, bool stored);

    std::weak_ptr<CSession> session_;
    std::deque<PendingTry> pending_;
    std::int64_t storedAnswers_ = 0;  // rows this run stored for its current row id
    std::int32_t id_ = 0;
    std::int64_t end_ = 0;
    std::int64_t start_ = 0;
    std::int32_t runKind_ = kRunKindNone;
    CKontrDetailRec result_;
    std::unique_ptr<CCard> card_;
};
