#pragma once

// The instructor's side of the model: one process-wide object.

class CInstructor {
public:
    // The single instance, made on first use.
    static CInstructor& getInstance()
    {
        static CInstructor instance;
        return instance;
    }

    CInstructor(const CInstructor&) = delete;
    CInstructor& operator=(const CInstructor&) = delete;

    // True while the instructor is logged in; set and cleared only by the session facade's
    // password log-in and log-out. False at every start.
    bool loggedIn = false;

private:
    CInstructor() = default;
};
