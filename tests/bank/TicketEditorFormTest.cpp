/*
 * Drives the real ticket form (CAddBltFormView) against the fixture's database. Each test checks
 * sections, clicks the selector and control radios, types into the list, count, time and name
 * boxes, and calls saveBilet. It then reads the stored selectors, the edit state and the
 * bilet_rec, bilet_razdel_rec and rand_info rows back through SQL. Message boxes are answered
 * ahead of time with modal::queueAnswer, matched by their text, so a refusal test also shows which
 * text was displayed. Text ids come from the loaded language library, and cp1251 helpers convert
 * between stored names and the Qt form.
 */
#include "TicketEditorFixture.h"

#include "data/DataCall.h"
#include "platform/qt/TextCodec.h"
#include "shell/LangLibrary.h"
#include "support/Cp1251Text.h"
#include "support_qt/TypedEntry.h"

#include <QTest>

using modal::Answer;

namespace {

TEST_F(TicketEditorTest, ListBoxStoresTheNormalisedListAndFallsBackOnABadNumber)
{
    // Checking a section stores "*" for it until a radio or box says otherwise.
    check("A");
    EXPECT_EQ(selector("A"), "*");
    click(CAddBltFormView::kList);
    // Typing fires the edit notice on each keystroke. The final selector is the normalised list,
    // and the form's total counts its four entries.
    type(CAddBltFormView::kListBox, QStringLiteral("3 5;7!9"));
    EXPECT_EQ(selector("A"), "3,5,7,9,");
    EXPECT_EQ(form->questionTotal(), 4);

    // The answer is queued before typing because the refusal box opens during the edit notice. 12
    // exceeds A's 9, so the box is cut back to "3,".
    modal::queueAnswer(Answer::button(loadLangString(361), IDOK));
    type(CAddBltFormView::kListBox, QStringLiteral("3,12"));
    EXPECT_EQ(text(CAddBltFormView::kListBox), QStringLiteral("3,"));
    EXPECT_EQ(selector("A"), "3,");

    // An empty box stores an empty selector and shows no box.
    type(CAddBltFormView::kListBox, QString());
    EXPECT_EQ(selector("A"), "");

    // A valid "2" first, so each refused text can be seen leaving "2," in place.
    type(CAddBltFormView::kListBox, QStringLiteral("2"));
    for (const char* bad : {"0", "x"}) {
        modal::queueAnswer(Answer::button(loadLangString(361), IDOK));
        type(CAddBltFormView::kListBox, QString::fromUtf8(bad));
        EXPECT_EQ(selector("A"), "2,") << bad;
    }
}

TEST_F(TicketEditorTest, CountBoxStoresOnlyWithinTheSectionsLargestCount)
{
    check("A");
    click(CAddBltFormView::kCount);
    // Choosing the count radio alone leaves A's "*" until a number is typed.
    EXPECT_EQ(selector("A"), "*") << "the radio alone sets up the box";
    type(CAddBltFormView::kCountBox, QStringLiteral("4"));
    EXPECT_EQ(selector("A"), "4");
    // a 0 typed after the 4 asks for more questions than the section has
    auto* box = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kCountBox));
    // End followed by 0 appends to the 4, giving "40". That exceeds A's 9, so the box shows "40"
    // while the stored selector keeps "4".
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_0);
    EXPECT_EQ(box->text(), QStringLiteral("40"));
    EXPECT_EQ(selector("A"), "4");
}

TEST_F(TicketEditorTest, CountOnAnInnerSectionMakesARandomSetOfItsLeaves)
{
    // B is inner, over b1 with 4 questions and b2 with 3. A count of 5 on it makes one random set
    // that records B, the 5, and its two leaves in tree order.
    check("B");
    click(CAddBltFormView::kCount);
    type(CAddBltFormView::kCountBox, QStringLiteral("5"));
    EXPECT_EQ(selector("B"), "5");
    ASSERT_EQ(form->randomSets().size(), 1u);
    const CRandomSetRec& set = form->randomSets().begin()->second;
    EXPECT_EQ(set.sectionId, b);
    EXPECT_EQ(set.quest_num, 5);
    EXPECT_EQ(set.members, (std::vector<std::int32_t>{b1, b2}));
    // "*" drops it again
    click(CAddBltFormView::kAll);
    EXPECT_TRUE(form->randomSets().empty());
    EXPECT_EQ(selector("b1"), "*");
}

// A saved ticket is reopened and its sections selected. Loading A's stored count into the radio
// and box must leave the state kCardStored, and so must choosing Mixed on a section already stored
// as "#". A real change such as All marks it modified.
TEST_F(TicketEditorTest, ShowingAStoredSelectorMarksNothingModified)
{
    check("A");
    click(CAddBltFormView::kCount);
    type(CAddBltFormView::kCountBox, QStringLiteral("4"));
    check("b1");
    click(CAddBltFormView::kMixed);
    EXPECT_EQ(selector("b1"), "#");
    ASSERT_TRUE(form->saveBilet());
    EXPECT_EQ(editState(), kCardStored);

    // openCard reloads the saved ticket into the facade, and refresh rebuilds the form's tree from
    // it.
    ASSERT_EQ(CInstructor::getInstance().openCard(openTicketId()), 0);
    form->refresh();
    // Moving from b1 to A fills A's radios and count box from its stored selector through a
    // selection change.
    select("b1");
    select("A");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(form->control(CAddBltFormView::kCount))->isChecked());
    EXPECT_EQ(text(CAddBltFormView::kCountBox), QStringLiteral("4"));
    EXPECT_EQ(selector("A"), "4");
    EXPECT_EQ(editState(), kCardStored);

    select("b1");
    click(CAddBltFormView::kMixed);  // "#" on "#"
    EXPECT_EQ(editState(), kCardStored);
    click(CAddBltFormView::kAll);
    EXPECT_EQ(editState(), kCardModified);
}

// Big's 60 questions and a typed time of 20 are saved as count_vopr 30 and time_limit 0 in control
// mode. The name gets the prefix from language string 149, compared in cp1251.
TEST_F(TicketEditorTest, ControlTicketSavesThirtyNoTimeAndThePrefixOnce)
{
    setName("C");
    type(CAddBltFormView::kTime, QStringLiteral("20"));
    check("Big");
    click(CAddBltFormView::kControl);
    EXPECT_TRUE(CAddBltFormView::controlTicketMode());
    ASSERT_TRUE(form->saveBilet());
    const std::string id = std::to_string(openTicketId());
    const std::string prefixed = loadLangString1251(149) + " C";
    EXPECT_EQ(query1("SELECT count_vopr FROM bilet_rec WHERE id = " + id), "30");
    EXPECT_EQ(query1("SELECT time_limit FROM bilet_rec WHERE id = " + id), "0");
    EXPECT_EQ(query1("SELECT card_name FROM bilet_rec WHERE id = " + id), prefixed);
    // saved again under the prefixed name: still one prefix
    setName(cp1251ToUtf8(prefixed).c_str());
    ASSERT_TRUE(form->saveBilet());
    EXPECT_EQ(query1("SELECT card_name FROM bilet_rec WHERE id = " + std::to_string(openTicketId())), prefixed);
}

// The control prefix is stored in the interface's language, as shown: a letter 1251 lacks as its
// plain letter.
TEST_F(TicketEditorTest, TheControlPrefixIsTheInterfacesLanguagesAsShown)
{
    // For each interface language the control prefix is stored in cp1251 as that language shows
    // it. Russian "Контр." is representable in cp1251; the test's comment says letters 1251 lacks
    // are stored as their plain letters.
    const struct {
        const char* language;
        const char* stored;
    } cases[] = {{"lat", "Kontr. C"}, {"eng", "Control C"}, {"rus", u8"Контр. C"}};
    check("Big");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Loading the language library switches the prefix that controlTicketName takes.
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vez%1.lng").arg(QLatin1String(c.language)))));
        setName("C");
        click(CAddBltFormView::kControl);
        ASSERT_TRUE(form->saveBilet());
        EXPECT_EQ(query1("SELECT card_name FROM bilet_rec WHERE id = " + std::to_string(openTicketId())), vez::test::cp(c.stored));
    }
}

// The time limit is stored as typed or refused with a word; nothing is read as "no limit".
TEST_F(TicketEditorTest, TypedTimeLimitIsStoredOrRefused)
{
    // Only whole numbers are stored. An empty box stores 0, and "abc", "-5" and "4x" are refused
    // with a fixed message.
    const struct {
        const char* typed;
        const char* stored;  // null: refused
    } cases[] = {{"45", "45"}, {"", "0"}, {"abc", nullptr}, {"-5", nullptr}, {"4x", nullptr}};
    setName("T");
    check("A");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* time = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kTime));
        // The box is cleared first, so each case is typed into an empty field.
        time->clear();
        QTest::keyClicks(time, QString::fromLatin1(c.typed));
        if (!c.stored)
            modal::queueAnswer(Answer::button(QStringLiteral("Введите целое число от 0 до 9999."), IDOK));
        EXPECT_EQ(form->saveBilet(), c.stored != nullptr);
        if (c.stored)
            EXPECT_EQ(query1("SELECT time_limit FROM bilet_rec WHERE id = " + std::to_string(openTicketId())), c.stored);
        else
            EXPECT_EQ(query1("SELECT time_limit FROM bilet_rec WHERE id = " + std::to_string(openTicketId())), "0");
    }
}

// Each refusal shows its own text and writes no section rows, and the fresh ticket stays
// kCardCreated throughout.
TEST_F(TicketEditorTest, SaveRefusalsShowTheirTextsAndWriteNothing)
{
    const int id = openTicketId();
    // empty name
    setName("");
    check("A");
    modal::queueAnswer(Answer::button(loadLangString(141), IDOK));
    EXPECT_FALSE(form->saveBilet());

    // above 50 answered No
    setName("T");
    // Big's 60 added to A's 9 makes 69, over 50, so the question is asked and No refuses the save.
    check("Big");
    modal::queueAnswer(Answer::button(loadLangString(158), IDNO));
    EXPECT_FALSE(form->saveBilet());
    EXPECT_EQ(rowsOf(id), "");

    // control under 30
    check("Big");  // unchecked again: only A's 9
    click(CAddBltFormView::kControl);
    modal::queueAnswer(Answer::button(loadLangString(115), IDOK));
    EXPECT_FALSE(form->saveBilet());
    // Back to a normal ticket, so the next refusal is not the control one.
    click(CAddBltFormView::kNormal);

    // nothing selected
    check("A");
    modal::queueAnswer(Answer::button(loadLangString(151), IDOK));
    EXPECT_FALSE(form->saveBilet());
    EXPECT_EQ(rowsOf(id), "");
    EXPECT_EQ(editState(), kCardCreated);
}

// Another ticket already holds the prefixed name "D". Typing "D" in control mode is checked as the
// prefixed name, so the save is refused, and the typed part is selected in the name box for
// correction.
TEST_F(TicketEditorTest, NameTakenByAnotherTicketIsRefusedAsStored)
{
    CCard other;
    CBiletRec rec;
    rec.card_name = loadLangString1251(149) + " D";
    rec.spec_id = 1;
    ASSERT_EQ(other.create(rec), 0);
    check("Big");
    setName("D");
    click(CAddBltFormView::kControl);
    modal::queueAnswer(Answer::button(loadLangString(170), IDOK));
    EXPECT_FALSE(form->saveBilet()) << "the prefixed name is the one checked";
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kName))->selectedText(), QStringLiteral("D"));
}

// Renaming a stored ticket inserts a new bilet_rec row with the current selection, A and b1. The
// old row keeps its name "T" and only A's row.
TEST_F(TicketEditorTest, RenamingASavedTicketSavesANewOneAndKeepsTheOld)
{
    check("A");
    ASSERT_TRUE(form->saveBilet());
    const int oldId = openTicketId();
    check("b1");
    setName("T2");
    ASSERT_TRUE(form->saveBilet());
    const int newId = openTicketId();
    EXPECT_NE(newId, oldId);
    EXPECT_EQ(rowsOf(oldId), std::to_string(a) + "=*;");
    EXPECT_EQ(rowsOf(newId), std::to_string(a) + "=*;" + std::to_string(b1) + "=*;");
    EXPECT_EQ(query1("SELECT card_name FROM bilet_rec WHERE id = " + std::to_string(newId)), "T2");
    EXPECT_EQ(query1("SELECT card_name FROM bilet_rec WHERE id = " + std::to_string(oldId)), "T");
}

// After a successful save, checking b1 makes the ticket modified. While the trigger refuses
// section rows the save fails with text 2501, the stored rows stay A's alone, and the state stays
// kCardModified, so closing still asks.
TEST_F(TicketEditorTest, AFailedWriteIsReportedAndTheStateKept)
{
    check("A");
    ASSERT_TRUE(form->saveBilet());
    const int id = openTicketId();
    check("b1");
    EXPECT_EQ(editState(), kCardModified);
    {
        // The scope drops the trigger before the rows are read back.
        const RefusedSectionRows refused;
        modal::queueAnswer(Answer::button(loadLangString(2501), IDOK));
        EXPECT_FALSE(form->saveBilet());
    }
    EXPECT_EQ(rowsOf(id), std::to_string(a) + "=*;");
    EXPECT_EQ(editState(), kCardModified) << "closing still asks";
}

// A count on B saves one rand_info row. Reopening loads it into randomSets, and saving again with
// A added keeps a single row with quest_num 2.
TEST_F(TicketEditorTest, AReopenedTicketKeepsItsRandomSet)
{
    check("B");
    click(CAddBltFormView::kCount);
    type(CAddBltFormView::kCountBox, QStringLiteral("2"));
    ASSERT_TRUE(form->saveBilet());
    const std::string id = std::to_string(openTicketId());
    ASSERT_EQ(query1("SELECT COUNT(*) FROM rand_info WHERE card_id = " + id), "1");

    ASSERT_EQ(CInstructor::getInstance().openCard(openTicketId()), 0);
    form->refresh();
    EXPECT_EQ(form->randomSets().size(), 1u);
    check("A");
    ASSERT_TRUE(form->saveBilet());
    EXPECT_EQ(query1("SELECT COUNT(*) FROM rand_info WHERE card_id = " + id), "1");
    EXPECT_EQ(query1("SELECT quest_num FROM rand_info WHERE card_id = " + id), "2");
}

}  // namespace

// The ticket's name, typed or pasted, is stored as it stands or refused with a message before
// anything is written; a control ticket's prefix keeps its room in the column.
TEST_F(TicketEditorTest, TheNameIsStoredAsEnteredOrRefusedWithAMessage)
{
    // The name's width is 255 less the prefix length, so even a prefixed control name fits the
    // column.
    check("A");
    const int width = 255 - int(loadLangString(149).size());
    auto* edit = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kName));
    ASSERT_NE(edit, nullptr);
    for (const vez::test::TypedCase& c : vez::test::typedCases(width, true, QStringLiteral("K"))) {
        SCOPED_TRACE(c.what);
        // typedCases yields typed and pasted inputs up to that width. Those refusedOnStore marks
        // must show their box and write no row.
        const bool refusedOnOk = vez::test::refusedOnStore(c);
        setName("K");
        vez::test::enterText(edit, c);
        // The row count before the attempt lets a refusal prove it wrote nothing.
        const std::string rows = query1("SELECT COUNT(*) FROM bilet_rec");
        if (refusedOnOk) {
            modal::queueAnswer(Answer::button(c.box, IDOK));
            EXPECT_FALSE(form->saveBilet());
            // An empty queue means the refusal box was shown and consumed its answer.
            EXPECT_EQ(modal::queuedAnswers(), 0);
            EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec"), rows);
            continue;
        }
        EXPECT_EQ(edit->text(), c.stored);
        ASSERT_TRUE(form->saveBilet());
        // The stored name, converted back through toQString, must equal what the case expects to
        // be kept.
        EXPECT_EQ(toQString(query1("SELECT card_name FROM bilet_rec WHERE id = " + std::to_string(openTicketId()))),
                  c.stored);
        // the next case's name is free again
        execStatement("UPDATE bilet_rec SET card_name = CONCAT('saved ', id)");
    }
}

// A section's row shows whole in the form's tree, its counts after a long name included: the tree
// scrolls sideways rather than cutting the row to "[…" (the fast-ticket frame showed it so).
TEST_F(TicketEditorTest, ASectionsRowShowsWholeInTheTree)
{
    // A long section name with 12 questions, listed for speciality 1 so it appears in the tree
    // after refresh.
    const int longOne = addSection("Brake equipment of locomotives and multiple units: inspection and testing", -1, 0, 12, "_db");
    dbConnection().query("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (1, " + std::to_string(longOne) + ")").execute();
    form->refresh();
    // The form is sized and shown so the tree lays out. processEvents then applies the layout
    // before it is measured.
    form->resize(640, 480);
    form->show();
    check("Brake equipment of locomotives and multiple units: inspection and testing");
    QApplication::processEvents();
    CTreeCtrlBase* tree = form->tree();
    QTreeWidgetItem* row = item("Brake equipment of locomotives and multiple units: inspection and testing");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->text(0).contains(QStringLiteral("[12]"))) << row->text(0).toStdString();
    const QRect cell = tree->visualItemRect(row);
    const int need = tree->fontMetrics().horizontalAdvance(row->text(0));
    // The width of column 0 that lies right of the cell's left edge and icon must fit the row
    // text's full advance, "[12]" included.
    EXPECT_GE(tree->columnWidth(0) - cell.left() - tree->iconSize().width(), need) << row->text(0).toStdString();
}
