#pragma once

// The session facade: the one object through which the windows reach the signed-in student's
// session (assessments, tickets, answers, learning runs), with the attestation attempt limit in
// front of beginning a ticket; the instructor's password log-in and log-out; the ticket listing of
// the instructor's ticket lists; and the open parent dialogs, hidden while a window opened from them
// is open. User-interface thread only.
//
// Listeners are told when a session opens or closes and when the instructor's log-in flag changes;
// the status panes and the enabling of commands hang on them.

#include "data/Records.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CAssesment;
class CCard;
class CSession;

// The text that tells the user his student was lost to another workstation.
inline constexpr int kTextStudentLost = 2900;
struct CTimeRec;
struct CObutsRec;

// A modeless dialog that hides while a window opened from it is open. It registers itself when its
// window is initialised and unregisters when destroyed or cancelled. One that is a QObject is also
// held guarded: destroyed without unregistering, it reads as gone.
class IParentDialog {
public:
    virtual void showDialog() = 0;  // show again, refreshing what it shows
    virtual void hideDialog() = 0;

protected:
    ~IParentDialog() = default;
};

// What the instructor's ticket list asks for.
struct CTicketListRequest {
    bool checkMarkMode = false;
    std::int32_t specialityId = 0;
    std::int32_t kitId = 0;
    std::uint8_t simulator = 0;  // 1: simulator tickets
    std::int32_t sortMode = 0;   // the order codes of the ticket listing
    std::vector<CBiletRec> list; // the kit listing's output
};

class VEZAdmin {
public:
    static VEZAdmin& getInstance();
    virtual ~VEZAdmin();
    VEZAdmin(const VEZAdmin&) = delete;
    VEZAdmin& operator=(const VEZAdmin&) = delete;

    // ---- the student's session; each gives 60 without a session unless said otherwise ----
    // Replaces the current session by a new one and starts it; a failed start leaves no session.
    int openSession(int pupilId);
    // Ends the session's row and releases the session whatever the result.
    int closeSession();
    bool hasSession() const { return static_cast<bool>(m_session); }
    // The session's student was lost to another workstation: this program held his lock and
    // could not take it again on a new link. Nothing more is stored for him; the session must end.
    bool studentLost() const;
    std::shared_ptr<CSession> session() const { return m_session; }

    // 60 also when the student is not loaded.
    int getStudentData(CUserRec& out);
    int getSessionInfo(CTimeRec& out);
    int startAssesment(int runKind);
    // The current assessment's run kind; 4 without a session or assessment.
    int getAssesmentMode();
    // 81 when the attestation's attempt limit for the ticket is used up, else 0; 60 also without an
    // assessment.
    int checkAttestAttempts(int ticketId);
    // Begins the ticket in the current assessment, counting the attempt first when the limit
    // applies; 81 (nothing begun or counted) when it is used up. drawn: a card of the ticket with
    // a checked draw kept, which the run takes (as CAssesment::beginCard).
    int beginCard(int ticketId);
    int beginCard(int ticketId, std::unique_ptr<CCard> drawn);
    // Empties the list, then the current assessment's ticket listing.
    int getAvailableCards(int sortMode, bool excludeControl, std::vector<CBiletRec>& out);
    int getCurrentCardInfo(CBiletRec& out);
    // Builds the run's question list of the current ticket and returns it with the texts.
    int loadCurrentQuestionTexts(std::vector<CQuestionRec>& out);
    // The message of the current ticket's validation over the list last built (no new draw);
    // its language text number, 0 when the list is sound. 60 without a ticket. A list checked
    // when it was kept is not checked again: that check decided the start.
    int validateCurrentQuestions(int& message);
    // Draws the current ticket's questions and checks them (message as validateCurrentQuestions);
    // a sound draw is the one the run's loadCurrentQuestionTexts takes next. 10 or 20, with no
    // message, when the draw or its check was not read: the link failed, not the ticket.
    int drawAndCheckCurrentQuestions(int& message);
    int submitAnswer(const CQuestResultRow& row);
    // Tries of the current assessment the server has not taken yet; 0 without one.
    std::size_t pendingAnswers() const;
    // Writes those tries (after the link came back); 0 when none waits, 60 without an assessment.
    int storePendingAnswers();
    int saveAssesment(const CKontrDetailRec& detail);
    int closeAssesment();
    // The run never showed its first question because the server failed it: the assessment is
    // dropped as by closeAssesment and the attempt its ticket's start counted is given back.
    int closeAssesmentNotTaken();
    // The ticket's start failed for the server: the run row it wrote (or may have written) is
    // marked deleted and the attempt it counted is given back; the assessment stays for the next
    // start.
    int abandonCardStart();
    // What abandonCardStart could not do (the server was away) done now: the attempt given back,
    // the run marked deleted; 0 when nothing waits. The next ticket's start, the assessment's end
    // and the session's end do it first.
    int finishDroppedStart();
    int getAssesments(std::vector<CKontrRec>& out);
    int getLastAssesmentInfo(CKontrRec& out);
    int getLastCardInfo(CBiletRec& out);
    int collectLastAnswers(std::vector<CQuestResultRow>& out);
    // The section text (stored) and the document text of a learning run.
    int startLearning(const std::pair<std::string, std::string>& texts);
    int nextLearning(const std::pair<std::string, std::string>& texts);
    int stopLearning();
    int getLearnings(std::vector<CObutsRec>& out);

    // ---- the instructor ----
    // text in Windows-1251, as typed. 0 and logged in when it matches the stored password; 50 when
    // it does not; 30 without a stored password; 10 on a database error. Never logs the text.
    int checkAdminPassword(const std::string& text);
    // Clears the log-in flag (loggedIn of CInstructor); 60 when nobody was logged in.
    int logoutInstructor();
    bool isInstructorLoggedIn() const;
    // The ticket list of the instructor's ticket lists.
    int listTickets(CTicketListRequest& request, std::vector<CBiletRec>& out);

    // ---- parent dialogs ----
    void registerParentDialog(IParentDialog* dialog);  // null is ignored
    // Removes the first entry equal to it.
    void unregisterParentDialog(IParentDialog* dialog);
    void hideParentDialogs();
    void showParentDialogs();
    // Empties the list; no dialog is shown or hidden.
    void clearParentDialogs() { m_parentDialogs.clear(); }
    // The registered dialogs still alive, in registration order.
    std::vector<IParentDialog*> parentDialogs() const;

    // ---- listeners ----
    // StudentLost comes from the event loop, never from inside the data call that found it.
    enum class Event { SessionOpened, SessionClosed, LoginChanged, StudentLost };
    using Listener = std::function<void(Event)>;
    // Returns a token for removeListener. A listener may remove itself while it runs.
    int addListener(Listener listener);
    void removeListener(int token);

    // Tests: no session, nobody logged in, no parent dialogs (listeners stay).
    void resetForTests();

    // The keep-alive's word that this workstation lives: the session's row is kept as heard from
    // while this program holds its student's lock (data/Session.h, heartbeat).
    void heartbeat();

    // The data model's word that a student's lock was lost (its studentLockLost hook): when he is
    // the session's student, his session's row is ended and StudentLost told once the event loop
    // runs again.
    void studentLockLost(int pupilId);

private:
    VEZAdmin();
    void notify(Event event);
    void setLoggedIn(bool loggedIn);
    bool isRegistered(IParentDialog* dialog) const;
    void dropDestroyedParentDialogs();
    CAssesment* currentAssesment() const;
    CAssesment* lastAssesment() const;
    int attemptLimit(int ticketId, bool& applies, int& count, int& limit);

    std::shared_ptr<CSession> m_session;
    int m_attemptCountedFor = 0;  // the ticket whose start counted an attempt, 0 when none
    int m_attemptsBefore = 0;     // its count before that start
    bool m_giveBackLeft = false;  // a dropped start's attempt the server did not take back yet
    std::vector<std::int32_t> m_runsLeft;  // runs ended here that the server did not mark deleted
    int giveBackAttempt();
    struct ParentEntry {
        IParentDialog* dialog;
        QPointer<QObject> window;  // set when the dialog is a QObject
        bool guarded;
        bool alive() const { return !guarded || window; }
    };
    std::vector<ParentEntry> m_parentDialogs;
    struct Entry {
        int token;
        Listener fn;
    };
    std::vector<Entry> m_listeners;
    int m_nextToken = 1;
    bool m_destroying = false;
};

// A stored password that is not an Argon2 hash (a plain text of an old database): it is compared
// byte for byte once and replaced by its hash on success.
bool isPasswordHash(const std::string& stored);
// The hash stored for a password (Argon2id, interactive limits); empty when hashing fails.
std::string hashPassword(const std::string& password);

// Gives the data model the signed-in student (its getStudentData hook); other hooks stay. The
// start-up calls it with the other shell hooks.
void installSessionDataHooks();
