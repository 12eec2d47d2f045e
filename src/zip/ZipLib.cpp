/*
 * Helpers for the archive reader: DOS date handling, progress percentages and path and folder
 * work. They keep no state between calls. Dates are packed with the date in the upper 16 bits and
 * the time in the lower 16, seconds in steps of two.
 */
#include "zip/ZipLib.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

namespace sorvel {

// Forces each field into its range by itself, so 31 April stays. A value of 0 has month and day 0
// and becomes 0x00210000, 1 January 1980.
uint32_t ClampDosDateTime(uint32_t dosDateTime)
{
    uint32_t time = dosDateTime & 0xFFFF, date = dosDateTime >> 16;
    uint32_t hour = time >> 11, minute = (time >> 5) & 0x3F, sec2 = time & 0x1F;
    uint32_t year = date >> 9, month = (date >> 5) & 0x0F, day = date & 0x1F;
    bool changed = false;
    auto clamp = [&changed](uint32_t& v, uint32_t lo, uint32_t hi) {
        if (v < lo) v = lo, changed = true;
        if (v > hi) v = hi, changed = true;
    };
    clamp(hour, 0, 23);
    clamp(minute, 0, 59);
    clamp(sec2, 0, 29);  // 58 seconds
    clamp(year, 0, 2099 - 1980);
    clamp(month, 1, 12);
    clamp(day, 1, 31);
    if (!changed) return dosDateTime;
    time = (hour << 11) | (minute << 5) | sec2;
    date = (year << 9) | (month << 5) | day;
    return (date << 16) | time;
}

int Percent(int64_t whole, int64_t part)
{
    if (whole <= 0) return 0;
    // Floating point keeps part * 100 from overflowing. 2 of 3 gives 67.
    const long double p = static_cast<long double>(part) * 100.0L / static_cast<long double>(whole);
    const int64_t r = static_cast<int64_t>(p + 0.5L);
    return r > 100 ? 100 : static_cast<int>(r);
}

bool DirExists(const std::string& dir)
{
    struct stat st {};
    return ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DropTrailingSlash(const std::string& s)
{
    // Removes one slash at most and leaves the root "/" whole.
    if (s.size() > 1 && s.back() == '/') return s.substr(0, s.size() - 1);
    return s;
}

void ForceDirs(const std::string& dir)
{
    const std::string d = DropTrailingSlash(dir);
    if (d.empty() || d == "/" || DirExists(d)) return;
    const auto slash = d.rfind('/');
    // Parents are made first, since mkdir makes one level only.
    if (slash != std::string::npos && slash > 0) ForceDirs(d.substr(0, slash));
    ::mkdir(d.c_str(), 0777);
}

void BackslashToSlash(std::string& name)
{
    for (char& c : name)
        if (c == '\\') c = '/';
}

bool DosDateTimeToUnix(uint32_t dosDateTime, int64_t& unixTime)
{
    const uint32_t time = dosDateTime & 0xFFFF, date = dosDateTime >> 16;
    std::tm tm{};
    tm.tm_year = static_cast<int>(date >> 9) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // Lets mktime work out whether summer time applies, as the fields are local time.
    tm.tm_isdst = -1;
    const int wantDay = tm.tm_mday, wantMon = tm.tm_mon;
    const std::time_t t = std::mktime(&tm);
    // Set even when the result is false.
    unixTime = static_cast<int64_t>(t);
    // mktime rolls 31 April into 1 May; such a date is no calendar day.
    return t != static_cast<std::time_t>(-1) && tm.tm_mday == wantDay && tm.tm_mon == wantMon;
}

}  // namespace sorvel
