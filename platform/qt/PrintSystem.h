#pragma once

// What the print system says of a printer, asked before a document goes to it (does the queue
// exist, does it take jobs?) and after the document was handed over (was it taken?). Qt's
// printing tells neither: a queue that refuses jobs, or one deleted after the print dialog
// closed, ends the painter without a word. The program asks through this interface; tests put in
// a stand-in that answers as the print system would.

#include <QString>

class QPrinter;

class PrintSystem {
public:
    enum class Verdict {
        Accepted,      // the printer takes jobs (or the document goes to a file)
        Paused,        // the queue took the document, but its printer is stopped: it waits there
        NotAccepting,  // the queue exists but refuses jobs
        NoPrinter,     // no such queue (deleted, or the print system cannot be reached)
    };
    virtual ~PrintSystem() = default;
    // Before a document is started on printer.
    virtual Verdict beforeJob(const QPrinter& printer) = 0;
    // Right after the painter on printer ended: what the print system answered to the document.
    virtual Verdict afterJob(const QPrinter& printer) = 0;
    // The print system's own words on the printer's state (why it is stopped); empty when none.
    virtual QString stateMessage(const QPrinter& printer) = 0;
};

// The program's print system: the real one unless a test set another.
PrintSystem& printSystem();
// Tests: the print system asked from now on (not owned); null goes back to the real one.
void setPrintSystem(PrintSystem* system);
