#pragma once

// Builds a dialog from its layout (a Designer .ui file): Qt's widgets as usual, our own control
// classes by their class name from a registry, and the layout's top widget becomes the dialog
// itself, so a dialog class of ours owns what its template holds.

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

using ControlFactory = std::function<QWidget*(QWidget* parent)>;

// Makes a class name of a layout create our control (later registrations replace earlier ones).
void registerControlClass(const QString& className, ControlFactory factory);
bool isControlClassRegistered(const QString& className);

// Fills into (a dialog or any widget) with the layout; false, with the reason, when it cannot.
bool loadLayoutInto(QWidget& into, const QByteArray& ui, QString* error = nullptr);

// The control named c<id> below parent; null when there is none.
QWidget* findControl(const QWidget& parent, int id);
