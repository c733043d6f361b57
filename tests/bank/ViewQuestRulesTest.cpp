// The question view's rules: answer texts, key edits, zoom steps, the header line, what shows,
// where inserted items go and the mapping.

#include "ViewFixture.h"

#include "bank/QuestObject.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/LangLibrary.h"

#include <QScrollBar>
#include <QTest>

namespace {

// Builds the header text expected for question q of `of` with `left` still to go, joining the
// language strings and numbers in the order headerLine must produce them.
QString header(int q, int of, int left)
{
    return loadLangString(514) + loadLangString(516) + QString::number(q) + loadLangString(517) + QString::number(of) +
           loadLangString(529) + QString::number(left);
}

}  // namespace

// Real mouse clicks on variants toggle their numbers in the examination form's text, and each
// click makes the clicked variant the current item.
TEST_F(ViewQuestTest, VariantClicksBuildTheAnswerText)
{
    useForm(&exam);
    const struct {
        const char* start;
        std::vector<int> clicks;
        std::vector<const char*> texts;
    } cases[] = {
        {"", {2, 4, 2}, {"2", "2+4", "4"}},
        {"3", {5, 5}, {"3+5", "3"}},
        {"12", {1, 1}, {"12+1", "12"}},  // 12 is not 1
        {"", {7}, {"7"}},
    };
    // Each case starts from an empty document, so variants from the case before cannot take a
    // click.
    for (const auto& c : cases) {
        doc->DeleteContents();
        std::map<int, CQuestClientItem*> variants;
        // One variant is made per distinct number, 40 units apart so none overlap: clicks {2, 4,
        // 2} make variant 2 at x 30 and variant 4 at x 70.
        addItem(*doc, 1, 0, 0, {30, -30}, {300, -60});
        for (int n : c.clicks)
            if (!variants.count(n))
                variants[n] = addItem(*doc, 1, 1, n, {30 + 40 * int(variants.size()), -120}, {35, -30});
        doc->currentItem = doc->items().front().get();
        exam.text = QString::fromLatin1(c.start);
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            CQuestClientItem* v = variants[c.clicks[i]];
            // The click point comes from the view's own mapping of the item rectangle, so it stays
            // right whatever the zoom and scroll are.
            const QPoint at = questView->deviceRect(v->itemRect()).center();
            QTest::mouseClick(questView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_EQ(exam.text, QString::fromLatin1(c.texts[i])) << c.start << " click " << i;
            EXPECT_EQ(doc->currentItem, v);
        }
    }
    // the mark flips with each click
    EXPECT_TRUE(doc->items().back()->selected);
}

// Numbers are matched as whole tokens, not substrings: removing 5 from "25+5" leaves "25", and a
// selected click joins the new number on with a plus.
TEST_F(ViewQuestTest, AnswerTextRule)
{
    const struct {
        const char* before;
        int number;
        bool selected;
        const char* after;
    } cases[] = {
        {"", 2, true, "2"},      {"2", 4, true, "2+4"},  {"2+4", 2, false, "4"}, {"2+4", 4, false, "2"},
        {"4", 4, true, "",},     // typed already, the mark was off: the click takes it out
        {"2", 3, false, "2"},    // not there and unmarked: nothing is added
        {"+ 2 +", 5, true, "2 ++5"}, {"25+5", 5, false, "25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CViewQuest::answerAfterClick(QString::fromLatin1(c.before), c.number, c.selected),
                  QString::fromLatin1(c.after))
            << c.before << " / " << c.number;
}

// Deleting variant n drops n from the key and lowers every larger number by one, keeping the
// separators: "1+2+3" less 2 gives "1+2", and "12" less 2 gives "11" because 12 is only
// renumbered.
TEST_F(ViewQuestTest, DeletingAVariantEditsTheKey)
{
    const struct {
        const char* key;
        int n;
        const char* after;
    } cases[] = {
        {"2+4", 1, "1+3"}, {"1", 1, ""},      {"2+22", 1, "1+21"}, {"1+2+3", 2, "1+2"}, {"1+2+3", 3, "1+2"},
        {"1+2+3", 1, "1+2"}, {"3,1,2", 1, "2,1"}, {"2,3", 3, "2"},  {"3,2", 3, "2"},    {"12", 2, "11"},
        {"2 4", 2, " 3"},   {"5", 2, "4"},     {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CViewQuest::keyWithoutVariant(c.key, c.n), c.after) << c.key << " - " << c.n;
}

TEST_F(ViewQuestTest, Command32803DeletesByKind)
{
    useForm(&editor);
    CQuestClientItem* body = addItem(*doc, 1, 0, 4, {30, -30}, {300, -60});
    body->answerKey = "2+4";
    body->extras = 3;
    std::vector<CQuestClientItem*> v;
    for (int n = 1; n <= 4; ++n)
        v.push_back(addItem(*doc, 1, 1, n, {30, -120 - 40 * n}, {100, -30}));
    CQuestClientItem* text = addItem(*doc, 1, 2, 0, {30, -400}, {100, -30});
    CQuestClientItem* hint = addItem(*doc, 1, 3, 0, {30, -450}, {100, -30});
    // The items were added directly, so the document's last question number is set by hand.
    doc->lastQuestNum = 1;

    doc->currentItem = v[0];
    // Deleting variant 1 shifts the other numbers down and edits the key the same way
    // keyWithoutVariant does, so "2+4" becomes "1+3" and the body becomes current.
    EXPECT_TRUE(questView->onCommand(CViewQuest::kDeleteItem));
    EXPECT_EQ(body->variantCount, 3);
    EXPECT_EQ(body->answerKey, "1+3");
    EXPECT_EQ(doc->currentItem, body);
    EXPECT_EQ(v[1]->variantNumber(), 1);
    EXPECT_EQ(v[3]->variantNumber(), 3);
    // Six items remain: the body, three variants, the text and the hint.
    EXPECT_EQ(doc->items().size(), 6u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(editor.shows, 1);

    doc->currentItem = text;
    questView->onCommand(CViewQuest::kDeleteItem);
    EXPECT_EQ(body->extras, 2);
    doc->currentItem = hint;
    questView->onCommand(CViewQuest::kDeleteItem);
    EXPECT_EQ(body->extras, 0);
    EXPECT_EQ(doc->currentItem, nullptr);
    EXPECT_EQ(editor.shows, 3);

    // a body is the editor's: its delete-question command
    doc->currentItem = body;
    // The view does not remove a body itself; it passes the editor's delete-question command on,
    // so the body and its three variants are still there.
    questView->onCommand(CViewQuest::kDeleteItem);
    EXPECT_EQ(editor.commands, std::vector<int>{IQuestEditorForm::kDeleteQuestion});
    EXPECT_EQ(doc->items().size(), 4u);
}

TEST_F(ViewQuestTest, ZoomStepsStopAtTheirLimits)
{
    // The loop counts steps until a command leaves the zoom unchanged; the cap of 20 only keeps a
    // broken limit from looping forever.
    int in;
    // six steps in from 1.0, eight out, then refused
    for (in = 0; in < 20; ++in) {
        const double before = questView->zoom;
        questView->onCommand(CViewQuest::kZoomIn);
        if (questView->zoom == before)
            break;
    }
    EXPECT_EQ(in, 6);
    // Steps are 0.1 apart, so six steps in take 1.0 down to 0.4.
    EXPECT_NEAR(questView->zoom, 0.4, 1e-9);
    // Zoom is reset so the outward steps are also counted from 1.0.
    questView->zoom = 1.0;
    int out;
    for (out = 0; out < 20; ++out) {
        const double before = questView->zoom;
        questView->onCommand(CViewQuest::kZoomOut);
        if (questView->zoom == before)
            break;
    }
    EXPECT_EQ(out, 8);
    EXPECT_GT(questView->zoom, 1.8);
    // a zoom forgets the item shown last, so the players are reset at the next paint
    questView->lastShownItem = addItem(*doc, 1, 0, 0, {30, -30}, {100, -50});
    questView->onCommand(CViewQuest::kZoomIn);
    EXPECT_EQ(questView->lastShownItem, nullptr);
}

// The header depends on the assessment mode, the display mode and the form's counters; the index
// is zero-based, so index 3 shows as question 4.
TEST_F(ViewQuestTest, HeaderLine)
{
    CQuestClientItem* body = addItem(*doc, 1, 0, 0, {30, -30}, {100, -50});
    doc->currentItem = body;
    useForm(&exam);
    const struct {
        int assessMode;
        int displayMode;
        int index, count, left;
        QString expected;
    } cases[] = {
        {0, 1, 3, 10, 7, header(4, 10, 7)},
        {1, 1, 3, 10, 6, header(4, 10, 6)},
        {2, 1, 3, 10, 6, header(3, 9, 6)},  // a simulator run: the situation page is not counted
        {0, 4, 0, 5, 4,
         loadLangString(514) + loadLangString(516) + "1" + loadLangString(517) + "5   " + loadLangString(515) +
             loadLangString(529) + "4"},
        {0, 5, 0, 5, 5, loadLangString(428)},
    };
    // Assessment mode 2 lowers both numbers by one: index 3 of 10 shows as 3 of 9.
    for (const auto& c : cases) {
        questView->assessMode = c.assessMode;
        doc->displayMode = c.displayMode;
        exam.index = c.index;
        exam.count = c.count;
        exam.left = c.left;
        EXPECT_EQ(questView->headerLine(), c.expected) << c.assessMode << '/' << c.displayMode;
    }
    // This keeps the comparisons above from passing on empty strings alone.
    EXPECT_FALSE(loadLangString(516).isEmpty());
    // A logged-in instructor, or an editor form in place of the examination form, gets no header
    // line at all.
    CInstructor::getInstance().loggedIn = true;
    EXPECT_TRUE(questView->headerLine().isEmpty());
    CInstructor::getInstance().loggedIn = false;
    useForm(&editor);
    EXPECT_TRUE(questView->headerLine().isEmpty());
}

// The third argument is passed 0, 1 and 2; only 2 gives its own column, and it differs from the
// others only in mode 5, where everything shows.
TEST_F(ViewQuestTest, DisplayModesHideKinds)
{
    // rows: display mode; columns: body, variant, text, hint; simulator apart for mode 5
    const struct {
        int mode;
        bool shown[4];
        bool simulator[4];
    } cases[] = {
        {0, {1, 1, 1, 1}, {1, 1, 1, 1}}, {1, {1, 1, 0, 0}, {1, 1, 0, 0}}, {2, {1, 1, 0, 1}, {1, 1, 0, 1}},
        {3, {1, 1, 1, 0}, {1, 1, 1, 0}}, {4, {0, 0, 0, 0}, {0, 0, 0, 0}}, {5, {0, 0, 0, 0}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases)
        for (int kind = 0; kind < 4; ++kind) {
            EXPECT_EQ(CViewQuest::kindShown(c.mode, kind, 0), c.shown[kind]) << c.mode << ' ' << kind;
            EXPECT_EQ(CViewQuest::kindShown(c.mode, kind, 1), c.shown[kind]) << c.mode << ' ' << kind;
            EXPECT_EQ(CViewQuest::kindShown(c.mode, kind, 2), c.simulator[kind]) << c.mode << ' ' << kind;
        }
}

// An inserted item goes at the left margin, one gap below the lowest item of its own question.
TEST_F(ViewQuestTest, InsertedItemsGoBelowTheirQuestion)
{
    doc->insertFlash = false;
    doc->insertClsid = richTextClassId();
    addItem(*doc, 1, 0, 0, {30, -30}, {300, -100});
    addItem(*doc, 1, 1, 1, {30, -160}, {100, -40});
    addItem(*doc, 2, 0, 0, {30, -30}, {300, -500});  // another question's items do not count
    // The last question number is recomputed because the items were added directly.
    doc->computeLastQuestNum();  // the layout after the insert runs over both questions
    ASSERT_EQ(questView->insertItemForQuestion(1), 0);
    CQuestClientItem* added = doc->currentItem;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->questNum, 1);
    EXPECT_EQ(added->position.x, 30);
    // The variant's bottom is -160 + -40 = -200, and one 30-unit gap below it gives -230.
    EXPECT_EQ(added->position.y, -230);  // one gap under the variant, the question's lowest item
    EXPECT_EQ(doc->objectCount, 1);
    ASSERT_NE(added->object(), nullptr);

    // into an empty question: the first gap below the top
    ASSERT_EQ(questView->insertItemForQuestion(3), 0);
    // Question 3 has no items, so the item goes one gap below the top: 0 - 30 = -30.
    EXPECT_EQ(doc->currentItem->position.y, -30);
    EXPECT_EQ(doc->currentItem->position.x, 30);
}

// An insert class that is not known is replaced by the fallback, either at once or after the
// editor's class dialog is cancelled.
TEST_F(ViewQuestTest, TheInsertClassFallsBackWithoutAConfirmedChoice)
{
    const ClassId unknown = makeClassId(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    const ClassId fallback = makeClassId(0x73FDDC80, 0xAEA9, 0x101A, {0x98, 0xA7, 0x00, 0xAA, 0x00, 0x37, 0x49, 0x59});
    doc->insertFlash = false;
    // without an editor form: the fallback at once
    doc->insertClsid = unknown;
    ASSERT_EQ(questView->insertItemForQuestion(1), 0);
    EXPECT_EQ(doc->insertClsid, fallback);
    // the editor's dialog cancelled: the fallback
    useForm(&editor);
    doc->insertClsid = unknown;
    ASSERT_EQ(questView->insertItemForQuestion(1), 0);
    EXPECT_EQ(editor.insertClassRuns, 1);
    EXPECT_EQ(doc->insertClsid, fallback);
    // a class with a program needs no dialog
    ASSERT_EQ(questView->insertItemForQuestion(1), 0);
    EXPECT_EQ(editor.insertClassRuns, 1);
}

// Device x is logical x times dpi / (100 * zoom) minus the scroll, and y has its sign turned; at
// zoom 1.0 and 96 dpi, (100, -200) maps to (96, 192).
TEST_F(ViewQuestTest, MappingFollowsZoomResolutionAndScroll)
{
    questView->show();
    // An unknown command number is refused.
    EXPECT_FALSE(questView->onCommand(0));
    const double dpi = questView->viewport()->logicalDpiX();
    const struct {
        double zoom;
        QuestPoint logical;
        int scrollX, scrollY;
    } cases[] = {
        {1.0, {100, -200}, 0, 0}, {0.5, {100, -200}, 0, 0}, {1.3, {-40, 75}, 0, 0}, {1.0, {1000, -2000}, 50, 300},
    };
    for (const auto& c : cases) {
        questView->zoom = c.zoom;
        // The ranges are set wide so the scroll values below are not clamped.
        questView->scrollMax = {5000, 5000};
        questView->horizontalScrollBar()->setRange(0, 10000);
        questView->verticalScrollBar()->setRange(0, 10000);
        questView->horizontalScrollBar()->setValue(c.scrollX);
        questView->verticalScrollBar()->setValue(c.scrollY);
        const QPoint d = questView->mapToDevice(c.logical);
        EXPECT_EQ(d.x(), qRound(c.logical.x * dpi / (100 * c.zoom) - c.scrollX)) << c.zoom;
        EXPECT_EQ(d.y(), qRound(-c.logical.y * dpi / (100 * c.zoom) - c.scrollY)) << c.zoom;
        const QuestPoint back = questView->mapToLogical(d);
        // Rounding to pixels loses up to about one pixel's worth of units, which grows with the
        // zoom, hence the tolerance of 1 + zoom.
        EXPECT_NEAR(back.x, c.logical.x, 1 + c.zoom);
        EXPECT_NEAR(back.y, c.logical.y, 1 + c.zoom);
        // the items' own look-up finds the view and its mapping
        EXPECT_EQ(deviceRectInView(currentQuestionView(), {c.logical.x, c.logical.y, c.logical.x + 100, c.logical.y - 50}),
                  questView->deviceRect({c.logical.x, c.logical.y, c.logical.x + 100, c.logical.y - 50}));
    }
}
