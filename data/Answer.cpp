/*
 * Keeps the last stored attempt of one question in a run and writes each new attempt as one
 * wopr_rec row. save builds an INSERT on the server clock inside checkedCall, and only after the
 * insert returns does it copy the attempt into the fields through keep and take the insert id.
 * adopt does the same for a row that is found already stored, without inserting. setPending holds
 * a copy of an attempt not yet stored; getLatestInfo shows that copy, while getInfo shows only
 * what is stored. loadAnswersByQuery reads any select of such rows into result rows by column
 * name. CQuestion::makeAnswer creates the answer on first use.
 */
#include "data/Answer.h"

#include "data/Assesment.h"
#include "data/DataCall.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/Section.h"
#include "data/detail/SessionQuery.h"

#include <mysql++.h>

#include <new>

CAnswer::CAnswer(CAssesment* assesment, CQuestion* question) : assesment_(assesment), question_(question)
{
}

CAnswer::~CAnswer() = default;

// refused is cleared before any early return, so a caller never reads a stale true from a failure
// that never reached the server; the question record is fetched here for its section id and
// number.
int CAnswer::save(const CQuestAnswerInfo& info, CDbConnection::LinkId* sentOn, bool* refused)
{
    if (refused)
        *refused = false;
    if (!question_ || !assesment_)
        return RC_NOT_LOADED;
    CQuestionRec question;
    if (question_->getInfo(question) != RC_OK)
        return RC_NOT_LOADED;

    // A question never shown has no start, and the local fallback clock can put the end before
    // the start: neither is a duration, and the column takes no negative time.
    const std::int64_t seconds = (info.startTime == 0 || info.endTime < info.startTime) ? 0 : info.endTime - info.startTime;
    // a run over its time stores its last rows as at its end, never after it
    const std::string storedAt =
        info.runEnd > 0 ? "LEAST(" + std::string(kSqlServerNow.text) + ", " + sqlNumber(info.runEnd) + ")"
                        : std::string(kSqlServerNow.text);
    return checkedCall([&] {
        // after the ping, which takes the locks again on a new link
        if (assesment_->studentLost())
            return int(RC_STUDENT_LOST);
        // t_nach is stored as storedAt minus seconds and t_con as storedAt, so the start is
        // derived from the end. With start 100 and end 130, the row spans 30 seconds ending at the
        // server time, or at runEnd when that is earlier; with start 0 it spans 0 seconds.
        const std::string statement =
            "INSERT INTO wopr_rec (id_kontr_rec, razdelID, wopros, error_otvet, true_otvet, true_error, "
            "text_otveta, pdsk, kod_otveta, book_used, count_otvet, t_nach, t_con) VALUES (" +
            sqlNumber(assesment_->getId()) + ", " + sqlNumber(question.sectionId) + ", " + sqlNumber(question.questNum) + ", " +
            sqlQuoted(info.givenAnswer) + ", " + sqlQuoted(info.rightAnswer) + ", " + sqlNumber(int(info.isRight)) + ", " +
            sqlNumber(int(info.textUsed)) + ", " + sqlNumber(int(info.hintUsed)) + ", " + sqlNumber(int(info.codeUsed)) + ", " +
            sqlNumber(int(info.bookUsed)) + ", " + sqlNumber(info.tries) + ", " + storedAt + " - " + sqlNumber(seconds) +
            ", " + storedAt + ");";
        // The link is recorded before the insert is sent, so if the insert is cut off the caller
        // still knows which link carried it and can look for its row later.
        if (sentOn)
            *sentOn = dbConnection().currentLink();
        mysqlpp::SimpleResult r;
        try {
            r = dbConnection().query(statement).execute();
        } catch (const mysqlpp::Exception& e) {
            // The exception is rethrown to checkedCall only after refused is set, so the caller
            // learns both the failure and whether the server itself rejected it.
            if (refused)
                *refused = isServerRefusal(e);
            throw;
        }
        // The attempt is kept only after execute returned, so a failed insert leaves the previous
        // attempt and its id in place.
        keep(info);
        id_ = static_cast<std::int32_t>(r.insert_id());
        return int(RC_OK);
    });
}

// Takes the attempt as the stored one under an id found by a later lookup, without writing
// anything.
void CAnswer::adopt(const CQuestAnswerInfo& info, std::int32_t id)
{
    keep(info);
    id_ = id;
}

void CAnswer::keep(const CQuestAnswerInfo& info)
{
    start_ = info.startTime;
    end_ = info.endTime;
    count_otvet_ = info.tries;
    true_error_ = info.isRight;
    kod_otveta_ = info.codeUsed;
    pdsk_ = info.hintUsed;
    text_otveta_ = info.textUsed;
    book_used_ = info.bookUsed;
    true_otvet_ = info.rightAnswer;
    error_otvet_ = info.givenAnswer;
}

// Copies the attempt, so the caller's object need not outlive this call; null clears the waiting
// state.
void CAnswer::setPending(const CQuestAnswerInfo* info)
{
    hasPending_ = info != nullptr;
    pending_ = info ? *info : CQuestAnswerInfo();
}

int CAnswer::getInfo(CQuestResultRow& out) const
{
    if (id_ == 0 || !question_)
        return RC_NOT_LOADED;
    return fillRow(out);
}

// fillRow needs only the question, not a stored id, so a waiting attempt can be shown before the
// first save succeeds.
int CAnswer::getLatestInfo(CQuestResultRow& out) const
{
    if (!hasPending_)
        return getInfo(out);
    if (!question_)
        return RC_NOT_LOADED;
    const int rc = fillRow(out);
    if (rc != RC_OK)
        return rc;
    // The stored fields from fillRow are replaced by the waiting copy; answer id 0 marks the row
    // as not yet stored.
    out.answerId = 0;
    out.answer = pending_;
    out.answer.startTime = 0;  // times are not carried, as for a stored attempt
    out.answer.endTime = 0;
    return RC_OK;
}

// Converts the narrow stored flags back to bools; the section name comes from the question
// record's text.
int CAnswer::fillRow(CQuestResultRow& out) const
{
    CQuestionRec question;
    const int rc = question_->getInfo(question);
    if (rc != RC_OK)
        return rc;
    out.sectionName = question.text;
    out.sectionId = question.sectionId;
    out.questNum = question.questNum;
    out.answerId = id_;
    out.answer.isRight = true_error_ != 0;
    out.answer.codeUsed = kod_otveta_ != 0;
    out.answer.hintUsed = pdsk_ != 0;
    out.answer.textUsed = text_otveta_ != 0;
    out.answer.bookUsed = book_used_ != 0;
    out.answer.rightAnswer = true_otvet_;
    out.answer.givenAnswer = error_otvet_;
    out.answer.tries = count_otvet_;
    return RC_OK;
}

// The first callback resolves each column index once from its name; the second appends one row per
// result row, using those indexes.
int loadAnswersByQuery(const std::string& select, std::vector<CQuestResultRow>& list)
{
    list.clear();
    const int rc = checkedCall([&] {
        // streamed straight into the rows, by column name
        int section, number, right, given, expected, hint, code, id, text, tries, sectionName, book;
        streamRows(
            select,
            [&](const StreamColumns& column) {
                section = column("razdelID");
                number = column("wopros");
                right = column("true_error");
                given = column("error_otvet");
                expected = column("true_otvet");
                hint = column("pdsk");
                code = column("kod_otveta");
                id = column("id");
                text = column("text_otveta");
                tries = column("count_otvet");
                sectionName = column("razdel");
                book = column("book_used");
            },
            [&](const StreamRow& row) {
                CQuestResultRow& rec = list.emplace_back();
                rec.sectionName = row.text(sectionName);
                rec.sectionId = static_cast<std::int32_t>(row.number<std::uint32_t>(section));
                rec.questNum = row.number<std::uint16_t>(number);
                rec.answerId = static_cast<std::int32_t>(row.number<std::uint32_t>(id));
                rec.answer.isRight = row.number<int>(right) != 0;
                rec.answer.codeUsed = row.number<int>(code) != 0;
                rec.answer.hintUsed = row.number<int>(hint) != 0;
                rec.answer.textUsed = row.number<int>(text) != 0;
                // A NULL book_used reads as false rather than going through the number conversion.
                rec.answer.bookUsed = !row.isNull(book) && row.number<int>(book) != 0;
                rec.answer.rightAnswer = row.text(expected);
                rec.answer.givenAnswer = row.text(given);
                rec.answer.tries = row.number<std::uint16_t>(tries);
            });
        return int(RC_OK);
    });
    // a read that broke off leaves no rows, as one that failed at once
    if (rc != RC_OK)
        list.clear();
    return rc;
}

// Made here rather than with the question: answers are this file's business.
CAnswer* CQuestion::makeAnswer(CAssesment* assesment)
{
    // Created only once per question; on allocation failure answer_ stays null, so the next call
    // tries again.
    if (!answer_)
        answer_ = new (std::nothrow) CAnswer(assesment, this);
    return answer_;
}

// Saves straight away through the answer, outside any queue of waiting attempts.
int CQuestion::answer(CAssesment* assesment, const CQuestAnswerInfo& info)
{
    CAnswer* answer = makeAnswer(assesment);
    if (!answer)
        return RC_NOT_LOADED;
    return answer->save(info);
}
