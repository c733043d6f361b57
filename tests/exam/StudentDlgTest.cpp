/*
 * Drives the student dialog CAddMenDlg against a test database. Each test fills the dialog's
 * controls by id, presses OK, then checks the result, the rows in users and the message boxes that
 * came up. Expected boxes are queued with modal::queueAnswer before the click and are matched by
 * their text; queuedAnswers() == 0 afterwards shows each was shown. SetUp makes two specialities
 * and one student, so users() starts at 1 and stays there after a refused add.
 */
#include "exam/AddMenDlg.h"

#include "ExamDbFixture.h"

#include "data/Student.h"
#include "exam/GroupStates.h"
#include "platform/core/Globals.h"
#include "platform/qt/TextCodec.h"
#include "shell/ComboBox.h"
#include "support_qt/TypedEntry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <utility>

#include <iterator>
#include <vector>

using modal::Answer;

namespace {

// Fixed Russian refusal texts; the last test finds the same refusals by ids 2941 and 2942 under
// other interfaces.
const QString kNoRoad = QString::fromUtf8(u8"Выберите дирекцию для обучаемого!");
const QString kNoNumber = QString::fromUtf8(u8"Введите табельный номер для обучаемого!");

// What the user enters; a field left as nullptr keeps what the dialog shows.
struct Input {
    const char* surname = u8"Иванов";
    const char* name = u8"Иван";
    const char* patronymic = u8"Петрович";
    int specialityRow = 0;  // -1 none
    QDate birth = QDate(1980, 5, 17);
    // The checkbox alone decides whether a date is stored; birth still goes into the picker when
    // it is off.
    bool hasBirth = true;
    int road = 0;  // -1 none
    // Typed without the road prefix, which the stored Inn adds in front.
    const char* number = "22222222";
};

class StudentDlgTest : public ExamDbTest {
protected:
    // Specialities A and B become combo rows 0 and 1. The existing student holds A, the default
    // names and Inn 0100000001, which the duplicate and number-held cases clash with.
    void SetUp() override
    {
        ExamDbTest::SetUp();
        kodA = speciality("A");
        kodB = speciality("B");
        existing = student(cp(u8"Иванов"), kodA, "0100000001", cp(u8"Иван"), cp(u8"Петрович"));
    }

    // Writes each Input field into its control: 1044, 1045 and 1006 for the names, 1116
    // speciality, 1135 birth picker, 1314 road, 1299 number. An index of -1 leaves a combo with
    // nothing selected.
    static void fill(CAddMenDlg& d, const Input& in)
    {
        d.control<QLineEdit>(1044)->setText(QString::fromUtf8(in.surname));
        d.control<QLineEdit>(1045)->setText(QString::fromUtf8(in.name));
        d.control<QLineEdit>(1006)->setText(QString::fromUtf8(in.patronymic));
        d.control<QComboBox>(1116)->setCurrentIndex(in.specialityRow);
        auto* picker = d.control<CBirthDatePicker>(1135);
        picker->setDate(in.birth);
        picker->checkBox()->setChecked(in.hasBirth);
        d.control<QComboBox>(1314)->setCurrentIndex(in.road);
        d.control<QLineEdit>(1299)->setText(QString::fromLatin1(in.number));
    }

    // Adds through the dialog; the box expected ("" for none) is answered with OK.
    int add(const Input& in, const QString& box, int* newId = nullptr)
    {
        // true opens the dialog to add a student; the edit tests pass false and set studentId
        // before initDialog.
        CAddMenDlg d(true, QString());
        d.initDialog();
        fill(d, in);
        // Queued before the click, since the box opens and is answered from inside it.
        if (!box.isEmpty())
            modal::queueAnswer(Answer::button(box, IDOK));
        click(d, IDOK);
        if (newId)
            *newId = d.studentId;
        // IDOK only when the dialog stored the student and closed; a refusal leaves another
        // result.
        return d.result();
    }

    static long long users() { return count("SELECT COUNT(*) FROM users"); }

    // A built language library ("rus", "eng", "lat") in use with its dialog layouts.
    static void useLanguage(const char* name)
    {
        // On a failed load, ASSERT_TRUE returns only from this helper; the test is marked failed
        // and goes on.
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vez%1.lng").arg(QLatin1String(name)))));
    }

    // Speciality codes from SetUp and the Pupil_ID of the one student stored there.
    int kodA = 0, kodB = 0, existing = 0;
};

}  // namespace

TEST_F(StudentDlgTest, AddingChecksNamesDuplicatesRoadAndNumberBeforeStoring)
{
    struct Case {
        const char* what;
        Input in;
        QString box;
    };
    Input blanks;
    // A patronymic of spaces counts as blank.
    blanks.patronymic = "   ";
    Input noSpeciality;
    noSpeciality.specialityRow = -1;
    Input sameBirthOtherSpeciality;  // rows: A, B
    sameBirthOtherSpeciality.specialityRow = 1;
    Input sameSpecialityOtherBirth;
    sameSpecialityOtherBirth.birth = QDate(1990, 1, 2);
    // These cases change the surname so the duplicate check cannot be what refuses them.
    Input noRoad;
    noRoad.surname = u8"Петров";
    noRoad.road = -1;
    Input noNumber;
    noNumber.surname = u8"Петров";
    noNumber.number = "";
    Input letter;
    letter.surname = u8"Петров";
    letter.number = "2222222A";
    Input held;
    held.surname = u8"Петров";
    // Under road 0 this is the existing student's Inn 0100000001, so 3208 is expected.
    held.number = "00000001";
    const Case cases[] = {
        {"blank patronymic", blanks, text(306)},
        {"no speciality", noSpeciality, text(306)},
        {"same birth date", sameBirthOtherSpeciality, text(307)},
        {"same speciality", sameSpecialityOtherBirth, text(307)},
        {"no road", noRoad, kNoRoad},
        {"no number", noNumber, kNoNumber},
        // which of the two: the number, or another student holding it
        {"not digits", letter, text(3207)},
        {"number held", held, text(3208)},
    };
    // The loop goes on after a failed case, so every refused case is reported with users() still
    // 1.
    for (const Case& c : cases) {
        EXPECT_NE(add(c.in, c.box), IDOK) << c.what;
        EXPECT_EQ(users(), 1) << c.what;
    }

    // Other speciality and other birth date together pass the duplicate check and are stored.
    Input other = sameSpecialityOtherBirth;
    other.specialityRow = 1;
    int id = 0;
    EXPECT_EQ(add(other, QString(), &id), IDOK);
    CUserRec stored;
    ASSERT_EQ(loadStudentById(id, stored), 0);
    EXPECT_EQ(static_cast<int>(stored.kod_spec), kodB);
    // The stored Inn is the road-0 prefix 01 followed by the default number 22222222.
    EXPECT_EQ(stored.Inn, "0122222222");
    EXPECT_EQ(stored.birthYear, 1990);
    EXPECT_EQ(stored.Cluster, "");  // no group row to choose: none stored
}

TEST_F(StudentDlgTest, APickerSwitchedOffStoresNoBirthDate)
{
    Input in;
    in.surname = u8"Петров";
    in.hasBirth = false;
    int id = 0;
    ASSERT_EQ(add(in, QString(), &id), IDOK);
    CUserRec stored;
    ASSERT_EQ(loadStudentById(id, stored), 0);
    // All three parts 0 mean no date, though the picker still held 1980-05-17.
    EXPECT_EQ(stored.birthYear, 0);
    EXPECT_EQ(stored.birthMonth, 0u);
    EXPECT_EQ(stored.birthDay, 0u);
}

TEST_F(StudentDlgTest, AWriteTheDatabaseRefusesKeepsTheDialogOpen)
{
    refuseWrites("users", true);
    vez::test::CerrCapture errors;
    Input in;
    in.surname = u8"Петров";
    // Starts at -1 so that 0 afterwards shows the refused add cleared studentId.
    int id = -1;
    EXPECT_NE(add(in, text(2101), &id), IDOK);
    EXPECT_EQ(id, 0);

    // The same refused write on an edit must keep the typed name in its field.
    CAddMenDlg edit(false, QString());
    edit.studentId = existing;
    edit.initDialog();
    edit.control<QLineEdit>(1045)->setText(QString::fromUtf8(u8"Пётр"));
    modal::queueAnswer(Answer::button(text(2101), IDOK));
    click(edit, IDOK);
    EXPECT_NE(edit.result(), IDOK);
    EXPECT_EQ(edit.control<QLineEdit>(1045)->text(), QString::fromUtf8(u8"Пётр"));
}

TEST_F(StudentDlgTest, AnEditKeepsWhatTheCombosCannotShowAndChecksOnlyAChangedNumber)
{
    // "ТЧМ" leads the list as a main speciality, and begins with "ТЧ"
    appGlobals().mainSpecialities = cp(u8"ТЧМ");
    // A speciality whose name is a prefix of the main speciality listed first; the combo must
    // still pick it by its own name.
    const int tch = speciality(cp(u8"ТЧ"));
    speciality(cp(u8"ТЧМ"));
    // a number another live student holds too, an education of another language, a group no row names
    const int id = student(cp(u8"Сидоров"), tch, "0100000001");
    // Values no combo row offers, which a save must write back unchanged.
    execStatement("UPDATE users SET Education = 'Higher', Cluster = 'Gone' WHERE Pupil_ID = " + std::to_string(id));

    CAddMenDlg d(false, QString());
    d.studentId = id;
    d.initDialog();
    EXPECT_EQ(d.control<QComboBox>(1116)->currentText(), QString::fromUtf8(u8"ТЧ"));
    // Nothing is selected for 'Higher', yet the stored value survives the save.
    EXPECT_EQ(d.control<QComboBox>(1136)->currentIndex(), -1);
    EXPECT_EQ(d.control<QComboBox>(1314)->currentIndex(), 0);
    // The field shows the Inn without its prefix: 0100000001 shows as 00000001.
    EXPECT_EQ(d.control<QLineEdit>(1299)->text(), "00000001");
    d.control<QLineEdit>(1045)->setText(QString::fromUtf8(u8"Семён"));
    // The unchanged number, though the SetUp student holds it too, is not checked again, so the
    // save succeeds.
    click(d, IDOK);
    EXPECT_EQ(d.result(), IDOK);
    CUserRec stored;
    ASSERT_EQ(loadStudentById(id, stored), 0);
    EXPECT_EQ(static_cast<int>(stored.kod_spec), tch);
    EXPECT_EQ(stored.Education, "Higher");
    EXPECT_EQ(stored.Cluster, "Gone");
    EXPECT_EQ(stored.Name, cp(u8"Семён"));
    EXPECT_EQ(stored.Inn, "0100000001");

    // a changed number is checked: one another live student holds is refused
    student(cp(u8"Козлов"), tch, "0200000001");
    CAddMenDlg again(false, QString());
    again.studentId = id;
    again.initDialog();
    // Road row 1 makes the Inn 0200000001, which Козлов now holds.
    again.control<QComboBox>(1314)->setCurrentIndex(1);
    modal::queueAnswer(Answer::button(text(3208), IDOK));
    click(again, IDOK);
    EXPECT_NE(again.result(), IDOK);
}

namespace {

// The group dialog's context with nothing but its own student action.
struct GroupContext : CGroupDlgFSM {
    // Group actions that do nothing; the tests call only addMember, which this struct does not
    // override.
    void addGroup(const std::string&) override {}
    int deleteEmptyGroup() override { return 0; }
    int deleteGroupWithMembers() override { return 0; }
    void refuseDeleteHasChildren() override {}
    void addSubgroup(const std::string&) override {}
    void selectGroup(const std::string&, void*) override {}
};

}  // namespace

TEST_F(StudentDlgTest, AGroupMemberIsAddedThroughTheDialogWithItsGroupChosen)
{
    const std::string depot = cp(u8"Депо-1");
    CGroupRec group;
    group.name = depot;
    ASSERT_GT(insertGroup(group), 0);
    GroupContext context;
    // Cancelling dialog 165 makes addMember return 80 and store nothing.
    modal::queueAnswer(Answer::button("165", IDCANCEL));
    EXPECT_EQ(context.addMember(depot), 80);
    EXPECT_EQ(users(), 1);

    // The dialog addMember opens has its group combo c1046 set to the group; the action fills the
    // rest and clicks OK (c1).
    modal::queueAnswer(Answer::action("165", [](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>("c1046")->currentText(), QString::fromUtf8(u8"Депо-1"));
        d.findChild<QLineEdit*>("c1044")->setText(QString::fromUtf8(u8"Петров"));
        d.findChild<QLineEdit*>("c1045")->setText("Ivan");
        d.findChild<QLineEdit*>("c1006")->setText("Ivanovich");
        d.findChild<QComboBox*>("c1116")->setCurrentIndex(0);
        d.findChild<QComboBox*>("c1314")->setCurrentIndex(0);
        d.findChild<QLineEdit*>("c1299")->setText("33333333");
        d.findChild<QPushButton*>("c1")->click();
    }));
    // 0 once stored, with the student's Cluster set to the group's name.
    EXPECT_EQ(context.addMember(depot), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE Cluster = " + sqlQuoted(depot)), 1);
}

TEST_F(StudentDlgTest, AnUntouchedBirthDateIsStoredAsItWas)
{
    // A zero month or day shows as 1, so 1980-05-00 shows 1980-05-01; an all-zero date shows no
    // date.
    const struct {
        const char* stored;
        QDate shown;  // invalid: the picker shows no date
    } cases[] = {
        {"1980-00-00 00:00:00", QDate(1980, 1, 1)},
        {"1980-05-00 00:00:00", QDate(1980, 5, 1)},
        {"1980-05-17 00:00:00", QDate(1980, 5, 17)},
        {"0000-00-00 00:00:00", QDate()},
    };
    const auto birth = [this] { return column("SELECT Birth_time FROM users WHERE Pupil_ID = " + std::to_string(existing)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        execStatement(std::string("UPDATE users SET Birth_time = '") + c.stored +
                      "' WHERE Pupil_ID = " + std::to_string(existing));
        CAddMenDlg d(false, QString());
        d.studentId = existing;
        ASSERT_TRUE(d.initDialog());
        auto* picker = d.control<CBirthDatePicker>(1135);
        EXPECT_EQ(picker->hasDate(), c.shown.isValid());
        if (c.shown.isValid())
            EXPECT_EQ(picker->date(), c.shown);
        // OK with the picker untouched must write Birth_time back exactly as stored, zeros
        // included, not the date shown.
        click(d, IDOK);
        ASSERT_EQ(d.result(), IDOK);
        EXPECT_EQ(birth(), c.stored);

        // a date the user picks is stored whole
        CAddMenDlg again(false, QString());
        again.studentId = existing;
        ASSERT_TRUE(again.initDialog());
        // Switched on, then dated, so the picked date is stored whole.
        again.control<CBirthDatePicker>(1135)->checkBox()->setChecked(true);
        again.control<CBirthDatePicker>(1135)->setDate(QDate(1979, 3, 4));
        click(again, IDOK);
        ASSERT_EQ(again.result(), IDOK);
        EXPECT_EQ(birth(), "1979-03-04 00:00:00");
    }
}

// Each name entry takes what its column holds and refuses, with a message, what it cannot store
// as typed; the message names the characters Windows-1251 lacks. Russian and Latvian interfaces.
TEST_F(StudentDlgTest, NameEntriesStoreWhatWasTypedOrRefuseItWithAMessage)
{
    const struct {
        int id;
        const char* column;
    } entries[] = {{1044, "Surname"}, {1045, "Name"}, {1006, "Patronymic"}};
    for (const char* language : {"rus", "lat"}) {
        useLanguage(language);
        setUnnamedGroupDisplayName(loadLangString1251(551));
        for (const auto& entry : entries) {
            // Each case gives what to enter into an entry holding K and what must be stored, or
            // that OK must refuse it.
            for (const vez::test::TypedCase& c : vez::test::typedCases(255, true, QStringLiteral("K"))) {
                SCOPED_TRACE(std::string(language) + " " + entry.column + ": " + c.what);
                // Removes the previous case's student so it cannot clash as a duplicate and
                // users() counts 1 again.
                execStatement("DELETE FROM users WHERE Pupil_ID <> " + std::to_string(existing));
                CAddMenDlg d(true, QString());
                ASSERT_TRUE(d.initDialog());
                Input in;
                // The other two entries hold X, so only the entry under test can cause a refusal.
                in.surname = in.name = in.patronymic = "X";
                fill(d, in);
                auto* edit = d.control<QLineEdit>(entry.id);
                edit->setText(QStringLiteral("K"));
                const bool refusedOnOk = vez::test::refusedOnStore(c);
                vez::test::enterCase(edit, c);
                click(d, IDOK);
                EXPECT_EQ(modal::queuedAnswers(), 0);
                if (refusedOnOk) {
                    EXPECT_NE(d.result(), IDOK);
                    EXPECT_EQ(users(), 1);
                    continue;
                }
                ASSERT_EQ(d.result(), IDOK);
                // The column is read back from the new student's row and compared with the case's
                // expected text.
                EXPECT_EQ(toQString(column(std::string("SELECT ") + entry.column + " FROM users WHERE Pupil_ID = " +
                                           std::to_string(d.studentId))),
                          c.stored);
            }
        }
    }
}

// The education is stored in one form whatever the interface language, and shows selected in
// every language; a row stored in an interface's own text still shows in that language.
TEST_F(StudentDlgTest, TheEducationReadsBackInEveryLanguage)
{
    const auto education = [this](int id) {
        return column("SELECT Education FROM users WHERE Pupil_ID = " + std::to_string(id));
    };
    // Opens the student under a language and notes the education row the combo shows. It then
    // chooses another row unless choose is -1, saves, and returns the row shown before the choice.
    const auto edit = [this](const char* language, int id, int choose) {
        useLanguage(language);
        CAddMenDlg d(false, QString());
        d.studentId = id;
        EXPECT_TRUE(d.initDialog());
        auto* combo = d.control<QComboBox>(1136);
        const int shown = combo->currentIndex();
        if (choose >= 0)
            combo->setCurrentIndex(choose);
        click(d, IDOK);
        EXPECT_EQ(d.result(), IDOK);
        return shown;
    };

    useLanguage("lat");
    CAddMenDlg d(true, QString());
    ASSERT_TRUE(d.initDialog());
    Input in;
    in.surname = u8"Berzins";
    fill(d, in);
    // Row 0 under Latvian is stored in the Russian form, in the database code page.
    d.control<QComboBox>(1136)->setCurrentIndex(0);
    click(d, IDOK);
    ASSERT_EQ(d.result(), IDOK);
    const int id = d.studentId;
    EXPECT_EQ(education(id), cp(u8"Высшее"));
    EXPECT_EQ(edit("rus", id, -1), 0);
    // Row 3 chosen in Latvian is stored as Неполное высшее, and Russian and English then show row
    // 3.
    EXPECT_EQ(edit("lat", id, 3), 0);
    EXPECT_EQ(education(id), cp(u8"Неполное высшее"));
    EXPECT_EQ(edit("rus", id, -1), 3);
    EXPECT_EQ(edit("eng", id, -1), 3);

    // rows stored by earlier versions keep their form and show where they did
    const struct {
        const char* language;
        std::string stored;
        int shown;
    } earlier[] = {
        {"lat", utf8ToCp1251(u8"Augstākā"), 0},  // as "Augst?k?"
        {"eng", "Vocational secondary", 1},
        {"rus", cp(u8"Среднее"), 2},
    };
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.language);
        execStatement("UPDATE users SET Education = " + sqlQuoted(e.stored) + " WHERE Pupil_ID = " + std::to_string(id));
        EXPECT_EQ(edit(e.language, id, -1), e.shown);
        EXPECT_EQ(education(id), e.stored);
    }
}

// "Jānis Bērziņš" is refused in one box, in the user's language, that names each field with the
// characters it cannot store; the first such field gets the focus and nothing is stored.
TEST_F(StudentDlgTest, LettersTheCodePageLacksAreNamedWithTheirFields)
{
    const struct {
        const char* language;
        const char* surname;
        const char* name;
    } languages[] = {{"rus", u8"Фамилия", u8"Имя"}, {"lat", u8"Uzvārds", u8"Vārds"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        useLanguage(l.language);
        setUnnamedGroupDisplayName(loadLangString1251(551));
        CAddMenDlg d(true, QString());
        ASSERT_TRUE(d.initDialog());
        fill(d, Input());
        auto* surname = d.control<QLineEdit>(1044);
        vez::test::typeInto(*d.control<QLineEdit>(1045), QString::fromUtf8(u8"Jānis"));
        vez::test::typeInto(*surname, QString::fromUtf8(u8"Bērziņš"));
        // Text 3002 joins a field name with text 2842 listing its missing letters: ē, ņ, š for the
        // surname and ā for the name.
        const QString field = loadLangString(3002);
        const QString foreign = loadLangString(2842);
        const QString surnameLine = formatLangText(
            field, QString::fromUtf8(l.surname), formatLangText(foreign, QString::fromUtf8(u8"\"ē\", \"ņ\", \"š\"")));
        const QString nameLine =
            formatLangText(field, QString::fromUtf8(l.name), formatLangText(foreign, QString::fromUtf8(u8"\"ā\"")));
        // The box is matched by the surname line and must also hold the name line, so both fields
        // appear in one box.
        modal::queueAnswer(Answer::action(surnameLine, [&nameLine](QDialog& box) {
            EXPECT_TRUE(modal::identityText(box).contains(nameLine)) << modal::identityText(box).toStdString();
            box.done(IDOK);
        }));
        click(d, IDOK);
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_NE(d.result(), IDOK);
        EXPECT_EQ(users(), 1);
        // The surname comes first and gets the focus with its whole text selected, though the name
        // was typed first.
        EXPECT_EQ(d.focusWidget(), surname);
        EXPECT_EQ(surname->selectedText(), surname->text());
    }
}

// Another workstation renames or deletes the chosen group, or gives it a subgroup, while the
// student dialog is open: OK stores the student into no group that is not as chosen, says so and
// offers the groups as they are now; a second OK stores into the group chosen again.
TEST_F(StudentDlgTest, AStudentGoesOnlyIntoTheChosenGroupAsItIsNow)
{
    // Run on a second connection while the dialog is open. rename moves the group and its members,
    // subgroup adds Sub under Depot, and remove deletes Depot.
    const std::string rename[] = {"UPDATE groups_rec SET gr_name = 'Depot 2' WHERE gr_name = 'Depot'",
                                  "UPDATE users SET Cluster = 'Depot 2' WHERE Cluster = 'Depot'"};
    const std::string subgroup[] = {
        "INSERT INTO groups_rec (gr_name, gr_parent_id) SELECT 'Sub', gr_id FROM groups_rec WHERE gr_name = 'Depot'"};
    const std::string remove[] = {"DELETE FROM groups_rec WHERE gr_name = 'Depot'"};
    const struct {
        const char* what;
        bool edit;
        std::vector<std::string> elsewhere;  // what the other workstation stores meanwhile
        int box;
        // For the deleted and subgroup cases nothing is chosen, and no second OK is tried.
        const char* offered;  // the group chosen once the dialog has the groups as they are
    } cases[] = {
        {"renamed", false, {std::begin(rename), std::end(rename)}, 2920, "Depot 2"},
        {"deleted", false, {std::begin(remove), std::end(remove)}, 2920, ""},
        {"given a subgroup", false, {std::begin(subgroup), std::end(subgroup)}, 2852, ""},
        {"renamed under an edit", true, {std::begin(rename), std::end(rename)}, 2920, "Depot 2"},
        {"given a subgroup under an edit", true, {std::begin(subgroup), std::end(subgroup)}, 2852, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from one group, Depot, and only the SetUp student, placed in Old so an
        // edit can show it was left alone.
        execStatement("DELETE FROM groups_rec");
        execStatement("DELETE FROM users WHERE Pupil_ID <> " + std::to_string(existing));
        execStatement("UPDATE users SET Cluster = 'Old' WHERE Pupil_ID = " + std::to_string(existing));
        CGroupRec depot;
        depot.name = "Depot";
        ASSERT_GT(insertGroup(depot), 0);

        CAddMenDlg d(!c.edit, QString());
        d.studentId = c.edit ? existing : 0;
        d.initDialog();
        if (!c.edit) {
            Input in;
            in.surname = u8"Петров";
            fill(d, in);
        }
        auto* groups = d.control<QComboBox>(1046);
        groups->setCurrentIndex(groups->findText("Depot"));
        ASSERT_EQ(groups->currentText(), "Depot");
        {
            // Stands for another workstation; the dialog's combo still lists Depot when OK is
            // clicked.
            auto other = vez::test::TestServer::instance().secondConnection();
            for (const std::string& statement : c.elsewhere)
                other->query(statement).execute();
        }
        const long long before = users();
        // Box 2920 carries the old group name; 2852 is matched as is.
        const QString box = c.box == 2920 ? formatLangText(text(2920), QStringLiteral("Depot")) : text(c.box);
        modal::queueAnswer(Answer::button(box, IDOK));
        click(d, IDOK);
        EXPECT_EQ(modal::queuedAnswers(), 0) << "nothing was said";
        // Clears the queue so an unshown box in one case cannot answer a box in the next.
        modal::takeUnusedAnswers();
        EXPECT_NE(d.result(), IDOK);
        EXPECT_EQ(users(), before);
        // No student may land in Depot under either name, nor in Sub.
        EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE Cluster IN ('Depot', 'Sub')"), 0);
        if (c.edit) {
            EXPECT_EQ(column("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(existing)), "Old");
        }
        EXPECT_EQ(groups->currentText(), QString::fromUtf8(c.offered));
        EXPECT_EQ(groups->findText("Depot"), -1) << "the group as it was is offered still";
        if (*c.offered) {
            click(d, IDOK);
            EXPECT_EQ(d.result(), IDOK);
            EXPECT_EQ(column("SELECT Cluster FROM users WHERE Pupil_ID = " + std::to_string(d.studentId)), c.offered);
        }
    }
}

// In English and in Latvian, chosen as the program chooses its library, the refusals of a missing
// road and a missing personnel number speak the interface's language, as do the dialog's captions.
TEST_F(StudentDlgTest, TheRoadAndNumberRefusalsSpeakTheInterfacesLanguage)
{
    // Saved so the end of the test can restore the language id and reload the Russian library for
    // later tests.
    const int stored = getLanguageId();
    // Any letter from U+0400 to U+04FF in a caption or box counts as Russian text left in the
    // interface.
    static const QRegularExpression russian(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    Input noRoad;
    noRoad.surname = "Ozols";
    noRoad.name = "Janis";
    noRoad.patronymic = "P";
    noRoad.road = -1;
    Input noNumber = noRoad;
    noNumber.road = 0;
    noNumber.number = "";
    for (int language : {1033, 1063}) {
        SCOPED_TRACE(language);
        setLanguageId(language);
        // The library is found from the language id in the built Languages folder.
        ASSERT_TRUE(loadLanguageLibrary(findLanguageFile(getLanguageId(), builtLibrary(QStringLiteral("Languages")))));
        // noRoad has no road and brings 2941; noNumber has road 0 but an empty number and brings
        // 2942.
        for (const auto& [in, textId] : {std::pair<Input, int>{noRoad, 2941}, {noNumber, 2942}}) {
            CAddMenDlg d(true, QString());
            d.initDialog();
            for (const auto* label : d.findChildren<QLabel*>())
                EXPECT_FALSE(label->text().contains(russian)) << label->text().toStdString();
            for (const auto* button : d.findChildren<QAbstractButton*>())
                EXPECT_FALSE(button->text().contains(russian)) << button->text().toStdString();
            fill(d, in);
            QString said;
            modal::queueAnswer(Answer::action(loadLangString(textId), [&said](QDialog& box) {
                said = modal::identityText(box);
                box.done(IDOK);
            }));
            click(d, IDOK);
            EXPECT_NE(d.result(), IDOK);
            EXPECT_TRUE(said.contains(loadLangString(textId))) << said.toStdString();
            EXPECT_FALSE(said.contains(russian)) << said.toStdString();
            // The one queued answer was used, so the box was shown.
            EXPECT_TRUE(modal::takeUnusedAnswers().isEmpty());
        }
    }
    setLanguageId(stored);
    ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
    // Every refusal left only the SetUp student.
    EXPECT_EQ(users(), 1);
}
