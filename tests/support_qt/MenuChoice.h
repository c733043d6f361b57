#pragma once

// Chooses an entry of a window's menu bar as the user does: the menu holding the command opens and
// Enter is pressed on its entry (offscreen too).

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace vez::test {

// False when no menu of the bar offers the command (its action's data) enabled.
inline bool chooseFromMenu(QMainWindow& window, int command)
{
    for (QAction* top : window.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu || !top->isVisible())
            continue;
        emit menu->aboutToShow();  // the entries' states as the opening menu sets them
        for (QAction* entry : menu->actions()) {
            if (entry->menu() || entry->data().toInt() != command)
                continue;
            if (!entry->isEnabled() || !entry->isVisible())
                return false;
            menu->popup(window.mapToGlobal(QPoint(10, 10)));
            menu->setActiveAction(entry);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
            if (menu->isVisible())
                menu->close();
            return true;
        }
    }
    return false;
}

}  // namespace vez::test
