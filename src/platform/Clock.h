#pragma once
// Time sources behind interfaces: durations and countdowns use the monotonic clock; the wall
// clock gives local time as TDateTime. Tests move time by hand with the fakes in tests/support.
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

class IWallClock {
public:
    virtual ~IWallClock() = default;
    virtual TDateTime Now() const = 0;  // local time
};

class SystemWallClock final : public IWallClock {
public:
    TDateTime Now() const override { return NowLocal(); }
};

}  // namespace sorvel
