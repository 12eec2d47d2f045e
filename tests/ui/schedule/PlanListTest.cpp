// The timed tasks: when plans start and stop, what starting and stopping does, and plan.dat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Exception.h"
#include "support/FakeClocks.h"
#include "support/TempDir.h"
#include "ui/schedule/Scheduler.h"
#include "ui/schedule/SchedulerFakes.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

// Monday 7 December 2026.
const TDateTime kMonday = EncodeDate(2026, 12, 7);

// TDateTime counts days, so a time of day is a fraction added to the date: At(kMonday + 1, 0, 30)
// is Tuesday 00:30.
TDateTime At(TDateTime day, int h, int n, int s = 0)
{
    return day + EncodeTime(h, n, s);
}

// The type decides what start and end mean: a full date and time for a plan that runs once, a bare
// time of day for a daily one, and days after Monday plus a time for a weekly one.
std::unique_ptr<TPlanItem> Plan(uint8_t type, TDateTime start, TDateTime end, int id = 2345,
                                uint8_t action = paPlay)
{
    auto p = std::make_unique<TPlanItem>();
    p->RadioID = id;
    p->RadioName = "Jazz FM";
    p->TimeType = type;
    p->StartTime = start;
    p->EndTime = end;
    p->Action = action;
    p->Volume = 80;
    return p;
}

struct PlanRunTest : testing::Test {
    test::FakeWallClock clock;
    test::RecordingActions actions;
    TMainOptions options;
    TPlanList plans;
    // Declared last because members are initialised in order and this one is built from those
    // above. The lambda hands out the list by reference, so plans added later in a test are seen
    // by the scheduler.
    TScheduler scheduler{clock, actions, options, [this]() -> TPlanList& { return plans; }};

    PlanRunTest() { options.AutoUpdate = false; }
    void RunAt(TDateTime t)
    {
        clock.Set(t);
        scheduler.RunPlans();
    }
    // The times (seconds after `from`, one a second up to `seconds`) at which the plan started
    // and stopped.
    std::pair<std::vector<int>, std::vector<int>> Run(TPlanItem& plan, TDateTime from, int seconds)
    {
        // Running is compared before and after each tick, so the lists hold changes only: a plan
        // already running at the first tick gives no start. Both ends count, so 70 seconds make 71
        // ticks.
        std::vector<int> started, stopped;
        for (int s = 0; s <= seconds; ++s) {
            const bool was = plan.Running;
            RunAt(from + s / 86400.0);
            if (!was && plan.Running) started.push_back(s);
            if (was && !plan.Running) stopped.push_back(s);
        }
        return {started, stopped};
    }
};

TEST(IsInWeekRange, WrapsPastSunday)
{
    ASSERT_EQ(WeekdayFromMonday(kMonday), 0);
    ASSERT_EQ(WeekdayFromMonday(kMonday + 6), 6);
    // Day 5 is Saturday and day 0 is Monday, so the start day is greater than the end day and the
    // range runs on through Sunday.
    TPlanItem satToMon = *Plan(ttWeekly, 5 + EncodeTime(9, 0, 0), 0 + EncodeTime(12, 0, 0));
    TPlanItem monToFri = *Plan(ttWeekly, 0 + EncodeTime(8, 0, 0), 4 + EncodeTime(17, 30, 0));
    const bool satToMonDays[] = {true, false, false, false, false, true, true};
    const bool monToFriDays[] = {true, true, true, true, true, false, false};
    for (int d = 0; d < 7; ++d) {
        // 0.4 of a day is 09:36, inside the hours of both plans, so only the day can change the
        // answer.
        EXPECT_EQ(IsInWeekRange(kMonday + d + 0.4, satToMon), satToMonDays[d]) << "day " << d;
        EXPECT_EQ(IsInWeekRange(kMonday + d + 0.4, monToFri), monToFriDays[d]) << "day " << d;
    }
}

TEST_F(PlanRunTest, OncePlanNeedsMoreThanFiftySecondsLeft)
{
    // A window of 40 seconds never starts, though the ticks pass its start and its end.
    TPlanItem& tooShort = plans.Add(Plan(ttOnce, At(kMonday, 10, 0, 0), At(kMonday, 10, 0, 40)));
    // This plan lies a day later, so the ticks for the short one cannot start it. With ticks from
    // 09:59:50, second 10 is 10:00:00 and second 61 is 10:00:51.
    TPlanItem& enough =
        plans.Add(Plan(ttOnce, At(kMonday + 1, 10, 0, 0), At(kMonday + 1, 10, 0, 51), 99));
    EXPECT_EQ(Run(tooShort, At(kMonday, 9, 59, 50), 70).first, std::vector<int>{});
    const auto [started, stopped] = Run(enough, At(kMonday + 1, 9, 59, 50), 70);
    EXPECT_EQ(started, std::vector<int>{10});
    EXPECT_EQ(stopped, std::vector<int>{61}) << "stopped at its end, 10:00:51";
}

TEST_F(PlanRunTest, DailyAndWeeklyWindows)
{
    // Daily 23:00 to 01:00: the end is not later in the day than the start.
    TPlanItem& overMidnight = plans.Add(Plan(ttDaily, EncodeTime(23, 0, 0), EncodeTime(1, 0, 0)));
    // The ticks fall on the start, between start and midnight, and after midnight; a daily window
    // that crosses midnight runs at none of them.
    for (TDateTime t : {At(kMonday, 23, 0), At(kMonday, 23, 30), At(kMonday + 1, 0, 30)}) RunAt(t);
    EXPECT_FALSE(overMidnight.Running);
    EXPECT_TRUE(actions.Calls.empty());
    plans.Clear();

    TPlanItem& weekend =
        plans.Add(Plan(ttWeekly, 5 + EncodeTime(9, 0, 0), 0 + EncodeTime(12, 0, 0)));
    // A weekly plan is not one long run from Saturday 09:00 to Monday 12:00. It starts at 09:00
    // and stops at 12:00 on each day in its range, which is why every day is checked at both
    // times.
    std::vector<int> ranOn;
    for (int d = 0; d < 7; ++d) {
        const TDateTime day = kMonday + d;
        RunAt(At(day, 8, 59, 59));
        EXPECT_FALSE(weekend.Running) << "day " << d << " before 09:00";
        RunAt(At(day, 9, 0, 0));
        if (weekend.Running) ranOn.push_back(d);
        RunAt(At(day, 12, 0, 0));
        EXPECT_FALSE(weekend.Running) << "day " << d << " at 12:00";
    }
    EXPECT_EQ(ranOn, (std::vector<int>{0, 5, 6})) << "Monday, Saturday and Sunday";
}

TEST_F(PlanRunTest, DailyEndCarryingADateStillStops)
{
    // The end carries a date 30 days back, and only its time of day may count. From 07:59:59,
    // second 1 is 08:00:00 and second 3601 is 09:00:00.
    TPlanItem& plan = plans.Add(Plan(ttDaily, EncodeTime(8, 0, 0), At(kMonday - 30, 9, 0, 0)));
    const auto [started, stopped] = Run(plan, At(kMonday, 7, 59, 59), 3602);
    EXPECT_EQ(started, std::vector<int>{1});
    EXPECT_EQ(stopped, std::vector<int>{3601});
}

TEST_F(PlanRunTest, StartingAndStoppingActInOrder)
{
    TPlanItem& first = plans.Add(Plan(ttOnce, At(kMonday, 10, 0), At(kMonday, 11, 0), 1, paRecord));
    plans.Add(Plan(ttOnce, At(kMonday, 10, 30), At(kMonday, 12, 0), 2, paRecord));
    RunAt(At(kMonday, 10, 0));
    // StopRecording comes first even when nothing was recording, so a start closes any earlier
    // recording before it changes the station. The volume is set before the station plays, and the
    // new recording begins last.
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"StopRecording", "SetVolume 80",
                                                       "PlayStation 1", "StartRecording"}));
    actions.Calls.clear();
    // Overlapping: the later plan takes the player and a new recording.
    RunAt(At(kMonday, 10, 30));
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"StopRecording", "SetVolume 80",
                                                       "PlayStation 2", "StartRecording"}));
    actions.Calls.clear();
    // A running plan stops the player at its end, whatever plays then.
    RunAt(At(kMonday, 11, 0));
    // Plan 2 runs until 12:00, but the end of plan 1 at 11:00 stops its station and its recording
    // too.
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"StopRecording", "StopPlay"}));
    EXPECT_FALSE(first.Running);
}

// A plan the user edits after it ran today runs at its new times; one edited while it runs keeps
// running, and one moved to a time already past does not run again.
TEST_F(PlanRunTest, EditedPlansRunAtTheirNewTimes)
{
    const TDateTime monday = 0;  // weekday offsets: Monday
    struct Case {
        const char* name;
        uint8_t type;
        TDateTime start, end;        // ran 10:00-11:00 today
        TDateTime newStart, newEnd;  // edited at 11:30 to these
        std::vector<int> startedAfterEdit;
    };
    // The ticks after the edit run from 11:30 to 12:30, so a start at 12:00 shows as second 1800.
    // The last case ends at 11:15, before those ticks begin, so it expects no start.
    const Case cases[] = {
        {"once", ttOnce, At(kMonday, 10, 0), At(kMonday, 11, 0), At(kMonday, 12, 0),
         At(kMonday, 13, 0), {1800}},
        {"daily", ttDaily, EncodeTime(10, 0, 0), EncodeTime(11, 0, 0), EncodeTime(12, 0, 0),
         EncodeTime(13, 0, 0), {1800}},
        {"weekly", ttWeekly, monday + EncodeTime(10, 0, 0), monday + EncodeTime(11, 0, 0),
         monday + EncodeTime(12, 0, 0), monday + EncodeTime(13, 0, 0), {1800}},
        {"daily to a time already past", ttDaily, EncodeTime(10, 0, 0), EncodeTime(11, 0, 0),
         EncodeTime(9, 0, 0), EncodeTime(11, 15, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plans.Clear();
        TPlanItem& plan = plans.Add(Plan(c.type, c.start, c.end));
        RunAt(At(kMonday, 10, 0));
        ASSERT_TRUE(plan.Running);
        RunAt(At(kMonday, 11, 0));
        ASSERT_FALSE(plan.Running);

        TPlanItem edited = *Plan(c.type, c.newStart, c.newEnd);
        // Edit must also clear what the plan remembers of today's run, or the new start at 12:00
        // would be passed over.
        plan.Edit(edited);
        EXPECT_TRUE(plan.SameAs(edited));
        EXPECT_EQ(Run(plan, At(kMonday, 11, 30), 3600).first, c.startedAfterEdit);
    }

    // Edited while it runs: it goes on to its new end, without a second start.
    plans.Clear();
    TPlanItem& running = plans.Add(Plan(ttDaily, EncodeTime(10, 0, 0), EncodeTime(11, 0, 0)));
    RunAt(At(kMonday, 10, 0));
    running.Edit(*Plan(ttDaily, EncodeTime(10, 0, 0), EncodeTime(10, 30, 0)));
    // The first tick is 10:29:59, so second 1 is the new end, 10:30:00, and not the old one at
    // 11:00.
    const auto [started, stopped] = Run(running, At(kMonday, 10, 29, 59), 2);
    EXPECT_EQ(started, std::vector<int>{});
    EXPECT_EQ(stopped, std::vector<int>{1});
}

// A call-out that pumps messages runs further ticks, and the editor may delete plans meanwhile.
class ReenteringActions final : public ISchedulerActions {
public:
    std::function<void(int)> OnPlay;
    int Plays = 0;
    void ShowClock(const std::string&) override {}
    void StartPlay() override {}
    // Counts before calling OnPlay, so plays begun by a nested tick are counted as well.
    void PlayStation(int id) override
    {
        ++Plays;
        if (OnPlay) OnPlay(id);
    }
    void SetVolume(int) override {}
    void StopPlay() override {}
    void StartRecording() override {}
    void StopRecording() override {}
    void SpeakTime() override {}
    void CheckForUpdates() override {}
    bool StreamOpening() const override { return false; }
    bool ShowShutDownCountdown() override { return false; }
    void CloseDown() override {}
    bool ShutdownWindows() override { return false; }
    void Terminate() override {}
    void TrimWorkingSet() override {}
};

TEST(RunPlans, CallOutsThatTickOrDeletePlansAreSafe)
{
    test::FakeWallClock clock(At(kMonday, 10, 0));
    TMainOptions options;
    options.AutoUpdate = false;
    TPlanList plans;
    ReenteringActions actions;
    TScheduler scheduler{clock, actions, options, [&]() -> TPlanList& { return plans; }};
    // At 10:00 all three windows are already open, so a single tick finds every plan due.
    plans.Add(Plan(ttOnce, At(kMonday, 9, 0), At(kMonday, 11, 0), 1));
    plans.Add(Plan(ttOnce, At(kMonday, 9, 0), At(kMonday, 11, 0), 2));
    plans.Add(Plan(ttOnce, At(kMonday, 9, 0), At(kMonday, 11, 0), 3));
    actions.OnPlay = [&](int id) {
        // This runs inside PlayStation, while the outer tick is still going through the list. Were
        // a plan marked as running only after the call, the nested tick would start it again and
        // recurse without end.
        scheduler.Tick();  // a nested tick starts nothing a second time
        // Delete takes an index, not an id: index 1 is the plan with id 2. The outer tick must
        // then neither touch the deleted plan nor skip id 3, which moves down to index 1.
        if (id == 1) plans.Delete(1);
    };
    scheduler.Tick();
    EXPECT_EQ(actions.Plays, 2) << "plan 1 and plan 3; plan 2 was deleted before its turn";
    ASSERT_EQ(plans.Count(), 2);
    EXPECT_TRUE(plans.Items(0).Running);
    EXPECT_TRUE(plans.Items(1).Running);
}

struct PlanFileTest : testing::Test {
    test::TempDir tmp;
    // Built from tmp, so it has to be declared after it.
    std::string file = tmp.File("plan.dat");

    // Binary mode keeps the CR and LF bytes as given. The stream is a temporary, so the file is
    // flushed and closed when the statement ends.
    void Write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    std::string Read()
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

TEST_F(PlanFileTest, ReadsLinesAsWrittenOrEditedByHand)
{
    // The fields are id, name, kind of time, start, end, action and volume, parted by tabs. Kind
    // 257 has to be refused before it is narrowed: cut to a byte it would be 1, a valid daily
    // plan.
    Write(
        "\r\n   \r\n"
        "2345\tJazz FM\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t80\r\n"
        "7\tTalk\t2\t1899/12/30 08:00:00\t1900/01/03 17:30:00\t1\n"  // LF only, no volume
        "8\tBad kind\tx\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t80\r\n"
        "8\tNo byte\t257\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t80\r\n"
        "  9\tShort\t0  \n"
        "abc\tOdd\t0\tnot a date\t2026-12-07 10:00\tz\t\r\n");
    TPlanList list(file);
    ASSERT_EQ(list.Count(), 4) << "blank lines and the lines without a valid kind of time left out";
    const TPlanItem& daily = list.Items(0);
    EXPECT_EQ(daily.RadioID, 2345);
    EXPECT_EQ(daily.RadioName, "Jazz FM");
    EXPECT_EQ(daily.TimeType, ttDaily);
    // 1899-12-30 is day zero of TDateTime, so a daily time written with that date reads back as
    // the bare time of day.
    EXPECT_DOUBLE_EQ(daily.StartTime, EncodeTime(8, 0, 0));
    EXPECT_DOUBLE_EQ(daily.EndTime, EncodeTime(9, 0, 0));
    EXPECT_EQ(daily.Action, paPlay);
    EXPECT_EQ(daily.Volume, 80);
    EXPECT_FALSE(daily.Running);

    const TPlanItem& weekly = list.Items(1);
    EXPECT_EQ(weekly.TimeType, ttWeekly);
    EXPECT_EQ(weekly.StartDay(), 0);
    // Weekly days are stored as dates counted from day zero: 1900-01-03 is four days after
    // 1899-12-30, so it means Friday.
    EXPECT_EQ(weekly.EndDay(), 4);
    EXPECT_DOUBLE_EQ(weekly.EndTime, 4 + EncodeTime(17, 30, 0));
    EXPECT_EQ(weekly.Action, paRecord);
    EXPECT_EQ(weekly.Volume, 0) << "a missing field reads as 0";

    EXPECT_EQ(list.Items(2).RadioID, 9);
    EXPECT_EQ(list.Items(2).StartTime, 0) << "missing dates read as 0";
    // A bad id or date costs only that field, not the line: the id and start become 0, while the
    // end, written without seconds, still reads.
    EXPECT_EQ(list.Items(3).RadioID, 0);
    EXPECT_EQ(list.Items(3).StartTime, 0);
    EXPECT_DOUBLE_EQ(list.Items(3).EndTime, At(kMonday, 10, 0));
}

TEST_F(PlanFileTest, SavedPlansLoadTheSame)
{
    TPlanList list(file);
    EXPECT_EQ(list.Count(), 0) << "no file, no plans";
    list.Add(Plan(ttOnce, At(kMonday, 10, 0, 5), At(kMonday, 10, 30, 59)));
    list.Add(Plan(ttDaily, EncodeTime(8, 0, 0), EncodeTime(9, 0, 0), 7, paRecord));
    list.Add(Plan(ttWeekly, 5 + EncodeTime(9, 0, 0), 0 + EncodeTime(12, 0, 0), 100200));
    // A tab or line end inside a name would split the record when it is read back. Each such
    // character is written as one space, so the CR LF pair leaves two.
    list.Items(1).RadioName = "News\tand\r\nweather";
    list.Save();

    const std::string text = Read();
    EXPECT_NE(text.find("7\tNews and  weather\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t1\t80"
                        "\r\n"),
              std::string::npos)
        << text;
    // Saturday is offset 5 and is written as 1900-01-04; Monday is offset 0 and is written as
    // 1899-12-30, so the end date comes before the start date.
    EXPECT_NE(text.find("\t1900-01-04 09:00:00\t1899-12-30 12:00:00\t"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(tmp.Path()))
        EXPECT_EQ(entry.path().filename(), "plan.dat") << "a temp file was left behind";

    TPlanList again(file);
    ASSERT_EQ(again.Count(), 3);
    // The file holds the name with spaces, so the expected item takes that form before the
    // comparison.
    list.Items(1).RadioName = "News and  weather";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(again.Items(i).SameAs(list.Items(i))) << i;

    TPlanItem copy;
    copy.Assign(list.Items(0));
    EXPECT_TRUE(copy.SameAs(list.Items(0)));
    // One second is enough to make two plans differ.
    copy.EndTime += 1.0 / 86400;
    EXPECT_FALSE(copy.SameAs(list.Items(0)));
}

TEST_F(PlanFileTest, SaveFailureReachesTheCaller)
{
    // The folder "missing" is never created, so the file cannot be written; Save must throw rather
    // than lose the plans silently.
    TPlanList list(tmp.File("missing/plan.dat"));
    list.Add(Plan(ttDaily, EncodeTime(8, 0, 0), EncodeTime(9, 0, 0)));
    EXPECT_THROW(list.Save(), EWriteError);
}

}  // namespace
