#pragma once
// The one-second scheduler of the main window: its clock, AutoPlay on the first tick, the timed
// shut-down, the timed play and recording, the automatic talking clock, the timed tasks (plans)
// and the half-daily update check. No display: it reads the time from an IWallClock and the
// options from the main window's settings, and acts through ISchedulerActions. Main thread only;
// a tick may run inside another one's modal dialog or message pumping.
#include <functional>

#include "platform/Clock.h"
#include "ui/main/MainSettings.h"
#include "ui/schedule/PlanListU.h"
#include "ui/schedule/SchedulerActions.h"
#include "ui/seams/SchedulerSeam.h"

namespace sorvel {

// The times of day of now and t differ by less than 2 seconds; no wrap at midnight.
bool TimeOfDayMatches(TDateTime now, TDateTime t);
// 0 Monday .. 6 Sunday.
int WeekdayFromMonday(TDateTime now);
// now's weekday lies in the plan's day range (which wraps past Sunday when it starts later in the
// week than it ends).
bool IsInWeekRange(TDateTime now, const TPlanItem& item);

class TScheduler final : public IScheduler {
public:
    // The plans come from plans() on the first tick (the process-wide list in the program).
    TScheduler(const IWallClock& clock, ISchedulerActions& actions, const TMainOptions& options,
               std::function<TPlanList&()> plans = PlanList);

    void Start(TDateTime lastUpdateCheck) override;
    void DataJobStarted(TDateTime now) override;
    void Tick() override;
    // Plays once, the first time it is asked while AutoPlay is on (here or on a tick).
    void StartAutoPlay() override;
    void TrimWorkingSetIn(int ticks) override { workingSetCountdown_ = ticks; }

    // Starts and stops the plans for the current time.
    void RunPlans();
    void StartPlan(TPlanItem& item);
    void StopPlan(TPlanItem& item);
    // The countdown, then close, power-off and the end of the program.
    void TimedShutDown();

    bool AutoPlayPending() const { return autoPlayPending_; }
    bool ShutDownCountdownActive() const { return shutDownCountdownActive_; }
    bool TimedRecordingActive() const { return timedRecordingActive_; }
    TDateTime LastUpdateCheck() const { return lastUpdateCheck_; }

private:
    void ShowClock(TDateTime now);
    void TimedPlay(TDateTime now);
    void TimedRecording(TDateTime now);
    void TalkingClock(TDateTime now);
    void UpdateCheck(TDateTime now);
    bool ShouldStop(const TPlanItem& item, TDateTime now) const;
    bool ShouldStart(const TPlanItem& item, TDateTime now) const;

    const IWallClock& clock_;
    ISchedulerActions& actions_;
    const TMainOptions& o_;
    std::function<TPlanList&()> plans_;
    TPlanList* planList_ = nullptr;

    bool autoPlayPending_ = true;
    bool shutDownCountdownActive_ = false;
    bool closed_ = false;  // the shut-down closed the program: no more ticks act
    int timingPlayHold_ = 0;
    bool timedRecordingActive_ = false;
    // The day and setting of the last timed play and timed recording start: a clock set back
    // into the match window does not start them again.
    int64_t timingPlayDay_ = -1;
    TDateTime timingPlayFor_ = -1;
    int64_t timedRecordDay_ = -1;
    TDateTime timedRecordFor_ = -1;
    TDateTime nextTalkTime_ = 0;
    TDateTime lastUpdateCheck_ = 0;
    bool firstUpdateCheckPending_ = false;
    bool runningPlans_ = false;
    int workingSetCountdown_ = 0;
};

}  // namespace sorvel
