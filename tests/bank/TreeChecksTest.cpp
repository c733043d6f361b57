/*
 * Tests CTreeFile's check-state propagation, selection-string counting and subtree totals on small
 * trees built with the fixture's list and item helpers. States read 0 unchecked, 1 partly and 2
 * whole, and states() flattens them in item order so one comparison covers a whole tree. Each test
 * starts from a fresh tree, changes it through checks or selections, then reads back states,
 * counts and totals.
 */
#include "bank/TreeFile.h"

#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace treetest;

namespace {

// G { P1 { a, b }, P2 { c } }
CTreeFile grandTree()
{
    // Going by how the tests use them, item arguments are level, name, id, parent id and an
    // optional count: ids 3 and 4 are a and b, and the counts 4+6+2 give the 12 totals checked
    // below.
    return list({item(1, "G", 1, -1), item(2, "P1", 2, 1), item(3, "a", 3, 2, 4), item(3, "b", 4, 2, 6),
                 item(2, "P2", 5, 1), item(3, "c", 6, 5, 2)});
}

std::vector<int> states(const CTreeFile& f)
{
    std::vector<int> out;
    for (const CTreeItem& i : f.items())
        out.push_back(i.checkState);
    return out;
}

TEST(TreeChecks, AncestorsFollowAllOfTheirDescendants)
{
    CTreeFile f = grandTree();
    // Checking leaf a alone leaves its sibling at 0, so P1 and G become partly checked.
    ASSERT_TRUE(f.checkAndPropagate(3, 2));
    EXPECT_EQ(states(f), (std::vector<int>{1, 1, 2, 0, 0, 0}));
    ASSERT_TRUE(f.checkAndPropagate(4, 2));
    // P1 whole; G still partly: P2 and c are unchecked
    EXPECT_EQ(states(f), (std::vector<int>{1, 2, 2, 2, 0, 0}));
    ASSERT_TRUE(f.checkAndPropagate(6, 2));
    // Once every leaf is whole, every ancestor is whole too.
    EXPECT_EQ(states(f), (std::vector<int>{2, 2, 2, 2, 2, 2}));
    // a leaf alone gives 2; an unknown id changes nothing
    EXPECT_EQ(f.stateFromDescendants(2), 2);
    EXPECT_FALSE(f.checkAndPropagate(99, 0));

    // Nothing is unchecked, so keepChecked drops no item.
    f.keepChecked();
    EXPECT_EQ(f.size(), 6);
    // Unchecking c empties P2, so both go, while G, now partly checked, is kept.
    f.checkAndPropagate(6, 0);
    f.keepChecked();
    EXPECT_EQ(shape(f), "1G 2P1 3a 3b");
}

TEST(TreeChecks, CountsOfSelectionStrings)
{
    CTreeFile f = list({item(1, "S", 1, -1, 9)});
    // The cases show that "*" and "#" take the item's own count, leading digits are parsed, each
    // non-empty entry between ',' or '!' counts one, and overflow clamps to INT_MAX.
    struct Case {
        std::string selection;
        int count;
    } cases[] = {{"", 0},        {"*", 9},         {"#", 9},     {"12", 12},   {"12abc", 12},
                 {"abc", 0},     {"1,5!7", 3},     {",,", 0},    {"1,,2,", 2}, {"!3!", 1},
                 {"-4", -4},     {"99999999999", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(f.countForSelection(0, c.selection), c.count) << c.selection;
    // An index past the last item counts 0.
    EXPECT_EQ(f.countForSelection(1, "*"), 0);

    // a stored selector of 1000 characters counts whole
    std::string longList;
    while (longList.size() < 1000)
        longList += "12,";
    f.setSelection(0, longList);
    // The loop stops at 334 entries of three characters, so the count is 334.
    EXPECT_EQ(f.items()[0].selectedCount, static_cast<int>(longList.size() / 3));
    EXPECT_EQ(f.getSelection(0), longList);
}

TEST(TreeChecks, ACountOnAnInnerSectionDrawsFromItsWholeSubtree)
{
    // T { S { a(2), b(3) } }: the ticket takes 5 from S
    CTreeFile f = list({item(1, "T", 1, -1), item(2, "S", 2, 1), item(3, "a", 3, 2, 2), item(3, "b", 4, 2, 3)});
    f.checkAndPropagate(2, 2);
    f.setSelection(1, "5");
    f.setSelection(2, "7");  // a numeric selection below goes
    f.setSelection(3, "*");
    // S's number unchecks S's descendants and clears their numeric selection, while "*" is kept.
    f.applyCountSelections();
    EXPECT_EQ(states(f), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(f.items()[2].selection, "");
    EXPECT_EQ(f.items()[3].selection, "*");
    EXPECT_EQ(f.recount(false), 5);
    EXPECT_EQ(f.items()[1].selectedCount, 5);
    // its subtree holds exactly 5: the owner shows it checked
    EXPECT_EQ(f.items()[1].subtreeCount, 5);
    EXPECT_EQ(f.items()[0].subtreeCount, 5);
}

TEST(TreeChecks, SelectionsSpreadToDescendantsByTheirForm)
{
    int h = 0;
    CTreeFile f = list({item(1, "S", 1, -1), item(2, "a", 2, 1, 4), item(2, "b", 3, 1, 6)});
    f.setItemHandle(0, &h);
    f.setAllStates(2);

    // "*" is copied down, and each descendant takes its own count.
    ASSERT_TRUE(f.setSelectionByHandle(&h, "*"));
    EXPECT_EQ(f.items()[1].selection, "*");
    EXPECT_EQ(f.items()[1].selectedCount, 4);
    EXPECT_EQ(f.items()[2].selectedCount, 6);
    EXPECT_EQ(f.recount(true), 10);

    // empty: selections and counts go, checks stay
    ASSERT_TRUE(f.setSelectionByHandle(&h, ""));
    EXPECT_EQ(f.items()[1].selection, "");
    EXPECT_EQ(f.items()[2].selectedCount, 0);
    EXPECT_EQ(states(f), (std::vector<int>{2, 2, 2}));

    // a number: the descendants are unchecked
    ASSERT_TRUE(f.setSelectionByHandle(&h, "3"));
    EXPECT_EQ(f.items()[0].selectedCount, 3);
    EXPECT_EQ(states(f), (std::vector<int>{2, 0, 0}));
    // A null handle matches no item.
    EXPECT_FALSE(f.setSelectionByHandle(nullptr, "3"));
}

TEST(TreeChecks, RecountTotalsOnlyCheckedWhenAsked)
{
    CTreeFile f = grandTree();
    f.checkAndPropagate(3, 2);
    f.setSelection(2, "*");
    // The returned total is 4 either way; the flag only decides whether subtreeCount adds up
    // unchecked items too (12) or just checked ones (4).
    EXPECT_EQ(f.recount(false), 4);
    EXPECT_EQ(f.items()[0].subtreeCount, 12);
    EXPECT_EQ(f.recount(true), 4);
    EXPECT_EQ(f.items()[0].subtreeCount, 4);
    EXPECT_EQ(f.subtreeQuestionCount(0), 12);
    EXPECT_EQ(f.subtreeTotal(2, false), 4);  // a leaf: its own count
}

}  // namespace
