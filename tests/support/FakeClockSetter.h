#pragma once
// The computer's clock must never really be set in a test (the suite runs as root): this setter
// keeps what it was asked and refuses when told to.
#include <chrono>
#include <vector>

#include "platform/clockset/ClockSetter.h"

namespace sorvel::test {

class FakeClockSetter final : public ISystemClockSetter {
public:
    void SetSystemTime(std::chrono::system_clock::time_point utc) override
    {
        if (Refuse) throw EClockSetError("refused by the test");
        Times.push_back(utc);
        SetAt.push_back(std::chrono::system_clock::now());
    }
    bool Refuse = false;
    std::vector<std::chrono::system_clock::time_point> Times;  // what the clock was set to
    std::vector<std::chrono::system_clock::time_point> SetAt;  // the real time of each request
};

}  // namespace sorvel::test
