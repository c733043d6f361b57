/*
 * Drives one run of a session, stored as one kontr_rec row. start sets the run kind, beginCard
 * opens the ticket, inserts the row and reads it back, submitAnswer queues attempts, writePending
 * stores them oldest first, and saveResult writes the totals once the queue is empty. The pending_
 * queue and the storedAnswers_ count are shared between writePending, findArrivedRow and unqueue:
 * the count tells whether an insert that failed on the client still reached the server. leftRun_
 * records a run row that must still be marked deleted, which is retried at the next beginCard. The
 * free functions load lists of runs by query.
 */
#include "data/Assesment.h"

#include "data/Answer.h"

#include "data/Card.h"
#include "data/DataCall.h"
#include "data/RowIO.h"
#include "data/Instructor.h"
#include "data/Kit.h"
#include "data/Rating.h"
#include "data/Rows.h"
#include "data/Section.h"
#include "data/ServerTime.h"
#include "data/Session.h"
#include "data/Student.h"
#include "data/StudentLock.h"
#include "data/detail/SessionQuery.h"

#include <mysql++.h>

#include <new>
#include <utility>

namespace {

// The name shown for a run whose ticket was deleted.
constexpr unsigned kDeletedTicketText = 960;

}  // namespace

// Loads the replacement name through the data hooks, for a run whose ticket row is gone.
std::string deletedTicketName()
{
    return dataHooks().loadLangString(kDeletedTicketText);
}

// runsHint is placed right after FROM kontr_rec, before the join. The LEFT JOIN keeps runs whose
// ticket was deleted, and IFNULL gives those runs the quoted replacement name.
std::string assesmentSelect(const std::string& runsHint)
{
    // A FLOAT column comes as text with 6 significant digits; as a DOUBLE each stored float reads
    // back as itself. Named before kontr_rec.*, the row takes this rating.
    return "SELECT CAST(kontr_rec.rating AS DOUBLE) AS rating, IFNULL(bilet_rec.card_name, " +
           sqlQuoted(deletedTicketName()) +
           ") AS card_name, kontr_rec.* FROM kontr_rec" + runsHint +
           " LEFT JOIN bilet_rec ON bilet_rec.id = kontr_rec.bilet_id";
}

CAssesment::CAssesment(std::weak_ptr<CSession> session) : session_(std::move(session))
{
}

CAssesment::~CAssesment() = default;

// Fails when the session is gone. start_ is only provisional here: beginCard replaces it with the
// stored tknach.
int CAssesment::start(int runKind)
{
    if (session_.expired())
        return RC_NOT_LOADED;
    runKind_ = runKind;
    start_ = getServerTime();
    return RC_OK;
}

// card_ is cleared first, so a failure leaves no card. A drawn card is reused only when its id
// matches the ticket; otherwise a new card is loaded through setId.
int CAssesment::openCard(int ticketId, std::unique_ptr<CCard> drawn)
{
    if (ticketId < 1)
        return RC_BAD_ARG;
    card_.reset();
    if (drawn && drawn->getId() == ticketId) {
        card_ = std::move(drawn);
        return RC_OK;
    }
    card_.reset(new (std::nothrow) CCard());
    if (!card_)
        return RC_NO_MEMORY;
    return card_->setId(ticketId);
}

// tkkon is set to the start plus 60 as a provisional end with woprocow 0; dropLeftRun recognises a
// row that was never started by exactly these marks. A new row has no stored answers yet.
int CAssesment::insertRow(std::int32_t sessionId, std::int32_t ticketId)
{
    if (sessionId < 1)
        return RC_BAD_ARG;
    return checkedCall([&] {
        if (studentLost())
            return int(RC_STUDENT_LOST);
        const std::string statement =
            "insert into kontr_rec(id_time_rec, bilet_id, tknach, tkkon, regim, help,\t\t\t\t\t  "
            "kod_ot, use_book, oshibok, otwetow, propusk, rating, ocenka, prepod_remark, text ,woprocow  )"
            "\t\t\t\t\t   values (" +
            sqlNumber(sessionId) + "," + sqlNumber(ticketId) + "," + kSqlServerNow.text + "," + kSqlServerNow.text + " + 60," +
            sqlNumber(runKind_) + ",0,0,0,0,0,0,0,0," + sqlQuoted(std::string()) + ",0,0);";
        mysqlpp::SimpleResult r = dbConnection().query(statement).execute();
        id_ = static_cast<std::int32_t>(r.insert_id());
        storedAnswers_ = 0;
        return int(RC_OK);
    });
}

int CAssesment::beginCard(int ticketId)
{
    return beginCard(ticketId, nullptr);
}

// The order matters: waiting attempts go to the old run first, a left-over row is deleted next,
// then the card is opened and the new row is inserted and read back. Any failure before the insert
// returns early.
int CAssesment::beginCard(int ticketId, std::unique_ptr<CCard> drawn)
{
    std::shared_ptr<CSession> session = session_.lock();
    if (!session)
        return RC_NOT_LOADED;
    // The waiting attempts belong to the questions of the ticket about to be replaced; a start
    // dropped before must not read as taken once this one is.
    if (const int rc = writePending(); rc != RC_OK)
        return rc;
    if (const int rc = dropLeftRun(); rc != RC_OK)
        return rc;
    if (const int rc = openCard(ticketId, std::move(drawn)); rc != RC_OK)
        return rc;
    // A failed insert leaves id 0, which the read-back below does not find.
    id_ = 0;
    const int inserted = insertRow(session->getId(), ticketId);
    // A database or connection error leaves it unknown whether the row was stored; dropBegunRun
    // then searches for it by ticket instead of by id.
    insertUnanswered_ = inserted == RC_DB_ERROR || inserted == RC_NO_CONNECTION;
    // Other insert failures fall through; with id_ at 0 the read-back finds nothing and returns
    // RC_NOT_FOUND.
    if (inserted == RC_STUDENT_LOST)
        return RC_STUDENT_LOST;
    CBiletRec ticket;
    card_->getInfo(ticket);
    return checkedCall([&] {
        mysqlpp::StoreQueryResult rows =
            dbConnection()
                .query("SELECT * FROM kontr_rec k WHERE k.is_deleted = 0 AND k.id = " + sqlNumber(id_) +
                       " AND k.id_time_rec = " + sqlNumber(session->getId()))
                .store();
        if (rows.num_rows() == 0)
            return int(RC_NOT_FOUND);
        // the run lasts from its stored start, as every list and printout reckons it, not from
        // the choice of the run kind
        start_ = rows[0]["tknach"].conv<std::int64_t>(start_);
        float rating = 0.0f;
        computeRating(rating);
        // A simulator ticket's first page is a situation, not a question.
        std::int32_t count = ticket.count_vopr;
        if (runKind_ == kRunKindSimulator)
            --count;
        if (count < 0)
            count = 0;
        // The same update stores the computed rating and the question count, which clears one of
        // the marks of an unstarted row.
        execStatement("UPDATE  kontr_rec SET rating =" + floatText(rating) + ", woprocow = " + sqlNumber(count) +
                      ", bilet_id = " + sqlNumber(ticketId) + "\tWHERE id = " + sqlNumber(id_));
        return int(RC_OK);
    });
}

// id_ and insertUnanswered_ are cleared before anything else, so the run is dropped from this
// object even if the database update fails. A known id is deleted by id. An insert whose outcome
// is unknown is searched for by ticket. The request stays in leftRun_ until it succeeds.
int CAssesment::dropBegunRun()
{
    const std::int32_t id = std::exchange(id_, 0);
    const std::int32_t ticket = card_ ? card_->getId() : 0;
    const bool unanswered = std::exchange(insertUnanswered_, false);
    if (session_.expired()) {
        leftRun_.reset();
        return RC_NOT_LOADED;
    }
    if (id > 0)
        leftRun_ = LeftRun{id, 0};
    else if (unanswered && ticket > 0)
        leftRun_ = LeftRun{0, ticket};
    return dropLeftRun();
}

int CAssesment::dropLeftRun()
{
    if (!leftRun_)
        return RC_OK;
    std::shared_ptr<CSession> session = session_.lock();
    if (!session) {
        leftRun_.reset();
        return RC_NOT_LOADED;
    }
    // A copy is taken, so the lambda reads stable values while leftRun_ is reset only after
    // success.
    const LeftRun left = *leftRun_;
    // the insert's row, if the server stored it: its provisional end and no question count, which
    // the start's update sets (a run shown or ended has both)
    const int rc = left.id > 0 ? markDeleted(left.id) : checkedCall([&] {
        execStatement("UPDATE kontr_rec" + forceIndex(dbindex::kRunsOfSession) +
                      " SET is_deleted = 1 WHERE id_time_rec = " + sqlNumber(session->getId()) +
                      " AND bilet_id = " + sqlNumber(left.ticket) +
                      " AND is_deleted = 0 AND woprocow = 0 AND otwetow = 0 AND tkkon = tknach + 60");
        return int(RC_OK);
    });
    // On failure leftRun_ stays set, and the next beginCard or dropBegunRun tries again.
    if (rc == RC_OK)
        leftRun_.reset();
    return rc;
}

// The result and end are taken before the queue is flushed, so they stay in the object even when
// the flush fails. The rating is recomputed from the card and replaces the one passed in. The
// update is limited to rows of this session.
int CAssesment::saveResult(const CKontrDetailRec& result)
{
    if (id_ < 1)
        return RC_NOT_LOADED;
    std::shared_ptr<CSession> session = session_.lock();
    if (!session)
        return RC_NOT_LOADED;
    result_ = result;
    end_ = result.tkkon;
    // Never a result over attempts that are not stored.
    if (const int rc = writePending(); rc != RC_OK)
        return rc;
    float rating = 0.0f;
    computeRating(rating);
    result_.rating = rating;
    return checkedCall([&] {
        if (studentLost())
            return int(RC_STUDENT_LOST);
        execStatement("UPDATE kontr_rec SET tkkon = " + sqlNumber(end_) + ", help = " + sqlNumber(result_.help) +
                      ", kod_ot = " + sqlNumber(result_.kod_ot) + ", use_book = " + sqlNumber(result_.use_book) +
                      ", oshibok = " + sqlNumber(result_.oshibok) + ", otwetow = " + sqlNumber(result_.otwetow) +
                      ", text = " + sqlNumber(result_.text) + ", ocenka = " + sqlNumber(result_.ocenka) +
                      ", rating = " + floatText(result_.rating) + ", prepod_remark = " +
                      sqlQuoted(result_.prepod_remark) + " WHERE id = " + sqlNumber(id_) +
                      " AND id_time_rec = " + sqlNumber(session->getId()));
        return int(RC_OK);
    });
}

// The question count comes from the ticket's simulator flag, not from runKind_, and drops by one
// only when it is above zero.
int CAssesment::getInfo(CKontrRec& out) const
{
    if (!card_)
        return RC_NOT_LOADED;
    CBiletRec ticket;
    const int rc = card_->getInfo(ticket);
    if (rc != RC_OK)
        return rc;
    out.id = id_;
    out.tknach = start_;
    out.tkkon = end_;
    out.bilet_id = ticket.id;
    out.card_name = ticket.card_name;
    out.woprocow = ticket.count_vopr;
    if (ticket.simulator && out.woprocow > 0)
        --out.woprocow;
    out.regim = runKind_;
    out.detail = result_;
    return RC_OK;
}

// The list flags come from the run kind, the caller's choice and whether an instructor is logged
// in. The direct ticket load is used only when the kit list is empty and the kits are not marked.
int CAssesment::getAvailableCards(int sortMode, bool excludeControl, std::vector<CBiletRec>& list)
{
    std::shared_ptr<CSession> session = session_.lock();
    if (!session)
        return RC_NOT_LOADED;
    int flags = 0;
    if (runKind_ == kRunKindSimulator)
        flags |= kListSimulator;
    if (excludeControl)
        flags |= kListNoControl;
    if (CInstructor::getInstance().loggedIn)
        flags |= kListInstructor;
    CUserRec student;
    // With no student, the default record's kod_spec is used.
    if (const CStudent* s = session->getStudent())
        s->getData(student);
    CCardSet kits;
    kits.listAvailableTickets(static_cast<int>(student.kod_spec), flags, sortMode, list);
    if (list.empty() && !kits.isMarked())
        return loadBilets(static_cast<int>(student.kod_spec), flags, sortMode, list);
    return RC_NOT_LOADED;
}

// The attempt is queued before any write, so a failed store leaves it waiting for the next
// writePending. Attempts that are still waiting go out in the order they were submitted.
int CAssesment::submitAnswer(const CQuestResultRow& row)
{
    if (!card_)
        return RC_NOT_LOADED;
    CQuestion* question = card_->findQuestion(row.sectionId, row.questNum);
    if (!question)
        return RC_NOT_LOADED;
    CAnswer* answer = question->makeAnswer(this);
    if (!answer)
        return RC_NOT_LOADED;
    PendingTry attempt;
    attempt.question = question;
    attempt.info = row.answer;
    pending_.push_back(std::move(attempt));
    answer->setPending(&pending_.back().info);
    return writePending();
}

// Oldest first. An attempt already sent is first looked up, so an insert that reached the server
// despite an error is adopted and not stored twice. sent is set before save, so a cut-off insert
// is looked up next time.
int CAssesment::writePending()
{
    while (!pending_.empty()) {
        PendingTry& attempt = pending_.front();
        CAnswer* answer = attempt.question->getAnswer();
        if (attempt.sent) {
            bool arrived = false;
            std::int32_t id = 0;
            if (const int rc = findArrivedRow(attempt, arrived, id); rc != RC_OK)
                return rc;
            if (arrived) {
                answer->adopt(attempt.info, id);
                unqueue(answer, true);
                continue;
            }
        }
        attempt.sent = true;
        bool refused = false;
        // On a failure that is neither refused nor a lost student, the attempt stays at the front
        // and stops the loop; later attempts wait behind it.
        if (const int rc = answer->save(attempt.info, &attempt.sentOn, &refused); rc != RC_OK) {
            if (rc == RC_STUDENT_LOST) {
                // nothing of this run is stored any more
                while (!pending_.empty())
                    unqueue(pending_.front().question->getAnswer(), false);
                return rc;
            }
            // Logged and reported like any failed store; kept, it would hold back every later
            // attempt and the result for good.
            if (refused)
                unqueue(answer, false);
            return rc;
        }
        unqueue(answer, true);
    }
    return RC_OK;
}

// Compares the run's stored row count with storedAnswers_: with 3 stored and a count of 4, the
// attempt arrived and MAX(id) is taken as its row id.
int CAssesment::findArrivedRow(const PendingTry& attempt, bool& arrived, std::int32_t& id)
{
    return checkedCall([&] {
        // The server knows only once the thread that carried the insert has ended: after a
        // network cut it may still be running it. The client may have sent it again on a link of
        // its own making, which is then the previous one.
        CDbConnection& db = dbConnection();
        db.endEarlierLink(attempt.sentOn);
        const CDbConnection::LinkId previous = db.previousLink();
        if (previous.thread != attempt.sentOn.thread)
            db.endEarlierLink(previous);
        // This run alone writes its rows, one at a time: one row more than it stored is this one.
        mysqlpp::StoreQueryResult r =
            db.query("SELECT COUNT(*), MAX(id) FROM wopr_rec WHERE id_kontr_rec = " + sqlNumber(id_)).store();
        // An empty result or a count not above storedAnswers_ means the row is not there, and the
        // id is left at 0.
        arrived = !r.empty() && r[0][0].conv<long long>(0) > storedAnswers_;
        id = arrived ? r[0][1].conv<std::int32_t>(0) : 0;
        return int(RC_OK);
    });
}

// The oldest waiting attempt is stored, or refused for good: the answer shows its newest attempt
// still waiting, if any.
void CAssesment::unqueue(CAnswer* answer, bool stored)
{
    const CQuestion* question = pending_.front().question;
    pending_.pop_front();
    if (stored)
        ++storedAnswers_;
    const CQuestAnswerInfo* newest = nullptr;
    for (const PendingTry& later : pending_)
        if (later.question == question)
            newest = &later.info;
    answer->setPending(newest);
}

// With no session or no student it returns false, so saves go on as normal.
bool CAssesment::studentLost() const
{
    std::shared_ptr<CSession> session = session_.lock();
    const CStudent* student = session ? session->getStudent() : nullptr;
    if (!student)
        return false;
    CUserRec who;
    who.Pupil_ID = student->getId();
    return CStudentLock().lost(who);
}

// out is left untouched when there is no card; the callers set it to 0 first.
void CAssesment::computeRating(float& out) const
{
    CRating rating;
    CRatingCoefficients k;
    rating.getCoefficients(k);
    if (card_)
        card_->rating(k, out);
}

int CAssesment::markDeleted(std::int32_t id)
{
    if (id < 1)
        return RC_BAD_ARG;
    return checkedCall([&] {
        execStatement("UPDATE kontr_rec SET is_deleted = 1 WHERE id = " + sqlNumber(id));
        return int(RC_OK);
    });
}

// The select is built inside guardedChecked, and its failure is returned before any query runs. A
// missing row gives RC_NOT_FOUND.
int CAssesment::loadInfo(std::int32_t id, CKontrRec& out)
{
    if (id < 1)
        return RC_BAD_ARG;
    std::vector<CKontrRec> found;
    std::string select;
    if (const int rc = guardedChecked([&] {
            select = assesmentSelect() + " WHERE kontr_rec.id = " + sqlNumber(id);
            return int(RC_OK);
        });
        rc != RC_OK)
        return rc;
    const int rc = loadAssesmentsByQuery(select, found);
    if (rc != RC_OK)
        return rc;
    if (found.empty())
        return RC_NOT_FOUND;
    out = std::move(found.front());
    return RC_OK;
}

// The session ids are read and thrown away.
int loadAssesmentsByQuery(const std::string& select, std::vector<CKontrRec>& list)
{
    std::vector<std::int64_t> sessions;
    return loadAssesmentsWithSessions(select, list, sessions);
}

// Appends to list without clearing it; sessions gets one id_time_rec per appended run, in the same
// order. On cancellation the rows read so far stay in list.
int loadAssesmentsWithSessions(const std::string& select, std::vector<CKontrRec>& list,
                               std::vector<std::int64_t>& sessions, const std::function<bool(std::size_t)>& progress)
{
    return checkedCall([&] {
        int id, tknach, tkkon, bilet, card, count, regim, answers, errors, codes, help, text, book, mark, rating,
            remark, session;
        constexpr std::size_t kProgressEvery = 256;
        std::size_t read = 0;
        bool stopped = false;
        streamRows(
            select,
            [&](const StreamColumns& column) {
                id = column("id");
                tknach = column("tknach");
                tkkon = column("tkkon");
                bilet = column("bilet_id");
                card = column("card_name");
                count = column("woprocow");
                regim = column("regim");
                answers = column("otwetow");
                errors = column("oshibok");
                codes = column("kod_ot");
                help = column("help");
                text = column("text");
                book = column("use_book");
                mark = column("ocenka");
                rating = column("rating");
                remark = column("prepod_remark");
                session = column("id_time_rec");
            },
            [&](const StreamRow& row) {
                // once stopped, the rest of the result is only read off the link
                if (stopped)
                    return;
                // progress is called before every 256th row after the first, with the count so
                // far: at read 256 it is called before the 257th row is taken. Returning false
                // stops the appending.
                if (progress && read > 0 && read % kProgressEvery == 0 && !progress(read)) {
                    stopped = true;
                    return;
                }
                ++read;
                CKontrRec& rec = list.emplace_back();
                rec.id = static_cast<std::int32_t>(row.number<std::uint32_t>(id));
                rec.tknach = row.number<std::uint32_t>(tknach);
                rec.tkkon = row.number<std::uint32_t>(tkkon);
                rec.bilet_id = static_cast<std::int32_t>(row.number<std::uint32_t>(bilet));
                rec.card_name = row.text(card);
                rec.woprocow = row.number<std::uint16_t>(count);
                rec.regim = row.number<std::uint16_t>(regim);
                rec.detail.otwetow = row.number<std::uint16_t>(answers);
                rec.detail.oshibok = row.number<std::uint16_t>(errors);
                rec.detail.kod_ot = row.number<std::uint16_t>(codes);
                rec.detail.help = row.number<std::uint16_t>(help);
                rec.detail.text = row.number<std::uint16_t>(text);
                // the row structure kept it in a byte
                rec.detail.use_book = static_cast<unsigned char>(row.number<long long>(book));
                rec.detail.ocenka = row.number<std::uint8_t>(mark);
                rec.detail.rating = row.number<float>(rating);
                rec.detail.prepod_remark = row.text(remark);
                sessions.push_back(row.number<std::int64_t>(session));
            });
        // A final progress call with the total can still cancel after every row was read.
        if (stopped || (progress && !progress(read)))
            return int(RC_CANCELLED);
        return int(RC_OK);
    });
}
