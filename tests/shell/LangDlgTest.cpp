/*
 * Tests the interface-language dialog (layout 377) and the stored language key on the test server.
 * LangDbTest clears lang_id, loads the Russian library as the running language, and fills a
 * temporary folder with the three built libraries plus one without a language id.
 * chooseInterfaceLanguage and CLangDlg list that folder. Each test queues modal seam answers,
 * matched by dialog id or text, before calling chooseInterfaceLanguage. An answer's action then
 * sets the name list c1011 and clicks c1 to accept or c2 to close.
 */
#include "shell/LangDlg.h"

#include "DialogFrame.h"
#include "LangFixture.h"
#include "data/SettingsStore.h"
#include "platform/qt/ModalSeam.h"
#include "support/TestServer.h"
#include "support_qt/RccWriter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>

using modal::Answer;

namespace {

// The stored language on the test server, with the built libraries copied into a language folder.
class LangDbTest : public vez::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Every test starts with no stored language, so getLanguageId reads 0.
        vez::test::TestServer::instance().adminSql("DELETE FROM vezdm_db.keyvalue_rec WHERE key_name = 'lang_id';");
        // Russian becomes the running language, which the chosen language is later compared
        // against.
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary("Languages/vezrus.lng")));
        for (const char* name : {"vezrus.lng", "vezeng.lng", "vezlat.lng"})
            ASSERT_TRUE(QFile::copy(builtLibrary(QStringLiteral("Languages/") + name), folder.filePath(name)));
        // This library holds only text 1 and no text 300, the language id, so the dialog leaves it
        // out of its lists.
        QFile noId(folder.filePath("a-no-id.lng"));
        ASSERT_TRUE(noId.open(QIODevice::WriteOnly));
        noId.write(rccwriter::makeRcc({{"string/1", "x"}}));
    }
    void TearDown() override
    {
        resourceSearch().reset();
        resetAppGlobals();
        DbTest::TearDown();
    }

    // Answers the dialog by choosing the entry with that name (none for an empty name) and OK.
    static Answer choose(const QString& name)
    {
        // Index -1 clears the selection, so OK is pressed with nothing chosen.
        return Answer::action("377", [name](QDialog& d) {
            expectFixedFrame(d, "377");
            auto* names = d.findChild<QComboBox*>("c1011");
            ASSERT_TRUE(names);
            names->setCurrentIndex(name.isEmpty() ? -1 : names->findText(name));
            d.findChild<QPushButton*>("c1")->click();
        });
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(LangDbTest, StoredLanguageIsAnIndex)
{
    EXPECT_EQ(getLanguageId(), 0);  // absent
    struct Row {
        int id;
        int stored;
    };
    // The three known ids are stored as indexes 1, 2 and 3, and any other id, such as 1058, is
    // stored as it is. Each reads back as the id.
    for (const Row& row : {Row{1033, 2}, Row{1063, 3}, Row{1049, 1}, Row{1058, 1058}}) {
        setLanguageId(row.id);
        EXPECT_EQ(getKeyInt("lang_id"), row.stored);
        EXPECT_EQ(getLanguageId(), row.id);
    }
    setKeyInt(2, "lang_id");
    EXPECT_EQ(getLanguageId(), 1033);
}

// The name list (1011) and path list (1214) are kept row for row: row 1 is vezlat.lng in both. The
// path list carries each library's id as item data.
TEST_F(LangDbTest, ListsTheLanguagesOfTheFolderAndSelectsTheStoredOne)
{
    setLanguageId(1063);
    CLangDlg dlg(nullptr, folder.path());
    ASSERT_TRUE(dlg.initDialog());
    auto* names = dlg.control<QComboBox>(1011);
    auto* paths = dlg.control<QComboBox>(1214);
    ASSERT_EQ(names->count(), 3);  // the library without an id is left out
    EXPECT_EQ(names->itemText(0), "English");
    EXPECT_EQ(names->itemText(1), QString::fromUtf8("Latviešu"));  // each under its own name
    EXPECT_EQ(names->itemText(2), QString::fromUtf8("Русский"));
    EXPECT_EQ(paths->itemText(1), folder.filePath("vezlat.lng"));
    EXPECT_EQ(paths->itemData(2).toInt(), 1049);
    EXPECT_EQ(names->currentIndex(), 1);
    EXPECT_EQ(dlg.selectedLanguageId(), 1063);
    EXPECT_EQ(dlg.selectedPath(), folder.filePath("vezlat.lng"));
    EXPECT_FALSE(dlg.control<QLabel>(1003)->text().isEmpty());

    // selectedLanguageId and selectedPath follow the name list's current row.
    names->setCurrentIndex(0);
    EXPECT_EQ(dlg.selectedLanguageId(), 1033);
    EXPECT_EQ(dlg.selectedPath(), folder.filePath("vezeng.lng"));
}

TEST_F(LangDbTest, WithoutAStoredLanguageNothingIsSelectedAndOkStoresNothing)
{
    CLangDlg dlg(nullptr, folder.path());
    ASSERT_TRUE(dlg.initDialog());
    EXPECT_EQ(dlg.control<QComboBox>(1011)->currentIndex(), -1);
    EXPECT_EQ(dlg.selectedLanguageId(), 0);

    modal::queueAnswer(choose(QString()));
    // OK with nothing chosen leaves lang_id absent.
    chooseInterfaceLanguage(folder.path());
    EXPECT_FALSE(hasKey("lang_id"));
}

TEST_F(LangDbTest, AChangedChoiceIsStoredAndTakesEffectAtTheNextStart)
{
    // differs from the stored and the running language: stored, and the user is told in the
    // language chosen, its button too
    modal::queueAnswer(choose(QString::fromUtf8("Latviešu")));
    modal::queueAnswer(Answer::action(QString::fromUtf8("Jaunā saskarnes valoda stāsies spēkā"), [](QDialog& box) {
        const auto buttons = box.findChildren<QAbstractButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.front()->text(), QString::fromUtf8("Labi"));
        buttons.front()->click();
    }));
    chooseInterfaceLanguage(folder.path());
    // Latvian is stored as index 3.
    EXPECT_EQ(getKeyInt("lang_id"), 3);
    EXPECT_EQ(loadLangString(563), "OK") << "the running language stays until the next start";

    // the stored one again: nothing happens
    modal::queueAnswer(choose(QString::fromUtf8("Latviešu")));
    // No notice answer is queued, since choosing the stored language again shows no box.
    chooseInterfaceLanguage(folder.path());

    // back to the running language: stored without a word
    modal::queueAnswer(choose(QString::fromUtf8("Русский")));
    chooseInterfaceLanguage(folder.path());
    // Choosing the running language stores index 1 with no notice queued.
    EXPECT_EQ(getKeyInt("lang_id"), 1);

    // Cancel changes nothing
    modal::queueAnswer(Answer::button("377", IDCANCEL));
    chooseInterfaceLanguage(folder.path());
    EXPECT_EQ(getKeyInt("lang_id"), 1);
}

TEST_F(LangDbTest, AnEmptyFolderSaysSoAndOpensWithEmptyLists)
{
    QTemporaryDir empty;
    // The box with text 311 comes first; then the dialog opens with empty lists, and its OK stores
    // nothing.
    modal::queueAnswer(Answer::button(loadLangString(311), IDOK));
    modal::queueAnswer(Answer::action("377", [](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>("c1011")->count(), 0);
        d.findChild<QPushButton*>("c1")->click();
    }));
    chooseInterfaceLanguage(empty.path());
    EXPECT_FALSE(hasKey("lang_id"));
}

TEST_F(LangDbTest, ARefusedChoiceIsSaidAndKeepsTheDialogOpen)
{
    // Storing 1049 first creates the row, so the later change is an UPDATE, which the trigger
    // below refuses with SQLSTATE 45000.
    ASSERT_EQ(setLanguageId(1049), 0);
    vez::test::TestServer::instance().adminSql(
        "CREATE TRIGGER vezdm_db.refuse_lang BEFORE UPDATE ON vezdm_db.keyvalue_rec FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused';");
    modal::queueAnswer(Answer::action("377", [](QDialog& d) {
        auto* names = d.findChild<QComboBox*>("c1011");
        names->setCurrentIndex(names->findText("English"));
        // The error box appears during the OK click, so its answer must be queued from inside the
        // action before the click.
        modal::queueAnswer(Answer::button(loadLangString(2201), IDOK));  // not "takes effect at the next start"
        d.findChild<QPushButton*>("c1")->click();
        // After the refusal the dialog is still open with English chosen, and c2 then closes it.
        EXPECT_TRUE(d.isVisible()) << "closed as if stored";
        EXPECT_EQ(names->currentText(), "English");
        d.findChild<QPushButton*>("c2")->click();
    }));
    {
        // cerr is captured only while the refused store runs.
        vez::test::CerrCapture quiet;
        chooseInterfaceLanguage(folder.path());
    }
    vez::test::TestServer::instance().adminSql("DROP TRIGGER vezdm_db.refuse_lang;");
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(getKeyInt("lang_id"), 1);
}

// Control 1003 names the language of the user's messages under every locale: the first of LC_ALL,
// LC_MESSAGES and LANG that is set; under C or POSIX the first language LANGUAGE names, else
// English, the language of that locale's messages (it showed nothing there).
TEST_F(LangDbTest, TheUsersLanguageIsNamedUnderEveryLocale)
{
    const char* const variables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::map<std::string, std::optional<QByteArray>> saved;
    for (const char* v : variables)
        saved[v] = qEnvironmentVariableIsSet(v) ? std::optional<QByteArray>(qgetenv(v)) : std::nullopt;
    // Traced: C.UTF-8 counts as the C locale, so LANGUAGE lv_LV:ru names Latvian from its first
    // entry. With LANG set to en_GB.UTF-8, LANGUAGE ru is not consulted and English is named.
    const struct {
        const char* values[4];  // as the variables above; empty: not set
        int named;              // 2781 Russian, 2782 English, 2783 Latvian
    } cases[] = {
        {{"C", "", "", ""}, 2782},
        {{"POSIX", "", "", ""}, 2782},
        {{"", "", "", ""}, 2782},
        {{"C.UTF-8", "", "", "lv_LV:ru"}, 2783},
        {{"", "", "C", "ru"}, 2781},
        {{"", "lv_LV.UTF-8", "C", ""}, 2783},
        {{"", "", "en_GB.UTF-8", "ru"}, 2782},
        {{"ru_RU.UTF-8", "lv_LV.UTF-8", "", ""}, 2781},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.values[0]) + "/" + c.values[1] + "/" + c.values[2] + "/" + c.values[3]);
        for (int i = 0; i < 4; ++i) {
            // An empty value means the variable is unset, not set to an empty string.
            if (*c.values[i])
                qputenv(variables[i], c.values[i]);
            else
                qunsetenv(variables[i]);
        }
        // c is captured by reference, which holds because the answer runs inside
        // chooseInterfaceLanguage in the same pass of the loop.
        modal::queueAnswer(Answer::action("377", [&c](QDialog& d) {
            EXPECT_EQ(d.findChild<QLabel*>("c1003")->text(), loadLangString(c.named));
            d.findChild<QPushButton*>("c2")->click();
        }));
        chooseInterfaceLanguage(folder.path());
    }
    // The environment is process-wide, so the saved values are put back and variables that were
    // unset are unset again.
    for (const auto& [name, value] : saved) {
        if (value)
            qputenv(name.c_str(), *value);
        else
            qunsetenv(name.c_str());
    }
}
