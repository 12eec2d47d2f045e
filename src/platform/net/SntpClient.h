#pragma once
// The SNTP client: one 48-byte request to a time server, one answer, checked before it is
// believed (a server's answer, from a synchronised server, to this very request), and the clock
// offset and round-trip delay worked out from its four timestamps. SyncTime asks again and sets
// the computer's clock through the setter it was given.
#include <chrono>
#include <optional>
#include <string>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/clockset/ClockSetter.h"

namespace sorvel {

// The host cannot be resolved, or no socket can be made.
SORVEL_EXCEPTION(ESntpError, Exception);
// The host's name cannot be resolved (no name service reached, or no such name).
SORVEL_EXCEPTION(ESntpResolveError, ESntpError);

struct TSntpReply {
    double Offset = 0;  // seconds to add to the local clock
    double Delay = 0;   // the round trip, less the server's own time
    int Stratum = 0;
    // The server's time when the answer arrived (the local clock plus the offset).
    std::chrono::system_clock::time_point ServerTime;
};

class TSntpClient {
public:
    // setter: the clock SyncTime sets (none: SyncTime never succeeds).
    explicit TSntpClient(ISystemClockSetter* setter = nullptr) : setter_(setter) {}

    std::string Host;
    int Port = 123;
    int ReceiveTimeout = 5000;  // ms

    // One exchange. Nothing when no valid answer came (LastError() says why); throws ESntpError
    // when the host cannot be resolved.
    std::optional<TSntpReply> Query();
    // The server's date-time as local time; 0 when there was no valid answer.
    TDateTime GetDateTime();
    // False when dateTime is 0 (the server did not answer before); otherwise asks again and
    // sets the clock to the answer, allowing for the delay. Throws EClockSetError when the clock
    // is not set: refused by the system, or an answer no clock can be set to.
    bool SyncTime(TDateTime dateTime);

    const std::string& LastError() const { return lastError_; }

private:
    ISystemClockSetter* setter_;
    std::string lastError_;
};

// The time a 64-bit NTP timestamp names: 32-bit seconds wrap every 136 years, so seconds with
// the top bit set lie in 1968-2036 and the others in 2036-2104.
std::chrono::system_clock::time_point NtpToTime(uint64_t ntp);
uint64_t TimeToNtp(std::chrono::system_clock::time_point t);

}  // namespace sorvel
