/*
 * Tests the instructor password check against the password_rec table, both through the admin
 * singleton and through the password dialog. The fixture rewrites the table with setStored and
 * reads it back with stored, and TearDown puts back the single initial hash. Most tests call
 * checkAdminPassword directly and then check its return code, the login flag and the listener
 * events. The dialog tests queue scripted answers with modal::queueAnswer before DoModal, and each
 * answer is used by the next modal that opens, in queue order. Two tests rename the table away to
 * force a database error and rename it back afterwards.
 */
#include "shell/PasswordDlg.h"

#include "ShellDbFixture.h"
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/Rows.h"

#include <QLineEdit>

#include <mysql++.h>

#include <sodium.h>

using modal::Answer;
using vez::test::CerrCapture;

namespace {

class PasswordTest : public ShellDbTest {
protected:
    void TearDown() override
    {
        // Puts back the single initial hash row, so a test that rewrote or emptied password_rec
        // does not change what the next test finds.
        setStored({kInitialHash});
        ShellDbTest::TearDown();
    }

    // password_rec holds exactly these rows, in this order.
    static void setStored(const std::vector<std::string>& rows)
    {
        // Deleting first means the table ends up holding only the given rows; an empty vector
        // leaves it empty, which the tests use for the no-password case.
        execStatement("DELETE FROM password_rec");
        for (const std::string& r : rows)
            execStatement("INSERT INTO password_rec (password) VALUES (" + sqlQuoted(r) + ")");
    }
    static std::vector<std::string> stored()
    {
        // Reads every row through mysql++ storein and keeps only the password texts, in the order
        // the query returns them.
        std::vector<instructor_password> rows;
        dbConnection().query("SELECT * FROM password_rec").storein(rows);
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.password);
        return out;
    }

    // The reset value for every test; checkAdminPassword("vez") returns 0 against it in the tests
    // below.
    static constexpr const char* kInitialHash =
        "$argon2id$v=19$m=65536,t=2,p=1$EDqoi8GHhhD0iQe99Znbbg$/Dz0njnT1RZXTBjn6tO+++3Si6exUGJJpqRTxCWH/9U";
};

}  // namespace

TEST_F(PasswordTest, ChecksTheTypedBytesAgainstTheStoredHash)
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    std::vector<VEZAdmin::Event> events;
    // Records every event; it is removed at the end so the singleton does not call into this
    // test's locals afterwards.
    const int token = admin.addListener([&](VEZAdmin::Event e) { events.push_back(e); });
    int once = 0, onceToken = 0;
    // onceToken is assigned before any event can fire, so the removeListener call inside the
    // lambda removes this same listener; once counts its runs.
    onceToken = admin.addListener([&](VEZAdmin::Event) {
        ++once;
        admin.removeListener(onceToken);  // a listener may leave while it runs
    });

    struct Case {
        const char* text;
        int rc;
    };
    // Changed case, a trailing space, empty text and a prefix all return 50 and fire no event, so
    // the match is exact on the bytes.
    for (const Case& c : {Case{"VEZ", 50}, Case{"vez ", 50}, Case{"", 50}, Case{"ve", 50}}) {
        EXPECT_EQ(admin.checkAdminPassword(c.text), c.rc) << c.text;
        EXPECT_FALSE(admin.isInstructorLoggedIn());
    }
    EXPECT_TRUE(events.empty());

    EXPECT_EQ(admin.checkAdminPassword("vez"), 0);
    EXPECT_TRUE(admin.isInstructorLoggedIn());
    EXPECT_EQ(admin.checkAdminPassword("wrong"), 50);
    EXPECT_TRUE(admin.isInstructorLoggedIn());  // a wrong try leaves the flag as it was
    // The first logout returns 0; the second, with no one logged in, returns 60 and fires nothing,
    // so events holds exactly two entries: one for the login and one for the logout.
    EXPECT_EQ(admin.logoutInstructor(), 0);
    EXPECT_EQ(admin.logoutInstructor(), 60);
    EXPECT_EQ(events, (std::vector<VEZAdmin::Event>{VEZAdmin::Event::LoginChanged, VEZAdmin::Event::LoginChanged}));
    // The self-removing listener saw only the first event, the login.
    EXPECT_EQ(once, 1);
    admin.removeListener(token);
}

TEST_F(PasswordTest, OnlyTheFirstRowCountsAndNoRowGives30)
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    // With no row at all every text returns 30, the empty one included, so an empty table lets no
    // one in.
    setStored({});
    EXPECT_EQ(admin.checkAdminPassword("vez"), 30);
    EXPECT_EQ(admin.checkAdminPassword(""), 30);

    // With two rows only the first is checked: the second row's own password returns 50, while the
    // first row's password returns 0.
    setStored({kInitialHash, hashPassword("second")});
    EXPECT_EQ(admin.checkAdminPassword("second"), 50);
    EXPECT_EQ(admin.checkAdminPassword("vez"), 0);
}

TEST_F(PasswordTest, APlainStoredPasswordIsReplacedByItsHashOnSuccess)
{
    VEZAdmin& admin = VEZAdmin::getInstance();
    setStored({"Secret \xC0\xE1\xE2"});  // an old database: plain text, 1251
    // A stored value that is not a hash is compared as plain text, and a changed case fails and
    // leaves the row untouched.
    EXPECT_EQ(admin.checkAdminPassword("secret \xC0\xE1\xE2"), 50);
    EXPECT_EQ(stored(), std::vector<std::string>{"Secret \xC0\xE1\xE2"});

    // The exact text succeeds, and the row is rewritten as a hash of that text.
    EXPECT_EQ(admin.checkAdminPassword("Secret \xC0\xE1\xE2"), 0);
    const auto after = stored();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(isPasswordHash(after[0])) << after[0];
    // After logout the same text still passes against the new hash, and the case-changed text
    // still fails.
    admin.logoutInstructor();
    EXPECT_EQ(admin.checkAdminPassword("Secret \xC0\xE1\xE2"), 0);
    EXPECT_EQ(admin.checkAdminPassword("secret \xC0\xE1\xE2"), 50);
    // a text that only looks like the stored hash is no way in
    EXPECT_EQ(admin.checkAdminPassword(after[0]), 50);
}

TEST_F(PasswordTest, ADatabaseErrorGives10AndLogsNoPassword)
{
    int checks = 0;
    DataHooks hooks;
    // Counts connection checks and always reports the connection as fine, so the failure comes
    // from the missing table alone; exactly one check is expected.
    hooks.checkDbConnection = [&](bool) {
        ++checks;
        return true;
    };
    installDataHooks(hooks);
    // The table is renamed back right after the call, so later tests find it again whatever the
    // expectations report.
    execStatement("RENAME TABLE password_rec TO password_rec_away");
    CerrCapture err;
    const int rc = VEZAdmin::getInstance().checkAdminPassword("topsecret");
    execStatement("RENAME TABLE password_rec_away TO password_rec");
    EXPECT_EQ(rc, 10);
    EXPECT_EQ(checks, 1);
    // Exactly one error line goes to cerr, and the typed text does not appear in it.
    EXPECT_EQ(err.errorLines(), 1);
    EXPECT_EQ(err.text().find("topsecret"), std::string::npos);
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
}

TEST_F(PasswordTest, TheDialogStaysOpenOnAWrongPasswordAndClearsTheField)
{
    CPasswordDlg dialog;
    ASSERT_TRUE(dialog.isLoaded());
    // Runs inside the password dialog once it is modal; the field "c1003" must hide what is typed.
    modal::queueAnswer(Answer::action("212", [](QDialog& d) {
        auto* field = d.findChild<QLineEdit*>("c1003");
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        field->setText("VEZ");
        // A wrong text keeps the dialog open, empties the field and leaves the flag clear.
        click(d, IDOK);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
        field->setText("vez");
        click(d, IDOK);
        EXPECT_TRUE(field->text().isEmpty());
    }));
    // Answers the message box with language string 332, which the wrong try raises inside the
    // scripted action.
    modal::queueAnswer(Answer::button(loadLangString(332), IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(VEZAdmin::getInstance().isInstructorLoggedIn());
}

TEST_F(PasswordTest, WithoutAStoredPasswordTheDialogSaysSoAndCancelChangesNothing)
{
    setStored({});
    CPasswordDlg dialog;
    // With an empty table, OK keeps the dialog open and shows the same string-332 message as a
    // wrong password; Cancel then ends the dialog.
    modal::queueAnswer(Answer::action("212", [](QDialog& d) {
        d.findChild<QLineEdit*>("c1003")->setText("vez");
        click(d, IDOK);
        EXPECT_TRUE(d.isVisible());
        click(d, IDCANCEL);
    }));
    modal::queueAnswer(Answer::button(loadLangString(332), IDOK));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
}

TEST_F(PasswordTest, ACharacterThat1251LacksNeverMatches)
{
    setStored({hashPassword("pa?")});  // what such a character would turn into
    CPasswordDlg dialog;
    modal::queueAnswer(Answer::action("212", [](QDialog& d) {
        // A character that 1251 lacks keeps the dialog open, so it is not turned into "?" before
        // the check; the literal "?" text then matches and closes the dialog with IDOK.
        d.findChild<QLineEdit*>("c1003")->setText(QString::fromUtf8("pa\u4E00"));
        click(d, IDOK);
        EXPECT_TRUE(d.isVisible());
        d.findChild<QLineEdit*>("c1003")->setText(QString::fromUtf8("pa?"));
        click(d, IDOK);
    }));
    modal::queueAnswer(Answer::button(loadLangString(332), IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// A password that could not be checked is never reported as a wrong one.
TEST_F(PasswordTest, AnUnreadableStoredPasswordIsNotCalledWrong)
{
    installConnectionCheck();
    execStatement("RENAME TABLE password_rec TO password_rec_away");
    CPasswordDlg dialog;
    modal::queueAnswer(Answer::action("212", [](QDialog& d) {
        d.findChild<QLineEdit*>("c1003")->setText("vez");
        // Keeps the expected error line out of the test output.
        CerrCapture err;
        click(d, IDOK);
        EXPECT_TRUE(d.isVisible());
        click(d, IDCANCEL);
    }));
    // A read failure shows language string 1401, not 332; the check below confirms that the two
    // strings differ.
    modal::queueAnswer(Answer::button(loadLangString(1401), IDOK));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    execStatement("RENAME TABLE password_rec_away TO password_rec");
    EXPECT_NE(loadLangString(1401), loadLangString(332));
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
}

// Any stored Argon2 form is verified as a hash: the hash text itself is no way in.
TEST_F(PasswordTest, AnArgon2iHashIsVerifiedNotCompared)
{
    // libsodium must be initialised before it can hash.
    ASSERT_GE(sodium_init(), 0);
    char hash[crypto_pwhash_argon2i_STRBYTES];
    // An argon2i hash of "x", a different Argon2 form from the argon2id of kInitialHash.
    ASSERT_EQ(crypto_pwhash_argon2i_str(hash, "x", 1, crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE),
              0);
    ASSERT_EQ(std::string(hash).rfind("$argon2i$", 0), 0u);
    setStored({hash});
    VEZAdmin& admin = VEZAdmin::getInstance();
    // Typing the hash text itself fails and leaves the row as it was.
    EXPECT_EQ(admin.checkAdminPassword(hash), 50);
    EXPECT_FALSE(admin.isInstructorLoggedIn());
    EXPECT_EQ(stored(), std::vector<std::string>{hash}) << "a failed try changes nothing";
    EXPECT_EQ(admin.checkAdminPassword("x"), 0);
    EXPECT_TRUE(admin.isInstructorLoggedIn());
    EXPECT_EQ(stored(), std::vector<std::string>{hash}) << "a hash is not migrated as plain text";
}
