#pragma once
// The shut-down countdown: 30 seconds from Start, then it confirms by itself; OK confirms at
// once, Cancel never. Seconds are counted on the monotonic clock, so a late timer tick does not
// lengthen the wait.
#include "platform/Clock.h"

namespace sorvel {

class TShutDownCountdown {
public:
    static constexpr int kSeconds = 30;

    explicit TShutDownCountdown(const IMonotonicClock& clock) : clock_(clock) {}

    void Start();
    // One timer tick: SecondsLeft follows the clock; true when the countdown has just run out
    // (Confirmed is then set and the dialog closes).
    bool Tick();
    void Ok() { Confirmed = true; }

    bool Confirmed = false;
    int SecondsLeft = kSeconds;

private:
    const IMonotonicClock& clock_;
    IMonotonicClock::TimePoint started_{};
};

}  // namespace sorvel
