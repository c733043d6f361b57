#pragma once

// A command chosen the way a user chooses it from a window's menu bar: the entry must sit in one
// of the bar's menus (or their submenus), and be visible and enabled when its menu opens.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

namespace menubar {

inline QAction* findEntry(QMenu& menu, int id)
{
    emit menu.aboutToShow();
    for (QAction* a : menu.actions()) {
        if (QMenu* sub = a->menu()) {
            if (QAction* found = findEntry(*sub, id))
                return found;
        } else if (!a->isSeparator() && a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

// The entry of command id on the window's menu bar; null when the bar has none.
inline QAction* entry(QMainWindow& window, int id)
{
    for (QAction* top : window.menuBar()->actions())
        if (QMenu* menu = top->menu())
            if (QAction* a = findEntry(*menu, id))
                return a;
    return nullptr;
}

// Chooses the entry; false when it is missing, hidden or disabled (nothing runs then).
inline bool choose(QMainWindow& window, int id)
{
    QAction* a = entry(window, id);
    if (!a || !a->isVisible() || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

}  // namespace menubar
