/*
 * Wraps a command id and its source in a custom event type, registered once, and queues it for a
 * target; a null target posts nothing.
 */
#include "platform/qt/CommandEvent.h"

#include <QCoreApplication>

CommandEvent::CommandEvent(int id, QObject* source) : QEvent(eventType()), m_id(id), m_source(source) {}

QEvent::Type CommandEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void postCommand(QObject* target, int id, QObject* source)
{
    if (target)
        QCoreApplication::postEvent(target, new CommandEvent(id, source));
}
