#pragma once
// Small helpers under the ZIP reader: DOS date-times, percentages, folders, the message pump.
#include <cstdint>
#include <string>

namespace sorvel {

// A 32-bit DOS date-time (time in the low word, date in the high word) with every field brought
// into range; days past the end of their month are left as they are.
uint32_t ClampDosDateTime(uint32_t dosDateTime);

// Part * 100 / Whole rounded, 0 when Whole <= 0, at most 100.
int Percent(int64_t whole, int64_t part);

// Whether Dir names a folder (links followed); the current folder is never touched.
bool DirExists(const std::string& dir);
// Creates Dir with every missing parent; a folder that cannot be made is left to the caller's
// next step to notice.
void ForceDirs(const std::string& dir);
std::string DropTrailingSlash(const std::string& s);

// No window messages here: the reader runs on worker threads, whose queue is empty.
inline void YieldToMessages() {}

// "\" and "/" both separate the parts of stored names; the program's separator is "/".
void BackslashToSlash(std::string& name);

// No removable-disk sets on this platform: parts of an archive are always split files.
inline bool IsRemovableDrive(const std::string&)
{
    return false;
}
inline std::string GetVolumeLabel(const std::string&)
{
    return "";
}

// A DOS date-time as local Unix time through mktime; false for a day that is no calendar day.
bool DosDateTimeToUnix(uint32_t dosDateTime, int64_t& unixTime);

}  // namespace sorvel
