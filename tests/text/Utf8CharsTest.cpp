/*
 * Checks that CodePointsOf decodes UTF-8 strictly and still keeps each byte that does not belong
 * to a valid character.
 */
#include "text/Utf8Chars.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePointsOf, OneForEachCharacterAndEachByteThatBeginsNone) {
    const struct {
        const char* Name;
        std::string Text;
        std::u32string Points;
    } Cases[] = {
        {"ascii", "App.exe", U"App.exe"},
        {"two bytes", "\xc3\xa9t\xc3\xa9", U"\u00e9t\u00e9"},
        {"three bytes", "\xe4\xb8\xad\xe6\x96\x87", U"\u4e2d\u6587"},
        {"four bytes", "\xf0\x9f\x98\x80", U"\U0001F600"},
        {"empty", "", U""},
        {"a Windows-1252 byte", "\xe9t\xe9", U"\xdce9t\xdce9"},
        {"cut off at the end", "a\xe4\xb8", U"a\xdce4\xdcb8"},
        {"stray continuation",
         "\x80"
         "a",
         U"\xdc80"
         "a"},
        {"overlong slash", "\xc0\xaf", U"\xdcc0\xdcaf"},
        {"surrogate", "\xed\xa0\x80", U"\xdced\xdca0\xdc80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", U"\xdcf4\xdc90\xdc80\xdc80"},
        {"zero byte", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(CodePointsOf(Case.Text), Case.Points);
    }
}

} // namespace
