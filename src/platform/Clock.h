#pragma once
// Time sources behind interfaces: durations and countdowns use the monotonic clock; the wall
// clock gives local time as TDateTime. Tests use the fakes and move time by hand.
#include <chrono>

#include "platform/DateTime.h"

namespace sorvel {

class IMonotonicClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~IMonotonicClock() = default;
    virtual TimePoint Now() const = 0;
};

class SteadyClock final : public IMonotonicClock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

class FakeMonotonicClock final : public IMonotonicClock {
public:
    TimePoint Now() const override { return now_; }
    void Advance(std::chrono::milliseconds d) { now_ += d; }

private:
    TimePoint now_{std::chrono::hours(1)};
};

class IWallClock {
public:
    virtual ~IWallClock() = default;
    virtual TDateTime Now() const = 0;  // local time
};

class SystemWallClock final : public IWallClock {
public:
    TDateTime Now() const override { return NowLocal(); }
};

class FakeWallClock final : public IWallClock {
public:
    explicit FakeWallClock(TDateTime now = 0) : now_(now) {}
    TDateTime Now() const override { return now_; }
    void Set(TDateTime now) { now_ = now; }
    void AdvanceSeconds(double s) { now_ += s / 86400.0; }

private:
    TDateTime now_;
};

}  // namespace sorvel
