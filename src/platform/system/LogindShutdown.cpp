/*
 * Asks logind over the system bus to power the machine off and waits for the answer; an error
 * reply or an invalid interface gives false.
 */
#include "platform/system/LogindShutdown.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>

namespace sorvel {

bool LogindShutdown::ShutdownWindows()
{
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", QDBusConnection::systemBus());
    if (!manager.isValid()) return false;
    const QDBusMessage reply = manager.call("PowerOff", false);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace sorvel
