/*
 * Tests rating coefficients and automatic-mark bounds kept in keyvalue_rec, teacher marks on
 * kontr_rec rows, and the rating computed for a real run. RatingSettingsTest clears keyvalue_rec
 * and kontr_rec before each test and reads stored text through storedValue. CommaLocale switches
 * the global locales to a comma decimal so the tests can show that numbers are still written and
 * read with a point. RatingTest starts a session for a new student, and runCase drives one run
 * from ticket to saved result. Each rating is then checked from the stored row, from the run
 * object and from computeRating.
 */
#include "data/Assesment.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/Rating.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "SessionFixture.h"
#include "support/TestServer.h"

#include <mysql++.h>

#include <clocale>
#include <fstream>
#include <sstream>
#include <locale>
#include <memory>
#include <string>
#include <vector>

using vez::test::DbTest;

namespace {

std::string storedValue(const std::string& key)
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT value FROM keyvalue_rec WHERE key_name = " + sqlQuoted(key)).store();
    return r.num_rows() == 1 ? std::string(r[0][0].data(), r[0][0].length()) : "<none>";
}

// The C and C++ global locales set to a comma-decimal locale while the object lives.
class CommaLocale {
public:
    // The old C locale name is copied at once, since the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    CommaLocale() : oldC_(std::setlocale(LC_ALL, nullptr))
    {
        try {
            // std::locale throws runtime_error when the named locale is not installed, leaving ok_
            // false; std::locale::global also sets the C locale for a named locale, which is why
            // the destructor restores both.
            oldCpp_ = std::locale::global(std::locale("ru_RU.UTF-8"));
            ok_ = true;
        } catch (const std::runtime_error&) {
        }
    }
    ~CommaLocale()
    {
        if (ok_)
            std::locale::global(oldCpp_);
        std::setlocale(LC_ALL, oldC_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string oldC_;
    std::locale oldCpp_;
    bool ok_ = false;
};

// Loads the settings a new database starts with, as the set-up's database creation does.
void loadFirstSettings()
{
    // Read in binary so the script's bytes reach the server unchanged; the prefixed USE points the
    // admin connection at vezdm_db. ASSERT_TRUE here only leaves this helper, not the calling
    // test.
    std::ifstream in(std::string(VEZ_SOURCE_DIR) + "/sql/first_settings.sql", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream sql;
    sql << "USE vezdm_db;\n" << in.rdbuf();
    vez::test::TestServer::instance().adminSql(sql.str());
    loadKeyValues();
}

}  // namespace

class RatingSettingsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        execStatement("DELETE FROM keyvalue_rec");
        execStatement("DELETE FROM kontr_rec");
    }
};

TEST_F(RatingSettingsTest, CoefficientsRoundTripWithAPointUnderACommaLocale)
{
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no ru_RU.UTF-8 locale";
    // Confirms the switch reached the C library, whose number formatting would otherwise put a
    // comma in the stored text.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

    CRating rating;
    EXPECT_EQ(rating.setCoefficients({0.25, 0.5, 0.75, 1.0, 1.5}), 0);
    // Stored coefficients keep a point and six decimals despite the comma locale.
    EXPECT_EQ(storedValue(kKeyErr), "0.250000");
    EXPECT_EQ(storedValue(kKeyHelp), "0.500000");
    EXPECT_EQ(storedValue(kKeyBook), "1.500000");

    // k_cod is changed in the table directly, so getCoefficients must read and parse the stored
    // text, with a point, rather than echo the values just set.
    execStatement("UPDATE keyvalue_rec SET value = '0.5' WHERE key_name = 'k_cod'");
    CRatingCoefficients k;
    EXPECT_EQ(rating.getCoefficients(k), 0);
    EXPECT_EQ(k.k_err, 0.25);
    EXPECT_EQ(k.k_help, 0.5);
    EXPECT_EQ(k.k_text, 0.75);
    EXPECT_EQ(k.k_cod, 0.5);
    EXPECT_EQ(k.k_book, 1.5);

    // floatText gives the shortest text: "4.5" rather than "4.500000", and "0.1" despite 0.1f's
    // inexact binary value.
    EXPECT_EQ(floatText(4.5f), "4.5");
    EXPECT_EQ(floatText(0.1f), "0.1");
}

TEST_F(RatingSettingsTest, AbsentCoefficientsReadZero)
{
    CRating rating;
    // Fields start at 9, so the zeros prove that absent keys are written as 0 while the call still
    // returns 0.
    CRatingCoefficients k{9, 9, 9, 9, 9};
    EXPECT_EQ(rating.getCoefficients(k), 0);
    EXPECT_EQ(k.k_err, 0.0);
    EXPECT_EQ(k.k_help, 0.0);
    EXPECT_EQ(k.k_text, 0.0);
    EXPECT_EQ(k.k_cod, 0.0);
    EXPECT_EQ(k.k_book, 0.0);
}

TEST_F(RatingSettingsTest, AutoMarkSettingsRoundTrip)
{
    EXPECT_EQ(saveAutoMarkSettings(50, 75, 90, 1), 0);
    // The on flag is stored as the text "true" or "false", and bounds as plain integers.
    EXPECT_EQ(storedValue(kKeyAutoMark), "true");
    EXPECT_EQ(storedValue(kKeyBound3), "75");
    int b2 = 0, b3 = 0, b4 = 0, on = 0;
    EXPECT_EQ(loadAutoMarkSettings(b2, b3, b4, on), 0);
    EXPECT_EQ(b2, 50);
    EXPECT_EQ(b3, 75);
    EXPECT_EQ(b4, 90);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(saveAutoMarkSettings(50, 75, 90, 0), 0);
    EXPECT_EQ(storedValue(kKeyAutoMark), "false");
    loadAutoMarkSettings(b2, b3, b4, on);
    EXPECT_EQ(on, 0);
}

// A new database marks sensibly: one of two answers wrong passes with a 3, all right gives a 5; a
// help costs less than a wrong answer; the control test and the attempt limit are on. A value a
// centre stored before the file is read again stays.
TEST_F(RatingSettingsTest, ANewDatabaseStartsWithSettingsThatRateAndMark)
{
    loadFirstSettings();
    CRatingCoefficients k;
    ASSERT_EQ(CRating().getCoefficients(k), 0);
    EXPECT_GT(k.k_err, 0.0);
    for (double factor : {k.k_help, k.k_text, k.k_cod, k.k_book}) {
        EXPECT_LT(factor, 1.0) << "a help costs";
        EXPECT_GT(factor, 1.0 - k.k_err) << "less than a wrong answer";
    }
    int b2 = 0, b3 = 0, b4 = 0, on = 0;
    loadAutoMarkSettings(b2, b3, b4, on);
    EXPECT_EQ((std::vector<int>{b2, b3, b4, on}), (std::vector<int>{50, 70, 90, 1}));
    // 1 of 2 wrong is 50 percent, at bound 50, so 3; 6 of 10 wrong is 40 percent, so 2; none wrong
    // is 100 percent, so 5.
    EXPECT_EQ(calcAutoMark(2, 1), 3);
    EXPECT_EQ(calcAutoMark(10, 6), 2);
    EXPECT_EQ(calcAutoMark(10, 0), 5);
    EXPECT_TRUE(getKeyBool("en_control_mode"));
    EXPECT_TRUE(getKeyBool("is_attest_lim"));
    EXPECT_EQ(getKeyInt("attest_attempts"), 3);

    // Values changed after the first load must survive the second loadFirstSettings, so the script
    // does not overwrite keys that already exist.
    ASSERT_EQ(saveAutoMarkSettings(40, 60, 80, 0), 0);
    ASSERT_EQ(setKeyDouble(0.25, kKeyErr), 0);
    loadFirstSettings();
    EXPECT_EQ(storedValue(kKeyErr), "0.250000");
    EXPECT_EQ(storedValue(kKeyBound2), "40");
    EXPECT_EQ(storedValue(kKeyAutoMark), "false");
}

TEST_F(RatingSettingsTest, AutoMarkByPercentOfRightAnswers)
{
    struct Case {
        int bound2, bound3, bound4, on;
        int answers, wrong;
        int mark;
    };
    // Traced from the cases: percent = (answers - wrong) * 100 / answers, mark 5 at bound_4 or
    // above, 4 at bound_3, 3 at bound_2, else 2; 0 when off. Zero or negative answers give 2.
    // Below bound_2 gives 2 whatever the other bounds, e.g. 70 percent under 80/50/60.
    const Case cases[] = {
        {50, 75, 90, 1, 4, 1, 4},   // 75: the bound itself counts
        {50, 75, 90, 1, 2, 1, 3},   // 50
        {50, 75, 90, 1, 4, 3, 2},   // 25
        {50, 75, 90, 1, 8, 0, 5},   // 100
        {50, 75, 90, 1, 10, 1, 5},  // 90
        {50, 75, 90, 0, 8, 0, 0},   // off
        {50, 75, 90, 0, 0, 0, 0},
        {50, 75, 90, 1, 0, 0, 2},   // nothing answered: no division by zero
        {50, 75, 90, 1, -3, 0, 2},
        {0, 75, 90, 1, 2, 3, 2},    // more wrong than answers is below any bound
        {80, 50, 60, 1, 10, 3, 2},  // bound_2 wins when the bounds are not increasing
        // 29 of 50 is exactly 58, which a floating-point percentage puts just below
        {58, 75, 90, 1, 50, 21, 3},
        {30, 58, 90, 1, 50, 21, 4},
        {30, 40, 58, 1, 50, 21, 5},
        {30, 40, 58, 1, 50, 22, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bound2 << "/" << c.bound3 << "/" << c.bound4 << " on "
                                          << c.on << ": " << c.answers << " answers, " << c.wrong << " wrong");
        // calcAutoMark reads the stored bounds, so each case saves its own first.
        ASSERT_EQ(saveAutoMarkSettings(c.bound2, c.bound3, c.bound4, c.on), 0);
        EXPECT_EQ(calcAutoMark(c.answers, c.wrong), c.mark);
    }
}

namespace {

// Adds a kontr_rec row with mark 3 and remark 'old', flagged deleted or not, and returns its id
// through LAST_INSERT_ID on the same connection.
int insertKontrRow(int deleted)
{
    execStatement("INSERT INTO kontr_rec (bilet_id, ocenka, prepod_remark, is_deleted) VALUES (1, 3, 'old', " +
                  std::to_string(deleted) + ")");
    return static_cast<int>(dbConnection().query("SELECT LAST_INSERT_ID()").store()[0][0]);
}

std::pair<int, std::string> storedMark(int id)
{
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT ocenka, prepod_remark FROM kontr_rec WHERE id = " + std::to_string(id)).store();
    // The remark is copied by length so non-ASCII bytes, backslashes and quotes come back exactly.
    return {static_cast<int>(r[0][0]), std::string(r[0][1].data(), r[0][1].length())};
}

}  // namespace

TEST_F(RatingSettingsTest, ControlMarkKeepsAnyRemarkAndSkipsDeletedAssessments)
{
    const int live = insertKontrRow(0);
    const int deleted = insertKontrRow(1);
    // "Отлично, it's fine" in Windows-1251, with a backslash and an apostrophe.
    const std::string remark = "\xCE\xF2\xEB\xE8\xF7\xED\xEE, it's \\ fine";

    CKontrMark mark;
    mark.resultId = live;
    mark.mark = 5;
    mark.remark = remark;
    EXPECT_EQ(updateControlMark(mark), 0);
    EXPECT_EQ(storedMark(live), std::make_pair(5, remark));

    mark.resultId = deleted;
    // A row flagged deleted is not updated and gives 30; its mark 3 and remark 'old' stay, as for
    // an id with no row at all.
    EXPECT_EQ(updateControlMark(mark), 30);
    EXPECT_EQ(storedMark(deleted), std::make_pair(3, std::string("old")));

    mark.resultId = 999999;
    EXPECT_EQ(updateControlMark(mark), 30);
}

// ---- the rating of a run: real tickets, answers filed as the examination window files them ----

namespace {

struct Try {
    // Questions are addressed by index into the built list, so the ticket's row order decides
    // which question is answered.
    int question;  // index in the run's list
    // Count of attempts so far; the rating uses the value of the last filing for a question.
    std::uint32_t tries;
    bool right;
    bool hint = false;
    bool text = false;
    bool code = false;
    bool book = false;
};

struct RatingCase {
    const char* name;
    // When false the keys stay deleted and k is ignored.
    bool coefficients;  // false: no keys stored
    CRatingCoefficients k;
    int questions;
    bool simulator;
    bool control;
    std::vector<Try> tries;
    int firstRight = 0;   // then this many more questions, from firstRight on,
    int rightAtOnce = 0;  // answered right at the first try without help
    // When false the list stays empty, so no answer can be filed, since list.at would throw.
    bool build = true;    // false: the list is never built
    float rating = 0.0f;
};

// All-zero coefficients for cases that store none; they are never written.
const CRatingCoefficients kNone{};

}  // namespace

class RatingTest : public sesstest::SessionDbTest {
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        // Each test gets a new student, and kod is its speciality, for which the ticket is added.
        pupil = sesstest::addStudent();
        kod = sesstest::specOf(pupil);
        session = std::make_shared<CSession>();
        ASSERT_EQ(session->start(pupil), 0);
    }

    // Runs the case's ticket, files its answers and saves the result; the assessment.
    std::shared_ptr<CAssesment> runCase(const RatingCase& c)
    {
        const sesstest::TicketRows t = sesstest::addTicket(kod, c.questions, c.questions, c.simulator, c.control);
        EXPECT_EQ(session->startAssesment(c.simulator ? 2 : 0), 0);
        std::shared_ptr<CAssesment> run = session->getAssesment();
        EXPECT_EQ(run->beginCard(t.ticket), 0);
        std::vector<CQuestionRec> list;
        if (c.build) {
            EXPECT_EQ(run->getCard()->loadQuestionTexts(list), 0);
        }
        // Section and question number come from the built list entry at the given index; a null
        // helps leaves the help flags at their defaults.
        auto file = [&](int index, std::uint32_t tries, bool right, const Try* helps) {
            CQuestResultRow row;
            row.sectionId = list.at(index).sectionId;
            row.questNum = list.at(index).questNum;
            row.answer.tries = tries;
            row.answer.isRight = right;
            if (helps) {
                row.answer.hintUsed = helps->hint;
                row.answer.textUsed = helps->text;
                row.answer.codeUsed = helps->code;
                row.answer.bookUsed = helps->book;
            }
            EXPECT_EQ(run->submitAnswer(row), 0);
        };
        for (const Try& t : c.tries)
            file(t.question, t.tries, t.right, &t);
        for (int i = 0; i < c.rightAtOnce; ++i)
            file(c.firstRight + i, 1, true, nullptr);
        // Saving writes the run, including its rating, to kontr_rec, which CAssesment::loadInfo
        // reads back below.
        EXPECT_EQ(session->saveAssesment(CKontrDetailRec{}), 0);
        return run;
    }

    std::int32_t pupil = 0;
    long long kod = 0;
    std::shared_ptr<CSession> session;
};

TEST_F(RatingTest, TheRatingOfTheRunsAnswers)
{
    // Traced from the cases: rating = 5 * mean score over the run's questions, where a right
    // answer scores 1 - (tries - 1) * k_err and a wrong one 1 - tries * k_err. Each used help
    // multiplies the score by its factor, unanswered questions score 0, and nothing is clamped.
    // E.g. EveryHelpOnce: 0.5 * 0.8 * 0.9 * 0.7 = 0.252, times 5 is 1.26; NotClamped: 1 - 3 = -2,
    // times 5 is -10.
    const RatingCase cases[] = {
        // e = 2: (1 - 2 * 0.25) * 0.5 = 0.25 over one question
        {"ThirdTryWithHint", true, {0.25, 0.5, 1, 1, 1}, 1, false, false, {{0, 3, true, true}}, 0, 0, true, 1.25f},
        {"WrongAtTheOnlyTry", true, {1, 1, 1, 1, 1}, 2, false, false, {{0, 1, false}, {1, 1, true}}, 0, 0, true, 2.5f},
        // absent keys: a help scores 0, any other answered question 1
        {"AbsentCoefficients", false, kNone, 4, false, false,
         {{0, 1, true, true}, {1, 1, true, false, true}, {2, 1, true}, {3, 2, false}}, 0, 0, true, 2.5f},
        {"ARetryCountsTheLastTry", true, {0.25, 1, 1, 1, 1}, 1, false, false, {{0, 1, false}, {0, 2, true}}, 0, 0,
         true, 3.75f},
        {"EveryHelpOnce", true, {0.1, 0.5, 0.8, 0.9, 0.7}, 1, false, false, {{0, 1, true, true, true, true, true}},
         0, 0, true, 1.26f},
        {"NotClamped", true, {1, 1, 1, 1, 1}, 1, false, false, {{0, 3, false}}, 0, 0, true, -10.0f},
        {"UnansweredQuestionsLowerIt", false, kNone, 10, false, false, {}, 0, 9, true, 4.5f},
        // the situation page is no question
        {"SimulatorTicket", false, kNone, 10, true, false, {}, 1, 9, true, 5.0f},
        {"SimulatorControlTicket", false, kNone, 30, true, true, {}, 0, 27, true, 4.5f},
        {"UnbuiltList", false, kNone, 4, false, false, {}, 0, 0, false, 0.0f},
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys are cleared for every case, so a case without coefficients runs with all of them
        // absent, each reading 0.
        execStatement("DELETE FROM keyvalue_rec");
        if (c.coefficients) {
            ASSERT_EQ(CRating().setCoefficients(c.k), 0);
        }
        std::shared_ptr<CAssesment> run = runCase(c);
        CKontrRec rec;
        ASSERT_EQ(CAssesment::loadInfo(run->getId(), rec), 0);
        EXPECT_FLOAT_EQ(rec.detail.rating, c.rating);
        ASSERT_EQ(run->getInfo(rec), 0);
        EXPECT_FLOAT_EQ(rec.detail.rating, c.rating);
        // Starts at 123 so a value computeRating failed to write would show.
        float direct = 123.0f;
        run->computeRating(direct);
        EXPECT_FLOAT_EQ(direct, c.rating);
    }
}

// With a new database's coefficients a wrong answer lowers the rating: one of two wrong is 3.75, not 5.
TEST_F(RatingTest, ANewDatabasesCoefficientsChargeAWrongAnswer)
{
    execStatement("DELETE FROM keyvalue_rec");
    loadFirstSettings();
    // The wrong answer keeps half its score: (0.5 + 1) / 2 * 5 = 3.75.
    const RatingCase c{"OneOfTwoWrong", false, kNone, 2, false, false, {{0, 1, false}, {1, 1, true}}, 0, 0, true, 3.75f};
    std::shared_ptr<CAssesment> run = runCase(c);
    CKontrRec rec;
    ASSERT_EQ(CAssesment::loadInfo(run->getId(), rec), 0);
    EXPECT_FLOAT_EQ(rec.detail.rating, c.rating);
}

TEST_F(RatingTest, ARunWithoutTicketLeavesTheRatingAlone)
{
    ASSERT_EQ(session->startAssesment(0), 0);
    float rating = 7.0f;
    // No beginCard was called, so the run has no ticket and computeRating leaves 7 unchanged.
    session->getAssesment()->computeRating(rating);
    EXPECT_EQ(rating, 7.0f);
}

TEST_F(RatingTest, RatingsAreWrittenWithAPointUnderACommaLocale)
{
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no ru_RU.UTF-8 locale";
    std::shared_ptr<CAssesment> run =
        runCase({"UnansweredQuestionsLowerIt", false, kNone, 10, false, false, {}, 0, 9, true, 4.5f});
    // The column's text is "4.5", not "4,5", under the comma locale.
    EXPECT_EQ(sesstest::scalar("SELECT rating FROM kontr_rec WHERE id = " + std::to_string(run->getId())), "4.5");
    CKontrRec rec;
    ASSERT_EQ(CAssesment::loadInfo(run->getId(), rec), 0);
    EXPECT_EQ(rec.detail.rating, 4.5f);
}

TEST_F(RatingTest, MarksAndRemarksOfStoredAssessments)
{
    std::shared_ptr<CAssesment> run =
        runCase({"OneRight", false, kNone, 1, false, false, {}, 0, 1, true, 5.0f});
    const auto id = static_cast<std::uint32_t>(run->getId());
    const std::string remark = "\xD5\xEE\xF0\xEE\xF8\xEE, it's \"ok\"";  // "Хорошо" in Windows-1251
    CKontrMark mark;
    mark.resultId = id;
    mark.mark = 4;
    mark.remark = remark;
    ASSERT_EQ(updateControlMark(mark), 0);

    CKontrMark read;
    ASSERT_EQ(loadMark(static_cast<std::int32_t>(id), read), 0);
    EXPECT_EQ(read.resultId, id);
    EXPECT_EQ(read.mark, 4u);
    EXPECT_EQ(read.remark, remark);

    // After markDeleted, updates are refused with 30 and the old mark and remark stay, yet
    // loadMark still reads the row.
    ASSERT_EQ(CAssesment::markDeleted(static_cast<std::int32_t>(id)), 0);
    mark.mark = 2;
    mark.remark = "changed";
    EXPECT_EQ(updateControlMark(mark), 30);
    ASSERT_EQ(loadMark(static_cast<std::int32_t>(id), read), 0) << "a deleted assessment is still found";
    EXPECT_EQ(read.mark, 4u);
    EXPECT_EQ(read.remark, remark);

    read.mark = 9;
    read.remark = "stale";
    // For an id with no row, loadMark returns 30 but still sets resultId and clears mark and
    // remark; an id of 0 gives 50.
    EXPECT_EQ(loadMark(999999, read), 30);
    EXPECT_EQ(read.resultId, 999999u);
    EXPECT_EQ(read.mark, 0u);
    EXPECT_EQ(read.remark, "");
    EXPECT_EQ(loadMark(0, read), 50);
}
