/*
 * Sets the system clock by a D-Bus call to timedated and, if that fails, by clock_settime.
 * SetSystemTime tries SetThroughTimedated first and keeps its error text; a missing bus, a refusal
 * and a timeout all lead to the same second attempt. Only when both fail does it throw, with the
 * first failure's text at the head of the message.
 */
#include "platform/clockset/ClockSetter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace sorvel {

namespace {

class TimedatedClockSetter final : public ISystemClockSetter {
public:
    void SetSystemTime(std::chrono::system_clock::time_point utc) override
    {
        std::string busError;
        if (SetThroughTimedated(utc, busError)) return;
        // Without the service (a desktop without systemd), a privileged process may still set
        // the clock itself.
        timespec ts{};
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(utc.time_since_epoch()).count();
        // 1.5 s after the epoch is 1500000000 ns: tv_sec 1, tv_nsec 500000000.
        ts.tv_sec = static_cast<time_t>(ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
        if (::clock_settime(CLOCK_REALTIME, &ts) == 0) return;
        throw EClockSetError("the clock was not set: " + busError + "; " + std::strerror(errno));
    }

private:
    static bool SetThroughTimedated(std::chrono::system_clock::time_point utc, std::string& error)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            error = "no system bus";
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.timedate1",
                                                           "/org/freedesktop/timedate1",
                                                           "org.freedesktop.timedate1", "SetTime");
        // SetTime takes microseconds as a signed 64-bit D-Bus value, so the type is fixed here,
        // not left to count().
        const qint64 usec =
            std::chrono::duration_cast<std::chrono::microseconds>(utc.time_since_epoch()).count();
        // Absolute time; polkit may ask the user.
        call << usec << false << true;
        call.setInteractiveAuthorizationAllowed(true);
        // Blocks the calling thread for up to 120000 ms, two minutes, which leaves a user asked
        // for a password time to answer.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 120000);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
        error = "timedated: " + reply.errorMessage().toStdString();
        return false;
    }
};

}  // namespace

std::unique_ptr<ISystemClockSetter> CreateSystemClockSetter()
{
    return std::make_unique<TimedatedClockSetter>();
}

}  // namespace sorvel
