#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Dates are day counts since 30 December 1899, the fraction being the time of
// day; 0 means no date. The whole day is the value truncated toward zero, so
// -0.5 is midday of 30 December 1899, as the form library counts.

struct CalendarDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

// Day counts of 1 January 0001 and 31 December 9999, the range of dates.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

// The calendar day of Date (proleptic Gregorian). A value outside the years 1
// to 9999, or not a number, gives 0/0/0, written "00/00/0000".
CalendarDate DecodeDate(double Date);

// The day count of a calendar day, or nothing when it is not a day of the
// years 1 to 9999.
std::optional<double> EncodeDate(int Year, int Month, int Day);

bool IsZeroDate(double Date);

// Value (never negative) with zeros in front up to Width digits, as printf's
// "%0*d" writes it.
std::string ZeroPadded(int Value, std::size_t Width);

// Date written as "mm/dd/yyyy" with Separator for "/", whatever order the
// regional settings prefer; the time of day is ignored.
std::string FormatMonthDayYear(double Date, char Separator);

// The text of an empty date field: ShortDateFormat with each "m", "d" and "y"
// turned into a blank. Its other characters stay, "/" included.
std::string BlankDateText(const std::string& ShortDateFormat = "mm/dd/yyyy");

// Date as month/day/year text; an empty date gives the empty text when
// BlankWhenZero, else the blank date text.
std::string DateToText(double Date, bool BlankWhenZero, char Separator,
                       const std::string& ShortDateFormat = "mm/dd/yyyy");

// An MS-DOS packed local date and time (date in the high 16 bits, time in the
// low 16, two-second steps) as a date-time value; 0 when a field is out of
// range, so a damaged stamp reads as "no date".
double DosDateTimeToDateTime(std::int32_t Packed);

// The whole day of a packed stamp, without its time of day.
double PackedDosTimeToDay(std::int32_t Packed);
