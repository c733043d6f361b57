/*
 * Tests CReport and the free functions loadAnswerStatistics and loadMark against the fixture
 * database, which SetUp refills before every test. The first test shows the call order: build and
 * the selections answer 60 until createFilter has run. getPerson, getControl and setMark answer 60
 * while no person or control is loaded. Each progress callback hears running counts and stops the
 * reading by returning false, which gives 80. For statistics, 30 means no answers and 10 a failed
 * look-up.
 */
#include "data/Rating.h"
#include "data/Report.h"
#include "ReportFixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace reporttest;
using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

class ReportTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // fillResults deletes every table it fills before refilling it, so each test starts from
        // the same rows whatever the previous test wrote.
        fillResults();
        // The answers' razdelID points at these section ids. Answers 1000 and 1001 belong to run
        // 100 and 1002 to the deleted run 103. Answer 1003 belongs to run 150 of deleted student
        // 5, 1004 to run 160 of student 6, who has no speciality row, and 1005 to run 110, whose
        // end comes before its start.
        execStatement("INSERT INTO razdel_rec (id, razdel) VALUES (500, 'Brakes'), (501, 'Signals')");
        // answers: id, run, section, question, start, end, right
        execStatement("INSERT INTO wopr_rec (id, id_kontr_rec, razdelID, wopros, t_nach, t_con, true_error, "
                      "true_otvet, error_otvet) VALUES "
                      "(1000, 100, 500, 1, 5000, 5030, 1, 'a', ''), "
                      "(1001, 100, 501, 2, 5040, 0, 0, 'b', 'c'), "
                      "(1002, 103, 500, 1, 6000, 6010, 1, 'a', ''), "
                      "(1003, 150, 500, 3, 7000, 7000, 0, '', ''), "
                      "(1004, 160, 501, 1, 0, 9000, 1, '', ''), "
                      "(1005, 110, 500, 1, 8000, 7999, 1, '', '')");
    }
};

TEST_F(ReportTest, WithoutFilterOrCurrentRecordsNothingIsDone)
{
    CReport report;
    CUserRec person;
    person.Surname = "kept";
    CKontrRec control;
    std::vector<CKontrRec> controls;
    std::vector<CObutsRec> learning;
    // A fresh report has no filter, so each call answers 60 and leaves its output as it was.
    EXPECT_EQ(report.build(selection()), 60);
    EXPECT_EQ(report.selectControls(selection(), controls), 60);
    EXPECT_EQ(report.selectLearning(selection(), learning), 60);
    EXPECT_EQ(report.getPerson(person), 60);
    EXPECT_EQ(person.Surname, "kept");
    EXPECT_EQ(report.getControl(control), 60);
    EXPECT_EQ(report.setMark(5, "x"), 60);
    // createFilter is the step that build needs: the same empty selection that gave 60 now gives
    // 0.
    EXPECT_EQ(report.createFilter(), 0);
    EXPECT_EQ(report.build(selection()), 0);
}

// The build hears how many assessments it has read; a stop leaves no rows, and the link serves
// the next build.
TEST_F(ReportTest, BuildProgressHearsTheCountAndAStopLeavesNoRows)
{
    // seq_1_to_600 gives seq = 1..600. Session 10 gets runs 10001 to 10600, each one second long,
    // so build reads more than 600 assessments.
    execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon, is_deleted) "
                  "SELECT 10000 + seq, 10, 1, 1, " + std::to_string(kFrom + 1000) + " + seq, " + std::to_string(kFrom + 1000) +
                  " + seq + 1, 0 FROM seq_1_to_600");
    CReport report;
    ASSERT_EQ(report.createFilter(), 0);
    ASSERT_EQ(report.build(selection()), 0);
    const std::size_t all = report.getRows().size();
    ASSERT_GT(all, 600u);

    std::vector<std::size_t> heard;
    EXPECT_EQ(report.build(selection(), [&](std::size_t n) {
        heard.push_back(n);
        return true;
    }), 0);
    EXPECT_EQ(report.getRows().size(), all);
    ASSERT_GE(heard.size(), 3u);
    // Progress is heard at every 256th assessment and once more with the final count.
    EXPECT_EQ(heard[0], 256u);
    EXPECT_EQ(heard[1], 512u);
    EXPECT_GE(heard.back(), 600u) << "the end is heard too";

    heard.clear();
    EXPECT_EQ(report.build(selection(), [&](std::size_t n) {
        heard.push_back(n);
        // The callback refuses at its first call, n = 256. Build returns 80 and drops every row it
        // had.
        return n < 256;
    }), 80);
    EXPECT_TRUE(report.getRows().empty()) << "nothing half-built";
    EXPECT_EQ(heard, std::vector<std::size_t>{256});
    EXPECT_EQ(report.build(selection()), 0);
    EXPECT_EQ(report.getRows().size(), all);
}

TEST_F(ReportTest, TheCurrentPersonIsReplacedOrDropped)
{
    CReport report;
    ASSERT_EQ(report.createFilter(), 0);
    CUserRec person;
    ASSERT_EQ(report.loadPerson(1), 0);
    ASSERT_EQ(report.getPerson(person), 0);
    EXPECT_EQ(person.Surname, "Ivanov");
    std::vector<CKontrRec> runs;
    // Ivanov's period runs are 100, 101 and 102. Run 103 is deleted, and run 170 lies a day past
    // kTo.
    EXPECT_EQ(report.selectControls(selection(0, kFrom, kTo), runs), 0);
    EXPECT_EQ(runs.size(), 3u);

    for (int unknown : {0, 5, 42}) {  // no id, a deleted student, no such student
        ASSERT_EQ(report.loadPerson(1), 0);
        // The result is ignored. What counts is that a failed load drops Ivanov instead of keeping
        // him as the current person.
        report.loadPerson(unknown);
        EXPECT_EQ(report.getPerson(person), 60) << unknown;
    }

    ASSERT_EQ(report.loadPerson(3), 0);
    std::vector<CObutsRec> learning;
    // Petrov's only learning run, 130, goes from kTo + 3700 to kTo + 7000, and the kFrom..kTo
    // selection still returns it.
    EXPECT_EQ(report.selectLearning(selection(0, kFrom, kTo), learning), 0);
    ASSERT_EQ(learning.size(), 1u);
    EXPECT_EQ(learning[0].razdel, "Brakes");
}

TEST_F(ReportTest, AControlComesWithItsAnswers)
{
    CReport report;
    // Unlike build, loadControl needs no filter.
    ASSERT_EQ(report.loadControl(100), 0);
    CKontrRec control;
    ASSERT_EQ(report.getControl(control), 0);
    EXPECT_EQ(control.id, 100);
    // card_name comes from ticket 1 through bilet_id.
    EXPECT_EQ(control.card_name, "T1");
    std::vector<CQuestResultRow> answers;
    EXPECT_EQ(report.getAnswers(answers), 0);
    // Answers 1000 and 1001 of run 100. sectionName comes from razdel_rec, and 1001's error_otvet
    // 'c' becomes givenAnswer.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].sectionName, "Brakes");
    EXPECT_EQ(answers[1].sectionId, 501);
    EXPECT_EQ(answers[1].questNum, 2);
    EXPECT_EQ(answers[1].answer.givenAnswer, "c");

    // an unknown id leaves neither the old control nor its answers
    EXPECT_NE(report.loadControl(99999), 0);
    EXPECT_EQ(report.getControl(control), 60);
    // With no control loaded, getAnswers still returns 0, unlike getControl, and leaves the vector
    // empty.
    EXPECT_EQ(report.getAnswers(answers), 0);
    EXPECT_TRUE(answers.empty());
}

// A control and its answers come in two statements after one ping, however many answers it has.
TEST_F(ReportTest, AControlLoadsInTheSameRoundTripsWhateverItsAnswerCount)
{
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += std::string(i ? "," : "") + "(" + std::to_string(2000 + i) + ", 101, 500, " + std::to_string(i + 1) +
                ", 5000, 5010, 1)";
    // Thirty answers to run 101, ids 2000 to 2029, questions 1 to 30.
    execStatement("INSERT INTO wopr_rec (id, id_kontr_rec, razdelID, wopros, t_nach, t_con, true_error) VALUES " + many);
    const struct {
        int control;
        std::size_t answers;
    } cases[] = {{100, 2}, {101, 30}, {140, 0}};
    for (const auto& c : cases) {
        int statements = 0, pings = 0;
        // an empty statement is a query object made for escaping only: no round trip
        dbConnection().setRoundTripObserver([&](const char* statement) {
            if (!statement)
                ++pings;
            else if (*statement)
                ++statements;
        });
        CReport report;
        const int rc = report.loadControl(c.control);
        // The observer is detached before any ASSERT can leave the loop; otherwise it would keep
        // references to the loop's counters after they are gone.
        dbConnection().setRoundTripObserver(nullptr);
        ASSERT_EQ(rc, 0) << c.control;
        std::vector<CQuestResultRow> answers;
        report.getAnswers(answers);
        EXPECT_EQ(answers.size(), c.answers) << c.control;
        // Two statements for 0, 2 and 30 answers alike, so all of a control's answers come in one
        // query.
        EXPECT_EQ(statements, 2) << c.control;
        EXPECT_EQ(pings, 1) << c.control;
    }
}

TEST_F(ReportTest, MarksOutsideOneToFiveAreStoredAsNone)
{
    CReport report;
    ASSERT_EQ(report.loadControl(101), 0);
    struct Case {
        int mark;
        int stored;
    };
    // Marks 1 to 5 are stored as given. 0, -3, 6 and 7 are stored as 0. The last case leaves mark
    // 3.
    const Case cases[] = {{5, 5}, {7, 0}, {1, 1}, {0, 0}, {-3, 0}, {6, 0}, {3, 3}};
    for (const Case& c : cases) {
        // The remark holds an apostrophe, double quotes and a backslash, so it reads back
        // unchanged only if setMark escapes it.
        const std::string remark = "it's \"mark\" " + std::to_string(c.mark) + " \\";
        EXPECT_EQ(report.setMark(c.mark, remark), 0);
        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT ocenka, prepod_remark FROM kontr_rec WHERE id = 101").store();
        EXPECT_EQ(int(r[0][0]), c.stored) << c.mark;
        EXPECT_EQ(std::string(r[0][1].data(), r[0][1].length()), remark);
        CKontrRec control;
        ASSERT_EQ(report.getControl(control), 0);
        // The current record takes the new mark without a reload.
        EXPECT_EQ(control.detail.ocenka, c.stored);
        EXPECT_EQ(control.detail.prepod_remark, remark);
    }

    execStatement("UPDATE kontr_rec SET is_deleted = 1 WHERE id = 101");
    // Once run 101 is deleted, setMark returns 30.
    EXPECT_EQ(report.setMark(4, "late"), 30);
    CKontrRec control;
    ASSERT_EQ(report.getControl(control), 0);
    EXPECT_EQ(control.detail.ocenka, 3) << "a failed mark leaves the current record";
}

TEST_F(ReportTest, StatisticsRowsFollowTheirLookUps)
{
    // attribute rows: the first of a question and speciality counts, values raw
    execStatement("INSERT INTO critical_complexity_rec (razdel_id, quest_num, spec_id, complexity, is_critical) "
                  "VALUES (500, 1, 1, 7, 2), (500, 1, 1, 2, 1), (500, 1, 2, 3, 1)");
    // One row is already there: loadAnswerStatistics appends, so the five answers make six.
    std::vector<CAnswerStatRow> rows(1);
    ASSERT_EQ(loadAnswerStatistics(rows), 0);
    ASSERT_EQ(rows.size(), 6u) << "the answer of the deleted run is left out";

    // controlTime is the run's end minus its start: run 100 gives 1400 - 1300 = 100, run 150 gives
    // 10, run 160 gives 20, and run 110, which ends first, gives 0. answerTime is worked out the
    // same way, so answer 1000 gives 5030 - 5000 = 30. student is surname, name and patronymic
    // joined by spaces, so an empty patronymic leaves a trailing space.
    struct Expected {
        std::int32_t pupil;
        const char* student;
        const char* group;
        std::int32_t kod;
        const char* speciality;
        std::int32_t ticket;
        std::int64_t controlTime;
        std::int64_t answerStart;
        const char* question;
        std::int64_t answerTime;
        std::int32_t right;
        // Without an attribute row a question has complexity 1 and is_critical 0. For section 500,
        // question 1 and speciality 1, the first row (7, 2) wins over (2, 1).
        std::int32_t complexity;
        std::int32_t critical;
    };
    // by answer start
    const Expected expected[] = {
        // a student without a speciality row; an answer without a start
        {6, "Nospec Nick ", "G1", 99, "N/A", 1, 20, 0, "501 : 1", 0, 1, 1, 0},
        {1, "Ivanov Ivan Ivanovich", "G1", 1, "Driver", 1, 100, 5000, "500 : 1", 30, 1, 7, 2},
        // an answer without an end
        {1, "Ivanov Ivan Ivanovich", "G1", 1, "Driver", 1, 100, 5040, "501 : 2", 0, 0, 1, 0},
        // a deleted student; an answer that ends as it starts
        {0, "N/A", "N/A", 0, "N/A", 1, 10, 7000, "500 : 3", 0, 0, 1, 0},
        // a run and an answer whose ends are before their starts
        {2, "O'Brien Pat ", "G'2", 2, "Spec'2", 2, 0, 8000, "500 : 1", 0, 1, 3, 1},
    };
    std::vector<CAnswerStatRow> got(rows.begin() + 1, rows.end());
    // The rows' order is not asserted, so they are sorted by answer start before comparing.
    std::stable_sort(got.begin(), got.end(),
                     [](const CAnswerStatRow& a, const CAnswerStatRow& b) { return a.answerStart < b.answerStart; });
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const CAnswerStatRow& r = got[i];
        EXPECT_EQ(r.Pupil_ID, e.pupil) << i;
        EXPECT_EQ(r.student, e.student) << i;
        // reserved is 0 in every row.
        EXPECT_EQ(r.reserved, 0) << i;
        EXPECT_EQ(r.group, e.group) << i;
        EXPECT_EQ(r.kod_spec, e.kod) << i;
        EXPECT_EQ(r.speciality, e.speciality) << i;
        EXPECT_EQ(r.bilet_id, e.ticket) << i;
        EXPECT_EQ(r.controlTime, e.controlTime) << i;
        EXPECT_EQ(r.answerStart, e.answerStart) << i;
        EXPECT_EQ(r.question, e.question) << i;
        EXPECT_EQ(r.answerTime, e.answerTime) << i;
        EXPECT_EQ(r.true_error, e.right) << i;
        EXPECT_EQ(r.complexity, e.complexity) << i;
        EXPECT_EQ(r.is_critical, e.critical) << i;
    }
}

TEST_F(ReportTest, StatisticsWithoutAnswersGive30)
{
    execStatement("DELETE FROM wopr_rec WHERE id_kontr_rec <> 103");  // only the deleted run's answer stays
    std::vector<CAnswerStatRow> rows;
    // No answer of a live run is left, so the call gives 30 and adds nothing.
    EXPECT_EQ(loadAnswerStatistics(rows), 30);
    EXPECT_TRUE(rows.empty());
}

TEST_F(ReportTest, StatisticsProgressHearsTheCountAndCanStopTheReading)
{
    execStatement("DELETE FROM wopr_rec");
    // 10000 answers on run 100, with question numbers seq % 50.
    execStatement("INSERT INTO wopr_rec (id_kontr_rec, razdelID, wopros, t_nach, t_con) "
                  "SELECT 100, 500, seq % 50, seq, seq + 1 FROM seq_1_to_10000");
    std::vector<std::size_t> heard;
    std::vector<CAnswerStatRow> rows;
    EXPECT_EQ(loadAnswerStatistics(rows, [&](std::size_t n) {
        heard.push_back(n);
        return true;
    }), 0);
    EXPECT_EQ(rows.size(), 10000u);
    // Progress is heard every 4096 rows, then at the total.
    EXPECT_EQ(heard, (std::vector<std::size_t>{4096, 8192, 10000}));

    rows.assign(1, CAnswerStatRow());  // rows already there are not counted
    heard.clear();
    EXPECT_EQ(loadAnswerStatistics(rows, [&](std::size_t n) {
        heard.push_back(n);
        // Refusing at 8192 keeps the 8192 rows read so far, unlike build, which drops its rows on
        // a stop.
        return n < 8192;
    }), 80);
    EXPECT_EQ(rows.size(), 1u + 8192u);
    EXPECT_EQ(heard, (std::vector<std::size_t>{4096, 8192}));
    // the link is usable afterwards: the rest of the result was read off it
    std::vector<CAnswerStatRow> again;
    EXPECT_EQ(loadAnswerStatistics(again), 0);
    EXPECT_EQ(again.size(), 10000u);
}

TEST_F(ReportTest, AFailedLookUpStopsTheStatisticsAndKeepsTheRowsSoFar)
{
    // Without critical_complexity_rec the attribute look-up fails. CerrCapture takes the error
    // text written during the call.
    TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE critical_complexity_rec TO ccr_away;\n");
    std::vector<CAnswerStatRow> rows;
    int rc = 0;
    {
        CerrCapture err;
        rc = loadAnswerStatistics(rows);
    }
    // The table gets its name back before any expectation runs, so the tests that follow find it.
    TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE ccr_away TO critical_complexity_rec;\n");
    EXPECT_EQ(rc, 10);
    // All five live answers were already read when the look-up failed.
    EXPECT_EQ(rows.size(), 5u);
}

TEST_F(ReportTest, ARowWithoutARunLeavesNothingToMark)
{
    // a learning row of the sessions list opens result id 0
    for (int unknown : {0, -1, 99999}) {
        CReport report;
        ASSERT_EQ(report.loadControl(101), 0);
        // The failed load also drops run 101, so the setMark below cannot reach it.
        EXPECT_NE(report.loadControl(unknown), 0) << unknown;
        CKontrRec control;
        EXPECT_EQ(report.getControl(control), 60) << unknown;
        EXPECT_EQ(report.setMark(5, "not this run"), 60) << unknown;
    }
    mysqlpp::StoreQueryResult r =
        dbConnection().query("SELECT COUNT(*) FROM kontr_rec WHERE ocenka <> 0 OR prepod_remark <> ''").store();
    EXPECT_EQ(int(r[0][0]), 0);
}

TEST_F(ReportTest, StatisticsGiveNoRunTimeWithoutALaterEnd)
{
    // run 102 has no end, run 111 ends as it starts, run 101 lasts 50 seconds
    execStatement("INSERT INTO wopr_rec (id, id_kontr_rec, razdelID, wopros, t_nach, t_con, true_error) VALUES "
                  "(1010, 102, 500, 4, 9102, 9110, 1), (1011, 111, 501, 5, 9111, 9120, 0), "
                  "(1012, 101, 501, 6, 9101, 9105, 1)");
    std::vector<CAnswerStatRow> rows;
    ASSERT_EQ(loadAnswerStatistics(rows), 0);
    struct Expected {
        std::int64_t answerStart;
        std::int32_t pupil;
        std::int32_t ticket;
        std::int64_t controlTime;
        std::int64_t answerTime;
    };
    // The answer times are 9110 - 9102 = 8, 9120 - 9111 = 9 and 9105 - 9101 = 4. Run 111 belongs
    // to O'Brien's session 12 on ticket 2.
    const Expected expected[] = {{9102, 1, 1, 0, 8}, {9111, 2, 2, 0, 9}, {9101, 1, 1, 50, 4}};
    for (const Expected& e : expected) {
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const CAnswerStatRow& r) { return r.answerStart == e.answerStart; });
        ASSERT_NE(row, rows.end()) << e.answerStart;
        EXPECT_EQ(row->Pupil_ID, e.pupil) << e.answerStart;
        EXPECT_EQ(row->bilet_id, e.ticket) << e.answerStart;
        EXPECT_EQ(row->controlTime, e.controlTime) << e.answerStart;
        EXPECT_EQ(row->answerTime, e.answerTime) << e.answerStart;
    }
}

// Deleting a ticket keeps the runs on it in the results: named by the language text, opened and
// marked as before.
TEST_F(ReportTest, RunsOutliveTheirTicket)
{
    DataHooks hooks;
    // Text 960 answers "deleted ticket" and every other text answers empty.
    hooks.loadLangString = [](unsigned id) { return id == 960 ? std::string("deleted ticket") : std::string(); };
    installDataHooks(hooks);
    CReport report;
    ASSERT_EQ(report.createFilter(), 0);
    ASSERT_EQ(report.build(selection()), 0);
    std::vector<std::pair<std::int32_t, std::string>> before;
    for (const CUserResultRec& row : report.getRows())
        before.emplace_back(row.kontr.id, row.kontr.card_name);

    // Runs 100, 101, 102, 150, 160 and 170 are on ticket 1.
    execStatement("DELETE FROM bilet_rec WHERE id = 1");
    ASSERT_EQ(report.build(selection()), 0);
    std::vector<std::pair<std::int32_t, std::string>> after;
    for (const CUserResultRec& row : report.getRows())
        after.emplace_back(row.kontr.id, row.kontr.card_name);
    ASSERT_EQ(after.size(), before.size());
    int renamed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        // The rows keep their ids and their order. Only the names that were "T1" change.
        EXPECT_EQ(after[i].second, before[i].second == "T1" ? "deleted ticket" : before[i].second);
        renamed += after[i].second == "deleted ticket";
    }
    EXPECT_GE(renamed, 2);

    ASSERT_EQ(report.loadControl(100), 0);
    CKontrRec control;
    ASSERT_EQ(report.getControl(control), 0);
    EXPECT_EQ(control.card_name, "deleted ticket");
    std::vector<CQuestResultRow> answers;
    EXPECT_EQ(report.getAnswers(answers), 0);
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(report.setMark(4, "ok"), 0);
    CKontrMark mark;
    // loadMark reads the stored mark back from the database, apart from the current record.
    EXPECT_EQ(loadMark(100, mark), 0);
    EXPECT_EQ(mark.mark, 4u);
}

// A rating reads back as the float that was stored, not as its 6-digit text.
TEST_F(ReportTest, RatingsReadBackExactly)
{
    CReport report;
    ASSERT_EQ(report.createFilter(), 0);
    // Run 100 is Ivanov's, and he is loaded here as the current person for selectControls.
    ASSERT_EQ(report.loadPerson(1), 0);
    // Six significant digits would change some of these values: 4.99999952f would print as 5 and
    // 123456.789f as 123457.
    for (const float rating : {1.640625f, 0.1f, 4.99999952f, 123456.789f, -0.000123456789f}) {
        SCOPED_TRACE(floatText(rating));
        execStatement("UPDATE kontr_rec SET rating = " + floatText(rating) + " WHERE id = 100");
        ASSERT_EQ(report.loadControl(100), 0);
        CKontrRec control;
        ASSERT_EQ(report.getControl(control), 0);
        EXPECT_EQ(control.detail.rating, rating);
        std::vector<CKontrRec> runs;
        // The rating has to survive both routes: loading the control on its own and listing it
        // among the runs.
        ASSERT_EQ(report.selectControls(selection(), runs), 0);
        const auto run = std::find_if(runs.begin(), runs.end(), [](const CKontrRec& r) { return r.id == 100; });
        ASSERT_NE(run, runs.end());
        EXPECT_EQ(run->detail.rating, rating);
    }
}
