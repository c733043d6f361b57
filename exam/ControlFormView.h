#pragma once

// The examination window's form: the run of one ticket by the signed-in student. It builds the
// run's question list, loads every question's items into the window's one question document,
// shows one question at a time, judges and stores the answers, runs the countdown clock, finishes
// the run (mark, result, protocol) and closes the window. Everything about the run is read from
// the session facade.

#include "bank/ComboEditer.h"
#include "bank/QuestForms.h"
#include "data/Records.h"
#include "data/ResultPredictor.h"
#include "shell/TcxMsgBox.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocQuest;
class CQuestClientItem;
class CStudyBook;
class CTcxMsgBox;
class QLineEdit;
class QProgressBar;

// Every time of a run comes from one clock. The real one reads the server's clock at each call;
// when the server does not answer, its last reading plus the local time elapsed since.
class CExamClock {
public:
    std::int64_t now();

    // Tests: a clock of their own for every run (an empty function puts the real one back).
    static void setSource(std::function<std::int64_t()> source);

private:
    bool m_haveReading = false;
    std::int64_t m_lastServer = 0;
    std::int64_t m_lastLocal = 0;
};

// One question of the run.
struct CRunQuestionRec {
    bool answered = false;
    int questNum = 0;
    int sectionId = 0;
    std::string name;
    std::vector<CQuestClientItem*> items;  // not owned: the window's document holds them
};

class CControlFormView : public QWidget, public CComboEditer, public IExamQuestForm {
    Q_OBJECT
public:
    static constexpr int kClockTimer = 123;
    static constexpr int kFormTemplate = 166;
    static constexpr int kWidth = 130;

    // Controls of the form.
    enum Control {
        kAnswer = 1048,
        kCheck = 1049,
        kClock = 1056,
        kProgress = 1281,
        kNext = 1015,
        kPrevious = 1057,
        kHint = 1047,
        kText = 1025,
        kCode = 1095,
        kBook = 1249,
        kSituation = 1118,
        kFlashRestart = 1284,
        kFlashToEnd = 1285,
        kFlashPause = 1286,
        kZoomIn = 1201,
        kZoomOut = 1202,
        kFinish = 57602,
    };

    // doc: the window's document (not owned). close: closes the window (closeTest calls it).
    CControlFormView(CDocQuest* doc, std::function<void()> close, QWidget* parent = nullptr);
    ~CControlFormView() override;

    void addComboString(const QString&) override {}

    // The question view the zoom steps and the question changes go to (set by the frame).
    void setQuestionView(QWidget* view) { m_view = view; }

    // ---- the run ----
    // Reads the settings and the ticket, prepares the controls and starts the run. False when the
    // run was refused (the message shown, the assessment closed): the window must close.
    bool OnInitialUpdate();
    bool showQuestion(int index);
    bool nextQuestion();
    void previousQuestion();
    int getQuestionCount() const override { return static_cast<int>(questions.size()); }
    void resetQuestionAnswer();
    void enableQuestionButtons(int extras, int index);

    // ---- handlers ----
    bool checkAnswer();
    void OnShowHint();
    void OnShowText();
    void OnShowAnswerCode();
    void OnOpenStudyBook();
    void OnShowSituation();
    void OnFlashRestart();
    void OnFlashToEnd();
    void OnFlashPauseResume();
    void OnZoomDecrease();
    void OnZoomIncrease();
    void OnFinish();
    // Command 32884: the finish button's, only while that button is shown.
    bool OnFinishCommand();
    // One tick of the clock (the timer's; tests call it after moving their clock).
    void OnTimer();

    // ---- the examination form as the question view asks ----
    QString answerText() const override;
    void showAnswerText(const QString& text) override;
    int currentQuestionIndex() const override { return current; }
    int questionsLeft() const override;

    // ---- run state ----
    QString clockText;
    CResultPredictor predictor;
    int codeCount = 0, textCount = 0, wrongCount = 0, hintCount = 0, bookCount = 0, answerCount = 0;
    int previous = 0;
    int current = -1;
    unsigned timerId = 0;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::vector<CRunQuestionRec> questions;
    std::vector<CQuestAnswerInfo> answerStates;
    int runMode = kRunKindNone;
    CBiletRec ticket;
    bool flashPaused = false;
    std::shared_ptr<CStudyBook> studyBook;
    bool answerCodeDisabled = false;

    bool finished() const { return m_finished; }
    // The student was lost to another workstation: the run stores nothing more.
    bool studentLost() const { return m_lost; }
    // Whether the run offers its finish button (and so command 32884).
    bool finishOffered() const;
    // A handler is running (its box may be open): the run must not be ended under it.
    bool handling() const { return m_busy > 0; }
    bool isControlTicket() const { return ticket.is_control_blt != 0; }
    QWidget* control(int id) const;
    CDocQuest* document() const { return m_doc; }

private:
    bool startTest();
    void showHelp(bool hint);
    // notTaken: the server failed the run before its first question, so it is no attempt.
    bool refuseRun(const QString& message, bool notTaken = false);
    // The run's questions into questions, their documents loaded, the ticket's check's refusal
    // into m_refusal (kLinkFailed when the link failed the reads): the result of reading the
    // question list (0 when read).
    int loadRun();
    void beginTest();
    bool onRightAnswer(int index, int sectionId, int questNum, const std::string& key, const std::string& answer);
    bool onWrongAnswer(int index, int sectionId, int questNum, const std::string& key, const std::string& answer);
    int recordAnswer(std::size_t state, int sectionId, int questNum, bool isRight, const std::string& key,
                     const std::string& answer);
    void recordUnansweredAsWrong();
    bool isTestComplete() const;
    bool timeOutCheck();
    void timeOut();
    void finishTest();
    void closeTest();
    void endRun();
    CQuestClientItem* bodyOf(const CRunQuestionRec& q) const;
    CQuestClientItem* visibleBody() const;
    void enableControl(int id, bool on);
    void showControl(int id, bool on);
    void setFlashBitmap(int id, int bitmap);
    void redraw();
    // A box over the main window; caption null: the application's.
    // A right answer is good news, not a warning.
    int notice(int textId, StandardIcon icon, const QString& caption, const QString& extra = QString());
    int noticeText(const QString& text, StandardIcon icon, const QString& caption);
    // A warning about what was typed (no answer, not a variant): nothing was stored, so it holds no
    // end of the run; the clock closes it at the limit.
    int typingWarning(const QString& text);
    // The run's end when it has a time limit, else 0.
    std::int64_t limitEnd() const;
    // The question counts as answered; the view shows the questions left anew.
    void markAnswered(int index);
    void closeHelp();
    // The student's lock went to another workstation: the run stops storing at once; the user is
    // told (once no handler of the window is running), the window closes, the session ends.
    void onStudentLost();
    void endForLostStudent();

    struct Busy;
    CDocQuest* m_doc;
    std::function<void()> m_close;
    QWidget* m_view = nullptr;
    QLineEdit* m_answer = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer m_timer;
    CExamClock m_clock;
    QPointer<CTcxMsgBox> m_typingWarning;
    int m_busy = 0;
    int m_refusal = 0;  // the ticket check's message for the run being loaded
    static constexpr int kLinkFailed = -1;  // m_refusal: the questions could not be read
    bool m_timeOutPending = false;
    bool m_finished = false;
    bool m_closed = false;
    bool m_lost = false;
    bool m_lostUnshown = false;  // lost before the first question was shown (during the load)
    bool m_lossTold = false;
    int m_adminListener = 0;
};
