/*
 * Converts between calendar fields, Unix seconds and TDateTime, a count of days from 1899-12-30
 * whose fraction is the time of day. Encoding validates the fields before DaysFromCivil turns them
 * into a day number; decoding runs through Split and CivilFromDays. Both directions must treat the
 * fraction of a negative value alike. Comparisons and differences work on whole seconds taken from
 * Split, not on the floating-point values.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdlib>

namespace sorvel {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 back to 1899-12-30.
constexpr int64_t kUnixEpochDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so a leap day comes last and shifts no other month. 1970-01-01
    // becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468
    // gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    // Division truncates toward zero, so a negative z is lowered first to keep doe within
    // 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. Day 1460, the leap day that ends
    // the first four years, gives 1459 / 365 = 3; uncorrected it would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool ValidDate(int y, int m, int d)
{
    // The month is checked before DaysInMonth runs, because that function indexes its table with m
    // - 1 unchecked.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

bool ValidTime(int h, int mi, int s, int ms)
{
    return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

// A TDateTime as a whole day (its date) and the milliseconds into that day. Before 1899-12-30
// the fraction still counts forward from the day's start (-1.25 is 1899-12-29 06:00).
void Split(TDateTime t, int64_t& day, int64_t& ms)
{
    // Far outside the years 1..9999 a value is garbage; keep the arithmetic in range.
    if (!std::isfinite(t) || std::fabs(t) > 1e7) t = 0;
    if (t >= 0) {
        const auto total = static_cast<int64_t>(std::llround(t * kMsPerDay));
        day = total / kMsPerDay;
        ms = total % kMsPerDay;
        return;
    }
    const double whole = std::trunc(t);
    day = static_cast<int64_t>(whole);
    ms = static_cast<int64_t>(std::llround((whole - t) * kMsPerDay));
    // Rounding can fill up the day: -1.9999999999 gives 86400000 ms, which is carried to the start
    // of day 0. The branch above needs no such step, as it rounds the total before splitting it.
    if (ms == kMsPerDay) {
        ++day;
        ms = 0;
    }
}

// Seconds since 1899-12-30 00:00 of the calendar time t names.
int64_t CalendarSeconds(TDateTime t)
{
    int64_t day, ms;
    Split(t, day, ms);
    return day * kSecondsPerDay + ms / 1000;
}

TDateTime FromTm(const std::tm& tm, int ms)
{
    DateTimeParts p;
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    // Second 60 would fail ValidTime and turn the whole result into 0.
    p.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second
    p.millisecond = ms;
    return EncodeDateTime(p);
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day)
{
    // 0 is also the value of 1899-12-30, so a caller that must tell a bad date from that one needs
    // TryEncodeDateTime.
    if (!ValidDate(year, month, day)) return 0;
    return static_cast<TDateTime>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kUnixEpochDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (!ValidTime(hour, minute, second, millisecond)) return 0;
    return static_cast<TDateTime>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
           kMsPerDay;
}

bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out)
{
    if (!ValidDate(p.year, p.month, p.day) || !ValidTime(p.hour, p.minute, p.second, p.millisecond))
        return false;
    const TDateTime date = EncodeDate(p.year, p.month, p.day);
    const TDateTime time = EncodeTime(p.hour, p.minute, p.second, p.millisecond);
    // Below zero the time is subtracted, as Split expects: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    // On failure out is left untouched.
    out = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime EncodeDateTime(const DateTimeParts& p)
{
    TDateTime t = 0;
    return TryEncodeDateTime(p, t) ? t : 0;
}

DateTimeParts DecodeDateTime(TDateTime t)
{
    int64_t day, ms;
    Split(t, day, ms);
    DateTimeParts p;
    CivilFromDays(day - kUnixEpochDays, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.hour = static_cast<int>(ms / 3600000);
    // Sunday is 1 and Saturday 7. Day 0 was a Saturday: (0 + 7 + 6) % 7 + 1 = 7. The added 7 keeps
    // the remainder from going negative for earlier days.
    p.dayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
    return p;
}

int DayOfWeek(TDateTime t)
{
    return DecodeDateTime(t).dayOfWeek;
}

TDateTime NowLocal()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime UnixToLocalDateTime(int64_t unixSeconds)
{
    const auto t = static_cast<time_t>(unixSeconds);
    std::tm tm{};
    // A time that cannot be expressed as local time falls back to the UTC conversion.
    if (!localtime_r(&t, &tm)) return UnixToDateTime(unixSeconds);
    return FromTm(tm, 0);
}

int64_t LocalDateTimeToUnix(TDateTime t)
{
    const DateTimeParts p = DecodeDateTime(t);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1;  // let the zone's rules decide
    // Milliseconds are dropped. mktime returns -1 on failure, which is also the valid second
    // before 1970 UTC.
    return static_cast<int64_t>(std::mktime(&tm));
}

TDateTime UnixToDateTime(int64_t unixSeconds)
{
    int64_t days = unixSeconds / kSecondsPerDay;
    int64_t seconds = unixSeconds % kSecondsPerDay;
    // Borrows a day so that the seconds count forward: -1 becomes day -1 and second 86399, which
    // is 1969-12-31 23:59:59.
    if (seconds < 0) {
        --days;
        seconds += kSecondsPerDay;
    }
    const auto date = static_cast<TDateTime>(days + kUnixEpochDays);
    const TDateTime time = static_cast<TDateTime>(seconds) / kSecondsPerDay;
    return date >= 0 ? date + time : date - time;
}

int64_t DateTimeToUnix(TDateTime t)
{
    // No time zone is applied, so this reverses UnixToDateTime, not UnixToLocalDateTime.
    return CalendarSeconds(t) - kUnixEpochDays * kSecondsPerDay;
}

int64_t WholeSeconds(TDateTime t)
{
    return CalendarSeconds(t);
}

int CompareSeconds(TDateTime a, TDateTime b)
{
    // Two times within the same second compare as equal, whatever their milliseconds.
    const int64_t sa = WholeSeconds(a);
    const int64_t sb = WholeSeconds(b);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

int64_t SecondsBetween(TDateTime a, TDateTime b)
{
    // Each side loses its milliseconds first, so 10:00:00.900 and 10:00:01.000 are one second
    // apart.
    return std::llabs(WholeSeconds(a) - WholeSeconds(b));
}

}  // namespace sorvel
