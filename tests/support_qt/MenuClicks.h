#pragma once

// Reaching a command as the user does: a click on the menu bar's title, then on the entries down to
// the command (through submenus). The window must be shown.

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <vector>

namespace menuclicks {

// The path of actions from a menu down to the command's entry; empty when it is not there.
inline bool pathTo(QMenu* menu, int id, std::vector<QAction*>& path)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        path.push_back(a);
        if (!a->menu() && a->data().toInt() == id)
            return true;
        if (a->menu() && pathTo(a->menu(), id, path))
            return true;
        path.pop_back();
    }
    return false;
}

// Clicks the menu bar's title and the entries down to the command. False when the command has no
// enabled entry (every opened menu is closed then).
inline bool clickMenuBarCommand(QMainWindow& window, int id)
{
    QMenuBar* bar = window.menuBar();
    for (QAction* title : bar->actions()) {
        if (!title->menu())
            continue;
        std::vector<QAction*> path;
        if (!pathTo(title->menu(), id, path))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
        QMenu* menu = title->menu();
        for (QAction* step : path) {
            if (!menu->isVisible() || !step->isEnabled()) {
                while (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                return false;
            }
            const QPoint at = menu->actionGeometry(step).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
            if (step->menu()) {
                menu = step->menu();
                QTest::qWait(1);
            }
        }
        return true;
    }
    return false;
}

}  // namespace menuclicks
