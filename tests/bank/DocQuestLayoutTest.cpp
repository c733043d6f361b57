/*
 * Tests CDocQuest's question layout and editing operations on items made with the fixture's `add`.
 * Each test builds a small document directly and checks positions, counts and the current item. In
 * these calls, role 0 is a question's body, 1 a variant, 2 its text and 3 its hint. Positions grow
 * downwards as y becomes more negative. The SaveModified cases run through the modal seam: each
 * expected message box is queued with its answer, and the fixture's form records checks and saves.
 */
#include "BankFixture.h"

#include "data/DataCall.h"
#include "platform/qt/MessageBoxIds.h"

#include <QApplication>

using modal::Answer;

namespace {

// Sizes are (width, height) with the height negative: the body is 50 high, a variant 40 wide and
// 20 high.
constexpr QuestSize kBody{200, -50};
constexpr QuestSize kVariant{40, -20};
constexpr QuestSize kHint{100, -10};

// Where the variants start: all on one y, all on one x, or on a diagonal.
enum class Start { SameY, SameX, Neither };

struct LayoutCase {
    int variants;
    // Copied into the document's `variantLayout` before layoutQuestion runs.
    int variantLayout;
    Start start;
    std::vector<QuestPoint> expected;  // variants by number
    // Expected y of the hint after layout; the text is expected 40 below it (the hint's 10 plus
    // the 30 gap).
    int hintY;
};

// Body at (30, -30), 50 high: the row line is -110; the gap is 30.
const LayoutCase kLayoutCases[] = {
    {0, 1, Start::SameY, {}, -140},
    {0, 3, Start::SameY, {}, -140},
    {1, 1, Start::SameY, {{100, -500}}, -140},
    {1, 2, Start::SameY, {{100, -500}}, -140},
    {1, 3, Start::SameY, {{100, -110}}, -190},
    {2, 1, Start::SameY, {{30, -110}, {100, -110}}, -190},
    {2, 1, Start::SameX, {{100, -110}, {100, -160}}, -240},
    {2, 1, Start::Neither, {{100, -500}, {300, -600}}, -140},
    {2, 2, Start::SameX, {{30, -110}, {100, -110}}, -190},
    {2, 2, Start::Neither, {{30, -110}, {100, -110}}, -190},
    {2, 3, Start::SameY, {{100, -110}, {300, -160}}, -240},
    {2, 3, Start::Neither, {{100, -110}, {300, -160}}, -240},
    {3, 1, Start::SameY, {{30, -110}, {100, -110}, {170, -110}}, -190},
    {3, 1, Start::SameX, {{100, -110}, {100, -160}, {100, -210}}, -290},
    {3, 1, Start::Neither, {{100, -500}, {300, -600}, {500, -700}}, -140},
};

// Start positions for variant `i`: along y = -500 in steps of 200 in x, down x = 100 in steps of
// 100, or both.
QuestPoint startOf(Start start, int i)
{
    switch (start) {
    // Each row gives the expected positions of its cases. A row of variants steps by 70 in x (40
    // wide plus 30 gap): 30, 100, 170. A column steps by 50 in y (20 high plus 30): -110, -160,
    // -210. With no variant moved, the hint lands at -140; each further variant row or column step
    // moves it 50 lower.
    case Start::SameY: return {100 + 200 * i, -500};
    case Start::SameX: return {100, -500 - 100 * i};
    case Start::Neither: return {100 + 200 * i, -500 - 100 * i};
    }
    return {};
}

}  // namespace

class LayoutQuestionTest : public BankDbTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutQuestionTest, PlacesBodyVariantsHintsAndTexts)
{
    const LayoutCase& c = GetParam();
    CDocQuest doc;
    doc.variantLayout = c.variantLayout;
    CQuestClientItem* text = add(doc, 1, 2, 0, {7, 0}, kHint);
    // variants listed last number first: the layout goes by number
    std::vector<CQuestClientItem*> variants(c.variants);
    // Variants are added last number first, so the test shows layout follows variant numbers, not
    // list order.
    for (int i = c.variants - 1; i >= 0; --i)
        variants[i] = add(doc, 1, 1, i + 1, startOf(c.start, i), kVariant);
    CQuestClientItem* body = add(doc, 1, 0, c.variants, {5, 5}, kBody);
    CQuestClientItem* hint = add(doc, 1, 3, 0, {9, 0}, kHint);
    // Belongs to question 2, so layoutQuestion(1, ...) must leave it where it is.
    CQuestClientItem* other = add(doc, 2, 1, 1, {1, -1}, kVariant);

    doc.layoutQuestion(1, 30, -30);

    EXPECT_EQ(body->position.x, 30);
    EXPECT_EQ(body->position.y, -30);
    for (int i = 0; i < c.variants; ++i) {
        EXPECT_EQ(variants[i]->position.x, c.expected[i].x) << i;
        EXPECT_EQ(variants[i]->position.y, c.expected[i].y) << i;
    }
    // the hint first, then the text, each keeping its x
    EXPECT_EQ(hint->position.y, c.hintY);
    EXPECT_EQ(hint->position.x, 9);
    // The text goes below the hint by the hint's height 10 plus the gap 30, e.g. -190 gives -230.
    EXPECT_EQ(text->position.y, c.hintY - 10 - 30);
    EXPECT_EQ(text->position.x, 7);
    EXPECT_EQ(other->position.x, 1);
    EXPECT_EQ(other->position.y, -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutQuestionTest, ::testing::ValuesIn(kLayoutCases));

TEST_F(BankDbTest, MergeItemsFromLinesVariantsUpUnderTheBody)
{
    CDocQuest doc;
    CQuestClientItem* text = add(doc, 1, 2, 0, {0, 0}, {50, -10});
    CQuestClientItem* hint = add(doc, 1, 3, 0, {0, 0}, kHint);
    CQuestClientItem* v2 = add(doc, 1, 1, 2, {0, 0}, {60, -30});
    add(doc, 1, 0, 2, {30, -30}, kBody);
    CQuestClientItem* v1 = add(doc, 1, 1, 1, {0, 0}, kVariant);

    // Worked numbers: the body's bottom is -30 - 50 = -80, so the variants sit at -85 (gap 5).
    // v2's x is 30 + 40 + 10 = 80. The lowest variant bottom is -85 - 30 = -115, so the hint goes
    // to -120. The text goes to -120 - 10 - 5 = -135.
    doc.mergeItemsFrom(1, 10, 5);
    EXPECT_EQ(v1->position.x, 30);
    EXPECT_EQ(v1->position.y, -85);
    EXPECT_EQ(v2->position.x, 80);
    EXPECT_EQ(v2->position.y, -85);
    EXPECT_EQ(hint->position.y, -120);  // below the lowest variant
    EXPECT_EQ(text->position.y, -135);

    // without variants nothing moves
    CDocQuest bare;
    add(bare, 1, 0, 0, {30, -30}, kBody);
    CQuestClientItem* lone = add(bare, 1, 3, 0, {4, -4}, kHint);
    // With no variants, the hint keeps its y of -4.
    bare.mergeItemsFrom(1, 10, 5);
    EXPECT_EQ(lone->position.y, -4);
}

TEST_F(BankDbTest, SetItemRoleRecordsTextAndHintItems)
{
    struct Case {
        int extras;
        int type;
        int result;
        int after;
    };
    // The cases show roles acting as bits in `extras`. A type not yet set is added and returns 1
    // (0 with 1 gives 1, 2 with 1 gives 3). A type already set returns -1 and leaves `extras`
    // unchanged.
    const Case cases[] = {{0, 1, 1, 1}, {0, 2, 1, 2}, {2, 1, 1, 3}, {1, 2, 1, 3},
                          {1, 1, -1, 1}, {2, 2, -1, 2}, {3, 1, -1, 3}, {3, 2, -1, 3}};
    for (const Case& c : cases) {
        CDocQuest doc;
        CQuestClientItem* body = add(doc, 4, 0, 0, {}, kBody);
        body->extras = c.extras;
        EXPECT_EQ(doc.setItemRole(4, c.type), c.result) << c.extras << " " << c.type;
        EXPECT_EQ(body->extras, c.after) << c.extras << " " << c.type;
    }
}

TEST_F(BankDbTest, WithoutABodyRolesAndOrderAreRefusedWithAMessage)
{
    CDocQuest doc;
    add(doc, 1, 1, 1, {}, kVariant);
    // Each refused call must raise the message with text 324 once; each is answered OK.
    modal::queueAnswer(Answer::button(loadLangString(324), IDOK));
    EXPECT_EQ(doc.setItemRole(1, 1), -1);
    modal::queueAnswer(Answer::button(loadLangString(324), IDOK));
    doc.stepItemOrder(1, 1);
}

TEST_F(BankDbTest, StepItemOrderMovesTheVariantCountByOne)
{
    CDocQuest doc;
    CQuestClientItem* body = add(doc, 2, 0, 3, {}, kBody);
    // Any positive step raises the count by one only (3 to 4). Below, -7 lowers it to 3, and a
    // step of 0 also lowers it, to 2.
    doc.stepItemOrder(2, 5);
    EXPECT_EQ(body->variantCount, 4);
    doc.stepItemOrder(2, -7);
    doc.stepItemOrder(2, 0);
    EXPECT_EQ(body->variantCount, 2);
}

TEST_F(BankDbTest, SetQuestionItemsLeftMovesTheWholeQuestionBodyIncluded)
{
    CDocQuest doc;
    CQuestClientItem* body1 = add(doc, 1, 0, 2, {300, 0}, kBody);
    CQuestClientItem* v11 = add(doc, 1, 1, 1, {300, 0}, kVariant);
    CQuestClientItem* v12 = add(doc, 1, 1, 2, {500, 0}, kVariant);
    CQuestClientItem* body2 = add(doc, 2, 0, 0, {300, 0}, kBody);
    // Sets lastQuestNum from the items, so both questions are known before the move.
    doc.computeLastQuestNum();

    // Expected results: question 1's body and variants all take x 77, with the variants in a
    // column 50 apart. Question 2's body goes to the document's marginX, and `variantLayout`
    // becomes 1.
    doc.setQuestionItemsLeft(1, 77);
    EXPECT_EQ(body1->position.x, 77);
    EXPECT_EQ(v11->position.x, 77);
    EXPECT_EQ(v12->position.x, 77);
    EXPECT_EQ(v12->position.y, v11->position.y - 20 - 30);  // a column
    EXPECT_EQ(body2->position.x, doc.marginX);
    EXPECT_EQ(doc.variantLayout, 1);
}

TEST_F(BankDbTest, LookUpsWalkTheItemList)
{
    CDocQuest doc;
    add(doc, 1, 0, 2, {}, kBody);
    add(doc, 1, 1, 1, {}, kVariant);
    add(doc, 3, 1, 1, {}, kVariant);
    CQuestClientItem* body3 = add(doc, 3, 0, 1, {}, kBody);
    add(doc, 3, 1, 2, {}, kVariant);
    EXPECT_EQ(doc.countMarkedItems(3), 2);
    // A successful look-up makes that question's body the current item.
    EXPECT_TRUE(doc.findFirstItem(3));
    EXPECT_EQ(doc.currentItem, body3);
    EXPECT_FALSE(doc.findFirstItem(9));
    // A failed look-up clears the current item rather than keeping the last one.
    EXPECT_EQ(doc.currentItem, nullptr) << "a number without a body shows no other question";
    doc.computeLastQuestNum();
    EXPECT_EQ(doc.lastQuestNum, 3);
    // Returns 1 but removes all three of question 3's items, leaving two in the list.
    EXPECT_EQ(doc.deleteQuestionItems(3), 1);
    EXPECT_EQ(doc.items().size(), 2u);
    EXPECT_EQ(doc.currentItem, nullptr);
}

// ---- SaveModified through the modal seam ----

struct SaveCase {
    const char* name;
    bool modified;
    // Answer queued for message 325; 0 queues none, so any box shown would go unanswered.
    int answer;       // 0: no box expected
    bool checkPasses;
    bool keyMissing;  // the body has variants but no key
    bool mayClose;
    int saves;
    bool savePasses = true;
};

const SaveCase kSaveCases[] = {
    {"unmodified", false, 0, true, false, true, 0},
    {"cancel", true, IDCANCEL, true, false, false, 0},
    {"no", true, IDNO, true, false, true, 0},
    {"yes", true, IDYES, true, false, true, 1},
    {"yes_check_fails", true, IDYES, false, false, false, 0},
    {"yes_without_key", true, IDYES, true, true, false, 0},
    {"yes_save_fails", true, IDYES, true, false, false, 1, false},
};

class SaveModifiedTest : public BankDbTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveModifiedTest, AsksAndSavesThroughTheForm)
{
    const SaveCase& c = GetParam();
    CDocQuest doc;
    CQuestClientItem* body = add(doc, 1, 0, 2, {}, kBody);
    body->answerKey = c.keyMissing ? "" : "1+2";
    doc.computeLastQuestNum();
    doc.SetModifiedFlag(c.modified);
    doc.setSaveForm(&form);
    // The form's check and save results decide the failure cases; `saves` counts how often the
    // form saved.
    form.checkResult = c.checkPasses;
    form.saveResult = c.savePasses;
    if (c.answer)
        modal::queueAnswer(Answer::button(loadLangString(325), c.answer));
    if (c.keyMissing)
        modal::queueAnswer(Answer::button(loadLangString(142), IDOK));
    EXPECT_EQ(doc.SaveModified(), c.mayClose);
    EXPECT_EQ(form.saves, c.saves);
    EXPECT_FALSE(QApplication::overrideCursor());  // the wait cursor ends on every way out
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveModifiedTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BankDbTest, ASituationSectionNeedsMoreThanOneQuestion)
{
    // A new section row marked as a situation; its id is the node opened below.
    const int node = static_cast<int>(
        dbConnection().query("INSERT INTO razdel_rec (razdel, situation, tree_lvl) VALUES ('sit', 1, 1)").execute().insert_id());
    ASSERT_EQ(CInstructor::getInstance().openSection(node), 0);
    CDocQuest doc;
    doc.setSaveForm(&form);
    CQuestClientItem* body = add(doc, 1, 0, 0, {}, kBody);
    doc.computeLastQuestNum();
    doc.SetModifiedFlag(true);
    modal::queueAnswer(Answer::button(loadLangString(325), IDYES));
    // With only one question in the situation section, message 150 is shown and nothing is saved.
    modal::queueAnswer(Answer::button(loadLangString(150), IDOK));
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(form.saves, 0);

    add(doc, 2, 0, 0, {}, kBody);
    doc.computeLastQuestNum();
    // The second question's body was just added; the first is made current again before the retry,
    // which then saves once.
    doc.currentItem = body;
    modal::queueAnswer(Answer::button(loadLangString(325), IDYES));
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(form.saves, 1);
    // Opening section -1 leaves the test node for the next test.
    CInstructor::getInstance().openSection(-1);
}
