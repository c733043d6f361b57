/*
 * Drives the question editor through its form commands against a test database, and checks both
 * what the window shows and what ends up in the tables. Two plain tests cover the pure helpers:
 * editorEnabling, which turns an EditorState into button states, and qstFileName. The fixture
 * clears the bank tables and logs an instructor in. makeNode writes node 800 with numbered
 * questions, each a body and a variant with a tag and an attribute row, then opens it in a new
 * CQuestFrame. Every dialog or message the code raises must be answered in advance through
 * modal::queueAnswer, in the order it appears. The helpers column, tags, complexities and
 * storedBodies read the stored result back for comparison.
 */
#include "bank/QuestFrame.h"

#include "BankFixture.h"
#include "bank/DocQuest.h"
#include "bank/LayoutDlgs.h"
#include "bank/QuestObject.h"
#include "bank/ViewQuest.h"
#include "data/DataCall.h"
#include "data/Instructor.h"
#include "data/SettingsStore.h"
#include "platform/core/Globals.h"
#include "platform/qt/TextCodec.h"
#include "shell/DialogBase.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"
#include "shell/TcxMsgBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTextDocument>
#include <QTest>
#include <QFileDialog>
#include <QTemporaryDir>
#include "data/Section.h"
#include <QLineEdit>
#include <QSpinBox>

#include <mysql++.h>

using modal::Answer;

// Each row pairs one editor state with the enabling it must produce, compared as one string so a
// failure shows every flag at once.
TEST(EditorEnabling, ButtonsFollowTheNodeTheQuestionsAndTheLogIn)
{
    struct Case {
        const char* what;
        EditorState s;
        // 1014 1017 1023 1024 1019 1032 1037 1015, then the suppress flag used up
        const char* expected;
    };
    // The base has three questions, three combo entries and selected number 2. The file and log-in
    // flags keep EditorState's defaults, which the "unmodified" row shows to be on.
    EditorState base;
    base.lastQuestNum = 3;
    base.comboCount = 3;
    base.selectedNumber = 2;
    // Copies the base and applies one change, so each row differs from the base only in what its
    // lambda sets.
    auto with = [&](auto change) {
        EditorState s = base;
        change(s);
        return s;
    };
    // Worked rows: "unmodified" turns only the save bit off. "suppressed, off" keeps save off
    // though modified and reports the suppress flag used up, while "suppressed, on" leaves save
    // on. A situation node with one entry enables only the first and seventh buttons.
    const Case cases[] = {
        {"no file", with([](EditorState& s) { s.hasFile = false; s.modified = true; }), "00000000 0"},
        {"no questions", with([](EditorState& s) { s.lastQuestNum = 0; s.comboCount = 0; s.modified = true; }), "10000000 0"},
        {"unmodified", base, "11110111 0"},
        {"modified", with([](EditorState& s) { s.modified = true; }), "11111111 0"},
        {"suppressed, off", with([](EditorState& s) { s.modified = true; s.suppressSaveEnable = true; }), "11110111 1"},
        {"suppressed, on", with([](EditorState& s) { s.modified = s.suppressSaveEnable = s.saveEnabledNow = true; }), "11111111 1"},
        {"situation, 1 entry", with([](EditorState& s) { s.situation = true; s.comboCount = 1; s.modified = true; }), "10000010 0"},
        {"situation, 2 entries, page", with([](EditorState& s) { s.situation = true; s.comboCount = 2; s.selectedNumber = 1; s.modified = true; }), "10001010 0"},
        {"situation, 2 entries, question", with([](EditorState& s) { s.situation = true; s.comboCount = 2; s.modified = true; }), "11111111 0"},
        {"logged out", with([](EditorState& s) { s.loggedIn = false; s.modified = true; }), "00000000 0"},
    };
    for (const Case& c : cases) {
        const EditorEnabling e = editorEnabling(c.s);
        std::string got;
        // The order here must match the bit order of the expected strings: eight buttons, a space,
        // then the suppress flag.
        for (bool b : {e.addQuestion, e.addVariant, e.addText, e.addHint, e.save, e.properties, e.deleteQuestion, e.attributes})
            got += b ? '1' : '0';
        got += std::string(" ") + (e.clearSuppress ? '1' : '0');
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The suffix check is exact and case-sensitive, and the name must be longer than the suffix:
// "a.QST" and ".qst" both get another ".qst". Folders in the path are kept.
TEST(QstFileName, TheExtensionIsAddedUnlessTheNameEndsInIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"report", "report.qst"}, {"a.qst", "a.qst"}, {"a.QST", "a.QST.qst"}, {"abcd", "abcd.qst"}, {".qst", ".qst.qst"},
        {"/d/x.qst", "/d/x.qst"}};
    for (const auto& [chosen, name] : cases)
        EXPECT_EQ(qstFileName(chosen), name) << chosen;
}

namespace {

// The section id of every fixture node; the raw SQL in tags and complexities spells it as 800 too.
constexpr int kEditorNode = 800;

// Each test starts with emptied section, help, attribute and ticket tables, speciality 3 for the
// attribute rows, and a logged-in instructor, so only what the test writes is compared.
class QuestEditorTest : public BankDbTest {
protected:
    void SetUp() override
    {
        BankDbTest::SetUp();
        // Rows left by earlier tests would otherwise show up in the tag, complexity and body
        // strings.
        for (const char* table : {"razdel_rec", "file_info", "help_rec", "critical_complexity_rec", "spec_rec", "bilet_rec", "bilet_razdel_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        // The attribute rows in makeNode and the ticket in the delete test refer to speciality 3.
        execStatement("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (3, 's', '')");
        // With the flash flag at 0 the document takes its insert class from the stored class
        // setting, here rich text, as the insert-class test in the item tests shows.
        setKeyInt(0, "nInsertFlashObject");
        storeInsertClassSetting(richTextClassId());
        logInInstructor();
        // Editing needs a logged-in instructor: the "logged out" enabling row turns every button
        // off.
        CInstructor::getInstance().loggedIn = true;
    }
    void TearDown() override
    {
        // The frame goes first, before the base teardown runs.
        frame.reset();
        // Dropped here as well, so a save test that stops early does not leave the trigger
        // refusing help_rec inserts for the tests after it.
        vez::test::TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.help_fail");
        BankDbTest::TearDown();
    }

    // A node of count questions: bodies keyed "1", tags "t<n>", attribute rows complexity n % 3 + 1.
    void makeNode(int count, bool situation = false)
    {
        // numb_vopr holds the question count the section row claims.
        execStatement("INSERT INTO razdel_rec (id, razdel, file, situation, numb_vopr) VALUES (" + std::to_string(kEditorNode) +
                      ", 'node', 'node.qst', " + (situation ? "1" : "0") + ", " + std::to_string(count) + ")");
        CDocQuest doc;
        for (int q = 1; q <= count; ++q) {
            // Kind 0 is the question body, kind 1 its variant. Only bodies get a key and text,
            // here "q<n>", so storedBodies reads q1, q2 and so on.
            CQuestClientItem* body = add(doc, q, 0, 1, {30, -30}, {200, 40});
            body->answerKey = "1";
            auto text = std::make_unique<CRichTextObject>(richTextClassId());
            text->setHtml(QStringLiteral("<p>q%1</p>").arg(q));
            body->setObject(std::move(text));
            CQuestClientItem* variant = add(doc, q, 1, 1, {30, -80}, {100, 30});
            variant->setObject(std::make_unique<CRichTextObject>(richTextClassId()));
            saveHelpTag(kEditorNode, q, "t" + std::to_string(q));
            CCriticalComplexityRec rec;
            rec.razdel_id = kEditorNode;
            rec.quest_num = q;
            rec.spec_id = 3;
            // Worked values: questions 1 to 5 get complexities 2, 3, 1, 2, 3. The shifting tests
            // compare against these after a move.
            rec.complexity = q % 3 + 1;
            rec.flags = kAttrAll;
            saveQuestAttributesRow(rec);
        }
        doc.lastQuestNum = count;
        // The document is written straight to the database and then opened through CInstructor, so
        // the frame reads it back as it would any stored node.
        ASSERT_EQ(doc.saveToDb(kEditorNode), 0);
        ASSERT_EQ(CInstructor::getInstance().openSection(kEditorNode), 0);
        // The frame is built after the section is open, so it opens on node 800.
        frame = std::make_unique<CQuestFrame>();
        form = frame->form();
        form->reloadQuestionList();
        ASSERT_EQ(form->combo()->count(), count);
    }

    // Joins the first column of every row, each followed by one space, so an empty value shows as
    // a double space: tags "t1", "", "t2" read "t1  t2 ".
    static std::string column(const std::string& sql)
    {
        std::string out;
        // Copying by data and length keeps each value whole, whatever bytes it holds.
        for (const mysqlpp::Row& row : dbConnection().query(sql).store())
            out += std::string(row[0].data(), row[0].length()) + " ";
        return out;
    }
    static std::string tags() { return column("SELECT help_tag FROM help_rec WHERE section_id = 800 ORDER BY question_num"); }
    static std::string complexities()
    {
        return column("SELECT CONCAT(quest_num, ':', complexity) FROM critical_complexity_rec WHERE razdel_id = 800 "
                      "AND spec_id = 3 ORDER BY quest_num");
    }
    // The body texts of the stored node, in question order.
    std::string storedBodies()
    {
        // A fresh document read from the database, so the result shows only what a save stored,
        // not the window's copy.
        CDocQuest back;
        back.loadFromDb(kEditorNode, 0, nullptr);
        std::vector<std::pair<int, std::string>> bodies;
        for (const auto& item : back.items())
            if (item->kind == 0) {
                auto* text = dynamic_cast<CRichTextObject*>(item->object());
                bodies.push_back({item->questNum, text ? text->document().toPlainText().toStdString() : "-"});
            }
        // Sorting by question number makes the string independent of the order in which items come
        // back.
        std::sort(bodies.begin(), bodies.end());
        std::string out;
        for (const auto& [q, t] : bodies)
            out += std::to_string(q) + "=" + t + " ";
        return out;
    }
    // A press of a disabled command changes nothing, as the log-out test checks.
    void press(int id) { form->runFormCommand(id); }
    // A new item opens its kind's editor; these are left unchanged.
    static void expectEditors(int count)
    {
        // Each new item opens dialog 7100. Cancel leaves the item's object as it was. One answer
        // must be queued per item created.
        for (int i = 0; i < count; ++i)
            modal::queueAnswer(Answer::result("7100", IDCANCEL));
    }

    // form points into frame and lives only as long as it does; both are set again whenever a test
    // builds a new frame.
    std::unique_ptr<CQuestFrame> frame;
    CQuestFormView* form = nullptr;
};

}  // namespace

// Adding after question 2 inserts a new question 3 and renumbers the old 3 and 4 to 4 and 5,
// carrying their tags and attribute rows.
TEST_F(QuestEditorTest, AddingAQuestionShiftsTheLaterOnesWithTheirTagsAndRows)
{
    makeNode(4);
    // Index 1 is question 2, so the new question becomes number 3.
    form->selectQuestion(1);
    expectEditors(1);
    press(CQuestFormView::kAddQuestion);
    EXPECT_EQ(form->combo()->count(), 5);
    EXPECT_EQ(form->combo()->itemText(4), "005");
    // The new question, at index 2, becomes the current entry.
    EXPECT_EQ(form->combo()->currentIndex(), 2);
    ASSERT_TRUE(frame->document()->IsModified());
    // the new body has no key: the save names it and stores nothing
    modal::queueAnswer(Answer::button(formatLangText(loadLangString(161), 3), IDOK));
    EXPECT_FALSE(form->OnSaveQuestion());
    EXPECT_EQ(tags(), "t1 t2 t3 t4 ");
    // Giving question 3's body a key is enough for the next save to pass.
    for (const auto& item : frame->document()->items())
        if (item->kind == 0 && item->questNum == 3)
            item->answerKey = "1";
    EXPECT_TRUE(form->OnSaveQuestion());
    EXPECT_FALSE(frame->document()->IsModified());
    // The new question 3 has an empty tag, hence the double space; t3 and t4 now belong to
    // questions 4 and 5.
    EXPECT_EQ(tags(), "t1 t2  t3 t4 ");
    // Old questions 3 and 4 keep complexities 1 and 2 under their new numbers 4 and 5; the new
    // question 3 reads 1.
    EXPECT_EQ(complexities(), "1:2 2:3 3:1 4:1 5:2 ");
    EXPECT_EQ(storedBodies(), "1=q1 2=q2 3= 4=q3 5=q4 ");
    // stored in question order, each body before its variant
    std::string order;
    // The window's own document is checked as well: question 3 has a body but no variant, since
    // only its body was created.
    for (const auto& item : frame->document()->items())
        order += std::to_string(item->questNum) + (item->kind == 0 ? "b " : "v ");
    EXPECT_EQ(order, "1b 1v 2b 2v 3b 4b 4v 5b 5v ");
}

// Deleting question 1 renumbers 2 and 3 down with their rows: their complexities 3 and 1 become
// 1:3 and 2:1, and their tags move with them.
TEST_F(QuestEditorTest, DeletingTheFirstQuestionMovesTheOthersDownWithTheirTagsAndRows)
{
    makeNode(3);
    form->selectQuestion(0);
    // Message 338 must be answered Yes before the delete goes ahead.
    modal::queueAnswer(Answer::button(loadLangString(338), IDYES));
    press(1037);
    EXPECT_EQ(form->combo()->count(), 2);
    EXPECT_EQ(form->combo()->itemText(1), "002");
    EXPECT_EQ(form->combo()->currentIndex(), 0);
    // lastQuestNum falls with the delete, before any save.
    EXPECT_EQ(frame->document()->lastQuestNum, 2);
    ASSERT_TRUE(form->OnSaveQuestion());
    EXPECT_EQ(storedBodies(), "1=q2 2=q3 ");
    EXPECT_EQ(tags(), "t2 t3 ");
    EXPECT_EQ(complexities(), "1:3 2:1 ");
}

// Node 800 is put on ticket 1 through bilet_razdel_rec. The press then only shows message 354, and
// the node keeps both questions and stays unmodified.
TEST_F(QuestEditorTest, ADeleteOfASectionTicketsUseIsRefused)
{
    makeNode(2);
    execStatement("INSERT INTO bilet_rec (id, card_name, spec_id) VALUES (1, 'T', 3)");
    execStatement("INSERT INTO bilet_razdel_rec (bilet_id, razdel_id) VALUES (1, 800)");
    modal::queueAnswer(Answer::button(loadLangString(354), IDOK));
    press(1037);
    EXPECT_EQ(frame->document()->lastQuestNum, 2);
    EXPECT_FALSE(frame->document()->IsModified());
}

// Moving question 3 to number 1 shifts questions 1 and 2 up to 2 and 3, with their tags and
// complexities.
TEST_F(QuestEditorTest, RenumberingMovesTheQuestionAndRefusesNumbersOutsideTheList)
{
    makeNode(5);
    // Index 2 is question 3.
    form->selectQuestion(2);
    // Dialog 155, opened by kProperties, gets the new number typed into field 1003 and is
    // confirmed; message 341 then needs Yes.
    modal::queueAnswer(Answer::action("155", [](QDialog& d) {
        static_cast<CDialogBase&>(d).control<QLineEdit>(1003)->setText("1");
        click(d, IDOK);
    }));
    modal::queueAnswer(Answer::button(loadLangString(341), IDYES));
    press(CQuestFormView::kProperties);
    EXPECT_EQ(form->combo()->currentIndex(), 0);
    EXPECT_EQ(form->combo()->count(), 5);
    ASSERT_TRUE(form->OnSaveQuestion());
    EXPECT_EQ(storedBodies(), "1=q3 2=q1 3=q2 4=q4 5=q5 ");
    EXPECT_EQ(tags(), "t3 t1 t2 t4 t5 ");
    // Worked: before, 1:2 2:3 3:1. Question 3 with 1 becomes 1:1, and the old 1 and 2 follow as
    // 2:2 and 3:3.
    EXPECT_EQ(complexities(), "1:1 2:2 3:3 4:2 5:3 ");

    // 0 and 6 lie outside the five questions, and "x" is no number. Each is answered through the
    // first 30 characters of message 342, and the stored bodies stay as after the first move.
    for (const char* number : {"0", "6", "x"}) {
        SCOPED_TRACE(number);
        form->selectQuestion(1);
        modal::queueAnswer(Answer::action("155", [number](QDialog& d) {
            static_cast<CDialogBase&>(d).control<QLineEdit>(1003)->setText(number);
            click(d, IDOK);
        }));
        modal::queueAnswer(Answer::button(loadLangString(341), IDYES));
        modal::queueAnswer(Answer::button(loadLangString(342).left(30), IDOK));
        press(CQuestFormView::kProperties);
        // The refused move leaves the document unmodified.
        EXPECT_FALSE(frame->document()->IsModified()) << "saved";
        EXPECT_EQ(storedBodies(), "1=q3 2=q1 3=q2 4=q4 5=q5 ");
    }
}

// On a situation node, moving question 2 to number 1 gets the same message 342 as an out-of-range
// number, and the stored order stays 1, 2, 3.
TEST_F(QuestEditorTest, TheSituationPageKeepsItsNumber)
{
    makeNode(3, true);
    form->selectQuestion(1);
    modal::queueAnswer(Answer::action("155", [](QDialog& d) {
        static_cast<CDialogBase&>(d).control<QLineEdit>(1003)->setText("1");
        click(d, IDOK);
    }));
    modal::queueAnswer(Answer::button(loadLangString(341), IDYES));
    modal::queueAnswer(Answer::button(loadLangString(342).left(30), IDOK));
    press(CQuestFormView::kProperties);
    EXPECT_EQ(storedBodies(), "1=q1 2=q2 3=q3 ");
}

// Node 800 has a section row but no questions, so control 1017 starts disabled and the first add
// creates question 001.
TEST_F(QuestEditorTest, AnEmptyNodeGetsQuestionOneAndLimitsHold)
{
    execStatement("INSERT INTO razdel_rec (id, razdel, file) VALUES (800, 'empty', 'e.qst')");
    ASSERT_EQ(CInstructor::getInstance().openSection(kEditorNode), 0);
    frame = std::make_unique<CQuestFrame>();
    form = frame->form();
    form->reloadQuestionList();
    EXPECT_FALSE(form->control(1017)->isEnabled());
    // One editor for the first question's body and seven for the items that 1017 adds, each
    // cancelled.
    expectEditors(1 + 7);
    press(CQuestFormView::kAddQuestion);
    ASSERT_EQ(form->combo()->count(), 1);
    EXPECT_EQ(form->combo()->itemText(0), "001");
    EXPECT_TRUE(form->control(1017)->isEnabled());
    // Seven presses reach the limit. The eighth gets only message 177 and adds nothing, so the
    // count stays at 7.
    for (int v = 1; v <= 7; ++v)
        press(1017);
    modal::queueAnswer(Answer::button(loadLangString(177), IDOK));
    press(1017);
    EXPECT_EQ(frame->document()->countMarkedItems(1), 7);
    // 1023 accepts one item, which opens an editor; a second press is answered by message 336.
    expectEditors(1);
    press(1023);
    modal::queueAnswer(Answer::button(loadLangString(336), IDOK));
    press(1023);
}

// CInstructor last opened node 801, yet the save writes this window's node 800. A refusing trigger
// on help_rec makes the whole save fail without changing any table.
TEST_F(QuestEditorTest, TheSaveWritesTheFormsOwnNodeAllOrNothing)
{
    makeNode(2);
    execStatement("INSERT INTO razdel_rec (id, razdel, file, numb_vopr) VALUES (801, 'other', 'o.qst', 9)");
    ASSERT_EQ(CInstructor::getInstance().openSection(801), 0);  // another window opened another node
    expectEditors(1);
    press(CQuestFormView::kAddQuestion);
    // currentItem is the new body; a key lets the save pass the key check.
    frame->document()->currentItem->answerKey = "1";

    // A snapshot of the section counts, tags, complexities and file_info, compared before and
    // after the failed save.
    const auto state = [] {
        return column("SELECT CONCAT(id, ':', numb_vopr) FROM razdel_rec ORDER BY id") + "|" + tags() + "|" +
               complexities() + "|" + column("SELECT last_quest_num FROM file_info");
    };
    const std::string before = state();
    // SIGNAL SQLSTATE '45000' makes every insert into help_rec fail with "refused".
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nCREATE TRIGGER help_fail BEFORE INSERT ON help_rec FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
        "MESSAGE_TEXT = 'refused';\n");
    {
        // Whatever the failure prints to standard error is captured.
        vez::test::CerrCapture err;
        // Message 2304 reports the failed save.
        modal::queueAnswer(Answer::button(loadLangString(2304), IDOK));
        EXPECT_FALSE(form->OnSaveQuestion());
    }
    // The section, tag and attribute writes made before the refused insert did not stay: the state
    // matches the snapshot.
    EXPECT_EQ(state(), before);
    // The document stays modified and save stays enabled, so the user can save again.
    EXPECT_TRUE(frame->document()->IsModified());
    EXPECT_TRUE(form->control(CQuestFormView::kSave)->isEnabled());

    vez::test::TestServer::instance().adminSql("DROP TRIGGER IF EXISTS vezdm_db.help_fail");
    EXPECT_TRUE(form->OnSaveQuestion());
    // Node 800 now counts 3 questions, while 801 keeps its 9.
    EXPECT_EQ(column("SELECT CONCAT(id, ':', numb_vopr) FROM razdel_rec ORDER BY id"), "800:3 801:9 ");
    EXPECT_EQ(tags(), "t1  t2 ");  // the new question came after question 1
}

// Logging the instructor out disables add and 1037 at once, and a later press of add leaves the
// question count at 2.
TEST_F(QuestEditorTest, ALogOutDisablesEditing)
{
    makeNode(2);
    EXPECT_TRUE(form->control(CQuestFormView::kAddQuestion)->isEnabled());
    VEZAdmin::getInstance().logoutInstructor();
    EXPECT_FALSE(form->control(CQuestFormView::kAddQuestion)->isEnabled());
    EXPECT_FALSE(form->control(1037)->isEnabled());
    press(CQuestFormView::kAddQuestion);
    EXPECT_EQ(frame->document()->lastQuestNum, 2);
}

// Selecting question 2 fills tag field 1246 with "t2" without marking the document modified. A
// typed "x" does mark it, and the save stores "t2x".
TEST_F(QuestEditorTest, TypingAHelpTagModifiesShowingDoesNot)
{
    makeNode(2);
    form->selectQuestion(1);
    auto* edit = static_cast<QLineEdit*>(form->control(1246));
    EXPECT_EQ(edit->text(), "t2");
    EXPECT_FALSE(frame->document()->IsModified());
    // The field gets focus and key clicks, as a user's typing would.
    edit->setFocus();
    QTest::keyClicks(edit, "x");
    EXPECT_TRUE(frame->document()->IsModified());
    ASSERT_TRUE(form->OnSaveQuestion());
    EXPECT_EQ(tags(), "t1 t2x ");
}

TEST_F(QuestEditorTest, CopyingAddsTheQuestionsTheSourceHasAndNamesTheOthers)
{
    // source node 810: questions 1 and 3 only, though it counts 3
    execStatement("INSERT INTO razdel_rec (id, razdel, file, numb_vopr) VALUES (810, 'src', 's.qst', 3)");
    {
        // Source node 810 is saved with bodies for questions 1 and 3 only, so question 2 is
        // missing, though lastQuestNum says 3.
        CDocQuest src;
        for (int q : {1, 3}) {
            CQuestClientItem* body = add(src, q, 0, 0, {30, -30}, {200, 40});
            body->answerKey = "1";
            auto text = std::make_unique<CRichTextObject>(richTextClassId());
            text->setHtml(QStringLiteral("<p>s%1</p>").arg(q));
            body->setObject(std::move(text));
        }
        src.lastQuestNum = 3;
        ASSERT_EQ(src.saveToDb(810), 0);
    }
    // makeNode runs after the source save, so the frame opens on node 800.
    makeNode(1);
    // Message 2305 names the missing question 2.
    modal::queueAnswer(Answer::button(formatLangText(loadLangString(2305), QStringLiteral("2")), IDOK));
    // The range 1..5 is cut to 1..3. Questions 1 and 3 are appended as 2 and 3, giving three
    // questions with the last copied one selected.
    form->copyQuestionsFrom(810, 1, 5);  // the last is cut to the source's count
    EXPECT_EQ(frame->document()->lastQuestNum, 3);
    EXPECT_EQ(form->combo()->count(), 3);
    EXPECT_EQ(form->combo()->currentIndex(), 2);
    // One help tag per question, the copied ones included.
    EXPECT_EQ(form->helpTags().size(), 3u);

    // the attributes dialog writes by number: it asks to save the new numbers first
    modal::queueAnswer(Answer::button(loadLangString(2306).left(30), IDYES));
    modal::queueAnswer(Answer::result("396", IDCANCEL));
    press(CQuestFormView::kAttributes);
    EXPECT_FALSE(frame->document()->IsModified());
    // The copies are stored after question 1 as 2 and 3, with the source's texts.
    EXPECT_EQ(storedBodies(), "1=q1 2=s1 3=s3 ");
    modal::queueAnswer(Answer::result("396", IDCANCEL));  // nothing to save now: straight to the dialog
    press(CQuestFormView::kAttributes);
}

// "Взять из раздела..." that can copy nothing says why: its default code names no section, or the
// numbers name none of the source's questions. The node stays as it was.
TEST_F(QuestEditorTest, TakingFromASectionThatGivesNothingSaysWhy)
{
    // Source 810 counts 2 questions and has none stored.
    execStatement("INSERT INTO razdel_rec (id, razdel, file, numb_vopr) VALUES (810, 'src', 's.qst', 2)");
    makeNode(1);
    // Worked cases: the dialog as it opens names section 0, and code 811 has no section row. The
    // ranges 3..5 and 2..1 both fail against a count of 2, and message 3163 reports the name,
    // count, first and last.
    const struct {
        const char *code, *first, *last;
        QString said;
    } cases[] = {
        {nullptr, nullptr, nullptr, formatLangText(loadLangString(3162), 0)},  // the dialog as it opens
        {"811", "1", "2", formatLangText(loadLangString(3162), 811)},
        {"810", "3", "5", formatLangText(loadLangString(3163), QStringLiteral("src"), 2, 3, 5)},
        {"810", "2", "1", formatLangText(loadLangString(3163), QStringLiteral("src"), 2, 2, 1)},
    };
    for (const auto& c : cases) {
        // Dialog 389 is opened by button 1254. With a null code, the fields are left as the dialog
        // fills them.
        modal::queueAnswer(Answer::action("389", [&c](QDialog& d) {
            auto& dlg = static_cast<CDialogBase&>(d);
            if (c.code) {
                dlg.control<QLineEdit>(1255)->setText(c.code);
                dlg.control<QLineEdit>(1256)->setText(c.first);
                dlg.control<QLineEdit>(1257)->setText(c.last);
            }
            // Control 1 confirms the dialog.
            dlg.control<QAbstractButton>(1)->click();
        }));
        modal::queueAnswer(Answer::button(c.said, IDOK));
        qobject_cast<QAbstractButton*>(form->control(1254))->click();
        // Both answers were used, so the dialog and the exact message both appeared.
        EXPECT_EQ(modal::queuedAnswers(), 0) << c.said.toStdString();
        EXPECT_EQ(frame->document()->lastQuestNum, 1);
        EXPECT_FALSE(frame->document()->IsModified());
    }
}

// Nodes 802 and 803 are children of 800. The pass visits all three once, in loadSectionList order,
// and comes back to node 800.
TEST_F(QuestEditorTest, TheReviewPassShowsEveryNodeOnceAndLeavesTheWindowsOwn)
{
    execStatement("INSERT INTO razdel_rec (id, razdel, file, id_parent) VALUES (802, 'b', 'b.qst', 800), "
                  "(803, 'c', 'c.qst', 800)");
    makeNode(2);
    // reviewInterval is a static setting. 1 lets the pass step through nodes quickly, and 500 is
    // restored below.
    CQuestFormView::reviewInterval() = 1;
    // the question says what the pass does and what No does: nothing
    modal::queueAnswer(Answer::action(loadLangString(343), [](QDialog& d) {
        const QString text = static_cast<CTcxMsgBox&>(d).text();
        EXPECT_TRUE(text.contains(QStringLiteral("первый вопрос каждого раздела"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("«Нет» — остаться в этом разделе"))) << text.toStdString();
        d.done(IDNO);
    }));
    press(1203);
    EXPECT_FALSE(form->reviewing());
    EXPECT_TRUE(form->reviewedNodes().empty());
    EXPECT_TRUE(form->control(CQuestFormView::kAddQuestion)->isEnabled());
    modal::queueAnswer(Answer::button(loadLangString(343), IDYES));
    // While the pass runs, editing is off.
    press(1203);
    EXPECT_TRUE(form->reviewing());
    EXPECT_FALSE(form->control(CQuestFormView::kAddQuestion)->isEnabled());
    // Waits up to 60 s, with events running, for the pass to end.
    QTest::qWaitFor([&] { return !form->reviewing(); }, 60000);
    // Restored before the assert, so a pass that never ends does not leave later tests at 1.
    CQuestFormView::reviewInterval() = 500;
    ASSERT_FALSE(form->reviewing());
    std::vector<int> expected;
    std::vector<CRazdelRec> all;
    // The expected order is the section list loaded with argument 1; its three ids must equal the
    // visited ones.
    loadSectionList(1, all);
    for (const CRazdelRec& r : all)
        expected.push_back(r.id);
    EXPECT_EQ(form->reviewedNodes(), expected);
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(form->combo()->count(), 2) << "the window's own node is back";
    expectEditors(1);
    press(CQuestFormView::kAddQuestion);
    frame->document()->currentItem->answerKey = "1";
    ASSERT_TRUE(form->OnSaveQuestion());
    // Only node 800 gets the new count 3. The visited nodes 802 and 803 keep 0, so the pass wrote
    // nothing to them.
    EXPECT_EQ(column("SELECT CONCAT(razdel_id, ':', last_quest_num) FROM file_info ORDER BY razdel_id"),
              "800:3 802:0 803:0 ");
}

// The chosen name "copy" is saved as copy.qst, as qstFileName makes it, and the file reopens with
// 2 questions.
TEST_F(QuestEditorTest, TheQstFileIsWrittenUnderItsNameAndReopens)
{
    makeNode(2);
    QTemporaryDir dir;
    const QString chosen = dir.filePath("copy");
    // Dialog "file" is the file chooser; the name is selected and accepted.
    modal::queueAnswer(Answer::action("file", [chosen](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(chosen);
        d.accept();
    }));
    press(1253);
    CDocQuest back;
    ASSERT_TRUE(back.openQstFile((chosen + ".qst").toStdString()));
    EXPECT_EQ(back.lastQuestNum, 2);

    // A path inside a folder that does not exist.
    const QString blocked = dir.filePath("missing/x.qst");
    // typed into the name box: a folder that does not exist cannot be browsed to
    modal::queueAnswer(Answer::action("file", [blocked](QDialog& d) {
        // fileNameEdit is the name field of Qt's own file dialog; the test fails if the chooser
        // has none.
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(blocked);
        d.accept();
    }));
    // Message 2307 names the path as typed.
    modal::queueAnswer(Answer::button(formatLangText(loadLangString(2307), blocked), IDOK));
    press(1253);
}

// Leaving the node is checked before a section list opens. A body with no key is refused, Cancel
// keeps the changes, and No discards them before dialog 157 opens.
TEST_F(QuestEditorTest, SectionListsOpenAfterTheLeaveCheck)
{
    makeNode(2);
    expectEditors(1);
    press(CQuestFormView::kAddQuestion);  // a body without key but also without variants
    frame->document()->findFirstItem(1);
    frame->document()->currentItem->answerKey.clear();
    // Message 142 refuses command 32877, and nothing opens.
    modal::queueAnswer(Answer::button(loadLangString(142), IDOK));  // variants and no key: refused
    form->runFormCommand(32877);

    frame->document()->currentItem->answerKey = "1";
    // Message 325 asks about the unsaved changes; Cancel stays on the node with them.
    modal::queueAnswer(Answer::button(loadLangString(325), IDCANCEL));
    form->runFormCommand(32800);
    EXPECT_TRUE(frame->document()->IsModified());

    // No leaves without saving: the document is clean, and storage still holds only q1 and q2.
    modal::queueAnswer(Answer::button(loadLangString(325), IDNO));
    modal::queueAnswer(Answer::action("157", [](QDialog& d) { d.done(IDCANCEL); }));
    form->runFormCommand(32867);
    EXPECT_FALSE(frame->document()->IsModified());
    EXPECT_EQ(storedBodies(), "1=q1 2=q2 ") << "No stores nothing";
}

// Command 32839 opens dialog 227, whose spin 1112 shows 30. Command 32799 opens dialog 250, after
// which the insert class is read again from the settings. Command 1 is not handled.
TEST_F(QuestEditorTest, FrameCommandsOpenTheLayoutAndInsertClassDialogs)
{
    makeNode(1);
    modal::queueAnswer(Answer::action("227", [](QDialog& d) {
        EXPECT_EQ(static_cast<CDialogBase&>(d).control<QSpinBox>(1112)->value(), 30);
        d.done(IDCANCEL);
    }));
    EXPECT_TRUE(frame->onCommand(32839));
    modal::queueAnswer(Answer::result("250", IDCANCEL));
    EXPECT_TRUE(frame->onCommand(32799));
    EXPECT_EQ(frame->document()->insertClsid, richTextClassId()) << "read again from the settings";
    EXPECT_FALSE(frame->onCommand(1));
}

// "Показать справку" while the training centre has no study book: the box names the study book and
// says that its file is not there, not that some help file cannot be opened.
TEST_F(QuestEditorTest, ShowingHelpWithoutTheStudyBookSaysTheBookIsNotThere)
{
    // The study book path points into an empty temporary folder, so the file does not exist.
    QTemporaryDir dir;
    const std::string book = dir.path().toStdString() + "/studybook.chm";
    appGlobals().studybookFile = book;
    makeNode(1);
    form->selectQuestion(0);
    // Button 1248 must exist and be enabled for question 1.
    auto* show = qobject_cast<QAbstractButton*>(form->control(1248));
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(show->isEnabled());
    const QString said = formatLangText(loadLangString(3260), QString::fromStdString(book));
    // The two messages must differ, or the check could not tell which one was shown.
    ASSERT_NE(said, formatLangText(loadLangString(901), QString::fromStdString(book)));
    modal::queueAnswer(Answer::button(said, IDOK));
    QTest::mouseClick(show, Qt::LeftButton);
    // An empty queue means the box with message 3260 appeared.
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the box said " << said.toStdString();
    // No help window is left open.
    EXPECT_TRUE(CHelpWindow::openWindows().isEmpty());
}
