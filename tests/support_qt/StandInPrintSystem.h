#pragma once

// A print system with one queue that answers as the real one does: a queue that refuses jobs, or
// is gone, refuses a document before it starts and as it is handed over; a paused printer (its
// queue disabled) takes the document, which waits, and tells its state message. Put in for its
// lifetime.

#include "platform/qt/PrintSystem.h"

class StandInPrintSystem : public PrintSystem {
public:
    bool exists = true;
    bool accepting = true;
    bool paused = false;
    QString message;  // the printer's state message
    int taken = 0;    // documents the queue took

    StandInPrintSystem() { setPrintSystem(this); }
    ~StandInPrintSystem() override { setPrintSystem(nullptr); }
    StandInPrintSystem(const StandInPrintSystem&) = delete;
    StandInPrintSystem& operator=(const StandInPrintSystem&) = delete;

    Verdict beforeJob(const QPrinter&) override { return verdict(); }
    Verdict afterJob(const QPrinter&) override
    {
        const Verdict v = verdict();
        if (v == Verdict::Accepted)
            ++taken;
        return v == Verdict::Accepted && paused ? Verdict::Paused : v;
    }
    QString stateMessage(const QPrinter&) override { return message; }

private:
    Verdict verdict() const
    {
        if (!exists)
            return Verdict::NoPrinter;
        return accepting ? Verdict::Accepted : Verdict::NotAccepting;
    }
};
