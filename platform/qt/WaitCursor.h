#pragma once

#include <QCursor>
#include <QGuiApplication>

class QWidget;

// The hourglass while a scope does long work; the cursor comes back however the scope ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Hides window before long work on this thread. Nothing reaches the screen until the work gives
// the event loop back, so the windows it covered are painted now, and the busy cursor set before
// goes out with them: the closed window does not stay on the screen while the work runs.
void hideBeforeWork(QWidget& window);
