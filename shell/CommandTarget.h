#pragma once

// A document window that serves commands of its own. While it is the main window's current
// document window, a command the main frame has no entry for (a command event sent to the main
// window, or runCommand) goes to it, as commands go from a frame to its active child.

class ICommandTarget {
public:
    // False when the window does not serve id; otherwise enabled says whether it runs now.
    virtual bool commandState(int id, bool& enabled) = 0;
    // Runs id; false when the window does not serve it or it is disabled now.
    virtual bool onCommand(int id) = 0;
    // The menu the main window shows while this window is in front (its kind's resource); 0
    // keeps the main menu.
    virtual int menuResource() const { return 0; }

protected:
    ~ICommandTarget() = default;
};
