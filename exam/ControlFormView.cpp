/*
 * Runs one assessment in a window. It reads the drawn questions and their stored items on a worker
 * while the windows keep answering, shows the questions one at a time, judges each typed answer
 * with answercheck, stores every try and then the run's result through VEZAdmin, and closes
 * through the close callback it was given. Control runs OnInitialUpdate → startTest/loadRun →
 * beginTest → nextQuestion/showQuestion, then checkAnswer → onRightAnswer/onWrongAnswer →
 * recordAnswer, and at the end finishTest → closeTest. A one-second timer counts the ticket's
 * limit down on CExamClock. Busy counts running handlers in m_busy so that a time-out or a lost
 * student met while a box is open waits for the outermost handler. m_finished, m_lost, m_lossTold
 * and m_closed stop each ending from running twice.
 */
#include "exam/ControlFormView.h"

#include "bank/DocQuest.h"
#include "bank/FlashItem.h"
#include "data/Card.h"
#include "data/Rating.h"
#include "data/ResultCode.h"
#include "data/ServerTime.h"
#include "data/SettingsStore.h"
#include "exam/AnswerCheck.h"
#include "exam/ExamView.h"
#include "exam/ProtocolDlgs.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/TraceLog.h"
#include "platform/qt/ControlLoader.h"
#include "platform/qt/ResourceLibrary.h"
#include "platform/qt/TextCodec.h"
#include "platform/qt/WaitCursor.h"
#include "data/DataHooks.h"
#include "shell/AnsweringWork.h"
#include "shell/DbReconnect.h"
#include "shell/ExamState.h"
#include "shell/LangLibrary.h"
#include "shell/MainFrame.h"
#include "shell/StudyBook.h"
#include "shell/TcxMsgBox.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

namespace {

constexpr int kTextAnswerRoom = 2945;
constexpr int kTextQuestionsLoaded = 2743;
constexpr int kTextQuestionsNotRead = 3271;
constexpr int kTextNotAVariant = 3166;
constexpr int kTextSavingAnswer = 3430;
constexpr int kTextSavingResult = 3431;

// A process-wide override of the exam clock. Once it is set, every CExamClock returns its value
// and never reads the server.
std::function<std::int64_t()>& clockSource()
{
    static std::function<std::int64_t()> source;
    return source;
}

// This file is created empty by OnInitialUpdate and removed by the destructor; both reach it
// through this one path.
std::filesystem::path dummyClip()
{
    return std::filesystem::path(getExeFolder()) / "dummy.swf";
}

// "%H:%M:%S" of a span within a day.
QString clockFormat(std::int64_t seconds)
{
    // A negative span shows as 00:00:00, never with a minus sign.
    if (seconds < 0)
        seconds = 0;
    // a limit over a day shows its hours whole: 2,400 minutes read 40:00:00, not 16:00:00
    const std::int64_t h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    // Hours use %lld because they are not wrapped at 24. Example: 3725 seconds gives h=1, m=2,
    // s=5, shown as "01:02:05".
    return QString::asprintf("%02lld:%02d:%02d", static_cast<long long>(h), int(m), int(s));
}

}  // namespace

// ---- the clock ----------------------------------------------------------------------------------

std::int64_t CExamClock::now()
{
    // An installed source wins outright, and the stored server reading is neither used nor
    // updated.
    if (clockSource())
        return clockSource()();
    bool answered = false;
    const std::int64_t server = getServerTime(answered);
    const std::int64_t local = localClockNow();
    // Each answered server read keeps the server/local pair. A later failed read extrapolates from
    // that pair: server 1000 read at local 500, with local now 530, gives 1030. Before any reading
    // the local clock is returned as it is.
    if (answered) {
        m_haveReading = true;
        m_lastServer = server;
        m_lastLocal = local;
        return server;
    }
    // the server is away: go on from its last reading at the local clock's pace
    return m_haveReading ? m_lastServer + (local - m_lastLocal) : local;
}

void CExamClock::setSource(std::function<std::int64_t()> source)
{
    // Installing an empty function turns the override off, because now() tests the function before
    // calling it.
    clockSource() = std::move(source);
}

// ---- handlers' scope ----------------------------------------------------------------------------

// Marks a handler running: a tick that finds the time over meanwhile only stops the clock. The
// outermost handler ends the run on the time-out path when it returns and nothing ended it yet.
struct CControlFormView::Busy {
    // Every handler, box and store in this window opens one of these, so m_busy counts how deeply
    // handlers are nested.
    explicit Busy(CControlFormView& v) : view(v) { ++view.m_busy; }
    ~Busy()
    {
        // When the count falls to zero with a loss not yet told, the ending is posted rather than
        // run here, so it runs after the handler's stack has unwound. The guard drops it if the
        // window is gone, and the busy check drops it if a new handler has begun. The return gives
        // the loss priority over a pending time-out.
        if (--view.m_busy == 0 && view.m_lost && !view.m_lossTold) {
            QPointer<CControlFormView> guard(&view);
            QTimer::singleShot(0, &view, [guard] {
                if (guard && guard->m_busy == 0)
                    guard->endForLostStudent();
            });
            return;
        }
        // This is the time-out OnTimer deferred because a handler was inside a box. It runs only
        // if nothing has finished the run first.
        if (view.m_busy == 0 && view.m_timeOutPending && !view.m_finished) {
            QPointer<CControlFormView> guard(&view);
            QTimer::singleShot(0, &view, [guard] {
                if (guard && !guard->m_finished && guard->m_busy == 0)
                    guard->timeOut();
            });
        }
    }
    CControlFormView& view;
};

// ---- construction -------------------------------------------------------------------------------

CControlFormView::CControlFormView(CDocQuest* doc, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_close(std::move(close))
{
    // The controls come from the dialog resource kFormTemplate. Without that resource every
    // control() lookup returns null, and each helper below skips null controls.
    if (const auto ui = resourceSearch().data(ResourceKind::Dialog, kFormTemplate))
        loadLayoutInto(*this, *ui);
    m_answer = qobject_cast<QLineEdit*>(control(kAnswer));
    m_progress = qobject_cast<QProgressBar*>(control(kProgress));
    // The 30-character limit matches showAnswerText, which cuts text to 30 characters. The answer
    // code shown in the box therefore fits too.
    if (m_answer)
        m_answer->setMaxLength(30);
    setMinimumWidth(std::max(kWidth, minimumSizeHint().width()));
    showControl(kSituation, false);

    // Each button in this table runs its handler inside a Busy scope. A time-out that falls while
    // its box is open is then ended by that scope.
    const std::vector<std::pair<int, void (CControlFormView::*)()>> buttons = {
        {kHint, &CControlFormView::OnShowHint},          {kText, &CControlFormView::OnShowText},
        {kCode, &CControlFormView::OnShowAnswerCode},    {kBook, &CControlFormView::OnOpenStudyBook},
        {kSituation, &CControlFormView::OnShowSituation}, {kFlashRestart, &CControlFormView::OnFlashRestart},
        {kFlashToEnd, &CControlFormView::OnFlashToEnd},  {kFlashPause, &CControlFormView::OnFlashPauseResume},
        {kZoomIn, &CControlFormView::OnZoomDecrease},    {kZoomOut, &CControlFormView::OnZoomIncrease},
        {kFinish, &CControlFormView::OnFinish},          {kPrevious, &CControlFormView::previousQuestion},
    };
    for (const auto& [id, handler] : buttons)
        if (auto* b = qobject_cast<QAbstractButton*>(control(id))) {
            // The member pointer is copied so that the lambda owns its own copy of the handler.
            auto h = handler;
            connect(b, &QAbstractButton::clicked, this, [this, h] {
                Busy busy(*this);
                (this->*h)();
            });
        }
    // Check is not wrapped here: checkAnswer tests m_finished first and then opens its own Busy.
    if (auto* b = qobject_cast<QAbstractButton*>(control(kCheck)))
        connect(b, &QAbstractButton::clicked, this, [this] { checkAnswer(); });
    if (auto* b = qobject_cast<QAbstractButton*>(control(kNext)))
        connect(b, &QAbstractButton::clicked, this, [this] {
            Busy busy(*this);
            nextQuestion();
        });

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    // The listener is removed in the destructor, so a StudentLost event never reaches a destroyed
    // window.
    m_adminListener = VEZAdmin::getInstance().addListener([this](VEZAdmin::Event e) {
        if (e == VEZAdmin::Event::StudentLost)
            onStudentLost();
    });
}

CControlFormView::~CControlFormView()
{
    // The listener goes first, then the timer, so neither can call back while the members are
    // being torn down. The error_code overload keeps a missing clip file from throwing.
    VEZAdmin::getInstance().removeListener(m_adminListener);
    m_timer.stop();
    std::error_code ec;
    std::filesystem::remove(dummyClip(), ec);
}

QWidget* CControlFormView::control(int id) const
{
    return findControl(*this, id);
}

void CControlFormView::enableControl(int id, bool on)
{
    if (QWidget* w = control(id))
        w->setEnabled(on);
}

void CControlFormView::showControl(int id, bool on)
{
    if (QWidget* w = control(id))
        w->setVisible(on);
}

void CControlFormView::setFlashBitmap(int id, int bitmap)
{
    if (auto* b = qobject_cast<QAbstractButton*>(control(id))) {
        b->setIcon(QIcon(resourceSearch().bitmap(bitmap)));
        b->setIconSize(QSize(16, 16));
        b->setEnabled(true);
    }
}

QString CControlFormView::answerText() const
{
    return m_answer ? m_answer->text() : QString();
}

// Text is cut to the 30 characters the edit box allows.
void CControlFormView::showAnswerText(const QString& text)
{
    if (m_answer)
        m_answer->setText(text.left(30));
}

void CControlFormView::redraw()
{
    if (m_doc)
        m_doc->updateAllViewsNow();
}

void CControlFormView::closeHelp()
{
    closeAllHelpWindows();
}

// extra is appended after the language text. onWrongAnswer uses this to put the answer key after
// text 378.
int CControlFormView::notice(int textId, StandardIcon icon, const QString& caption, const QString& extra)
{
    return noticeText(loadLangString(textId) + extra, icon, caption);
}

// A null caption leaves the box's own caption. Busy defers any time-out that falls while the box
// is modal.
int CControlFormView::noticeText(const QString& text, StandardIcon icon, const QString& caption)
{
    Busy busy(*this);
    CTcxMsgBox box(CMainFrame::instance());
    if (!caption.isNull())
        box.setCaption(caption);
    box.setText(text);
    box.setStandardIcon(icon);
    box.addButton(IDOK, true, true);
    return box.DoModal();
}

// m_typingWarning points at the open box only while DoModal runs, so OnTimer can close it at the
// limit. It is cleared before the box goes out of scope, so it never dangles.
int CControlFormView::typingWarning(const QString& text)
{
    Busy busy(*this);
    CTcxMsgBox box(CMainFrame::instance());
    box.setText(text);
    box.setStandardIcon(StandardIcon::Warning);
    box.addButton(IDOK, true, true);
    m_typingWarning = &box;
    const int result = box.DoModal();
    m_typingWarning = nullptr;
    return result;
}

// Returns the run's deadline in clock seconds, or 0 when the ticket has no limit. Example: start
// 1000 with a 30-minute limit gives 2800.
std::int64_t CControlFormView::limitEnd() const
{
    return ticket.time_limit > 0 ? startTime + std::int64_t(ticket.time_limit) * 60 : 0;
}

namespace {

// Reads the stored rows of list's questions at indexes aside; leaves in indexes those the link
// failed. A failed read is followed by the question about the server when asking says so.
void examReadStoredAside(const QObject* caller, const std::vector<CQuestionRec>& list,
                         std::vector<std::size_t>& indexes, std::vector<CDocQuest::Stored>& stored,
                         answering::Asking& asking)
{
    const std::size_t total = list.size();
    // before counts the questions read by earlier passes, so progress keeps counting upward. With
    // total 10 and 3 left on a second pass, before is 7 and the pass reports 8, 9 and 10.
    const std::size_t before = total - indexes.size();
    answering::runAnswering(
        [&](const answering::Done& done) {
            // The last failure code seen is returned to runAnswering. That code decides whether
            // asking leads to the question about the server.
            int notRead = RC_OK;
            for (std::size_t n = 0; n < indexes.size(); ++n) {
                const std::size_t i = indexes[n];
                CDocQuest::fetchStored(list[i].sectionId, list[i].questNum, stored[i]);
                if (rowsNotRead(stored[i].found))
                    notRead = stored[i].found;
                else if (rowsNotRead(stored[i].rowsRead))
                    notRead = stored[i].rowsRead;
                done(before + n + 1);
            }
            return notRead;
        },
        [total](std::size_t done) { return formatLangText(loadLangString(kTextQuestionsLoaded), done, total); }, caller,
        &asking);
    // The failures are collected only after the whole pass. indexes then shrinks to the questions
    // still unread, which is what the caller's retry reads.
    std::vector<std::size_t> failed;
    for (std::size_t i : indexes)
        if (rowsNotRead(stored[i].found) || rowsNotRead(stored[i].rowsRead))
            failed.push_back(i);
    indexes.swap(failed);
}

// A store of the run done aside: the clocks tick and the windows answer however long another
// workstation holds the table, the status bar says what is stored once it has taken a second,
// and keys and clicks made meanwhile are dropped.
int examStoreAside(const QObject* caller, int textId, const std::function<int()>& store)
{
    // the callers ask about the server themselves: only they know whether a try waits to go again
    answering::Asking quiet{false};
    // The progress text is fixed: the status bar shows textId whatever the count.
    return answering::runAnswering([&store](const answering::Done&) { return store(); },
                                   [textId](std::size_t) { return loadLangString(textId); }, caller, &quiet);
}

}  // namespace

// ---- start --------------------------------------------------------------------------------------

bool CControlFormView::OnInitialUpdate()
{
    // InputHold drops keys and clicks made during loading. Busy defers a loss or a time-out met
    // during loading until the setup below returns.
    Busy busy(*this);
    // keys and clicks made before the first question shows act on nothing: dropped, not held
    answering::InputHold hold;
    runMode = VEZAdmin::getInstance().getAssesmentMode();
    if (control(kFlashRestart))
        control(kFlashRestart)->setToolTip(loadLangString(156));
    if (control(kFlashToEnd))
        control(kFlashToEnd)->setToolTip(loadLangString(157));
    if (control(kFlashPause))
        control(kFlashPause)->setToolTip(loadLangString(180));
    // This key only greys the answer-code button in control runs. enableQuestionButtons checks
    // answerCodeDisabled again for every question.
    answerCodeDisabled = getKeyBool("DisableAnswerCode");
    {
        // This creates the dummy clip as an empty file, or empties an existing one. The stream
        // closes at the end of the inner scope.
        std::ofstream dummy(dummyClip(), std::ios::binary | std::ios::trunc);
    }
    // The run kind decides which controls exist. Attestation hides every helper and Finish; a
    // simulator shows the situation page and the movie buttons.
    switch (runMode) {
    case kRunKindControl:
        for (int id : {kFlashRestart, kFlashToEnd, kFlashPause})
            showControl(id, false);
        if (answerCodeDisabled)
            enableControl(kCode, false);
        break;
    case kRunKindAttestation:
        for (int id : {kHint, kCode, kText, kBook, kFinish, kFlashRestart, kFlashToEnd, kFlashPause})
            showControl(id, false);
        break;
    case kRunKindSimulator:
        showControl(kSituation, true);
        showControl(kFlashRestart, true);
        showControl(kFlashPause, true);
        setFlashBitmap(kFlashRestart, 579);
        setFlashBitmap(kFlashToEnd, 580);
        setFlashBitmap(kFlashPause, 596);
        break;
    default:
        break;
    }
    // The ticket is read before the control check below and before startTest. time_limit and
    // card_name come from it.
    VEZAdmin::getInstance().getCurrentCardInfo(ticket);
    // A control ticket moves on only through answers, so the student cannot browse between
    // questions.
    if (isControlTicket()) {
        enableControl(kNext, false);
        enableControl(kPrevious, false);
        enableControl(kClock, false);
        showControl(kFlashPause, false);
    }
    setWindowTitle(toQString(ticket.card_name));
    // A refused run has already closed the assessment in refuseRun. false then tells the caller
    // nothing was started.
    if (!startTest())
        return false;
    beginTest();
    // beginTest may already have finished and closed the run, for example when every question
    // lacks a body. The result then reports the window as not usable.
    return !m_closed;
}

void CControlFormView::beginTest()
{
    // nextQuestion returns true when it could show nothing. With questions loaded and the run not
    // finished, that ends the run at once.
    if (!isControlTicket())
        enableControl(kNext, true);
    // a question without a body ends the run before it starts (nothing to answer)
    if (nextQuestion() && !questions.empty() && !m_finished) {
        if (endTime == 0)
            endTime = m_clock.now();
        finishTest();
        closeTest();
    }
}

// Shows the message, then closes the assessment in one of two ways. notTaken means the server
// failed before the student saw a question, so the attempt is not counted.
bool CControlFormView::refuseRun(const QString& message, bool notTaken)
{
    {
        Busy busy(*this);
        CTcxMsgBox box(CMainFrame::instance());
        box.setText(message);
        box.setStandardIcon(StandardIcon::Error);
        box.addButton(IDOK, true, true);
        box.DoModal();
    }
    // as the ticket list's Cancel: the attempt stays counted, the assessment is dropped; unless
    // the server failed the run before the student saw anything of it
    if (notTaken)
        VEZAdmin::getInstance().closeAssesmentNotTaken();
    else
        VEZAdmin::getInstance().closeAssesment();
    // Later ticks and handlers then find the run finished, and the cleared list gives the move
    // functions nothing to show.
    m_finished = true;
    questions.clear();
    return false;
}

bool CControlFormView::startTest()
{
    // The document's items are dropped first; loadRun makes a new set from the stored rows.
    if (m_doc)
        m_doc->DeleteContents();
    previous = 0;
    current = -1;
    questions.clear();
    const int built = loadRun();
    // A link that failed to read the stored rows is reported before any count or validation
    // message, and the run is not counted.
    if (m_refusal == kLinkFailed)
        return refuseRun(loadLangString(kTextQuestionsNotRead), true);
    // the list the run uses is the one checked: a second draw would escape the check
    if (built != 0 || questions.empty())
        return refuseRun(loadLangString(CCard::countMessage()));
    // m_refusal here is the text id set by validateCurrentQuestions.
    if (m_refusal)
        return refuseRun(loadLangString(m_refusal));
    // Every question must have a body before the clock starts. A question without one refuses the
    // whole run with its number between texts 534 and 535.
    for (const CRunQuestionRec& q : questions)
        if (!bodyOf(q)) {
            const QString text = loadLangString(534) + QString::number(q.questNum) + loadLangString(535);
            return refuseRun(text);
        }
    if (m_doc) {
        m_doc->currentItem = nullptr;
        m_doc->lastQuestNum = 0;
        m_doc->objectCount = 0;
    }
    // There is one answer state per question, indexed like questions. recordAnswer returns 50 for
    // any index past this size.
    answerStates.assign(questions.size(), CQuestAnswerInfo{});
    enableControl(kPrevious, false);
    // the run's time counts from its first question, shown next: the load costs the student none
    startTime = m_clock.now();
    // The timer runs only for a limited ticket. Without a limit the clock shows text 420 and
    // OnTimer never fires.
    if (ticket.time_limit > 0) {
        m_timer.start();
        timerId = kClockTimer;
        if (m_progress) {
            // The bar counts elapsed seconds. A 45-minute limit gives a range of 0 to 2700.
            m_progress->setRange(0, ticket.time_limit * 60);
            m_progress->setValue(0);
        }
    } else {
        // The text is set through the "text" property, so any control type with that property
        // works as the clock.
        clockText = loadLangString(420);
        if (auto* clock = control(kClock))
            clock->setProperty("text", clockText);
    }
    return true;
}

int CControlFormView::loadRun()
{
    // The drawn questions and the ticket's check here (the draw may speak: a control ticket short
    // of questions); each question's stored rows read aside, the windows answering meanwhile (a
    // slow server or a large bank takes seconds). The items are made here.
    VEZAdmin& admin = VEZAdmin::getInstance();
    std::vector<CQuestionRec> list;
    // built is the load's own return code, and any nonzero value refuses the run. The validation
    // below runs only on a successful, non-empty load.
    const int built = admin.loadCurrentQuestionTexts(list);
    m_refusal = 0;
    if (built == RC_OK && !list.empty())
        admin.validateCurrentQuestions(m_refusal);
    std::vector<CDocQuest::Stored> stored;
    if (built == RC_OK && m_refusal == 0 && m_doc) {
        stored.resize(list.size());
        // Every index starts out unread; examReadStoredAside shrinks the list to the ones that
        // failed.
        std::vector<std::size_t> unread(list.size());
        for (std::size_t i = 0; i < unread.size(); ++i)
            unread[i] = i;
        // After a failed read the server is asked about. What the failed link did not read is
        // read again on the new one; a read that fails again is the link's, never a question
        // missing from the bank.
        answering::Asking asking;
        // The first pass may ask about the server. The second pass runs only if the server came
        // back, and it never asks again.
        examReadStoredAside(this, list, unread, stored, asking);
        if (!unread.empty() && asking.serverBack) {
            answering::Asking once{false};
            examReadStoredAside(this, list, unread, stored, once);
        }
        // Any question still unread marks the link as failed. No questions are built, so startTest
        // refuses the run as not taken.
        if (!unread.empty()) {
            m_refusal = kLinkFailed;
            return built;
        }
    }
    // Questions are built even after a refusal, but stored is empty then and they get no items.
    // Items are made only from rows that were read.
    for (std::size_t i = 0; i < list.size(); ++i) {
        CRunQuestionRec q;
        q.questNum = list[i].questNum;
        q.sectionId = list[i].sectionId;
        q.name = list[i].text;
        if (i < stored.size())
            m_doc->takeStored(stored[i], q.questNum, &q.items);
        questions.push_back(std::move(q));
    }
    return built;
}

CQuestClientItem* CControlFormView::bodyOf(const CRunQuestionRec& q) const
{
    // The body is the question's first item of kind 0. Null means the question has nothing to
    // answer.
    for (CQuestClientItem* item : q.items)
        if (item && item->kind == 0)
            return item;
    return nullptr;
}

CQuestClientItem* CControlFormView::visibleBody() const
{
    if (!m_doc)
        return nullptr;
    // The body is looked up among the document's currently visible items, not in the question's
    // own list.
    for (const auto& item : m_doc->items())
        if (item->visible && item->kind == 0)
            return item.get();
    return nullptr;
}

// ---- moves --------------------------------------------------------------------------------------

bool CControlFormView::showQuestion(int index)
{
    // Returns false when the index is out of range or the document is missing. It also returns
    // false after telling the student that the question has no body.
    if (index < 0 || index >= getQuestionCount() || !m_doc)
        return false;
    examview::resetItemsOnQuestionChange(m_view);
    const CRunQuestionRec& q = questions[std::size_t(index)];
    // In a simulator run question 0 is the situation page. Marking it answered makes the move
    // scans skip it.
    if (runMode == kRunKindSimulator) {
        questions[0].answered = true;
        showControl(kPrevious, false);
        showControl(kSituation, true);
    }
    m_doc->currentItem = nullptr;
    CQuestClientItem* body = nullptr;
    for (const auto& owned : m_doc->items()) {
        CQuestClientItem* item = owned.get();
        // An item is visible exactly when it belongs to this question. Only the first visible body
        // sets the buttons and the display mode.
        item->visible = std::find(q.items.begin(), q.items.end(), item) != q.items.end();
        if (!item->visible || item->kind != 0 || body)
            continue;
        body = item;
        enableQuestionButtons(item->extras, index);
        // An answered question is shown read-only in display mode 4, which checkAnswer refuses.
        if (q.answered) {
            m_doc->displayMode = 4;
            for (int id : {kCheck, kCode, kHint, kText, kBook})
                enableControl(id, false);
        } else {
            enableControl(kBook, studyBookPresent());
            m_doc->displayMode = 1;
        }
        // The simulator's situation page always uses display mode 5, whether or not it is
        // answered.
        if (runMode == kRunKindSimulator && index == 0)
            m_doc->displayMode = 5;
        // An item with activation 3 runs its verb as soon as the question is shown.
        if (item->activation == 3)
            examview::doItemVerb(m_view, item);
        m_doc->currentItem = item;
    }
    // The movie buttons follow the body: they show only for a movie, which then loads and plays.
    const bool flash = body && body->isFlash;
    for (int id : {kFlashRestart, kFlashToEnd, kFlashPause})
        showControl(id, flash);
    if (flash)
        static_cast<CFlashItem*>(body)->loadAndPlay();
    redraw();
    // With no body, the student is told and false is returned. nextQuestion turns that into true,
    // and its callers then end the run.
    if (!body) {
        const QString text = loadLangString(534) + QString::number(q.questNum) + loadLangString(535);
        Busy busy(*this);
        messageBox(text, MB_ICONERROR);
        return false;
    }
    return true;
}

void CControlFormView::enableQuestionButtons(int extras, int index)
{
    // A flag outside 0..3 leaves every button as it was.
    if (extras < 0 || extras > 3)
        return;
    enableControl(kCheck, true);
    // Example: extras 3 enables both Hint and Text, 1 enables only Text, and 0 enables neither.
    enableControl(kHint, extras == 2 || extras == 3);
    enableControl(kText, extras == 1 || extras == 3);
    enableControl(kSituation, true);
    enableControl(kCode, !answerCodeDisabled);
    // On the simulator's situation page with no helpers offered, every answering control is greyed
    // and only Next stays.
    if (runMode == kRunKindSimulator && index == 0) {
        // The page is only read: moving on is the way back to the questions, whatever it offers.
        if (!isControlTicket())
            enableControl(kNext, true);
        if (extras == 0)
            for (int id : {kPrevious, kCheck, kCode, kHint, kText, kSituation})
                enableControl(id, false);
    }
}

bool CControlFormView::nextQuestion()
{
    // An empty run counts as done: the callers read true as nothing left to show.
    if (questions.empty())
        return true;
    enableControl(kCheck, true);
    showAnswerText(QString());
    const int last = getQuestionCount() - 1;
    // The shown position is saved so that it can be restored when every question turns out to be
    // answered.
    const int shown = current, shownBefore = previous;
    WaitCursor wait;
    // Scans forward for the first unanswered question. Example: with 5 questions, current 1 and
    // questions 2 and 3 answered, the scan stops at 4.
    while (current < last) {
        previous = current;
        ++current;
        if (previous >= 0 && m_doc && m_doc->currentItem && m_doc->currentItem->isFlash)
            static_cast<CFlashItem*>(m_doc->currentItem)->unloadMovie();
        if (!isControlTicket() && getQuestionCount() >= 2)
            enableControl(kPrevious, true);
        if (!questions[std::size_t(current)].answered)
            break;
    }
    // If nothing ahead is open, the scan wraps backward from the end to find an earlier unanswered
    // question.
    if (current == last && questions[std::size_t(current)].answered) {
        while (current > 0) {
            --current;
            if (!questions[std::size_t(current)].answered)
                break;
        }
        if (current == 0 && questions[0].answered) {
            // everything is answered: the question shown stays the one the window counts from
            current = shown;
            previous = shownBefore;
            return true;
        }
    }
    // With fewer answer states than questions, the student is told and false is returned, so the
    // run goes on unchanged.
    if (answerStates.size() < questions.size()) {
        const QString text = formatLangText(loadLangString(kTextAnswerRoom), answerStates.size(), questions.size());
        Busy busy(*this);
        messageBox(text, MB_ICONERROR);
        return false;
    }
    resetQuestionAnswer();
    closeHelp();
    // A question that cannot be shown returns true, and the caller ends the run.
    if (!showQuestion(current))
        return true;
    // Next is greyed on the last question. In a simulator it is greyed on every question after the
    // situation page.
    if (current == last || (runMode == kRunKindSimulator && current > 0))
        enableControl(kNext, false);
    return false;
}

void CControlFormView::previousQuestion()
{
    // Scans backward for an unanswered question. If there is none before this one, current goes
    // back to where it was and nothing changes.
    showAnswerText(QString());
    previous = current;
    for (;;) {
        --current;
        if (questions.empty() || current < 0) {
            current = previous;
            return;
        }
        if (!questions[std::size_t(current)].answered)
            break;
    }
    // The movie of the question being left is unloaded only once a target has been found.
    if (m_doc && m_doc->currentItem && m_doc->currentItem->isFlash)
        static_cast<CFlashItem*>(m_doc->currentItem)->unloadMovie();
    WaitCursor wait;
    if (!isControlTicket())
        enableControl(kNext, true);
    closeHelp();
    resetQuestionAnswer();
    // Reaching question 0 greys Previous, because nothing lies before it.
    if (current == 0)
        enableControl(kPrevious, false);
    showQuestion(current);
}

void CControlFormView::resetQuestionAnswer()
{
    // Showing a question again restarts its timing and clears the given answer. tries and the
    // helper flags are kept.
    if (current < 0 || std::size_t(current) >= answerStates.size())
        return;
    CQuestAnswerInfo& s = answerStates[std::size_t(current)];
    s.givenAnswer.clear();
    // The per-question start comes from the exam clock, the same source recordAnswer uses for
    // endTime.
    s.startTime = m_clock.now();
    s.endTime = 0;
}

// ---- helps --------------------------------------------------------------------------------------

void CControlFormView::OnShowHint()
{
    showHelp(true);
}

void CControlFormView::OnShowText()
{
    showHelp(false);
}

// Shows the question's hint (display mode 2) or text (3) when its body offers it, counting the
// first use on this question; the shown item moves down to the other's level so neither hides it.
void CControlFormView::showHelp(bool hint)
{
    if (questions.empty() || !m_doc) {
        if (m_doc)
            m_doc->currentItem = nullptr;
        return;
    }
    const int offered = hint ? 2 : 1;  // body flags: 1 text, 2 hint, 3 both
    CQuestClientItem* textItem = nullptr;
    CQuestClientItem* hintItem = nullptr;
    for (const auto& item : m_doc->items()) {
        if (!item->visible)
            continue;
        if (item->kind == 2)
            textItem = item.get();
        else if (item->kind == 3)
            hintItem = item.get();
        else if (item->kind == 0 && (item->extras == offered || item->extras == 3)) {
            m_doc->displayMode = hint ? 2 : 3;
            // A helper counts once per question: the run's counter rises only on its first use
            // there.
            CQuestAnswerInfo& s = answerStates[std::size_t(current)];
            bool& used = hint ? s.hintUsed : s.textUsed;
            if (!used) {
                used = true;
                ++(hint ? hintCount : textCount);
            }
        }
    }
    CQuestClientItem* shown = hint ? hintItem : textItem;
    CQuestClientItem* other = hint ? textItem : hintItem;
    // The shown item is moved down to the other item's height whenever the other lies lower.
    if (shown && other && other->position.y > shown->position.y)
        shown->position.y = other->position.y;
    redraw();
}

void CControlFormView::OnShowAnswerCode()
{
    // With no question or no document, the current item is only cleared.
    if (questions.empty() || !m_doc) {
        if (m_doc)
            m_doc->currentItem = nullptr;
        return;
    }
    CQuestClientItem* body = visibleBody();
    if (!body)
        return;
    // The key is written into the answer box, and codeCount rises on its first use for this
    // question. onWrongAnswer calls this method only to read the key back out of the box.
    m_doc->currentItem = body;
    showAnswerText(toQString(body->answerKey));
    CQuestAnswerInfo& s = answerStates[std::size_t(current)];
    if (!s.codeUsed) {
        s.codeUsed = true;
        ++codeCount;
    }
}

void CControlFormView::OnOpenStudyBook()
{
    // Out of range covers the time before the first question and after a run is finished, when
    // current is left past the cleared list.
    if (current < 0 || current >= getQuestionCount())
        return;
    // counted only when the book opened: a missing or damaged file costs the student nothing
    studyBook = std::make_shared<CStudyBook>(studyBookFile());
    const CRunQuestionRec& q = questions[std::size_t(current)];
    // If the topic does not open, the question's bookUsed stays false and bookCount stays
    // unchanged.
    if (!studyBook->showTopic(q.sectionId, q.questNum, std::string()))
        return;
    CQuestAnswerInfo& s = answerStates[std::size_t(current)];
    if (!s.bookUsed) {
        s.bookUsed = true;
        ++bookCount;
    }
}

void CControlFormView::OnShowSituation()
{
    // The situation page cannot be shown, so the run ends just as it does after a final answer.
    if (!showQuestion(0)) {
        if (endTime == 0)
            endTime = m_clock.now();
        finishTest();
        closeTest();
        return;
    }
    CQuestClientItem* body = visibleBody();
    if (body && body->isFlash) {
        showControl(kFlashRestart, true);
        showControl(kFlashToEnd, true);
        setFlashBitmap(kFlashPause, 596);
        flashPaused = false;
    }
    // current steps back by one, so the next forward move lands on the question the student left,
    // if it is still unanswered.
    --current;
}

void CControlFormView::OnFlashRestart()
{
    // Each movie button acts only when the visible body is a movie. Otherwise the click does
    // nothing.
    auto* body = visibleBody();
    if (!body || !body->isFlash)
        return;
    static_cast<CFlashItem*>(body)->restartMovie();
    setFlashBitmap(kFlashPause, 596);
    flashPaused = false;
}

void CControlFormView::OnFlashToEnd()
{
    auto* body = visibleBody();
    if (body && body->isFlash)
        static_cast<CFlashItem*>(body)->gotoLastFrame();
}

void CControlFormView::OnFlashPauseResume()
{
    auto* body = visibleBody();
    if (!body || !body->isFlash)
        return;
    auto* flash = static_cast<CFlashItem*>(body);
    // flashPaused follows the movie's state, and the pause button's bitmap switches between 596
    // and 597 with it.
    if (flashPaused) {
        flash->resumeMovie();
        flashPaused = false;
        setFlashBitmap(kFlashPause, 596);
    } else {
        flash->pauseMovie();
        flashPaused = true;
        setFlashBitmap(kFlashPause, 597);
    }
}

void CControlFormView::OnZoomDecrease()
{
    // Each click changes the view's zoom by 0.1 in the direction given.
    examview::zoomStep(m_view, -0.1);
}

void CControlFormView::OnZoomIncrease()
{
    examview::zoomStep(m_view, 0.1);
}

// ---- answers ------------------------------------------------------------------------------------

bool CControlFormView::checkAnswer()
{
    // Nothing is judged once the run has finished, even if the click was queued before the end.
    if (m_finished)
        return false;
    Busy busy(*this);
    // A greyed Check button refuses the answer here too, because this method may be reached
    // without a click.
    if (auto* check = control(kCheck); check && !check->isEnabled())
        return false;
    // Display mode 4 means the question shown is already answered.
    if (m_doc && m_doc->displayMode == 4)
        return false;
    const QString text = answerText();
    // An empty box or a single blank is not an answer. The student is warned, and nothing is
    // counted.
    if (text.isEmpty() || text == QLatin1String(" ")) {
        typingWarning(loadLangString(367));
        return false;
    }
    // Without a current question the answer is dropped and the current item is cleared.
    if (questions.empty() || current < 0 || current >= getQuestionCount()) {
        if (m_doc)
            m_doc->currentItem = nullptr;
        return false;
    }
    const std::string answer = fromQString(text);
    const CRunQuestionRec& q = questions[std::size_t(current)];
    CQuestClientItem* body = bodyOf(q);
    if (body && !answercheck::namesOnlyVariants(answer, body->variantCount)) {
        // not an answer: refused with the variants' range, never judged, counted or stored
        typingWarning(formatLangText(loadLangString(kTextNotAVariant), body->variantCount));
        return false;
    }
    // Tries and answerCount rise only after the variant check, so a refused entry never counts.
    ++answerStates[std::size_t(current)].tries;
    ++answerCount;
    bool stop = false;
    bool right = false;
    {
        WaitCursor wait;
        if (body) {
            right = answercheck::isRightAnswer(body->answerKey, answer);
            stop = right ? onRightAnswer(current, q.sectionId, body->questNum, body->answerKey, answer)
                         : onWrongAnswer(current, q.sectionId, body->questNum, body->answerKey, answer);
        }
    }
    // A loss met while storing stops here; the handler's Busy exit carries out the ending.
    if (m_lost)
        return true;  // the handler's end tells the user and closes the window
    // For control tickets, the predictor may end the run early once its result is fixed, but only
    // after at least 10 answers.
    if (!stop && isControlTicket()) {
        predictor.setAnswer(answerCount, right ? 1 : 0);
        predictor.update(answerCount);
        stop = predictor.isResultFixed(answerCount) && answerCount >= 10;
    }
    const bool attestation = runMode == kRunKindAttestation;
    bool end = stop;
    // Attestation moves on after every answer. Other runs move on only after a right answer, so a
    // wrong answer stays on the same question.
    if (!end && (attestation || right))
        end = nextQuestion() || isTestComplete();
    // A wrong answer can still end the run when no unanswered question is left.
    if (!end && !right && !attestation)
        end = isTestComplete();
    if (end && !m_finished) {
        // a time-out the handlers met while a box was open stores the unanswered questions too
        if (m_timeOutPending)
            recordUnansweredAsWrong();
        if (endTime == 0)
            endTime = m_clock.now();
        finishTest();
        closeTest();
    }
    return true;
}

bool CControlFormView::onRightAnswer(int index, int sectionId, int questNum, const std::string& key,
                                     const std::string& answer)
{
    // A store that fails ends the run: true here means stop.
    if (recordAnswer(std::size_t(index), sectionId, questNum, true, key, answer) != 0)
        return true;
    markAnswered(index);
    // Outside attestation a right answer is always announced. In attestation it is announced only
    // when attestMode is 1.
    if (runMode != kRunKindAttestation || attestMode() == 1)
        notice(368, StandardIcon::Information, QString());
    // endTime follows the latest answer, so a finish without a later event stores this time.
    endTime = m_clock.now();
    return timeOutCheck();
}

bool CControlFormView::onWrongAnswer(int index, int sectionId, int questNum, const std::string& key,
                                     const std::string& answer)
{
    // As in onRightAnswer, a failed store returns true, which stops the run.
    if (recordAnswer(std::size_t(index), sectionId, questNum, false, key, answer) != 0)
        return true;
    ++wrongCount;
    endTime = m_clock.now();
    // the program's name, as every other box has it: a blank caption reads as an unfinished box
    const QString caption;
    // Outside attestation the question stays open, so it is not marked answered.
    if (runMode != kRunKindAttestation) {
        notice(369, StandardIcon::Warning, caption);
        return timeOutCheck();
    }
    const int mode = attestMode();
    // In attestation every answer closes its question, right or wrong.
    markAnswered(index);
    if (mode == 1)
        notice(369, StandardIcon::Warning, caption);
    bool fired = timeOutCheck();
    // Any attestation mode other than 0 and 1 shows the key. The typed text is saved, the key is
    // read by showing it in the box, and the typed text is put back. The key is then appended to
    // notice 378. This counts as an answer-code use.
    if (mode != 0 && mode != 1) {
        const QString own = answerText();
        OnShowAnswerCode();
        const QString shown = answerText();
        showAnswerText(own);
        OnShowText();
        notice(378, StandardIcon::Error, QStringLiteral("VEZ"), shown);
        fired = timeOutCheck() || fired;
    }
    return fired;
}

int CControlFormView::recordAnswer(std::size_t state, int sectionId, int questNum, bool isRight,
                                   const std::string& key, const std::string& answer)
{
    // 50 is this method's code for a question with no answer state; callers treat any nonzero code
    // as a failed store.
    if (state >= answerStates.size())
        return 50;
    CQuestAnswerInfo& s = answerStates[state];
    s.isRight = isRight;
    s.givenAnswer = answer;
    s.rightAnswer = key;
    // a row stored once the time is over (the unanswered questions') is stored as at the limit
    const std::int64_t end = limitEnd();
    // Example: a deadline of 2800 with the clock at 2900 stores 2800. Without a limit the current
    // time is stored.
    s.endTime = end > 0 ? std::min(m_clock.now(), end) : m_clock.now();
    s.runEnd = end;
    CQuestResultRow row;
    row.sectionId = sectionId;
    row.questNum = questNum;
    row.answer = s;
    VEZAdmin& admin = VEZAdmin::getInstance();
    // The pending count before the store shows whether this try was queued in the run rather than
    // refused outright.
    const std::size_t before = admin.pendingAnswers();
    // The first store is quiet. If it failed for the link and left a try queued, the link is
    // checked here once and the queued tries go out on the new link.
    int rc = examStoreAside(this, kTextSavingAnswer, [&admin, &row] { return admin.submitAnswer(row); });
    // The worker's checks are quiet: the question about the server comes here, and the try the
    // failed link left waiting goes out on the new one.
    if (rowsNotRead(rc) && admin.pendingAnswers() > before && dataHooks().checkDbConnection(false))
        rc = examStoreAside(this, kTextSavingAnswer, [&admin] { return admin.storePendingAnswers(); });
    // A lost student stops storing at once. onStudentLost either ends the run or leaves the ending
    // to the outermost handler.
    if (rc == RC_STUDENT_LOST) {
        onStudentLost();
        return rc;
    }
    // a try the server did not take waits in the run and is written before the result: go on
    if (rc != 0 && admin.pendingAnswers() > before)
        return 0;
    return rc;
}

void CControlFormView::recordUnansweredAsWrong()
{
    // Questions without a body have nothing to store and are skipped. The loop stops as soon as a
    // store reports the student lost.
    for (std::size_t i = 0; i < questions.size() && !m_lost; ++i) {
        const CRunQuestionRec& q = questions[i];
        if (q.answered)
            continue;
        CQuestClientItem* body = bodyOf(q);
        if (!body)
            continue;
        // An unanswered question is stored as wrong with an empty answer. recordAnswer caps its
        // time at the deadline.
        recordAnswer(i, q.sectionId, body->questNum, false, body->answerKey, std::string());
    }
}

void CControlFormView::markAnswered(int index)
{
    // The caller must pass an index that is in range, because this uses no check.
    questions[std::size_t(index)].answered = true;
    redraw();  // the header's count of questions left changed
}

int CControlFormView::questionsLeft() const
{
    // the situation page of a simulator run is no question to answer
    const std::size_t first = runMode == kRunKindSimulator ? 1 : 0;
    // Example: a simulator run with 4 questions, where page 0 and question 2 are answered, leaves
    // 2.
    int left = 0;
    for (std::size_t i = first; i < questions.size(); ++i)
        left += questions[i].answered ? 0 : 1;
    return left;
}

bool CControlFormView::isTestComplete() const
{
    // In attestation the run is complete when the answer count reaches the question count, because
    // each answer closes one question.
    if (runMode == kRunKindAttestation)
        return answerCount == getQuestionCount();
    for (const CRunQuestionRec& q : questions)
        if (!q.answered)
            return false;
    return true;
}

bool CControlFormView::timeOutCheck()
{
    // Fires only for a limited ticket whose timer has already run out (timerId 0) and only while
    // the student is still there.
    if (ticket.time_limit <= 0 || timerId != 0 || m_lost)
        return false;
    // The stored end is the deadline itself, not the moment the late answer was made.
    endTime = startTime + std::int64_t(ticket.time_limit) * 60;
    notice(365, StandardIcon::Error, QString());
    return true;
}

// ---- clock and end ------------------------------------------------------------------------------

void CControlFormView::OnTimer()
{
    // A tick after the run ended, after a loss, or after the timer was cleared does nothing.
    if (timerId == 0 || m_finished || m_lost)
        return;
    const std::int64_t limit = std::int64_t(ticket.time_limit) * 60;
    // Example: a 30-minute limit (1800 seconds), start 1000 and now 1700 leave 1100 seconds, shown
    // as 00:18:20.
    const std::int64_t remaining = limit - (m_clock.now() - startTime);
    if (remaining < 0) {
        m_timer.stop();
        timerId = 0;
        m_timeOutPending = true;
        // a warning about what was typed holds nothing: it closes and its handler's end ends the run
        if (m_typingWarning)
            m_typingWarning->done(IDOK);
        // When a handler is busy, the time-out is only marked pending. Its Busy exit or
        // checkAnswer then stores the unanswered questions and ends the run.
        if (m_busy > 0)
            return;  // the handler inside its box ends the run when the box closes
        timeOut();
        return;
    }
    clockText = clockFormat(remaining);
    if (auto* clock = control(kClock))
        clock->setProperty("text", clockText);
    // The bar shows elapsed seconds, capped at the limit.
    if (m_progress)
        m_progress->setValue(int(std::min<std::int64_t>(limit - remaining, limit)));
}

void CControlFormView::timeOut()
{
    // A second time-out, or one after a loss, does nothing.
    if (m_finished || m_lost)
        return;
    Busy busy(*this);
    // The unanswered questions are stored as wrong first; a loss met while storing turns this into
    // the loss ending.
    recordUnansweredAsWrong();
    if (m_lost) {
        endForLostStudent();
        return;
    }
    // The end is set to the deadline whatever the clock reads now.
    endTime = startTime + std::int64_t(ticket.time_limit) * 60;
    notice(365, StandardIcon::Error, QString());
    finishTest();
    closeTest();
}

void CControlFormView::OnFinish()
{
    // endTime is kept if an answer or a time-out has already set it.
    if (m_finished)
        return;
    if (endTime == 0)
        endTime = m_clock.now();
    finishTest();
    closeTest();
}

bool CControlFormView::finishOffered() const
{
    // A hidden Finish button (in attestation runs) refuses the command as well as the click.
    QWidget* finish = control(kFinish);
    return finish && !finish->isHidden();
}

bool CControlFormView::OnFinishCommand()
{
    if (!finishOffered() || m_finished)
        return false;
    // Busy is opened here because the command does not come through the button table's wrapper.
    Busy busy(*this);
    OnFinish();
    return true;
}

void CControlFormView::finishTest()
{
    // A run that has already finished stores no second result.
    if (m_finished)
        return;
    // A loss known here or to VEZAdmin stores nothing for the student and goes to the loss ending.
    if (m_lost || VEZAdmin::getInstance().studentLost()) {
        endForLostStudent();
        return;
    }
    // m_finished is set before any box opens, so handlers and ticks reached meanwhile return at
    // once.
    m_finished = true;
    Busy busy(*this);
    m_timer.stop();
    timerId = 0;
    closeHelp();
    if (endTime == 0)
        endTime = m_clock.now();

    // The counters are clamped at zero for the unsigned fields. tkkon is the run's end on the exam
    // clock.
    CKontrDetailRec detail;
    detail.otwetow = std::uint32_t(std::max(0, answerCount));
    detail.oshibok = std::uint32_t(std::max(0, wrongCount));
    detail.kod_ot = std::uint32_t(std::max(0, codeCount));
    detail.help = std::uint32_t(std::max(0, hintCount));
    detail.text = std::uint32_t(std::max(0, textCount));
    detail.use_book = std::uint32_t(std::max(0, bookCount));
    detail.tkkon = endTime;
    if (isControlTicket()) {
        // A predicted grade above 2 is shown. Otherwise a fixed message is shown and the grade is
        // stored as 2.
        if (predictor.grade > 2) {
            CTcxMsgBox box(CMainFrame::instance());
            box.setText(loadLangString(127) + QString::number(predictor.grade));
            box.addButton(IDOK, true, true);
            box.DoModal();
        } else {
            langMessageBox(126, MB_OK);
            predictor.grade = 2;
        }
        detail.ocenka = predictor.grade;
    } else if (runMode == kRunKindAttestation) {
        // questions left unanswered count as wrong in the mark
        const int unanswered = std::max(0, getQuestionCount() - answerCount);
        // Example: 20 questions, 15 answered with 3 wrong, gives calcAutoMark(20, 8). A run with
        // no answers gets 2. Other runs leave ocenka unset here.
        detail.ocenka = answerCount > 0 ? calcAutoMark(std::max(answerCount, getQuestionCount()), wrongCount + unanswered)
                                        : 2;
    }

    VEZAdmin& admin = VEZAdmin::getInstance();
    const auto save = [&admin, &detail] { return admin.saveAssesment(detail); };
    // The result is tried until it is stored, until the student is lost, or until the student
    // gives up in the box.
    for (;;) {
        int rc = examStoreAside(this, kTextSavingResult, save);
        // as for an answer: the server is asked about here, and the result goes out on the new link
        if (rowsNotRead(rc) && dataHooks().checkDbConnection(false))
            rc = examStoreAside(this, kTextSavingResult, save);
        if (rc == 0)
            break;
        if (rc == RC_STUDENT_LOST || m_lost) {
            // nothing more is stored for him: no offer to try again, he is told and the window closes
            endForLostStudent();
            return;
        }
        CTcxMsgBox box(CMainFrame::instance());
        box.setText(loadLangString(2001));
        box.setStandardIcon(StandardIcon::Error);
        box.addButton(IDOK, true, false);
        box.addButton(IDCANCEL, false, true, 562);
        // Cancel leaves without a protocol, and the caller's closeTest then closes the window.
        if (box.DoModal() != IDOK) {
            traceLog(__FILE__, __LINE__, __func__, "the run's result was not saved; the window closes without a protocol");
            return;
        }
    }
    // The protocol opens only after the result has been stored.
    CContrOtchetDlg protocol(runMode, CMainFrame::instance());
    protocol.DoModal();
}

void CControlFormView::onStudentLost()
{
    // A second loss event, or one after the window closed, does nothing.
    if (m_lost || m_closed)
        return;
    m_lost = true;
    // A loss before startTime was set means the student never saw a question.
    m_lostUnshown = startTime == 0;
    m_timer.stop();  // timerId stays: no time-out is read into the stop
    m_timeOutPending = false;
    // With a handler running, only the flags are set here; its Busy exit posts endForLostStudent.
    if (m_busy == 0)
        endForLostStudent();
    // else the outermost handler's end carries it on, once its box is closed
}

void CControlFormView::endForLostStudent()
{
    // The student is told only once, and never after the window has closed.
    if (m_lossTold || m_closed)
        return;
    // All three flags are set before the notice, so ticks and handlers during the box return at
    // once.
    m_lost = true;
    m_lossTold = true;
    m_finished = true;
    m_timer.stop();
    timerId = 0;
    // lost before his first question (during the load): the run was never his, nor its attempt
    if (startTime == 0 || m_lostUnshown)
        VEZAdmin::getInstance().closeAssesmentNotTaken();
    // A loss that came before the first question ran releases the assessment as not taken.
    // Otherwise the attempt stays as it was.
    closeHelp();
    notice(kTextStudentLost, StandardIcon::Error, QString());
    closeTest();
    // the main window ends the session once this window is gone
    if (CMainFrame* frame = CMainFrame::instance()) {
        // The session is ended on a later turn of the event loop, once this window's close has
        // run. The guard drops it if the main window is gone.
        QPointer<CMainFrame> guard(frame);
        QTimer::singleShot(0, frame, [guard] {
            if (guard)
                guard->endLostStudentSession(true);
        });
    }
}

void CControlFormView::closeTest()
{
    if (m_closed)
        return;
    // Only the first call closes the window. Timer, list and callback are each handled exactly
    // once.
    m_closed = true;
    m_timer.stop();
    timerId = 0;
    // The questions are cleared before the callback, so anything it reaches sees an empty run.
    questions.clear();
    if (m_close)
        m_close();
}
