/*
 * Exercises CCard as a stored ticket, along with the free functions around tickets. create, setId
 * and save write and read the bilet_rec header, its bilet_razdel_rec rows and its
 * rand_info/rand_set random sets. loadBilets, the look-ups by name and id, deleteBilet, copyBilet
 * and makeUniqueBiletCopyName work on tickets by id and speciality. The fixture adds tickets and
 * rows directly and counts table rows, so each test checks the tables themselves. Several tests
 * make writes fail, through rejectInserts, a trigger or a stopped server, then check that nothing
 * changed and how many error lines were logged.
 */
#include "data/Card.h"
#include "data/Section.h"
#include "TicketFixture.h"

#include <set>
#include <string>
#include <vector>

using vez::test::CerrCapture;
using vez::test::cp;
using vez::test::TestServer;

namespace {

class CardTest : public vez::test::TicketTest {
protected:
    // Ticket names in list order, so a listing can be compared with one vector.
    static std::vector<std::string> names(const std::vector<CBiletRec>& list)
    {
        std::vector<std::string> out;
        for (const CBiletRec& rec : list)
            out.push_back(rec.card_name);
        return out;
    }

    static std::vector<int> ids(const std::vector<CBiletRec>& list)
    {
        std::vector<int> out;
        for (const CBiletRec& rec : list)
            out.push_back(rec.id);
        return out;
    }

    // Returns the first column of the first row, or an empty string when the query returns
    // nothing. Using data and length keeps the value byte for byte.
    static std::string scalarText(const std::string& select)
    {
        mysqlpp::StoreQueryResult r = dbConnection().query(select).store();
        return r.num_rows() ? std::string(r[0][0].data(), r[0][0].length()) : std::string();
    }

    static std::string nameOf(int ticket)
    {
        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT card_name FROM bilet_rec WHERE id = " + std::to_string(ticket)).store();
        return r.num_rows() ? std::string(r[0][0].data(), r[0][0].length()) : "<none>";
    }

    // The names of the tickets of a speciality, by id.
    static std::vector<std::string> namesIn(int spec)
    {
        std::vector<std::string> out;
        // Ordering by id gives names in insertion order, which is the order the copy tests build
        // their expected vectors in.
        mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT card_name FROM bilet_rec WHERE spec_id = " + std::to_string(spec) + " ORDER BY id")
                .store();
        for (size_t i = 0; i < r.num_rows(); ++i)
            out.emplace_back(r[i][0].data(), r[i][0].length());
        return out;
    }

    static CardSectionRows storedRows(int ticket)
    {
        CardSectionRows rows;
        // Rows come back in their stored order. The check inside makes a failed read fail the
        // calling test.
        EXPECT_EQ(loadBiletSections(ticket, rows), 0);
        return rows;
    }
};

// ---- the ticket object ----

TEST_F(CardTest, CreateInsertsTheTicketAndReadsItsSpecialityName)
{
    CCard card;
    CBiletRec rec;
    // The quote in the name must reach the database intact, since the stored name is compared
    // below.
    rec.card_name = cp("Билет 'первый'");
    rec.spec_id = kSpec;
    rec.time_limit = 20;
    rec.count_vopr = 10;
    rec.simulator = true;
    rec.is_control_blt = 1;
    // create inserts the header, takes the new id and sets the state to kCardCreated.
    EXPECT_EQ(card.create(rec), 0);
    EXPECT_EQ(card.getEditState(), kCardCreated);
    ASSERT_GT(card.getId(), 0);

    CBiletRec stored;
    ASSERT_EQ(loadBiletById(card.getId(), stored), 0);
    EXPECT_EQ(stored.card_name, rec.card_name);
    EXPECT_EQ(stored.time_limit, 20);
    EXPECT_EQ(stored.count_vopr, 10);
    EXPECT_TRUE(stored.simulator);
    EXPECT_EQ(stored.is_control_blt, 1);

    CBiletRec info;
    // flag is set before the call to show that getInfo leaves it as the caller had it.
    info.flag = true;
    EXPECT_EQ(card.getInfo(info), 0);
    EXPECT_EQ(info.speciality, cp("Машинист"));
    EXPECT_EQ(info.id, card.getId());
    EXPECT_TRUE(info.flag) << "the windows' mark is theirs";

    CCard bad;
    // Speciality 0 is refused with 50. The table still holds one ticket and the card has no id, so
    // getInfo returns 60.
    rec.spec_id = 0;
    EXPECT_EQ(bad.create(rec), 50);
    EXPECT_EQ(bad.getEditState(), kCardCreated);
    EXPECT_EQ(countRows("bilet_rec"), 1);
    EXPECT_EQ(bad.getInfo(info), 60);
}

TEST_F(CardTest, SetIdLoadsTheHeaderOrKeepsTheOldId)
{
    addSpeciality(2, cp("Помощник"));
    TicketSpec t;
    t.name = "T";
    t.count = 12;
    t.timeLimit = 30;
    t.control = 1;
    const int ticket = addTicket(t);
    t.name = "Orphan";
    t.spec = 2;
    const int orphan = addTicket(t);
    // With its speciality row gone, the orphan is treated by setId like an id that does not exist.
    execStatement("DELETE FROM spec_rec WHERE kod = 2");

    CCard card;
    EXPECT_EQ(card.setId(ticket), 0);
    EXPECT_EQ(card.getEditState(), kCardStored);
    EXPECT_EQ(card.getName(), "T");
    EXPECT_EQ(card.getCountVopr(), 12);
    EXPECT_EQ(card.getTimeLimit(), 30);
    EXPECT_EQ(card.isControl(), 1);
    EXPECT_EQ(card.getSpecialityName(), cp("Машинист"));

    struct Case {
        int id;
        int result;
    };
    // Ids 0 and -3 give 50, and an orphan or unknown id gives -1. In every case the card keeps its
    // old id, and its edit state goes back to kCardStored even though it was set to modified just
    // before.
    for (const Case& c : {Case{0, 50}, Case{-3, 50}, Case{orphan, -1}, Case{ticket + 1000, -1}}) {
        card.setEditState(kCardModified);
        EXPECT_EQ(card.setId(c.id), c.result) << c.id;
        EXPECT_EQ(card.getId(), ticket) << "the old id stays";
        EXPECT_EQ(card.getEditState(), kCardStored);
    }
}

TEST_F(CardTest, SaveWritesHeaderSetsAndRowsTogether)
{
    const int ticket = addTicket("Old", 5);
    CCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    card.setEditState(kCardModified);

    CBiletSaveRec data;
    data.card_name = cp("Новый");
    data.count_vopr = 7;
    data.time_limit = 15;
    data.is_control_blt = 1;
    // The rows are given out of section order to show that save keeps their order.
    data.sections = {{kNodeC, "4,6"}, {kNodeA, "2"}, {kNodeB, "*"}};
    data.randomSets = {{0, kNodeA, 2, {kNodeA}}};
    EXPECT_EQ(card.save(data), 0);
    EXPECT_EQ(card.getEditState(), kCardStored);
    EXPECT_EQ(nameOf(ticket), cp("Новый"));
    EXPECT_EQ(storedRows(ticket), data.sections) << "in the given order";
    // The set's section and count are stored as one rand_info row of this ticket.
    EXPECT_EQ(countRows("rand_info", "card_id = " + std::to_string(ticket) + " AND sec_id = 3 AND quest_num = 2"), 1);
    const std::vector<int> firstSets = column("SELECT inf_id FROM rand_info");

    // a second save replaces the sets: its own rand_info rows only, the old members stay behind
    data.randomSets = {{0, kNodeA, 1, {kNodeA}}, {0, kNodeB, 1, {kNodeB, kNodeC}}};
    EXPECT_EQ(card.save(data), 0);
    std::vector<CRandomSetRec> sets;
    EXPECT_EQ(card.getRandomSetInfos(sets), 0);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].members, (std::vector<std::int32_t>{kNodeB, kNodeC}));
    EXPECT_EQ(countRows("rand_info"), 2);
    EXPECT_EQ(countRows("rand_info", "inf_id = " + std::to_string(firstSets.at(0))), 0);
    // 4 is the first save's 1 member plus this save's 1 + 2.
    EXPECT_EQ(countRows("rand_set"), 4);

    // no rows: the old ones go, nothing is inserted
    data.sections.clear();
    EXPECT_EQ(card.save(data), 0);
    EXPECT_TRUE(storedRows(ticket).empty());
    EXPECT_EQ(countRows("bilet_razdel_rec"), 0);

    CCard none;
    // A card never given an id cannot save and returns 60.
    EXPECT_EQ(none.save(data), 60);
}

// The count stored beside the rows is what they ask, whatever count the window handed over: a
// whole section its stored questions (as they are at the save), a count its number, a list its
// numbers; the assembly then draws exactly that many. A control ticket keeps its thirty.
TEST_F(CardTest, TheStoredQuestionCountIsWhatTheRowsAsk)
{
    // The section's stored count is set to 6, so a '#' on it counts 6 regardless of how many
    // questions the bank holds.
    execStatement("UPDATE razdel_rec SET numb_vopr = 6 WHERE id = " + std::to_string(kNodeC));
    // Worked counts: 2 + 3 = 5. The list 1,3!4,,x names 3 numbers and kNodeC's '#' adds its 6; the
    // folder's '*' adds nothing here, so 9 is stored against the 40 given. No rows store 0, and a
    // control ticket stores 30.
    const struct {
        const char* what;
        CardSectionRows rows;
        int control;
        int given, stored;
    } cases[] = {
        {"counts", {{kNodeA, "2"}, {kNodeB, "3"}}, 0, 2, 5},
        {"whole sections and a list", {{kFolder, "*"}, {kNodeC, "#"}, {kNodeB, "1,3!4,,x"}}, 0, 40, 9},
        {"nothing asked", {}, 0, 5, 0},
        {"control", {{kNodeA, "*"}}, 1, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int ticket = addTicket("T", 1);
        CCard card;
        ASSERT_EQ(card.setId(ticket), 0);
        CBiletSaveRec data;
        data.card_name = "T";
        data.count_vopr = c.given;
        data.is_control_blt = c.control;
        data.sections = c.rows;
        ASSERT_EQ(card.save(data), 0);
        EXPECT_EQ(scalarText("SELECT count_vopr FROM bilet_rec WHERE id = " + std::to_string(ticket)),
                  std::to_string(c.stored));
        CBiletRec header;
        ASSERT_EQ(card.getInfo(header), 0);
        EXPECT_EQ(header.count_vopr, c.stored);
        // Both tables are emptied so that the next case's ticket has only its own rows.
        execStatement("DELETE FROM bilet_rec");
        execStatement("DELETE FROM bilet_razdel_rec");
    }
}

TEST_F(CardTest, AFailedSaveLeavesEverythingAsItWas)
{
    const int ticket = addTicket("Kept", 5);
    CCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    CBiletSaveRec before;
    before.card_name = "Kept";
    before.count_vopr = 5;
    before.sections = {{kNodeA, "1,2"}, {kNodeB, "3"}};
    before.randomSets = {{0, kNodeB, 3, {kNodeB}}};
    ASSERT_EQ(card.save(before), 0);
    const std::vector<int> setsBefore = column("SELECT inf_id FROM rand_info ORDER BY inf_id");

    // From here on, the server rejects any bilet_razdel_rec insert whose selector is 'fail'.
    rejectInserts("bilet_razdel_rec", "NEW.vopr = 'fail'");
    struct Case {
        const char* what;
        CardSectionRows sections;
        std::vector<CRandomSetRec> sets;
        int result;
        int errorLines;
    };
    // A rejected row fails the save with 10 and one logged error. A set with section 0 is refused
    // with 50 and no log line. Either way the header keeps its name, count 5 and time limit 0, and
    // the rows and sets are those of the earlier save.
    const Case cases[] = {
        {"a rejected section row", {{kNodeA, "1"}, {kNodeC, "fail"}}, {{0, kNodeC, 1, {kNodeC}}}, 10, 1},
        {"a set without section", {{kNodeA, "1"}}, {{0, kNodeC, 1, {kNodeC}}, {0, 0, 1, {}}}, 50, 0},
    };
    for (const Case& c : cases) {
        CBiletSaveRec data;
        data.card_name = "Changed";
        data.count_vopr = 9;
        data.time_limit = 40;
        data.sections = c.sections;
        data.randomSets = c.sets;
        CerrCapture err;
        EXPECT_EQ(card.save(data), c.result) << c.what;
        EXPECT_EQ(err.errorLines(), c.errorLines) << c.what;
        EXPECT_EQ(nameOf(ticket), "Kept") << c.what;
        CBiletRec rec;
        ASSERT_EQ(loadBiletById(ticket, rec), 0);
        EXPECT_EQ(rec.count_vopr, 5) << c.what;
        EXPECT_EQ(rec.time_limit, 0) << c.what;
        EXPECT_EQ(storedRows(ticket), before.sections) << c.what;
        EXPECT_EQ(column("SELECT inf_id FROM rand_info ORDER BY inf_id"), setsBefore) << c.what;
    }

    // the steps on their own keep the old rows too
    CerrCapture err;
    // The rejected row costs one logged line; the refused set below costs none.
    EXPECT_EQ(card.saveSections({{kNodeC, "fail"}}), 10);
    EXPECT_EQ(err.errorLines(), 1);
    EXPECT_EQ(storedRows(ticket), before.sections);
    EXPECT_EQ(card.replaceRandomSets({{0, 0, 1, {}}}), 50);
    EXPECT_EQ(column("SELECT inf_id FROM rand_info ORDER BY inf_id"), setsBefore);
}

TEST_F(CardTest, ATicketDeletedMeanwhileIsNotSavedAndGetsNoRows)
{
    const int ticket = addTicket("Gone", 5);
    CCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    // the same values as stored: the server counts no affected row, yet the row is there
    CBiletSaveRec same;
    same.card_name = "Gone";
    same.count_vopr = 5;
    EXPECT_EQ(card.save(same), 0);
    EXPECT_EQ(card.updateHeader(), 0);

    execStatement("DELETE FROM bilet_rec WHERE id = " + std::to_string(ticket));  // another workstation
    CBiletSaveRec data;
    data.card_name = "Gone";
    data.count_vopr = 2;
    data.sections = {{kNodeA, "1"}, {kNodeB, "2"}};
    data.randomSets = {{0, kNodeA, 1, {kNodeA}}};
    // With the header row gone, save returns RC_NOT_FOUND, writes neither rows nor sets, and does
    // not recreate the header.
    EXPECT_EQ(card.save(data), RC_NOT_FOUND);
    EXPECT_EQ(card.updateHeader(), RC_NOT_FOUND);
    EXPECT_EQ(countRows("bilet_razdel_rec", "bilet_id = " + std::to_string(ticket)), 0);
    EXPECT_EQ(countRows("rand_info", "card_id = " + std::to_string(ticket)), 0);
    EXPECT_EQ(countRows("bilet_rec"), 0);
}

TEST_F(CardTest, StepsNeedAnId)
{
    CCard card;
    CerrCapture err;
    // Without an id, every step refuses before touching the database: 60, or 50 for
    // replaceRandomSets, with no error line and no row written.
    EXPECT_EQ(card.updateHeader(), 60);
    EXPECT_EQ(card.deleteSectionRows(), 60);
    EXPECT_EQ(card.insertSectionRows({{kNodeA, "1"}}), 60);
    EXPECT_EQ(card.saveSections({{kNodeA, "1"}}), 60);
    EXPECT_EQ(card.replaceRandomSets({}), 50);
    EXPECT_EQ(err.errorLines(), 0);
    EXPECT_EQ(countRows("bilet_razdel_rec") + countRows("rand_info"), 0);

    ASSERT_EQ(card.setId(addTicket("T")), 0);
    // An empty insert is no error. Rows are inserted in the order given, not sorted by section.
    EXPECT_EQ(card.insertSectionRows({}), 0);
    EXPECT_EQ(card.insertSectionRows({{kNodeB, "2"}, {kNodeA, "1"}}), 0);
    EXPECT_EQ(storedRows(card.getId()), (CardSectionRows{{kNodeB, "2"}, {kNodeA, "1"}}));
    EXPECT_EQ(card.deleteSectionRows(), 0);
    EXPECT_TRUE(storedRows(card.getId()).empty());
}

TEST_F(CardTest, FindQuestionTakesTheLaterDuplicateAndQuestionsOutliveAReload)
{
    const int ticket = addTicket("T", 10);
    // The list names 2 twice, giving three questions, two of them for number 2.
    addRow(ticket, kNodeA, "2,3,2");
    CCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    ASSERT_EQ(card.buildQuestionList(), 0);
    ASSERT_EQ(card.getQuestions().size(), 3u);
    // findQuestion returns the later of two matches, and nullptr for a number or section that was
    // not built.
    EXPECT_EQ(card.findQuestion(kNodeA, 2), card.getQuestions()[2].get());
    EXPECT_EQ(card.findQuestion(kNodeA, 3), card.getQuestions()[1].get());
    EXPECT_EQ(card.findQuestion(kNodeA, 4), nullptr);
    EXPECT_EQ(card.findQuestion(kNodeB, 2), nullptr);

    // the editor's reload of the section list must not pull the sections from under the questions
    std::vector<CRazdelRec> sections;
    // The reload lists the folder and the three nodes; kSimNode is not among them for this ticket.
    EXPECT_EQ(card.getSectionInfos(sections), 0);
    std::set<int> sectionIds;
    for (const CRazdelRec& rec : sections)
        sectionIds.insert(rec.id);
    EXPECT_EQ(sectionIds, (std::set<int>{kFolder, kNodeA, kNodeB, kNodeC}));
    CQuestionRec rec;
    card.getQuestions()[0]->getInfo(rec);
    EXPECT_EQ(rec.sectionId, kNodeA);
    EXPECT_EQ(rec.text, cp("Сигналы"));

    // clearAll drops the questions, so look-ups afterwards return nullptr.
    EXPECT_EQ(card.clearAll(), 0);
    EXPECT_TRUE(card.getQuestions().empty());
    EXPECT_EQ(card.findQuestion(kNodeA, 2), nullptr);
}

// ---- listing and look-ups ----

TEST_F(CardTest, LoadBiletsFiltersByFlagsAndOrders)
{
    addSpeciality(2, cp("Помощник"));
    auto add = [](const char* name, int spec, int timeLimit, int count, bool simulator = false, int control = 0) {
        TicketSpec t;
        t.name = name;
        t.spec = spec;
        t.timeLimit = timeLimit;
        t.count = count;
        t.simulator = simulator;
        t.control = control;
        return addTicket(t);
    };
    const int b = add("B", 1, 30, 5);
    const int a = add("A", 2, 10, 7);
    const int hidden = add("##Hidden", 1, 20, 9);
    const int control = add("Ctl", 1, 20, 30, false, 1);
    const int sim = add("Sim", 1, 5, 3, true);
    const int c = add("c", 1, 40, 1);
    add("Lost", 99, 1, 1);  // its speciality does not exist

    std::vector<CBiletRec> list(3);  // emptied first
    // Without flags, three tickets are left out: the '##' ticket, the simulator ticket and the
    // ticket whose speciality does not exist. Order 99 gives the names as A, B, c, Ctl.
    EXPECT_EQ(loadBilets(0, 0, 99, list), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B", "c", "Ctl"}));
    EXPECT_EQ(list[0].speciality, cp("Помощник"));

    struct Case {
        int spec;
        int flags;
        int order;
        std::vector<int> ids;
    };
    // kListInstructor adds the '##' ticket, kListNoControl drops the control ticket, and
    // kListSimulator lists only simulator tickets. Speciality 1 limits the list to its own
    // tickets. The speciality sorts fall back to ascending id for ties in both directions. Time
    // limits are 10, 20, 30, 40 for a, control, b, c; question counts are 1, 5, 7, 30 for c, b, a,
    // control.
    const Case cases[] = {
        {0, kListInstructor, 6, {hidden, a, b, c, control}},
        {0, kListNoControl, 6, {a, b, c}},
        {0, kListSimulator, 6, {sim}},
        {1, 0, 6, {b, c, control}},
        {0, 0, kSortBySpeciality, {b, control, c, a}},  // ties by id
        {0, 0, kSortBySpecialityDesc, {a, b, control, c}},
        {0, 0, kSortByTimeLimit, {a, control, b, c}},
        {0, 0, kSortByTimeLimitDesc, {c, b, control, a}},
        {0, 0, kSortByQuestionCount, {c, b, a, control}},
        {0, 0, kSortByQuestionCountDesc, {control, a, b, c}},
        {0, 0, kSortByNameDesc, {control, c, b, a}},
    };
    for (const Case& cs : cases) {
        EXPECT_EQ(loadBilets(cs.spec, cs.flags, cs.order, list), 0);
        EXPECT_EQ(ids(list), cs.ids) << "spec " << cs.spec << " flags " << cs.flags << " order " << cs.order;
    }
}

TEST_F(CardTest, LookUpsByNameAndId)
{
    addSpeciality(2, cp("Помощник"));
    const int first = addTicket(cp("Билет"), 4);
    TicketSpec t;
    t.name = cp("Билет");
    t.spec = 2;
    const int second = addTicket(t);

    CBiletRec rec;
    // Of two tickets with that name, the first one added is found.
    EXPECT_EQ(findBiletByName(cp("Билет"), rec), 0);
    EXPECT_EQ(rec.id, first);
    EXPECT_EQ(rec.count_vopr, 4);
    CBiletRec untouched;
    untouched.id = 77;
    // An unknown name returns 0 and leaves the record untouched, and an empty name gives 30.
    // loadBiletById behaves the same for an unknown id and for id 0.
    EXPECT_EQ(findBiletByName("none", untouched), 0);
    EXPECT_EQ(untouched.id, 77);
    EXPECT_EQ(findBiletByName("", untouched), 30);
    EXPECT_EQ(loadBiletById(second, rec), 0);
    EXPECT_EQ(rec.spec_id, 2);
    EXPECT_EQ(loadBiletById(second + 100, untouched), 0);
    EXPECT_EQ(untouched.id, 77);
    EXPECT_EQ(loadBiletById(0, untouched), 30);

    EXPECT_FALSE(isBiletNameFree(cp("Билет"), 1));
    EXPECT_FALSE(isBiletNameFree(cp("бИЛЕТ"), 1)) << "names compare as the database compares them";
    EXPECT_TRUE(isBiletNameFree(cp("Билет"), 3));
    // The quote is part of the name, so this text matches no ticket and is reported free.
    EXPECT_TRUE(isBiletNameFree("x' OR '1'='1", 1));
    EXPECT_EQ(findBiletIdByNameAndSpec(cp("Билет"), 2), second);
    // Returns -1 when the speciality has no ticket of that name.
    EXPECT_EQ(findBiletIdByNameAndSpec(cp("Билет"), 3), -1);
    EXPECT_TRUE(hasBiletsOfSpeciality(2));
    EXPECT_FALSE(hasBiletsOfSpeciality(3));
    {
        // not known: the safe answer, with the error line
        TestServer::instance().adminSql("RENAME TABLE vezdm_db.bilet_rec TO vezdm_db.bilet_rec_away;");
        CerrCapture err;
        EXPECT_TRUE(hasBiletsOfSpeciality(3));
        EXPECT_GE(err.errorLines(), 1);
        TestServer::instance().adminSql("RENAME TABLE vezdm_db.bilet_rec_away TO vezdm_db.bilet_rec;");
    }

    addRow(first, kNodeB, "1");
    // The arguments are speciality, then section. The first ticket, in speciality 1, has a kNodeB
    // row.
    EXPECT_TRUE(hasBiletsWithSection(1, kNodeB));
    EXPECT_FALSE(hasBiletsWithSection(2, kNodeB));
    EXPECT_FALSE(hasBiletsWithSection(1, kNodeA));

    std::vector<CSpecRec> specs;
    // Fills the ticket's speciality with its code and full name.
    EXPECT_EQ(loadBiletSpeciality(second, specs), 1);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].kod, 2u);
    EXPECT_EQ(specs[0].spec_fullname, cp("Помощник"));
    EXPECT_EQ(loadBiletSpeciality(second + 100, specs), 1) << "the count of the whole list";
}

TEST_F(CardTest, ResultsMarkedDeletedDoNotHoldATicket)
{
    const int ticket = addTicket("T");
    execStatement("INSERT INTO kontr_rec (bilet_id, is_deleted) VALUES (" + std::to_string(ticket) + ", 1)");
    // A result marked deleted does not count. One that is not marked does, and only for its own
    // ticket.
    EXPECT_FALSE(hasBiletResults(ticket));
    execStatement("INSERT INTO kontr_rec (bilet_id, is_deleted) VALUES (" + std::to_string(ticket) + ", 0)");
    EXPECT_TRUE(hasBiletResults(ticket));
    EXPECT_FALSE(hasBiletResults(ticket + 1));
}

TEST_F(CardTest, DeletingATicketTakesItsRowsWithItAndTheStartRemovesThoseLeftBefore)
{
    const int ticket = addTicket("T");
    const int other = addTicket("U");
    addRow(ticket, kNodeA, "1");
    addRow(ticket, kNodeB, "*");
    addRow(other, kNodeB, "2");
    ASSERT_EQ(saveRandomSets(ticket, {{0, kNodeA, 1, {kNodeA}}}), 0);
    ASSERT_EQ(saveRandomSets(other, {{0, kNodeB, 1, {kNodeB}}}), 0);
    const std::string t = std::to_string(ticket);
    const std::string u = std::to_string(other);
    // Both tickets belong to kit 1, so the delete must remove only this ticket's membership.
    execStatement("INSERT INTO tickets_kit_rec (number_kit, bilet_id) VALUES (1, " + t + "), (1, " + u + ")");
    // isSectionUsedByBilets answers with an int, 1 or 0.
    EXPECT_EQ(isSectionUsedByBilets(kNodeA), 1);
    EXPECT_EQ(isSectionUsedByBilets(kNodeC), 0);

    // Id 0 is refused with 50.
    EXPECT_EQ(deleteBilet(0), 50);
    EXPECT_EQ(deleteBilet(ticket), 0);
    EXPECT_EQ(countRows("bilet_rec", "id = " + t), 0);
    EXPECT_EQ(countRows("bilet_razdel_rec", "bilet_id = " + t), 0);
    EXPECT_EQ(countRows("rand_info", "card_id = " + t), 0);
    EXPECT_EQ(countRows("tickets_kit_rec", "bilet_id = " + t), 0);
    EXPECT_EQ(countRows("rand_set"), 1) << "the set's members go with it";
    EXPECT_EQ(isSectionUsedByBilets(kNodeA), 0);
    EXPECT_EQ(isSectionUsedByBilets(kNodeB), 1);
    // the other ticket keeps all of its rows
    EXPECT_EQ(countRows("bilet_razdel_rec", "bilet_id = " + u), 1);
    EXPECT_EQ(countRows("rand_info", "card_id = " + u), 1);
    EXPECT_EQ(countRows("tickets_kit_rec", "bilet_id = " + u), 1);

    // a delete refused half-way keeps every row of the ticket
    TestServer::instance().adminSql("USE vezdm_db;\nCREATE TRIGGER refuse_ticket_row BEFORE DELETE ON bilet_rec "
                                    "FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    EXPECT_EQ(deleteBilet(other), 10);
    TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_ticket_row;\n");
    EXPECT_EQ(countRows("bilet_razdel_rec", "bilet_id = " + u), 1);
    EXPECT_EQ(countRows("rand_info", "card_id = " + u), 1);
    EXPECT_EQ(countRows("rand_set"), 1);
    EXPECT_EQ(countRows("tickets_kit_rec", "bilet_id = " + u), 1);

    // rows an earlier version left behind when it deleted a ticket go at the next start
    execStatement("INSERT INTO bilet_razdel_rec (vopr, bilet_id, razdel_id) VALUES ('1', 9999, 3)");
    execStatement("INSERT INTO tickets_kit_rec (number_kit, bilet_id) VALUES (1, 9999)");
    execStatement("INSERT INTO rand_info (card_id, quest_num, sec_id) VALUES (9999, 1, 3)");
    execStatement("INSERT INTO rand_set (child_id, set_id) VALUES (3, LAST_INSERT_ID()), (3, 999999)");
    // Only rows tied to a live ticket remain, so each table is back to the other ticket's single
    // row.
    EXPECT_EQ(deleteRowsOfGoneTickets(), 0);
    EXPECT_EQ(countRows("bilet_razdel_rec"), 1);
    EXPECT_EQ(countRows("tickets_kit_rec"), 1);
    EXPECT_EQ(countRows("rand_info"), 1);
    EXPECT_EQ(countRows("rand_set"), 1);
    EXPECT_EQ(countRows("bilet_razdel_rec", "bilet_id = " + u), 1) << "a live ticket's rows stay";
}

TEST_F(CardTest, InsertsOfTheCopyDialog)
{
    CBiletRec rec;
    rec.card_name = "N";
    rec.spec_id = kSpec;
    rec.count_vopr = 3;
    int id = 0;
    EXPECT_EQ(insertBilet(rec, id), 0);
    ASSERT_GT(id, 0);
    // The selector is stored as written, '!' included, and rows keep their insertion order.
    EXPECT_EQ(insertBiletSection(id, kNodeC, "5!6"), 0);
    EXPECT_EQ(insertBiletSection(id, kNodeA, "1"), 0);
    EXPECT_EQ(storedRows(id), (CardSectionRows{{kNodeC, "5!6"}, {kNodeA, "1"}}));
}

// ---- copies ----

TEST_F(CardTest, CopyNamesAreNeverTaken)
{
    addSpeciality(2, cp("Помощник"));
    addSpeciality(3, cp("Составитель"));
    struct Case {
        std::vector<std::string> inTarget;
        std::string name;
        std::string copy;
    };
    // A copy keeps its name when that name is free; otherwise it takes a bracketed number past the
    // existing ones, so with A(2) present the copy is A(3), not A(1). '%', '_' and '\' are taken
    // literally, so 50x(1), axb(1) and ab(1) do not count. Names compare without case, so b(1)
    // does count.
    const Case cases[] = {
        {{"A", "A(1)"}, "A", "A(2)"},
        {{}, "A", "A"},
        {{"A", "A(2)"}, "A", "A(3)"},
        {{"50%", "50x(1)"}, "50%", "50%(1)"},
        {{"a_b", "axb(1)", "axb(2)"}, "a_b", "a_b(1)"},
        {{"B", "b(1)"}, "b", "b(2)"},
        {{"a\\b", "ab(1)"}, "a\\b", "a\\b(1)"},  // the escape character itself is escaped
    };
    for (const Case& c : cases) {
        execStatement("DELETE FROM bilet_rec");
        execStatement("DELETE FROM bilet_razdel_rec");
        for (const std::string& name : c.inTarget) {
            TicketSpec t;
            t.name = name;
            t.spec = 2;
            addTicket(t);
        }
        TicketSpec source;
        source.name = c.name;
        source.spec = 3;
        source.count = 6;
        source.timeLimit = 25;
        const int ticket = addTicket(source);
        addRow(ticket, kNodeC, "4");
        addRow(ticket, kNodeA, "*");
        // The ticket in speciality 3 is copied into speciality 2, keeping its count, time limit
        // and rows in order.
        EXPECT_EQ(copyBilet(ticket, 2), 0) << c.name;
        std::vector<std::string> expected = c.inTarget;
        expected.push_back(c.copy);
        EXPECT_EQ(namesIn(2), expected) << c.name;
        const int copy = findBiletIdByNameAndSpec(c.copy, 2);
        CBiletRec rec;
        ASSERT_EQ(loadBiletById(copy, rec), 0);
        EXPECT_EQ(rec.count_vopr, 6);
        EXPECT_EQ(rec.time_limit, 25);
        EXPECT_EQ(storedRows(copy), (CardSectionRows{{kNodeC, "4"}, {kNodeA, "*"}}));
    }
}

TEST_F(CardTest, TheDefaultNameTakesItsNumberWithoutBrackets)
{
    DataHooks hooks;
    // Text 189 gives "D" and any other text gives "?". An empty name takes the default name.
    hooks.loadLangString = [](unsigned id) { return id == 189 ? std::string("D") : std::string("?"); };
    installDataHooks(hooks);
    addSpeciality(2, cp("Помощник"));
    // With no D ticket the default is D(1). Once D(1), then D2, exist, the next number follows
    // without brackets: D2, then D3.
    EXPECT_EQ(makeUniqueBiletCopyName("", kSpec), "D(1)");
    TicketSpec t;
    t.name = "D(1)";
    addTicket(t);
    EXPECT_EQ(makeUniqueBiletCopyName("", kSpec), "D2");
    t.name = "D2";
    addTicket(t);
    EXPECT_EQ(makeUniqueBiletCopyName("", kSpec), "D3");
    EXPECT_EQ(makeUniqueBiletCopyName("", 2), "D(1)") << "another speciality's names do not count";
    t.spec = 2;
    t.name = "D(1)";
    addTicket(t);
    t.name = "D(5)";
    addTicket(t);
    // Speciality 0 counts the tickets of both specialities, giving D4 for the default name and
    // D(4) for an explicit D.
    EXPECT_EQ(makeUniqueBiletCopyName("", 0), "D4") << "speciality 0 counts every ticket";
    EXPECT_EQ(makeUniqueBiletCopyName("D", 0), "D(4)");
}

TEST_F(CardTest, ACopyIsAllOrNothing)
{
    addSpeciality(2, cp("Помощник"));
    const int ticket = addTicket("A", 3);
    addRow(ticket, kNodeA, "1");
    // Once rejectInserts is set, the 'fail' selector makes the insert of the copy's second row
    // fail.
    addRow(ticket, kNodeB, "fail");
    ASSERT_EQ(saveRandomSets(ticket, {{0, kNodeA, 1, {kNodeA}}}), 0);
    execStatement("INSERT INTO tickets_kit_rec (number_kit, bilet_id) VALUES (1, " + std::to_string(ticket) + ")");

    rejectInserts("bilet_razdel_rec", "NEW.vopr = 'fail'");
    {
        CerrCapture err;
        // The rejected row fails the copy with 10 and one logged line. No second ticket is left,
        // and the source's two rows are all that remain.
        EXPECT_EQ(copyBilet(ticket, 2), 10);
        EXPECT_EQ(err.errorLines(), 1);
    }
    EXPECT_EQ(countRows("bilet_rec"), 1);
    EXPECT_EQ(countRows("bilet_razdel_rec"), 2);

    EXPECT_EQ(copyBilet(ticket + 100, 2), 30) << "no ticket, nothing to copy";
    EXPECT_EQ(copyBilet(0, 2), 30);
    EXPECT_EQ(countRows("bilet_rec"), 1);

    // With the row valid again, a copy into the ticket's own speciality is named A(1).
    execStatement("UPDATE bilet_razdel_rec SET vopr = '2' WHERE vopr = 'fail'");
    EXPECT_EQ(copyBilet(ticket, kSpec), 0);
    const int copy = findBiletIdByNameAndSpec("A(1)", kSpec);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(countRows("rand_info", "card_id = " + std::to_string(copy)), 0) << "sets are not copied";
    EXPECT_EQ(countRows("tickets_kit_rec", "bilet_id = " + std::to_string(copy)), 0) << "nor kit memberships";
}

TEST_F(CardTest, AFailedCopyNameLookUpStopsTheCopy)
{
    const int ticket = addTicket("", 3);  // copied into its own speciality, its name is taken
    addRow(ticket, kNodeA, "1");
    bool stopServer = false;
    DataHooks hooks;
    // Once stopServer is set, loading the default name is the point at which the server stops.
    hooks.loadLangString = [&](unsigned id) {
        if (stopServer)
            TestServer::instance().stop();  // the count of copy names fails
        return id == 189 ? std::string("D") : std::string("?");
    };
    hooks.checkDbConnection = [](bool) { return false; };
    installDataHooks(hooks);

    EXPECT_EQ(copyBilet(ticket, kSpec), 0);
    // The first copy of the unnamed ticket takes the default name D(1).
    EXPECT_EQ(namesIn(kSpec), (std::vector<std::string>{"", "D(1)"}));

    stopServer = true;
    {
        CerrCapture err;
        // The failed look-up ends the copy with 10 and one error line, and no ticket is inserted.
        EXPECT_EQ(copyBilet(ticket, kSpec), 10);
        EXPECT_EQ(err.errorLines(), 1);
    }
    TestServer::instance().start();
    TestServer::instance().connectGlobal();
    EXPECT_EQ(namesIn(kSpec), (std::vector<std::string>{"", "D(1)"})) << "no ticket without a name";
    EXPECT_EQ(countRows("bilet_razdel_rec"), 2);
}

// ---- a stopped server ----

TEST_F(CardTest, AStoppedServerGivesTheSafeAnswers)
{
    const int ticket = addTicket("T");
    int checks = 0;
    DataHooks hooks;
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return false;
    };
    installDataHooks(hooks);
    TestServer::instance().stop();
    CerrCapture err;

    EXPECT_FALSE(isBiletNameFree("free", kSpec)) << "a failed read offers no name";
    EXPECT_TRUE(hasBiletResults(ticket)) << "a failed read keeps the ticket";
    EXPECT_EQ(err.errorLines(), 2) << "both failures are logged";
    // Reads and inserts that check the connection first return 20.
    EXPECT_EQ(isSectionUsedByBilets(kNodeA), 20);
    CardSectionRows rows;
    EXPECT_EQ(loadBiletSections(ticket, rows), 20);
    std::vector<CSpecRec> specs;
    EXPECT_EQ(loadBiletSpeciality(ticket, specs), 20);
    EXPECT_EQ(deleteBilet(0), 20) << "the ping comes first";
    int id = 0;
    CBiletRec rec;
    rec.spec_id = kSpec;
    EXPECT_EQ(insertBilet(rec, id), 20);
    // A failed insert leaves id at -1.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(insertBiletSection(ticket, kNodeA, "1"), 20);
    // The copy-name look-up gives an empty name, while copyBilet and loadBilets return 10.
    EXPECT_EQ(makeUniqueBiletCopyName("T", kSpec), "");
    EXPECT_EQ(copyBilet(ticket, kSpec), 10);
    std::vector<CBiletRec> list;
    EXPECT_EQ(loadBilets(0, 0, 6, list), 10);

    CCard card;
    EXPECT_EQ(card.setId(ticket), 10) << "a header not read is no unknown ticket";
    TestServer::instance().start();
    TestServer::instance().connectGlobal();
    // After the restart the ticket is still the only one.
    EXPECT_EQ(countRows("bilet_rec"), 1);
}

}  // namespace

// The connection makes its links strict itself: on a server whose own mode is lax an over-long
// name would be cut and the save would report success.
TEST_F(CardTest, AnOverLongNameIsRefusedWhateverTheServerMode)
{
    // kept is read before the constructor body clears the global mode. The destructor restores
    // that mode and reconnects, so later tests get the server's own mode.
    struct ServerMode {
        std::string kept = scalarText("SELECT @@GLOBAL.sql_mode");
        ServerMode() { TestServer::instance().adminSql("SET GLOBAL sql_mode = '';\n"); }
        ~ServerMode()
        {
            TestServer::instance().adminSql("SET GLOBAL sql_mode = '" + kept + "';\n");
            TestServer::instance().connectGlobal();
        }
    } lax;
    // Both a new connection and one the client reopens after its server thread is killed must come
    // up strict.
    for (const bool clientReconnects : {false, true}) {
        SCOPED_TRACE(clientReconnects ? "the client's own reconnection" : "a new connection");
        TestServer::instance().connectGlobal();
        if (clientReconnects) {
            // Killing the thread drops the link, and the ping must bring it back.
            TestServer::instance().killThread(dbConnection().serverThreadId());
            ASSERT_TRUE(dbConnection().ping());
        }
        EXPECT_NE(scalarText("SELECT @@SESSION.sql_mode").find("STRICT_TRANS_TABLES"), std::string::npos);
        const int ticket = addTicket("Old", 5);
        CCard card;
        ASSERT_EQ(card.setId(ticket), 0);
        card.setEditState(kCardModified);
        CBiletSaveRec data;
        // A strict session refuses the 300-character name, so save returns 10 instead of storing a
        // cut name.
        data.card_name = std::string(300, 'x');
        data.count_vopr = 5;
        {
            CerrCapture err;
            EXPECT_EQ(card.save(data), 10);
        }
        EXPECT_EQ(nameOf(ticket), "Old");
    }
}
