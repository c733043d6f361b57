#pragma once

// Chooses an entry of a window's menu bar as the user does: the menu holding the command opens
// from its title (a submenu from its entry), and Enter is pressed on the entry. Works offscreen and
// on a main window that is not shown.

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QContextMenuEvent>
#include <QTreeWidget>
#include <QTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <utility>
#include <vector>

namespace vez::test {

// The entries from one of actions' menus down to the command's entry (submenu entries between);
// empty when no menu holds it.
inline bool menuPathTo(const QList<QAction*>& actions, int command, std::vector<QAction*>& path)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        path.push_back(a);
        if (QMenu* sub = a->menu()) {
            if (menuPathTo(sub->actions(), command, path))
                return true;
        } else if (path.size() > 1 && a->data().toInt() == command) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

// The menu that holds the command and its entry; nulls when none of actions' menus does.
inline std::pair<QMenu*, QAction*> menuHolding(const QList<QAction*>& actions, int command)
{
    std::vector<QAction*> path;
    if (!menuPathTo(actions, command, path))
        return {nullptr, nullptr};
    return {path[path.size() - 2]->menu(), path.back()};
}

// False when no menu of the bar offers the command visible and enabled (nothing runs then, and
// every menu opened on the way is closed again).
inline bool chooseFromMenu(QMainWindow& window, int command)
{
    std::vector<QAction*> path;
    if (!menuPathTo(window.menuBar()->actions(), command, path) || !path.front()->isVisible())
        return false;
    auto closeAll = [] {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    };
    auto press = [](QMenu* menu, QAction* entry) {
        menu->setActiveAction(entry);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    };
    // opening brings the entries' states up to date, as a click on the title does
    QMenu* menu = path.front()->menu();
    menu->popup(window.mapToGlobal(QPoint(10, 10)));
    for (size_t i = 1; i < path.size(); ++i) {
        QAction* step = path[i];
        if (!step->isVisible() || !step->isEnabled()) {
            closeAll();
            return false;
        }
        if (QMenu* sub = step->menu()) {
            press(menu, step);
            if (!sub->isVisible())
                sub->popup(menu->mapToGlobal(menu->actionGeometry(step).topRight()));
            menu = sub;
            continue;
        }
        press(menu, step);
    }
    // the chosen entry closes its menus; whatever the command opened stays
    for (QAction* step : path)
        if (QMenu* m = step->menu(); m && m->isVisible())
            m->close();
    return true;
}

// A right click on the item, then a click on the menu's entry for command; false when no menu
// came up or it had no such entry (the menu is then closed).
inline bool chooseFromContextMenu(QTreeWidget& tree, QTreeWidgetItem* item, int command)
{
    bool chosen = false;
    QTimer timer;  // fires inside the menu's own loop
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == command && a->isEnabled()) {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                return;
            }
        menu->close();
    });
    timer.start(0);
    const QPoint at = tree.visualItemRect(item).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &event);
    return chosen;
}

}  // namespace vez::test
