// A run's stores while another workstation holds their table (LOCK TABLES ... WRITE on a link of
// its own): an answer waits for wopr_rec, the run's end for kontr_rec. The windows keep answering
// meanwhile: the clocks tick, the status bar says what is stored once the store has taken its
// while, and what the store waited for follows once the table is free, the time limit included.

#include "ExamFixture.h"
#include "HeldTable.h"

#include "data/DbConnection.h"
#include "shell/AnsweringWork.h"
#include "shell/ExamState.h"
#include "shell/LangLibrary.h"
#include "shell/VEZAdmin.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <string>

using namespace examtest;

namespace {

constexpr int kSavingAnswer = 3430;
constexpr int kSavingResult = 3431;

std::int64_t lastRunValue(const char* column)
{
    return sesstest::number(std::string("SELECT ") + column + " FROM kontr_rec ORDER BY id DESC LIMIT 1");
}

class RunStoreWaitTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        frame->show();  // its status bar speaks only when it is seen
        answering::setStatusDelayForTests(100);
    }
    void TearDown() override
    {
        answering::setStatusDelayForTests(-1);
        ExamTest::TearDown();
    }

    // What the windows did while a store waited on a held table: the look's ticks (each moves the
    // run's clock on by step seconds), the status bar's words, the texts the run's clock showed.
    struct Seen {
        int ticks = 0;
        bool status = false;
        std::set<QString> clock;
    };

    // Watches the windows while act runs with the table held; the table is let go once the windows
    // have been seen answering and enough says so (8 s at most).
    Seen whileHeld(const char* table, int statusText, int step, const std::function<bool(const Seen&)>& enough,
                   const std::function<void()>& act)
    {
        Seen seen;
        HeldTable held(table);
        QTimer look;
        look.setInterval(50);
        QObject::connect(&look, &QTimer::timeout, [&] {
            ++seen.ticks;
            now += step;
            seen.status = seen.status || frame->statusBar()->currentMessage() == loadLangString(statusText);
            if (window)
                if (QWidget* clock = form().control(CControlFormView::kClock))
                    seen.clock.insert(clock->property("text").toString());
            if (seen.ticks >= 10 && seen.status && (!enough || enough(seen)))
                held.release();
        });
        look.start();
        act();
        look.stop();
        return seen;
    }

    // The answer typed into its box and sent with Return, as the student does.
    void typeAndReturn(const std::string& text)
    {
        auto* box = qobject_cast<QLineEdit*>(form().control(CControlFormView::kAnswer));
        ASSERT_NE(box, nullptr);
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, QString::fromStdString(text));
        QTest::keyClick(box, Qt::Key_Return);
    }

    void press(int id) { QTest::mouseClick(qobject_cast<QAbstractButton*>(form().control(id)), Qt::LeftButton); }
};

}  // namespace

// Every kind of run stores its answers aside: the run's clock goes on, the status bar says the
// answer is being stored, and the word on the answer comes once the row is there.
TEST_F(RunStoreWaitTest, AnAnswerWaitsAsideForTheAnswersTableWithTheClockRunning)
{
    for (const int kind : {kRunKindControl, kRunKindAttestation, kRunKindSimulator}) {
        SCOPED_TRACE(kind);
        sesstest::emptyTables();
        const bool simulator = kind == kRunKindSimulator;
        const auto rows = makeTicket(3, 3, 10, simulator);
        ASSERT_NE(open(kind, rows.ticket), nullptr);
        if (simulator)  // past the situation page
            press(CControlFormView::kNext);
        const int asked = form().current;
        const std::string right = key();

        long long storedAtTheWord = -1;
        if (kind != kRunKindAttestation || attestMode() == 1)
            modal::queueAnswer(Answer::action(kRight, [&](QDialog& d) {
                storedAtTheWord = count("wopr_rec");
                d.done(IDOK);
            }));
        const Seen seen = whileHeld("wopr_rec", kSavingAnswer, 1, [](const Seen& s) { return s.clock.size() >= 2; },
                                    [&] { typeAndReturn(right); });

        EXPECT_GE(seen.ticks, 10) << "the windows stood still while the answer waited";
        EXPECT_TRUE(seen.status) << "the status bar never said what was awaited";
        EXPECT_GE(seen.clock.size(), 2u) << "the run's clock stood still";
        EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
        EXPECT_EQ(modal::queuedAnswers(), 0);
        if (kind != kRunKindAttestation || attestMode() == 1)
            EXPECT_EQ(storedAtTheWord, 1) << "the word on the answer came before its row";
        EXPECT_EQ(count("wopr_rec WHERE true_error = 1 AND error_otvet = '" + right + "'"), 1);
        EXPECT_EQ(count("wopr_rec"), 1);
        EXPECT_EQ(form().answerCount, 1);
        EXPECT_EQ(form().current, asked + 1);
        EXPECT_TRUE(form().questions[std::size_t(asked)].answered);

        expectProtocol();
        form().OnFinish();
        flush();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(lastRunValue("otwetow"), 1);
        VEZAdmin::getInstance().closeSession();
    }
}

// Завершить while the runs' table is held: the result waits aside with the windows answering and
// the status bar saying so; it is stored once the table is free, and only then the protocol opens.
TEST_F(RunStoreWaitTest, TheRunsEndWaitsAsideForTheRunsTable)
{
    const auto rows = makeTicket(3, 3, 10);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    typeAndReturn("9");
    ASSERT_EQ(form().wrongCount, 1);

    std::int64_t storedEnd = 0, storedAnswers = -1;
    modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
        storedEnd = lastRunValue("tkkon") - lastRunValue("tknach");
        storedAnswers = lastRunValue("otwetow") * 10 + lastRunValue("oshibok");
        d.done(IDOK);
    }));
    const Seen seen = whileHeld("kontr_rec", kSavingResult, 0, {}, [&] { press(CControlFormView::kFinish); });

    EXPECT_GE(seen.ticks, 10) << "the windows stood still while the result waited";
    EXPECT_TRUE(seen.status) << "the status bar never said what was awaited";
    EXPECT_EQ(modal::queuedAnswers(), 0);
    flush();
    EXPECT_TRUE(window.isNull());
    // the run's row holds a provisional end a minute on until its result is stored
    EXPECT_EQ(storedEnd, 0) << "the protocol opened before the result was stored";
    EXPECT_EQ(storedAnswers, 11);
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
}

// The limit passes while an answer waits for its table: the clock stops at the limit, and once the
// row is stored the run ends as at the limit: the word on the answer, the time-out, the questions
// left stored as wrong, the result with the limit as its end.
TEST_F(RunStoreWaitTest, TheLimitReachedWhileAnAnswerWaitsEndsTheRunAtTheLimit)
{
    const auto rows = makeTicket(3, 3, 1);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    const std::int64_t begun = lastRunValue("tknach");
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    modal::queueAnswer(Answer::result(kTimeOver, IDOK));
    expectProtocol();
    const Seen seen = whileHeld("wopr_rec", kSavingAnswer, 5, [this](const Seen&) { return window && form().timerId == 0; },
                                [&] { typeAndReturn("9"); });

    EXPECT_GE(seen.ticks, 10) << "the windows stood still while the answer waited";
    EXPECT_TRUE(seen.status);
    EXPECT_EQ(modal::queuedAnswers(), 0);
    flush();
    EXPECT_TRUE(window.isNull()) << "the run outlived its limit";
    EXPECT_EQ(lastRunValue("tkkon") - begun, 60);
    EXPECT_EQ(count("wopr_rec WHERE error_otvet = '9'"), 1);
    EXPECT_EQ(count("wopr_rec WHERE error_otvet = ''"), 3);
    EXPECT_EQ(count("wopr_rec WHERE t_con > " + std::to_string(begun + 60)), 0);
    EXPECT_EQ(lastRunValue("otwetow"), 1);
}

// The program's link is ended (KILL) while an answer waits for the held table: once the table is
// free the answer goes out on a new link, stored once, before the word on it; nothing of it is left
// waiting in the run.
TEST_F(RunStoreWaitTest, AnAnswerWhoseLinkEndsWhileItWaitsIsStoredOnTheNewLink)
{
    const auto rows = makeTicket(3, 3, 10);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    const unsigned long link = dbConnection().currentLink().thread;
    long long storedAtTheWord = -1;
    modal::queueAnswer(Answer::action(kWrong, [&](QDialog& d) {
        storedAtTheWord = count("wopr_rec");
        d.done(IDOK);
    }));
    bool killed = false;
    const Seen seen = whileHeld(
        "wopr_rec", kSavingAnswer, 0,
        [&](const Seen&) {
            if (killed)
                return true;
            vez::test::TestServer::instance().killThread(link);
            killed = true;
            return false;
        },
        [&] { typeAndReturn("9"); });

    EXPECT_TRUE(killed) << "the windows stood still while the answer waited";
    EXPECT_TRUE(seen.status);
    EXPECT_NE(dbConnection().currentLink().thread, link);
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(storedAtTheWord, 1);
    EXPECT_EQ(count("wopr_rec WHERE error_otvet = '9'"), 1);
    EXPECT_EQ(VEZAdmin::getInstance().pendingAnswers(), 0u);
    EXPECT_EQ(form().answerCount, 1);
    EXPECT_EQ(form().wrongCount, 1);
    expectProtocol();
    form().OnFinish();
    flush();
    EXPECT_EQ(count("wopr_rec"), 1);
}
