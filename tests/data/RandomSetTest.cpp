/*
 * Tests the random-set storage functions against the ticket fixture's database. They cover saving
 * a ticket's sets, reading their ids and records back, loading one set through CRandomSet, and
 * deleting a ticket's sets. The tests check that bad arguments leave outputs and tables untouched.
 * They also check that a failing member insert does not stop later sets while the first nonzero
 * code is returned, and that a stopped server gives 10 after one connection check.
 */
#include "data/RandomSet.h"
#include "TicketFixture.h"

#include <string>
#include <vector>

using vez::test::CerrCapture;

namespace {

class RandomSetTest : public vez::test::TicketTest {};

// Moves the member list into the record; setId is left unset, and the tests read ids back after
// saving.
CRandomSetRec setOf(int section, int questNum, std::vector<std::int32_t> members)
{
    CRandomSetRec rec;
    rec.sectionId = section;
    rec.quest_num = questNum;
    rec.members = std::move(members);
    return rec;
}

TEST_F(RandomSetTest, SavedSetsComeBackInOrderWithTheirMembers)
{
    const int ticket = addTicket("A");
    const int other = addTicket("B");
    // Another ticket's set is saved first, so the loads below must filter by ticket and never show
    // kNodeC or member 99.
    ASSERT_EQ(saveRandomSets(other, {setOf(kNodeC, 1, {99})}), 0);
    ASSERT_EQ(saveRandomSets(ticket, {setOf(kNodeA, 2, {12, 11, 13}), setOf(kNodeB, 1, {})}), 0);

    std::vector<int> ids;
    EXPECT_EQ(loadRandomSetIdsOfCard(ticket, ids), 0);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_LT(ids[0], ids[1]);

    // loadRandomSets appends rather than clears, so the ticket's two sets land at indexes 1 and 2
    // after the default element, giving size 3.
    std::vector<CRandomSetRec> sets(1);  // appended to
    EXPECT_EQ(loadRandomSets(ticket, sets), 0);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[1].setId, ids[0]);
    EXPECT_EQ(sets[1].sectionId, kNodeA);
    EXPECT_EQ(sets[1].quest_num, 2);
    EXPECT_EQ(sets[1].members, (std::vector<std::int32_t>{12, 11, 13}));
    EXPECT_EQ(sets[2].setId, ids[1]);
    EXPECT_EQ(sets[2].sectionId, kNodeB);
    // A set with no members is still stored and read back, with an empty list.
    EXPECT_TRUE(sets[2].members.empty());

    CRandomSet set;
    EXPECT_EQ(set.load(ids[0]), 0);
    EXPECT_EQ(set.loadMembers(), 0) << "a second read appends";
    CRandomSetRec rec;
    EXPECT_EQ(set.getInfo(rec), 0);
    // Members keep their saved order (12 before 11), and load already read them once, so the extra
    // loadMembers doubles the list to six values.
    EXPECT_EQ(rec.members, (std::vector<std::int32_t>{12, 11, 13, 12, 11, 13}));
}

TEST_F(RandomSetTest, BadArgumentsTouchNothing)
{
    // Captures error output so the last check can show that no rejected call printed an error
    // line.
    CerrCapture err;
    int setId = 77;
    std::vector<CRandomSetRec> sets;
    CRandomSet empty;
    CRandomSetRec rec;
    struct Case {
        const char* what;
        int result;
        int expected;
    };
    // Every call runs here, in order, while the array is initialised and before any expectation; a
    // zero ticket, section or set id, or a CRandomSet never loaded, is refused.
    const Case cases[] = {
        {"loadRandomSets(0)", loadRandomSets(0, sets), 50},
        {"deleteRandomSets(0)", deleteRandomSets(0), 50},
        {"insertRandomSet without ticket", insertRandomSet(0, kNodeA, 1, setId), 50},
        {"insertRandomSet without section", insertRandomSet(1, 0, 1, setId), 50},
        {"insertRandomSetMembers without set", insertRandomSetMembers(0, {1, 2}), 60},
        {"saveRandomSets(0)", saveRandomSets(0, {setOf(kNodeA, 1, {1})}), 50},
        {"load(0)", empty.load(0), 50},
        {"loadMembers without id", empty.loadMembers(), 60},
        {"getInfo without id", empty.getInfo(rec), 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // A rejected insertRandomSet leaves its out-parameter as it was.
    EXPECT_EQ(setId, 77);
    EXPECT_TRUE(sets.empty());
    // Nothing was written to either table by any of the refused calls.
    EXPECT_EQ(countRows("rand_info") + countRows("rand_set"), 0);
    EXPECT_EQ(err.errorLines(), 0);
}

TEST_F(RandomSetTest, DeletingATicketsSetsLeavesTheirMembersAndOtherTickets)
{
    const int ticket = addTicket("A");
    const int other = addTicket("B");
    ASSERT_EQ(saveRandomSets(ticket, {setOf(kNodeA, 2, {1, 2}), setOf(kNodeB, 1, {3})}), 0);
    ASSERT_EQ(saveRandomSets(other, {setOf(kNodeA, 1, {4})}), 0);
    EXPECT_EQ(deleteRandomSets(ticket), 0);
    EXPECT_EQ(countRows("rand_info", "card_id = " + std::to_string(ticket)), 0);
    EXPECT_EQ(countRows("rand_info", "card_id = " + std::to_string(other)), 1);
    // deleteRandomSets removed only this ticket's rand_info rows; all four member rows (1, 2, 3
    // and 4) remain in rand_set.
    EXPECT_EQ(countRows("rand_set"), 4);
}

TEST_F(RandomSetTest, ASetWhoseRowIsGoneKeepsOnlyItsId)
{
    const int ticket = addTicket("A");
    ASSERT_EQ(saveRandomSets(ticket, {setOf(kNodeA, 2, {1, 2})}), 0);
    const int id = column("SELECT inf_id FROM rand_info").at(0);
    // Removing the info row while its member rows remain makes load find no set row.
    execStatement("DELETE FROM rand_info");

    CRandomSet set;
    // load returns 60 but keeps the requested id, so getInfo still succeeds with zero section and
    // question number and no members, although rand_set still holds 1 and 2.
    EXPECT_EQ(set.load(id), 60);
    CRandomSetRec rec;
    EXPECT_EQ(set.getInfo(rec), 0);
    EXPECT_EQ(rec.setId, id);
    EXPECT_EQ(rec.sectionId, 0);
    EXPECT_EQ(rec.quest_num, 0);
    EXPECT_TRUE(rec.members.empty());
}

TEST_F(RandomSetTest, AFailingSetDoesNotStopTheOthersAndTheFirstFailureIsReturned)
{
    const int ticket = addTicket("A");
    // Any rand_set insert with child_id 666 now fails, so the first set fails partway through its
    // members.
    rejectInserts("rand_set", "NEW.child_id = 666");
    CerrCapture err;
    // The first set loses member 666 (10), the second has section 0 and is refused silently (50),
    // and the third saves; the result is 10 with exactly one error line.
    EXPECT_EQ(saveRandomSets(ticket, {setOf(kNodeA, 1, {1, 666, 2}), setOf(0, 1, {5}), setOf(kNodeB, 3, {7})}), 10);
    EXPECT_EQ(err.errorLines(), 1);
    std::vector<CRandomSetRec> sets;
    ASSERT_EQ(loadRandomSets(ticket, sets), 0);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].members, (std::vector<std::int32_t>{1, 2})) << "the members after the failed one";
    EXPECT_EQ(sets[1].sectionId, kNodeB);
    EXPECT_EQ(sets[1].members, (std::vector<std::int32_t>{7}));

    // Reversed order: the section-0 set fails first with 50, and that code wins over the later 666
    // failure's 10.
    EXPECT_EQ(saveRandomSets(ticket, {setOf(0, 1, {5}), setOf(kNodeA, 1, {666})}), 50) << "first, not last";
}

TEST_F(RandomSetTest, ADownServerGives10AfterTheConnectionCheck)
{
    int checks = 0;
    DataHooks hooks;
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return false;
    };
    installDataHooks(hooks);
    // The server is stopped after the hook that reports it down is installed, and it is started
    // again at the end so later tests find it running.
    vez::test::TestServer::instance().stop();
    CerrCapture err;
    std::vector<CRandomSetRec> sets;
    EXPECT_EQ(deleteRandomSets(5), 10);
    EXPECT_EQ(checks, 1) << "one check per call";
    // Unlike deleteRandomSets, a failed read returns 0 and adds nothing to sets.
    EXPECT_EQ(loadRandomSets(5, sets), 0) << "an unreadable list is an empty one";
    EXPECT_TRUE(sets.empty());
    vez::test::TestServer::instance().start();
}

}  // namespace
