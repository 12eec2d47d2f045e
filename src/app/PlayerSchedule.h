#pragma once
// The scheduler of the running program: the one-second logic (ui/schedule) acting on the real
// windows, the update jobs and the system's power-off.
#include <memory>

#include "platform/Clock.h"
#include "platform/system/SystemShutdown.h"
#include "ui/main/frmMainU.h"
#include "ui/seams/SchedulerSeam.h"

namespace sorvel {

// What the program hands the windows from outside: the time of day and the power-off. Either may
// be missing: the system's local time then, and a power-off that is always refused.
struct TSystemServices {
    const IWallClock* clock = nullptr;
    ISystemShutdown* shutdown = nullptr;
};

std::unique_ptr<IScheduler> MakeProgramScheduler(TfrmMain& main, TMainPartners& partners,
                                                 const TSystemServices& system);

}  // namespace sorvel
