#pragma once

// The window libraries (bank/, exam/ and the shell's own windows) fill the main frame's openers
// and the document kinds' openers here. The shell cannot call bank/ or exam/, so each library
// registers a setup function before the start-up runs; the start-up runs every registered setup
// once the frame exists and the document kinds are registered, then recomputes the commands.

#include <functional>

class CMainFrame;

using FrameSetup = std::function<void(CMainFrame& frame)>;

// Adds a setup; setups run in the order they were added.
void addFrameSetup(FrameSetup setup);
// Runs every setup for the frame (the start-up; tests that build a frame themselves).
void runFrameSetups(CMainFrame& frame);
// Forgets every setup (tests).
void clearFrameSetups();
