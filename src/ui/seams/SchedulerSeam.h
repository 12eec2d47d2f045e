#pragma once
// The scheduler: timed play, record and shut-down, the talking clock and the periodic update
// check. The main logic tells it when the program starts and hands it its one-second tick.
// Bound in src/app/PlayerWindows.cpp (BindServices); it reads and writes the settings through
// the main logic (TMainLogic::Settings).
#include "platform/DateTime.h"

namespace sorvel {

class IScheduler {
public:
    virtual ~IScheduler() = default;
    // The program runs; the update check counts from lastUpdateCheck, the first check pending.
    virtual void Start(TDateTime lastUpdateCheck) = 0;
    // The station data is being fetched outside the schedule; the next check counts from now.
    virtual void DataJobStarted(TDateTime now) = 0;
    // The main window's one-second tick.
    virtual void Tick() = 0;
    // AutoPlay's sound, started as soon as the station and the lists are loaded rather than on
    // the first tick, after the windows are shown: the stream connects while they are drawn.
    virtual void StartAutoPlay() {}
    // The working set is trimmed after this many ticks: the one countdown that every trigger
    // sets (hiding the windows, a stop, the start of play, the notices, the bulletin's end, a
    // data update).
    virtual void TrimWorkingSetIn(int /*ticks*/) {}
};

class NullScheduler : public IScheduler {
public:
    void Start(TDateTime) override {}
    void DataJobStarted(TDateTime) override {}
    void Tick() override {}
};

}  // namespace sorvel
