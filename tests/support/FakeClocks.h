/*
 * Supplies a steady clock and a calendar clock whose time stands still until a test sets or
 * advances it.
 */
#pragma once
// Clocks that tests move by hand.
#include <chrono>

#include "platform/Clock.h"

namespace sorvel::test {

class FakeMonotonicClock final : public IMonotonicClock {
public:
    TimePoint Now() const override { return now_; }
    void Advance(std::chrono::milliseconds d) { now_ += d; }

private:
    TimePoint now_{std::chrono::hours(1)};
};

class FakeWallClock final : public IWallClock {
public:
    explicit FakeWallClock(TDateTime now = 0) : now_(now) {}
    TDateTime Now() const override { return now_; }
    void Set(TDateTime now) { now_ = now; }
    // A TDateTime counts days, so 43200 seconds add 0.5.
    void AdvanceSeconds(double s) { now_ += s / 86400.0; }

private:
    TDateTime now_;
};

}  // namespace sorvel::test
