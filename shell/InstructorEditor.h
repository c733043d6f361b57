#pragma once

// A document window in which the instructor edits the bank (the question editor, the ticket
// editor). Editing is the instructor's: when he logs out, each such window runs its closing rule
// (save, don't save, or stay) and closes before the log-out takes effect.

class IInstructorEditor {
public:
    // Runs the window's closing rule and closes it; false when the window stays (the instructor
    // cancelled), which cancels the log-out.
    virtual bool closeForLogOut() = 0;

protected:
    ~IInstructorEditor() = default;
};
