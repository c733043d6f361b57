/*
 * Drives the item properties sheet that a quest view opens for its current item, with its two
 * pages: placement (template 243) and activation (template 242). Each test queues an answer keyed
 * "sheet" that runs while the modal sheet is open. That answer works the sheet's controls and then
 * closes it, so every check on the open sheet happens inside the callback. The fixture builds a
 * document of four items and zeroes the settings that seed the placement page.
 */
#include "bank/ItemPropertyPages.h"

#include "ViewFixture.h"
#include "data/SettingsStore.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/PopupMenuSeam.h"
#include "shell/LangLibrary.h"

#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using modal::Answer;

namespace {

class ItemPropertyPagesTest : public ViewQuestTest {
protected:
    void SetUp() override
    {
        ViewQuestTest::SetUp();
        useForm(&editor);
        // The placement page reads its start values from these keys, so each test begins from 0
        // rather than from whatever an earlier run stored.
        for (const char* key : {"n_leftpos", "n_leftotvpos", "n_toppos"})
            setKeyInt(0, key);
        installItemPropertiesSheet();
        // All four items start at x 30. The placement test expects the three whose questNum is 1
        // to move to 55 and `other` to stay put. body becomes the current item, the one the sheet
        // edits.
        body = add(*doc, 1, 0, 2, {30, -30}, {300, 60});
        add(*doc, 1, 1, 1, {30, -100}, {100, 30});
        add(*doc, 1, 1, 2, {30, -140}, {100, 30});
        other = add(*doc, 2, 0, 0, {30, -300}, {300, 60});
        doc->lastQuestNum = 2;
        doc->currentItem = body;
    }
    void TearDown() override
    {
        // Clears the view's properties hook so that no sheet outlives this fixture into the next
        // test.
        CViewQuest::propertiesHook() = nullptr;
        ViewQuestTest::TearDown();
    }
    static VEZPropertySheet& sheet(QDialog& d) { return static_cast<VEZPropertySheet&>(d); }

    CQuestClientItem* body = nullptr;
    CQuestClientItem* other = nullptr;
};

}  // namespace

TEST_F(ItemPropertyPagesTest, PlacementActsAtOnceAndItsValuesAreStoredForTheNextOpening)
{
    setKeyInt(40, "n_toppos");
    doc->SetModifiedFlag(false);
    modal::queueAnswer(Answer::action("sheet", [this](QDialog& d) {
        ASSERT_EQ(sheet(d).pageCount(), 2);
        CSettingsPage* placement = sheet(d).page(0);
        EXPECT_EQ(placement->templateId(), 243);
        EXPECT_EQ(sheet(d).page(1)->templateId(), 242);
        EXPECT_EQ(placement->control<QSpinBox>(1112)->value(), 40) << "from the settings";
        EXPECT_EQ(placement->control<QSpinBox>(1111)->maximum(), 100);
        placement->control<QSpinBox>(1111)->setValue(55);
        // Button 1115 applies the left position at once, while the sheet is still open, so the
        // document is already modified and the items already moved before the sheet closes.
        placement->control<QAbstractButton>(1115)->click();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_FALSE(editor.suppress);
        for (const auto& item : doc->items())
            EXPECT_EQ(item->position.x, item->questNum == 1 ? 55 : 30);
        d.done(IDCANCEL);  // closing undoes nothing
    }));
    // The position stored in n_leftpos by this opening is what the second opening must show in
    // spin 1111.
    EXPECT_TRUE(questView->onCommand(CViewQuest::kItemProperties));
    EXPECT_EQ(body->position.x, 55);
    EXPECT_EQ(getKeyInt("n_leftpos"), 55);

    modal::queueAnswer(Answer::action("sheet", [](QDialog& d) {
        EXPECT_EQ(sheet(d).page(0)->control<QSpinBox>(1111)->value(), 55);
        d.done(IDCANCEL);
    }));
    questView->onCommand(CViewQuest::kItemProperties);
}

// The sheet opened from the item's menu; a refused store of a placement value is said, the page keeps
// the value, and the items are placed all the same.
TEST_F(ItemPropertyPagesTest, ARefusedStoreOfAPlacementValueIsSaidAndThePageKeepsIt)
{
    CInstructor::getInstance().loggedIn = true;
    auto& server = vez::test::TestServer::instance();
    // These triggers make every insert and update of keyvalue_rec fail, so the database refuses to
    // store n_leftpos.
    for (const char* when : {"INSERT", "UPDATE"})
        server.adminSql(std::string("USE vezdm_db;\nCREATE TRIGGER refuse_place_") + when + " BEFORE " + when +
                        " ON keyvalue_rec FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';\n");
    bool said = false;
    int kept = 0;
    popupmenu::queueAnswer([](QMenu&) { return int(CViewQuest::kItemProperties); });
    modal::queueAnswer(Answer::action("sheet", [&](QDialog& d) {
        CSettingsPage* placement = sheet(d).page(0);
        placement->control<QSpinBox>(1111)->setValue(55);
        // Queued inside the callback to answer the message box with text 2601 that the refused
        // store raises. Once that answer is taken the queue is empty, which is how `said` learns
        // the refusal was shown.
        modal::queueAnswer(Answer::button(loadLangString(2601), IDOK));
        placement->control<QAbstractButton>(1115)->click();
        said = modal::queuedAnswers() == 0;
        kept = placement->control<QSpinBox>(1111)->value();
        d.done(IDCANCEL);
    }));
    // A right click on the centre of body opens the item menu, and the queued menu answer picks
    // the properties command.
    QTest::mouseClick(questView->viewport(), Qt::RightButton, Qt::NoModifier,
                      questView->deviceRect(body->itemRect()).center());
    // The triggers are dropped and the login reset before any expectation runs, so a failure
    // inside the callback cannot leave them in place for later tests.
    for (const char* when : {"INSERT", "UPDATE"})
        server.adminSql(std::string("DROP TRIGGER IF EXISTS vezdm_db.refuse_place_") + when);
    CInstructor::getInstance().loggedIn = false;
    EXPECT_TRUE(said) << "the refusal was said";
    EXPECT_EQ(kept, 55);
    EXPECT_EQ(body->position.x, 55);
    // The value 0 shows that nothing reached the store, even though body still moved to 55.
    EXPECT_EQ(getKeyInt("n_leftpos"), 0);
    // Discards answers left over if the message box never appeared, so they cannot answer a later
    // dialog.
    modal::takeUnusedAnswers();
}

TEST_F(ItemPropertyPagesTest, ActivationTakesTheCheckedRadioOnOkOnly)
{
    struct Case {
        int start;
        int startRadio;
        int clicked;
        int result;
        int end;
    };
    // From these rows: activation 1 checks radio 1104, 2 checks 1021, 3 checks 1105, and 0 or 7
    // checks 1106. A clicked radio changes activation only when the sheet is confirmed with onOK,
    // so the IDCANCEL row keeps 1.
    const Case cases[] = {{1, 1104, 1021, IDOK, 2},  {2, 1021, 1105, IDOK, 3}, {3, 1105, 1106, IDOK, 0},
                          {7, 1106, 1104, IDOK, 1},  {1, 1104, 1105, IDCANCEL, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        body->activation = c.start;
        // Capturing c by reference works because the queued answer runs during the onCommand call
        // below, inside this loop iteration.
        modal::queueAnswer(Answer::action("sheet", [&](QDialog& d) {
            ASSERT_TRUE(sheet(d).setActivePage(1));
            CSettingsPage* page = sheet(d).page(1);
            EXPECT_TRUE(page->control<QRadioButton>(c.startRadio)->isChecked());
            page->control<QRadioButton>(c.clicked)->click();
            EXPECT_TRUE(page->isModified());
            if (c.result == IDOK)
                sheet(d).onOK();
            else
                d.done(IDCANCEL);
        }));
        questView->onCommand(CViewQuest::kItemProperties);
        EXPECT_EQ(body->activation, c.end);
    }
}
