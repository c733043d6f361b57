/*
 * Drives ticket assembly on CCard against the fixture's question bank. pickForSelector parses one
 * selector and pickThroughRandomSet draws through a stored random set. buildQuestionList or
 * loadQuestionTexts assemble a whole ticket, and validate then checks the result. ScopedRandomFeed
 * supplies the numbers each draw or shuffle consumes, so orders can be predicted, and TearDown
 * clears any feed left behind. Questions are compared as (section, number) pairs. Every test that
 * calls validate first stores a document for the nodes it uses, because a node without one makes
 * validate report the read-failure text.
 */
#include "data/Card.h"
#include "data/Random.h"
#include "data/Section.h"
#include "TicketFixture.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using vez::test::CerrCapture;
using vez::test::cp;
using vez::test::TestServer;

namespace {

using Pick = std::pair<int, int>;  // (section, number)
using Picks = std::vector<Pick>;

// The steps of assembly, open to the tests.
class StepCard : public CCard {
public:
    using CCard::pickForSelector;
    using CCard::pickThroughRandomSet;
};

// Keeps only section and number of each record, in list order, so whole lists can be compared with
// ==.
Picks picksOf(const std::vector<CQuestionRec>& list)
{
    Picks out;
    for (const CQuestionRec& rec : list)
        out.emplace_back(rec.sectionId, rec.questNum);
    return out;
}

// Numbers 1 through count of one section, in order, and empty for a count of 0 or less. A '*' row
// on a section holding count questions is expected to yield exactly this.
Picks whole(int section, int count)
{
    Picks out;
    for (int i = 1; i <= count; ++i)
        out.emplace_back(section, i);
    return out;
}

// a is taken by value, so the caller's vector is left as it was.
Picks concat(Picks a, const Picks& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CardAssemblyTest : public vez::test::TicketTest {
protected:
    // The feed is cleared before the base teardown so that a feed a test left installed cannot
    // reach the next test's draws.
    void TearDown() override
    {
        clearRandomFeed();
        vez::test::TicketTest::TearDown();
    }

    // A stored document for the node, with one item per flag.
    static void addDocument(int node, std::vector<int> flashFlags = {0})
    {
        // The insert id of the file_info row ties each file_data item to this header. is_flash
        // takes the flag, so a 1 marks the node as holding a clip, which validate reports with its
        // flash text.
        const int header = static_cast<int>(
            dbConnection()
                .query("INSERT INTO file_info (razdel_id, version) VALUES (" + std::to_string(node) + ", 'v3.1')")
                .execute()
                .insert_id());
        for (int flag : flashFlags)
            execStatement("INSERT INTO file_data (data, info_id, is_flash, parent_id) VALUES ('x', " +
                          std::to_string(header) + ", " + std::to_string(flag) + ", 1)");
    }

    static void addDocumentsForTheBank()
    {
        // One plain document per node the tests draw from, so validate does not stop at a read
        // failure.
        for (int node : {kNodeA, kNodeB, kNodeC, kSimNode})
            addDocument(node);
    }

    // Builds the ticket; its question list as picks.
    static Picks build(int ticket, int* result = nullptr)
    {
        // Only setId is expected to succeed. The list is returned even when loadQuestionTexts
        // fails, and its code is written to result only when a pointer is passed.
        CCard card;
        EXPECT_EQ(card.setId(ticket), 0);
        std::vector<CQuestionRec> list;
        const int rc = card.loadQuestionTexts(list);
        if (result)
            *result = rc;
        return picksOf(list);
    }

    // the language text of a list that does not fit its ticket
    static int countMessage()
    {
        return 2961;
    }

    static int ticketWith(std::vector<std::pair<int, std::string>> rows, int count = 100, int control = 0,
                          bool simulator = false)
    {
        // A count of 100 exceeds what any row set in these tests asks, so the count stop matters
        // only where a test passes its own count.
        TicketSpec t;
        t.name = "T";
        t.count = count;
        t.control = control;
        t.simulator = simulator;
        const int ticket = addTicket(t);
        // Rows are stored in the order given, but assembly orders them by kind, as
        // SpecialRowsRunBeforeNumberRows shows.
        for (const auto& [section, selector] : rows)
            addRow(ticket, section, selector);
        return ticket;
    }
};

// ---- selectors ----

TEST_F(CardAssemblyTest, SelectorsPickTheirQuestions)
{
    struct Case {
        int section;
        std::string selector;
        Picks picks;
        int result;
    };
    // In lists, both '!' and ',' separate items. An item that is 0, empty, negative or not a
    // number is dropped. '*' and '#' must be the whole selector, so a space on either side gives
    // 61. A number selector gives 61 and no picks when it is 0, text, negative, beyond int range,
    // or larger than the subtree. Section 0 or -1 gives 50.
    const Case cases[] = {
        {12, "3,5!7", {{12, 3}, {12, 5}, {12, 7}}, 0},  // lists are not checked against the bank
        {12, "0,2", {{12, 2}}, 0},
        {12, " 4,,-2,x,5", {{12, 4}, {12, 5}}, 0},
        {12, "!", {}, 0},
        {kNodeB, "*", whole(kNodeB, 5), 0},
        {kNodeB, "#", whole(kNodeB, 5), 0},  // shuffled: compared in order
        {12, "*", {}, 0},                   // a section outside the ticket's list has no questions
        {kNodeB, " *", {}, 61},
        {kNodeB, "* ", {}, 61},
        {kNodeB, "0", {}, 61},
        {kNodeB, "x", {}, 61},
        {kNodeB, "99999999999", {}, 61},
        {kNodeB, "-3", {}, 61},
        {kNodeA, "5", {}, 61},  // the subtree holds 4
        {0, "1,2", {}, 50},
        {-1, "*", {}, 50},
    };
    const int ticket = ticketWith({});
    StepCard card;
    // The card is prepared once and reused for every case.
    ASSERT_EQ(card.setId(ticket), 0);
    ASSERT_EQ(card.loadSections(), 0);
    ASSERT_EQ(card.loadRandomSets(), 0);
    for (const Case& c : cases) {
        // Each case gets a fresh feed, so a '#' shuffle or a number draw does not depend on what
        // earlier cases consumed.
        ScopedRandomFeed feed({7});
        std::vector<CQuestionRec> picked;
        EXPECT_EQ(card.pickForSelector(c.section, c.selector, picked), c.result) << "'" << c.selector << "'";
        Picks got = picksOf(picked);
        // '#' returns the section shuffled, so its picks are sorted before they are compared with
        // whole().
        if (c.selector == "#")
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.picks) << "'" << c.selector << "' on " << c.section;
    }
}

TEST_F(CardAssemblyTest, OnlyTheFirst511CharactersOfASelectorAreRead)
{
    const int ticket = ticketWith({});
    StepCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    // 509 spaces plus "1," fill exactly 511 characters. "2,3" lies past what is read, so only 1 is
    // picked.
    std::string longList(509, ' ');
    longList += "1,";  // characters 510 and 511
    longList += "2,3";
    std::vector<CQuestionRec> picked;
    EXPECT_EQ(card.pickForSelector(12, longList, picked), 0);
    EXPECT_EQ(picksOf(picked), (Picks{{12, 1}}));

    picked.clear();
    std::string longNumber(511, ' ');
    longNumber += ",5";  // the comma lies beyond what is read: a number selector reading 0
    // With no comma in the part that is read, the text counts as a number selector, and that
    // number is 0.
    EXPECT_EQ(card.pickForSelector(kNodeB, longNumber, picked), 61);
    EXPECT_TRUE(picked.empty());
}

TEST_F(CardAssemblyTest, SpecialRowsRunBeforeNumberRows)
{
    // Stored order is list, number, whole section. The picks come as the whole section (5), then
    // the list (2), then the draw of 2 from kNodeA: 9 in all.
    const int ticket = ticketWith({{kNodeC, "4,6"}, {kNodeA, "2"}, {kNodeB, "*"}});
    // The zero feed fixes the draw so its picks can be named exactly.
    ScopedRandomFeed feed({0});
    int rc = -1;
    const Picks picks = build(ticket, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(picks.size(), 9u);
    EXPECT_EQ(Picks(picks.begin(), picks.begin() + 7), concat(whole(kNodeB, 5), {{kNodeC, 4}, {kNodeC, 6}}));
    // zeros rotate the candidates of node 3 (1 2 3 4 -> 4 1 2 3): the draw takes the first two
    EXPECT_EQ(Picks(picks.begin() + 7, picks.end()), (Picks{{kNodeA, 4}, {kNodeA, 1}}));
}

TEST_F(CardAssemblyTest, AHashShufflesEverythingPickedBeforeIt)
{
    const int ticket = ticketWith({{kNodeA, "*"}, {kNodeB, "#"}, {kNodeC, "1,2"}});
    // The same numbers feed shuffleRandom and the build, so the test's own shuffle predicts the
    // order the build gives.
    const std::vector<int> feed = {3, 17, 250, 9999, 5, 32000, 11};
    Picks expected = concat(whole(kNodeA, 4), whole(kNodeB, 5));
    {
        ScopedRandomFeed f(feed);
        shuffleRandom(expected);
    }
    // Guards against a feed that leaves the order unchanged, which would let the test pass without
    // any shuffle.
    ASSERT_NE(expected, concat(whole(kNodeA, 4), whole(kNodeB, 5)));
    ScopedRandomFeed f(feed);
    // kNodeC's list comes after the '#' row and keeps its order.
    EXPECT_EQ(build(ticket), concat(expected, {{kNodeC, 1}, {kNodeC, 2}}));
}

TEST_F(CardAssemblyTest, RowsStopOnceTheCountIsReachedButNothingIsCut)
{
    addDocumentsForTheBank();
    struct Case {
        std::vector<std::pair<int, std::string>> rows;
        int count;
        Picks picks;
        bool countMessage;
    };
    // Rows run until the picks reach count, but a row is never cut: '*' on kNodeB gives 5 against
    // 3, and all 5 are kept. With lists 1,2 then 3,4 and count 3, the first row leaves 2, so the
    // second runs and the total is 4. With count 2 the second row never runs. validate also gives
    // the count text for a list naming numbers the node does not hold.
    const Case cases[] = {
        {{{kNodeB, "*"}, {kNodeC, "1"}}, 3, whole(kNodeB, 5), true},  // all 5 kept, the second row not run
        {{{kNodeB, "1,2"}, {kNodeC, "3,4"}}, 3, {{kNodeB, 1}, {kNodeB, 2}, {kNodeC, 3}, {kNodeC, 4}}, true},
        {{{kNodeB, "1,2"}, {kNodeC, "3"}}, 2, {{kNodeB, 1}, {kNodeB, 2}}, false},
        {{{kNodeB, "*"}}, 0, {}, false},  // count 0 runs no row
        {{}, 5, {}, true},
        // node A holds 4 questions: a list naming more is a ticket the bank no longer has
        {{{kNodeA, "5,6"}}, 2, {{kNodeA, 5}, {kNodeA, 6}}, true},
        {{{kNodeA, "3,4"}}, 2, {{kNodeA, 3}, {kNodeA, 4}}, false},
    };
    for (const Case& c : cases) {
        // Each case starts with no tickets or rows, so ticketWith's rows are the only ones
        // present.
        execStatement("DELETE FROM bilet_rec");
        execStatement("DELETE FROM bilet_razdel_rec");
        const int ticket = ticketWith(c.rows, c.count);
        CCard card;
        ASSERT_EQ(card.setId(ticket), 0);
        EXPECT_EQ(card.buildQuestionList(), 0);
        std::vector<CQuestionRec> list;
        // getQuestions holds the built questions, and getInfo copies each into a record for
        // comparison.
        for (const auto& q : card.getQuestions()) {
            CQuestionRec rec;
            q->getInfo(rec);
            list.push_back(rec);
        }
        EXPECT_EQ(picksOf(list), c.picks) << c.count;
        EXPECT_EQ(card.validate(), c.countMessage ? countMessage() : 0) << c.count;
    }
}

TEST_F(CardAssemblyTest, SectionsOutsideTheTicketsListAddNothing)
{
    // the simulator node is not in an ordinary ticket's list, and node 12 is in no list at all
    const int ticket = ticketWith({{kSimNode, "*"}, {kSimNode, "1,2"}, {12, "1"}, {kNodeA, "1,"}, {kSimNode, "2"}});
    int rc = -1;
    // Only kNodeA's list survives. The rows on kSimNode and section 12 add nothing, and the build
    // still returns 0.
    EXPECT_EQ(build(ticket, &rc), (Picks{{kNodeA, 1}}));
    EXPECT_EQ(rc, 0);

    // a simulator ticket draws from the simulator node and not from the others
    execStatement("DELETE FROM bilet_rec");
    const int simulator = ticketWith({{kSimNode, "*"}, {kNodeA, "*"}, {kFolder, "2"}}, 100, 0, true);
    const Picks picks = build(simulator);
    ASSERT_EQ(picks.size(), 5u);
    // kSimNode holds 3 questions. Its '*' gives all 3 in order, kNodeA's '*' gives none, and the
    // folder's draw of 2 comes only from kSimNode: 5 in all.
    EXPECT_EQ(Picks(picks.begin(), picks.begin() + 3), whole(kSimNode, 3));
    for (const Pick& p : picks)
        EXPECT_EQ(p.first, kSimNode);
}

TEST_F(CardAssemblyTest, NumberSelectorsDrawFromTheSubtree)
{
    const int ticket = ticketWith({});
    StepCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    ASSERT_EQ(card.loadSections(), 0);

    // the folder's subtree holds 20 questions, 17 of them in the ticket's sections
    std::vector<CQuestionRec> picked;
    // Returns how many questions were drawn. 17 of the 20 in the folder's subtree belong to the
    // ticket's sections, and none of kSimNode's are among them.
    EXPECT_EQ(card.getRandomQuestionFromSection(kFolder, 17, picked), 17);
    std::set<Pick> distinct;
    for (const Pick& p : picksOf(picked)) {
        EXPECT_NE(p.first, kSimNode);
        distinct.insert(p);
    }
    EXPECT_EQ(distinct.size(), 17u);
    picked.clear();
    EXPECT_EQ(card.getRandomQuestionFromSection(kFolder, 18, picked), 17) << "the walk runs out";
    picked.clear();
    EXPECT_EQ(card.getRandomQuestionFromSection(kFolder, 21, picked), 0) << "no partial draw";
    EXPECT_EQ(card.getRandomQuestionFromSection(12, 1, picked), 0);

    // Each call writes trace lines. The test pins 7 lines: the first two come from the first call,
    // the last from the section-12 call, and each begins with the source file name.
    const std::vector<std::string> lines = traceLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[0].find("CCard::getRandomQuestionFromSection): childs.size = 20"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("quest_vec.size = 17"), std::string::npos) << lines[1];
    EXPECT_NE(lines[6].find("quest_vec.size = 0"), std::string::npos) << "a section outside the list: " << lines[6];
    EXPECT_EQ(lines[0].rfind("Card.cpp,", 0), 0u) << lines[0];
}

TEST_F(CardAssemblyTest, AStoredSetDrawsFirstAndAShortDrawIsFollowedByASecond)
{
    const int ticket = ticketWith({});
    // One stored set for kFolder, asking 18, with kNodeA as its member.
    ASSERT_EQ(saveRandomSets(ticket, {{0, kFolder, 18, {kNodeA}}}), 0);
    StepCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    ASSERT_EQ(card.loadSections(), 0);
    ASSERT_EQ(card.loadRandomSets(), 0);

    std::vector<CQuestionRec> picked;
    // Both short draws are kept, even though the result is 61.
    EXPECT_EQ(card.pickForSelector(kFolder, "18", picked), 61);
    EXPECT_EQ(picked.size(), 34u) << "17 from the set's draw, 17 more from the second";
    picked.clear();
    // A draw of 5 fits, so a single draw is enough and the result is 0.
    EXPECT_EQ(card.pickForSelector(kFolder, "5", picked), 0);
    EXPECT_EQ(picked.size(), 5u);
    picked.clear();
    EXPECT_EQ(card.pickThroughRandomSet(kNodeA, 1, picked), 61) << "no set for that section";
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(card.pickForSelector(kNodeA, "1", picked), 61) << "without a set: one draw, still 61";
    EXPECT_EQ(picked.size(), 1u);
    EXPECT_EQ(card.pickThroughRandomSet(0, 1, picked), 50);

    // the whole build keeps what both draws gave; validation then finds the duplicates
    addRow(ticket, kFolder, "18");
    addDocumentsForTheBank();
    CCard whole;
    ASSERT_EQ(whole.setId(ticket), 0);
    EXPECT_EQ(whole.buildQuestionList(), 0);
    EXPECT_EQ(whole.getQuestions().size(), 34u);
    EXPECT_EQ(whole.validate(), 2960) << "the duplicates' text";
}

TEST_F(CardAssemblyTest, ADrawLargerThanTheSubtreeGivesNothingAnd61)
{
    addDocumentsForTheBank();
    // node 3 holds 4 questions; the list row still runs first and is kept
    const int ticket = ticketWith({{kNodeA, "5"}}, 5);
    const int mixed = ticketWith({{kNodeA, "5"}, {kNodeB, "1,2"}}, 5);
    struct Case {
        int ticket;
        int result;
        Picks picks;
    };
    // On its own, the oversized draw makes the build return 61 with no picks. After a list row,
    // the build returns 0 and the list is kept. Both fall short of 5, so validate gives the count
    // text.
    for (const Case& c : {Case{ticket, 61, {}}, Case{mixed, 0, {{kNodeB, 1}, {kNodeB, 2}}}}) {
        CCard card;
        ASSERT_EQ(card.setId(c.ticket), 0);
        EXPECT_EQ(card.buildQuestionList(), c.result) << c.ticket;
        Picks picks;
        for (const auto& q : card.getQuestions()) {
            CQuestionRec rec;
            q->getInfo(rec);
            picks.emplace_back(rec.sectionId, rec.questNum);
        }
        EXPECT_EQ(picks, c.picks) << c.ticket;
        EXPECT_EQ(card.validate(), countMessage()) << c.ticket;
    }
}

// ---- control tickets ----

TEST_F(CardAssemblyTest, AControlTicketShortOfThirtyShowsMessage115)
{
    // 10 + 10 + 9 = 29 questions across the three sections, one short of the thirty a control
    // ticket takes.
    setQuestionCount(kNodeA, 10);
    setQuestionCount(kNodeB, 10);
    setQuestionCount(kNodeC, 9);
    std::vector<std::pair<unsigned, unsigned>> boxes;
    DataHooks hooks;
    // Records each box with its flags instead of showing it.
    hooks.langMessageBox = [&](unsigned id, unsigned flags) {
        boxes.emplace_back(id, flags);
        return 1;
    };
    installDataHooks(hooks);
    const int ticket = ticketWith({{kNodeA, "1"}, {kNodeB, "1"}, {kNodeC, "1"}, {kFolder, "*"}}, 30, 1);
    CCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    // The build still returns 0 but picks nothing, and the shortfall shows only through box 115.
    EXPECT_EQ(card.buildQuestionList(), 0);
    EXPECT_TRUE(card.getQuestions().empty());
    EXPECT_EQ(boxes, (std::vector<std::pair<unsigned, unsigned>>{{115, 0}}));
}

TEST_F(CardAssemblyTest, AControlTicketTakesThirtyDistinctQuestionsOfItsSections)
{
    addDocumentsForTheBank();
    // 45 questions in all, enough for thirty.
    for (int node : {kNodeA, kNodeB, kNodeC})
        setQuestionCount(node, 15);
    // A fixed seed makes the run repeatable, while the two builds still draw different orders.
    seedRandom(2024);
    std::set<std::vector<Pick>> orders;
    for (int count : {30, 25}) {
        execStatement("DELETE FROM bilet_rec");
        execStatement("DELETE FROM bilet_razdel_rec");
        // The selectors are ignored, even the invalid 'x': a control ticket draws thirty from its
        // sections whatever the rows ask. With count 25 it still takes thirty, and validate
        // reports that with the count text.
        const int ticket = ticketWith({{kNodeA, "1"}, {kNodeB, "x"}, {kNodeC, "#"}}, count, 1);
        CCard card;
        ASSERT_EQ(card.setId(ticket), 0);
        EXPECT_EQ(card.buildQuestionList(), 0);
        Picks picks;
        for (const auto& q : card.getQuestions()) {
            CQuestionRec rec;
            q->getInfo(rec);
            picks.emplace_back(rec.sectionId, rec.questNum);
        }
        ASSERT_EQ(picks.size(), 30u);
        const std::set<Pick> distinct(picks.begin(), picks.end());
        EXPECT_EQ(distinct.size(), 30u);
        for (const Pick& p : picks) {
            EXPECT_TRUE(p.first == kNodeA || p.first == kNodeB || p.first == kNodeC);
            EXPECT_TRUE(p.second >= 1 && p.second <= 15);
        }
        orders.insert(picks);
        EXPECT_EQ(card.validate(), count == 30 ? 0 : countMessage());
    }
    EXPECT_EQ(orders.size(), 2u) << "each build draws anew";
}

// ---- validation ----

TEST_F(CardAssemblyTest, ValidationTextsAndTheirPrecedence)
{
    // the messages' language texts
    const int duplicates = 2960;
    const int count = 2961;
    const int flash = 2962;
    const int readFailure = 2963;

    // kNodeA's document carries one flash item, so its questions give the flash text.
    addDocument(kNodeA, {0, 1});   // holds a clip
    addDocument(kNodeB, {0, 0});
    // node 7 has no stored document
    struct Case {
        std::vector<std::pair<int, std::string>> rows;
        int count;
        int text;
    };
    // A later question's flash or read-failure text replaces an earlier one's, and a sound
    // question leaves it in place. Either text outranks the duplicates and count texts. In the
    // last case, 1,1 are duplicates and 3 picks fall short of 5, yet flash wins.
    const Case cases[] = {
        {{{kNodeB, "1,2"}}, 2, 0},
        {{{kNodeB, "1,2,1"}}, 3, duplicates},
        {{{kNodeB, "1,2"}}, 3, count},
        {{{kNodeA, "1"}}, 1, flash},
        {{{kNodeC, "1"}}, 1, readFailure},
        // lists run before numbers, so the second row's question comes second
        {{{kNodeA, "1,"}, {kNodeC, "1,"}}, 2, readFailure},  // a later question overwrites
        {{{kNodeC, "1,"}, {kNodeB, "1"}}, 2, readFailure},   // a sound one does not
        {{{kNodeC, "1,"}, {kNodeA, "1"}}, 2, flash},
        {{{kNodeB, "1,1"}, {kNodeA, "1,"}}, 5, flash},       // over the duplicates message
    };
    for (const Case& c : cases) {
        execStatement("DELETE FROM bilet_rec");
        execStatement("DELETE FROM bilet_razdel_rec");
        const int ticket = ticketWith(c.rows, c.count);
        CCard card;
        ASSERT_EQ(card.setId(ticket), 0);
        ASSERT_EQ(card.buildQuestionList(), 0);
        EXPECT_EQ(card.validate(), c.text) << c.rows.front().second << " count " << c.count;
    }
}

// ---- the whole build ----

TEST_F(CardAssemblyTest, TheBuildNeedsATicketAndReportsADownServer)
{
    CCard none;
    // With no id, both the build and the text load return 60 before anything is read.
    EXPECT_EQ(none.buildQuestionList(), 60);
    std::vector<CQuestionRec> list;
    EXPECT_EQ(none.loadQuestionTexts(list), 60);

    const int ticket = ticketWith({{kNodeB, "2,3"}});
    CCard card;
    ASSERT_EQ(card.setId(ticket), 0);
    EXPECT_EQ(card.loadQuestionTexts(list), 0);
    ASSERT_EQ(list.size(), 2u);
    // List rows keep the selector's order, so 3 comes second. The text is the fixture bank's.
    EXPECT_EQ(list[1].questNum, 3);
    EXPECT_EQ(list[1].sectionId, kNodeB);
    EXPECT_EQ(list[1].text, cp("Тормоза"));
    EXPECT_FALSE(list[1].flag);

    int checks = 0;
    DataHooks hooks;
    // With the connection check failing and the server stopped, the build returns 10, keeps no
    // questions and logs an error.
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return false;
    };
    installDataHooks(hooks);
    TestServer::instance().stop();
    {
        CerrCapture err;
        EXPECT_EQ(card.buildQuestionList(), 10);
        EXPECT_TRUE(card.getQuestions().empty());
        EXPECT_GE(err.errorLines(), 1);
    }
    // The server is restarted and reconnected so that teardown and later tests have a database.
    TestServer::instance().start();
    TestServer::instance().connectGlobal();
}

}  // namespace
