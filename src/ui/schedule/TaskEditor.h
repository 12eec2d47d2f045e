#pragma once
// The task editor without a display: a plan's row in the list, the editor's fields to a plan
// and back, and the checks a plan passes before it is stored.
#include <array>
#include <string>

#include "ui/schedule/PlanListU.h"

namespace sorvel {

// The texts of the editor's lists (translated), by index.
struct TTaskTexts {
    std::array<std::string, 2> Actions{"Play", "Record"};
    std::array<std::string, 3> Frequencies{"Once", "Daily", "Weekly"};
    std::array<std::string, 7> Weekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
};

// What the editor's controls hold. Dates are whole days, times fractions of one.
struct TTaskFields {
    std::string ID, Name;
    int Frequency = ttOnce;
    int Action = paPlay;
    int Volume = 100;
    TDateTime StartDate = 0, EndDate = 0;
    TDateTime StartTime = 0, EndTime = 0;
    int StartWeek = 0, EndWeek = 4;  // 0 Monday .. 6 Sunday
};

// The fields a new editor starts with at now: play once, today from now until an hour later (at
// most the day's last second), Monday to Friday for a weekly plan.
TTaskFields NewTaskFields(TDateTime now);

// The row's texts after its order number: action, name, time type, start, end, volume.
std::array<std::string, 6> PlanRowTexts(const TPlanItem& item, const TTaskTexts& texts);
void ReadEditor(const TTaskFields& fields, TPlanItem& item);
// Keeps the fields a plan of its kind does not use (a daily plan keeps the dates shown).
void LoadEditor(const TPlanItem& item, TTaskFields& fields);

enum TPlanCheck { pcPlanOk, pcNoStation, pcEndNotAfterStart };
// A plan whose end is not after its start would never run: once by the full moments, daily and
// weekly by the times of day (a weekly plan's days may wrap past Sunday).
TPlanCheck CheckPlan(const TPlanItem& item, bool needStation);

}  // namespace sorvel
