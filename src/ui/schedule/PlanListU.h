#pragma once
// The timed tasks: a plan plays, or plays and records, one station between a start and an end
// time, once, every day or on a range of weekdays. TPlanList keeps them in plan.dat, one TAB-
// separated line each; PlanList() is the process-wide list over the program folder's file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

namespace sorvel {

enum TPlanAction : uint8_t { paPlay = 0, paRecord = 1 };
enum TPlanTimeType : uint8_t { ttOnce = 0, ttDaily = 1, ttWeekly = 2 };

struct TPlanItem {
    uint8_t Action = paPlay;
    int Volume = 0;
    int RadioID = 0;
    std::string RadioName;
    uint8_t TimeType = ttOnce;
    // Once: the full moments. Daily: the time of day only. Weekly: the whole part is the weekday
    // (0 Monday .. 6 Sunday), the fraction the time of day.
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;

    // Not stored: started by the scheduler and not yet stopped.
    bool Running = false;
    // Not stored: the day (whole part of the local time) it last started in this run; -1 never.
    // A clock set back by hand or a resume must not start the same day's window twice.
    int64_t StartedOn = -1;

    // The seven stored fields.
    void Assign(const TPlanItem& source);
    // The user's change in the task editor: the stored fields, and a plan that is not running
    // runs at its new times even when it already ran today. A running plan keeps running.
    void Edit(const TPlanItem& source);
    bool SameAs(const TPlanItem& other) const;
    int StartDay() const;
    int EndDay() const;
};

class TPlanList {
public:
    explicit TPlanList(std::string fileName = {});
    TPlanList(const TPlanList&) = delete;
    TPlanList& operator=(const TPlanList&) = delete;

    const std::string& FileName() const { return fileName_; }
    // A different name (compared exactly) is stored and loaded.
    void SetFileName(const std::string& name);
    // Every plan of the file; a missing file gives an empty list, a bad line is logged and left
    // out.
    void Load();
    // The whole file rewritten through a temp file; throws EWriteError when it cannot be.
    void Save() const;

    int Count() const { return static_cast<int>(items_.size()); }
    TPlanItem& Items(int index) { return *items_.at(static_cast<size_t>(index)); }
    const TPlanItem& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
    // The list owns the plan from then on.
    TPlanItem& Add(std::unique_ptr<TPlanItem> item);
    void Delete(int index);
    void Remove(const TPlanItem* item);
    void Clear() { items_.clear(); }

    // The user started, paused, stopped or changed what plays, or stopped a recording: a plan
    // keeps its state whatever the user does, so nothing changes.
    void NotifyUserPlay() {}
    void NotifyUserRecordStop() {}

private:
    std::string fileName_;
    std::vector<std::unique_ptr<TPlanItem>> items_;
};

// One line of plan.dat (already trimmed, not empty): false when its kind of time is not a number.
bool ParsePlanLine(std::string_view line, TPlanItem& item);
// The line a plan is stored as, without the line end.
std::string FormatPlanLine(const TPlanItem& item);
// "yyyy-mm-dd hh:nn:ss", the form plan.dat stores; daily and weekly values print from the epoch.
std::string PlanTimeText(TDateTime t);

// The process-wide list over AppPath + "plan.dat", loaded on the first call.
TPlanList& PlanList();
// Program end.
void FreePlanList();

}  // namespace sorvel
