#pragma once

// Where a top-level window's frame lies on the screen. A widget keeps the frame it read when its
// window last moved; a window manager that announces its frame only after the window took its
// place (a busy machine) leaves the widget believing in no frame until the window moves again,
// and a window placed beside it would land over its title or its bottom row. The frame the window
// manager announces on the window is read each time.

class QPoint;
class QRect;
class QWidget;

namespace winframe {

// The frame of window's top-level window on the screen, as the window manager has it once shown;
// before that, the toolkit's guess.
QRect frameOnScreen(const QWidget& window);

// Moves the top-level window so that its frame's top-left corner is at.
void moveFrameTo(QWidget& window, const QPoint& at);

}  // namespace winframe
