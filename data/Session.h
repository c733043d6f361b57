#pragma once

// A signed-in student's session. For now only the per-day attempt counters of attestations,
// kept in the settings store under "<Pupil_ID>:<ticket id>".

class CSession {
public:
    // The student's attempts on the ticket since the counters were last reset; creates the
    // counter with "0" when there is none.
    static int getAttemptCount(int ticketId, int pupilId);
    // Stores the count; 0, or 10 on a database error.
    static int setAttemptCount(int ticketId, int pupilId, int count);
};
