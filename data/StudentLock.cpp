#include "data/StudentLock.h"

#include "data/DataCall.h"
#include "data/DataHooks.h"
#include "data/IndexHints.h"

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct HeldLocks {
    std::set<int> ids;
    std::set<int> lost;  // held once, not taken again after a new link
    bool listening = false;
};

HeldLocks& held()
{
    static HeldLocks locks;
    return locks;
}

// How long a new link waits for the lock its killed predecessor still holds.
constexpr int kRetakeWaitSeconds = 5;

// Ends the old link's server thread from a short link of its own, as soon as the waiter (this
// program's new link) is seen waiting for a user lock: the server then hands the lock from the
// ending thread to the waiting one, and another workstation can never find it free in between.
// Ending it first and then asking leaves a round trip in which the lock is free.
void killOnceWaiting(unsigned long oldThread, unsigned long waiter, const std::atomic<bool>& waiting)
{
    mysqlpp::Connection::thread_start();
    try {
        const CDbSettings& s = CDbSettings::getInstance();
        mysqlpp::Connection side(true);
        side.set_option(new mysqlpp::ProtocolOption(MYSQL_PROTOCOL_TCP));
        side.set_option(new mysqlpp::ConnectTimeoutOption(kDbConnectTimeoutSeconds));
        side.connect(s.database.c_str(), s.server.c_str(), s.user.c_str(), s.password.c_str(),
                     static_cast<unsigned>(s.port));
        const std::string seen = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                 std::to_string(waiter) + " AND STATE = 'User lock'";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRetakeWaitSeconds);
        while (waiting && std::chrono::steady_clock::now() < deadline) {
            mysqlpp::StoreQueryResult r = side.query(seen).store();
            if (!r.empty() && r[0][0].conv<long long>(0) > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (waiting)
            side.query("KILL " + std::to_string(oldThread)).execute();
    } catch (const mysqlpp::Exception&) {
        // the waiter's time runs out and the student is dropped, with its error line
    }
    mysqlpp::Connection::thread_end();
}

// One statement of the form "SELECT FN(name[, wait])" answering an integer; 0 for NULL. A wait
// below 0 is left out.
long long lockAnswer(const char* function, const std::string& name, int wait = -1)
{
    mysqlpp::Query q = dbConnection().query();
    q << "SELECT " << function << "(" << mysqlpp::quote << name;
    if (wait >= 0)
        q << ", " << wait;
    q << ")";
    mysqlpp::StoreQueryResult r = q.store();
    if (r.empty() || r[0][0].is_null())
        return 0;
    return r[0][0].conv<long long>(0);
}

// The common step of the three operations: ping (a failed ping calls the connection check and
// answers 0 without a statement), then the statement, guarded.
long long checkedLockAnswer(const char* function, const std::string& name, bool noWait)
{
    if (!dbConnection().ping()) {
        dataHooks().checkDbConnection(false);
        return 0;
    }
    long long answer = 0;
    guardedChecked([&] {
        answer = lockAnswer(function, name, noWait ? 0 : -1);
        return RC_OK;
    });
    return answer;
}

// Takes a held lock again on a new link. The old link's thread keeps the lock until it ends:
// after a close that can be a moment later, after a network cut hours later. A lock held by that
// old thread is ours: the thread is ended and the lock asked for with a wait at once, so that the
// server hands it over as the thread goes and no other workstation finds it free in between.
// Only a lock of another workstation's thread is lost.
bool retakeLock(const std::string& name)
{
    CDbConnection& db = dbConnection();
    if (lockAnswer("GET_LOCK", name, 0) == 1)
        return true;
    const long long holder = lockAnswer("IS_USED_LOCK", name);
    const CDbConnection::LinkId previous = db.previousLink();
    if (holder != 0 && (previous.thread == 0 || static_cast<unsigned long>(holder) != previous.thread))
        return false;
    if (holder == 0)
        return lockAnswer("GET_LOCK", name, kRetakeWaitSeconds) == 1;
    if (!db.mayEndEarlierLink(previous))
        return false;
    // this link waits for the lock first; a link of its own ends the old thread meanwhile
    const unsigned long waiter = db.serverThreadId();
    std::atomic<bool> waiting{true};
    std::thread killer([&] { killOnceWaiting(previous.thread, waiter, waiting); });
    long long answer = 0;
    try {
        answer = lockAnswer("GET_LOCK", name, kRetakeWaitSeconds);
    } catch (...) {
        waiting = false;
        killer.join();
        throw;
    }
    waiting = false;
    killer.join();
    return answer == 1;
}

// After a reconnection take every held lock again, directly on the connection (no ping, no
// connection check, so this cannot recurse).
void retakeHeldLocks()
{
    HeldLocks& h = held();
    std::vector<int> lostNow;
    for (auto it = h.ids.begin(); it != h.ids.end();) {
        bool taken = false;
        try {
            taken = retakeLock(studentLockName(*it));
        } catch (const mysqlpp::Exception& e) {
            logDbError(e);
        }
        if (taken) {
            ++it;
        } else {
            logErrorText("the lock of student " + std::to_string(*it) +
                         " could not be taken again after a reconnection");
            h.lost.insert(*it);
            lostNow.push_back(*it);
            it = h.ids.erase(it);
        }
    }
    for (int id : lostNow)
        dataHooks().studentLockLost(id);
}

void listenForReconnects()
{
    HeldLocks& h = held();
    if (h.listening)
        return;
    dbConnection().addReconnectListener(retakeHeldLocks);
    h.listening = true;
}

}  // namespace

std::string studentLockName(int pupilId)
{
    return CDbSettings::getInstance().database + ":student:" + std::to_string(pupilId);
}

bool heldAcrossServerRestart(int pupilId)
{
    if (pupilId < 1)
        return false;
    long long rows = 1;
    checkedCall([&] {
        // a session row ended (or never heard from) has its end behind the server's now
        mysqlpp::StoreQueryResult r =
            dbConnection()
                .query("SELECT COUNT(*) FROM time_rec" + forceIndex(dbindex::kSessionsOfStudent) +
                       " WHERE is_deleted = 0 AND man_id = " + sqlNumber(pupilId) +
                       " AND tcon > UNIX_TIMESTAMP() AND (SELECT VARIABLE_VALUE FROM "
                       "information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME') < " +
                       sqlNumber(kRestartHoldSeconds))
                .store();
        rows = r.empty() ? 1 : r[0][0].conv<long long>(1);
        return int(RC_OK);
    });
    return rows > 0;
}

bool CStudentLock::lock(const CUserRec& student)
{
    const int id = student.Pupil_ID;
    if (id < 1)
        return false;
    HeldLocks& h = held();
    // server locks count recursively; taking it once keeps one unlock enough
    if (h.ids.count(id))
        return true;
    if (checkedLockAnswer("GET_LOCK", studentLockName(id), true) != 1)
        return false;
    listenForReconnects();
    h.ids.insert(id);
    h.lost.erase(id);
    return true;
}

bool CStudentLock::holds(const CUserRec& student) const
{
    return held().ids.count(student.Pupil_ID) > 0;
}

bool CStudentLock::lost(const CUserRec& student) const
{
    return held().lost.count(student.Pupil_ID) > 0;
}

bool CStudentLock::holdsAny()
{
    return !held().ids.empty();
}

void CStudentLock::unlock(const CUserRec& student)
{
    const int id = student.Pupil_ID;
    if (id < 1)
        return;
    held().ids.erase(id);
    const bool wasLost = held().lost.erase(id) > 0;
    // a lost lock is another workstation's now: nothing of ours to release
    if (!wasLost)
        checkedLockAnswer("RELEASE_LOCK", studentLockName(id), false);
}

bool CStudentLock::isLocked(const CUserRec& student)
{
    const int id = student.Pupil_ID;
    if (id < 1)
        return true;
    return checkedLockAnswer("IS_FREE_LOCK", studentLockName(id), false) == 0;
}

std::vector<bool> CStudentLock::isLocked(const std::vector<CUserRec>& students)
{
    std::vector<bool> locked(students.size(), true);
    std::vector<std::size_t> asked;  // rows with an id; the others stay locked
    for (std::size_t i = 0; i < students.size(); ++i)
        if (students[i].Pupil_ID >= 1)
            asked.push_back(i);
    if (asked.empty())
        return locked;
    if (!dbConnection().ping()) {
        dataHooks().checkDbConnection(false);
        return locked;
    }
    guardedChecked([&] {
        mysqlpp::Query q = dbConnection().query();
        q << "SELECT ";
        for (std::size_t k = 0; k < asked.size(); ++k)
            q << (k ? ", " : "") << "IS_FREE_LOCK(" << mysqlpp::quote << studentLockName(students[asked[k]].Pupil_ID)
              << ")";
        mysqlpp::StoreQueryResult r = q.store();
        if (r.empty() || r.num_fields() != asked.size())
            return RC_DB_ERROR;
        for (std::size_t k = 0; k < asked.size(); ++k)
            locked[asked[k]] = r[0][k].is_null() || r[0][k].conv<long long>(0) == 0;
        return RC_OK;
    });
    return locked;
}
