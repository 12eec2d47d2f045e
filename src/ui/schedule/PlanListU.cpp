/*
 * Keeps the timed plans in memory and moves them to and from a text file. Loading hands each line
 * to ParsePlanLine, which fills a fresh plan; saving joins what FormatPlanLine makes of the plans
 * and replaces the file whole. Changes to the list stay in memory until Save is called. Running
 * and StartedOn pass through neither direction, so a loaded plan counts as never started.
 */
#include "ui/schedule/PlanListU.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LogU.h"
#include "platform/Exception.h"
#include "platform/PascalStr.h"
#include "platform/SharedFile.h"

namespace sorvel {

namespace {

std::unique_ptr<TPlanList> processPlanList;

// The strict conversion of the kind of time: a whole decimal number that fits its byte.
bool StrictInt(std::string_view field, int& value)
{
    const std::string s = Trim(field);
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    if (!std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        s.size() > 10)
        return false;
    // A failed conversion yields -1, which the range test refuses as well. "300" passes the digit
    // test and fails here.
    value = StrToIntDef(s, -1);
    return value >= 0 && value <= 255;
}

// A name with a field or line separator in it would break the line apart on reading.
std::string StoredName(std::string name)
{
    // A TAB inside the name would push the rest of it into the field of the kind of time, and the
    // line would be refused on loading.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return name;
}

}  // namespace

void TPlanItem::Assign(const TPlanItem& source)
{
    Action = source.Action;
    Volume = source.Volume;
    RadioName = source.RadioName;
    RadioID = source.RadioID;
    TimeType = source.TimeType;
    StartTime = source.StartTime;
    EndTime = source.EndTime;
}

void TPlanItem::Edit(const TPlanItem& source)
{
    Assign(source);
    // ShouldStart compares StartedOn with today, so -1 lets the plan start again. A running plan
    // keeps its day and does not start a second time today once it stops.
    if (!Running) StartedOn = -1;
}

bool TPlanItem::SameAs(const TPlanItem& other) const
{
    return Action == other.Action && Volume == other.Volume && RadioName == other.RadioName &&
           RadioID == other.RadioID && TimeType == other.TimeType && StartTime == other.StartTime &&
           EndTime == other.EndTime;
}

int TPlanItem::StartDay() const
{
    // A weekly 2.375 gives 2, Wednesday; the .375 left over is 09:00.
    return static_cast<int>(std::trunc(StartTime));
}

int TPlanItem::EndDay() const
{
    return static_cast<int>(std::trunc(EndTime));
}

std::string PlanTimeText(TDateTime t)
{
    const DateTimeParts p = DecodeDateTime(t);
    return PadIntWithZeros(p.year, 4) + "-" + PadIntWithZeros(p.month, 2) + "-" +
           PadIntWithZeros(p.day, 2) + " " + PadIntWithZeros(p.hour, 2) + ":" +
           PadIntWithZeros(p.minute, 2) + ":" + PadIntWithZeros(p.second, 2);
}

bool ParsePlanLine(std::string_view line, TPlanItem& item)
{
    std::vector<std::string> f = SplitString(line, "\t");
    // A line cut short gets empty fields up to the seventh, so the indexes below stay in range.
    f.resize(std::max<size_t>(f.size(), 7));
    int timeType = 0;
    // Tested before item is written to, so a refused line leaves it unchanged. A kind above
    // ttWeekly, such as 7, passes, but the scheduler never starts it.
    if (!StrictInt(f[2], timeType)) return false;
    item.RadioID = StrToIntDef(f[0], 0);
    item.RadioName = f[1];
    item.TimeType = static_cast<uint8_t>(timeType);
    item.StartTime = StrToDateTimeOS(f[3], 0);
    item.EndTime = StrToDateTimeOS(f[4], 0);
    item.Action = static_cast<uint8_t>(StrToIntDef(f[5], 0));
    item.Volume = StrToIntDef(f[6], 0);
    return true;
}

std::string FormatPlanLine(const TPlanItem& item)
{
    return std::to_string(item.RadioID) + "\t" + StoredName(item.RadioName) + "\t" +
           std::to_string(item.TimeType) + "\t" + PlanTimeText(item.StartTime) + "\t" +
           PlanTimeText(item.EndTime) + "\t" + std::to_string(item.Action) + "\t" +
           std::to_string(item.Volume);
}

TPlanList::TPlanList(std::string fileName)
{
    SetFileName(fileName);
}

void TPlanList::SetFileName(const std::string& name)
{
    // Setting the same name again does not reread the file; a different one drops the plans in
    // memory, saved or not.
    if (name == fileName_) return;
    fileName_ = name;
    Load();
}

void TPlanList::Load()
{
    // Cleared before the file is opened, so a failed open leaves the list empty. References to the
    // old plans end here.
    items_.clear();
    std::ifstream in(fileName_, std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Lines end in CR LF as written; LF alone (a file edited by hand) reads the same.
    for (const std::string& raw : SplitString(text, "\n")) {
        const std::string line = Trim(raw);
        if (line.empty()) continue;
        auto item = std::make_unique<TPlanItem>();
        if (!ParsePlanLine(line, *item)) {
            LogE("TPlanList.Load", EConvertError("'" + line + "' has no valid kind of time"));
            continue;
        }
        items_.push_back(std::move(item));
    }
}

void TPlanList::Save() const
{
    std::string text;
    for (const auto& item : items_) text += FormatPlanLine(*item) + "\r\n";
    std::string error;
    if (!WriteFileAtomic(fileName_, text, error))
        throw EWriteError("Cannot write " + fileName_ + ": " + error);
}

TPlanItem& TPlanList::Add(std::unique_ptr<TPlanItem> item)
{
    // Each plan has its own allocation, so the returned reference survives growth of the vector
    // and lasts until the plan is removed.
    items_.push_back(std::move(item));
    return *items_.back();
}

void TPlanList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

void TPlanList::Remove(const TPlanItem* item)
{
    // Only addresses are compared, so a pointer to a plan already deleted is never dereferenced.
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [item](const auto& p) { return p.get() == item; });
    if (it != items_.end()) items_.erase(it);
}

TPlanList& PlanList()
{
    if (!processPlanList) processPlanList = std::make_unique<TPlanList>(GetAppPath() + "plan.dat");
    return *processPlanList;
}

void FreePlanList()
{
    // Unsaved changes are lost and references from PlanList() end; another call to it would load
    // the file anew.
    processPlanList.reset();
}

}  // namespace sorvel
