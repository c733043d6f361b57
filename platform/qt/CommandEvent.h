#pragma once

// A command (a menu or toolbar command id) sent to a window as an event, the way a command message
// reaches a frame. Posted ones arrive after the current event has been handled.

#include <QEvent>
#include <QPointer>

class QObject;

class CommandEvent : public QEvent {
public:
    CommandEvent(int id, QObject* source);
    static QEvent::Type eventType();

    int id() const { return m_id; }
    // The window that sent it (may be gone by now).
    QObject* source() const { return m_source.data(); }

private:
    int m_id;
    QPointer<QObject> m_source;
};

// Queues the command for target.
void postCommand(QObject* target, int id, QObject* source = nullptr);
