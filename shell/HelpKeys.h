#pragma once

// The help about the program where it is needed: F1 opens it at the page that tells about the
// window in front, a modal dialog too, and the menu's help command opens it at its start page.

#include <QString>

class QWidget;

// F1 anywhere in the program (but in a help window or an open menu) opens the help about the
// program at the page of the window that has the key, beside that window, which keeps the key.
void installHelpKey();

// The property by which a window that is no dialog, beside the main window, names its page.
inline constexpr char kHelpTopicProperty[] = "helpTopic";

// The page of the help about the program that tells about the window: a dialog's by its layout,
// a message box's, a file dialog's or a progress window's by the window under it, the main
// window's by what it shows now; the start page when none tells more.
QString helpTopicOf(QWidget* window);

// Opens the help about the program at the topic ("page.html"), the start page when it is empty;
// a missing file is said in a box. Without activate the window in front keeps the keyboard.
void showProgramHelp(const QString& topic, bool activate = true);
