// The rows of the two test protocols, built from records with a text table in place of the
// language library.

#include "exam/ProtocolRows.h"

#include "data/Assesment.h"
#include "data/DataHooks.h"
#include "data/Group.h"
#include "platform/core/Cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Turns a text id into "T" plus its number, for example 450 into "T450". An expected caption
// therefore names the text id its row uses.
std::string text(int id)
{
    return "T" + std::to_string(id);
}

CUserRec student()
{
    CUserRec s;
    s.Surname = "S";
    s.Name = "N";
    s.Patronymic = "P";
    s.Cluster = "G";
    s.speciality = "Sp";
    return s;
}

// The start and end times lie 3723 s apart, which is 1 h 2 min 3 s, so the duration row T472 reads
// "01:02:03". Every run has ticket 7, named "Ticket", with rating 3.75 and mark 4.
CKontrRec run(int regim, int questions, unsigned answers, unsigned wrong)
{
    CKontrRec r;
    r.regim = regim;
    r.woprocow = questions;
    r.detail.otwetow = answers;
    r.detail.oshibok = wrong;
    r.bilet_id = 7;
    r.card_name = "Ticket";
    r.tknach = 1000;
    r.tkkon = 1000 + 3723;
    r.detail.rating = 3.75f;
    r.detail.ocenka = 4;
    return r;
}

// caption -> value of the rows; captions of a protocol are unique but for the empty rows
std::map<std::string, std::string> byCaption(const std::vector<CProtocolRow>& rows)
{
    std::map<std::string, std::string> out;
    for (const CProtocolRow& r : rows)
        if (!r.caption.empty())
            out[r.caption] = r.value;
    return out;
}

} // namespace

class ProtocolRows : public ::testing::Test {
protected:
    // Sets the display name of an unnamed group before each test.
    void SetUp() override { setUnnamedGroupDisplayName("Unnamed"); }
};

TEST_F(ProtocolRows, FinishedRunByKind)
{
    // `present` maps captions to expected values and `absent` lists captions that must not appear.
    // The T450 values agree with answers minus wrong (12−2=10, 7−1=6). A control ticket shows T449
    // with the question count in place of the T450–T459 rows.
    const struct {
        const char* what;
        CKontrRec run;
        bool control;
        std::map<std::string, std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"control test, 10 questions, 12 answers, 2 wrong", run(0, 10, 12, 2), false,
         {{"T450", "10"}, {"T451", "2"}, {"T454", "0"}, {"T459", "3.75"}, {"T472", "01:02:03"}},
         {"T415", "T452", "T453"}},
        {"control test, 10 questions, 9 answers, 2 wrong", run(0, 10, 9, 2), false, {{"T453", "3"}}, {"T452"}},
        {"control test, every question right once", run(0, 10, 10, 0), false, {{"T450", "10"}}, {"T453"}},
        {"attestation, 10 questions, 7 answers", run(1, 10, 7, 1), false,
         {{"T452", "3"}, {"T415", "4"}, {"T450", "6"}}, {"T453", "T454", "T455", "T471", "T184"}},
        {"control ticket", run(1, 30, 12, 0), true, {{"T449", "30"}, {"T415", "4"}},
         {"T450", "T451", "T452", "T459"}},
        {"simulator run", run(2, 5, 5, 0), false, {{"T454", "0"}, {"T455", "0"}, {"T471", "0"}, {"T184", "0"}},
         {"T415"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = byCaption(finishedRunRows(student(), c.run, c.control, text));
        for (const auto& [caption, value] : c.present) {
            // The ASSERT ends the case before `at` could throw on a missing caption.
            ASSERT_TRUE(rows.count(caption)) << caption;
            EXPECT_EQ(rows.at(caption), value) << caption;
        }
        for (const std::string& caption : c.absent)
            EXPECT_FALSE(rows.count(caption)) << caption;
        EXPECT_EQ(rows.at("T411 7"), "Ticket");
    }
}

TEST_F(ProtocolRows, FinishedRunOrder)
{
    const auto rows = finishedRunRows(student(), run(1, 10, 7, 1), false, text);
    std::vector<std::string> captions;
    for (const CProtocolRow& r : rows)
        captions.push_back(r.caption);
    // Five student rows come first, then an empty separator, the ticket row, the counts, the
    // rating, the duration and the mark. The fourth student row carries the Cluster value.
    EXPECT_EQ(captions, (std::vector<std::string>{"T436", "T437", "T438", "T439", "T440", "", "T411 7", "T449", "T450",
                                                   "T451", "T452", "T459", "T472", "T415"}));
    EXPECT_EQ(rows[3].value, "G");
}

TEST_F(ProtocolRows, StoredRun)
{
    CKontrRec attestation = run(1, 10, 7, 1);
    attestation.detail.prepod_remark = "remark";
    attestation.bilet_id = 0;
    auto rows = byCaption(storedRunRows(student(), attestation, false, text));
    // Kind 1 is titled T427 and kind 0 with a control ticket T443, while kind 5 gets an empty
    // title. Ticket id 0 puts text 448 into the caption in place of the number.
    EXPECT_EQ(rows.at("T441"), "T427");
    EXPECT_EQ(rows.at("T411 T448"), "Ticket");
    EXPECT_EQ(rows.at("T416"), "remark");
    EXPECT_EQ(rows.at("T458"), "4");
    EXPECT_EQ(rows.at("T452"), "3");
    EXPECT_FALSE(rows.count("T454"));
    EXPECT_FALSE(rows.count("T472"));

    rows = byCaption(storedRunRows(student(), run(0, 10, 10, 0), true, text));
    EXPECT_EQ(rows.at("T441"), "T443");
    EXPECT_EQ(rows.at("T455"), "0");
    EXPECT_FALSE(rows.count("T416"));
    EXPECT_FALSE(rows.count("T459")) << "a control ticket shows no rating";
    EXPECT_FALSE(rows.count("T453"));
    EXPECT_EQ(byCaption(storedRunRows(student(), run(5, 1, 1, 0), false, text)).at("T441"), "");
}

TEST_F(ProtocolRows, ValuesFormatted)
{
    const struct {
        std::int64_t start, end;
        const char* text;
    } durations[] = {{1000, 1000, "00:00:00"}, {0, 86400, "24:00:00"}, {0, 90000, "25:00:00"}, {5, 0, ""}, {10, 9, ""}};
    for (const auto& d : durations)
        EXPECT_EQ(protocolDuration(d.start, d.end), d.text) << d.start << " " << d.end;
    const struct {
        float rating;
        const char* text;
    } ratings[] = {{-1.0f, ""}, {0.0f, "0.00"}, {5.0f, "5.00"}, {5.01f, ""}, {1.640625f, "1.64"}, {3.75f, "3.75"}};
    for (const auto& r : ratings)
        EXPECT_EQ(protocolRating(r.rating), r.text) << r.rating;
}

TEST_F(ProtocolRows, DetailRows)
{
    std::vector<CProtocolRow> rows;
    CQuestResultRow right, wrong;
    right.sectionName = "Q1";
    right.answer.isRight = true;
    wrong.sectionName = "Q2";
    appendDetailRows(rows, {right, wrong}, text);
    // Two results give five rows: T460 at index 1, then the questions numbered from 1, each with
    // T206 when right and T207 when not.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].caption, "T460");
    EXPECT_EQ(rows[3].caption, "1. Q1");
    EXPECT_EQ(rows[3].value, "T206");
    EXPECT_EQ(rows[4].caption, "2. Q2");
    EXPECT_EQ(rows[4].value, "T207");
}

TEST_F(ProtocolRows, SessionEnd)
{
    CObutsRec a, b;
    a.razdel = "Brakes";
    b.razdel = "Signals";
    auto rows = sessionEndRows(student(), {a, b}, {}, text);
    // With two section records and no runs there are twelve rows, and the last one names the
    // second section.
    ASSERT_EQ(rows.size(), 12u) << "rows 0 to 11 only";
    EXPECT_EQ(rows[6].value, "T441");
    EXPECT_EQ(rows[8].value, "T478");
    EXPECT_EQ(rows[10].caption, "T401");
    EXPECT_EQ(rows[11].value, "Signals");

    CKontrRec attestation = run(1, 10, 7, 1);
    CKontrRec control = run(0, 10, 9, 2);
    control.detail.ocenka = 0;
    CKontrRec noTicket = run(2, 5, 5, 0);
    noTicket.bilet_id = 0;
    CKontrRec unknown = run(3, 5, 5, 0);
    CKontrRec overAnswered = run(0, 3, 5, 1);
    rows = sessionEndRows(student(), {}, {attestation, control, noTicket, unknown, overAnswered}, text);
    std::vector<std::vector<std::string>> blocks;
    for (const CProtocolRow& r : rows) {
        // A row with an empty caption and a non-empty value other than the T441 heading starts a
        // block. Rows before the first block are dropped.
        if (r.caption.empty() && !r.value.empty() && r.value != "T441")
            blocks.emplace_back();
        if (!blocks.empty())
            blocks.back().push_back(r.caption + "=" + r.value);
    }
    ASSERT_EQ(blocks.size(), 4u) << "the run of kind 3 is left out";
    // In session-end rows the ticket number follows "T411" with no space. A mark of 0 leaves T415
    // empty in the second block.
    EXPECT_EQ(blocks[0], (std::vector<std::string>{"=T427", "T4117=Ticket", "T449=10", "T450=6", "T451=1", "T415=4", "=",
                                                   "="}));
    EXPECT_EQ(blocks[1], (std::vector<std::string>{"=T443", "T4117=Ticket", "T449=10", "T450=7", "T451=2", "T453=3",
                                                   "T454=0", "T455=0", "T456=0", "T184=0", "T415=", "=", "="}));
    // The run without a ticket keeps 0 in the caption, gets T448 as the value and the block title
    // T419.
    EXPECT_EQ(blocks[2][1], "T4110=T448");
    EXPECT_EQ(blocks[2][0], "=T419");
    EXPECT_EQ(std::count(blocks[3].begin(), blocks[3].end(), "T453=-1"), 0) << "a value of 0 or less is not shown";
}

// Row texts are UTF-8: the language's texts as given, the records' 1251 texts converted, and a
// deleted ticket's name (the language's text as 1251 kept it) as the language's text again.
TEST_F(ProtocolRows, TextsAreUtf8AndADeletedTicketReadsInTheLanguagesLetters)
{
    // Text 960 is returned with letters that 1251 lacks.
    const auto latvian = [](int id) { return id == 960 ? std::string(u8"dzēsta biļete") : text(id); };
    CUserRec s = student();
    s.Surname = utf8ToCp1251(u8"Петров");
    // the data layer names a deleted ticket as it keeps default names: plain letters for those 1251 lacks
    DataHooks hooks;
    hooks.loadLangString = [](unsigned id) { return id == 960 ? std::string("dzesta bilete") : std::string(); };
    installDataHooks(hooks);
    // Resets the data hooks on leaving the test body, so later tests see the defaults again.
    struct HooksBack {
        ~HooksBack() { resetDataHooks(); }
    } hooksBack;
    CKontrRec stored = run(1, 10, 7, 1);
    stored.card_name = deletedTicketName();
    CKontrRec named = run(1, 10, 7, 1);
    named.card_name = utf8ToCp1251(u8"Билет 7");
    // A ticket stored under the deleted-ticket name reads as the language's own text 960. A 1251
    // name reads converted to UTF-8.
    for (const auto& [r, expected] : {std::pair<CKontrRec, std::string>{stored, u8"dzēsta biļete"}, {named, u8"Билет 7"}}) {
        auto byCap = byCaption(storedRunRows(s, r, false, latvian));
        EXPECT_EQ(byCap["T436"], u8"Петров");
        EXPECT_EQ(byCap["T411 7"], expected);
        byCap = byCaption(finishedRunRows(s, r, false, latvian));
        EXPECT_EQ(byCap["T411 7"], expected);
    }
}
