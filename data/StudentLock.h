#pragma once

// Per-student named locks of the database server: they keep one student from being signed in at
// two workstations at once. A lock lives with the connection that took it; the locks this program
// holds are taken again whenever its connection is re-established.

#include "data/Records.h"

#include <string>
#include <vector>

// No data of its own: the locks held are kept process-wide, so any instance may release what
// another took.
class CStudentLock {
public:
    // Takes the student's lock without waiting. True when this program holds it afterwards (also
    // when it held it already); false when another workstation holds it, for an id below 1, and
    // when the server cannot be reached.
    bool lock(const CUserRec& student);
    // True when this program holds the student's lock (no statement).
    bool holds(const CUserRec& student) const;
    // True when this program held the student's lock and could not take it again on a new link:
    // another workstation has him now, and nothing more may be stored for him here. Cleared by
    // lock() and unlock(). No statement.
    bool lost(const CUserRec& student) const;
    // True while this program holds any student's lock (no statement).
    static bool holdsAny();
    // Releases the student's lock; nothing for an id below 1.
    void unlock(const CUserRec& student);
    // True when the lock is not free (whoever holds it), for an id below 1, and on any failure.
    bool isLocked(const CUserRec& student);
    // The same for every student of a list, in one statement: locked[i] answers for students[i].
    // All true on a failure.
    std::vector<bool> isLocked(const std::vector<CUserRec>& students);
};

// Seconds after a start of the server during which a student whose session was open before it
// is kept for his workstation: the locks died with the server, and each living workstation takes
// its students' locks back within seconds of the server's return (shell/DbReconnect.h).
inline constexpr int kRestartHoldSeconds = 60;

// True while the server is within kRestartHoldSeconds of its start and the student has a session
// row that was open before (its provisional end lies ahead, Session.h): no other workstation may
// sign him in yet. Also true when it cannot be read (the sign-in then refuses, as for a lock).
bool heldAcrossServerRestart(int pupilId);

// The server-wide name of a student's lock: the connection's database and the id only, so that
// no personal data is visible server-wide and a renamed student still releases his lock.
std::string studentLockName(int pupilId);
