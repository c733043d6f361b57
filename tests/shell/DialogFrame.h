#pragma once

// A form dialog on the screen: a frame of one size, which the window manager then draws without a
// resize handle along its bottom edge, and every control inside it.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QDialog>
#include <QRect>
#include <QStringList>

#include <string>

// Controls of the dialog itself that lie (partly) outside its client area.
inline std::string controlsOutside(const QDialog& d)
{
    QStringList out;
    for (const QWidget* w : d.findChildren<QWidget*>()) {
        if (w->window() != &d || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRect r(w->mapTo(&d, QPoint(0, 0)), w->size());
        if (!d.rect().contains(r))
            out << QStringLiteral("%1 %2 at %3,%4 %5x%6")
                       .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                       .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return out.join(QStringLiteral("; ")).toStdString();
}

// The dialog shows at one size that fits its contents and holds every control.
inline void expectFixedFrame(const QDialog& d, const QString& name)
{
    const auto text = [](QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };
    EXPECT_EQ(text(d.minimumSize()), text(d.maximumSize())) << name.toStdString() << ": resizable";
    EXPECT_EQ(text(d.size()), text(d.minimumSize())) << name.toStdString();
    EXPECT_EQ(controlsOutside(d), "") << name.toStdString() << " is " << text(d.size());
}
