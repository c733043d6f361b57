/*
 * Checks the plain record types: their defaults, swapping of CBiletRec, lookup by findSpecByName,
 * and how CRazdelRec copies and moves. fullSection fills every CRazdelRec field with distinct
 * values so expectSameButList can compare all fields but questionNumbers. The tests show that the
 * copy constructor does not carry questionNumbers, while copy assignment and both moves do.
 */
#include "data/Records.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The question list ends in the record's own id so elements can be told apart after vector growth;
// the name starts with non-ASCII bytes.
CRazdelRec fullSection(int id)
{
    CRazdelRec r;
    r.razdel = "\xD0\xE0\xE7\xE4\xE5\xEB " + std::to_string(id);
    r.id = id;
    r.id_parent = -1;
    r.file = "_db";
    r.tree_lvl = 2;
    r.numb_vopr = 17;
    r.selectedCount = 5;
    r.specialityCount = 6;
    r.questionNumbers = {3, 1, id};
    r.situation = true;
    r.nodeKind = 2;
    r.checkState = 1;
    r.selectorKind = 9;
    r.sec_uuid = "abc" + std::to_string(id);
    r.sec_parent_uuid = "def";
    return r;
}

// Every field but the explicit question list.
void expectSameButList(const CRazdelRec& a, const CRazdelRec& b)
{
    EXPECT_EQ(a.razdel, b.razdel);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.id_parent, b.id_parent);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.tree_lvl, b.tree_lvl);
    EXPECT_EQ(a.numb_vopr, b.numb_vopr);
    EXPECT_EQ(a.selectedCount, b.selectedCount);
    EXPECT_EQ(a.specialityCount, b.specialityCount);
    EXPECT_EQ(a.situation, b.situation);
    EXPECT_EQ(a.nodeKind, b.nodeKind);
    EXPECT_EQ(a.checkState, b.checkState);
    EXPECT_EQ(a.selectorKind, b.selectorKind);
    EXPECT_EQ(a.sec_uuid, b.sec_uuid);
    EXPECT_EQ(a.sec_parent_uuid, b.sec_parent_uuid);
}

}  // namespace

TEST(RecordsTest, DefaultsAreEmptyExceptRunKindAndNodeKind)
{
    const CKontrRec k;
    EXPECT_EQ(k.regim, 4);
    EXPECT_EQ(k.id, 0);
    EXPECT_EQ(k.tknach, 0);
    EXPECT_EQ(k.tkkon, 0);
    EXPECT_EQ(k.bilet_id, 0);
    EXPECT_EQ(k.woprocow, 0);
    EXPECT_TRUE(k.card_name.empty());
    // The six detail counters are compared with 0u as one sum; the sum is zero only when every
    // counter is zero.
    EXPECT_EQ(k.detail.otwetow + k.detail.oshibok + k.detail.kod_ot + k.detail.help + k.detail.text +
                  k.detail.use_book,
              0u);
    EXPECT_EQ(k.detail.ocenka, 0);
    EXPECT_EQ(k.detail.rating, 0.0f);
    EXPECT_EQ(k.detail.tkkon, 0);

    const CRazdelRec r;
    EXPECT_EQ(r.nodeKind, 4);
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.id_parent, 0);
    EXPECT_EQ(r.numb_vopr, 0);
    EXPECT_FALSE(r.situation);
    EXPECT_TRUE(r.questionNumbers.empty());

    const CUserRec u;
    EXPECT_EQ(u.Pupil_ID, 0);
    EXPECT_EQ(u.birthYear, 0);
    EXPECT_FALSE(u.Sex);
    const CBiletRec b;
    EXPECT_FALSE(b.flag);
    EXPECT_FALSE(b.simulator);
    EXPECT_EQ(b.id, 0);
    const CQuestAnswerInfo a;
    EXPECT_FALSE(a.isRight);
    EXPECT_EQ(a.tries, 0u);
    EXPECT_EQ(a.startTime, 0);
    const CUserResultRec ur;
    // The record embedded in a result row gets the same default run kind, 4.
    EXPECT_EQ(ur.kontr.regim, 4);
}

TEST(RecordsTest, ExchangingTicketsSwapsEveryField)
{
    const CBiletRec first{true, false, 30, 10, "\xC1\xE8\xEB\xE5\xF2 1", "spec A", 11, 3, 1};
    // Every field differs between the two, so any field left unswapped would fail the comparison.
    const CBiletRec second{false, true, 0, 25, "## hidden", "\xD1\xEF\xE5\xF6", 12, 4, 0};
    CBiletRec a = first;
    CBiletRec b = second;
    using std::swap;
    swap(a, b);
    const auto same = [](const CBiletRec& x, const CBiletRec& y) {
        return x.flag == y.flag && x.simulator == y.simulator && x.time_limit == y.time_limit &&
               x.count_vopr == y.count_vopr && x.card_name == y.card_name && x.speciality == y.speciality &&
               x.id == y.id && x.spec_id == y.spec_id && x.is_control_blt == y.is_control_blt;
    };
    EXPECT_TRUE(same(a, second));
    EXPECT_TRUE(same(b, first));
    a.swap(b);
    EXPECT_TRUE(same(a, first));
    EXPECT_TRUE(same(b, second));
}

TEST(RecordsTest, FindSpecByNameMatchesExactlyAndTakesTheFirst)
{
    // Two exact "Driver" entries (0 and 2) and one with a trailing space show that the first exact
    // match wins, with no trimming and no case folding.
    std::vector<CSpecRec> list(4);
    list[0].speciality = "Driver";
    list[1].speciality = "\xCC\xE0\xF8\xE8\xED\xE8\xF1\xF2";
    list[2].speciality = "Driver";
    list[2].kod = 7;
    list[3].speciality = "Driver ";

    struct Case {
        std::string name;
        int expected;  // index, -1 for the end
    };
    const Case cases[] = {
        {"Driver", 0},
        {"\xCC\xE0\xF8\xE8\xED\xE8\xF1\xF2", 1},
        {"Driver ", 3},
        {"driver", -1},
        {" Driver", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        const auto it = findSpecByName(list, c.name);
        const int index = it == list.end() ? -1 : static_cast<int>(it - list.begin());
        EXPECT_EQ(index, c.expected) << '"' << c.name << '"';
    }
    std::vector<CSpecRec> empty;
    EXPECT_EQ(findSpecByName(empty, "Driver"), empty.end());
    const std::vector<CSpecRec>& constList = list;
    // The iterator overload searches only the sub-range, so starting at index 1 it finds the
    // second "Driver" at index 2.
    EXPECT_EQ(findSpecByName(constList.begin() + 1, constList.end(), "Driver"), constList.begin() + 2);
}

TEST(RecordsTest, SectionCopyLeavesTheListEmptyWhileAssignmentAndMovesCarryIt)
{
    const CRazdelRec source = fullSection(5);

    CRazdelRec copied(source);
    expectSameButList(copied, source);
    // The copy constructor drops the list while copying every other field.
    EXPECT_TRUE(copied.questionNumbers.empty());

    CRazdelRec assigned;
    assigned = source;
    expectSameButList(assigned, source);
    EXPECT_EQ(assigned.questionNumbers, source.questionNumbers);

    CRazdelRec moved(std::move(assigned));
    expectSameButList(moved, source);
    EXPECT_EQ(moved.questionNumbers, source.questionNumbers);

    CRazdelRec moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.questionNumbers, source.questionNumbers);
}

TEST(RecordsTest, SectionListsSurviveVectorGrowth)
{
    // std::vector moves elements on reallocation only when the move constructor is noexcept;
    // otherwise it copies them, and a copy would lose questionNumbers.
    static_assert(std::is_nothrow_move_constructible_v<CRazdelRec>);
    std::vector<CRazdelRec> list;
    for (int i = 1; i <= 100; ++i)
        list.push_back(fullSection(i));
    list.push_back(fullSection(101));
    list.shrink_to_fit();  // one more reallocation
    ASSERT_EQ(list.size(), 101u);
    for (int i = 0; i < 101; ++i) {
        // Index i holds fullSection(i + 1), whose list ends in i + 1.
        const std::vector<std::int32_t> expected = {3, 1, i + 1};
        EXPECT_EQ(list[i].questionNumbers, expected) << i;
    }
}
