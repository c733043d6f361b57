/*
 * Tests the settings sheet with its five standard pages against the test database and the loaded
 * language texts. Each test builds a sheet, opens it, drives its controls by page and id, and
 * presses OK, Apply or Cancel. It then reads the key-value and password rows to see what was
 * stored. Expected message boxes are queued as answers before the press that raises them. A
 * refusal on any page must keep the sheet open on that page and leave every page unstored. Each
 * test rebuilds the sheet after changing the stored values it starts from, because an open sheet
 * reads them only when it is built.
 */
#include "DialogFrame.h"
#include "ShellDbFixture.h"
#include "data/DataCall.h"
#include "data/Rating.h"
#include "data/SettingsStore.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/TextCodec.h"
#include "shell/CommandEnabling.h"
#include "shell/MainFrame.h"
#include "shell/VEZPropertySheet.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include <mysql++.h>
#include "support_qt/TypedText.h"

#include "support_qt/MenuChoice.h"
#include "support_qt/TypedText.h"

using modal::Answer;

namespace {

enum PageIndex { kMarkPage = 0, kSignInPage = 1, kFeedbackPage = 2, kPasswordPage = 3, kLimitsPage = 4 };

std::string storedPassword()
{
    mysqlpp::StoreQueryResult r = dbConnection().query("SELECT password FROM password_rec").store();
    return r.num_rows() ? std::string(r[0][0].data(), r[0][0].length()) : std::string("<none>");
}

// The list is pasted into the SQL as it stands, so callers pass already quoted names separated by
// commas.
void deleteKeys(const std::string& list)
{
    execStatement("DELETE FROM keyvalue_rec WHERE key_name IN (" + list + ")");
}

// The range message the sheet shows for a value outside low..high, built from the same language
// text so the queued answer matches it exactly.
QString rangeText(int low, int high)
{
    return formatLangText(loadLangString(921), low, high);
}

}  // namespace

class SettingsSheetTest : public ShellDbTest {
protected:
    void SetUp() override
    {
        ShellDbTest::SetUp();
        // Starts every test from bounds 50/70/90 with the flag off; a return of 0 is taken as
        // success.
        ASSERT_EQ(saveAutoMarkSettings(50, 70, 90, 0), 0);
        sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
        sheet->addStandardPages();
    }
    // The sheet is destroyed before the rows are reset. The admin password goes back to the hash
    // of "vez", which logInInstructor and the password cases expect to find.
    void TearDown() override
    {
        sheet.reset();
        execStatement("DELETE FROM password_rec");
        execStatement("INSERT INTO password_rec (password) VALUES (" + sqlQuoted(hashPassword("vez")) + ")");
        setAutoRegFlag(false);
        ShellDbTest::TearDown();
    }

    // initDialog must run before show so the pages read the stored values before they appear.
    void open()
    {
        sheet->initDialog();
        sheet->show();
    }
    template <class T>
    T* control(int page, int id)
    {
        return sheet->page(page)->control<T>(id);
    }
    // Only the password page's fields are typed into this way.
    void type(int id, const QString& text)
    {
        auto* e = control<QLineEdit>(kPasswordPage, id);
        vez::test::typeInto(*e, text);
    }
    void clickBox(int page, int id) { control<QAbstractButton>(page, id)->click(); }
    void press(int id) { sheet->button(id)->click(); }
    // Reads the number a text field on the marks page shows beside a slider; 1270, 1271 and 1272
    // follow bounds 2, 3 and 4.
    int sliderMirror(int id) { return control<QLineEdit>(kMarkPage, id)->text().toInt(); }

    std::unique_ptr<VEZPropertySheet> sheet;
};

TEST_F(SettingsSheetTest, SlidersKeepTheBoundsInOrder)
{
    struct Case {
        int slider;
        int value;
        int b2, b3, b4;
    };
    // From 50/70/90, setting bound4 to 3 drags bound3 to 2 and bound2 to 1. Bound3 set to 95 stops
    // at 89, one below bound4. Bound2 set to 80 stops at 69, one below bound3. Bound2 set to 0 is
    // raised to 1.
    const Case cases[] = {
        {1278, 3, 1, 2, 3},      // bound4 down to 3 pushes the others down
        {1277, 95, 50, 89, 90},  // bound3 at or above bound4
        {1276, 80, 69, 70, 90},  // bound2 at or above bound3
        {1276, 0, 1, 70, 90},    // never below 1
    };
    for (const Case& c : cases) {
        // Encodes slider and value in one number, e.g. 1278003 for slider 1278 set to 3.
        SCOPED_TRACE(c.slider * 1000 + c.value);
        // The flag is saved as 1 here, unlike SetUp, so the box checked at open reflects the
        // stored value and the stored result can be compared with on = 1.
        ASSERT_EQ(saveAutoMarkSettings(50, 70, 90, 1), 0);
        sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
        sheet->addStandardPages();
        open();
        auto* page = static_cast<CSetPage4*>(sheet->page(kMarkPage));
        EXPECT_TRUE(control<QAbstractButton>(kMarkPage, 1264)->isChecked());
        // Apply starts disabled and is enabled only by the slider change.
        EXPECT_FALSE(sheet->button(VEZPropertySheet::kApplyButton)->isEnabled());
        control<QSlider>(kMarkPage, c.slider)->setValue(c.value);
        EXPECT_EQ(page->bound2, c.b2);
        EXPECT_EQ(page->bound3, c.b3);
        EXPECT_EQ(page->bound4, c.b4);
        // The bound2 slider itself is read, since no mirror field is checked for it in this test.
        EXPECT_EQ(control<QSlider>(kMarkPage, 1276)->value(), c.b2);
        EXPECT_EQ(sliderMirror(1271), c.b3);
        EXPECT_EQ(sliderMirror(1272), c.b4);
        EXPECT_TRUE(sheet->button(VEZPropertySheet::kApplyButton)->isEnabled());
        press(IDOK);
        EXPECT_EQ(sheet->result(), IDOK);
        int b2 = 0, b3 = 0, b4 = 0, on = 0;
        loadAutoMarkSettings(b2, b3, b4, on);
        EXPECT_EQ((std::vector<int>{b2, b3, b4, on}), (std::vector<int>{c.b2, c.b3, c.b4, 1}));
    }
}

// Bounds a database does not hold read 0, which the mark page refuses: every other page, the
// password's too, is still reached by its tab, and the refusal comes when the sheet is applied,
// on the refusing page, with nothing of any page stored.
TEST_F(SettingsSheetTest, EveryPageIsReachedAndEachIsCheckedWhenApplied)
{
    // With the bound keys deleted, the marks page reads 0/0/0, which all three mirrors show.
    deleteKeys("'bound_2', 'bound_3', 'bound_4', 'is_auto_mark'");
    ASSERT_EQ(setKeyInt(0, "en_control_mode"), 0);
    open();
    EXPECT_EQ(sliderMirror(1270) + sliderMirror(1271) + sliderMirror(1272), 0);
    QTabBar* tabs = sheet->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    for (int p : {kSignInPage, kFeedbackPage, kPasswordPage, kLimitsPage}) {
        // Clicks each tab by its rectangle's centre, so the pages are reached the way a user
        // would, not through setActivePage.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(p).center());
        EXPECT_EQ(sheet->activePage(), sheet->page(p)) << p;
    }
    // A change on the limits page that would store en_control_mode as 1, as the last step of the
    // test confirms.
    clickBox(kLimitsPage, 1318);
    // the marks page, changed, is checked: the bounds read from the store are out of range
    modal::queueAnswer(Answer::button(rangeText(1, 100), IDOK));
    clickBox(kMarkPage, 1264);
    // OK and Apply must both refuse the same way; each press raises the range message once, so one
    // answer is queued per press.
    for (int button : {int(IDOK), int(VEZPropertySheet::kApplyButton)}) {
        SCOPED_TRACE(button);
        modal::queueAnswer(Answer::button(rangeText(1, 100), IDOK));
        press(button);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->activePage(), sheet->page(kMarkPage)) << "the refusing page comes to the front";
        EXPECT_FALSE(hasKey("bound_2"));
        EXPECT_EQ(getKeyInt("en_control_mode"), 0) << "nothing is stored while a page refuses";
    }

    // the limits page refuses in its turn from whichever page is in front
    control<QSlider>(kMarkPage, 1278)->setValue(5);
    EXPECT_EQ(sliderMirror(1270), 1);
    EXPECT_EQ(sliderMirror(1271), 2);
    EXPECT_EQ(sliderMirror(1272), 5);
    ASSERT_TRUE(sheet->setActivePage(kLimitsPage));
    clickBox(kLimitsPage, 1319);
    // An empty attempt count with the limit switched on must be refused with the 1..99 range
    // message.
    control<QLineEdit>(kLimitsPage, 1320)->setText(QString());
    ASSERT_TRUE(sheet->setActivePage(kSignInPage));
    modal::queueAnswer(Answer::button(rangeText(1, 99), IDOK));
    press(IDOK);
    // The limits page refuses even though the sign-in page was in front, and the marks page, now
    // valid, is not stored either.
    EXPECT_EQ(sheet->activePage(), sheet->page(kLimitsPage));
    EXPECT_FALSE(hasKey("bound_4"));

    control<QLineEdit>(kLimitsPage, 1320)->setText(QStringLiteral("2"));
    ASSERT_TRUE(sheet->setActivePage(kSignInPage));
    press(IDOK);
    EXPECT_EQ(sheet->result(), IDOK);
    // Once no page refuses, every changed page is stored together: the bounds, the control mode
    // and the attempt count.
    EXPECT_EQ(getKeyInt("bound_4"), 5);
    EXPECT_EQ(getKeyInt("en_control_mode"), 1);
    EXPECT_EQ(getKeyInt("attest_attempts"), 2);
}

TEST_F(SettingsSheetTest, PasswordChanges)
{
    struct Case {
        const char* name;
        // Only the "hash:" prefix selects hashing; any other text, including the empty one, is
        // written as it stands.
        std::string stored;  // empty: the row holds an empty text; "hash:" + text: its hash
        QString oldText, newText, confirmText;
        QString refused;  // the message; empty: none
        bool changed;
    };
    const QString checkOld = loadLangString(344);
    const QString wrongOld = loadLangString(3209);
    const QString differs = loadLangString(3210);
    // These letters are not among those the stored password can hold, so the sheet names each one
    // in its refusal message.
    const QString latvian = QString::fromUtf8(u8"pārole");
    const QString latvianTwo = QString::fromUtf8(u8"pārole šī");
    // letters the stored password cannot hold are named, the old password not blamed
    const QString foreign = formatLangText(loadLangString(3001), QString::fromUtf8(u8"\"ā\""));
    const QString foreignTwo = formatLangText(loadLangString(3001), QString::fromUtf8(u8"\"ā\", \"š\", \"ī\""));
    const Case cases[] = {
        {"wrong old", "hash:vez", "wrong", "new1", "new1", wrongOld, false},
        {"empty stored", "", "", "new1", "new1", QString(), false},  // the old field is empty: no change, no word
        {"empty stored, old typed", "", "x", "new1", "new1", checkOld, false},
        {"confirmation differs", "hash:vez", "vez", "new1", "new2", differs, false},
        {"confirmation differs, old wrong too", "hash:vez", "wrong", "new1", "new2", differs, false},
        {"empty new", "hash:vez", "vez", "", "", QString(), false},
        {"success", "hash:vez", "vez", "Новый 1", "Новый 1", QString(), true},
        {"plain stored row", "plain", "plain", "new1", "new1", QString(), true},
        {"a Latvian letter", "hash:vez", "vez", latvian, latvian, foreign, false},
        {"Latvian letters", "hash:vez", "vez", latvianTwo, latvianTwo, foreignTwo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rfind at position 0 tests for the prefix, so "hash:vez" stores the hash of "vez".
        const std::string stored = c.stored.rfind("hash:", 0) == 0 ? hashPassword(c.stored.substr(5)) : c.stored;
        execStatement("UPDATE password_rec SET password = " + sqlQuoted(stored));
        sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
        sheet->addStandardPages();
        open();
        ASSERT_TRUE(sheet->setActivePage(kPasswordPage));
        // The old password field must not show its text.
        EXPECT_EQ(control<QLineEdit>(kPasswordPage, 1033)->echoMode(), QLineEdit::Password);
        type(1033, c.oldText);
        type(1034, c.newText);
        type(1035, c.confirmText);
        if (!c.refused.isEmpty())
            modal::queueAnswer(Answer::button(c.refused, IDOK));
        // A change that succeeds raises its own message, which is queued after any refusal.
        if (c.changed)  // the change is said
            modal::queueAnswer(Answer::button(loadLangString(345), IDOK));
        press(VEZPropertySheet::kApplyButton);
        // Every queued answer must have been used, so each expected box appeared, and a case with
        // none queued shows no box.
        EXPECT_EQ(modal::queuedAnswers(), 0);
        // the field that is wrong takes the focus
        if (c.refused == wrongOld || c.refused == differs) {
            auto* wrong = control<QLineEdit>(kPasswordPage, c.refused == wrongOld ? 1033 : 1035);
            EXPECT_EQ(wrong->window()->focusWidget(), wrong);
        }
        // Only the single-letter case is checked for focus and kept text; the three-letter message
        // differs from foreign.
        if (c.refused == foreign) {
            auto* fresh = control<QLineEdit>(kPasswordPage, 1034);
            EXPECT_EQ(fresh->window()->focusWidget(), fresh) << "the new password to correct";
            EXPECT_EQ(control<QLineEdit>(kPasswordPage, 1034)->text(), c.newText);
        }
        if (c.changed) {
            // Whatever form the row had before, a plain text included, the new password is stored
            // as a hash.
            EXPECT_TRUE(isPasswordHash(storedPassword()));
            EXPECT_EQ(VEZAdmin::getInstance().checkAdminPassword(fromQString(c.newText)), 0);
            EXPECT_NE(VEZAdmin::getInstance().checkAdminPassword(fromQString(c.oldText)), 0);
        } else {
            // A refused or empty change leaves the row byte for byte as written above.
            EXPECT_EQ(storedPassword(), stored);
        }
    }
}

// A pending password change while another page shows: OK turns to the password page and makes
// it there.
TEST_F(SettingsSheetTest, PendingPasswordChangeIsMadeOnItsOwnPage)
{
    open();
    ASSERT_TRUE(sheet->setActivePage(kPasswordPage));
    type(1033, QStringLiteral("vez"));
    type(1034, QStringLiteral("next"));
    type(1035, QStringLiteral("next"));
    // The change is pending on the password page while the sign-in page is in front; OK must still
    // make it.
    ASSERT_TRUE(sheet->setActivePage(kSignInPage));
    modal::queueAnswer(Answer::button(loadLangString(345), IDOK));
    press(IDOK);
    EXPECT_EQ(sheet->result(), IDOK);
    EXPECT_EQ(VEZAdmin::getInstance().checkAdminPassword("next"), 0);

    // refused there: the sheet stays open on the password page
    sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
    sheet->addStandardPages();
    open();
    ASSERT_TRUE(sheet->setActivePage(kPasswordPage));
    type(1033, QStringLiteral("wrong"));
    type(1034, QStringLiteral("x"));
    type(1035, QStringLiteral("x"));
    ASSERT_TRUE(sheet->setActivePage(kMarkPage));
    modal::queueAnswer(Answer::button(loadLangString(3209), IDOK));
    press(IDOK);
    // A refused change keeps the result from becoming OK, and the sheet turns to the password page
    // that refused.
    EXPECT_NE(sheet->result(), IDOK);
    EXPECT_EQ(sheet->activePage(), sheet->page(kPasswordPage));
}

// Only pages that were shown are applied; Apply writes at once and Cancel undoes nothing.
TEST_F(SettingsSheetTest, ShownPagesOnlyAndApplyThenCancel)
{
    ASSERT_EQ(setKeyInt(5, "attest_mode"), 0);
    ASSERT_EQ(setKeyString("false", "enable_reg"), 0);
    deleteKeys("'use_pr_state', 'en_control_mode'");
    open();
    // Only the marks page was shown, so OK writes neither the sign-in page's key nor the limits
    // page's key, and attest_mode keeps its out-of-range 5.
    press(IDOK);
    EXPECT_EQ(sheet->result(), IDOK);
    EXPECT_EQ(getKeyInt("attest_mode"), 5);
    EXPECT_FALSE(hasKey("use_pr_state"));
    EXPECT_FALSE(hasKey("en_control_mode"));

    sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
    sheet->addStandardPages();
    open();
    ASSERT_TRUE(sheet->setActivePage(kSignInPage));
    clickBox(kSignInPage, 1134);
    press(VEZPropertySheet::kApplyButton);
    // Apply stores the page and disables itself until the next change.
    EXPECT_FALSE(sheet->button(VEZPropertySheet::kApplyButton)->isEnabled());
    EXPECT_TRUE(getKeyBool("enable_reg"));
    // The sign-in page, once shown and applied, also writes use_pr_state, which was deleted
    // before, as "0".
    EXPECT_EQ(getKeyString("use_pr_state"), "0");
    press(IDCANCEL);
    EXPECT_EQ(sheet->result(), IDCANCEL);
    EXPECT_TRUE(getKeyBool("enable_reg"));
}

TEST_F(SettingsSheetTest, AttestationFeedbackOutOfRangeShowsNoneAndIsKeptUntilAChoice)
{
    ASSERT_EQ(setKeyInt(5, "attest_mode"), 0);
    open();
    ASSERT_TRUE(sheet->setActivePage(kFeedbackPage));
    // A stored 5 matches none of the three choices, so none is checked.
    for (int id : {1216, 1217, 1218})
        EXPECT_FALSE(control<QRadioButton>(kFeedbackPage, id)->isChecked()) << id;
    press(IDOK);
    // With no choice made, the out-of-range value survives OK.
    EXPECT_EQ(getKeyInt("attest_mode"), 5) << "a page left as it was is not written";

    // 2 checks 1218; 1216 stores 1
    ASSERT_EQ(setKeyInt(2, "attest_mode"), 0);
    sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
    sheet->addStandardPages();
    open();
    ASSERT_TRUE(sheet->setActivePage(kFeedbackPage));
    EXPECT_TRUE(control<QRadioButton>(kFeedbackPage, 1218)->isChecked());
    clickBox(kFeedbackPage, 1216);
    // The choices act as one radio group: checking 1216 clears 1218.
    EXPECT_FALSE(control<QRadioButton>(kFeedbackPage, 1218)->isChecked());
    press(IDOK);
    EXPECT_EQ(getKeyInt("attest_mode"), 1);
}

TEST_F(SettingsSheetTest, AutoRegClickCountsAtOnceEvenWhenCancelled)
{
    ASSERT_EQ(setKeyString("false", "auto_reg"), 0);
    setAutoRegFlag(false);
    open();
    ASSERT_TRUE(sheet->setActivePage(kSignInPage));
    clickBox(kSignInPage, 1222);
    // The click changes the running flag before any button is pressed.
    EXPECT_TRUE(autoRegFlag());
    press(IDCANCEL);
    // Cancel leaves the stored key as it was, while the flag set by the click stays.
    EXPECT_FALSE(getKeyBool("auto_reg"));
    EXPECT_TRUE(autoRegFlag());
}

TEST_F(SettingsSheetTest, AttemptLimit)
{
    // off deletes the day's counters, also when it was off already
    for (bool wasOn : {true, false}) {
        SCOPED_TRACE(wasOn);
        ASSERT_EQ(setKeyInt(wasOn ? 1 : 0, "is_attest_lim"), 0);
        ASSERT_EQ(setKeyInt(3, "attest_attempts"), 0);
        ASSERT_EQ(setKeyInt(2, dailyCounterKey(7, 9)), 0);
        sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
        sheet->addStandardPages();
        open();
        ASSERT_TRUE(sheet->setActivePage(kLimitsPage));
        auto* field = control<QLineEdit>(kLimitsPage, 1320);
        // The count field is enabled only while the stored limit is on, and it takes at most two
        // digits.
        EXPECT_EQ(field->isEnabled(), wasOn);
        EXPECT_EQ(field->maxLength(), 2);
        if (wasOn)
            clickBox(kLimitsPage, 1319);
        EXPECT_FALSE(field->isEnabled());
        press(IDOK);
        EXPECT_EQ(sheet->result(), IDOK);
        EXPECT_FALSE(hasKey(dailyCounterKey(7, 9)));
        EXPECT_EQ(getKeyInt("is_attest_lim"), 0);
        // Switching the limit off keeps the stored attempt count as it was.
        EXPECT_EQ(getKeyInt("attest_attempts"), 3);
    }

    // on without a number is refused; with one it is stored
    deleteKeys("'attest_attempts'");
    sheet = std::make_unique<VEZPropertySheet>(loadLangString(3211));
    sheet->addStandardPages();
    open();
    ASSERT_TRUE(sheet->setActivePage(kLimitsPage));
    clickBox(kLimitsPage, 1319);
    auto* field = control<QLineEdit>(kLimitsPage, 1320);
    EXPECT_TRUE(field->isEnabled());
    // An empty text, 0 and a non-number are each refused with the 1..99 message, and the sheet
    // stays open.
    for (const char* bad : {"", "0", "x"}) {
        field->setText(QString::fromLatin1(bad));
        modal::queueAnswer(Answer::button(rangeText(1, 99), IDOK));
        press(IDOK);
        EXPECT_NE(sheet->result(), IDOK) << bad;
    }
    // Nothing from the refused presses was stored, the limit switch included.
    EXPECT_EQ(getKeyInt("is_attest_lim"), 0);
    field->setText(QStringLiteral("12"));
    press(IDOK);
    EXPECT_EQ(sheet->result(), IDOK);
    EXPECT_EQ(getKeyInt("is_attest_lim"), 1);
    EXPECT_EQ(getKeyInt("attest_attempts"), 12);
}

// The frame's settings command runs the sheet through its opener: OK re-reads attest_mode.
TEST_F(SettingsSheetTest, SheetTextsAndButtons)
{
    open();
    EXPECT_EQ(sheet->windowTitle(), loadLangString(3211));
    EXPECT_EQ(sheet->pageCount(), 5);
    EXPECT_EQ(sheet->button(IDOK)->text(), loadLangString(563));
    EXPECT_EQ(sheet->button(IDCANCEL)->text(), loadLangString(562));
    EXPECT_EQ(sheet->button(VEZPropertySheet::kApplyButton)->text(), loadLangString(572));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(sheet->page(i)->isLoaded()) << i;
    EXPECT_TRUE(sheet->page(kMarkPage)->isInitialised());
    // Pages are loaded at once, but the limits page is built only when first shown.
    EXPECT_FALSE(sheet->page(kLimitsPage)->isInitialised()) << "built when first shown";
    // one size over every page, pages built late included
    expectFixedFrame(*sheet, "sheet");
    const QSize size = sheet->size();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(sheet->setActivePage(i)) << i;
        // Lets a page built on first showing lay itself out before the frame and size are checked.
        QCoreApplication::processEvents();
        expectFixedFrame(*sheet, QStringLiteral("sheet page %1").arg(i));
        EXPECT_EQ(sheet->size(), size) << i;
    }
}

// A database from before the first settings holds bounds 0/0/0: the marks page, left as it was,
// never blocks the password change the instructor makes on its own page.
TEST_F(SettingsSheetTest, APageLeftAsStoredDoesNotBlockAChangeOnAnother)
{
    deleteKeys("'bound_2', 'bound_3', 'bound_4', 'is_auto_mark'");
    // The frame's menu command goes through openers().settingsSheet, so the sheet runs modally
    // inside chooseFromMenu.
    CMainFrame frame(nullptr, true);
    ASSERT_TRUE(frame.create());
    frame.openers().settingsSheet = [] { return runSettingsSheet(); };
    logInInstructor();
    // The instructor's login takes effect on the menu only once the commands are updated.
    frame.updateCommands();
    for (int button : {int(IDOK), int(VEZPropertySheet::kApplyButton)}) {
        SCOPED_TRACE(button);
        // Resets the password on each pass, because the first pass changes it.
        execStatement("UPDATE password_rec SET password = " + sqlQuoted(hashPassword("vez")));
        // Runs inside the modal sheet when it appears. The marks page shows first, and the change
        // is made on the password page after a tab click.
        modal::queueAnswer(Answer::action(QStringLiteral("sheet"), [&](QDialog& d) {
            auto& shown = static_cast<VEZPropertySheet&>(d);
            EXPECT_EQ(shown.activePage(), shown.page(kMarkPage));
            QTabBar* tabs = shown.findChild<QTabBar*>();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kPasswordPage).center());
            ASSERT_EQ(shown.activePage(), shown.page(kPasswordPage));
            const std::pair<int, QString> typed[] = {
                {1033, QStringLiteral("vez")}, {1034, QStringLiteral("Новый 1")}, {1035, QStringLiteral("Новый 1")}};
            for (const auto& t : typed)
                vez::test::typeText(shown.page(kPasswordPage)->control<QLineEdit>(t.first), t.second);
            modal::queueAnswer(Answer::button(loadLangString(345), IDOK));
            shown.button(button)->click();
            // With Apply the sheet stays open; Apply is then disabled and OK closes it.
            if (button != IDOK) {
                EXPECT_FALSE(shown.button(button)->isEnabled());
                shown.button(IDOK)->click();  // nothing left to store
            }
        }));
        ASSERT_TRUE(vez::test::chooseFromMenu(frame, cmd::SettingsSheet));
        EXPECT_EQ(VEZAdmin::getInstance().checkAdminPassword(fromQString(QStringLiteral("Новый 1"))), 0);
        // The marks page, left at the 0/0/0 it read, is neither stored nor refused.
        EXPECT_FALSE(hasKey("bound_2")) << "the untouched page is not written";
    }
}
