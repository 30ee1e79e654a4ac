#include "text/LocaleDate.h"

#include "text/DateText.h"

#include <windows.h>

char SystemDateSeparator() {
    char separator[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator) < 2)
        return '/';
    return separator[0];
}

std::string& ShortDateFormat() {
    static std::string format = "mm/dd/yyyy";
    return format;
}

std::string DateToText(double Date, bool BlankWhenZero) {
    return DateToText(Date, BlankWhenZero, SystemDateSeparator(), ShortDateFormat());
}

std::string& LongTimeFormat() {
    static std::string format = "hh:mm:ss";
    return format;
}
