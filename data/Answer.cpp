#include "data/Answer.h"

#include "data/Assesment.h"
#include "data/DataCall.h"
#include "data/Rows.h"
#include "data/Section.h"
#include "data/detail/SessionQuery.h"

#include <mysql++.h>

#include <new>

CAnswer::CAnswer(CAssesment* assesment, CQuestion* question) : assesment_(assesment), question_(question)
{
}

CAnswer::~CAnswer() = default;

int CAnswer::save(const CQuestAnswerInfo& info)
{
    if (!question_ || !assesment_)
        return RC_NOT_LOADED;
    CQuestionRec question;
    if (question_->getInfo(question) != RC_OK)
        return RC_NOT_LOADED;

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

    // A question never shown has no start, and the local fallback clock can put the end before
    // the start: neither is a duration, and the column takes no negative time.
    const std::int64_t seconds = (start_ == 0 || end_ < start_) ? 0 : end_ - start_;
    return checkedCall([&] {
        const std::string statement =
            "INSERT INTO wopr_rec (id_kontr_rec, razdelID, wopros, error_otvet, true_otvet, true_error, "
            "text_otveta, pdsk, kod_otveta, book_used, count_otvet, t_nach, t_con) VALUES (" +
            sqlNumber(assesment_->getId()) + ", " + sqlNumber(question.sectionId) + ", " + sqlNumber(question.questNum) + ", " +
            sqlQuoted(error_otvet_) + ", " + sqlQuoted(true_otvet_) + ", " + sqlNumber(int(true_error_)) + ", " +
            sqlNumber(int(text_otveta_)) + ", " + sqlNumber(int(pdsk_)) + ", " + sqlNumber(int(kod_otveta_)) + ", " +
            sqlNumber(int(book_used_)) + ", " + sqlNumber(count_otvet_) + ", " + kSqlServerNow.text + " - " + sqlNumber(seconds) +
            ", " + kSqlServerNow.text + ");";
        mysqlpp::SimpleResult r = dbConnection().query(statement).execute();
        id_ = static_cast<std::int32_t>(r.insert_id());
        return int(RC_OK);
    });
}

int CAnswer::getInfo(CQuestResultRow& out) const
{
    if (id_ == 0 || !question_)
        return RC_NOT_LOADED;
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

int loadAnswersByQuery(const std::string& select, std::vector<CQuestResultRow>& list)
{
    list.clear();
    return checkedCall([&] {
        std::vector<answer_res> rows;
        dbConnection().query(select).storein(rows);
        for (const answer_res& row : rows) {
            CQuestResultRow rec;
            rec.sectionName = row.razdel;
            rec.sectionId = static_cast<std::int32_t>(row.razdelID);
            rec.questNum = row.wopros;
            rec.answerId = static_cast<std::int32_t>(row.id);
            rec.answer.isRight = static_cast<int>(row.true_error) != 0;
            rec.answer.codeUsed = static_cast<int>(row.kod_otveta) != 0;
            rec.answer.hintUsed = static_cast<int>(row.pdsk) != 0;
            rec.answer.textUsed = static_cast<int>(row.text_otveta) != 0;
            rec.answer.bookUsed = !row.book_used.is_null && static_cast<int>(row.book_used.data) != 0;
            rec.answer.rightAnswer = row.true_otvet;
            rec.answer.givenAnswer = row.error_otvet;
            rec.answer.tries = row.count_otvet;
            list.push_back(std::move(rec));
        }
        return int(RC_OK);
    });
}

// Made here rather than with the question: answers are this file's business.
int CQuestion::answer(CAssesment* assesment, const CQuestAnswerInfo& info)
{
    if (!answer_)
        answer_ = new (std::nothrow) CAnswer(assesment, this);
    if (!answer_)
        return RC_NOT_LOADED;
    return answer_->save(info);
}
