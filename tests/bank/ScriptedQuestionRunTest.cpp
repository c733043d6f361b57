// The program itself, offscreen against the test server and driven by a script: an instructor
// writes a question, logs out with the editor open and has it saved on the way out.

#include "BankFixture.h"

#include "bank/LayoutDlgs.h"
#include "bank/QuestObject.h"
#include "data/DataCall.h"
#include "data/SettingsStore.h"
#include "support_qt/ScriptedProgram.h"

#include <QTextDocument>

namespace {

// Fixture that seeds the test server for one scripted run: a single question node with id 900, and
// the stored settings the run needs. The test then reads back what the program wrote.
class ScriptedQuestionRunTest : public BankDbTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first, so everything below writes into the database it has
        // prepared.
        BankDbTest::SetUp();
        ASSERT_TRUE(vez.prepare());
        // The program is pointed at the same loopback test server that dbConnection() queries
        // afterwards. Without this, the stored rows would land somewhere the checks never look.
        ASSERT_TRUE(vez.writeIni(QStringLiteral("127.0.0.1"), vez::test::TestServer::instance().port()));
        ASSERT_EQ(upsertKeyValue("db_version", "4"), 0);
        execStatement("DELETE FROM keyvalue_rec WHERE key_name = 'lang_id'");
        // Emptying these tables leaves node 900 as the only section. Any header, help or attribute
        // rows found later can then come only from this run.
        for (const char* table : {"razdel_rec", "file_info", "help_rec", "critical_complexity_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        execStatement("INSERT INTO razdel_rec (id, razdel, file, tree_lvl) VALUES (900, 'Questions', 'q.qst', 0)");
        setKeyInt(0, "nInsertFlashObject");
        // The check at the end reads each item's text through CRichTextObject. The insert-class
        // setting is stored with richTextClassId() to match that.
        storeInsertClassSetting(richTextClassId());
    }

    vez::test::ScriptedProgram vez;
};

}  // namespace

TEST_F(ScriptedQuestionRunTest, AQuestionWrittenBeforeALogOutIsSavedOnTheWayOut)
{
    // The script writes the question "Which", three variants and the key "2". It logs out with the
    // editor still open and answers the two boxes. "report logged-out" adds that line to
    // vez.report(), and the test later looks for it there.
    auto process = vez.start("menu 32776\n"
                             "answer 212 fill 1003 vez click 1\n"
                             "menu 32791\n"
                             "window 157 item 1161 0 click 1\n"
                             // a question, its three variants, its key
                             "answer 7100 fill 1000 Which click 1\n"
                             "subwindow click 1014\n"
                             "answer 7100 fill 1000 First click 1\n"
                             "subwindow click 1017\n"
                             "answer 7100 fill 1000 Second click 1\n"
                             "subwindow click 1017\n"
                             "answer 7100 fill 1000 Third click 1\n"
                             "subwindow click 1017\n"
                             "answer 155 fill 1005 2 click 1\n"
                             "subwindow click 1032\n"
                             // the log-out with the editor open: Yes to its question
                             "menu 32828\n"
                             "answer box button 6\n"
                             "answer box button 1\n"
                             "report logged-out\n"
                             // back in: the node opens with its question
                             "menu 32776\n"
                             "answer 212 fill 1003 vez click 1\n"
                             "menu 32791\n"
                             "window 157 item 1161 0 click 1\n"
                             "menu 32900\n"
                             "menu 32879\n"
                             "answer box button 6\n");
    vez::test::ScriptedProgram::waitForEnd(*process, 180000);
    // The report is read once and joined with '|' into every failure message, so a failed run
    // shows how far the script got.
    const QStringList report = vez.report();
    EXPECT_EQ(process->exitCode(), 0) << report.join('|').toStdString();
    EXPECT_TRUE(report.contains("logged-out")) << report.join('|').toStdString();
    EXPECT_TRUE(report.contains("finished 0")) << report.join('|').toStdString();

    CDocQuest stored;
    // Loads node 900's stored document back from the database; 0 means the load succeeded.
    ASSERT_EQ(stored.loadFromDb(900, 0, nullptr), 0);
    EXPECT_EQ(stored.lastQuestNum, 1);
    std::vector<std::string> texts;
    std::string key;
    for (const auto& item : stored.items()) {
        auto* text = dynamic_cast<CRichTextObject*>(item->object());
        // Each item becomes "kind:text", or "kind:-" when its object is not rich text. The
        // question item thus gives "0:Which".
        texts.push_back(std::to_string(item->kind) + ":" +
                        (text ? text->document().toPlainText().toStdString() : std::string("-")));
        // Only the kind-0 item's answer key is kept, and the test expects "2".
        if (item->kind == 0)
            key = item->answerKey;
    }
    // The question comes first, then its three variants as kind 1, in the order they were written.
    EXPECT_EQ(texts, (std::vector<std::string>{"0:Which", "1:First", "1:Second", "1:Third"}));
    EXPECT_EQ(key, "2");
    // The node's question count in razdel_rec is also expected to be updated to 1 by the save.
    mysqlpp::StoreQueryResult r = dbConnection().query("SELECT numb_vopr FROM razdel_rec WHERE id = 900").store();
    ASSERT_EQ(r.num_rows(), 1u);
    EXPECT_EQ(int(r[0][0]), 1);
}
