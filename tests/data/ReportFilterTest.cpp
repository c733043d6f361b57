/*
 * Tests how CReportFilter and CReport pick students and runs from the results fixture. Selection
 * is by group, speciality, surname or personnel-number search, run kind and period. Each case
 * calls selectPersons for the student list and build for the report rows, compared as (Pupil_ID,
 * run id) pairs through rowsOf. Other tests cover the run and learning queries, duplicate removal,
 * literal matching of backslashes and double quotes, and failing run queries. A failing run query
 * gives 10 and no rows, whether every student's query fails or only the first one's.
 */
#include "data/DataHooks.h"
#include "data/Report.h"
#include "data/ReportFilter.h"
#include "ReportFixture.h"

#include <string>
#include <utility>
#include <vector>

using namespace reporttest;
using vez::test::CerrCapture;
using vez::test::DbTest;
using vez::test::TestServer;

namespace {

using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;  // (Pupil_ID, kontr_rec id)

// Reduces each report row to its student and run id so a whole report compares as one vector in
// row order.
Rows rowsOf(const CReport& report)
{
    Rows rows;
    for (const CUserResultRec& r : report.getRows())
        rows.emplace_back(r.user.Pupil_ID, r.kontr.id);
    return rows;
}

// The rows of every live run of each student, in start order.
const Rows kIvanovRows{{1, 101}, {1, 102}, {1, 100}, {1, 170}};
const Rows kAllRows{{1, 101}, {1, 102}, {1, 100}, {1, 170}, {2, 110}, {2, 111}, {4, 140}};
// Order selectPersons gives with no filter; students 7 and 3 are selected but have no runs, so
// they produce no report rows.
const std::vector<std::int32_t> kEveryone{7, 1, 2, 3, 4};

}  // namespace

class ReportFilterTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        fillResults();
    }
};

TEST_F(ReportFilterTest, SelectionsGiveTheirStudentsAndRuns)
{
    struct Case {
        const char* what;
        CReportFilterRec rec;
        std::vector<std::int32_t> persons;
        Rows rows;
    };
    // From the cases: kind 1 and kind 2 select their own runs, kind 4 takes both and leaves run
    // 100 out, and kinds 0 and 3 filter nothing. A period is ignored when either end is 0 or the
    // start lies after the end. Search matches any part of the name or personnel number, ignores
    // case, and treats % as a wildcard.
    const Case cases[] = {
        {"defaults", selection(), kEveryone, kAllRows},
        {"group", selection(0, 0, 0, kGroup1), {1, 3, 4}, {{1, 101}, {1, 102}, {1, 100}, {1, 170}, {4, 140}}},
        {"group with apostrophe", selection(0, 0, 0, kGroup2), {7, 2}, {{2, 110}, {2, 111}}},
        {"speciality with apostrophe", selection(0, 0, 0, "", kSpec2), {2, 4}, {{2, 110}, {2, 111}, {4, 140}}},
        {"speciality", selection(0, 0, 0, "", "Driver"), {7, 1, 3}, kIvanovRows},
        {"group and speciality", selection(0, 0, 0, kGroup1, kSpec2), {4}, {{4, 140}}},
        {"surname part", selection(0, 0, 0, "", "", "vano"), {1}, kIvanovRows},
        {"search ignores case", selection(0, 0, 0, "", "", "IVANOVICH"), {1}, kIvanovRows},
        {"apostrophe", selection(0, 0, 0, "", "", "'Bri"), {2}, {{2, 110}, {2, 111}}},
        {"personnel number part", selection(0, 0, 0, "", "", "00000004"), {4}, {{4, 140}}},
        {"percent is a wildcard", selection(0, 0, 0, "", "", "S%d"), {4}, {{4, 140}}},
        {"nobody", selection(0, 0, 0, "", "", "zzz"), {}, {}},
        {"kind 1", selection(1), kEveryone, {{1, 101}, {2, 110}, {4, 140}}},
        {"kind 2", selection(2), kEveryone, {{1, 102}, {1, 170}, {2, 111}}},
        {"kind 4", selection(4), kEveryone, {{1, 101}, {1, 102}, {1, 170}, {2, 110}, {2, 111}, {4, 140}}},
        {"kind 0", selection(0), kEveryone, kAllRows},
        {"kind 3", selection(3), kEveryone, kAllRows},
        {"period", selection(0, kFrom, kTo), {1, 2, 4, 3}, {{1, 101}, {1, 102}, {1, 100}, {2, 111}, {4, 140}}},
        {"period, kind 1", selection(1, kFrom, kTo), {1, 2, 4, 3}, {{1, 101}, {4, 140}}},
        {"period, group", selection(0, kFrom, kTo, kGroup1), {1, 4, 3}, {{1, 101}, {1, 102}, {1, 100}, {4, 140}}},
        {"period, search", selection(0, kFrom, kTo, "", "", "vano"), {1}, {{1, 101}, {1, 102}, {1, 100}}},
        {"period, search for a learner", selection(0, kFrom, kTo, "", "", "etro"), {3}, {}},
        {"period of one day", selection(0, kFrom + kDay, kFrom + kDay), {2}, {{2, 111}}},
        {"date from 0, date to set", selection(0, 0, kTo), kEveryone, kAllRows},
        {"date from after date to", selection(0, kTo, kFrom), kEveryone, kAllRows},
        {"date from only", selection(0, kFrom, 0), kEveryone, kAllRows},
    };
    for (const Case& c : cases) {
        CReport report;
        std::vector<CUserRec> persons;
        // Each case uses a fresh CReport, so rows from one case cannot leak into the next.
        EXPECT_EQ(report.selectPersons(c.rec, persons), 0) << c.what;
        EXPECT_EQ(idsOf(persons), c.persons) << c.what;
        EXPECT_EQ(report.build(c.rec), 0) << c.what;
        EXPECT_EQ(rowsOf(report), c.rows) << c.what;
    }
}

TEST_F(ReportFilterTest, PersonsCarryTheirParticulars)
{
    CReportFilter filter;
    std::vector<CUserRec> persons;
    // The search text starts with an apostrophe, which must be quoted to match O'Brien.
    ASSERT_EQ(filter.selectPersons(selection(0, 0, 0, "", "", "'Bri"), persons), 0);
    ASSERT_EQ(persons.size(), 1u);
    EXPECT_EQ(persons[0].Surname, "O'Brien");
    EXPECT_EQ(persons[0].Cluster, kGroup2);
    EXPECT_EQ(persons[0].speciality, kSpec2);
    EXPECT_EQ(persons[0].kod_spec, 2u);
    EXPECT_EQ(persons[0].Inn, "1200000002");
}

TEST_F(ReportFilterTest, RunsComeInStartOrderWithTheirTicket)
{
    CReportFilter filter;
    std::vector<CKontrRec> runs;
    ASSERT_EQ(filter.selectControls(selection(), 1, runs), 0);
    std::vector<std::int32_t> ids;
    for (const CKontrRec& r : runs)
        ids.push_back(r.id);
    // Start order differs from id order: run 100 comes after 101 and 102.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{101, 102, 100, 170}));
    EXPECT_EQ(runs[0].card_name, "T1");
    EXPECT_EQ(runs[0].regim, 1);
    EXPECT_EQ(runs[0].tknach, kFrom + 1100);
}

TEST_F(ReportFilterTest, LearningRunsOfThePeriodIncludeItsLastDay)
{
    CReportFilter filter;
    struct Case {
        std::int32_t pupil;
        CReportFilterRec rec;
        std::vector<std::string> runs;
    };
    // Student 3's learning run starts at kTo + 3700, inside the period's last day, so a period
    // ending at kTo covers that whole day and one ending a day earlier does not.
    const Case cases[] = {
        {3, selection(0, kFrom, kTo), {"Brakes"}},
        {3, selection(0, kFrom, kTo - kDay), {}},
        {4, selection(0, kFrom, kTo), {"Signals"}},
        {4, selection(), {"Signals"}},
        {1, selection(), {}},
    };
    for (const Case& c : cases) {
        std::vector<CObutsRec> runs;
        EXPECT_EQ(filter.selectLearning(c.rec, c.pupil, runs), 0);
        std::vector<std::string> texts;
        for (const CObutsRec& r : runs)
            texts.push_back(r.razdel);
        EXPECT_EQ(texts, c.runs) << c.pupil;
    }
    std::vector<CObutsRec> runs;
    ASSERT_EQ(filter.selectLearning(selection(0, kFrom, kTo), 3, runs), 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tonach, kTo + 3700);
    EXPECT_EQ(runs[0].tokon, kTo + 7000);
}

TEST_F(ReportFilterTest, DuplicatesKeepTheirFirstPlace)
{
    std::vector<CUserRec> persons(5);
    // Names record each entry's original index, so the checks below show which copy of 4 and of 2
    // was kept.
    const std::int32_t ids[] = {4, 2, 4, 3, 2};
    for (std::size_t i = 0; i < persons.size(); ++i) {
        persons[i].Pupil_ID = ids[i];
        persons[i].Name = std::to_string(i);
    }
    CReportFilter::removeDuplicatePersons(persons);
    EXPECT_EQ(idsOf(persons), (std::vector<std::int32_t>{4, 2, 3}));
    EXPECT_EQ(persons[0].Name, "0");
    EXPECT_EQ(persons[1].Name, "1");
}

TEST_F(ReportFilterTest, AFailedRunQueryIsNotHiddenByTheLearningQuery)
{
    // With kontr_rec renamed away every run query fails, while the learning query for a quiet
    // period still succeeds, and its 0 must not replace the failure.
    TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE kontr_rec TO kontr_rec_away;\n");
    const CReportFilterRec quietPeriod = selection(0, kTo + 10 * kDay, kTo + 11 * kDay);
    CerrCapture err;
    CReport report;
    std::vector<CUserRec> persons;
    const int selected = report.selectPersons(quietPeriod, persons);
    const int built = report.build(quietPeriod);
    // The table is put back before any check, so later tests find it whatever these results are.
    TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE kontr_rec_away TO kontr_rec;\n");
    EXPECT_EQ(selected, 10);
    EXPECT_EQ(built, 10);
    EXPECT_TRUE(report.getRows().empty());
}

TEST_F(ReportFilterTest, BackslashesAndDoubleQuotesAreMatchedAsTheyStand)
{
    // The values are G, backslash, double quote, 3, and Sp, backslash, ec, double quote, 3;
    // sqlQuoted stores them as they stand.
    const std::string group = "G\\\"3", speciality = "Sp\\ec\"3";
    execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (3, " + sqlQuoted(speciality) + ", '')");
    execStatement("INSERT INTO users (Pupil_ID, Surname, Name, Patronymic, Cluster, kod_spec, Inn, is_deleted) VALUES "
                  "(8, " + sqlQuoted("Back\\slash") + ", " + sqlQuoted("\"Q\"") + ", '', " + sqlQuoted(group) +
                  ", 3, '1800000008', 0)");
    struct Case {
        const char* what;
        CReportFilterRec rec;
        std::vector<std::int32_t> persons;
    };
    // Backslash and double quote match literally in group, speciality and search; a backslash
    // before q finds nothing, and underscore matches any single character.
    const Case cases[] = {
        {"group", selection(0, 0, 0, group), {8}},
        {"group without its backslash", selection(0, 0, 0, "G\"3"), {}},
        {"speciality", selection(0, 0, 0, "", speciality), {8}},
        {"speciality without its double quote", selection(0, 0, 0, "", "Sp\\ec3"), {}},
        {"backslash alone", selection(0, 0, 0, "", "", "\\"), {8}},
        {"backslash inside", selection(0, 0, 0, "", "", "k\\s"), {8}},
        {"backslash before a letter", selection(0, 0, 0, "", "", "\\q"), {}},
        {"double quote", selection(0, 0, 0, "", "", "\"Q"), {8}},
        {"underscore is a wildcard", selection(0, 0, 0, "", "", "I_an"), {1}},
    };
    for (const Case& c : cases) {
        CReportFilter filter;
        std::vector<CUserRec> persons;
        EXPECT_EQ(filter.selectPersons(c.rec, persons), 0) << c.what;
        EXPECT_EQ(idsOf(persons), c.persons) << c.what;
    }
}

TEST_F(ReportFilterTest, ABuildStopsAtTheFirstFailingStudent)
{
    // Every student's run query fails until the first connection check puts the table back: a
    // build that went on would list the runs of the students after the first.
    TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE kontr_rec TO kontr_rec_away;\n");
    int checks = 0;
    DataHooks hooks;
    // The first check renames the table back, so only the first student's run query fails.
    hooks.checkDbConnection = [&](bool) {
        if (checks++ == 0)
            TestServer::instance().adminSql("USE vezdm_db;\nRENAME TABLE kontr_rec_away TO kontr_rec;\n");
        return true;
    };
    installDataHooks(hooks);
    CReport report;
    ASSERT_EQ(report.createFilter(), 0);
    int built = 0;
    {
        CerrCapture err;
        built = report.build(selection());
    }
    ASSERT_GT(checks, 0) << "the run query did not fail";
    // The build still returns 10 with no rows, so it stopped at that student instead of listing
    // the others once the table was back.
    EXPECT_EQ(built, 10);
    EXPECT_TRUE(report.getRows().empty());

    // The same report builds fully afterwards, so a failed build leaves nothing that blocks the
    // next one.
    EXPECT_EQ(report.build(selection()), 0);
    EXPECT_EQ(rowsOf(report), kAllRows);
}
