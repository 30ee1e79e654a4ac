/*
 * Supplies the regional separator and two shared, changeable formats, and feeds the separator and
 * date format to the four-argument DateToText.
 */
#include "text/LocaleDate.h"

#include "text/DateText.h"

#include <windows.h>

char SystemDateSeparator() {
    char Separator[8] = {};
    // The returned length counts the terminator, so 1 means an empty separator and 0 a failure.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, Separator, sizeof Separator) < 2)
        return '/';
    return Separator[0];
}

std::string& ShortDateFormat() {
    static std::string Format = "mm/dd/yyyy";
    return Format;
}

std::string DateToText(double Date, bool BlankWhenZero) {
    return DateToText(Date, BlankWhenZero, SystemDateSeparator(), ShortDateFormat());
}

std::string& LongTimeFormat() {
    static std::string Format = "hh:mm:ss";
    return Format;
}
