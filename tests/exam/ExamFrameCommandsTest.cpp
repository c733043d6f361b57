// The examination window's own commands, sent to the main window: the question view's zoom steps
// and the finish command, served while the run is live.

#include "ExamFixture.h"

#include "bank/ViewQuest.h"
#include "platform/qt/CommandEvent.h"
#include "shell/MFrameClient.h"

#include <QDialog>

using namespace examtest;

namespace {

constexpr int kZoomIn = 32851;
constexpr int kZoomOut = 32852;
constexpr int kFinishRun = 32884;

}  // namespace

TEST_F(ExamTest, TheMainWindowPassesTheZoomStepsToTheRunsView)
{
    const auto rows = makeTicket(3, 3);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    EXPECT_EQ(frame->client()->currentSubWindow(), window.data());
    auto* view = qobject_cast<CViewQuest*>(window->questionView());
    ASSERT_NE(view, nullptr);

    struct Step {
        int id;
        double from, to;
    };
    const Step steps[] = {{kZoomIn, 1.0, 0.9}, {kZoomIn, 0.6, 0.5}, {kZoomIn, 0.5, 0.5},
                          {kZoomOut, 1.0, 1.1}, {kZoomOut, 1.7, 1.8}, {kZoomOut, 1.8, 1.8}};
    for (const Step& s : steps) {
        view->zoom = s.from;
        EXPECT_TRUE(frame->runCommand(s.id)) << s.id << " from " << s.from;
        EXPECT_NEAR(view->zoom, s.to, 1e-9) << s.id << " from " << s.from;
    }

    // step by step to either bound and past it: the frame's steps stop where the view's own do
    const auto toBound = [&](int id, bool throughFrame) {
        view->zoom = 1.0;
        for (int i = 0; i < 20; ++i)
            throughFrame ? frame->runCommand(id) : view->onCommand(id);
        return view->zoom;
    };
    for (int id : {kZoomIn, kZoomOut}) {
        const double own = toBound(id, false);
        EXPECT_DOUBLE_EQ(toBound(id, true), own) << id;
        EXPECT_GE(own, 0.4) << id;
        EXPECT_LT(own, 1.81) << id;
    }

    // as a command event sent to the main window (a menu or a key)
    CommandEvent zoomIn(kZoomIn, frame.get());
    QCoreApplication::sendEvent(frame.get(), &zoomIn);
    EXPECT_NEAR(view->zoom, 1.7, 1e-9);

    // the run's end: the protocol is up, the run is over and nothing zooms any more
    view->zoom = 1.0;
    bool zoomedAfterTheEnd = true;
    modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
        zoomedAfterTheEnd = frame->runCommand(kZoomIn) || frame->runCommand(kZoomOut);
        d.done(IDOK);
    }));
    EXPECT_TRUE(frame->runCommand(kFinishRun));
    EXPECT_FALSE(zoomedAfterTheEnd);
}

TEST_F(ExamTest, TheFinishCommandEndsTheRunAsTheFinishButtonDoesOnce)
{
    const auto rows = makeTicket(3, 3);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    now = kStart + 75;
    modal::queueAnswer(Answer::result(kWrong, IDOK));
    answer("9");
    const long long tries = count("wopr_rec");
    now = kStart + 200;

    // the protocol comes once; a second finish while it is up does nothing
    int protocols = 0;
    bool finishedAgain = true;
    modal::queueAnswer(Answer::action(kProtocol, [&](QDialog& d) {
        ++protocols;
        finishedAgain = frame->runCommand(kFinishRun);
        d.done(IDOK);
    }));
    EXPECT_TRUE(frame->runCommand(kFinishRun));
    flush();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(examFrameExists());
    EXPECT_EQ(protocols, 1);
    EXPECT_FALSE(finishedAgain);
    frame->runCommand(kFinishRun);  // no window serves it any more

    EXPECT_EQ(count("kontr_rec"), 1);
    // as by the button: the run ended with its last answer
    EXPECT_EQ(sesstest::number("SELECT tkkon FROM kontr_rec"), kStart + 75);
    EXPECT_EQ(sesstest::number("SELECT otwetow FROM kontr_rec"), 1);
    EXPECT_EQ(sesstest::number("SELECT oshibok FROM kontr_rec"), 1);
    EXPECT_EQ(count("wopr_rec"), tries) << "the unanswered questions are not stored as by a time-out";
}

TEST_F(ExamTest, AnAttestationOffersNoFinishCommand)
{
    const auto rows = makeTicket(2, 2);
    ASSERT_NE(open(kRunKindAttestation, rows.ticket), nullptr);
    EXPECT_FALSE(frame->runCommand(kFinishRun));
    EXPECT_FALSE(form().finished());
    EXPECT_TRUE(frame->runCommand(kZoomIn)) << "the zoom steps stay";
    expectProtocol();
    form().OnFinish();
    flush();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ExamTest, TheFinishCommandWaitsForTheAnswersNotice)
{
    const auto rows = makeTicket(3, 3);
    ASSERT_NE(open(kRunKindControl, rows.ticket), nullptr);
    bool finishedUnderTheNotice = true;
    modal::queueAnswer(Answer::action(kWrong, [&](QDialog& d) {
        finishedUnderTheNotice = frame->runCommand(kFinishRun);
        d.done(IDOK);
    }));
    answer("9");
    EXPECT_FALSE(finishedUnderTheNotice);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(form().finished());
    EXPECT_EQ(form().answerCount, 1);
    expectProtocol();
    EXPECT_TRUE(frame->runCommand(kFinishRun));
    flush();
    EXPECT_TRUE(window.isNull());
}
