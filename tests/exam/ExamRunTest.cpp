#include "ExamFixture.h"
#include "support_qt/LanguageOfDialogs.h"

#include "data/ServerTime.h"
#include "exam/ProtocolRows.h"
#include "platform/core/Globals.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/TextCodec.h"
#include "shell/CommandEnabling.h"
#include "bank/BiletListDlg.h"
#include "bank/ViewQuest.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/AnsweringWork.h"
#include "shell/BiletCtrl.h"
#include "shell/DbReconnect.h"
#include "shell/ShellHooks.h"
#include "shell/HelpWindow.h"
#include "shell/MFrameClient.h"
#include "shell/StudyBook.h"
#include "shell/TcxMsgBox.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

using namespace examtest;

namespace {

std::int64_t kontrValue(const char* column)
{
    return sesstest::number(std::string("SELECT ") + column + " FROM kontr_rec ORDER BY id DESC LIMIT 1");
}

}  // namespace

TEST_F(ExamTest, ControlTestRetriesAWrongAnswerAndStoresEveryTry)
{
    const auto rows = makeTicket(3, 3);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    ASSERT_EQ(form().getQuestionCount(), 3);
    EXPECT_EQ(form().current, 0);
    frame->updateFrameTitle();
    EXPECT_EQ(frame->windowTitle(), window->windowTitle());

    modal::queueAnswer(Answer::action(kWrong, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), CTcxMsgBox().caption());  // the program's name, as every box has it
        d.done(IDOK);
    }));
    answer("9");
    EXPECT_EQ(form().current, 0);  // the question stays for another try
    EXPECT_FALSE(form().questions[0].answered);

    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());
    EXPECT_EQ(form().current, 1);
    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());
    modal::queueAnswer(Answer::result(kRight, IDOK));
    expectProtocol();
    answer(key());
    flush();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(frame->windowTitle(), loadLangString(128)) << "the closed run's ticket is not named";

    EXPECT_EQ(count("wopr_rec"), 4);
    EXPECT_EQ(count("wopr_rec WHERE count_otvet = 2 AND true_error = 1"), 1);
    EXPECT_EQ(sesstest::scalar("SELECT error_otvet FROM wopr_rec WHERE true_error = 0"), "9");
    EXPECT_EQ(kontrValue("otwetow"), 4);
    EXPECT_EQ(kontrValue("oshibok"), 1);
    EXPECT_EQ(kontrValue("ocenka"), 0);
    EXPECT_EQ(protocolRow(QStringLiteral("Правильных ответов")), "3");
    EXPECT_EQ(protocolRow(QStringLiteral("Ошибок")), "1");
    EXPECT_EQ(protocolRow(QStringLiteral("Без ответа")), "<none>");
}

TEST_F(ExamTest, TimeOutStoresOneWrongRowPerUnansweredQuestion)
{
    const auto rows = makeTicket(3, 3, 1);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    EXPECT_EQ(form().timerId, unsigned(CControlFormView::kClockTimer));
    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());

    now = kStart + 60;  // 0 seconds left still counts as time left
    form().OnTimer();
    EXPECT_EQ(form().clockText, QStringLiteral("00:00:00"));
    now = kStart + 61;
    modal::queueAnswer(Answer::result(kTimeOver, IDOK));
    expectProtocol();
    form().OnTimer();
    flush();
    EXPECT_TRUE(window.isNull());

    EXPECT_EQ(count("wopr_rec WHERE true_error = 0 AND error_otvet = ''"), 2);
    EXPECT_EQ(count("wopr_rec"), 3);
    EXPECT_EQ(kontrValue("otwetow"), 1);  // the counters stay as they were
    EXPECT_EQ(kontrValue("oshibok"), 0);
    EXPECT_EQ(kontrValue("tkkon") - kontrValue("tknach"), 60);
}

// A tick finding the time over while a box of the window is open only stops the clock; the run
// ends once the box closes, with the same rows.
TEST_F(ExamTest, TimeOutWhileABoxIsOpenEndsTheRunWhenItCloses)
{
    struct Case {
        const char* name;
        QString box;
        std::string typed;
    };
    // (a warning about what was typed holds nothing: the next test)
    const Case cases[] = {
        {"wrong-answer notice", kWrong, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sesstest::emptyTables();
        const auto rows = makeTicket(2, 2, 1);
        now = kStart;
        ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
        modal::queueAnswer(Answer::action(c.box, [this](QDialog& d) {
            now = kStart + 120;
            form().OnTimer();
            EXPECT_EQ(form().timerId, 0u);
            EXPECT_FALSE(form().finished());
            d.done(IDOK);
        }));
        modal::queueAnswer(Answer::result(kTimeOver, IDOK));
        expectProtocol();
        answer(c.typed);
        QCoreApplication::processEvents();  // the queued time-out of a handler without its own check
        flush();
        EXPECT_TRUE(window.isNull());
        // every question unanswered gets its one empty row, besides the wrong try
        EXPECT_EQ(count("wopr_rec WHERE error_otvet = ''"), 2);
        EXPECT_EQ(kontrValue("tkkon") - kontrValue("tknach"), 60);
        VEZAdmin::getInstance().closeSession();
    }
}

// The empty-answer warning, opened as the student opens it, is open at the limit: the clock closes
// it and ends the run there; no time stored for the run lies after its end, however late the rows
// reach the server.
TEST_F(ExamTest, TheLimitClosesTheEmptyAnswerWarningAndEndsTheRunOnTime)
{
    struct Case {
        const char* name;
        std::function<void(CControlFormView&)> press;
    };
    const Case cases[] = {
        {"Return in the answer box",
         [](CControlFormView& f) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(f.control(CControlFormView::kAnswer), &enter);
         }},
        {"the check button",
         [](CControlFormView& f) {
             QTest::mouseClick(qobject_cast<QAbstractButton*>(f.control(CControlFormView::kCheck)), Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sesstest::emptyTables();
        const auto rows = makeTicket(3, 3, 1);
        now = kStart;
        ASSERT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
        ASSERT_EQ(form().timerId, unsigned(CControlFormView::kClockTimer));
        form().showAnswerText(QString());
        bool closedByTheClock = false;
        modal::queueAnswer(Answer::action(QStringLiteral("Введите ответ"), [&](QDialog& d) {
            now = kStart + 61;
            sesstest::setServerClock(now);
            closedByTheClock = QTest::qWaitFor([&] { return !d.isVisible(); }, 30000);
            if (!closedByTheClock) {
                // the student's OK, half a minute late
                now = kStart + 95;
                sesstest::setServerClock(now);
                d.done(IDOK);
            }
        }));
        modal::queueAnswer(Answer::result(kTimeOver, IDOK));
        expectProtocol();
        c.press(form());
        QTest::qWaitFor([&] { return window.isNull(); }, 30000);
        flush();
        EXPECT_TRUE(closedByTheClock);
        EXPECT_TRUE(window.isNull());
        const std::int64_t begun = kontrValue("tknach");
        EXPECT_EQ(kontrValue("tkkon") - begun, 60);
        EXPECT_EQ(count("wopr_rec WHERE error_otvet = ''"), 3);
        EXPECT_LE(sesstest::number("SELECT MAX(t_con) FROM wopr_rec"), begun + 60);
        EXPECT_LE(sesstest::number("SELECT MAX(t_nach) FROM wopr_rec"), begun + 60);
        VEZAdmin::getInstance().closeSession();
    }
}

TEST_F(ExamTest, AttestationFeedbackFollowsTheSetting)
{
    struct Case {
        int mode;
        std::vector<Answer> boxes;
        int codeUses;
    };
    const Case cases[] = {
        {0, {}, 0},
        {1, {Answer::result(kWrong, IDOK), Answer::result(kRight, IDOK)}, 0},
        {2, {Answer::action(QStringLiteral("Правильный ответ: 1"),
                            [](QDialog& d) {
                                EXPECT_EQ(d.windowTitle(), QStringLiteral("VEZ"));
                                d.done(IDOK);
                            })},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        sesstest::emptyTables();
        ASSERT_EQ(saveAutoMarkSettings(50, 70, 90, 1), 0);
        ASSERT_EQ(setKeyInt(c.mode, "attest_mode"), 0);
        frame = std::make_unique<CMainFrame>(nullptr, false);  // the frame reads attest_mode
        ASSERT_TRUE(frame->create());
        runFrameSetups(*frame);
        const auto rows = makeTicket(2, 2);
        ASSERT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
        for (int id : {CControlFormView::kHint, CControlFormView::kBook, CControlFormView::kFinish})
            EXPECT_TRUE(form().control(id)->isHidden()) << id;
        EXPECT_FALSE(form().OnFinishCommand());  // the finish command only while its button shows
        for (const Answer& a : c.boxes)
            modal::queueAnswer(a);
        form().showAnswerText(QStringLiteral("7"));
        form().checkAnswer();
        if (c.mode == 2) {
            EXPECT_EQ(form().codeCount, 1);
            EXPECT_EQ(form().textCount, 1);
        }
        EXPECT_EQ(form().current, 1);  // every answer moves on
        expectProtocol();
        answer(key());
        flush();
        EXPECT_EQ(count("wopr_rec WHERE error_otvet = '7' AND true_error = 0"), 1);  // the own answer is kept
        EXPECT_EQ(kontrValue("kod_ot"), c.codeUses);
        EXPECT_EQ(kontrValue("text"), c.codeUses);
        EXPECT_EQ(kontrValue("ocenka"), 3);  // one of two right against the bounds 50/70/90
        EXPECT_EQ(protocolRow(QStringLiteral("Оценка")), "3");
        VEZAdmin::getInstance().closeSession();
    }
    setKeyInt(0, "attest_mode");
}

TEST_F(ExamTest, AttestationCutByTheTimeCountsUnansweredQuestionsAsWrong)
{
    ASSERT_EQ(saveAutoMarkSettings(50, 70, 90, 1), 0);
    const auto rows = makeTicket(3, 3, 1);
    ASSERT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
    answer(key());
    now = kStart + 61;
    modal::queueAnswer(Answer::result(kTimeOver, IDOK));
    expectProtocol();
    form().OnTimer();
    flush();
    EXPECT_EQ(kontrValue("ocenka"), 2);  // one right of three, not 5 for one right of one
    EXPECT_EQ(kontrValue("otwetow"), 1);
}

TEST_F(ExamTest, ARunThatCannotBeTakenIsRefusedBeforeTheWindowOpens)
{
    struct Case {
        const char* name;
        int questions, countVopr, documentQuestions;
        const char* selector;
        QString message;
        bool control = false;
    };
    const Case cases[] = {
        {"same question twice", 3, 2, 3, "2,2", QStringLiteral("повторяющиеся")},
        {"more questions than counted", 5, 3, 5, "*", QStringLiteral("количество вопросов")},
        {"no question counted", 3, 0, 3, "*", QStringLiteral("количество вопросов")},
        {"question beyond its document", 3, 3, 2, "*", QStringLiteral("не найден в базе данных")},
        {"control ticket short of 30 questions", 29, 30, 29, "*", QStringLiteral("количество вопросов"), true},
    };
    installShellDataHooks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sesstest::emptyTables();
        execStatement("DELETE FROM file_data");
        execStatement("DELETE FROM file_info");
        const auto rows = makeTicket(c.questions, c.countVopr, 0, false, c.control, c.documentQuestions);
        execStatement(std::string("UPDATE bilet_razdel_rec SET vopr = ") + sqlQuoted(c.selector));
        if (c.control)  // the assembly's own message comes first
            modal::queueAnswer(Answer::result(QStringLiteral("не меньше 30 вопросов"), IDOK));
        modal::queueAnswer(Answer::result(c.message, IDOK));
        EXPECT_EQ(open(kRunKindControl, rows.ticket), nullptr);
        flush();
        EXPECT_FALSE(examFrameExists());
        EXPECT_EQ(count("wopr_rec"), 0);
        EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0"), 0);
        VEZAdmin& a = VEZAdmin::getInstance();
        EXPECT_EQ(a.getAssesmentMode(), kRunKindNone);
        EXPECT_EQ(a.startAssesment(kRunKindControl), 0);  // a run kind can be chosen again
        EXPECT_TRUE(frame->toolBar()->isVisibleTo(frame.get()));
        a.closeSession();
    }
}

TEST_F(ExamTest, TheWindowClosesOnlyWithTheRun)
{
    const std::string keptBook = appGlobals().studybookFile;
    appGlobals().studybookFile = std::string(VEZ_SOURCE_DIR) + "/tests/shell/fixtures/studybook.chm";
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    const std::filesystem::path dummy = std::filesystem::path(getExeFolder()) / "dummy.swf";
    EXPECT_TRUE(std::filesystem::exists(dummy));
    EXPECT_TRUE(examFrameExists());
    EXPECT_FALSE(frame->toolBar()->isVisibleTo(frame.get()));
    EXPECT_TRUE(window->isMaximized());
    for (int id : {cmd::EndSession, cmd::InstructorLogIn, cmd::Attestation, cmd::Simulator, cmd::StudyBook,
                   cmd::StudyBookFile})
        EXPECT_FALSE(frame->action(id)->isEnabled()) << id;

    frame->client()->closeAllSubWindows();
    window->close();
    QKeyEvent ctrlW(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(window, &ctrlW);
    window->showNormal();
    QCoreApplication::processEvents();
    flush();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isMaximized());

    // Enter in the answer box checks once
    form().showAnswerText(QStringLiteral("9"));
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form().control(CControlFormView::kAnswer), &enter);
    EXPECT_EQ(form().answerCount, 1);
    // and so with the focus in the question view
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    QApplication::sendEvent(static_cast<QAbstractScrollArea*>(window->questionView())->viewport(), &enter);
    EXPECT_EQ(form().answerCount, 2);

    expectProtocol();
    EXPECT_TRUE(form().OnFinishCommand());
    flush();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(examFrameExists());
    EXPECT_FALSE(std::filesystem::exists(dummy));
    EXPECT_TRUE(frame->toolBar()->isVisibleTo(frame.get()));
    EXPECT_TRUE(frame->action(cmd::StudyBook)->isEnabled());
    appGlobals().studybookFile = keptBook;
}

TEST_F(ExamTest, ControlTicketEndsWhenThePredictorFixesTheGrade)
{
    const auto rows = makeTicket(45, 30, 0, false, true);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    EXPECT_EQ(form().getQuestionCount(), 30);
    EXPECT_FALSE(form().control(CControlFormView::kNext)->isEnabled());
    EXPECT_FALSE(form().control(CControlFormView::kPrevious)->isEnabled());
    for (int i = 1; i <= 9; ++i) {
        modal::queueAnswer(Answer::result(kRight, IDOK));
        answer(key());
        ASSERT_FALSE(form().finished()) << i;  // never before the tenth answer
    }
    modal::queueAnswer(Answer::result(kRight, IDOK));
    modal::queueAnswer(Answer::result(QStringLiteral("Оценка: 5"), IDOK));
    expectProtocol();
    answer(key());
    flush();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(kontrValue("ocenka"), 5);
    EXPECT_EQ(kontrValue("otwetow"), 10);
    EXPECT_EQ(protocolRow(QStringLiteral("Правильных ответов")), "<none>");  // not on control tickets
}

TEST_F(ExamTest, ControlTicketFinishedBeforeAnyAnswerFails)
{
    const auto rows = makeTicket(30, 30, 0, false, true);
    ASSERT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
    modal::queueAnswer(Answer::result(QStringLiteral("не сдано"), IDOK));
    expectProtocol();
    form().OnFinish();
    flush();
    EXPECT_EQ(kontrValue("ocenka"), 2);
    EXPECT_EQ(kontrValue("tkkon"), kStart);
}

// The student takes his time choosing the ticket: the protocol counts the run as the stored row
// does, from the ticket's start, so it shows what the sessions list and the stored protocol show.
TEST_F(ExamTest, TheProtocolCountsTheRunFromItsStoredStart)
{
    setKeyInt(0, "attest_mode");
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindAttestation, rows.ticket, 8), nullptr);
    now += 17;
    answer("99");
    expectProtocol();
    answer(key());
    flush();
    EXPECT_EQ(kontrValue("tkkon") - kontrValue("tknach"), 17);
    EXPECT_EQ(protocolRow(QStringLiteral("Время")), "00:00:17");
    EXPECT_EQ(protocolRow(QStringLiteral("Время")), protocolDuration(kontrValue("tknach"), kontrValue("tkkon")));
}

// A simulator run over pages whose bodies offer nothing, a text, a hint or both, with the answer
// code allowed or not: the situation page is read, asked for again from a later question, and left
// by "next" every time; moving goes through the buttons as the student presses them.
class SituationPageTest : public ExamTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    void TearDown() override
    {
        setKeyInt(0, "DisableAnswerCode");
        ExamTest::TearDown();
    }
    QAbstractButton* button(int id) { return qobject_cast<QAbstractButton*>(form().control(id)); }
    bool enabled(int id) { return button(id) && button(id)->isEnabled(); }
    void press(int id)
    {
        ASSERT_NE(button(id), nullptr) << id;
        QTest::mouseClick(button(id), Qt::LeftButton);
    }
};

TEST_P(SituationPageTest, TheStudentMovesOnFromTheSituationPage)
{
    const auto [extras, codeOff] = GetParam();
    ASSERT_EQ(setKeyInt(codeOff ? 1 : 0, "DisableAnswerCode"), 0);
    pupil = sesstest::addStudent();
    const auto rows = sesstest::addTicket(sesstest::specOf(pupil), 3, 3, true, false, "Ticket");
    storeDocument(rows.section, 3, extras);
    ASSERT_NE(open(kRunKindSimulator, rows.ticket), nullptr);
    CDocQuest& doc = *form().document();
    EXPECT_EQ(form().current, 0);
    EXPECT_EQ(doc.displayMode, 5);
    EXPECT_FALSE(enabled(CControlFormView::kCheck));
    EXPECT_TRUE(enabled(CControlFormView::kNext));
    form().showAnswerText(QStringLiteral("1"));
    EXPECT_FALSE(form().checkAnswer());  // Enter on the page stores nothing
    EXPECT_EQ(count("wopr_rec"), 0);

    press(CControlFormView::kNext);
    EXPECT_EQ(form().current, 1);
    EXPECT_EQ(doc.displayMode, 1);
    EXPECT_FALSE(enabled(CControlFormView::kNext));
    EXPECT_TRUE(button(CControlFormView::kPrevious)->isHidden());
    EXPECT_TRUE(enabled(CControlFormView::kCheck));
    EXPECT_TRUE(enabled(CControlFormView::kSituation));
    EXPECT_EQ(enabled(CControlFormView::kText), extras == 1 || extras == 3);
    EXPECT_EQ(enabled(CControlFormView::kHint), extras == 2 || extras == 3);
    EXPECT_EQ(enabled(CControlFormView::kCode), !codeOff);

    press(CControlFormView::kSituation);
    EXPECT_EQ(doc.displayMode, 5);
    EXPECT_FALSE(enabled(CControlFormView::kCheck));
    ASSERT_TRUE(enabled(CControlFormView::kNext)) << "the page would hold the student";
    press(CControlFormView::kNext);
    EXPECT_EQ(form().current, 1);  // back where the page was asked for
    EXPECT_EQ(doc.displayMode, 1);

    modal::queueAnswer(Answer::result(kRight, IDOK));
    form().showAnswerText(QString::fromStdString(key()));
    press(CControlFormView::kCheck);
    EXPECT_EQ(form().current, 2);
    modal::queueAnswer(Answer::result(kRight, IDOK));
    expectProtocol();
    form().showAnswerText(QString::fromStdString(key()));
    press(CControlFormView::kCheck);
    flush();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(count("wopr_rec"), 2);
    EXPECT_EQ(kontrValue("woprocow"), 2);  // the page is no question
}

INSTANTIATE_TEST_SUITE_P(ExtrasAndAnswerCode, SituationPageTest,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3), ::testing::Bool()));

// Answers the server did not take wait in the run; the result is saved only over all of them, and
// a result that cannot be saved is offered again instead of being shown as saved.
TEST_F(ExamTest, ServerStoppedDuringTheLastAnswersAndTheFinish)
{
    using vez::test::TestServer;
    const QString retry = QStringLiteral("Результат не удалось сохранить");
    for (const bool retried : {true, false}) {
        SCOPED_TRACE(retried ? "retried after the restart" : "cancelled");
        sesstest::emptyTables();
        const auto rows = makeTicket(3, 3);
        ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
        modal::queueAnswer(Answer::result(kRight, IDOK));
        answer(key());
        TestServer::instance().stop();
        {
            vez::test::CerrCapture err;
            modal::queueAnswer(Answer::result(kRight, IDOK));
            answer(key());
            EXPECT_FALSE(form().finished());  // the run goes on
            modal::queueAnswer(Answer::result(kRight, IDOK));
            if (retried) {
                modal::queueAnswer(Answer::action(retry, [](QDialog& d) {
                    TestServer::instance().start();
                    TestServer::instance().connectGlobal();
                    d.done(IDOK);
                }));
                expectProtocol();
            } else {
                modal::queueAnswer(Answer::result(retry, IDCANCEL));
            }
            protocol.clear();
            answer(key());
        }
        flush();
        EXPECT_TRUE(window.isNull());
        if (!retried) {
            EXPECT_TRUE(protocol.empty());
            TestServer::instance().start();
            TestServer::instance().connectGlobal();
            EXPECT_EQ(kontrValue("otwetow"), 0);  // nothing shown as saved
        } else {
            EXPECT_EQ(count("wopr_rec"), 3);  // every try stored once
            EXPECT_EQ(kontrValue("otwetow"), 3);
            EXPECT_EQ(protocolRow(QStringLiteral("Правильных ответов")), "3");
        }
        VEZAdmin::getInstance().closeSession();
    }
}

// Help windows are closed at every move and at the end, whoever opened them.
TEST_F(ExamTest, MovesAndTheEndCloseTheHelpWindows)
{
    const std::filesystem::path book = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures/studybook.chm";
    const auto open = [&] {
        CStudyBook(book).showTopic(0, 0, "");
        ASSERT_FALSE(CHelpWindow::openWindows().isEmpty());
    };
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(this->open(kRunKindControl, rows.ticket), nullptr);
    open();
    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());
    EXPECT_EQ(form().current, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(CHelpWindow::openWindows().isEmpty());
    open();
    expectProtocol();
    form().OnFinish();
    flush();
    QCoreApplication::processEvents();
    EXPECT_TRUE(CHelpWindow::openWindows().isEmpty());
}

// The question view in the right pane draws only the question shown and asks the form for its
// header; the form's zoom buttons step the view within its bounds.
TEST_F(ExamTest, TheQuestionViewFollowsTheRun)
{
    const auto rows = makeTicket(3, 3);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    auto* view = qobject_cast<CViewQuest*>(window->questionView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->document(), form().document());
    EXPECT_EQ(CViewQuest::examForm(), static_cast<IExamQuestForm*>(&form()));
    const auto shownNumbers = [&] {
        std::set<int> numbers;
        for (const auto& item : form().document()->items())
            if (view->itemShown(*item))
                numbers.insert(item->questNum);
        return numbers;
    };
    const int first = form().questions[0].questNum;
    EXPECT_EQ(shownNumbers(), std::set<int>{first});
    const QString header = view->headerLine();
    modal::queueAnswer(Answer::result(kRight, IDOK));
    answer(key());
    EXPECT_EQ(shownNumbers(), std::set<int>{form().questions[1].questNum});
    EXPECT_NE(view->headerLine(), header);

    struct Step {
        int button;
        double from, to;
    };
    const Step steps[] = {{CControlFormView::kZoomIn, 1.0, 0.9},
                          {CControlFormView::kZoomIn, 0.5, 0.5},
                          {CControlFormView::kZoomOut, 1.0, 1.1},
                          {CControlFormView::kZoomOut, 1.8, 1.8}};
    for (const Step& s : steps) {
        view->zoom = s.from;
        static_cast<QAbstractButton*>(form().control(s.button))->click();
        EXPECT_NEAR(view->zoom, s.to, 1e-9) << s.button << " from " << s.from;
    }
    expectProtocol();
    form().OnFinish();
}

// Helps count once per question, in the question's row and in the result.
TEST_F(ExamTest, HelpsCountOncePerQuestion)
{
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    CDocQuest& doc = *form().document();
    form().OnShowHint();
    EXPECT_EQ(doc.displayMode, 2);
    form().OnShowHint();
    form().OnShowText();
    EXPECT_EQ(doc.displayMode, 3);
    form().OnShowAnswerCode();
    EXPECT_EQ(fromQString(form().answerText()), key());
    EXPECT_EQ(form().hintCount, 1);
    modal::queueAnswer(Answer::result(kRight, IDOK));
    form().checkAnswer();
    EXPECT_EQ(count("wopr_rec WHERE pdsk = 1 AND text_otveta = 1 AND kod_otveta = 1 AND book_used = 0"), 1);
    form().OnShowHint();  // a new question counts anew
    modal::queueAnswer(Answer::result(kRight, IDOK));
    expectProtocol();
    answer(key());
    flush();
    EXPECT_EQ(kontrValue("help"), 2);
    EXPECT_EQ(kontrValue("text"), 1);
    EXPECT_EQ(kontrValue("kod_ot"), 1);
}

// The clock runs out while the connection check's dialog is open under an answer: the tick only
// stops the clock; the answer is stored once the server is back, then the run ends on the time-out.
TEST_F(ExamTest, TimeOutWhileTheConnectionDialogIsOpen)
{
    const auto rows = makeTicket(2, 2, 1);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    installConnectionCheck();
    ConnectionCheckHooks hooks;
    hooks.mainWindowExists = [] { return true; };
    installConnectionCheckHooks(hooks);
    loseConnection();
    modal::queueAnswer(Answer::action(QStringLiteral("390"), [this](QDialog& d) {
        now = kStart + 90;
        form().OnTimer();
        EXPECT_EQ(form().timerId, 0u);
        EXPECT_FALSE(form().finished());
        auto& dlg = static_cast<CDBServerAdressDlg&>(d);
        dlg.addressControl()->setAddress(*parseDottedAddress("127.0.0.1"));
        click(d, 1261);
        click(d, 1015);
    }));
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    modal::queueAnswer(Answer::result(kTimeOver, IDOK));
    expectProtocol();
    answer("9");
    flush();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(count("wopr_rec WHERE error_otvet = '9'"), 1);
    EXPECT_EQ(count("wopr_rec WHERE error_otvet = ''"), 2);
    EXPECT_EQ(kontrValue("tkkon") - kontrValue("tknach"), 60);
}

// The program's end closes the window (the run is left as it stands), and a frame destroyed with
// the window still open takes it down first.
TEST_F(ExamTest, TheProgramsEndClosesTheWindow)
{
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    frame->show();
    int closed = 0;
    QObject::connect(frame.get(), &CMainFrame::closed, [&] { ++closed; });
    frame->closeProgram();
    // the close comes after a delay; a busy machine may run it late
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed > 0; }, 10000));
    flush();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(examFrameExists());
    VEZAdmin::getInstance().closeSession();

    sesstest::emptyTables();
    frame = std::make_unique<CMainFrame>(nullptr, false);
    ASSERT_TRUE(frame->create());
    runFrameSetups(*frame);
    const auto again = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, again.ticket), nullptr);
    frame.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(examFrameExists());
}

// The run's real clock is the server's; without an answer from the server it goes on from the last
// reading at the local clock's pace, never jumping to the local clock's own time.
TEST_F(ExamTest, TheRealClockKeepsTheServersTimeThroughALostLink)
{
    CExamClock::setSource({});
    std::int64_t local = 1000;
    setLocalClock([&] { return local; });
    sesstest::setServerClock(kStart);
    CExamClock clock;
    EXPECT_EQ(clock.now(), kStart);
    loseConnection();
    local += 5;
    {
        vez::test::CerrCapture err;
        EXPECT_EQ(clock.now(), kStart + 5);
    }
    setLocalClock({});
    vez::test::TestServer::instance().connectGlobal();
}

// The study book button counts a use only when the book opened: without the training centre's
// file it is off, a damaged file says so and costs nothing, and two right answers keep 5.00.
TEST_F(ExamTest, TheStudyBookButtonCountsOnlyABookThatOpened)
{
    const std::filesystem::path fixtures = std::filesystem::path(VEZ_SOURCE_DIR) / "tests/shell/fixtures";
    struct Case {
        const char* name;
        std::filesystem::path book;
        bool enabled;
        QString box;  // said when pressed
        bool opened;
    };
    const Case cases[] = {
        {"none configured, none in the program folder", "NOT_SET", false, QString(), false},
        {"configured but missing", fixtures / "absent.chm", false, QString(), false},
        {"damaged", fixtures / "damaged/chm-open-fpe.chm", true, QStringLiteral("повреждён"), false},
        {"there", fixtures / "studybook.chm", true, QString(), true},
    };
    const std::string kept = appGlobals().studybookFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sesstest::emptyTables();
        appGlobals().studybookFile = c.book.string();
        frame->updateCommands();
        const auto rows = makeTicket(2, 2);
        ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
        auto* book = qobject_cast<QAbstractButton*>(form().control(CControlFormView::kBook));
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->isEnabled(), c.enabled);
        if (!c.box.isNull())
            modal::queueAnswer(Answer::result(c.box, IDOK));
        QTest::mouseClick(book, Qt::LeftButton);
        EXPECT_EQ(CHelpWindow::openWindows().size(), c.opened ? 1 : 0);
        EXPECT_EQ(form().bookCount, c.opened ? 1 : 0);
        modal::queueAnswer(Answer::result(kRight, IDOK));
        answer(key());
        modal::queueAnswer(Answer::result(kRight, IDOK));
        expectProtocol();
        answer(key());
        flush();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(kontrValue("use_book"), c.opened ? 1 : 0);
        EXPECT_EQ(count("wopr_rec WHERE book_used = 1"), c.opened ? 1 : 0);
        // the book's factor weighs only a use that happened
        if (c.opened)
            EXPECT_NE(protocolRow(QStringLiteral("Рейтинг")), "5.00");
        else
            EXPECT_EQ(protocolRow(QStringLiteral("Рейтинг")), "5.00");
        EXPECT_EQ(protocolRow(QStringLiteral("Обращений к учебнику")), c.opened ? "1" : "0");
        closeAllHelpWindows();
        VEZAdmin::getInstance().closeSession();
    }
    appGlobals().studybookFile = kept;
}

// The answer notices speak the interface's language: their button and their title are the
// library's (or the program's name), in Latvian and in English as in Russian.
class ExamLanguageTest : public ExamTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        loadLanguageLibrary(QStringLiteral(VEZ_BIN_DIR "/Languages/vezrus.lng"));
        ExamTest::TearDown();
    }
};

TEST_P(ExamLanguageTest, TheAnswerNoticesSpeakTheInterfacesLanguage)
{
    const QString language = QLatin1String(GetParam());
    ASSERT_TRUE(loadLanguageLibrary(QStringLiteral(VEZ_BIN_DIR "/Languages/vez%1.lng").arg(language)));
    const auto rows = makeTicket(1, 1);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    const auto expectOwnTexts = [language](const QString& text) {
        modal::queueAnswer(Answer::action(text, [language](QDialog& d) {
            EXPECT_EQ(languagecheck::textsOutsideLanguage(d, language).join('|').toStdString(), "");
            d.done(IDOK);
        }));
    };
    expectOwnTexts(loadLangString(369));
    answer("9");
    expectOwnTexts(loadLangString(368));
    expectProtocol();
    answer(key());
    flush();
    EXPECT_TRUE(window.isNull());
}

// The right answer's notice shows its title whole, in a simulator run as in a control test, in
// every language: a short message ("Pareizi!") still leaves the box as wide as its title written
// bold and centred on the title bar, clear of the icon on one side and three buttons on the other,
// each as wide as the bar is high.
TEST_P(ExamLanguageTest, TheRightAnswersNoticeShowsItsTitleWhole)
{
    const QString language = QLatin1String(GetParam());
    ASSERT_TRUE(loadLanguageLibrary(QStringLiteral(VEZ_BIN_DIR "/Languages/vez%1.lng").arg(language)));
    for (const int kind : {kRunKindControl, kRunKindSimulator}) {
        SCOPED_TRACE(kind);
        // the simulator's first question is its situation page
        const int n = kind == kRunKindSimulator ? 2 : 1;
        const auto rows = makeTicket(n, n, 0, kind == kRunKindSimulator);
        ASSERT_NE(open(kind, rows.ticket), nullptr);
        if (kind == kRunKindSimulator)  // past the situation page
            QTest::mouseClick(qobject_cast<QAbstractButton*>(form().control(CControlFormView::kNext)), Qt::LeftButton);
        QString title;
        int width = 0, least = 0;
        modal::queueAnswer(Answer::action(loadLangString(368), [&](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            title = d.windowTitle();
            width = d.width();
            QFont bold = d.font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            // window managers centre the title on the bar: each half clears three buttons
            least = fm.horizontalAdvance(title) + 6 * (fm.height() + 4);
            d.done(IDOK);
        }));
        expectProtocol();
        form().showAnswerText(QString::fromStdString(key()));
        QTest::mouseClick(qobject_cast<QAbstractButton*>(form().control(CControlFormView::kCheck)), Qt::LeftButton);
        flush();
        EXPECT_EQ(modal::queuedAnswers(), 0);
        modal::takeUnusedAnswers();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(title, QStringLiteral("VEZ"));
        EXPECT_GE(width, least) << title.toStdString();
        VEZAdmin::getInstance().closeSession();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ExamLanguageTest, ::testing::Values("lat", "eng", "rus"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A right answer is told as good news (the information icon), a wrong one as a warning.
TEST_F(ExamTest, TheRightAnswersNoticeIsNoWarning)
{
    const auto iconOf = [](StandardIcon kind) {
        CTcxMsgBox reference;
        reference.setStandardIcon(kind);
        return reference.icon().toImage();
    };
    ASSERT_NE(iconOf(StandardIcon::Information), iconOf(StandardIcon::Warning));
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    const auto expectIcon = [&](const QString& text, StandardIcon kind) {
        modal::queueAnswer(Answer::action(text, [&, kind](QDialog& d) {
            auto* box = qobject_cast<CTcxMsgBox*>(&d);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon().toImage(), iconOf(kind)) << text.toStdString();
            d.done(IDOK);
        }));
    };
    expectIcon(kWrong, StandardIcon::Warning);
    answer("9");
    expectIcon(kRight, StandardIcon::Information);
    answer(key());
    modal::queueAnswer(Answer::result(kRight, IDOK));
    expectProtocol();
    answer(key());
    flush();
    EXPECT_TRUE(window.isNull());
}

// In Latvian, chosen as the program chooses its library, the refusal of a run names its cause in
// the library's own letters: the ticket's repeated question and the question its section lacks.
TEST_F(ExamTest, InLatvianARefusedRunSaysWhyInTheLanguagesOwnLetters)
{
    const int stored = getLanguageId();
    setLanguageId(1063);
    ASSERT_TRUE(loadLanguageLibrary(findLanguageFile(getLanguageId(), builtLibrary(QStringLiteral("Languages")))));
    installShellDataHooks();
    const struct {
        const char* name;
        int questions, countVopr, documentQuestions;
        const char* selector;
        QString expected;
    } cases[] = {
        {"same question twice", 3, 2, 3, "2,2", loadLangString(2960)},
        {"more questions than counted", 5, 3, 5, "*", loadLangString(2961)},
        {"question beyond its document", 3, 3, 2, "*", loadLangString(534)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sesstest::emptyTables();
        execStatement("DELETE FROM file_data");
        execStatement("DELETE FROM file_info");
        const auto rows = makeTicket(c.questions, c.countVopr, 0, false, false, c.documentQuestions);
        execStatement(std::string("UPDATE bilet_razdel_rec SET vopr = ") + sqlQuoted(c.selector));
        QString said;
        modal::queueAnswer(Answer::action(c.expected.left(12), [&said](QDialog& d) {
            said = modal::identityText(d);
            d.done(IDOK);
        }));
        EXPECT_EQ(open(kRunKindControl, rows.ticket), nullptr);
        flush();
        EXPECT_TRUE(said.contains(c.expected)) << said.toStdString();
        EXPECT_FALSE(said.contains('?')) << said.toStdString();
        EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")))) << said.toStdString();
        VEZAdmin::getInstance().closeSession();
    }
    setLanguageId(stored);
    ASSERT_TRUE(loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vezrus.lng"))));
    installShellDataHooks();
}

namespace {

// The run as the student drives it: the answer typed into its box, then Проверить pressed or Enter.
void typeAnswer(CControlFormView& form, const std::string& text, bool enter = false)
{
    auto* box = qobject_cast<QLineEdit*>(form.control(CControlFormView::kAnswer));
    ASSERT_NE(box, nullptr);
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, QString::fromStdString(text));
    if (enter)
        QTest::keyClick(box, Qt::Key_Return);
    else
        QTest::mouseClick(qobject_cast<QAbstractButton*>(form.control(CControlFormView::kCheck)), Qt::LeftButton);
}

QString examHeader(int position, int count, int left)
{
    return loadLangString(514) + loadLangString(516) + QString::number(position) + loadLangString(517) +
           QString::number(count) + loadLangString(529) + QString::number(left);
}

}  // namespace

// The header names the question shown and counts the questions not answered yet, at every step and
// while the protocol is open over the finished run; the last answer has the view drawn anew.
TEST_F(ExamTest, TheHeaderCountsTheQuestionShownAndTheQuestionsLeftToTheEnd)
{
    struct Step {
        bool right;
        int position, left;  // the header after the answer
    };
    const struct {
        int kind;
        std::vector<Step> steps;
    } runs[] = {
        // a wrong answer keeps the question in a control test and answers it in an attestation
        {kRunKindControl, {{false, 1, 3}, {true, 2, 2}, {true, 3, 1}}},
        {kRunKindAttestation, {{false, 2, 2}, {true, 3, 1}}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.kind);
        sesstest::emptyTables();
        const auto rows = makeTicket(3, 3);
        ASSERT_NE(open(run.kind, rows.ticket), nullptr);
        auto* view = qobject_cast<CViewQuest*>(window->questionView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->headerLine(), examHeader(1, 3, 3));
        for (const Step& s : run.steps) {
            const std::string right = key();
            if (run.kind == kRunKindControl)
                modal::queueAnswer(Answer::result(s.right ? kRight : kWrong, IDOK));
            typeAnswer(form(), s.right ? right : (right == "1" ? "2" : "1"));
            EXPECT_EQ(view->headerLine(), examHeader(s.position, 3, s.left));
        }
        QSignalSpy redrawn(form().document(), &CDocQuest::updateAllViews);
        if (run.kind == kRunKindControl)
            modal::queueAnswer(Answer::result(kRight, IDOK));
        QString behindTheProtocol;
        modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
            behindTheProtocol = view->headerLine();
            EXPECT_GT(redrawn.count(), 0) << "the view shows the last answer's count";
            d.done(IDOK);
        }));
        typeAnswer(form(), key());
        EXPECT_EQ(behindTheProtocol, examHeader(3, 3, 0));
        flush();
        EXPECT_TRUE(window.isNull());
        VEZAdmin::getInstance().closeSession();
    }
}

// A limit over a day counts down its hours whole.
TEST_F(ExamTest, ALimitOverADayShowsItsHoursWhole)
{
    const auto rows = makeTicket(1, 1, 2400);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    const auto shown = [&] { return form().control(CControlFormView::kClock)->property("text").toString(); };
    form().OnTimer();
    EXPECT_EQ(shown(), QStringLiteral("40:00:00"));
    now += 25;
    form().OnTimer();
    EXPECT_EQ(shown(), QStringLiteral("39:59:35"));
    now += 39 * 3600;
    form().OnTimer();
    EXPECT_EQ(shown(), QStringLiteral("00:59:35"));
    expectProtocol();
    form().OnFinish();
}

// A number that names none of the question's variants is refused with the variants' range, not
// judged: no word on right or wrong, nothing counted or stored, the answer left in its box to mend.
TEST_F(ExamTest, ANumberOutsideTheVariantsIsRefusedAndTheRunGoesOnAsItWas)
{
    for (int kind : {kRunKindAttestation, kRunKindControl}) {
        SCOPED_TRACE(kind);
        sesstest::emptyTables();
        const auto rows = makeTicket(3, 3);
        storeDocument(rows.section, 3, 3, 3);
        ASSERT_NE(open(kind, rows.ticket), nullptr);
        const QString said = formatLangText(loadLangString(3166), 3);
        for (const char* typed : {"5", "1 4", "0", "2+x"}) {
            modal::queueAnswer(Answer::action(said, [](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), CTcxMsgBox().caption());  // the program's name, as every box has it
                d.done(IDOK);
            }));
            typeAnswer(form(), typed, typed[0] == '2');  // the last by Enter
            EXPECT_EQ(modal::queuedAnswers(), 0) << typed;
            EXPECT_EQ(form().answerText(), QString::fromLatin1(typed));
        }
        EXPECT_EQ(form().current, 0);
        EXPECT_FALSE(form().questions[0].answered);
        EXPECT_EQ(form().answerCount, 0);
        EXPECT_EQ(form().wrongCount, 0);
        EXPECT_EQ(form().answerStates[0].tries, 0);
        EXPECT_EQ(count("wopr_rec"), 0);

        for (int q = 0; q < 3; ++q) {
            if (kind == kRunKindControl)
                modal::queueAnswer(Answer::result(kRight, IDOK));
            if (q == 2)
                expectProtocol();
            typeAnswer(form(), key());
        }
        flush();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(count("wopr_rec WHERE true_error = 1"), 3);
        EXPECT_EQ(kontrValue("oshibok"), 0);
        EXPECT_EQ(kontrValue("otwetow"), 3);
        VEZAdmin::getInstance().closeSession();
    }
}

// Another workstation holds the questions' items (a table lock) while the student presses OK in
// the ticket list: the start waits aside, the windows keep answering and the status bar says what
// is read; once the table is free the run starts as ever. The start reads the settings and the
// server's clock once, not once per use.
TEST_F(ExamTest, ATicketStartWaitsAsideWhileAnotherWorkstationHoldsTheItems)
{
    const auto rows = makeTicket(3, 3, 1);
    CExamClock::setSource({});  // the run's clock is the server's, as in the program
    frame->show();
    VEZAdmin& admin = VEZAdmin::getInstance();
    ASSERT_EQ(admin.openSession(pupil), 0);
    ASSERT_EQ(admin.startAssesment(kRunKindControl), 0);
    std::unique_ptr<CBiletListDlg> list(CBiletListDlg::create(frame.get(), kRunKindControl));
    ASSERT_TRUE(list);
    list->ticketList()->selectRow(0);
    answering::setStatusDelayForTests(100);

    // the other workstation holds file_data until the windows have been seen answering, a minute at most
    std::atomic<bool> locked{false}, release{false};
    std::thread other([&] {
        std::unique_ptr<mysqlpp::Connection> link = vez::test::TestServer::instance().secondConnection();
        link->query("LOCK TABLES file_data WRITE").execute();
        locked = true;
        for (int i = 0; i < 600 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        link->query("UNLOCK TABLES").execute();
    });
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    int ticks = 0;
    bool statusShown = false;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        ++ticks;
        statusShown = statusShown || frame->statusBar()->currentMessage() == loadLangString(2744);
        if (ticks >= 10 && statusShown)
            release = true;
    });
    std::atomic<int> settingsReads{0}, clockReads{0};
    dbConnection().setRoundTripObserver([&](const char* statement) {
        const QString text = QString::fromLatin1(statement ? statement : "").trimmed().toLower();
        if (text.startsWith(QLatin1String("select")) && text.contains(QLatin1String("from keyvalue_rec")))
            ++settingsReads;
        if (text.startsWith(QLatin1String("select unix_timestamp(now())")))
            ++clockReads;
    });
    look.start();
    QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
    const int ticksDuringTheStart = ticks;
    look.stop();
    dbConnection().setRoundTripObserver(nullptr);
    release = true;
    other.join();
    answering::setStatusDelayForTests(-1);

    EXPECT_GE(ticksDuringTheStart, 10) << "the windows stood still while the table was held";
    EXPECT_TRUE(statusShown);
    EXPECT_LE(settingsReads.load(), 1);
    EXPECT_LE(clockReads.load(), 1);
    window = qobject_cast<CControlFrame*>(frame->client()->currentSubWindow());
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(form().getQuestionCount(), 3);
    EXPECT_EQ(form().current, 0);
    EXPECT_EQ(count("kontr_rec WHERE is_deleted = 0 AND bilet_id = " + std::to_string(rows.ticket)), 1);
    EXPECT_EQ(form().timerId, unsigned(CControlFormView::kClockTimer));
    expectProtocol();
    EXPECT_TRUE(form().OnFinishCommand());
    flush();
}
