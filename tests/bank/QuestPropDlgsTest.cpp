/*
 * Checks the answer-key rules and the bank's question dialogs. The key check and the keystroke
 * filter are tested as plain functions. The question-properties key field, the copy-range dialog
 * and the critical/complexity attributes dialog are tested against the test database. Each dialog
 * test queues answers with modal::queueAnswer before DoModal or before the step that raises a
 * message box: an action answer runs its lambda once the keyed dialog is up, and a button answer,
 * keyed by the message text, picks that box's button. queuedAnswers() dropping to zero shows a box
 * was raised. Before each test, the fixture clears the attribute and speciality tables and resets
 * the remembered choice, so openings within one test share that memory but separate tests do not.
 */
#include "bank/QuestPropDlgs.h"

#include "BankFixture.h"
#include "data/DataCall.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <mysql++.h>

using modal::Answer;

// Each row holds a key, a variant count and the expected verdict. Leading and trailing separators
// pass (",1,2,", "+"). Mixing "," with "+", doubled separators, a repeated number, a number above
// the count, and a non-empty key with zero variants all fail.
TEST(AnswerKey, ValidKeysAreDistinctNumbersUpToTheCountWithOneKindOfSeparator)
{
    struct Case {
        const char* key;
        int count;
        bool valid;
    };
    const Case cases[] = {
        {"1+3", 4, true},   {"2,1,4", 4, true}, {"", 4, true},     {"1,+2", 4, false}, {"1,,2", 4, false},
        {"1,5", 4, false},  {"3,3", 4, false},  {",1,2,", 4, true}, {"1++2", 4, false}, {"4", 3, false},
        {"12", 7, false},   {"7+6+5", 7, true}, {"1,2", 0, false},  {",,", 4, false},   {"+", 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAnswerKeyValid(c.key, c.count), c.valid) << c.key << " of " << c.count;
}

// filterAnswerKey returns the characters it keeps and reports how many it dropped. For "x0y9,2"
// with 7 variants, x, 0, y and 9 go (0 and 9 name no variant), leaving ",2" and removed 4. It does
// not judge separators, so "1+2,3" with 9 variants passes whole.
TEST(AnswerKey, TypingKeepsSeparatorsAndTheAllowedDigitsOnly)
{
    struct Case {
        const char* typed;
        int count;
        const char* kept;
        int removed;
    };
    const Case cases[] = {
        {"1,8", 3, "1,", 1},   {"1a", 3, "1", 1},     {"x0y9,2", 7, ",2", 4},
        {"1+2,3", 9, "1+2,3", 0}, {"12345678", 4, "1234", 4}, {"", 4, "", 0},
    };
    for (const Case& c : cases) {
        // Since no case expects -1, starting there makes the check fail if the filter leaves the
        // count unset.
        int removed = -1;
        EXPECT_EQ(filterAnswerKey(c.typed, c.count, removed), c.kept) << c.typed;
        EXPECT_EQ(removed, c.removed) << c.typed;
    }
}

namespace {

class QuestPropDlgsTest : public BankDbTest {
protected:
    void SetUp() override
    {
        BankDbTest::SetUp();
        // The remembered speciality and scope outlive one dialog, so each test resets them to
        // start again from the first speciality.
        criticalComplexityMemory().reset();
        execStatement("DELETE FROM critical_complexity_rec");
        // Codes 4, 7 and 9 put "Электрик" at combo index 0 and "Эл" at index 1, as the tests below
        // expect. fromQString turns each UTF-8 name into the std::string the statement is built
        // from.
        execStatement("DELETE FROM spec_rec");
        // "Эл", a prefix of the first speciality's name, comes second
        for (auto [kod, name] : {std::pair{4, "Электрик"}, {7, "Эл"}, {9, "Машинист"}})
            execStatement("INSERT INTO spec_rec (kod, speciality) VALUES (" + std::to_string(kod) + ", '" +
                          fromQString(QString::fromUtf8(name)) + "')");
    }
    void TearDown() override
    {
        criticalComplexityMemory().reset();
        // The refuse_attr trigger is dropped here, not in the test that creates it, so it goes
        // even when that test fails midway and later inserts into critical_complexity_rec are not
        // refused.
        vez::test::TestServer::instance().adminSql("USE vezdm_db;\nDROP TRIGGER IF EXISTS refuse_attr;\n");
        BankDbTest::TearDown();
    }

    // Counts attribute rows matching a raw SQL condition; rows("1") counts the whole table.
    static int rows(const std::string& where)
    {
        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT COUNT(*) FROM critical_complexity_rec WHERE " + where).store();
        return static_cast<int>(r[0][0]);
    }
    // Returns "complexity,is_critical" of the row for section 50, the given question and the
    // speciality code, or "none" when there is no such row. For example, "3,1" is complexity 3
    // with is_critical set.
    static std::string stored(int quest, int spec)
    {
        mysqlpp::StoreQueryResult r = dbConnection()
                                          .query("SELECT complexity, is_critical FROM critical_complexity_rec "
                                                 "WHERE razdel_id = 50 AND quest_num = " +
                                                 std::to_string(quest) + " AND spec_id = " + std::to_string(spec))
                                          .store();
        return r.empty() ? "none" : std::string(r[0][0].c_str()) + "," + r[0][1].c_str();
    }
    // These helpers reach controls by numeric id through CDialogBase; 1011 is the speciality combo
    // box.
    static void press(QDialog& d, int id) { static_cast<CDialogBase&>(d).control<QAbstractButton>(id)->click(); }
    static QComboBox* combo(QDialog& d) { return static_cast<CDialogBase&>(d).control<QComboBox>(1011); }
    static bool checked(QDialog& d, int id) { return static_cast<CDialogBase&>(d).control<QAbstractButton>(id)->isChecked(); }

    // Opens the attributes dialog for section 50 and runs act inside its modal loop through the
    // answer keyed "396". It returns the dialog's DoModal result.
    static int openAttributes(int quest, int count, std::function<void(QDialog&)> act)
    {
        CCriticalComplexityDlg dialog;
        dialog.sectionId = 50;
        dialog.questNum = quest;
        dialog.questCount = count;
        modal::queueAnswer(Answer::action("396", std::move(act)));
        return dialog.DoModal();
    }
};

}  // namespace

// The key "3,3" repeats a number. OK raises a box whose text starts like language string 140 and
// leaves the dialog open. Button 1015 then takes the key without the check, so DoModal still
// returns IDOK with "3,3".
TEST_F(QuestPropDlgsTest, OkRefusesABadKeyWithABoxAndTheUncheckedButtonTakesIt)
{
    CAboutQuest dialog;
    dialog.questNumber = "3";
    dialog.variantCount = "4";
    dialog.key = "1,2";
    modal::queueAnswer(Answer::action("155", [](QDialog& d) {
        auto* key = static_cast<CDialogBase&>(d).control<QLineEdit>(1005);
        // The key field, 1005, holds the focus as the dialog opens.
        EXPECT_EQ(d.focusWidget(), key);
        key->setText("3,3");
        modal::queueAnswer(Answer::button(loadLangString(140).left(20), IDOK));
        press(d, 1);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays";
        press(d, 1015);
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.key, "3,3");
    EXPECT_EQ(dialog.questNumber, "3");
}

// initDialog builds the controls without a modal loop, so keystrokes reach the field directly.
// With three variants, an 8 is dropped with the box formatted from string 3167, a letter is
// dropped silently, and a paste of "ab9" at position 0 loses all three characters while the caret
// stays at 0.
TEST_F(QuestPropDlgsTest, TypingAndPastingDropWhatNoKeyMayHold)
{
    CAboutQuest dialog;
    dialog.variantCount = "3";
    ASSERT_TRUE(dialog.initDialog());
    auto* key = dialog.control<QLineEdit>(1005);
    const QString noVariant = formatLangText(loadLangString(3167), 3);
    key->setFocus();
    modal::queueAnswer(Answer::button(noVariant, IDOK));
    QTest::keyClicks(key, "1,8");
    EXPECT_EQ(key->text(), "1,");
    // No answer left means the box for the dropped 8 was raised and answered.
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the 8 is said";
    QTest::keyClicks(key, "z2");  // a letter goes without a word
    EXPECT_EQ(key->text(), "1,2");
    EXPECT_EQ(key->cursorPosition(), 3);
    key->setCursorPosition(0);
    modal::queueAnswer(Answer::button(noVariant, IDOK));
    key->insert("ab9");  // a paste: every disallowed character goes, the caret stays before the kept text
    EXPECT_EQ(key->text(), "1,2");
    EXPECT_EQ(key->cursorPosition(), 0);
}

// A number that names no variant is refused with a word, whether typed or pasted, and OK keeps the
// key as it was rather than one with the number dropped unseen.
TEST_F(QuestPropDlgsTest, ANumberThatNamesNoVariantIsSaidAndTheKeyStays)
{
    const QString three = formatLangText(loadLangString(3167), 3);
    // With 7 variants, typing "18" keeps the 1 and drops the 8 with a box. With 0 variants, the
    // box text is string 3168 rather than the counted form of 3167.
    const struct {
        const char *variants, *before, *typed, *kept;
        QString said;
    } cases[] = {
        {"3", "2", "9", "2", three},
        {"3", "", "9", "", three},
        {"3", "1", "+0", "1+", three},
        {"7", "", "18", "1", formatLangText(loadLangString(3167), 7)},  // no variant 18: the 8 goes
        {"0", "", "1", "", loadLangString(3168)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variants) + " / " + c.typed);
        CAboutQuest dialog;
        dialog.variantCount = c.variants;
        dialog.key = c.before;
        modal::queueAnswer(Answer::action("155", [&c](QDialog& d) {
            auto* key = static_cast<CDialogBase&>(d).control<QLineEdit>(1005);
            // end(false) moves the caret past the key without selecting, so typing adds to the key
            // instead of replacing the selection the field opens with.
            key->end(false);
            modal::queueAnswer(Answer::button(c.said, IDOK));
            QTest::keyClicks(key, c.typed);
            EXPECT_EQ(modal::queuedAnswers(), 0);
            // OK refuses an empty key only while the question has variants; with "0" variants it
            // is accepted at once.
            if (QString::fromLatin1(c.kept).isEmpty() && QString::fromLatin1(c.variants) != "0") {
                // no right variant: OK says so, the unchecked button takes it
                modal::queueAnswer(Answer::button(loadLangString(142), IDOK));
                press(d, 1);
                EXPECT_TRUE(d.isVisible());
                press(d, 1015);
                return;
            }
            press(d, 1);
        }));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.key, QString::fromLatin1(c.kept));
    }
}

// The key field opens with its key selected: what is typed goes over it. A refused number leaves
// the key as it was (it emptied the field, and OK took the empty key), and OK refuses a key that
// names no variant, naming the field, while the question has variants.
TEST_F(QuestPropDlgsTest, TypingOverTheSelectedKeyNeverLosesIt)
{
    const QString noVariant = formatLangText(loadLangString(3167), 5);
    const QString noKey = formatLangText(loadLangString(3002), QString::fromUtf8("Ключ ответа"), loadLangString(142));
    const struct {
        const char* typed;  // over the selected key, as the field opens
        bool said;          // a number that names no variant
    } cases[] = {{"9", true}, {"0", true}, {"x", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CAboutQuest dialog;
        dialog.questNumber = "2";
        dialog.variantCount = "5";
        dialog.key = "4";
        modal::queueAnswer(Answer::action("155", [&](QDialog& d) {
            auto* key = static_cast<CDialogBase&>(d).control<QLineEdit>(1005);
            EXPECT_EQ(key->selectedText(), "4") << "the key is selected as the field opens";
            if (c.said)
                modal::queueAnswer(Answer::button(noVariant, IDOK));
            QTest::keyClicks(key, c.typed);
            EXPECT_EQ(modal::queuedAnswers(), 0);
            // Neither a refused digit nor a dropped letter replaces the selected "4".
            EXPECT_EQ(key->text(), "4");
            EXPECT_EQ(key->selectedText(), "4") << "the key stays as it was, selected";
            QTest::keyClick(key, Qt::Key_Enter);
        }));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.key, "4");
    }

    CAboutQuest dialog;
    dialog.variantCount = "5";
    dialog.key = "4";
    // Delete removes the whole selected key. An empty key, and then "+", are each refused on Enter
    // with the focus back on the field. "2+5" typed after the "+" gives "+2+5", which passes
    // because a leading separator is allowed.
    modal::queueAnswer(Answer::action("155", [&](QDialog& d) {
        auto* key = static_cast<CDialogBase&>(d).control<QLineEdit>(1005);
        QTest::keyClick(key, Qt::Key_Delete);
        EXPECT_EQ(key->text(), "");
        for (const char* typed : {"", "+"}) {
            QTest::keyClicks(key, typed);
            modal::queueAnswer(Answer::button(noKey, IDOK));
            QTest::keyClick(key, Qt::Key_Enter);
            EXPECT_TRUE(d.isVisible()) << "OK took a key that names no variant: " << typed;
            EXPECT_EQ(d.focusWidget(), key);
        }
        QTest::keyClicks(key, "2+5");
        QTest::keyClick(key, Qt::Key_Enter);
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.key, "+2+5");
}

// Fields 1255, 1256 and 1257 take the source section, the first question and the last question. A
// last question of 256, or of "x", raises the box matched by the "255" answer and keeps the dialog
// open. Then 3 is accepted into sourceSectionId, firstQuestion and lastQuestion.
TEST_F(QuestPropDlgsTest, CopyRangeOutsideItsBoundsIsSaidAndTheDialogStays)
{
    CQuestFromSectionSlctDlg dialog;
    modal::queueAnswer(Answer::action("389", [](QDialog& d) {
        auto& dlg = static_cast<CDialogBase&>(d);
        dlg.control<QLineEdit>(1255)->setText("17");
        dlg.control<QLineEdit>(1256)->setText("1");
        dlg.control<QLineEdit>(1257)->setText("256");
        modal::queueAnswer(Answer::button("255", IDOK));
        press(d, 1);
        EXPECT_TRUE(d.isVisible());
        dlg.control<QLineEdit>(1257)->setText("x");
        modal::queueAnswer(Answer::button("255", IDOK));
        press(d, 1);
        dlg.control<QLineEdit>(1257)->setText("3");
        press(d, 1);
    }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.sourceSectionId, 17);
    EXPECT_EQ(dialog.firstQuestion, 1);
    EXPECT_EQ(dialog.lastQuestion, 3);
}

// The first opening has no remembered speciality, so the combo starts at "Электрик" (code 4) with
// 1031 and 1169 checked. Pressing 1021 and 1022 then OK stores "3,1" as the table's only row,
// under code 4 and none under code 0.
TEST_F(QuestPropDlgsTest, FirstOpeningStoresForTheFirstSpecialityAndNamesPickExactly)
{
    EXPECT_EQ(openAttributes(2, 5, [](QDialog& d) {
                  EXPECT_EQ(combo(d)->currentText(), QString::fromUtf8("Электрик"));
                  EXPECT_TRUE(checked(d, 1031));
                  EXPECT_TRUE(checked(d, 1169));
                  press(d, 1021);
                  press(d, 1022);
                  press(d, 1);
              }),
              IDOK);
    EXPECT_EQ(stored(2, 4), "3,1");
    EXPECT_EQ(rows("spec_id = 0"), 0);
    EXPECT_EQ(rows("1"), 1);

    // "Эл" is a prefix of "Электрик": choosing it selects it, not the longer name
    EXPECT_EQ(openAttributes(2, 5, [](QDialog& d) {
                  EXPECT_TRUE(checked(d, 1021)) << "the stored attributes of the remembered speciality";
                  EXPECT_TRUE(checked(d, 1022));
                  combo(d)->setCurrentIndex(1);
                  // setCurrentIndex does not emit activated, which Qt sends only for a user's
                  // choice, so the signal is emitted here to run the dialog's handling of a pick.
                  emit combo(d)->activated(1);
                  EXPECT_TRUE(checked(d, 1031)) << "nothing stored for it yet";
                  press(d, 1020);
                  press(d, 1);
              }),
              IDOK);
    EXPECT_EQ(stored(2, 7), "2,0");
    EXPECT_EQ(openAttributes(2, 5, [](QDialog& d) {
                  EXPECT_EQ(combo(d)->currentIndex(), 1);
                  EXPECT_EQ(combo(d)->currentText(), QString::fromUtf8("Эл"));
                  EXPECT_TRUE(checked(d, 1020));
                  press(d, 2);
              }),
              IDCANCEL);
    // The name chosen before the cancel stays remembered, compared as the converted std::string.
    EXPECT_EQ(criticalComplexityMemory().specialityName, fromQString(QString::fromUtf8("Эл")));
}

// A remembered name that is no longer among the specialities falls back to index 0. Button 1241
// stores the attributes at once, so the row for code 4 outlives the cancel, and no row is written
// under code 0.
TEST_F(QuestPropDlgsTest, ARemovedSpecialityFallsBackToTheFirstBeforeTheCodeIsLookedUp)
{
    criticalComplexityMemory().specialityName = "gone";
    EXPECT_EQ(openAttributes(1, 1, [](QDialog& d) {
                  EXPECT_EQ(combo(d)->currentIndex(), 0);
                  press(d, 1241);
                  press(d, 2);
              }),
              IDCANCEL);
    EXPECT_EQ(stored(1, 4), "1,0") << "apply stored before cancel";
    EXPECT_EQ(rows("spec_id = 0"), 0);
}

// With 1006 pressed, the choice is written for every question up to questCount, giving 12 rows
// under code 4. The second opening finds 1006 still checked. Then 1009 disables the combo and
// writes for all three specialities, and pressing 1006 again limits the write to question 3. Both
// scope flags stay remembered.
TEST_F(QuestPropDlgsTest, EveryQuestionAndEverySpecialityAreKeptAcrossOpenings)
{
    EXPECT_EQ(openAttributes(3, 12, [](QDialog& d) {
                  press(d, 1006);
                  press(d, 1020);
                  press(d, 1);
              }),
              IDOK);
    EXPECT_EQ(rows("spec_id = 4"), 12);
    EXPECT_EQ(rows("1"), 12);
    EXPECT_EQ(stored(12, 4), "2,0");

    EXPECT_EQ(openAttributes(3, 12, [](QDialog& d) {
                  EXPECT_TRUE(checked(d, 1006)) << "kept from the last opening";
                  EXPECT_TRUE(combo(d)->isEnabled());
                  press(d, 1009);
                  EXPECT_FALSE(combo(d)->isEnabled());
                  press(d, 1006);  // this question only
                  press(d, 1169);
                  press(d, 1);
              }),
              IDOK);
    // Three rows, not four, show that question 3's earlier row for code 4 is replaced, not added
    // to.
    EXPECT_EQ(rows("quest_num = 3"), 3) << "one row per speciality";
    EXPECT_EQ(stored(3, 9), "2,0");
    EXPECT_TRUE(criticalComplexityMemory().allSpecialities);
    EXPECT_FALSE(criticalComplexityMemory().allQuestions);
}

// The trigger makes every insert into critical_complexity_rec fail with SQLSTATE 45000. OK then
// raises a box starting like string 2302, the dialog stays, and no row is stored.
TEST_F(QuestPropDlgsTest, AFailedStoreIsSaidAndTheDialogStays)
{
    vez::test::TestServer::instance().adminSql(
        "USE vezdm_db;\nDELIMITER //\nCREATE TRIGGER refuse_attr BEFORE INSERT ON critical_complexity_rec FOR EACH "
        "ROW BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END//\nDELIMITER ;\n");
    vez::test::CerrCapture err;
    EXPECT_EQ(openAttributes(1, 1, [](QDialog& d) {
                  modal::queueAnswer(Answer::button(loadLangString(2302).left(20), IDOK));
                  press(d, 1);
                  EXPECT_TRUE(d.isVisible());
                  press(d, 2);
              }),
              IDCANCEL);
    EXPECT_EQ(rows("1"), 0);
}
