#pragma once

// A drag of one tree item onto another with the mouse, as a person makes it: the button pressed on
// the source, the mouse moved over the target in steps, released there.

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

namespace vez::test {

// The cursor the view showed over the target just before the release.
inline Qt::CursorShape dragItemOnto(QTreeWidget& tree, QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    QWidget* viewport = tree.viewport();
    const auto send = [&](QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    QCoreApplication::processEvents();
    tree.scrollToItem(source);
    const QPoint from = tree.visualItemRect(source).center();
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    tree.scrollToItem(target);
    const QPoint to = tree.visualItemRect(target).center();
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    const Qt::CursorShape shown = viewport->cursor().shape();
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    return shown;
}

}  // namespace vez::test
