/*
 * Converts between fractional day counts, calendar days and month/day/year text, and unpacks
 * MS-DOS stamps into day counts. DecodeDate and EncodeDate undo each other for whole days in
 * range; formatting relies on the first, stamps on the second. Failure travels as a value: a date
 * that cannot be decoded becomes all zeros, and a bad stamp becomes 0, which DateToText takes for
 * an empty date.
 */
#include "text/DateText.h"

#include "text/StringHelpers.h"
#include "text/TextReplace.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Day count of 1 January 1970, where the civil-date arithmetic below counts
// from.
constexpr std::int64_t kUnixEpochDay = 25569;

bool IsLeapYear(int Year) {
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int DaysInMonth(int Year, int Month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must be 1 to 12, since it indexes the table unchecked.
    return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

} // namespace

// Written out, because MinGW's printf brings most of its floating-point code
// into the program with it.
std::string ZeroPadded(int Value, std::size_t Width) {
    std::string Digits = IntToText(Value, false);
    // A number longer than Width is kept whole, never cut.
    if (Digits.size() < Width)
        Digits.insert(0, Width - Digits.size(), '0');
    return Digits;
}

// The civil-date conversions count years from 1 March, so that the leap day
// ends the year, in 400-year eras of 146097 days.
CalendarDate DecodeDate(double Date) {
    // The limits are a day wider because the cast truncates toward zero, so 2958465.5 is still the
    // last day. NaN fails both comparisons and is turned away before the cast, which would be
    // undefined for it.
    if (!(Date > kFirstDay - 1.0 && Date < kLastDay + 1.0)) {
        return CalendarDate();
    }
    const std::int64_t Z = static_cast<std::int64_t>(Date) - kUnixEpochDay + 719468;
    const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const std::int64_t Doe = Z - Era * 146097;
    // Removes the leap days from Doe so that dividing by 365 gives the year of the era. For 25569,
    // Z is 719468, Era 4, Doe 135080, Yoe 369, Doy 306 and Mp 10: 1 January 1970.
    const std::int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const std::int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const std::int64_t Mp = (5 * Doy + 2) / 153;
    CalendarDate Result;
    Result.Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    Result.Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    // January and February close a year that began the previous March, hence the added 1.
    Result.Year = static_cast<int>(Yoe + Era * 400 + (Result.Month <= 2 ? 1 : 0));
    return Result;
}

std::optional<double> EncodeDate(int Year, int Month, int Day) {
    // The month is checked before DaysInMonth uses it as an index.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth(Year, Month)) {
        return std::nullopt;
    }
    const std::int64_t Y = Year - (Month <= 2 ? 1 : 0);
    const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const std::int64_t Yoe = Y - Era * 400;
    // The quotient is the number of days before the month, counted from March: 0, 31, 61 and so
    // on.
    const std::int64_t Doy = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
    const std::int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return static_cast<double>(Era * 146097 + Doe - 719468 + kUnixEpochDay);
}

// Compares exactly: 0.25 has a time of day, so it is not empty and prints as 30 December 1899.
bool IsZeroDate(double Date) {
    return Date == 0.0;
}

std::string FormatMonthDayYear(double Date, char Separator) {
    const CalendarDate D = DecodeDate(Date);
    return ZeroPadded(D.Month, 2) + Separator + ZeroPadded(D.Day, 2) + Separator +
           ZeroPadded(D.Year, 4);
}

// Only lower-case letters are replaced, one for one, so the length stays that of the format.
std::string BlankDateText(const std::string& ShortDateFormat) {
    std::string Text = ReplaceAll(ShortDateFormat, "m", " ");
    Text = ReplaceAll(Text, "d", " ");
    return ReplaceAll(Text, "y", " ");
}

std::string DateToText(double Date, bool BlankWhenZero, char Separator,
                       const std::string& ShortDateFormat) {
    if (IsZeroDate(Date)) {
        return BlankWhenZero ? std::string() : BlankDateText(ShortDateFormat);
    }
    return FormatMonthDayYear(Date, Separator);
}

double DosDateTimeToDateTime(std::int32_t Packed) {
    // Unsigned, so that stamps from 2044 on, which set the top bit, do not shift into a negative
    // year.
    const auto U = static_cast<std::uint32_t>(Packed);
    const int Year = 1980 + static_cast<int>(U >> 25);
    const int Month = static_cast<int>((U >> 21) & 0x0F);
    const int Day = static_cast<int>((U >> 16) & 0x1F);
    const int Hour = static_cast<int>((U >> 11) & 0x1F);
    const int Minute = static_cast<int>((U >> 5) & 0x3F);
    const int Second = static_cast<int>(U & 0x1F) * 2;
    const std::optional<double> Date = EncodeDate(Year, Month, Day);
    // The bit fields can hold more than a clock shows, such as hour 31 or second 62. A stamp of 0
    // fails in EncodeDate, its month being 0.
    if (!Date || Hour > 23 || Minute > 59 || Second > 59) {
        return 0.0;
    }
    return *Date + (Hour * 3600 + Minute * 60 + Second) / 86400.0;
}

double PackedDosTimeToDay(std::int32_t Packed) {
    return std::trunc(DosDateTimeToDateTime(Packed));
}
