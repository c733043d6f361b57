#pragma once

// Every popup menu the program tracks at the pointer runs through trackPopupMenu(). The program
// shows it for real; a test queues one answer per popup: a function that looks at the menu (which
// entries are greyed, which are there) and gives the command id chosen, 0 for none. A popup with
// nothing queued while the modal seam takes answers fails the test and chooses nothing; answers left
// over fail it at its end (the test support checks both seams).

#include <QPoint>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

namespace popupmenu {

// Shows the menu at the global point until the user chooses or dismisses it. The chosen action's
// command id (its data), 0 when nothing was chosen.
int trackPopupMenu(QMenu& menu, const QPoint& global);

using Answer = std::function<int(QMenu& menu)>;

// ---- test side --------------------------------------------------------------------------------
void queueAnswer(Answer answer);
// Chooses the command without looking at the menu.
void queueCommand(int id);
int queuedAnswers();
// Describes the answers never used; the queue is empty afterwards.
QStringList takeUnusedAnswers();

// The menu's entry for command id (the action's data), searched through its submenus; null when
// there is none.
QAction* findCommand(QMenu& menu, int id);

}  // namespace popupmenu
