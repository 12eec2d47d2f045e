// The one-second scheduler over a hand-moved clock: days of ticks run in milliseconds.
#include <gtest/gtest.h>

#include "support/FakeClocks.h"
#include "ui/schedule/Scheduler.h"
#include "ui/schedule/SchedulerFakes.h"

using namespace sorvel;

namespace {

// A TDateTime counts in days, so the time of day is a fraction added to a whole day: 12:00 adds
// 0.5. The default day is a Monday.
TDateTime At(int h, int n, int s, int ms = 0, TDateTime day = EncodeDate(2026, 12, 7))
{
    return day + EncodeTime(h, n, s, ms);
}

// The scheduler is declared last because members are built in order and it is handed the clock,
// the actions and the options above it. Tests change options and plans after it is built and
// expect the next tick to see the change, so the plan list is passed as a function that returns a
// reference.
struct SchedulerTest : testing::Test {
    test::FakeWallClock clock{At(9, 0, 0)};
    test::RecordingActions actions;
    TMainOptions options;
    TPlanList plans;
    TScheduler scheduler{clock, actions, options, [this]() -> TPlanList& { return plans; }};

    // Not started: no update check is pending unless a test starts it.
    SchedulerTest() { options.AutoUpdate = false; }
    // One tick a second from `from` to `to` inclusive; the calls of each tick by its time.
    void TickEverySecond(TDateTime from, TDateTime to)
    {
        // Adding 1/86400 over and over gathers rounding error, so the loop compares whole seconds;
        // a plain <= on the raw values could lose the last tick.
        for (TDateTime t = from; WholeSeconds(t) <= WholeSeconds(to); t += 1.0 / 86400) {
            clock.Set(t);
            scheduler.Tick();
        }
    }
    void TickAt(TDateTime t)
    {
        clock.Set(t);
        scheduler.Tick();
    }
};

TEST(TimeOfDayMatches, WithinTwoSecondsAndNoWrapAtMidnight)
{
    const TDateTime day = EncodeDate(2026, 12, 7);
    struct Case {
        TDateTime now, t;
        bool match;
        const char* what;
    };
    // The limit of two seconds is exclusive on both sides: 1.9 s matches and 2.0 s does not. Only
    // the times of day are compared, so 23:59:59 and 00:00:00 are 86399 seconds apart, although
    // the clock moves from one to the other in a second.
    const Case cases[] = {
        {At(23, 59, 59), EncodeTime(0, 0, 0), false, "23:59:59 vs 00:00:00: no wrap"},
        {At(0, 0, 1, 0, day + 1), EncodeTime(0, 0, 0), true, "00:00:01 the next day"},
        {At(8, 0, 1, 900), EncodeTime(8, 0, 0), true, "1.9 s after"},
        {At(7, 59, 58, 100), EncodeTime(8, 0, 0), true, "1.9 s before"},
        {At(8, 0, 2), EncodeTime(8, 0, 0), false, "2.0 s after"},
        {At(7, 59, 58), EncodeTime(8, 0, 0), false, "2.0 s before"},
        {At(8, 0, 0), day - 300 + EncodeTime(8, 0, 0), true, "the date part never counts"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeOfDayMatches(c.now, c.t), c.match) << c.what;
}

TEST_F(SchedulerTest, AutoPlayStartsTheLastStationOnTheFirstTickOnly)
{
    options.AutoPlay = true;
    TickAt(At(9, 0, 0));
    // The whole list is compared, so the first tick must ask for nothing besides the play.
    EXPECT_EQ(actions.Calls, std::vector<std::string>{"StartPlay"});
    EXPECT_EQ(actions.Clock, "09:00");
    TickEverySecond(At(9, 0, 1), At(9, 0, 5));
    EXPECT_EQ(actions.Count("StartPlay"), 1);
}

// The program asks for AutoPlay's sound as soon as the station is loaded, before any tick.
TEST_F(SchedulerTest, AutoPlayAskedBeforeTheFirstTickPlaysOnce)
{
    options.AutoPlay = true;
    scheduler.StartAutoPlay();
    EXPECT_EQ(actions.Count("StartPlay"), 1);
    TickEverySecond(At(9, 0, 0), At(9, 0, 3));
    // Asking again after the ticks must do nothing either: the direct call and the tick share one
    // "already started" state.
    scheduler.StartAutoPlay();
    EXPECT_EQ(actions.Count("StartPlay"), 1);
}

TEST_F(SchedulerTest, AutoPlaySwitchedOnLaterPlaysOnceOnTheNextTick)
{
    // These four ticks with the option off must not use up the one start; it has to be still
    // available when the option comes on.
    TickEverySecond(At(9, 0, 0), At(9, 0, 3));
    EXPECT_EQ(actions.Count("StartPlay"), 0);
    options.AutoPlay = true;
    TickEverySecond(At(9, 0, 4), At(9, 0, 8));
    EXPECT_EQ(actions.Count("StartPlay"), 1);
}

TEST_F(SchedulerTest, TimedPlayFiresOnceInItsWindow)
{
    options.TimingPlay = true;
    options.TimingPlayTime = EncodeTime(8, 0, 0);
    std::vector<int> firedAt;
    // The tick at -2 is exactly two seconds early and does not match, so -1 is the first that
    // does. The ticks at 0 and 1 match as well and must not fire again.
    for (int s = -2; s <= 12; ++s) {
        // Each time is worked out from 08:00:00 rather than from the tick before, so rounding does
        // not add up near the edge of the window.
        TickAt(At(8, 0, 0) + s / 86400.0);
        if (actions.Count("StartPlay") > static_cast<int>(firedAt.size())) firedAt.push_back(s);
    }
    EXPECT_EQ(firedAt, std::vector<int>{-1}) << "the first tick within 2 seconds of 08:00:00";
}

TEST_F(SchedulerTest, OneSecondRecordingWindowStartsAndStopsInOneTick)
{
    options.TimingRecord = true;
    options.TimingRecordStartTime = EncodeTime(10, 0, 0);
    options.TimingRecordEndTime = EncodeTime(10, 0, 1);
    // Three seconds before the start is outside the match, so nothing may be recorded yet.
    TickAt(At(9, 59, 57));
    EXPECT_TRUE(actions.Calls.empty());
    // The start matches exactly and the end, 10:00:01, is one second off and so matches too. Both
    // act in this tick, and the start has to come first or the recording would be left running.
    TickAt(At(10, 0, 0));
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"StartRecording", "StopRecording"}));
    EXPECT_FALSE(scheduler.TimedRecordingActive());
    // The tick at 10:00:01 is still within two seconds of the start time, so only the memory of
    // having started keeps a second recording away.
    TickEverySecond(At(10, 0, 1), At(10, 0, 5));
    EXPECT_EQ(actions.Count("StartRecording"), 1) << "the same window started twice";
}

TEST_F(SchedulerTest, RecordingWindowSpanningTicksStopsAtItsEnd)
{
    options.TimingRecord = true;
    options.TimingRecordStartTime = EncodeTime(10, 0, 0);
    options.TimingRecordEndTime = EncodeTime(10, 30, 0);
    // The first tick is one second before the start and already matches; the ticks at 10:00:00 and
    // 10:00:01 match again and must add nothing.
    TickEverySecond(At(9, 59, 59), At(10, 0, 5));
    EXPECT_EQ(actions.Calls, std::vector<std::string>{"StartRecording"});
    EXPECT_TRUE(scheduler.TimedRecordingActive());
    // The clock leaps over 24 minutes here. The recording stays active across the gap, because it
    // ends at its end time and not after a number of ticks.
    TickEverySecond(At(10, 29, 57), At(10, 30, 3));
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"StartRecording", "StopRecording"}));
}

TEST_F(SchedulerTest, TalkingClockSpeaksOnMatchingMinutesOnce)
{
    options.AutoTalkClock = true;
    options.TalkClockInterval = 15;
    // Minute 15 is a multiple of the interval, so the first tick speaks although 20 seconds of the
    // minute are gone. Minutes 16 to 29 hold no other multiple.
    TickEverySecond(At(10, 15, 20), At(10, 29, 59));
    EXPECT_EQ(actions.Count("SpeakTime"), 1) << "started at 10:15:20: spoken at once, once";
    TickAt(At(10, 30, 0));
    EXPECT_EQ(actions.Count("SpeakTime"), 2);
}

TEST_F(SchedulerTest, TalkingClockBlockEndsWithItsMinute)
{
    struct Case {
        int interval;
        int spoken;  // over 10:00:00 .. 10:02:30
    };
    // An interval below 1 read from the settings file counts as an hour.
    const Case cases[] = {{1, 3}, {2, 2}, {60, 1}, {0, 1}, {-5, 1}};
    for (const auto& c : cases) {
        // Each case gets its own actions and scheduler, so neither the counts nor the memory of
        // the last spoken minute pass from one interval to the next.
        test::RecordingActions a;
        TScheduler s{clock, a, options, [this]() -> TPlanList& { return plans; }};
        options.AutoTalkClock = true;
        options.TalkClockInterval = c.interval;
        // Seconds 0 to 150 touch the minutes 10:00, 10:01 and 10:02. Interval 1 speaks in all
        // three, interval 2 in minutes 0 and 2, and interval 60 in minute 0 alone.
        for (int sec = 0; sec <= 150; ++sec) {
            clock.Set(At(10, 0, 0) + sec / 86400.0);
            s.Tick();
        }
        EXPECT_EQ(a.Count("SpeakTime"), c.spoken) << "interval " << c.interval;
    }
}

TEST_F(SchedulerTest, UpdateChecks)
{
    struct Case {
        bool autoUpdate;
        int checks;  // over the first minute, then 13 hours later
    };
    // The check after the start is made with AutoUpdate off as well; the option decides only about
    // the later one.
    const Case cases[] = {{false, 1}, {true, 2}};
    for (const auto& c : cases) {
        test::RecordingActions a;
        TScheduler s{clock, a, options, [this]() -> TPlanList& { return plans; }};
        options.AutoUpdate = c.autoUpdate;
        const TDateTime start = At(9, 0, 0);
        // Checks are half a day apart, so a last check dated half a day back plus 2 seconds makes
        // the next one due 2 seconds after the start. The tick at second 2 is not yet past that
        // moment; the tick at second 3 is.
        s.Start(start - 0.5 + EncodeTime(0, 0, 2));
        int firstAt = -1;
        for (int sec = 0; sec <= 60; ++sec) {
            clock.Set(start + sec / 86400.0);
            s.Tick();
            if (firstAt < 0 && a.Count("CheckForUpdates") == 1) firstAt = sec;
        }
        EXPECT_EQ(firstAt, 3) << "about 2 seconds after start";
        EXPECT_EQ(a.Count("CheckForUpdates"), 1);
        // Thirteen hours is more than the half day between checks. Two ticks at the same time show
        // that a due check is made once and not on every tick.
        clock.Set(start + 13.0 / 24);
        s.Tick();
        s.Tick();
        EXPECT_EQ(a.Count("CheckForUpdates"), c.checks) << "AutoUpdate " << c.autoUpdate;
    }
}

// The check at start lets a stream that is opening sound (or fail) first, for half a minute at
// the most; the half-daily checks after it never wait.
TEST_F(SchedulerTest, CheckAtStartWaitsForAnOpeningStream)
{
    struct Case {
        int openUntil;  // seconds after start; the stream opens from the start until then
        int firstAt;
        const char* what;
    };
    // The check would be made at second 3. A stream that opens until second 10 holds it back until
    // then, and one that never finishes holds it for 30 seconds: 3 + 30 = 33.
    const Case cases[] = {
        {2, 3, "sounded before the check was due"},
        {10, 10, "sounded 7 seconds late"},
        {1000, 33, "still opening half a minute past the check's time"},
    };
    options.AutoUpdate = true;
    for (const auto& c : cases) {
        test::RecordingActions a;
        TScheduler s{clock, a, options, [this]() -> TPlanList& { return plans; }};
        const TDateTime start = At(9, 0, 0);
        s.Start(start - 0.5 + EncodeTime(0, 0, 2));
        int firstAt = -1;
        for (int sec = 0; sec <= 60 && firstAt < 0; ++sec) {
            a.Opening = sec < c.openUntil;
            clock.Set(start + sec / 86400.0);
            s.Tick();
            if (a.Count("CheckForUpdates") == 1) firstAt = sec;
        }
        EXPECT_EQ(firstAt, c.firstAt) << c.what;
        // The stream is opening again when the half-daily check comes due, and that check must
        // still be made in this single tick.
        a.Opening = true;
        clock.Set(start + 13.0 / 24);
        s.Tick();
        EXPECT_EQ(a.Count("CheckForUpdates"), 2) << c.what << ": the next check does not wait";
    }
}

TEST_F(SchedulerTest, ShutDownCountdownOpensOnceWhileTicksGoOn)
{
    options.TimingShutDown = true;
    options.ShutDownTime = EncodeTime(23, 0, 0);
    options.TimingPlay = true;
    options.TimingPlayTime = EncodeTime(23, 0, 1);
    actions.ConfirmShutDown = false;
    // The modal countdown runs the next ticks in its own loop.
    actions.WhileCountdownOpen = [this] {
        actions.WhileCountdownOpen = nullptr;
        EXPECT_TRUE(scheduler.ShutDownCountdownActive());
        // These ticks run while the outer tick is still waiting for the countdown's answer. Both
        // are within two seconds of 23:00:00, so without the active state each would open another
        // countdown.
        TickAt(At(23, 0, 0, 500));
        TickAt(At(23, 0, 1));
    };
    TickAt(At(23, 0, 0));
    EXPECT_EQ(actions.Count("Countdown"), 1) << "a second countdown opened over the first";
    // The play time is one second after the first tick, so it may match in the outer tick or in a
    // nested one. Only the count is checked, not the order.
    EXPECT_EQ(actions.Count("StartPlay"), 1) << "timed play waited for the countdown";
    EXPECT_EQ(actions.Clock, "23:00");
    EXPECT_EQ(actions.Count("CloseDown"), 0) << "cancelled";
    EXPECT_FALSE(scheduler.ShutDownCountdownActive());
    // Cancelled inside the match window: the next tick asks again.
    TickAt(At(23, 0, 1, 500));
    EXPECT_EQ(actions.Count("Countdown"), 2);
}

TEST_F(SchedulerTest, ConfirmedShutDownEndsTheProgramEvenWhenPowerOffFails)
{
    options.TimingShutDown = true;
    options.ShutDownTime = EncodeTime(23, 0, 0);
    options.AutoPlay = true;
    struct Case {
        bool accepted;
    };
    // The answer to the power-off must make no difference: the program is ended after it in both
    // cases.
    for (const Case c : {Case{true}, Case{false}}) {
        test::RecordingActions a;
        a.PowerOffAccepted = c.accepted;
        TScheduler s{clock, a, options, [this]() -> TPlanList& { return plans; }};
        clock.Set(At(23, 0, 0));
        s.Tick();
        // Auto play and the shut-down fall in the same tick, and the list fixes their order: the
        // program is closed down before Windows is asked to power off, and it is ended last.
        EXPECT_EQ(a.Calls, (std::vector<std::string>{"StartPlay", "Countdown", "CloseDown",
                                                     "ShutdownWindows", "Terminate"}))
            << "power-off accepted " << c.accepted;
        // One second later the shut-down time still matches, so only the state left by the close
        // stops another countdown.
        clock.Set(At(23, 0, 1));
        s.Tick();
        EXPECT_EQ(a.Calls.size(), 5u) << "a tick acted after the close";
    }
}

TEST_F(SchedulerTest, WorkingSetIsTrimmedWhenItsCountdownEnds)
{
    // The number counts ticks: the first takes it from 2 to 1 and the second reaches 0 and trims.
    // After that it rests and the later ticks do nothing.
    scheduler.TrimWorkingSetIn(2);
    TickAt(At(9, 0, 0));
    EXPECT_EQ(actions.Count("TrimWorkingSet"), 0);
    TickAt(At(9, 0, 1));
    EXPECT_EQ(actions.Count("TrimWorkingSet"), 1);
    TickEverySecond(At(9, 0, 2), At(9, 0, 5));
    EXPECT_EQ(actions.Count("TrimWorkingSet"), 1);
}

TEST_F(SchedulerTest, ClockJumpsNeitherRepeatNorSkip)
{
    options.TimingPlay = true;
    options.TimingPlayTime = EncodeTime(8, 0, 0);
    options.AutoTalkClock = true;
    options.TalkClockInterval = 60;
    auto daily = std::make_unique<TPlanItem>();
    daily->RadioID = 7;
    daily->TimeType = ttDaily;
    daily->StartTime = EncodeTime(8, 10, 0);
    daily->EndTime = EncodeTime(9, 0, 0);
    // The list takes ownership, and the reference it returns lets the test watch the plan's
    // Running flag from here on.
    TPlanItem& plan = plans.Add(std::move(daily));

    TickEverySecond(At(7, 59, 58), At(8, 0, 3));
    EXPECT_EQ(actions.Count("StartPlay"), 1);
    TickEverySecond(At(7, 59, 30), At(8, 0, 3));  // set back by 30 seconds
    EXPECT_EQ(actions.Count("StartPlay"), 1) << "timed play fired twice";

    // This tick is 20 minutes past the plan's start, so the plan can begin only because the time
    // lies inside its window, not because it matches the start.
    TickAt(At(8, 30, 0));  // resumed from suspend inside the plan's window
    EXPECT_TRUE(plan.Running) << "a plan still inside its window was skipped";
    // The clock goes out of the window and back in without the plan's end having passed. The
    // station must not be asked for a second time.
    TickAt(At(8, 5, 0));  // set back before its start
    TickAt(At(8, 20, 0));
    EXPECT_EQ(actions.Count("PlayStation 7"), 1);
    TickAt(At(9, 0, 0));
    EXPECT_FALSE(plan.Running);
    TickAt(At(8, 30, 0));  // set back into the window it has played today
    EXPECT_EQ(actions.Count("PlayStation 7"), 1) << "the same day's window played twice";
    // The time of day is the same as in the tick before; the new date alone frees the window to
    // play again.
    TickAt(At(8, 30, 0, 0, EncodeDate(2026, 12, 8)));
    EXPECT_EQ(actions.Count("PlayStation 7"), 2) << "the next day's window";

    // The next morning the clock speaks at 08:00 once; a tick set back into that minute does not
    // repeat it.
    const int spoken = actions.Count("SpeakTime");
    TickEverySecond(At(7, 59, 59, 0, EncodeDate(2026, 12, 8)),
                    At(8, 0, 30, 0, EncodeDate(2026, 12, 8)));
    EXPECT_EQ(actions.Count("SpeakTime"), spoken + 1);
    TickAt(At(8, 0, 10, 0, EncodeDate(2026, 12, 8)));
    EXPECT_EQ(actions.Count("SpeakTime"), spoken + 1);
}

}  // namespace
