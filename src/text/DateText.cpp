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
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Month == 2 && IsLeapYear(Year) ? 29 : days[Month - 1];
}

// Value with zeros in front up to Width digits, as printf's "%0*d" writes
// the day, month and year (never negative). Written out, because MinGW's
// printf brings most of its floating-point code into the program with it.
std::string ZeroPadded(int Value, std::size_t Width) {
    std::string digits = IntToText(Value, false);
    if (digits.size() < Width)
        digits.insert(0, Width - digits.size(), '0');
    return digits;
}

} // namespace

// The civil-date conversions count years from 1 March, so that the leap day
// ends the year, in 400-year eras of 146097 days.
CalendarDate DecodeDate(double Date) {
    if (!(Date > kFirstDay - 1.0 && Date < kLastDay + 1.0)) {
        return CalendarDate();
    }
    const std::int64_t z = static_cast<std::int64_t>(Date) - kUnixEpochDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CalendarDate result;
    result.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    result.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    result.Year = static_cast<int>(yoe + era * 400 + (result.Month <= 2 ? 1 : 0));
    return result;
}

std::optional<double> EncodeDate(int Year, int Month, int Day) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth(Year, Month)) {
        return std::nullopt;
    }
    const std::int64_t y = Year - (Month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe - 719468 + kUnixEpochDay);
}

bool IsZeroDate(double Date) {
    return Date == 0.0;
}

std::string FormatMonthDayYear(double Date, char Separator) {
    const CalendarDate d = DecodeDate(Date);
    return ZeroPadded(d.Month, 2) + Separator + ZeroPadded(d.Day, 2) + Separator +
           ZeroPadded(d.Year, 4);
}

std::string BlankDateText(const std::string& ShortDateFormat) {
    std::string text = ReplaceAll(ShortDateFormat, "m", " ");
    text = ReplaceAll(text, "d", " ");
    return ReplaceAll(text, "y", " ");
}

std::string DateToText(double Date, bool BlankWhenZero, char Separator,
                       const std::string& ShortDateFormat) {
    if (IsZeroDate(Date)) {
        return BlankWhenZero ? std::string() : BlankDateText(ShortDateFormat);
    }
    return FormatMonthDayYear(Date, Separator);
}

double DosDateTimeToDateTime(std::int32_t Packed) {
    const auto u = static_cast<std::uint32_t>(Packed);
    const int year = 1980 + static_cast<int>(u >> 25);
    const int month = static_cast<int>((u >> 21) & 0x0F);
    const int day = static_cast<int>((u >> 16) & 0x1F);
    const int hour = static_cast<int>((u >> 11) & 0x1F);
    const int minute = static_cast<int>((u >> 5) & 0x3F);
    const int second = static_cast<int>(u & 0x1F) * 2;
    const std::optional<double> date = EncodeDate(year, month, day);
    if (!date || hour > 23 || minute > 59 || second > 59) {
        return 0.0;
    }
    return *date + (hour * 3600 + minute * 60 + second) / 86400.0;
}

double PackedDosTimeToDay(std::int32_t Packed) {
    return std::trunc(DosDateTimeToDateTime(Packed));
}
