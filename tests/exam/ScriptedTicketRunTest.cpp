// The program itself, offscreen against the test server and driven by a script: an instructor
// makes and saves a new ticket (saved by its key, closed from its menu); a student assembles a
// fast ticket and confirms it from the main menu.

#include "ExamFixture.h"

#include "data/SettingsStore.h"
#include "support_qt/ScriptedProgram.h"

using namespace examtest;

namespace {

class ScriptedTicketRunTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        ASSERT_TRUE(vez.prepare());
        ASSERT_TRUE(vez.writeIni(QStringLiteral("127.0.0.1"), vez::test::TestServer::instance().port()));
        ASSERT_EQ(upsertKeyValue("db_version", "4"), 0);
        execStatement("DELETE FROM keyvalue_rec WHERE key_name = 'lang_id'");
        rows = makeTicket(3, 3);
        execStatement("UPDATE users SET Inn = '0112345678' WHERE Pupil_ID = " + std::to_string(pupil));
    }

    // Runs the program over the script; the lines of its report.
    QStringList run(const QString& script)
    {
        auto process = vez.start(script);
        vez::test::ScriptedProgram::waitForEnd(*process, 180000);
        const QStringList report = vez.report();
        EXPECT_EQ(process->exitCode(), 0) << report.join('|').toStdString();
        EXPECT_TRUE(report.contains("finished 0")) << report.join('|').toStdString();
        return report;
    }

    vez::test::ScriptedProgram vez;
    sesstest::TicketRows rows;
};

TEST_F(ScriptedTicketRunTest, AnInstructorSavesANewTicket)
{
    // the tickets window of the one speciality: a new ticket named, its section checked, saved
    const QStringList report = run("menu 32776\n"
                                   "answer 212 fill 1003 vez click 1\n"
                                   "menu 32883\n"
                                   "window 131 pick 1011 1 click 1026\n"
                                   "subwindow fill 1039 Fresh key 1162 down key 1162 space\n"
                                   "key Ctrl+S\n"
                                   "report saved\n"
                                   "menu 32881\n"
                                   "menu 32828\n"
                                   "answer box button 1\n"
                                   "menu 32879\n"
                                   "answer box button 6\n");
    EXPECT_TRUE(report.contains("saved")) << report.join('|').toStdString();
    EXPECT_EQ(count("bilet_rec WHERE card_name = 'Fresh' AND spec_id = " + std::to_string(sesstest::specOf(pupil))), 1);
    EXPECT_EQ(count("bilet_razdel_rec r JOIN bilet_rec b ON b.id = r.bilet_id WHERE b.card_name = 'Fresh' AND "
                    "r.razdel_id = " +
                    std::to_string(rows.section)),
              1);
}

TEST_F(ScriptedTicketRunTest, AStudentRunsAFastTicket)
{
    ASSERT_EQ(upsertKeyValue("en_fast_blt", "true"), 0);
    const QStringList report = run("menu 32771\n"
                                   "answer 130 button 1\n"
                                   "menu 32830\n"
                                   "window 168 click 1307\n"
                                   "subwindow key 1162 down key 1162 space\n"
                                   "menu 32918\n"
                                   "answer 592 button 1\n"
                                   "report confirmed\n"
                                   "subwindow fill 1048 9 click 1049\n"
                                   "answer 201 button 1\n"
                                   "menu 32772\n"
                                   "answer 213 button 1\n"
                                   "menu 32879\n"
                                   "answer box button 6\n");
    EXPECT_TRUE(report.contains("confirmed")) << report.join('|').toStdString();
    // one wrong answer to the one question of the checked section ends the run
    EXPECT_EQ(count("kontr_rec k JOIN bilet_rec b ON b.id = k.bilet_id WHERE b.id <> " + std::to_string(rows.ticket) +
                    " AND k.otwetow = 1 AND k.oshibok = 1"),
              1)
        << "the run was on the fast ticket";
    EXPECT_EQ(count("bilet_rec WHERE id <> " + std::to_string(rows.ticket)), 1) << "the fast ticket stays";
}

}  // namespace
