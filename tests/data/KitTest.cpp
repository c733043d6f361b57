/*
 * Tests kits of tickets (CCardSet): which tickets a run is offered from marked kits, the life of
 * one kit, refused arguments, filtered and sorted card lists, byte-wise sorting, and listing and
 * deleting rows of the kit table. The fixture's helpers build tickets and kits through the
 * TicketTest base and reduce ticket records to ids, so that each check compares both which tickets
 * came back and their order. Rows are counted directly in kit_rec and tickets_kit_rec to show what
 * each call writes or leaves behind.
 */
#include "data/Card.h"
#include "data/Kit.h"
#include "data/detail/KitQuery.h"
#include "TicketFixture.h"

#include <string>
#include <vector>

using vez::test::CerrCapture;
using vez::test::cp;

namespace {

// Helpers are static so test bodies and case tables call them without an instance; they lean on
// the base's addTicket and kSpec.
class KitTest : public vez::test::TicketTest {
protected:
    // Creates the kit, marks it if asked and adds the members in the given order; EXPECT rather
    // than ASSERT lets a failed step be reported while the test goes on. The id is read back from
    // the object after create.
    static int addKit(const std::string& name, bool marked, const std::vector<int>& tickets)
    {
        CCardSet kit;
        EXPECT_EQ(kit.create(name), 0);
        if (marked) {
            EXPECT_EQ(CCardSet::setMarked(kit.getId(), true), 0);
        }
        for (int ticket : tickets)
            EXPECT_EQ(CCardSet::setMember(kit.getId(), ticket, true), 0);
        return kit.getId();
    }

    // Defaults give an ordinary, non-simulator, non-control ticket of kSpec.
    static int ticket(const std::string& name, int spec = kSpec, bool simulator = false, int control = 0, int id = 0)
    {
        TicketSpec t;
        t.name = name;
        t.spec = spec;
        t.simulator = simulator;
        t.control = control;
        t.id = id;
        return addTicket(t);
    }

    // Keeps list order so a comparison checks the order as well as the members.
    static std::vector<int> ids(const std::vector<CBiletRec>& list)
    {
        std::vector<int> out;
        for (const CBiletRec& rec : list)
            out.push_back(rec.id);
        return out;
    }

    // Always asks for kSpec tickets; order 9 is the default because the sort test shows it leaves
    // the list as built. The return code is only written when a pointer is given.
    static std::vector<int> available(CCardSet& kits, int flags = 0, int order = 9, int* result = nullptr)
    {
        std::vector<CBiletRec> list;
        const int rc = kits.listAvailableTickets(kSpec, flags, order, list);
        if (result)
            *result = rc;
        return ids(list);
    }
};

// ---- a run's ticket list ----

TEST_F(KitTest, MarkedKitsOfferEachFittingTicketOnce)
{
    addSpeciality(2, cp("Помощник"));
    const int seven = ticket("Seven", kSpec, false, 0, 7);
    const int hidden = ticket("##Hidden");
    const int control = ticket("Control", kSpec, false, 1);
    const int sim = ticket("Sim", kSpec, true);
    const int foreign = ticket("Foreign", 2);
    const int unmarkedOnly = ticket("Unmarked");
    // Seven sits in both marked kits yet is offered once; foreign belongs to speciality 2 and is
    // left out.
    addKit("K1", true, {hidden, seven, foreign});
    addKit("K2", true, {seven, control, sim});
    // K3 is unmarked, so unmarkedOnly is never offered.
    addKit("K3", false, {unmarkedOnly});

    CCardSet kits;
    int rc = -1;
    // names and control flags play no part; ascending ids under an order that keeps the list
    EXPECT_EQ(available(kits, 0, 9, &rc), (std::vector<int>{seven, hidden, control}));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(kits.isMarked());
    EXPECT_EQ(available(kits, kListNoControl), (std::vector<int>{seven, hidden, control}));
    // The simulator ticket appears only when kListSimulator is asked for, and then alone.
    EXPECT_EQ(available(kits, kListSimulator), (std::vector<int>{sim}));
    // "##Hidden" comes first because '#' is a lower byte than any letter; then "Control" before
    // "Seven".
    EXPECT_EQ(available(kits, 0, kSortByName), (std::vector<int>{hidden, control, seven}));

    std::vector<CBiletRec> list;
    // Speciality 0 is refused with 50 here, as in the argument checks.
    EXPECT_EQ(kits.listAvailableTickets(0, 0, 9, list), 50);
}

TEST_F(KitTest, AMarkedKitWithoutFittingTicketsGivesAnEmptyList)
{
    addSpeciality(2, cp("Помощник"));
    ticket("Mine");
    addKit("K", true, {ticket("Foreign", 2)});
    CCardSet kits;
    int rc = -1;
    EXPECT_TRUE(available(kits, 0, 9, &rc).empty());
    EXPECT_EQ(rc, 0);
    // A marked kit with nothing fitting still counts as marked, so the caller must not widen to
    // all tickets.
    EXPECT_TRUE(kits.isMarked()) << "no fall-back to all tickets";
}

TEST_F(KitTest, NoMarkedKitLeavesTheFallBackToTheCaller)
{
    addKit("K", false, {ticket("Mine")});
    CCardSet kits;
    int rc = -1;
    EXPECT_TRUE(available(kits, 0, 9, &rc).empty());
    EXPECT_EQ(rc, 0);
    // Empty with isMarked false is the caller's cue to choose a fall-back.
    EXPECT_FALSE(kits.isMarked());
}

TEST_F(KitTest, DeletedTicketsAndSpecialitiesAreSkipped)
{
    addSpeciality(2, cp("Помощник"));
    const int kept = ticket("Kept");
    const int gone = ticket("Gone");
    const int orphan = ticket("Orphan", 2);
    const int kit = addKit("K", true, {gone, kept, orphan});
    ASSERT_EQ(deleteBilet(gone), 0);
    // Three memberships before the delete, two after.
    EXPECT_EQ(countRows("tickets_kit_rec"), 2) << "the deleted ticket's membership goes with it";
    // the member row an earlier version left when it deleted the ticket
    execStatement("INSERT INTO tickets_kit_rec (number_kit, bilet_id) VALUES (" + std::to_string(kit) + ", " +
                  std::to_string(gone) + ")");
    // Removes the speciality of orphan, so orphan no longer fits.
    execStatement("DELETE FROM spec_rec WHERE kod = 2");

    CCardSet set;
    EXPECT_EQ(set.load(kit), 0);
    std::vector<int> members;
    EXPECT_EQ(set.getTicketIds(members), 0);
    EXPECT_EQ(members, (std::vector<int>{kept}));
    CKitRec rec;
    // Prefilled to show getInfo replaces the list rather than appending to it.
    rec.ticketIds = {99};
    EXPECT_EQ(set.getInfo(rec), 0);
    EXPECT_EQ(rec.kit_id, kit);
    EXPECT_EQ(rec.kit_name, "K");
    EXPECT_TRUE(rec.is_marked);
    EXPECT_EQ(rec.ticketIds, (std::vector<std::int32_t>{kept}));
    EXPECT_EQ(countRows("tickets_kit_rec"), 3) << "reading the kit deletes nothing";
}

// ---- one kit ----

TEST_F(KitTest, AKitIsCreatedRenamedMarkedFilledAndRemoved)
{
    const int a = ticket("A");
    const int b = ticket("B");
    CCardSet kit;
    // The apostrophe in the name checks it reaches the database intact.
    ASSERT_EQ(kit.create(cp("Набор 'весна'")), 0);
    const int id = kit.getId();
    ASSERT_GT(id, 0);
    EXPECT_FALSE(kit.isMarked());
    EXPECT_EQ(CCardSet::setMember(id, b, true), 0);
    EXPECT_EQ(CCardSet::setMember(id, a, true), 0);
    EXPECT_EQ(CCardSet::setMember(id, a, true), 0) << "added again, not looked for first";
    EXPECT_EQ(CCardSet::rename(id, cp("Осень")), 0);
    EXPECT_EQ(CCardSet::setMarked(id, true), 0);

    CCardSet loaded;
    EXPECT_EQ(loaded.load(id), 0);
    EXPECT_EQ(loaded.getName(), cp("Осень"));
    EXPECT_TRUE(loaded.isMarked());
    std::vector<int> members;
    loaded.getTicketIds(members);
    // Duplicates stay and members come back in the order they were added: b, a, a.
    EXPECT_EQ(members, (std::vector<int>{b, a, a}));

    // Removing a takes out both of its rows.
    EXPECT_EQ(CCardSet::setMember(id, a, false), 0);
    // The loaded object's members are read again to see the change.
    EXPECT_EQ(loaded.loadTickets(), 0);
    members.clear();
    loaded.getTicketIds(members);
    EXPECT_EQ(members, (std::vector<int>{b}));

    EXPECT_EQ(CCardSet::setMarked(id, false), 0);
    EXPECT_EQ(CCardSet::setMarked(id, false), 0) << "an unchanged mark is no failure";
    EXPECT_EQ(CCardSet::rename(id, cp("Осень")), 0) << "nor an unchanged name";
    std::vector<CKitRec> marked;
    // loadKits(1) lists only marked kits, so the kit just unmarked is absent.
    EXPECT_EQ(loadKits(1, marked), 0);
    EXPECT_TRUE(marked.empty());

    EXPECT_EQ(CCardSet::remove(id), 0);
    EXPECT_EQ(countRows("kit_rec"), 0);
    // Only b's membership row is left once the kit row is gone.
    EXPECT_EQ(countRows("tickets_kit_rec", "number_kit = " + std::to_string(id)), 1) << "members stay";
    EXPECT_EQ(loaded.load(id), 30);
    // gone meanwhile: nothing is renamed or marked, and the caller learns it
    EXPECT_EQ(CCardSet::rename(id, cp("Зима")), 30);
    EXPECT_EQ(CCardSet::setMarked(id, true), 30);
    EXPECT_EQ(countRows("kit_rec"), 0);
}

// Each call runs while the array is built, in order; no case writes a row or prints an error.
// rename(1, "") is refused for the empty name though no kit 1 exists.
TEST_F(KitTest, BadArgumentsTouchNothing)
{
    CCardSet kit;
    std::vector<CBiletRec> list;
    CerrCapture err;
    struct Case {
        const char* what;
        int result;
        int expected;
    };
    const Case cases[] = {
        {"load(0)", kit.load(0), 50},
        {"load of an unknown kit", kit.load(404), 30},
        {"loadTickets without kit", kit.loadTickets(), 50},
        {"listCardsOf speciality 0", kit.listCardsOf(0, false, list), 50},
        {"rename(0)", CCardSet::rename(0, "x"), 50},
        {"rename to nothing", CCardSet::rename(1, ""), 50},
        {"remove(0)", CCardSet::remove(0), 50},
        {"setMarked(0)", CCardSet::setMarked(0, true), 50},
        {"setMember without kit", CCardSet::setMember(0, 1, true), 50},
        {"setMember without ticket", CCardSet::setMember(1, 0, false), 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(err.errorLines(), 0);
    EXPECT_EQ(countRows("kit_rec") + countRows("tickets_kit_rec"), 0);
}

TEST_F(KitTest, ListCardsFiltersAndSorts)
{
    addSpeciality(2, cp("Помощник"));
    const int z = ticket("Z");
    const int a = ticket("A");
    const int foreign = ticket("F", 2);
    const int sim = ticket("S", kSpec, true);
    CCardSet kit;
    // Members are added as z, foreign, sim, a.
    ASSERT_EQ(kit.load(addKit("K", false, {z, foreign, sim, a})), 0);

    std::vector<CBiletRec> list;
    EXPECT_EQ(kit.listCards(0, false, kSortByName, list), 0);
    // Speciality 0 lists members of every speciality but leaves out the simulator.
    EXPECT_EQ(ids(list), (std::vector<int>{a, foreign, z}));
    list.clear();
    EXPECT_EQ(kit.listCards(kSpec, false, 9, list), 0);
    // Order 9 keeps the kit's member order and kSpec drops foreign.
    EXPECT_EQ(ids(list), (std::vector<int>{z, a})) << "kit order";
    list.clear();
    EXPECT_EQ(kit.listCards(kSpec, true, kSortByName, list), 0);
    EXPECT_EQ(ids(list), (std::vector<int>{sim}));
    list.clear();
    EXPECT_EQ(kit.listCardsOf(2, false, list), 0);
    EXPECT_EQ(ids(list), (std::vector<int>{foreign}));
    // listCardsOf also fills in the speciality's name.
    EXPECT_EQ(list[0].speciality, cp("Помощник"));
}

TEST(KitSortTest, TicketsSortByUnsignedBytesAndSignedNumbers)
{
    // Names are converted to Windows-1251 so the sorts compare the bytes the database holds.
    auto rec = [](const char* name, const char* speciality, int timeLimit, int count, int id) {
        CBiletRec r;
        r.card_name = utf8ToCp1251(name);
        r.speciality = utf8ToCp1251(speciality);
        r.time_limit = timeLimit;
        r.count_vopr = count;
        r.id = id;
        return r;
    };
    const std::vector<CBiletRec> input = {
        rec("Билет", "Б", 30, 5, 1), rec("Ёлка", "Ё", -1, 20, 2), rec("Zeta", "A", 10, 0, 3),
        rec("Аист", "Я", 20, 7, 4),  rec("Би", "а", 0, 6, 5),
    };
    struct Case {
        int order;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {kSortByName, {3, 2, 4, 5, 1}},  // Latin, then Ё (0xA8), then А..я; a beginning first
        {kSortByNameDesc, {1, 5, 4, 2, 3}},
        {kSortBySpeciality, {3, 2, 1, 4, 5}},  // "Я" (0xDF) before "а" (0xE0): bytes, not letters
        {kSortBySpecialityDesc, {5, 4, 1, 2, 3}},
        {kSortByTimeLimit, {2, 5, 3, 4, 1}},
        {kSortByTimeLimitDesc, {1, 4, 3, 5, 2}},
        {kSortByQuestionCount, {3, 1, 5, 4, 2}},
        {kSortByQuestionCountDesc, {2, 4, 5, 1, 3}},
        {9, {1, 2, 3, 4, 5}},
        {0, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        std::vector<CBiletRec> list = input;
        EXPECT_EQ(CCardSet::sortTickets(c.order, list), 0);
        std::vector<int> got;
        for (const CBiletRec& r : list)
            got.push_back(r.id);
        EXPECT_EQ(got, c.ids) << "order " << c.order;
    }
    std::vector<CBiletRec> empty;
    // An empty list returns 61 rather than 0.
    EXPECT_EQ(CCardSet::sortTickets(kSortByName, empty), 61);
}

// ---- the kit table ----

TEST_F(KitTest, KitListsAndTheStartUpsKits)
{
    const int first = addKit("First", false, {});
    const int second = addKit(cp("Все билеты (без учета набора)"), true, {});
    addKit("All tickets (without choice of the kit)", false, {});
    // Adds the initial kit after the three, unmarked.
    EXPECT_EQ(insertDefaultKit(), 0);

    std::vector<CKitRec> kits;
    EXPECT_EQ(loadKits(0, kits), 0);
    ASSERT_EQ(kits.size(), 4u);
    EXPECT_EQ(kits[0].kit_id, first);
    // The initial kit is last, so the list follows creation order.
    EXPECT_EQ(kits[3].kit_name, "__INITIAL_SET__");
    EXPECT_FALSE(kits[3].is_marked);
    kits.clear();
    EXPECT_EQ(loadKits(1, kits), 0);
    ASSERT_EQ(kits.size(), 1u);
    EXPECT_EQ(kits[0].kit_id, second);
    EXPECT_TRUE(kits[0].is_marked);

    EXPECT_EQ(deleteKitByName(cp("Все билеты (без учета набора)")), 0);
    EXPECT_EQ(deleteKitByName("All tickets (without choice of the kit)"), 0);
    // The quoted text is matched only as a name, so it deletes no row: First and the initial kit
    // remain.
    EXPECT_EQ(deleteKitByName("x' OR '1'='1"), 0);
    kits.clear();
    EXPECT_EQ(loadKits(0, kits), 0);
    ASSERT_EQ(kits.size(), 2u);
    EXPECT_EQ(kits[1].kit_name, kInitialKitName);

    // a user's kit spelt in capitals or with a trailing blank is another kit and stays
    for (const char* user : {"ALL TICKETS (WITHOUT CHOICE OF THE KIT) ", "All tickets (without choice of the kit) "})
        execStatement("INSERT INTO kit_rec (kit_name, is_marked) VALUES (" + sqlQuoted(user) + ", 0)");
    EXPECT_EQ(deleteKitByName("All tickets (without choice of the kit)"), 0);
    kits.clear();
    EXPECT_EQ(loadKits(0, kits), 0);
    // Four kits: First, the initial kit and both user spellings; the exact name matched nothing
    // and still returned 0.
    EXPECT_EQ(kits.size(), 4u);

    CerrCapture err;
    kits.clear();
    // A failing query returns 10 and prints one error line.
    EXPECT_EQ(loadKitRecs("SELECT * FROM no_such_table", kits), 10);
    EXPECT_EQ(err.errorLines(), 1);
}

}  // namespace
