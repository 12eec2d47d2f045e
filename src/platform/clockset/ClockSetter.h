#pragma once
// Sets the computer's clock. The real setter asks systemd-timedated (polkit may ask the user for
// a password, or refuse); where that service cannot be reached it sets the clock itself, which
// only a privileged process may. Tests use a fake: the suite runs as root.
#include <chrono>
#include <memory>

#include "platform/Exception.h"

namespace sorvel {

SORVEL_EXCEPTION(EClockSetError, Exception);

class ISystemClockSetter {
public:
    virtual ~ISystemClockSetter() = default;
    // Throws EClockSetError with the system's reason when the clock was not set.
    virtual void SetSystemTime(std::chrono::system_clock::time_point utc) = 0;
};

std::unique_ptr<ISystemClockSetter> CreateSystemClockSetter();

}  // namespace sorvel
