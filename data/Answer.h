#pragma once

// One answered question of a running ticket: every attempt is one wopr_rec row; the object keeps
// the last one. Made and owned by its CQuestion on the question's first answer.

#include "data/DbConnection.h"
#include "data/Records.h"

#include <cstdint>
#include <string>

class CAssesment;
class CQuestion;

class CAnswer {
public:
    CAnswer(CAssesment* assesment, CQuestion* question);
    virtual ~CAnswer();
    CAnswer(const CAnswer&) = delete;
    CAnswer& operator=(const CAnswer&) = delete;

    // Inserts one row for this attempt, on the server's clock: it ends at the insert and lasted
    // end - start (taken as 0 when the start is 0 or the end is before it). 60 without question
    // or assessment. The object takes the attempt only once its row is stored. sentOn, when
    // given, receives the link the insert went out on; refused, when given, tells whether a failed
    // insert was refused by the server itself, so that sending it again cannot succeed.
    int save(const CQuestAnswerInfo& info, CDbConnection::LinkId* sentOn = nullptr, bool* refused = nullptr);
    // Takes an attempt whose row was found stored under id after its insert was cut off.
    void adopt(const CQuestAnswerInfo& info, std::int32_t id);
    // The newest attempt of this question still waiting to be stored, or none.
    void setPending(const CQuestAnswerInfo* info);
    // The last saved attempt as a protocol row (times not carried); 60 before the first save.
    int getInfo(CQuestResultRow& out) const;
    // The newest attempt, stored or waiting (a waiting one has answer id 0); 60 when there is
    // none.
    int getLatestInfo(CQuestResultRow& out) const;

    std::int32_t getId() const { return id_; }

private:
    void keep(const CQuestAnswerInfo& info);
    int fillRow(CQuestResultRow& out) const;

    std::int32_t id_ = 0;
    std::int8_t true_error_ = 0;
    std::int8_t kod_otveta_ = 0;
    std::int8_t pdsk_ = 0;
    std::int8_t text_otveta_ = 0;
    std::int8_t book_used_ = 0;
    std::string true_otvet_;   // the key
    std::string error_otvet_;  // the given answer, right or wrong
    std::uint32_t count_otvet_ = 0;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    CAssesment* assesment_ = nullptr;
    CQuestion* question_ = nullptr;
    bool hasPending_ = false;
    CQuestAnswerInfo pending_;
};
