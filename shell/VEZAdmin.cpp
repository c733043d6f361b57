#include "shell/VEZAdmin.h"

#include "data/Assesment.h"
#include "data/Card.h"
#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/Instructor.h"
#include "data/Kit.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/Session.h"
#include "data/SettingsStore.h"
#include "data/Student.h"
#include "data/StudentLock.h"
#include "shell/AnsweringWork.h"

#include <QCoreApplication>
#include <QTimer>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Every stored Argon2 form (argon2id as we write it, argon2i of other tools) is a hash: the
// library's verification reads both, and such a string is never a plain password to compare.
constexpr char kHashPrefix[] = "$argon2";

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The first row of password_rec; 30 when there is none.
int readStoredPassword(std::string& stored)
{
    const std::vector<instructor_password> rows = selectRows<instructor_password>(kInstructorPasswordTable);
    if (rows.empty())
        return RC_NOT_FOUND;
    stored = rows.front().password;
    return RC_OK;
}

bool matchesStored(const std::string& stored, const std::string& text)
{
    if (isPasswordHash(stored)) {
        if (!sodiumReady())
            return false;
        return crypto_pwhash_str_verify(stored.c_str(), text.data(),
                                        static_cast<unsigned long long>(text.size())) == 0;
    }
    return stored == text;
}

// A plain stored password that matched is replaced by its hash. Only the first row counts, and
// the statement names no plain text, so no error message can carry it.
void migrateStoredPassword(const std::string& text)
{
    const std::string hash = hashPassword(text);
    if (hash.empty())
        return;
    guardedChecked([&] {
        execStatement("UPDATE password_rec SET password = " + sqlQuoted(hash) + " LIMIT 1");
        return RC_OK;
    });
}

}  // namespace

bool isPasswordHash(const std::string& stored)
{
    return stored.compare(0, sizeof kHashPrefix - 1, kHashPrefix) == 0;
}

std::string hashPassword(const std::string& password)
{
    if (!sodiumReady())
        return std::string();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), static_cast<unsigned long long>(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::string();
    return std::string(out);
}

VEZAdmin::VEZAdmin() = default;

VEZAdmin::~VEZAdmin()
{
    // at exit the windows behind the listeners are gone already
    m_destroying = true;
    m_listeners.clear();
}

VEZAdmin& VEZAdmin::getInstance()
{
    static VEZAdmin instance;
    return instance;
}

// ---- session ----

int VEZAdmin::openSession(int pupilId)
{
    const bool had = static_cast<bool>(m_session);
    // what the old session left undone is done while its student is known; the rest is his, not
    // the new one's
    if (had)
        finishDroppedStart();
    m_attemptCountedFor = 0;
    m_giveBackLeft = false;
    // the old session is replaced without closing its row
    m_session = std::make_shared<CSession>();
    const int rc = m_session->start(pupilId);
    if (rc != RC_OK)
        m_session.reset();
    if (m_session)
        notify(Event::SessionOpened);
    else if (had)
        notify(Event::SessionClosed);
    return rc;
}

int VEZAdmin::closeSession()
{
    if (!m_session)
        return RC_NOT_LOADED;
    finishDroppedStart();
    m_giveBackLeft = false;
    const int rc = m_session->endSession();
    m_session.reset();
    notify(Event::SessionClosed);
    return rc;
}

bool VEZAdmin::studentLost() const
{
    const CStudent* student = m_session ? m_session->getStudent() : nullptr;
    if (!student || student->getId() < 1)
        return false;
    CUserRec who;
    who.Pupil_ID = student->getId();
    return CStudentLock().lost(who);
}

void VEZAdmin::heartbeat()
{
    const CStudent* student = m_session ? m_session->getStudent() : nullptr;
    if (!student)
        return;
    CUserRec who;
    who.Pupil_ID = student->getId();
    if (CStudentLock().holds(who))
        m_session->heartbeat();
}

void VEZAdmin::studentLockLost(int pupilId)
{
    const CStudent* student = m_session ? m_session->getStudent() : nullptr;
    if (!student || student->getId() != pupilId)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // the data call that found it is still running: its windows hear it when it is over
    // (and work aside that holds the connection ends first: then at once)
    QTimer::singleShot(0, app, [] {
        answering::whenIdle([] {
            VEZAdmin& admin = VEZAdmin::getInstance();
            if (!admin.m_session || !admin.studentLost())
                return;
            // his session ends now, in the database: the other workstation's session is the open
            // one, whenever this workstation's user reads the word and closes the windows
            admin.m_session->endSession();
            admin.notify(Event::StudentLost);
        });
    });
}

int VEZAdmin::getStudentData(CUserRec& out)
{
    const CStudent* student = m_session ? m_session->getStudent() : nullptr;
    if (!student || student->getId() < 1)
        return RC_NOT_LOADED;
    return student->getData(out);
}

int VEZAdmin::getSessionInfo(CTimeRec& out)
{
    return m_session ? m_session->getInfo(out) : RC_NOT_LOADED;
}

int VEZAdmin::startAssesment(int runKind)
{
    finishDroppedStart();
    return m_session ? m_session->startAssesment(runKind) : RC_NOT_LOADED;
}

CAssesment* VEZAdmin::currentAssesment() const
{
    return m_session ? m_session->getAssesment().get() : nullptr;
}

CAssesment* VEZAdmin::lastAssesment() const
{
    return m_session ? m_session->getLastAssesment().get() : nullptr;
}

int VEZAdmin::getAssesmentMode()
{
    const CAssesment* a = currentAssesment();
    return a ? a->getMode() : kRunKindNone;
}

// The attestation's attempt limit for the ticket: whether it applies, and then the student's
// count so far and the limit.
int VEZAdmin::attemptLimit(int ticketId, bool& applies, int& count, int& limit)
{
    applies = false;
    const CAssesment* a = currentAssesment();
    if (!a)
        return RC_NOT_LOADED;
    if (a->getMode() != kRunKindAttestation || !getKeyBool("is_attest_lim"))
        return RC_OK;
    applies = true;
    CUserRec student;
    getStudentData(student);
    count = CSession::getAttemptCount(ticketId, student.Pupil_ID);
    limit = getKeyInt("attest_attempts");
    return RC_OK;
}

int VEZAdmin::checkAttestAttempts(int ticketId)
{
    bool applies = false;
    int count = 0, limit = 0;
    if (const int rc = attemptLimit(ticketId, applies, count, limit); rc != RC_OK)
        return rc;
    return applies && count >= limit ? RC_ATTEMPTS_EXHAUSTED : RC_OK;
}

int VEZAdmin::beginCard(int ticketId)
{
    return beginCard(ticketId, nullptr);
}

int VEZAdmin::beginCard(int ticketId, std::unique_ptr<CCard> drawn)
{
    // a start the server failed before is undone first: its attempt never counts with this one
    if (const int rc = finishDroppedStart(); rc != RC_OK)
        return rc;
    bool applies = false;
    int count = 0, limit = 0;
    if (const int rc = attemptLimit(ticketId, applies, count, limit); rc != RC_OK)
        return rc;
    m_attemptCountedFor = applies ? ticketId : 0;
    m_attemptsBefore = count;
    if (applies) {
        if (count >= limit) {
            m_attemptCountedFor = 0;
            return RC_ATTEMPTS_EXHAUSTED;
        }
        // counted before the ticket opens: an attempt whose ticket fails to open still counts
        CUserRec student;
        getStudentData(student);
        // a write the link failed may have been stored all the same: given back, it is looked at
        if (const int rc = CSession::setAttemptCount(ticketId, student.Pupil_ID, count + 1); rc != RC_OK)
            return rc;
    }
    return currentAssesment()->beginCard(ticketId, std::move(drawn));
}

int VEZAdmin::getAvailableCards(int sortMode, bool excludeControl, std::vector<CBiletRec>& out)
{
    out.clear();
    CAssesment* a = currentAssesment();
    return a ? a->getAvailableCards(sortMode, excludeControl, out) : RC_NOT_LOADED;
}

int VEZAdmin::getCurrentCardInfo(CBiletRec& out)
{
    const CCard* card = m_session ? m_session->getCurrentCard() : nullptr;
    return card ? card->getInfo(out) : RC_NOT_LOADED;
}

int VEZAdmin::loadCurrentQuestionTexts(std::vector<CQuestionRec>& out)
{
    CCard* card = m_session ? m_session->getCurrentCard() : nullptr;
    return card ? card->loadQuestionTexts(out) : RC_NOT_LOADED;
}

int VEZAdmin::validateCurrentQuestions(int& message)
{
    message = 0;
    const CCard* card = m_session ? m_session->getCurrentCard() : nullptr;
    if (!card)
        return RC_NOT_LOADED;
    if (!card->givenListChecked())
        message = card->validate();
    return RC_OK;
}

int VEZAdmin::drawAndCheckCurrentQuestions(int& message)
{
    message = 0;
    CCard* card = m_session ? m_session->getCurrentCard() : nullptr;
    if (!card)
        return RC_NOT_LOADED;
    // a draw the link cut short is no ticket short of questions
    if (const int rc = card->buildQuestionList(); rc == RC_DB_ERROR || rc == RC_NO_CONNECTION)
        return rc;
    bool unread = false;
    message = card->validate(&unread);
    if (unread) {
        message = 0;
        return RC_DB_ERROR;
    }
    if (message == 0)
        card->keepQuestionList();
    return RC_OK;
}

std::size_t VEZAdmin::pendingAnswers() const
{
    const CAssesment* a = currentAssesment();
    return a ? a->pendingAnswers() : 0;
}

int VEZAdmin::storePendingAnswers()
{
    CAssesment* a = currentAssesment();
    return a ? a->storePending() : RC_NOT_LOADED;
}

int VEZAdmin::submitAnswer(const CQuestResultRow& row)
{
    CAssesment* a = currentAssesment();
    return a ? a->submitAnswer(row) : RC_NOT_LOADED;
}

int VEZAdmin::saveAssesment(const CKontrDetailRec& detail)
{
    return m_session ? m_session->saveAssesment(detail) : RC_NOT_LOADED;
}

int VEZAdmin::closeAssesment()
{
    finishDroppedStart();
    if (!m_session)
        return RC_NOT_LOADED;
    const CAssesment* a = currentAssesment();
    const std::int32_t run = a ? a->getId() : 0;
    const int rc = m_session->closeAssesment();
    // a run the server did not mark deleted is marked at the next chance, never left as taken
    if (run > 0 && (rc == RC_DB_ERROR || rc == RC_NO_CONNECTION))
        m_runsLeft.push_back(run);
    return rc;
}

int VEZAdmin::giveBackAttempt()
{
    const int ticket = m_attemptCountedFor;
    CUserRec student;
    if (ticket < 1 || getStudentData(student) != RC_OK) {
        m_attemptCountedFor = 0;
        m_giveBackLeft = false;
        return RC_OK;
    }
    // the table as it is now, not a read scope's copy: the start's write may have been stored
    // though its answer was lost, or not at all; another workstation may have counted since
    int rc = loadKeyValues();
    if (rc == RC_OK) {
        const int count = CSession::getAttemptCount(ticket, student.Pupil_ID);
        if (count > m_attemptsBefore)
            rc = CSession::setAttemptCount(ticket, student.Pupil_ID, count - 1);
    }
    // one the server did not take is given back at the next chance (the next start first)
    m_giveBackLeft = rc != RC_OK;
    if (rc == RC_OK)
        m_attemptCountedFor = 0;
    return rc;
}

int VEZAdmin::closeAssesmentNotTaken()
{
    // given back by the assessment's end, with what a dropped start left
    m_giveBackLeft = m_attemptCountedFor > 0;
    return closeAssesment();
}

int VEZAdmin::abandonCardStart()
{
    const int attempt = giveBackAttempt();
    CAssesment* a = currentAssesment();
    const int run = a ? a->dropBegunRun() : RC_NOT_LOADED;
    return attempt != RC_OK ? attempt : run;
}

int VEZAdmin::finishDroppedStart()
{
    int rc = m_giveBackLeft ? giveBackAttempt() : RC_OK;
    while (!m_runsLeft.empty() && rc == RC_OK) {
        rc = CAssesment::markDeleted(m_runsLeft.back());
        if (rc == RC_OK)
            m_runsLeft.pop_back();
    }
    CAssesment* a = currentAssesment();
    const int run = a ? a->dropLeftRun() : RC_OK;
    return rc != RC_OK ? rc : run;
}

int VEZAdmin::getAssesments(std::vector<CKontrRec>& out)
{
    return m_session ? m_session->getAssesments(out) : RC_NOT_LOADED;
}

int VEZAdmin::getLastAssesmentInfo(CKontrRec& out)
{
    const CAssesment* a = lastAssesment();
    return a ? a->getInfo(out) : RC_NOT_LOADED;
}

int VEZAdmin::getLastCardInfo(CBiletRec& out)
{
    const CAssesment* a = lastAssesment();
    const CCard* card = a ? a->getCard() : nullptr;
    return card ? card->getInfo(out) : RC_NOT_LOADED;
}

int VEZAdmin::collectLastAnswers(std::vector<CQuestResultRow>& out)
{
    const CAssesment* a = lastAssesment();
    const CCard* card = a ? a->getCard() : nullptr;
    return card ? card->collectAnswers(out) : RC_NOT_LOADED;
}

int VEZAdmin::startLearning(const std::pair<std::string, std::string>& texts)
{
    return m_session ? m_session->startLearning(texts) : RC_NOT_LOADED;
}

int VEZAdmin::nextLearning(const std::pair<std::string, std::string>& texts)
{
    return m_session ? m_session->nextLearning(texts) : RC_NOT_LOADED;
}

int VEZAdmin::stopLearning()
{
    return m_session ? m_session->stopLearning() : RC_NOT_LOADED;
}

int VEZAdmin::getLearnings(std::vector<CObutsRec>& out)
{
    return m_session ? m_session->getLearnings(out) : RC_NOT_LOADED;
}

// ---- instructor ----

int VEZAdmin::checkAdminPassword(const std::string& text)
{
    return checkedCall([&]() -> int {
        std::string stored;
        if (int rc = readStoredPassword(stored); rc != RC_OK)
            return rc;
        const bool plain = !isPasswordHash(stored);
        if (!matchesStored(stored, text))
            return RC_BAD_ARG;
        if (plain)
            migrateStoredPassword(text);
        setLoggedIn(true);
        return RC_OK;
    });
}

int VEZAdmin::logoutInstructor()
{
    if (!isInstructorLoggedIn())
        return RC_NOT_LOADED;
    setLoggedIn(false);
    return RC_OK;
}

bool VEZAdmin::isInstructorLoggedIn() const
{
    return CInstructor::getInstance().loggedIn;
}

void VEZAdmin::setLoggedIn(bool loggedIn)
{
    bool& flag = CInstructor::getInstance().loggedIn;
    if (flag == loggedIn)
        return;
    flag = loggedIn;
    notify(Event::LoginChanged);
}

int VEZAdmin::listTickets(CTicketListRequest& request, std::vector<CBiletRec>& out)
{
    int flags = request.simulator == 1 ? kListSimulator : 0;
    if (isInstructorLoggedIn())
        flags |= kListInstructor;
    if (request.kitId < 1)
        return loadBilets(request.specialityId, flags, request.sortMode, out);

    CCardSet kit;
    kit.load(request.kitId);
    if (request.checkMarkMode) {
        const int rc = loadBilets(request.specialityId, flags, request.sortMode, out);
        if (rc == RC_OK) {
            CKitRec info;
            kit.getInfo(info);
            for (CBiletRec& r : out)
                if (std::find(info.ticketIds.begin(), info.ticketIds.end(), r.id) != info.ticketIds.end())
                    r.flag = true;
        }
        return rc;
    }
    // a request used again starts from an empty listing
    request.list.clear();
    const int rc = kit.listCards(request.specialityId, request.simulator == 1, request.sortMode, request.list);
    out = request.list;
    return rc;
}

// ---- parent dialogs ----

void VEZAdmin::registerParentDialog(IParentDialog* dialog)
{
    if (!dialog)
        return;
    dropDestroyedParentDialogs();
    QObject* window = dynamic_cast<QObject*>(dialog);
    m_parentDialogs.push_back({dialog, window, window != nullptr});
}

void VEZAdmin::unregisterParentDialog(IParentDialog* dialog)
{
    dropDestroyedParentDialogs();
    const auto it = std::find_if(m_parentDialogs.begin(), m_parentDialogs.end(),
                                 [dialog](const ParentEntry& e) { return e.dialog == dialog; });
    if (it != m_parentDialogs.end())
        m_parentDialogs.erase(it);
}

std::vector<IParentDialog*> VEZAdmin::parentDialogs() const
{
    std::vector<IParentDialog*> out;
    for (const ParentEntry& e : m_parentDialogs)
        if (e.alive())
            out.push_back(e.dialog);
    return out;
}

bool VEZAdmin::isRegistered(IParentDialog* dialog) const
{
    return std::any_of(m_parentDialogs.begin(), m_parentDialogs.end(),
                       [dialog](const ParentEntry& e) { return e.dialog == dialog && e.alive(); });
}

void VEZAdmin::dropDestroyedParentDialogs()
{
    m_parentDialogs.erase(std::remove_if(m_parentDialogs.begin(), m_parentDialogs.end(),
                                         [](const ParentEntry& e) { return !e.alive(); }),
                          m_parentDialogs.end());
}

void VEZAdmin::hideParentDialogs()
{
    // a dialog may unregister itself (or another) while it hides, or be destroyed
    dropDestroyedParentDialogs();
    const auto copy = parentDialogs();
    for (IParentDialog* d : copy)
        if (isRegistered(d))
            d->hideDialog();
}

void VEZAdmin::showParentDialogs()
{
    dropDestroyedParentDialogs();
    const auto copy = parentDialogs();
    for (IParentDialog* d : copy)
        if (isRegistered(d))
            d->showDialog();
}

// ---- listeners ----

int VEZAdmin::addListener(Listener listener)
{
    const int token = m_nextToken++;
    m_listeners.push_back({token, std::move(listener)});
    return token;
}

void VEZAdmin::removeListener(int token)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [token](const Entry& e) { return e.token == token; }),
                      m_listeners.end());
}

void VEZAdmin::notify(Event event)
{
    if (m_destroying)
        return;
    const auto copy = m_listeners;
    for (const Entry& e : copy)
        if (e.fn)
            e.fn(event);
}

void VEZAdmin::resetForTests()
{
    m_session.reset();
    m_attemptCountedFor = 0;
    m_giveBackLeft = false;
    CInstructor::getInstance().loggedIn = false;
    m_parentDialogs.clear();
}

void installSessionDataHooks()
{
    DataHooks h = dataHooks();
    h.getStudentData = [](CUserRec& out) { return VEZAdmin::getInstance().getStudentData(out); };
    h.studentLockLost = [](int pupilId) { VEZAdmin::getInstance().studentLockLost(pupilId); };
    installDataHooks(h);
}
