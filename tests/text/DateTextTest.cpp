/*
 * Checks the conversions between a day number held in a double, a calendar date, its printed text
 * and a packed DOS date and time. Day 0 is 30 December 1899, and the fraction of the number is the
 * time of day. DecodeDate and EncodeDate are held against an independent day-by-day walk, and the
 * later tables use EncodeDate to work out what DateToText and DosDateTimeToDateTime must give. The
 * two operators on CalendarDate let the googletest macros compare and print dates.
 */
#include "text/DateText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

// Found by argument lookup, so beside CalendarDate, kept to this file.
static bool operator==(const CalendarDate& A, const CalendarDate& B) {
    return A.Year == B.Year && A.Month == B.Month && A.Day == B.Day;
}

static std::ostream& operator<<(std::ostream& Out, const CalendarDate& D) {
    return Out << D.Year << "-" << D.Month << "-" << D.Day;
}

namespace {

// Steps one calendar day forward by the plain month-length rule.
void NextDay(CalendarDate& D) {
    // Gregorian rule: 1900 divides by 100 but not by 400, so its February has 28 days; 2000
    // divides by 400 and has 29.
    const bool Leap = (D.Year % 4 == 0 && D.Year % 100 != 0) || D.Year % 400 == 0;
    const int Lengths[] = {31, Leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The carry goes from day to month to year: 31 December 1899 becomes day 32, then day 1 of
    // month 13, then 1 January 1900.
    if (++D.Day > Lengths[D.Month - 1]) {
        D.Day = 1;
        if (++D.Month > 12) {
            D.Month = 1;
            ++D.Year;
        }
    }
}

// Builds the packed form, date in the high 16 bits and time in the low 16. Nothing is checked, so
// the tables can pass month 13 or minute 60; those still fit their bit fields and do not spill
// into a neighbour. Seconds are stored halved, so an odd second would be lost.
std::int32_t Pack(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    const std::uint32_t Date = static_cast<std::uint32_t>((Year - 1980) << 9 | Month << 5 | Day);
    const std::uint32_t Time = static_cast<std::uint32_t>(Hour << 11 | Minute << 5 | Second / 2);
    // The shift is done unsigned because from 2044 on, (2044 - 1980) << 9 is 32768 and lands in
    // the sign bit.
    return static_cast<std::int32_t>(Date << 16 | Time);
}

// Walks every day from 1 January 0001 to 31 December 9999 and checks both
// conversions against the walk; passing 30 December 1899 at 0 pins the count.
TEST(DecodeDate, AgreesWithADayByDayWalkOverTheWholeRange) {
    CalendarDate Walk{1, 1, 1};
    bool SawEpoch = false;
    // Day and Walk advance together in the loop head. The assertions inside stop at the first
    // mismatch, which keeps one error from being reported for millions of days.
    for (std::int64_t Day = -693593; Day <= 2958465; ++Day, NextDay(Walk)) {
        const double Date = static_cast<double>(Day);
        ASSERT_EQ(DecodeDate(Date), Walk) << Day;
        ASSERT_EQ(EncodeDate(Walk.Year, Walk.Month, Walk.Day), Date) << Walk;
        if (Day == 0) {
            ASSERT_EQ(Walk, (CalendarDate{1899, 12, 30}));
            SawEpoch = true;
        }
    }
    EXPECT_TRUE(SawEpoch);
    // The loop head steps Walk once more after the last day checked, hence the first day of year
    // 10000.
    EXPECT_EQ(Walk, (CalendarDate{10000, 1, 1}));
}

TEST(DecodeDate, TimeOfDayIsCutTowardZero) {
    struct Case {
        double Date;
        CalendarDate Expected;
    };
    // Cutting and rounding down differ below zero: -1.25 is cut to -1, 29 December, where rounding
    // down would give -2, 28 December. For the same reason half a day before kFirstDay still
    // counts as the first day.
    const Case Cases[] = {
        {0.5, {1899, 12, 30}},
        {0.999999, {1899, 12, 30}},
        {-0.5, {1899, 12, 30}},
        {-1.0, {1899, 12, 29}},
        {-1.25, {1899, 12, 29}},
        {2.0, {1900, 1, 1}},
        {38061.99999, {2004, 3, 15}},
        {kFirstDay - 0.5, {1, 1, 1}},
        {kLastDay + 0.99, {9999, 12, 31}},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(DecodeDate(C.Date), C.Expected) << C.Date;
    }
}

TEST(DecodeDate, OutsideTheYearsOneTo9999GivesNoDay) {
    const double Outside[] = {kFirstDay - 1.0,
                              kLastDay + 1.0,
                              -1e300,
                              1e300,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    // Huge values and infinities do not fit an integer, so the range has to be checked before the
    // conversion. NaN fails both "less than" and "greater than", so a check that merely looks for
    // values outside the range would let it through.
    for (const double Date : Outside) {
        EXPECT_EQ(DecodeDate(Date), CalendarDate()) << Date;
    }
}

TEST(EncodeDate, RejectsDaysThatDoNotExist) {
    struct Case {
        int Year, Month, Day;
        bool Valid;
    };
    const Case Cases[] = {
        {2000, 2, 29, true},  {2004, 2, 29, true},  {1900, 2, 29, false}, {2001, 2, 29, false},
        {2004, 4, 30, true},  {2004, 4, 31, false}, {2004, 12, 31, true}, {2004, 13, 1, false},
        {2004, 0, 1, false},  {2004, 1, 0, false},  {0, 12, 31, false},   {1, 1, 1, true},
        {9999, 12, 31, true}, {10000, 1, 1, false}, {-5, 1, 1, false},    {2004, 1, 32, false},
    };
    // A day that does not exist is refused, not carried over: 31 April does not become 1 May.
    for (const Case& C : Cases) {
        EXPECT_EQ(EncodeDate(C.Year, C.Month, C.Day).has_value(), C.Valid)
            << C.Year << "-" << C.Month << "-" << C.Day;
    }
    EXPECT_EQ(EncodeDate(2004, 3, 15), 38061.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
}

TEST(IsZeroDate, OnlyZero) {
    EXPECT_TRUE(IsZeroDate(0.0));
    EXPECT_TRUE(IsZeroDate(-0.0));
    EXPECT_FALSE(IsZeroDate(0.5));
    EXPECT_FALSE(IsZeroDate(-0.5));
    // The comparison is exact, with no tolerance around zero.
    EXPECT_FALSE(IsZeroDate(1e-300));
    EXPECT_FALSE(IsZeroDate(std::numeric_limits<double>::quiet_NaN()));
}

TEST(BlankDateText, Cases) {
    EXPECT_EQ(BlankDateText(), "  /  /    ");
    EXPECT_EQ(BlankDateText("mm/dd/yyyy"), "  /  /    ");
    EXPECT_EQ(BlankDateText("dd.mm.yyyy"), "  .  .    ");
    // Lower-case d, m and y each turn into one blank; the upper-case M stays, as the separators
    // do.
    EXPECT_EQ(BlankDateText("M/d/yy"), "M/ /  ");
    EXPECT_EQ(BlankDateText("yyyy-mm-dd ddd"), "    -  -      ");
    EXPECT_EQ(BlankDateText(""), "");
}

TEST(DateToText, Cases) {
    struct Case {
        double Date;
        bool BlankWhenZero;
        char Separator;
        std::string Expected;
    };
    const double LastOf2099 = *EncodeDate(2099, 12, 31);
    const Case Cases[] = {
        {LastOf2099, false, '/', "12/31/2099"},
        {LastOf2099, true, '.', "12.31.2099"},
        {LastOf2099 + 0.75, false, '-', "12-31-2099"},
        {*EncodeDate(2004, 3, 5), false, '/', "03/05/2004"},
        {38061.6041666, true, '/', "03/15/2004"},
        {0.5, true, '/', "12/30/1899"},
        {-1.5, true, '/', "12/29/1899"},
        {kFirstDay, false, '/', "01/01/0001"},
        {kLastDay, false, '/', "12/31/9999"},
        {kLastDay + 1.0, false, '/', "00/00/0000"},
        {0.0, true, '/', ""},
        {0.0, false, '/', "  /  /    "},
        // The blank text keeps its "/" whatever the separator.
        {0.0, false, '.', "  /  /    "},
        {-0.0, true, '.', ""},
    };
    // Zero is tested on the whole number, fraction included, so 0.5 prints as 12/30/1899 even with
    // BlankWhenZero set.
    for (const Case& C : Cases) {
        EXPECT_EQ(DateToText(C.Date, C.BlankWhenZero, C.Separator), C.Expected) << C.Date;
    }
    EXPECT_EQ(DateToText(0.0, false, '.', "dd.mm.yy"), "  .  .  ");
    EXPECT_EQ(DateToText(0.0, true, '.', "dd.mm.yy"), "");
}

TEST(DosDateTimeToDateTime, Cases) {
    struct Case {
        std::int32_t Packed;
        double Expected;
    };
    const double March15 = 38061.0;
    const Case Cases[] = {
        {Pack(2004, 3, 15, 14, 30, 0), March15 + 14.5 / 24},
        {Pack(2004, 3, 15, 0, 0, 0), March15},
        {Pack(2004, 3, 15, 23, 59, 58), March15 + 86398.0 / 86400},
        {Pack(1980, 1, 1, 0, 0, 0), *EncodeDate(1980, 1, 1)},
        // Years from 2044 on set the sign bit.
        {Pack(2050, 6, 1, 12, 0, 0), *EncodeDate(2050, 6, 1) + 0.5},
        {Pack(2107, 12, 31, 23, 59, 58), *EncodeDate(2107, 12, 31) + 86398.0 / 86400},
        // Fields out of range read as no date.
        {0, 0.0},
        {Pack(2004, 0, 15, 0, 0, 0), 0.0},
        {Pack(2004, 13, 15, 0, 0, 0), 0.0},
        {Pack(2004, 2, 30, 0, 0, 0), 0.0},
        {Pack(2004, 3, 0, 0, 0, 0), 0.0},
        {Pack(2004, 3, 15, 24, 0, 0), 0.0},
        {Pack(2004, 3, 15, 0, 60, 0), 0.0},
        {Pack(2004, 3, 15, 0, 0, 60), 0.0},
        {-1, 0.0},
    };
    for (const Case& C : Cases) {
        // Summed fractions of a day may differ in the last bits, so the comparison allows a few
        // units of rounding.
        EXPECT_DOUBLE_EQ(DosDateTimeToDateTime(C.Packed), C.Expected) << std::hex << C.Packed;
    }
}

TEST(PackedDosTimeToDay, DropsTheTimeOfDay) {
    EXPECT_EQ(PackedDosTimeToDay(Pack(2004, 3, 15, 14, 30, 0)), 38061.0);
    // Two seconds before midnight still belongs to the 15th; nothing is rounded up.
    EXPECT_EQ(PackedDosTimeToDay(Pack(2004, 3, 15, 23, 59, 58)), 38061.0);
    EXPECT_EQ(PackedDosTimeToDay(Pack(2004, 3, 16, 0, 0, 0)), 38062.0);
    EXPECT_EQ(PackedDosTimeToDay(Pack(2004, 13, 1, 0, 0, 0)), 0.0);
}

} // namespace
