#include "shell/ScreenPlace.h"

#include "platform/qt/WindowFrame.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void placeInsideScreen(QWidget& window, const QWidget* over)
{
    const QScreen* screen = over ? over->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // the window manager's frame around the window, known once it is shown
    const QSize frame = window.isVisible() ? winframe::frameOnScreen(window).size() - window.size() : QSize(0, 0);
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room).expandedTo(window.minimumSize().boundedTo(room)));
    const QSize outer = window.size() + frame;
    const QPoint centre = over ? winframe::frameOnScreen(*over).center() : area.center();
    // a window that cannot shrink to the area (its least size is larger) keeps its title and its
    // left edge on the screen
    const int x = std::max(area.left(), std::min(centre.x() - outer.width() / 2, area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(centre.y() - outer.height() / 2, area.bottom() + 1 - outer.height()));
    winframe::moveFrameTo(window, QPoint(x, y));
}
