// Under a real window manager (the suite runs on a virtual display with openbox), keys and clicks a
// student makes before his first question shows, sent through the X server: while the ticket
// loads slowly, and on a quick load right behind the ticket list's OK. They act on nothing: no
// question is skipped, no answer stored, no box about an empty answer; the run opens at its first
// question. Skipped where no window manager runs.

#include "BankWindowsFixture.h"
#include "ExamWmFixture.h"

#include "bank/BiletListDlg.h"
#include "data/DbConnection.h"
#include "data/SettingsStore.h"
#include "platform/qt/ListCtrl.h"
#include "shell/BiletCtrl.h"
#include "shell/MFrameClient.h"
#include "shell/MainMenu.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/WmDesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace examtest;

namespace {

CControlFormView* examFormOnScreen()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<CControlFormView*>(w))
            return form;
    return nullptr;
}

class ExamLoadInputWmTest : public ExamWmTest {
protected:
    // The student signed in chooses the ticket in the control test's list and presses its OK
    // through the X server, then goes on with the keys (a few tens of milliseconds apart) while
    // the program starts the run; the run opens untouched.
    struct Stroke {
        Qt::Key key;  // Qt::Key_unknown: the text
        const char* text;
        int pauseMs;  // before the next
    };

    void okThenKeys(const std::vector<Stroke>& keys)
    {
        const sesstest::TicketRows rows = makeTicket(6, 6);
        ASSERT_EQ(setKeyInt(1, "en_control_mode"), 0);
        loadKeyValues();
        execStatement("UPDATE users SET Inn = '0112345678' WHERE Pupil_ID = " + std::to_string(pupil));
        paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
        frame->updateCommands();
        modal::queueAnswer(Answer::button(QStringLiteral("130"), IDOK));
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
        ASSERT_TRUE(VEZAdmin::getInstance().hasSession());
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::ControlTest));
        QPointer<CBiletListDlg> list = qobject_cast<CBiletListDlg*>(frame->studentTicketListWindow());
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.data()));
        wmdesk::settle();
        CUserCtrl* tickets = list->ticketList();
        const int row = rowWithData(*tickets, rows.ticket);
        ASSERT_GE(row, 0);
        wmdesk::clickInto(tickets->viewport(), tickets->visualRect(tickets->model()->index(row, 1)).center());
        QAbstractButton* ok = list->control<QAbstractButton>(IDOK);
        ASSERT_NE(ok, nullptr);
        // the keys go while the program starts the run: at its first statement after the OK
        bool sent = false;
        dbConnection().setRoundTripObserver([&](const char*) {
            if (sent)
                return;
            sent = true;
            for (const Stroke& k : keys) {
                if (k.key == Qt::Key_unknown)
                    wmdesk::typeTextUnread(QString::fromLatin1(k.text), k.pauseMs);
                else
                    wmdesk::pressKeyUnread(k.key, k.pauseMs);
            }
        });
        wmdesk::clickAtUnread(ok->mapToGlobal(ok->rect().center()));
        // the click reaches the list and the run opens, however late a loaded machine gets there
        QTest::qWaitFor([&] { return sent && qobject_cast<CControlFrame*>(frame->client()->currentSubWindow()); }, 60000);
        dbConnection().setRoundTripObserver(nullptr);
        ASSERT_TRUE(sent) << "the OK started nothing";
        window = qobject_cast<CControlFrame*>(frame->client()->currentSubWindow());
        expectUntouchedRun("ticket list's OK");
    }

    // The run as it opened: at its first question, nothing stored, the answer box empty.
    void expectUntouchedRun(const char* what)
    {
        QTest::qWait(300);  // keys made meanwhile have come, and done nothing
        wmdesk::settle();
        ASSERT_FALSE(window.isNull()) << what;
        EXPECT_EQ(form().current, 0) << what << ": questions were skipped unseen";
        EXPECT_EQ(key(), "1") << what;
        EXPECT_EQ(count("wopr_rec"), 0) << what << ": an answer was stored before the question showed";
        auto* edit = qobject_cast<QLineEdit*>(form().control(CControlFormView::kAnswer));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->text().isEmpty()) << what << ": " << edit->text().toStdString();
    }
};

}  // namespace

// A slow load (each question's rows take a while): three clicks where Следующий >> is drawn, then
// 2 and Return, and Return again, all while the questions load.
TEST_F(ExamLoadInputWmTest, KeysAndClicksWhileTheTicketLoadsSlowlyAreDropped)
{
    const sesstest::TicketRows rows = makeTicket(6, 6);
    std::atomic<int> reads{0};
    dbConnection().setRoundTripObserver([&](const char* statement) {
        if (!statement || (*statement && !std::strstr(statement, "file_data")))
            return;
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    bool sent = false;
    bool formShown = false;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        CControlFormView* exam = examFormOnScreen();
        if (sent || reads < 2 || !exam)
            return;
        sent = true;
        QWidget* next = exam->control(CControlFormView::kNext);
        formShown = next && next->isVisible();
        if (next)
            for (int i = 0; i < 3; ++i)
                wmdesk::clickAtUnread(next->mapToGlobal(next->rect().center()), 40);
        wmdesk::typeTextUnread(QStringLiteral("2"), 30);
        wmdesk::pressKeyUnread(Qt::Key_Return, 30);
        wmdesk::pressKeyUnread(Qt::Key_Return, 30);
    });
    person.start(20);
    frame->activateWindow();
    open(kRunKindControl, rows.ticket);
    person.stop();
    dbConnection().setRoundTripObserver(nullptr);
    ASSERT_TRUE(sent) << "the load ended before the input was made";
    EXPECT_TRUE(formShown) << "the examination was not on the screen during the load";
    expectUntouchedRun("slow load");
}

// An ordinary centre, nothing slowed: the ticket list's OK, and keys right behind it, faster than
// the program starts the run.
TEST_F(ExamLoadInputWmTest, ReturnTwiceRightBehindTheTicketListsOkIsDropped)
{
    okThenKeys({{Qt::Key_Return, "", 40}, {Qt::Key_Return, "", 0}});
}

TEST_F(ExamLoadInputWmTest, ReturnTwoReturnRightBehindTheTicketListsOkIsDropped)
{
    okThenKeys({{Qt::Key_Return, "", 30}, {Qt::Key_unknown, "2", 30}, {Qt::Key_Return, "", 0}});
}
