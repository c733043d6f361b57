#pragma once

// What the examination window shares with the application and the main frame: whether an
// examination frame exists (F4 is then swallowed, so Ctrl+F4 cannot close it), and the feedback
// mode the window reads from the main frame.

class QEvent;

// The examination frame sets it when it is created and clears it when it is destroyed.
void setExamFrameExists(bool exists);
bool examFrameExists();

// True for a key press of F4 (with any modifiers) while an examination frame exists, and for the
// shortcut probe of that press: the application's filter accepts the probe, so no shortcut
// (Ctrl+F4 closing a document window) runs, and then swallows the press.
bool isF4KeyDuringExam(const QEvent* event);

// The main frame's copy of attest_mode (0 no feedback, 1 right/wrong notice, 2 the right answer
// after a wrong one); 0 while no main frame exists.
int attestMode();
