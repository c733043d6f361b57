// What a student sees between the ticket's OK and the examination, on a real display: the chosen
// list leaves the screen (the main window is painted where it was) and the cursor is busy before
// the run's first statement goes to the server, not when the examination is ready; a slow load
// keeps the windows answering, and the run's clock starts when it is done.

#include "BankWindowsFixture.h"

#include "bank/BiletListDlg.h"
#include "data/DbConnection.h"
#include "data/SettingsStore.h"
#include "platform/qt/ListCtrl.h"
#include "shell/AnsweringWork.h"
#include "shell/BiletCtrl.h"
#include "shell/MFrameClient.h"
#include "shell/MainMenu.h"
#include "support_qt/MenuChoice.h"

#include <QAbstractButton>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

using namespace examtest;

namespace {

// Share of the pixels two grabs of one area hold alike (0 when the sizes differ).
double choiceScreenAlike(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    long long same = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) == y.pixel(col, row))
                ++same;
    return double(same) / (double(x.width()) * x.height());
}

QImage choiceScreenGrab(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The area once the screen holds still there (two grabs a moment apart alike): the paints a loaded
// machine makes late have come.
QImage choiceScreenSettled(const QRect& area)
{
    QElapsedTimer waited;
    waited.start();
    QImage last = choiceScreenGrab(area);
    for (;;) {
        QTest::qWait(200);
        QImage now = choiceScreenGrab(area);
        if (now == last || waited.elapsed() > 30000)
            return now;
        last = std::move(now);
    }
}

class TicketChoiceScreenTest : public ExamTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ExamTest::SetUp();
    }
    void TearDown() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        dbConnection().setRoundTripObserver(nullptr);
        VEZAdmin::getInstance().closeSession();
        ExamTest::TearDown();
    }
    // The main window on the screen, the student (with a personnel number, so nothing more is asked)
    // signed in from the Student menu.
    void showAndSignIn()
    {
        execStatement("UPDATE users SET Inn = '0112345678' WHERE Pupil_ID = " + std::to_string(pupil));
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
        frame->updateCommands();
        modal::queueAnswer(Answer::button(QStringLiteral("130"), IDOK));
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
    }
};

}  // namespace

TEST_F(TicketChoiceScreenTest, TheChosenListLeavesTheScreenAndTheCursorIsBusyBeforeTheRunLoads)
{
    const sesstest::TicketRows rows = makeTicket(12, 12);
    ASSERT_EQ(setKeyInt(1, "en_control_mode"), 0);  // the control test on offer
    loadKeyValues();
    showAndSignIn();
    ASSERT_TRUE(VEZAdmin::getInstance().hasSession());
    // the sign-in gone from the screen
    const QImage screenBefore = choiceScreenSettled(QGuiApplication::primaryScreen()->geometry());
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::ControlTest));
    QPointer<CBiletListDlg> list = qobject_cast<CBiletListDlg*>(frame->studentTicketListWindow());
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.data(), 30000));

    CUserCtrl* tickets = list->ticketList();
    const int row = rowWithData(*tickets, rows.ticket);
    ASSERT_GE(row, 0);
    QTest::mouseClick(tickets->viewport(), Qt::LeftButton, {}, tickets->visualRect(tickets->model()->index(row, 1)).center());

    // the area the list covers, inside its frame, painted with the row chosen
    const QRect area(list->mapToGlobal(QPoint(0, 0)), list->size());
    const QImage listShown = choiceScreenSettled(area);

    // what a person sees when the run's first statement leaves for the server
    std::optional<QImage> atWork;
    std::optional<Qt::CursorShape> cursorAtWork;
    dbConnection().setRoundTripObserver([&](const char*) {
        if (atWork)
            return;
        atWork = choiceScreenGrab(area);
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorAtWork = cursor ? cursor->shape() : Qt::ArrowCursor;
    });
    QAbstractButton* ok = list->control<QAbstractButton>(IDOK);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    dbConnection().setRoundTripObserver(nullptr);

    ASSERT_TRUE(atWork.has_value()) << "the run read nothing";
    EXPECT_EQ(cursorAtWork.value_or(Qt::ArrowCursor), Qt::WaitCursor);
    EXPECT_LT(choiceScreenAlike(*atWork, listShown), 0.5) << "the chosen list still shows while the run loads";
    // the main window as it was before the list opened, where the list was
    const QRect onScreen = area.translated(-QGuiApplication::primaryScreen()->geometry().topLeft());
    EXPECT_GT(choiceScreenAlike(*atWork, screenBefore.copy(onScreen)), 0.9)
        << "the main window is not painted where the list was";

    // and the examination comes
    auto* exam = qobject_cast<CControlFrame*>(frame->client()->currentSubWindow());
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(exam->form()->getQuestionCount(), 12);
}

// A slow server (each question's rows take a while, and the run's clock moves meanwhile): while the
// ticket loads, the windows are painted and their timers run, the cursor is busy, and the status
// bar says how many questions are in; the run's time counts from its first question.
TEST_F(TicketChoiceScreenTest, ASlowLoadKeepsTheWindowsAnsweringAndTheClockStartsWithTheFirstQuestion)
{
    constexpr int kQuestions = 8;
    constexpr int kLimitMinutes = 10;
    constexpr std::int64_t kPerQuestion = 30;  // seconds of the run's clock each read takes
    const sesstest::TicketRows rows = makeTicket(kQuestions, kQuestions, kLimitMinutes);
    ASSERT_EQ(setKeyInt(1, "en_control_mode"), 0);
    loadKeyValues();
    std::atomic<std::int64_t> clock{kStart};
    CExamClock::setSource([&clock] { return clock.load(); });
    answering::setStatusDelayForTests(150);
    showAndSignIn();
    ASSERT_TRUE(VEZAdmin::getInstance().hasSession());
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::ControlTest));
    QPointer<CBiletListDlg> list = qobject_cast<CBiletListDlg*>(frame->studentTicketListWindow());
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.data()));
    CUserCtrl* tickets = list->ticketList();
    const int row = rowWithData(*tickets, rows.ticket);
    ASSERT_GE(row, 0);
    QTest::mouseClick(tickets->viewport(), Qt::LeftButton, {}, tickets->visualRect(tickets->model()->index(row, 1)).center());

    // the windows' thread meanwhile: its timer's ticks, the cursor, the status bar as painted
    std::atomic<int> ticks{0};
    std::atomic<int> ticksAtFirstRead{-1};
    std::atomic<int> ticksAtLastRead{-1};
    std::atomic<int> reads{0};
    bool busyWhileReading = true;
    QStringList painted;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (reads > 0 && reads < kQuestions) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyWhileReading = busyWhileReading && cursor && cursor->shape() == Qt::WaitCursor;
        }
    });
    tick.start(20);
    struct StatusPaints : QObject {
        QStringList* seen;
        explicit StatusPaints(QStringList* s) : seen(s) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                if (auto* bar = qobject_cast<QStatusBar*>(watched); bar && !bar->currentMessage().isEmpty())
                    seen->append(bar->currentMessage());
            return false;
        }
    } statusPaints(&painted);
    frame->statusBar()->installEventFilter(&statusPaints);
    dbConnection().setRoundTripObserver([&](const char* statement) {
        // the question rows are read on a stream (no text seen here) or name their table
        if (!statement || (*statement && !std::strstr(statement, "file_data")))
            return;
        if (ticksAtFirstRead < 0)
            ticksAtFirstRead = ticks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        clock += kPerQuestion;
        ++reads;
        ticksAtLastRead = ticks.load();
    });
    QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
    dbConnection().setRoundTripObserver(nullptr);
    frame->statusBar()->removeEventFilter(&statusPaints);
    answering::setStatusDelayForTests(-1);

    auto* exam = qobject_cast<CControlFrame*>(frame->client()->currentSubWindow());
    ASSERT_NE(exam, nullptr);
    CControlFormView& form = *exam->form();
    ASSERT_EQ(form.getQuestionCount(), kQuestions);
    ASSERT_GE(reads.load(), kQuestions);
    EXPECT_GE(ticksAtLastRead - ticksAtFirstRead, 10) << "the windows' thread stood still while the questions loaded";
    EXPECT_TRUE(busyWhileReading) << "the cursor was not busy while the questions loaded";
    EXPECT_FALSE(painted.isEmpty()) << "the status bar said nothing while the questions loaded";
    if (!painted.isEmpty())
        EXPECT_TRUE(painted.last().contains(QString::number(kQuestions))) << painted.last().toStdString();
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty()) << "the status word stays after the load";
    // the whole limit is left when the first question shows
    EXPECT_EQ(form.startTime, clock.load());
    form.OnTimer();
    EXPECT_EQ(form.clockText.toStdString(), QString::asprintf("00:%02d:00", kLimitMinutes).toStdString());
}
