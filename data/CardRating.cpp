// The ticket's side of answers and ratings: what the answers filed on its question list add up to,
// the attempts still waiting to be stored included.

#include "data/Answer.h"
#include "data/Card.h"
#include "data/Rating.h"
#include "data/ResultCode.h"
#include "data/Section.h"

int CCard::collectAnswers(std::vector<CQuestResultRow>& out) const
{
    if (questions_.empty())
        return RC_NOT_LOADED;
    int result = RC_NOT_LOADED;
    for (const auto& question : questions_) {
        const CAnswer* answer = question->getAnswer();
        if (!answer)
            continue;
        CQuestResultRow row;
        result = answer->getLatestInfo(row);
        if (result == RC_OK)
            out.push_back(std::move(row));
    }
    return result;
}

int CCard::rating(const CRatingCoefficients& k, float& out) const
{
    double sum = 0.0;
    for (const auto& question : questions_) {
        const CAnswer* answer = question->getAnswer();
        if (!answer)
            continue;
        CQuestResultRow row;  // an answer neither saved nor waiting reads as no attempt
        answer->getLatestInfo(row);
        const long long tries = row.answer.tries;
        if (tries <= 0)
            continue;
        const long long wrong = row.answer.isRight ? tries - 1 : tries;
        // Each help counts once however often it was used; the score may go below 0.
        const double score = (1.0 - static_cast<double>(wrong) * k.k_err) * (row.answer.hintUsed ? k.k_help : 1.0) *
                             (row.answer.textUsed ? k.k_text : 1.0) * (row.answer.codeUsed ? k.k_cod : 1.0) *
                             (row.answer.bookUsed ? k.k_book : 1.0);
        sum += score;
    }
    if (questions_.empty()) {
        out = 0.0f;
        return RC_OK;
    }
    auto divisor = static_cast<long long>(questions_.size());
    // A simulator ticket's first page is a situation, not a question.
    if (!is_control_blt_ && simulator_ && divisor > 1)
        --divisor;
    out = static_cast<float>(sum * 5.0 / static_cast<double>(divisor));
    return RC_OK;
}
