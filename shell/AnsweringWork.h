#pragma once

// Database work the user waits for without a window to cancel it (a ticket's questions loaded for
// the examination), run so that the program never looks hung: a worker thread borrows the
// connection and does the work while this thread turns the event loop without user input. The
// windows are painted, the clocks tick and the window manager's pings are answered; keys and
// clicks wait until the work is done. The busy cursor shows throughout, and once the work has
// taken a second the main window's status bar tells its progress until it ends.
//
// Never call it from a paint, or from code a paint can reach: it turns the event loop. The work
// must touch no window and nothing the windows' thread uses meanwhile; a data function it calls
// finds the connection as its own (see ConnectionLending.h), and one called meanwhile on this
// thread (a timer's) fails at once.

#include <QString>

#include <cstddef>
#include <functional>

namespace answering {

// Told on the worker how many steps are done.
using Done = std::function<void(std::size_t done)>;
// Runs on the worker; its result is runAnswering's. An exception it throws is thrown again here.
using Work = std::function<int(const Done& done)>;
// The status bar's text for the steps done so far.
using Status = std::function<QString(std::size_t done)>;

int runAnswering(const Work& work, const Status& status);

// Whether such work runs now (the windows' thread is inside its loop).
bool running();

// Tests: the wait before the status bar speaks (a second unless set; negative puts it back).
void setStatusDelayForTests(int milliseconds);

}  // namespace answering
