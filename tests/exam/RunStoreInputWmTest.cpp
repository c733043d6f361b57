// Under a real window manager (the suite runs on a virtual display with openbox), keys a student
// sends through the X server while an answer or the run's end waits for a table another
// workstation holds: they act on nothing, neither on the run's window nor on the box or protocol
// that opens once the store is done. Skipped where no window manager runs.

#include "ExamWmFixture.h"
#include "HeldTable.h"

#include "data/DbConnection.h"
#include "shell/AnsweringWork.h"
#include "shell/ExamState.h"
#include "shell/LangLibrary.h"
#include "support_qt/WmDesk.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

using namespace examtest;

namespace {

class RunStoreInputWmTest : public ExamWmTest {
protected:
    void SetUp() override
    {
        ExamWmTest::SetUp();
        if (!IsSkipped())
            answering::setStatusDelayForTests(100);
    }
    void TearDown() override
    {
        answering::setStatusDelayForTests(-1);
        ExamWmTest::TearDown();
    }

    QLineEdit* answerBox() { return qobject_cast<QLineEdit*>(form().control(CControlFormView::kAnswer)); }

    // The student's input `start` (through the X server) begins a store that waits on the held
    // table; as soon as the store's statement goes out, `meanwhile` is sent. The table is let go
    // once the status bar has said what is awaited (8 s at most). True when the input went out.
    bool whileHeld(const char* table, const char* statement, int statusText, const std::function<void()>& start,
                   const std::function<void()>& meanwhile)
    {
        std::atomic<bool> sent{false};
        bool status = false;
        {
            HeldTable held(table);
            dbConnection().setRoundTripObserver([&](const char* text) {
                if (sent || !text || !std::strstr(text, statement))
                    return;
                sent = true;
                meanwhile();
            });
            QTimer look;
            look.setInterval(50);
            QObject::connect(&look, &QTimer::timeout, [&] {
                status = status || frame->statusBar()->currentMessage() == loadLangString(statusText);
                if (status && sent)
                    held.release();
            });
            look.start();
            start();
            // the store and what follows it run inside this wait
            QTest::qWaitFor([&] { return sent && status; }, 60000);
            look.stop();
        }
        dbConnection().setRoundTripObserver(nullptr);
        EXPECT_TRUE(status) << "the status bar never said what was awaited";
        return sent;
    }
};

}  // namespace

// A wrong answer and Return while the answers' table is held; meanwhile the key of the question
// and Return again. Only the first answer is stored and judged. In a control test the box on it
// waits for its own OK and the answer box keeps what was typed before; in an attestation without
// words on the answers the next question shows, untouched.
TEST_F(RunStoreInputWmTest, KeysWhileAnAnswerWaitsAreDropped)
{
    ASSERT_EQ(attestMode(), 0);
    for (const int kind : {kRunKindControl, kRunKindAttestation}) {
        SCOPED_TRACE(kind);
        sesstest::emptyTables();
        const bool control = kind == kRunKindControl;
        const auto rows = makeTicket(3, 3, 10);
        ASSERT_NE(open(kind, rows.ticket), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        wmdesk::settle();
        QLineEdit* box = answerBox();
        ASSERT_NE(box, nullptr);
        wmdesk::clickInto(box);
        wmdesk::typeText(QStringLiteral("9"));
        ASSERT_EQ(box->text(), QStringLiteral("9"));

        bool boxShut = false;
        bool boxAnswered = !control;
        if (control)
            modal::queueAnswer(Answer::action(kWrong, [&](QDialog& d) {
                boxAnswered = true;
                // the keys sent during the store would reach the box now
                wmdesk::settle();
                QTest::qWait(300);
                boxShut = !d.isVisible();
                if (!boxShut)
                    d.done(IDOK);
            }));
        const bool sent = whileHeld(
            "wopr_rec", "INSERT INTO wopr_rec", 3430, [] { wmdesk::pressKeyUnread(Qt::Key_Return); },
            [] {
                wmdesk::typeTextUnread(QStringLiteral("1"), 30);
                wmdesk::pressKeyUnread(Qt::Key_Return, 30);
                wmdesk::pressKeyUnread(Qt::Key_Return, 30);
            });
        ASSERT_TRUE(sent) << "the answer was never stored";
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxAnswered; }, 10000));
        // what the keys would do, done
        QTest::qWait(300);
        wmdesk::settle();

        EXPECT_FALSE(boxShut) << "a key typed during the store closed the box on the answer";
        EXPECT_EQ(modal::queuedAnswers(), 0);
        EXPECT_EQ(count("wopr_rec"), 1);
        EXPECT_EQ(count("wopr_rec WHERE error_otvet = '9'"), 1);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(form().answerCount, 1);
        EXPECT_EQ(form().current, control ? 0 : 1);
        EXPECT_EQ(box->text(), control ? QStringLiteral("9") : QString());
        expectProtocol();
        form().OnFinish();
        flush();
        VEZAdmin::getInstance().closeSession();
    }
}

// Завершить clicked while the runs' table is held; meanwhile Return, twice. The result is stored;
// the protocol that opens afterwards stays open until its own OK.
TEST_F(RunStoreInputWmTest, KeysWhileTheRunsEndWaitsAreDropped)
{
    const auto rows = makeTicket(3, 3, 10);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    wmdesk::settle();
    QWidget* finish = form().control(CControlFormView::kFinish);
    ASSERT_TRUE(finish && finish->isVisible());

    bool protocolShut = false;
    bool protocolShown = false;
    long long storedEnd = -1;
    modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
        protocolShown = true;
        storedEnd = sesstest::number("SELECT tkkon FROM kontr_rec ORDER BY id DESC LIMIT 1");
        wmdesk::settle();
        QTest::qWait(300);
        protocolShut = !d.isVisible();
        if (!protocolShut)
            d.done(IDOK);
    }));
    const QPoint at = finish->mapToGlobal(finish->rect().center());
    const bool sent = whileHeld(
        "kontr_rec", "UPDATE kontr_rec SET tkkon", 3431, [at] { wmdesk::clickAtUnread(at); },
        [] {
            wmdesk::pressKeyUnread(Qt::Key_Return, 30);
            wmdesk::pressKeyUnread(Qt::Key_Return, 30);
        });
    ASSERT_TRUE(sent) << "the result was never stored";
    ASSERT_TRUE(QTest::qWaitFor([&] { return protocolShown; }, 10000));
    flush();

    EXPECT_FALSE(protocolShut) << "a key typed during the store closed the protocol";
    EXPECT_EQ(modal::queuedAnswers(), 0);
    EXPECT_EQ(storedEnd, kStart);
    EXPECT_TRUE(window.isNull());
}
