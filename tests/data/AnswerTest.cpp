/*
 * Checks how a begun control run files answers into wopr_rec and reads them back. The fixture pins
 * the server clock, starts a session, an assessment of kind 0 and a ticket of four questions, then
 * builds the question list. row() turns an entry of that list into a result row, which tests pass
 * to run->submitAnswer. Each try becomes its own row, and the question's single answer object
 * keeps the latest id. Tests read the stored columns through wopr(), read the answer back through
 * getInfo, collectAnswers or loadAnswersByQuery, and check the code 60 returned for answers that
 * match no question.
 */
#include "data/Answer.h"
#include "data/Assesment.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/Section.h"
#include "data/Session.h"
#include "data/detail/SessionQuery.h"
#include "SessionFixture.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace sesstest;

namespace {

// Server time pinned in SetUp; every stored t_con is expected to equal it, and the client times
// set in row() lie a few seconds before it.
constexpr std::int64_t kT0 = 1699963200;

// Reads one column of one wopr_rec row as text, so flags and numbers are compared as strings such
// as "1" or "0".
std::string wopr(long long id, const std::string& column)
{
    return scalar("SELECT " + column + " FROM wopr_rec WHERE id = " + std::to_string(id));
}

}  // namespace

// A begun control test on a ticket of four questions, its list built as the examination window
// builds it.
class AnswerTest : public SessionDbTest {
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        pupil = addStudent();
        rows = addTicket(specOf(pupil), 4, 4);
        // Pinned before any answer is filed, so that t_con, taken from the server's clock, can be
        // expected to be exactly kT0.
        setServerClock(kT0);
        session = std::make_shared<CSession>();
        ASSERT_EQ(session->start(pupil), 0);
        ASSERT_EQ(session->startAssesment(0), 0);
        run = session->getAssesment();
        ASSERT_EQ(run->beginCard(rows.ticket), 0);
        // submitAnswer matches rows against the list built here; building it again drops the
        // answers of the earlier list, as AnswersGoToTheListLastBuilt shows.
        ASSERT_EQ(run->getCard()->loadQuestionTexts(list), 0);
        ASSERT_EQ(list.size(), 4u);
    }

    CQuestResultRow row(int index, std::uint32_t tries, bool right) const
    {
        CQuestResultRow r;
        r.sectionId = list[index].sectionId;
        r.questNum = list[index].questNum;
        r.answer.isRight = right;
        r.answer.tries = tries;
        // Start and end lie 15 seconds apart, and only that span is stored, as t_nach = t_con -
        // 15, while t_con comes from the server clock; the client's own times never reach the row.
        r.answer.startTime = kT0 - 20;
        r.answer.endTime = kT0 - 5;
        return r;
    }

    // Counts the whole table, not just this run's rows, so the counts 2 and 0 expected below hold
    // only while no other answers exist.
    long long answerRows() const { return number("SELECT COUNT(*) FROM wopr_rec"); }

    std::int32_t pupil = 0;
    TicketRows rows;
    std::shared_ptr<CSession> session;
    std::shared_ptr<CAssesment> run;
    std::vector<CQuestionRec> list;
};

TEST_F(AnswerTest, AnAttemptIsStoredColumnByColumn)
{
    CQuestResultRow r = row(2, 3, false);
    r.answer.codeUsed = true;
    r.answer.hintUsed = false;
    r.answer.textUsed = true;
    r.answer.bookUsed = true;
    r.answer.rightAnswer = "1,2";
    r.answer.givenAnswer = "\xE4\xE0 '2,1'";  // Cyrillic and quotes, as typed
    ASSERT_EQ(run->submitAnswer(r), 0);

    // findQuestion looks the question up by section and number in the run's current list; its
    // answer object carries the id of the row just inserted.
    CQuestion* question = run->getCard()->findQuestion(r.sectionId, r.questNum);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question->getAnswer(), nullptr);
    const long long id = question->getAnswer()->getId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(wopr(id, "id_kontr_rec"), std::to_string(run->getId()));
    EXPECT_EQ(wopr(id, "razdelID"), std::to_string(rows.section));
    EXPECT_EQ(wopr(id, "wopros"), std::to_string(r.questNum));
    // true_error holds isRight: 0 here for a wrong try, 1 for the right try in the next test.
    EXPECT_EQ(wopr(id, "true_error"), "0");
    EXPECT_EQ(wopr(id, "kod_otveta"), "1");
    EXPECT_EQ(wopr(id, "pdsk"), "0");
    EXPECT_EQ(wopr(id, "text_otveta"), "1");
    EXPECT_EQ(wopr(id, "book_used"), "1");
    EXPECT_EQ(wopr(id, "true_otvet"), "1,2");
    EXPECT_EQ(wopr(id, "error_otvet"), r.answer.givenAnswer);
    EXPECT_EQ(wopr(id, "count_otvet"), "3");
    // t_con is the server's clock; t_nach is t_con less the 15 seconds between the row's start and
    // end times.
    EXPECT_EQ(wopr(id, "t_con"), std::to_string(kT0));
    EXPECT_EQ(wopr(id, "t_nach"), std::to_string(kT0 - 15));

    CQuestResultRow info;
    ASSERT_EQ(question->getAnswer()->getInfo(info), 0);
    // getInfo reads the row back together with the name of its section, which was never part of
    // the submitted row.
    EXPECT_EQ(info.sectionName, "Brakes");
    EXPECT_EQ(info.sectionId, rows.section);
    EXPECT_EQ(info.questNum, r.questNum);
    EXPECT_EQ(info.answerId, id);
    EXPECT_FALSE(info.answer.isRight);
    EXPECT_TRUE(info.answer.codeUsed);
    EXPECT_FALSE(info.answer.hintUsed);
    EXPECT_TRUE(info.answer.textUsed);
    EXPECT_TRUE(info.answer.bookUsed);
    EXPECT_EQ(info.answer.rightAnswer, "1,2");
    EXPECT_EQ(info.answer.givenAnswer, r.answer.givenAnswer);
    EXPECT_EQ(info.answer.tries, 3u);
}

TEST_F(AnswerTest, TheDurationOnTheServersClock)
{
    struct Case {
        const char* name;
        std::int64_t start, end;
        std::int64_t seconds;  // t_con - t_nach
    };
    // Worked spans: 100 - 93 gives 7, so t_nach = kT0 - 7; a start of 0 gives 0; an end 30 seconds
    // before the start is stored as 0, not as a negative span; equal times give 0.
    const Case cases[] = {
        {"shown and answered", kT0 - 100, kT0 - 93, 7},
        {"never shown", 0, kT0 - 3, 0},
        {"end before start", kT0 - 10, kT0 - 40, 0},
        {"answered at once", kT0 - 10, kT0 - 10, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // index++ gives each case its own question of the four, so every case stores a first try
        // and the row read back is that case's own.
        CQuestResultRow r = row(index++, 1, true);
        r.answer.startTime = c.start;
        r.answer.endTime = c.end;
        ASSERT_EQ(run->submitAnswer(r), 0);
        const long long id = run->getCard()->findQuestion(r.sectionId, r.questNum)->getAnswer()->getId();
        EXPECT_EQ(wopr(id, "t_con"), std::to_string(kT0));
        EXPECT_EQ(wopr(id, "t_nach"), std::to_string(kT0 - c.seconds));
    }
}

TEST_F(AnswerTest, EveryTryIsARowAndTheAnswerKeepsTheLast)
{
    // The first try, wrong, is row one; the second, right, must add row two rather than overwrite
    // it.
    ASSERT_EQ(run->submitAnswer(row(0, 1, false)), 0);
    CAnswer* answer = run->getCard()->getQuestions()[0]->getAnswer();
    ASSERT_NE(answer, nullptr);
    const std::int32_t first = answer->getId();
    ASSERT_EQ(run->submitAnswer(row(0, 2, true)), 0);
    EXPECT_EQ(run->getCard()->getQuestions()[0]->getAnswer(), answer) << "one answer object per question";
    // The same answer object now carries the newer, larger id, while the first row keeps
    // count_otvet 1 and true_error 0.
    EXPECT_GT(answer->getId(), first);
    EXPECT_EQ(answerRows(), 2);
    EXPECT_EQ(wopr(first, "count_otvet"), "1");
    EXPECT_EQ(wopr(first, "true_error"), "0");
    EXPECT_EQ(wopr(answer->getId(), "count_otvet"), "2");
    EXPECT_EQ(wopr(answer->getId(), "true_error"), "1");

    std::vector<CQuestResultRow> collected;
    // collectAnswers yields one row per answered question, holding its latest try: 2 tries and
    // right.
    ASSERT_EQ(run->getCard()->collectAnswers(collected), 0);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0].answerId, answer->getId());
    EXPECT_EQ(collected[0].answer.tries, 2u);
    EXPECT_TRUE(collected[0].answer.isRight);
}

TEST_F(AnswerTest, AnswersWithoutTheirQuestionAreRefused)
{
    // A number not on the ticket, and a section 1000 past the ticket's own, both match no question
    // in the list, so submitAnswer returns 60 and stores nothing.
    CQuestResultRow r = row(0, 1, true);
    r.questNum = 99;
    EXPECT_EQ(run->submitAnswer(r), 60);
    r = row(0, 1, true);
    r.sectionId = rows.section + 1000;
    EXPECT_EQ(run->submitAnswer(r), 60);

    std::vector<CQuestResultRow> collected;
    EXPECT_EQ(run->getCard()->collectAnswers(collected), 60) << "no question answered";

    // The session's current run is replaced while run still points to the begun one; the new run
    // has no card yet, so its answer is refused and wopr_rec stays empty.
    ASSERT_EQ(session->startAssesment(0), 0);  // a new run, no ticket yet
    EXPECT_EQ(session->getAssesment()->submitAnswer(row(0, 1, true)), 60);
    EXPECT_EQ(answerRows(), 0);

    // An answer built with two null pointers has nothing to file into or read from, and both calls
    // return 60.
    CAnswer orphan(nullptr, nullptr);
    EXPECT_EQ(orphan.save(row(0, 1, true).answer), 60);
    CQuestResultRow info;
    EXPECT_EQ(orphan.getInfo(info), 60);
}

TEST_F(AnswerTest, AnswersGoToTheListLastBuilt)
{
    ASSERT_EQ(run->submitAnswer(row(0, 1, true)), 0);
    std::vector<CQuestionRec> again;
    // Rebuilding the list replaces the question objects, so the answer submitted before it is no
    // longer collected.
    ASSERT_EQ(run->getCard()->loadQuestionTexts(again), 0);  // the run's own list
    std::vector<CQuestResultRow> collected;
    EXPECT_EQ(run->getCard()->collectAnswers(collected), 60) << "the trial list's answers went with it";
    // An answer filed after the rebuild attaches to the new list, and only it is collected.
    ASSERT_EQ(run->submitAnswer(row(1, 1, true)), 0);
    ASSERT_EQ(run->getCard()->collectAnswers(collected), 0);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0].questNum, list[1].questNum);
}

TEST_F(AnswerTest, ProtocolRowsEmptyTheListAndReadANullBookAsZero)
{
    CQuestResultRow r = row(1, 2, true);
    r.answer.bookUsed = true;
    r.answer.rightAnswer = "3";
    r.answer.givenAnswer = "3.0";
    ASSERT_EQ(run->submitAnswer(r), 0);
    // A second row written directly, with book_used NULL and question number 3, to check how a
    // NULL column is read.
    execStatement("INSERT INTO wopr_rec (razdelID, wopros, id_kontr_rec, book_used, t_nach, t_con) VALUES (" +
                  std::to_string(rows.section) + ", 3, " + std::to_string(run->getId()) + ", NULL, 5, 9)");

    // The list starts with three entries; the expected size of 2 shows the loader empties it
    // before adding one entry per row.
    std::vector<CQuestResultRow> out(3);
    ASSERT_EQ(loadAnswersByQuery("SELECT m.*, s.razdel FROM wopr_rec m, razdel_rec s WHERE m.id_kontr_rec = " +
                                     std::to_string(run->getId()) + " AND s.id = m.razdelID ORDER BY m.id",
                                 out),
              0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sectionName, "Brakes");
    EXPECT_EQ(out[0].sectionId, rows.section);
    EXPECT_EQ(out[0].questNum, r.questNum);
    EXPECT_GT(out[0].answerId, 0);
    EXPECT_TRUE(out[0].answer.isRight);
    EXPECT_TRUE(out[0].answer.bookUsed);
    EXPECT_EQ(out[0].answer.rightAnswer, "3");
    EXPECT_EQ(out[0].answer.givenAnswer, "3.0");
    EXPECT_EQ(out[0].answer.tries, 2u);
    EXPECT_EQ(out[0].answer.startTime, 0) << "times are not carried";
    EXPECT_EQ(out[0].answer.endTime, 0);
    // The NULL book_used of the directly inserted row reads back as false.
    EXPECT_FALSE(out[1].answer.bookUsed);
    EXPECT_EQ(out[1].questNum, 3);
}

TEST_F(AnswerTest, EachFlagGoesToItsOwnColumnAndComesBack)
{
    using Flag = bool CQuestAnswerInfo::*;
    struct Case {
        const char* column;  // nullptr: no flag set
        Flag flag;
    };
    // The first case sets no flag and checks that every column is 0 on a plain wrong try.
    const Case cases[] = {
        {nullptr, nullptr},
        {"true_error", &CQuestAnswerInfo::isRight},
        {"kod_otveta", &CQuestAnswerInfo::codeUsed},
        {"pdsk", &CQuestAnswerInfo::hintUsed},
        {"text_otveta", &CQuestAnswerInfo::textUsed},
        {"book_used", &CQuestAnswerInfo::bookUsed},
    };
    // The columns checked skip the first case, which has no column to read.
    const Case* columns = cases + 1;
    std::uint32_t tries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column ? c.column : "none");
        // ++tries counts 1 to 6, so each case files a new try of question 0, and getAnswer then
        // refers to the row of that latest try.
        CQuestResultRow r = row(0, ++tries, false);
        if (c.flag)
            r.answer.*c.flag = true;
        ASSERT_EQ(run->submitAnswer(r), 0);
        const CAnswer* answer = run->getCard()->getQuestions()[0]->getAnswer();
        ASSERT_NE(answer, nullptr);
        for (const Case* other = columns; other != std::end(cases); ++other) {
            SCOPED_TRACE(other->column);
            // Only the column of the flag this case set must read 1; in the no-flag case no
            // column's flag is null, so every column must read 0.
            const bool set = other->flag == c.flag;
            EXPECT_EQ(wopr(answer->getId(), other->column), set ? "1" : "0");
            CQuestResultRow info;
            ASSERT_EQ(answer->getInfo(info), 0);
            EXPECT_EQ(info.answer.*other->flag, set);
            std::vector<CQuestResultRow> loaded;
            // loadAnswersByQuery must read each flag back the same way getInfo does.
            ASSERT_EQ(loadAnswersByQuery("SELECT m.*, s.razdel FROM wopr_rec m, razdel_rec s WHERE m.id = " +
                                             std::to_string(answer->getId()) + " AND s.id = m.razdelID",
                                         loaded),
                      0);
            ASSERT_EQ(loaded.size(), 1u);
            EXPECT_EQ(loaded[0].answer.*other->flag, set);
        }
    }
}

TEST_F(AnswerTest, AQuestionListedTwiceTakesTheAnswerOnItsLaterEntry)
{
    // vopr lists question 1 twice, so the rebuilt list has three entries and the first and last
    // share a question number.
    execStatement("UPDATE bilet_razdel_rec SET vopr = '1,2,1' WHERE bilet_id = " + std::to_string(rows.ticket));
    list.clear();
    ASSERT_EQ(run->getCard()->loadQuestionTexts(list), 0);
    ASSERT_EQ(list.size(), 3u);
    ASSERT_EQ(list[0].questNum, list[2].questNum);

    // The answer to list[0] lands on the later entry, questions[2], and the earlier entry stays
    // unanswered.
    ASSERT_EQ(run->submitAnswer(row(0, 1, true)), 0);
    const auto& questions = run->getCard()->getQuestions();
    EXPECT_EQ(questions[0]->getAnswer(), nullptr);
    ASSERT_NE(questions[2]->getAnswer(), nullptr);
    std::vector<CQuestResultRow> collected;
    ASSERT_EQ(run->getCard()->collectAnswers(collected), 0);
    EXPECT_EQ(collected.size(), 1u);
    // One right first try counts 1, scaled by 5 over the three entries: 1 × 5 / 3 ≈ 1.67.
    float rating = 0.0f;
    run->computeRating(rating);
    EXPECT_FLOAT_EQ(rating, 5.0f / 3.0f) << "one answer over three entries";
}
