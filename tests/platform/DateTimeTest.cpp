/*
 * Checks the conversions between calendar fields, a day-count number and Unix seconds. Day 0 is
 * 1899-12-30 and the fraction is the time of day, so 1970-01-01 is 25569 and noon adds 0.5. Parts
 * and ExpectSame build and compare the field form, while ScopedTimeZone changes the zone of the
 * whole process for the local-time checks.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace sorvel;

namespace {

DateTimeParts Parts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    DateTimeParts p;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    p.second = s;
    p.millisecond = ms;
    return p;
}

void ExpectSame(const DateTimeParts& a, const DateTimeParts& b)
{
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.millisecond, b.millisecond);
}

// Sets the process's time zone for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        // setenv may invalidate the pointer from getenv, so the value is copied into old_ first.
        // had_ tells an unset TZ from an empty one, and the destructor restores either state.
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST(DateTime, KnownDates)
{
    struct Case {
        int y, m, d;
        double value;
    };
    // 1900 is no leap year: January 1 is day 2, February 1 is 33 and March 1 is 61. Day 0 is also
    // a valid date, so a result of 0 alone does not prove bad input.
    const Case cases[] = {
        {1899, 12, 30, 0},       {2000, 1, 1, 36526},
        {1970, 1, 1, 25569},     {1900, 3, 1, 61},
        {9999, 12, 31, 2958465}, {2001, 2, 29, 0},
        {2000, 13, 1, 0},        {0, 1, 1, 0},  // invalid: 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(24, 0, 0), 0);
    // Starts at 1 to show that a refused minute of 60 leaves the output untouched.
    TDateTime out = 1;
    EXPECT_FALSE(TryEncodeDateTime(Parts(2000, 1, 1, 10, 60), out));
    EXPECT_EQ(out, 1);
}

TEST(DateTime, EncodeDecodeRoundTrip)
{
    const DateTimeParts cases[] = {
        Parts(2000, 1, 1),
        Parts(2000, 2, 29, 23, 59, 59, 999),
        Parts(1899, 12, 29, 6, 0, 0),  // before the epoch the time still counts forward
        Parts(1601, 1, 1, 12, 30, 15, 250),
        Parts(2038, 1, 19, 3, 14, 8),
        Parts(9999, 12, 31, 23, 59, 59, 999),
    };
    for (const auto& p : cases) {
        const TDateTime t = EncodeDateTime(p);
        ExpectSame(DecodeDateTime(t), p);
    }
    // Day -1 at 06:00 is -1 - 0.25, not -0.75: below zero the fraction's size is still the time of
    // day.
    EXPECT_EQ(EncodeDateTime(Parts(1899, 12, 29, 6)), -1.25);
    EXPECT_EQ(DayOfWeek(EncodeDate(2000, 1, 1)), 7);  // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);  // a Sunday
    // Day -6, so the weekday must also come out right for negative day numbers, where a plain % in
    // C++ gives a negative remainder.
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
    // Rounding to the millisecond carries into the next day.
    ExpectSame(DecodeDateTime(36526 + (86400000 - 0.4) / 86400000), Parts(2000, 1, 2));
}

TEST(DateTime, UnixTimeUtcAndLocal)
{
    EXPECT_EQ(UnixToDateTime(0), 25569);
    EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
    ExpectSame(DecodeDateTime(UnixToDateTime(-1)), Parts(1969, 12, 31, 23, 59, 59));
    // This moment is 80000 seconds into its day, a fraction a double cannot hold exactly, so the
    // way back has to round to get the same second.
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);

    ScopedTimeZone tz("XYZ-2");  // two hours east of UTC
    ExpectSame(DecodeDateTime(UnixToLocalDateTime(0)), Parts(1970, 1, 1, 2));
    EXPECT_EQ(LocalDateTimeToUnix(EncodeDateTime(Parts(1970, 1, 1, 2))), 0);
    EXPECT_EQ(LocalDateTimeToUnix(UnixToLocalDateTime(1700000000)), 1700000000);
}

TEST(DateTime, ComparisonsIgnoreFractionsOfASecond)
{
    const TDateTime base = EncodeDateTime(Parts(2020, 5, 1, 10, 0, 0, 100));
    const TDateTime sameSecond = EncodeDateTime(Parts(2020, 5, 1, 10, 0, 0, 900));
    const TDateTime nextSecond = EncodeDateTime(Parts(2020, 5, 1, 10, 0, 1, 50));
    // Fractions are cut off, not rounded: base to later is 2.899 seconds, yet the answer is 2
    // because second 0 is compared with second 2.
    const TDateTime later = EncodeDateTime(Parts(2020, 5, 1, 10, 0, 2, 999));
    EXPECT_EQ(CompareSeconds(base, sameSecond), 0);
    EXPECT_LT(CompareSeconds(sameSecond, nextSecond), 0);
    EXPECT_GT(CompareSeconds(later, base), 0);
    EXPECT_EQ(SecondsBetween(later, base), 2);
    EXPECT_EQ(SecondsBetween(base, later), 2);
    EXPECT_EQ(WholeSeconds(EncodeDate(1900, 1, 1)), 2 * 86400);
}
