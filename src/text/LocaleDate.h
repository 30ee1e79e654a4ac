#pragma once
// Date text with the system's date separator and the program's short date
// format.

#include <string>

// The date separator of the system's regional settings ("/" when unknown).
char SystemDateSeparator();

// The program-wide short date format; the start-up sets it once.
std::string& ShortDateFormat();

// Date as month/day/year with the system's separator; see DateText.h.
std::string DateToText(double Date, bool BlankWhenZero);

// The program-wide long time format; the start-up sets it once.
std::string& LongTimeFormat();
