/*
 * Tests the sign-in dialog CRegDlg and its confirmation dialog CInnConfirmDlg against the test
 * database: the student list, type-ahead search, sorting by column, adding a student, and what OK
 * does. Nested dialogs are answered ahead of time with modal::queueAnswer, keyed by a layout id or
 * a message text; each answer either presses a button or runs code on the dialog. A successful OK
 * is expected to open a session through VEZAdmin, take the student's lock and write one time_rec
 * row. A refusal leaves no session and no time_rec row. TearDown clears any pause hook a test set,
 * so it cannot reach later tests.
 */
#include "exam/RegDlg.h"

#include "ExamDbFixture.h"

#include "data/PersonnelNumber.h"
#include "platform/qt/TextCodec.h"
#include "shell/BiletCtrl.h"
#include "support_qt/TypedText.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using modal::Answer;

namespace {

class SignInTest : public ExamDbTest {
protected:
    void TearDown() override
    {
        CRegDlg::setPauseForTests(nullptr);
        ExamDbTest::TearDown();
    }

    static bool enabled(const CRegDlg& d, int id) { return d.control(id)->isEnabled(); }
    static std::vector<int> selected(const CRegDlg& d) { return d.studentList()->selectedRows(); }
    static QStringList surnames(const CRegDlg& d)
    {
        QStringList out;
        for (int r = 0; r < d.studentList()->GetItemCount(); ++r)
            out << d.studentList()->GetItemText(r, 0);
        return out;
    }
    // setText replaces the whole search text in one change, so each case starts from its own text
    // and not from the one before.
    static void typeAhead(CRegDlg& d, const char* utf8) { d.control<QLineEdit>(1315)->setText(QString::fromUtf8(utf8)); }
    static int signedInStudent()
    {
        CUserRec r;
        VEZAdmin::getInstance().getStudentData(r);
        return r.Pupil_ID;
    }
    // Fills the personnel-number dialog and presses OK.
    static void enterNumber(QDialog& d, int road, const QString& rest)
    {
        d.findChild<QComboBox*>("c1011")->setCurrentIndex(road);
        d.findChild<QLineEdit*>("c1003")->setText(rest);
        d.findChild<QPushButton*>("c1")->click();
    }
};

}  // namespace

TEST_F(SignInTest, AValidStoredNumberOpensTheSessionAndTakesTheLock)
{
    const int kod = speciality("SP");
    const int id = student(cp(u8"Иванов"), kod, "0112345678");
    CRegDlg d;
    d.initDialog();
    click(d, IDOK);  // no personnel-number dialog: none is queued
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(signedInStudent(), id);
    EXPECT_EQ(otherTakes(id), 0);
    // The single time_rec row must end exactly 3600 s after it starts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_rec WHERE tcon = tnach + 3600 AND man_id = " + std::to_string(id)), 1);
}

TEST_F(SignInTest, AStoredNumberNotOfTenDigitsIsAskedForAndStored)
{
    const int kod = speciality("SP");
    // A nine-digit number and a ten-character one containing a letter must both bring up the
    // number dialog.
    for (const char* stored : {"011234567", "01123A5678"}) {
        // The admin is reset and the users are removed so that each pass starts with no session
        // and a single student.
        VEZAdmin::getInstance().resetForTests();
        execStatement("DELETE FROM users");
        const int id = student(cp(u8"Иванов"), kod, stored);
        modal::queueAnswer(Answer::action("600", [](QDialog& n) { enterNumber(n, 2, "87654321"); }));
        CRegDlg d;
        d.initDialog();
        click(d, IDOK);
        EXPECT_EQ(d.result(), IDOK) << stored;
        EXPECT_EQ(column("SELECT Inn FROM users WHERE Pupil_ID = " + std::to_string(id)), "0387654321") << stored;
        EXPECT_EQ(signedInStudent(), id);
        CUserRec r;
        r.Pupil_ID = id;
        // The lock is released so the next pass can take it again.
        CStudentLock().unlock(r);
    }
}

TEST_F(SignInTest, ARefusedNumberKeepsItsDialogAndCancelLeavesNoSession)
{
    const int kod = speciality("SP");
    student(cp(u8"Петров"), kod, "0387654321");  // holds the number
    student(cp(u8"Иванов"), kod, "1");
    // With registration off, the add button 1043 stays disabled.
    upsertKeyValue("enable_reg", "false");
    struct Case {
        int road;
        const char* rest;
        int said;  // the cause: no road, not a number, another student's number
    };
    const Case cases[] = {{-1, "12345678", 2941}, {2, "1234567", 3207}, {2, "1234567A", 3207}, {2, "87654321", 3208}};
    // Each case queues the answer to its refusal message before pressing OK. The number dialog
    // must stay open with focus back on the number field; Cancel (c2) ends it.
    modal::queueAnswer(Answer::action("600", [&](QDialog& n) {
        for (const Case& c : cases) {
            modal::queueAnswer(Answer::button(text(c.said), IDOK));
            enterNumber(n, c.road, c.rest);
            EXPECT_TRUE(n.isVisible()) << c.rest;
            EXPECT_EQ(n.focusWidget(), n.findChild<QLineEdit*>("c1003")) << c.rest;
        }
        n.findChild<QPushButton*>("c2")->click();
    }));
    CRegDlg d;
    d.initDialog();
    EXPECT_FALSE(enabled(d, 1043));
    d.studentList()->selectRow(0);  // Иванов sorts first
    click(d, IDOK);
    EXPECT_NE(d.result(), IDOK);
    EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
    for (int id : {1000, int(IDOK), int(IDCANCEL)})
        EXPECT_TRUE(enabled(d, id)) << id;
    EXPECT_FALSE(enabled(d, 1043));
    // Refusing the number must leave no time_rec row either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_rec"), 0);
}

TEST_F(SignInTest, AStudentLockedElsewhereIsShownApartAndRefusedWithoutASession)
{
    const int kod = speciality("SP");
    const int free = student(cp(u8"Иванов"), kod);
    const int busy = student(cp(u8"Петров"), kod);
    // A second connection takes the busy student's named lock with a zero timeout, as another
    // workstation would.
    auto other = vez::test::TestServer::instance().secondConnection();
    other->query("SELECT GET_LOCK(" + sqlQuoted(studentLockName(busy)) + ", 0)").store();

    CRegDlg d;
    d.initDialog();
    ASSERT_EQ(surnames(d), (QStringList{QString::fromUtf8(u8"Иванов"), QString::fromUtf8(u8"Петров")}));
    // Row state 1 marks the locked student's row; item data holds the Pupil_ID.
    EXPECT_EQ(d.studentList()->rowState(0), 0);
    EXPECT_EQ(d.studentList()->rowState(1), 1);
    EXPECT_EQ(d.studentList()->GetItemData(0), free);

    // every refused attempt: the message, and no session row, not even a closed one
    for (int attempt = 0; attempt < 2; ++attempt) {
        d.studentList()->selectRow(1);
        modal::queueAnswer(Answer::button(text(125), IDOK));
        click(d, IDOK);
        EXPECT_NE(d.result(), IDOK);
        EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
        EXPECT_EQ(count("SELECT COUNT(*) FROM time_rec"), 0) << attempt;
        EXPECT_TRUE(enabled(d, IDOK));
    }
    // the other workstation lets go (explicitly: a closed link frees its locks only some time
    // later on the server): then the lock is free, so this one held nothing
    other->query("SELECT RELEASE_LOCK(" + sqlQuoted(studentLockName(busy)) + ")").store();
    other.reset();
    // otherTakes reads 1 once the other side lets go, so this dialog never took the lock.
    EXPECT_EQ(otherTakes(busy), 1);
}

TEST_F(SignInTest, ASessionThatCannotOpenIsTriedSixteenTimesQuietly)
{
    const int kod = speciality("SP");
    const int id = student(cp(u8"Иванов"), kod, "0112345678");
    std::vector<int> pauses;
    // Refusing writes to time_rec makes every attempt to open the session fail; CerrCapture keeps
    // the error output out of the run.
    refuseWrites("time_rec");
    vez::test::CerrCapture errors;
    CRegDlg d;
    d.initDialog();
    // the controls stay disabled while the tries run
    bool disabledMeanwhile = true;
    CRegDlg::setPauseForTests([&](int ms) {
        pauses.push_back(ms);
        disabledMeanwhile = disabledMeanwhile && !enabled(d, IDOK) && !enabled(d, 1000) && !enabled(d, IDCANCEL);
    });
    click(d, IDOK);
    // Sixteen attempts give fifteen pauses of 100 ms between them.
    EXPECT_EQ(pauses, std::vector<int>(15, 100));
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_NE(d.result(), IDOK);
    EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
    for (int c : {1000, int(IDOK), int(IDCANCEL)})
        EXPECT_TRUE(enabled(d, c)) << c;
    // After the last failure the lock is free again.
    EXPECT_EQ(otherTakes(id), 1);
}

TEST_F(SignInTest, TypeAheadIgnoresCaseFollowsTheOrderAndAMissSelectsNothing)
{
    const int kod = speciality("SP");
    for (const char* s : {u8"Сидоров", u8"Иванова", u8"Петров", u8"Иванов"})
        student(cp(s), kod);
    CRegDlg d;
    d.initDialog();
    const auto names = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* s : list)
            out << QString::fromUtf8(s);
        return out;
    };
    // The list opens sorted ascending by surname, with row 0 selected.
    ASSERT_EQ(surnames(d), names({u8"Иванов", u8"Иванова", u8"Петров", u8"Сидоров"}));
    EXPECT_EQ(selected(d), std::vector<int>{0});

    struct Case {
        const char* typed;
        std::vector<int> rows;
    };
    // Matching is by case-insensitive prefix: "пЕт" selects Петров in row 2, and empty text
    // selects row 0.
    for (const Case& c : {Case{u8"пЕт", {2}}, Case{u8"ИВАНОВА", {1}}, Case{u8"", {0}}, Case{u8"си", {3}}}) {
        typeAhead(d, c.typed);
        EXPECT_EQ(selected(d), c.rows) << c.typed;
    }

    // the first click on any column sorts descending, the next ascending
    emit d.studentList()->columnClicked(0);
    // After the descending sort, "ив" selects row 2 (Иванова), the first match in the shown order.
    ASSERT_EQ(surnames(d), names({u8"Сидоров", u8"Петров", u8"Иванова", u8"Иванов"}));
    typeAhead(d, u8"ив");
    EXPECT_EQ(selected(d), std::vector<int>{2});
    emit d.studentList()->columnClicked(0);
    EXPECT_EQ(surnames(d), names({u8"Иванов", u8"Иванова", u8"Петров", u8"Сидоров"}));

    // A miss clears the selection, and OK then does nothing.
    typeAhead(d, u8"Яковлев");
    EXPECT_TRUE(selected(d).empty());
    click(d, IDOK);  // nothing selected: nothing happens
    EXPECT_NE(d.result(), IDOK);
    EXPECT_FALSE(VEZAdmin::getInstance().hasSession());
}

// Names are stored without the letters 1251 lacks ("Bērziņš" as "Berzins"): typed with them, the
// search finds the name by their plain letters; a character without one finds nothing, never a
// name stored with a "?".
TEST_F(SignInTest, TypeAheadFindsANameTypedWithLettersItIsStoredWithout)
{
    const int kod = speciality("SP");
    // "B?rzs" is stored with a '?', so the "B中" case must not find it.
    for (const char* s : {"B?rzs", "Berzins", "Ozols"})
        student(s, kod);
    CRegDlg d;
    d.initDialog();
    ASSERT_EQ(surnames(d), (QStringList{"B?rzs", "Berzins", "Ozols"}));
    auto* edit = d.control<QLineEdit>(1315);
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* typed;
        std::vector<int> rows;
    };
    // "Bē" and "bĒrziņš" find Berzins by their plain letters, and "ōz" finds Ozols.
    for (const Case& c : {Case{u8"Bē", {1}}, Case{u8"bĒrziņš", {1}}, Case{u8"ōz", {2}}, Case{u8"B中", {}}}) {
        SCOPED_TRACE(c.typed);
        vez::test::typeInto(*edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(selected(d), c.rows);
    }
}

TEST_F(SignInTest, AStudentAddedFromTheListIsAppendedSelectedAndFound)
{
    const int kod = speciality("SP");
    student(cp(u8"Петров"), kod);
    // With registration on, the add button 1043 is enabled.
    upsertKeyValue("enable_reg", "true");
    CRegDlg d;
    d.initDialog();
    ASSERT_TRUE(enabled(d, 1043));
    modal::queueAnswer(Answer::action("165", [](QDialog& s) {
        s.findChild<QLineEdit*>("c1044")->setText(QString::fromUtf8(u8"Андреев"));
        s.findChild<QLineEdit*>("c1045")->setText("Ivan");
        s.findChild<QLineEdit*>("c1006")->setText("Ivanovich");
        s.findChild<QComboBox*>("c1116")->setCurrentIndex(0);
        s.findChild<QComboBox*>("c1314")->setCurrentIndex(0);
        s.findChild<QLineEdit*>("c1299")->setText("44444444");
        s.findChild<QPushButton*>("c1")->click();
    }));
    click(d, 1043);
    // The new student is appended as the last row, not sorted in, and shows the speciality code in
    // column 4.
    ASSERT_EQ(d.studentList()->GetItemCount(), 2);
    EXPECT_EQ(d.studentList()->GetItemText(1, 0), QString::fromUtf8(u8"Андреев"));
    EXPECT_EQ(d.studentList()->GetItemText(1, 4), "SP");
    const int id = static_cast<int>(d.studentList()->GetItemData(1));
    EXPECT_EQ(column("SELECT Surname FROM users WHERE Pupil_ID = " + std::to_string(id)), cp(u8"Андреев"));
    releaseLockAfterwards(id);
    EXPECT_EQ(selected(d), std::vector<int>{1});
    // "п" moves the selection to Петров and "анд" brings it back to the new row, so type-ahead
    // sees the appended student.
    typeAhead(d, u8"п");
    typeAhead(d, u8"анд");
    EXPECT_EQ(selected(d), std::vector<int>{1});

    // the new row signs in like any other
    click(d, IDOK);
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(signedInStudent(), id);
}

TEST_F(SignInTest, TheConfirmationShowsTheTextsItsCallerSets)
{
    // A dialog with no texts set supplies the layout's own OK caption for comparison.
    CInnConfirmDlg keep;
    keep.initDialog();
    const QString ok = keep.control<QPushButton>(IDOK)->text();
    CInnConfirmDlg d;
    d.message = "Save the ticket?";
    d.cancelCaption = "No";
    d.initDialog();
    EXPECT_EQ(d.control<QLabel>(1300)->text(), "Save the ticket?");
    EXPECT_EQ(d.control<QPushButton>(IDOK)->text(), ok) << "an empty caption keeps the layout's";
    EXPECT_EQ(d.control<QPushButton>(IDCANCEL)->text(), "No");
    // DoModal returns the button the queued answer pressed.
    modal::queueAnswer(Answer::button("592", IDCANCEL));
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}
