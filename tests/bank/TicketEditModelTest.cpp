/*
 * Checks the ticket editor's decision functions with no form or database behind them. They parse a
 * typed question list or count against a section's size, classify stored selector strings, move
 * the edit state, choose which selector radios a section gets, prefix a control ticket's name
 * once, and plan and build a save. ListCase and SaveCase rows feed parameterised suites.
 * SavePlanTable passes planTicketSave two lambdas, one for the over-fifty Yes/No question and one
 * for the name-free check, so each case can count how often the question was asked and see which
 * name was checked.
 */
#include "bank/TicketEditModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One typed list. It records whether readListSelector refuses it, whether anything is stored, the
// stored selector (compared only when something is stored) and the text the box is left showing.
struct ListCase {
    const char* text;
    bool refused;
    bool store;
    const char* selector;
    const char* box;
};

class ListSelectorTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListSelectorTable, ReadsAgainstASectionOfNineQuestions)
{
    const ListCase& c = GetParam();
    // The 9 is the section's question count, so any number above 9, or a zero, is refused. For
    // "3,12" the 3 is read, then 12 exceeds 9: the read is refused, yet "3," is stored and the box
    // is cut back to "3,".
    const ListSelectorRead r = readListSelector(c.text, 9);
    EXPECT_EQ(r.refused, c.refused) << c.text;
    EXPECT_EQ(r.store, c.store) << c.text;
    // With nothing stored the selector carries no meaning, so it is compared only when store is
    // set.
    if (r.store) {
        EXPECT_EQ(r.selector, c.selector) << c.text;
    }
    EXPECT_EQ(r.boxText, c.box) << c.text;
}

// Any non-digit separates numbers and empty pieces vanish, so "3 5;7!9" and "4,,9;" store
// comma-terminated lists while the box keeps the text as typed. "03 5a" loses its leading zero and
// its trailing letter. In "1,0,2" the refused 0 keeps only what came before it. An empty text
// stores an empty selector without refusal.
INSTANTIATE_TEST_SUITE_P(Cases, ListSelectorTable,
    ::testing::Values(
        ListCase{"3 5;7!9", false, true, "3,5,7,9,", "3 5;7!9"},
        ListCase{"3,12", true, true, "3,", "3,"},
        ListCase{"", false, true, "", ""},
        ListCase{"0", true, false, "", ""},
        ListCase{"x", true, false, "", ""},
        ListCase{"4,,9;", false, true, "4,9,", "4,,9;"},
        ListCase{"03 5a", false, true, "3,5,", "03 5a"},
        ListCase{"2 99999999999999", true, true, "2,", "2,"},
        ListCase{"1,0,2", true, true, "1,", "1,"}));

// 200 repetitions of "1," make 400 characters. The read is not refused, the stored selector stays
// within 255 bytes, and the box text is cut to exactly kListBoxLimit.
TEST(ListSelector, ReadsNoMoreThanTheBoxHolds)
{
    std::string text;
    while (text.size() < 400)
        text += "1,";
    const ListSelectorRead r = readListSelector(text, 9);
    EXPECT_FALSE(r.refused);
    EXPECT_LE(r.selector.size(), 255u);
    EXPECT_EQ(r.boxText.size(), static_cast<size_t>(kListBoxLimit));
}

// Only whole numbers from 1 to the section's 9 are stored. "04" stores "4", "3x" stores the
// leading "3", and 10, 0, empty, letters and an overflowing number all return false.
TEST(CountSelector, StoresOnlyNumbersWithinTheSpinsRange)
{
    struct Case {
        const char* text;
        bool stored;
        const char* selector;
    };
    const std::vector<Case> cases = {
        {"4", true, "4"}, {"9", true, "9"}, {"10", false, ""}, {"0", false, ""},
        {"", false, ""}, {"x", false, ""}, {"04", true, "4"}, {"3x", true, "3"},
        {"99999999999999", false, ""},
    };
    for (const Case& c : cases) {
        // The sentinel shows that a false return leaves the out parameter unwritten.
        std::string selector = "unchanged";
        EXPECT_EQ(readCountSelector(c.text, 9, selector), c.stored) << c.text;
        EXPECT_EQ(selector, c.stored ? c.selector : "unchanged") << c.text;
    }
}

// Only the exact strings "*" and "#" mean All and Mixed. A comma or "!" makes a List, so "**"
// falls through to Count like a plain number.
TEST(SelectorKinds, ReadBackAsStored)
{
    EXPECT_EQ(selectorKind(""), SelectorKind::Empty);
    EXPECT_EQ(selectorKind("*"), SelectorKind::All);
    EXPECT_EQ(selectorKind("#"), SelectorKind::Mixed);
    EXPECT_EQ(selectorKind("3,5,"), SelectorKind::List);
    EXPECT_EQ(selectorKind("3!"), SelectorKind::List);
    EXPECT_EQ(selectorKind("4"), SelectorKind::Count);
    EXPECT_EQ(selectorKind("**"), SelectorKind::Count);
}

// Marking any state unchanged gives kCardStored. Marking modified, or failing a save, gives
// kCardModified except from state 1, where the expected table keeps kCardCreated.
TEST(EditState, MovesAsTheEditorMarksIt)
{
    // state before: modified, unchanged, after a failed save
    const int expected[4][3] = {
        {kCardModified, kCardStored, kCardModified},
        {kCardCreated, kCardStored, kCardCreated},
        {kCardModified, kCardStored, kCardModified},
        {kCardModified, kCardStored, kCardModified},
    };
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(markedModified(s), expected[s][0]) << s;
        EXPECT_EQ(markedUnchanged(s), expected[s][1]) << s;
        EXPECT_EQ(stateAfterFailedSave(s), expected[s][2]) << s;
    }
}

// The first flag shows the radios. The second disables only the list radio, as for an inner
// section. Either of the last two flags set hides the radios altogether.
TEST(SelectorRadios, OfferedOnlyForACheckedSectionOfAnOrdinaryTicket)
{
    const SelectorRadios leaf = radiosFor(true, false, false, false);
    EXPECT_TRUE(leaf.visible && leaf.countEnabled && leaf.mixedEnabled && leaf.allEnabled && leaf.listEnabled);
    const SelectorRadios inner = radiosFor(true, true, false, false);
    EXPECT_TRUE(inner.visible && inner.countEnabled && inner.mixedEnabled && inner.allEnabled);
    EXPECT_FALSE(inner.listEnabled);
    EXPECT_FALSE(radiosFor(false, false, false, false).visible);
    EXPECT_FALSE(radiosFor(true, false, true, false).visible);
    EXPECT_FALSE(radiosFor(true, false, false, true).visible);
}

// A name that already contains the prefix, at its start or its end, comes back unchanged. Any
// other name gets the prefix and a space in front of it.
TEST(ControlName, PrefixedOnce)
{
    EXPECT_EQ(controlTicketName("A", "K."), "K. A");
    EXPECT_EQ(controlTicketName("K. A", "K."), "K. A");
    EXPECT_EQ(controlTicketName("A K.", "K."), "A K.");
}

// One save scenario. It holds the form's input, the Yes/No answer and name-free answer the lambdas
// give, and the expected verdict, message text id, whether a new row is made, and the name passed
// to the free check.
struct SaveCase {
    const char* what;
    TicketSaveInput in;
    bool answerYes;
    bool nameFree;
    SaveVerdict verdict;
    int textId;
    bool createRow;
    const char* checkedName;  // the name handed to the free check, "" when none
};

// Builds a TicketSaveInput with the control prefix fixed at "K.". The state defaults to
// kCardStored, so a different name counts as a rename of a saved ticket.
TicketSaveInput input(int items, const char* name, const char* stored, bool control, int total, int sections,
    int state = kCardStored)
{
    TicketSaveInput in;
    in.treeItems = items;
    in.name = name;
    in.storedName = stored;
    in.control = control;
    in.questionTotal = total;
    in.sectionsWithSelector = sections;
    in.editState = state;
    in.controlPrefix = "K.";
    return in;
}

class SavePlanTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SavePlanTable, DecidesInTheEditorsOrder)
{
    const SaveCase& c = GetParam();
    int asked = 0;
    std::string checked;
    const TicketSavePlan plan = planTicketSave(
        c.in, [&] { ++asked; return c.answerYes; },
        [&](const std::string& n) { checked = n; return c.nameFree; });
    EXPECT_EQ(plan.verdict, c.verdict) << c.what;
    EXPECT_EQ(plan.textId, c.textId) << c.what;
    EXPECT_EQ(plan.createRow, c.createRow) << c.what;
    EXPECT_EQ(checked, c.checkedName) << c.what;
    // The question is asked exactly once, and only for a non-control ticket with a tree and a name
    // and more than 50 questions. Exactly 50 is not asked, and neither is a control ticket of 60.
    EXPECT_EQ(asked, (!c.in.control && c.in.treeItems > 0 && !c.in.name.empty() && c.in.questionTotal > 50) ? 1 : 0)
        << c.what;
}

// Refusals are checked in the order empty tree, empty name, no sections, over fifty and control
// under 30. A name equal to the stored one is never checked, and a control name is checked with
// its prefix ("K. B"). A rename makes a new row only when the ticket is already stored, and it
// does so before the no-section refusal.
INSTANTIATE_TEST_SUITE_P(Cases, SavePlanTable,
    ::testing::Values(
        SaveCase{"empty tree", input(0, "A", "A", false, 5, 1), true, true, SaveVerdict::NoTree, 3040, false, ""},
        SaveCase{"empty name", input(3, "", "A", false, 5, 1), true, true, SaveVerdict::EmptyName, 141, false, ""},
        SaveCase{"no section", input(3, "A", "A", false, 0, 0), true, true, SaveVerdict::NoSections, 151, false, ""},
        SaveCase{"over 50, No", input(3, "A", "A", false, 51, 1), false, true, SaveVerdict::OverFifty, 0, false, ""},
        SaveCase{"over 50, Yes", input(3, "A", "A", false, 51, 1), true, true, SaveVerdict::Save, 0, false, ""},
        SaveCase{"exactly 50", input(3, "A", "A", false, 50, 1), false, true, SaveVerdict::Save, 0, false, ""},
        SaveCase{"control under 30", input(3, "A", "A", true, 29, 1), false, true, SaveVerdict::ControlUnder, 115,
            false, ""},
        SaveCase{"control of 60 is not asked", input(3, "A", "A", true, 60, 1), false, true, SaveVerdict::Save, 0,
            false, ""},
        SaveCase{"name taken", input(3, "B", "A", false, 5, 1), true, false, SaveVerdict::NameTaken, 170, false, "B"},
        SaveCase{"control name checked prefixed", input(3, "B", "A", true, 30, 1), true, false,
            SaveVerdict::NameTaken, 170, false, "K. B"},
        SaveCase{"renamed saved ticket", input(3, "B", "A", false, 5, 1), true, true, SaveVerdict::Save, 0, true,
            "B"},
        SaveCase{"renamed new ticket", input(3, "B", "A", false, 5, 1, kCardCreated), true, true, SaveVerdict::Save,
            0, false, "B"},
        SaveCase{"control name typed without the prefix it is stored under",
            [] {
                // rowName equal to the typed prefixed name means the name counts as the row's own,
                // so the free check is never called.
                TicketSaveInput in = input(3, "K. B", "B", true, 30, 1);
                in.rowName = "K. B";
                return in;
            }(),
            true, false, SaveVerdict::Save, 0, false, ""},
        SaveCase{"renamed, no section: row made first", input(3, "B", "A", false, 0, 0), true, true,
            SaveVerdict::NoSections, 151, true, "B"}));

// With the control flag set, buildSaveRecord stores 30 questions whatever the total (40 here), a
// time limit of 0 instead of the 25 given, and the already-prefixed name unchanged.
TEST(SaveRecord, ControlTicketSavesThirtyNoTimeAndThePrefixOnce)
{
    TicketSaveInput in = input(3, "K. A", "", true, 40, 1);
    // No ask callback is needed: a control ticket is never asked the over-fifty question.
    const TicketSavePlan plan = planTicketSave(in, nullptr, [](const std::string&) { return true; });
    ASSERT_EQ(plan.verdict, SaveVerdict::Save);
    std::map<const void*, CRandomSetRec> sets;
    const CBiletSaveRec rec = buildSaveRecord(plan, true, 25, 40, {{7, "*"}}, sets);
    EXPECT_EQ(rec.count_vopr, 30);
    EXPECT_EQ(rec.time_limit, 0);
    EXPECT_EQ(rec.is_control_blt, 1);
    EXPECT_EQ(rec.card_name, "K. A");

    // Both callbacks can be null here because the name equals the stored one and 12 is not over
    // 50, so neither is called. The 25 minutes and the 12 questions are stored as given.
    const CBiletSaveRec normal = buildSaveRecord(planTicketSave(input(3, "A", "A", false, 12, 1), nullptr, nullptr),
        false, 25, 12, {{7, "3"}}, sets);
    EXPECT_EQ(normal.count_vopr, 12);
    EXPECT_EQ(normal.time_limit, 25);
    EXPECT_EQ(normal.card_name, "A");
}

}  // namespace
