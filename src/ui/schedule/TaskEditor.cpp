/*
 * Translates between a plan and the editor's fields without touching a widget. A plan stores each
 * moment as one number: the fraction is the time of day, and the whole part is the date of a once
 * plan, the weekday of a weekly plan or zero for a daily one. ReadEditor composes that number,
 * LoadEditor takes it apart, PlanRowTexts renders it, and CheckPlan judges the result before it is
 * stored.
 */
#include "ui/schedule/TaskEditor.h"

#include <cmath>

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

TDateTime DatePart(TDateTime t)
{
    return std::floor(t);
}

TDateTime TimePart(TDateTime t)
{
    return t - std::floor(t);
}

std::string TimeText(TDateTime t)
{
    // Skips the 11 characters before the time, as many as a date like 2024-05-01 and a blank take.
    return PlanTimeText(TimePart(t)).substr(11);
}

std::string MomentText(const TPlanItem& item, TDateTime t, int day, const TTaskTexts& texts)
{
    switch (item.TimeType) {
        case ttOnce:
            return PlanTimeText(t);
        case ttDaily:
            return TimeText(t);
        default:
            // A day outside 0..6 gives no weekday name, so the array is not read out of bounds.
            return (day >= 0 && day < 7 ? texts.Weekdays[day] : std::string()) + " " + TimeText(t);
    }
}

// Whole seconds of the time of day.
int64_t SecondsOfDay(TDateTime t)
{
    return WholeSeconds(TimePart(t));
}

}  // namespace

TTaskFields NewTaskFields(TDateTime now)
{
    TTaskFields f;
    f.StartDate = f.EndDate = DatePart(now);
    const DateTimeParts p = DecodeDateTime(now);
    // Rebuilt from whole seconds, so a fraction of a second in now is lost. At 22:15:30 the end
    // becomes 23:15:30, at 23:15:30 it becomes 23:59:59.
    f.StartTime = EncodeTime(p.hour, p.minute, p.second);
    // An hour later, within the same day: a plan whose end is its start would be refused.
    f.EndTime = p.hour < 23 ? EncodeTime(p.hour + 1, p.minute, p.second) : EncodeTime(23, 59, 59);
    return f;
}

std::array<std::string, 6> PlanRowTexts(const TPlanItem& item, const TTaskTexts& texts)
{
    const auto pick = [](const auto& list, int i) {
        // An index without a text leaves the cell empty.
        return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : std::string();
    };
    return {pick(texts.Actions, item.Action),
            item.RadioName,
            pick(texts.Frequencies, item.TimeType),
            MomentText(item, item.StartTime, item.StartDay(), texts),
            MomentText(item, item.EndTime, item.EndDay(), texts),
            IntToStr(item.Volume)};
}

void ReadEditor(const TTaskFields& f, TPlanItem& item)
{
    item.RadioID = StrToIntDef(f.ID, 0);
    item.RadioName = f.Name;
    item.TimeType = static_cast<uint8_t>(f.Frequency);
    item.Action = static_cast<uint8_t>(f.Action);
    item.Volume = f.Volume;
    switch (f.Frequency) {
        case ttOnce:
            item.StartTime = DatePart(f.StartDate) + TimePart(f.StartTime);
            item.EndTime = DatePart(f.EndDate) + TimePart(f.EndTime);
            break;
        case ttDaily:
            item.StartTime = TimePart(f.StartTime);
            item.EndTime = TimePart(f.EndTime);
            break;
        default:
            // Wednesday at 18:00 becomes 2 + 0.75 = 2.75.
            item.StartTime = f.StartWeek + TimePart(f.StartTime);
            item.EndTime = f.EndWeek + TimePart(f.EndTime);
            break;
    }
}

void LoadEditor(const TPlanItem& item, TTaskFields& f)
{
    f.ID = IntToStr(item.RadioID);
    f.Name = item.RadioName;
    f.Frequency = item.TimeType;
    f.Action = item.Action;
    f.Volume = item.Volume;
    if (item.TimeType == ttOnce) {
        f.StartDate = DatePart(item.StartTime);
        f.EndDate = DatePart(item.EndTime);
    } else if (item.TimeType == ttWeekly) {
        f.StartWeek = item.StartDay();
        f.EndWeek = item.EndDay();
    }
    f.StartTime = TimePart(item.StartTime);
    f.EndTime = TimePart(item.EndTime);
}

TPlanCheck CheckPlan(const TPlanItem& item, bool needStation)
{
    if (needStation && item.RadioName.empty()) return pcNoStation;
    if (item.TimeType == ttOnce) {
        // Weekly plans skip this test on the full moment: Friday 22:00 to Monday 23:00 is 4.92 to
        // 0.96, yet passes because 23:00 is later than 22:00.
        if (CompareSeconds(item.EndTime, item.StartTime) <= 0) return pcEndNotAfterStart;
    } else if (SecondsOfDay(item.EndTime) <= SecondsOfDay(item.StartTime)) {
        return pcEndNotAfterStart;
    }
    return pcPlanOk;
}

}  // namespace sorvel
