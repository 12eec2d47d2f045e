/*
 * Each Tick works out the seconds left afresh from the time Start stored; after 29.9 seconds the
 * elapsed time truncates to 29, leaving 1.
 */
#include "ui/dialogs/ShutDownCountdown.h"

#include <chrono>

namespace sorvel {

void TShutDownCountdown::Start()
{
    Confirmed = false;
    SecondsLeft = kSeconds;
    started_ = clock_.Now();
}

bool TShutDownCountdown::Tick()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(clock_.Now() - started_).count();
    SecondsLeft = kSeconds - static_cast<int>(elapsed);
    if (SecondsLeft >= 1) return false;
    Confirmed = true;
    return true;
}

}  // namespace sorvel
