#include "ui/schedule/Scheduler.h"

#include <cmath>
#include <exception>
#include <vector>

#include "foundation/Funs.h"
#include "foundation/LogU.h"
#include "platform/Exception.h"

namespace sorvel {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMatchMs = 2000;         // a time of day matches within 2 seconds
constexpr int64_t kMinPlanRestMs = 50000;  // a plan with 50 seconds or less left does not start
constexpr int kTimingPlayHoldTicks = 10;
// How long the check at start waits, past its time, for a stream that is opening to sound.
constexpr int64_t kFirstCheckWaitMs = 30000;

// Times are compared in whole milliseconds: 2.0 seconds apart must not come out as 1.9999.
int64_t Ms(TDateTime t)
{
    return std::llround(t * double(kMsPerDay));
}

int64_t Day(TDateTime t)
{
    return static_cast<int64_t>(std::floor(t));
}

int64_t MsOfDay(TDateTime t)
{
    const int64_t ms = Ms(t);
    return ms - Ms(std::floor(t));
}

// Clears a flag when the scope ends, however it ends.
struct FlagGuard {
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    bool& flag_;
};

}  // namespace

bool TimeOfDayMatches(TDateTime now, TDateTime t)
{
    return std::llabs(MsOfDay(now) - MsOfDay(t)) < kMatchMs;
}

int WeekdayFromMonday(TDateTime now)
{
    const int d = DayOfWeek(now);  // 1 Sunday .. 7 Saturday
    return d == 1 ? 6 : d - 2;
}

bool IsInWeekRange(TDateTime now, const TPlanItem& item)
{
    const int w = WeekdayFromMonday(now);
    const int a = item.StartDay(), b = item.EndDay();
    return a <= b ? (a <= w && w <= b) : (w >= a || w <= b);
}

TScheduler::TScheduler(const IWallClock& clock, ISchedulerActions& actions,
                       const TMainOptions& options, std::function<TPlanList&()> plans)
    : clock_(clock), actions_(actions), o_(options), plans_(std::move(plans))
{
}

void TScheduler::Start(TDateTime lastUpdateCheck)
{
    lastUpdateCheck_ = lastUpdateCheck;
    firstUpdateCheckPending_ = true;
}

void TScheduler::DataJobStarted(TDateTime now)
{
    lastUpdateCheck_ = now;
}

void TScheduler::Tick()
{
    if (closed_) return;
    const TDateTime now = clock_.Now();
    ShowClock(now);
    StartAutoPlay();
    if (o_.TimingShutDown && TimeOfDayMatches(now, o_.ShutDownTime)) {
        TimedShutDown();
        if (closed_) return;
    }
    TimedPlay(now);
    TimedRecording(now);
    TalkingClock(now);
    RunPlans();
    UpdateCheck(now);
    if (workingSetCountdown_ > 0 && --workingSetCountdown_ == 0) actions_.TrimWorkingSet();
}

void TScheduler::StartAutoPlay()
{
    // Cleared only when it fires: AutoPlay switched on later in the run still plays once.
    if (closed_ || !autoPlayPending_ || !o_.AutoPlay) return;
    autoPlayPending_ = false;
    actions_.StartPlay();
}

void TScheduler::ShowClock(TDateTime now)
{
    const DateTimeParts p = DecodeDateTime(now);
    actions_.ShowClock(PadIntWithZeros(p.hour, 2) + ":" + PadIntWithZeros(p.minute, 2));
}

void TScheduler::TimedPlay(TDateTime now)
{
    // The match window spans four ticks; the hold makes it fire once, and the day it fired on
    // keeps a clock set back into the window from firing it again.
    if (o_.TimingPlay && timingPlayHold_ <= 0 && TimeOfDayMatches(now, o_.TimingPlayTime) &&
        !(timingPlayDay_ == Day(now) && timingPlayFor_ == o_.TimingPlayTime)) {
        timingPlayHold_ = kTimingPlayHoldTicks;
        timingPlayDay_ = Day(now);
        timingPlayFor_ = o_.TimingPlayTime;
        actions_.StartPlay();
    }
    if (timingPlayHold_ > 0) --timingPlayHold_;
}

void TScheduler::TimedRecording(TDateTime now)
{
    if (!o_.TimingRecord) return;
    if (!timedRecordingActive_ && TimeOfDayMatches(now, o_.TimingRecordStartTime) &&
        !(timedRecordDay_ == Day(now) && timedRecordFor_ == o_.TimingRecordStartTime)) {
        timedRecordingActive_ = true;
        timedRecordDay_ = Day(now);
        timedRecordFor_ = o_.TimingRecordStartTime;
        actions_.StartRecording();
    }
    // Both can act in one tick when the start and end lie within 2 seconds of each other.
    if (timedRecordingActive_ && TimeOfDayMatches(now, o_.TimingRecordEndTime)) {
        timedRecordingActive_ = false;
        actions_.StopRecording();
    }
}

void TScheduler::TalkingClock(TDateTime now)
{
    if (!o_.AutoTalkClock) return;
    const int64_t minute = Ms(now) / 60000;
    // A clock set back by more than the block would otherwise keep the clock silent until the
    // old time comes round again.
    if (Ms(nextTalkTime_) - Ms(now) > 60000) nextTalkTime_ = 0;
    if (Ms(now) <= Ms(nextTalkTime_)) return;
    const int interval = o_.TalkClockInterval > 0 ? o_.TalkClockInterval : 60;
    if ((minute % 1440) % interval != 0) return;
    // Spoken once in the minute: blocked to its end.
    nextTalkTime_ = double((minute + 1) * 60000) / double(kMsPerDay);
    actions_.SpeakTime();
}

void TScheduler::UpdateCheck(TDateTime now)
{
    // A clock set back before the last check counts the next one from now (the first one still
    // comes about 2 seconds later).
    if (Ms(now) < Ms(lastUpdateCheck_))
        lastUpdateCheck_ = firstUpdateCheckPending_ ? now - 0.5 + EncodeTime(0, 0, 2) : now;
    if (!(o_.AutoUpdate || firstUpdateCheckPending_)) return;
    const int64_t overdue = Ms(now) - Ms(lastUpdateCheck_) - kMsPerDay / 2;
    if (overdue <= 0) return;
    // The check at start downloads while the first sound may still be on its way: it lets a
    // stream that is opening sound first, or fail, before it starts.
    if (firstUpdateCheckPending_ && overdue <= kFirstCheckWaitMs && actions_.StreamOpening())
        return;
    lastUpdateCheck_ = now;
    firstUpdateCheckPending_ = false;
    actions_.CheckForUpdates();
}

bool TScheduler::ShouldStop(const TPlanItem& item, TDateTime now) const
{
    const int64_t t = MsOfDay(now), e = MsOfDay(item.EndTime);
    switch (item.TimeType) {
        case ttOnce:
            return Ms(now) >= Ms(item.EndTime);
        // A daily end stored with a date still ends at its time of day.
        case ttDaily:
            return t >= e;
        case ttWeekly:
            return !IsInWeekRange(now, item) || t >= e;
        default:
            return false;
    }
}

bool TScheduler::ShouldStart(const TPlanItem& item, TDateTime now) const
{
    const int64_t t = MsOfDay(now), s = MsOfDay(item.StartTime), e = MsOfDay(item.EndTime);
    switch (item.TimeType) {
        case ttOnce:
            return item.StartedOn < 0 && Ms(item.StartTime) <= Ms(now) &&
                   Ms(now) + kMinPlanRestMs < Ms(item.EndTime);
        case ttDaily:
            return item.StartedOn != Day(now) && s <= t && t + kMinPlanRestMs < e;
        case ttWeekly:
            return item.StartedOn != Day(now) && IsInWeekRange(now, item) && s <= t &&
                   t + kMinPlanRestMs < e;
        default:
            return false;
    }
}

void TScheduler::RunPlans()
{
    // A call-out may pump messages and so run a tick inside this one.
    if (runningPlans_) return;
    FlagGuard busy(runningPlans_);
    if (!planList_) planList_ = &plans_();
    const TDateTime now = clock_.Now();
    // The editor may add or delete plans while a call-out pumps messages.
    std::vector<const TPlanItem*> snapshot;
    for (int i = 0; i < planList_->Count(); ++i) snapshot.push_back(&planList_->Items(i));
    auto listed = [this](const TPlanItem* p) {
        for (int i = 0; i < planList_->Count(); ++i)
            if (&planList_->Items(i) == p) return &planList_->Items(i);
        return static_cast<TPlanItem*>(nullptr);
    };
    for (const TPlanItem* p : snapshot) {
        TPlanItem* item = listed(p);
        if (!item) continue;
        if (item->Running) {
            if (ShouldStop(*item, now)) StopPlan(*item);
        } else if (ShouldStart(*item, now)) {
            item->StartedOn = Day(now);
            StartPlan(*item);
        }
    }
}

void TScheduler::StartPlan(TPlanItem& item)
{
    item.Running = true;
    actions_.StopRecording();
    actions_.SetVolume(item.Volume);
    actions_.PlayStation(item.RadioID);
    if (item.Action == paRecord) actions_.StartRecording();
}

void TScheduler::StopPlan(TPlanItem& item)
{
    item.Running = false;
    if (item.Action == paRecord) actions_.StopRecording();
    actions_.StopPlay();
}

void TScheduler::TimedShutDown()
{
    // Later ticks run inside the countdown's own loop and call again while the time matches.
    if (shutDownCountdownActive_) return;
    FlagGuard active(shutDownCountdownActive_);
    bool confirmed = false;
    try {
        confirmed = actions_.ShowShutDownCountdown();
    } catch (const std::exception& e) {
        LogE("TimedShutDown", e);
    }
    if (!confirmed) return;
    closed_ = true;
    try {
        actions_.CloseDown();
    } catch (const std::exception& e) {
        LogE("TimedShutDown", e);
    }
    try {
        if (!actions_.ShutdownWindows())
            LogE("TimedShutDown", Exception("the system refused to power off"));
    } catch (const std::exception& e) {
        LogE("TimedShutDown", e);
    }
    // Everything is saved: the program ends whether or not the computer goes off.
    actions_.Terminate();
}

}  // namespace sorvel
