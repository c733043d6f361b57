#pragma once

// Where a top-level window opens: inside the available area of its screen (the desktop less its
// panels), never larger than that area, centred over the window it belongs to.

class QWidget;

// Sizes and moves window so that its frame lies inside the available area of the screen of over
// (else its own), centred over over's frame (else the area). Before the window is shown its frame
// is taken as the window alone; call again once shown to count the window manager's frame.
void placeInsideScreen(QWidget& window, const QWidget* over);
