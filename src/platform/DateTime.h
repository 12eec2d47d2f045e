#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction the time of day. Used where files
// store it or the program compares times of day; durations use the monotonic clock instead.
#include <cstdint>
#include <ctime>

namespace sorvel {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 7;  // 1 Sunday .. 7 Saturday, as DayOfWeek counts
};

TDateTime EncodeDate(int year, int month, int day);  // 0 when the date is invalid
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const DateTimeParts& p);
bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out);
DateTimeParts DecodeDateTime(TDateTime t);  // rounded to the millisecond
int DayOfWeek(TDateTime t);                 // 1 Sunday .. 7 Saturday

TDateTime NowLocal();
// Unix time (UTC seconds) to and from local TDateTime, through the time zone of the machine.
TDateTime UnixToLocalDateTime(int64_t unixSeconds);
int64_t LocalDateTimeToUnix(TDateTime t);
// The same without the time zone (UTC TDateTime).
TDateTime UnixToDateTime(int64_t unixSeconds);
int64_t DateTimeToUnix(TDateTime t);

// Comparisons in whole seconds (the fractions below a second are ignored).
int64_t WholeSeconds(TDateTime t);
int CompareSeconds(TDateTime a, TDateTime b);      // <0, 0, >0
int64_t SecondsBetween(TDateTime a, TDateTime b);  // |a-b| in whole seconds

}  // namespace sorvel
