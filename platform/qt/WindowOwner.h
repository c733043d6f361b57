#pragma once

// Every window the program shows has a real owner for the window manager: the window it belongs
// to, else the main window. A window without one is owned by the toolkit's hidden leader, and the
// window manager may then bury it under the program's other windows while it holds the keyboard.

class QWidget;

namespace owner {

// The window a new dialog or box belongs to: the active window (not the new one itself), else
// the main window (the shown top-level main window that no window owns); null when neither is.
QWidget* ownerFor(const QWidget* window);

// Gives a top-level window that has no parent widget (whose owner the toolkit does not set) the
// owner above, before it is shown. Nothing for a window with a parent: its parent's window owns it.
void giveOwner(QWidget& window);

// The window that owns window: its parent's window, or the owner giveOwner gave it.
QWidget* ownerOf(const QWidget& window);

// After window, which had the keyboard, was hidden: its owner gets the keyboard back (the window
// manager would give it to whatever window it likes, often the main window).
void returnKeyboard(QWidget* owner);

}  // namespace owner
