/*
 * Checks the small string helpers: blank tests and trimming, cutting text by count or separator,
 * taking tokens off the front, capitalizing, and printing integers. Most tests run a table of
 * inputs and expected results, with the failing row named in the message. TakeToken and
 * TakeFirstWord shorten the text they are given and hand the piece back through reference
 * parameters, so their tests check the remaining text as well. The others are checked by their
 * return value.
 */
#include "text/StringHelpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

TEST(IsBlank, BlankAndNonBlankTexts) {
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" "));
    EXPECT_TRUE(IsBlank("\t\n"));
    // Built by count because the literal "\0" passed as a C string would arrive empty and test
    // nothing new.
    EXPECT_TRUE(IsBlank(std::string(1, '\0')));
    EXPECT_TRUE(IsBlank(std::string("\x01 \x20", 3)));
    EXPECT_FALSE(IsBlank("."));
    EXPECT_FALSE(IsBlank("  x  "));
    // Where char is signed, 0xA0 is negative and would pass a plain "up to 0x20" comparison; the
    // byte has to be compared as unsigned.
    EXPECT_FALSE(IsBlank("\xA0")); // a no-break space is not a blank
}

// One row drives three functions with the same Count, which means something different to each.
// LeftChars takes that many bytes from the front, or drops that many from the end when negative:
// -2 on "abcdef" gives "abcd". RightChars takes from the end and gives nothing for zero or less.
// CharsFrom reads Count as a position counted from 1, and anything below 1 starts at the first
// byte.
struct BoundCase {
    const char* Text;
    int32_t Count;
    const char* Left;
    const char* Right;
    const char* From;
};

TEST(BoundedParts, Table) {
    const BoundCase Cases[] = {
        {"abcdef", 2, "ab", "ef", "bcdef"},
        {"abcdef", 10, "abcdef", "abcdef", ""},
        {"abcdef", -2, "abcd", "", "abcdef"},
        {"abcdef", 0, "", "", "abcdef"},
        {"abcdef", 1, "a", "f", "abcdef"},
        {"abcdef", 3, "abc", "def", "cdef"},
        {"abcdef", 6, "abcdef", "abcdef", "f"},
        {"abcdef", 7, "abcdef", "abcdef", ""},
        {"abcdef", -6, "", "", "abcdef"},
        {"ab", -5, "", "", "ab"},
        {"", 3, "", "", ""},
        {"", -3, "", "", ""},
        {"abc", INT32_MIN, "", "", "abc"},
        {"abc", INT32_MAX, "abc", "abc", ""},
    };
    // The INT32_MIN row matters because negating that value overflows 32 bits.
    for (const BoundCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Text) + " / " + std::to_string(C.Count));
        EXPECT_EQ(LeftChars(C.Text, C.Count), C.Left);
        EXPECT_EQ(RightChars(C.Text, C.Count), C.Right);
        EXPECT_EQ(CharsFrom(C.Text, C.Count), C.From);
    }
}

TEST(Choose, TextAndValue) {
    EXPECT_EQ(ChooseText(true, "a", "b"), "a");
    EXPECT_EQ(ChooseText(false, "a", "b"), "b");
    // std::get by type also checks that the chosen value kept its own type, since the two
    // candidates may hold different ones.
    EXPECT_EQ(std::get<int64_t>(ChooseValue(false, Value{int64_t{1}}, Value{int64_t{0}})), 0);
    EXPECT_EQ(std::get<std::string>(ChooseValue(true, Value{std::string("x")}, Value{int64_t{2}})),
              "x");
}

// Separators is a set of single bytes, not one string. Separator receives the byte that ended the
// token, even when SkipRuns drops more after it: "a, ,;b" reports "," and leaves "b". An empty
// Separator tells a text without a separator from one like "a,", since both leave an empty rest.
struct TokenCase {
    const char* Text;
    const char* Separators;
    bool SkipRuns;
    const char* Token;
    const char* Separator;
    const char* Rest;
};

TEST(TakeToken, Table) {
    const TokenCase Cases[] = {
        {"a,,b", ",", false, "a", ",", ",b"},
        {",b", ",", false, "", ",", "b"},
        {"a,,b", ",", true, "a", ",", "b"},
        {"no separator", ",", false, "no separator", "", ""},
        {"", ",", true, "", "", ""},
        {"a;b,c", ",;", false, "a", ";", "b,c"}, // the earliest separator wins
        {"a b;", "; ", true, "a", " ", "b;"},
        {"x", "", false, "x", "", ""},
        {"a, ,;b", ", ;", true, "a", ",", "b"},
        {"a,", ",", true, "a", ",", ""},
    };
    for (const TokenCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        std::string Text = C.Text;
        // Filled in advance so that a row expecting an empty result fails if TakeToken leaves an
        // output untouched.
        std::string Separator = "stale";
        std::string Token = "stale";
        TakeToken(Text, C.Separators, C.SkipRuns, Separator, Token);
        EXPECT_EQ(Token, C.Token);
        EXPECT_EQ(Separator, C.Separator);
        EXPECT_EQ(Text, C.Rest);
    }
}

TEST(TakeToken, SecondCallOnARunGivesTheEmptyToken) {
    std::string Text = "a,,b";
    std::string Separator, Token;
    TakeToken(Text, ",", false, Separator, Token);
    // The first call left ",b", so this one finds a separator at once and returns the empty field
    // between the two commas. With SkipRuns set that field would be lost.
    TakeToken(Text, ",", false, Separator, Token);
    EXPECT_EQ(Token, "");
    EXPECT_EQ(Separator, ",");
    EXPECT_EQ(Text, "b");
}

TEST(TakeToken, SeparatorFromPosition99999OnCountsAsAbsent) {
    std::string Before(99997, 'x');
    std::string Text = Before + ",rest"; // comma at position 99998: found
    std::string Token;
    TakeToken(Text, ",", false, Token);
    EXPECT_EQ(Token, Before);
    EXPECT_EQ(Text, "rest");

    // With the comma ignored, the whole text becomes the token and nothing is left to read.
    const std::string Far = std::string(99998, 'x') + ",rest"; // comma at 99999: not found
    Text = Far;
    TakeToken(Text, ",", false, Token);
    EXPECT_EQ(Token, Far);
    EXPECT_EQ(Text, "");
}

TEST(TakeFirstWord, Table) {
    const struct {
        const char* Text;
        const char* Word;
        const char* Rest;
    } Cases[] = {
        {"CMD.EXE /K ", "CMD.EXE", "/K "},
        {"a,  b", "a", "b"},
        {", b", "", "b"},
        {"word", "word", ""},
        {"a:\r\nb", "a", "b"},
        {"\tx", "", "x"},
    };
    // Blanks, control characters, commas and colons end a word, and a run of them is dropped as
    // one. A leading run gives an empty word: ", b" leaves "b" for the next call.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        std::string Text = C.Text;
        std::string Word;
        TakeFirstWord(Text, Word);
        EXPECT_EQ(Word, C.Word);
        EXPECT_EQ(Text, C.Rest);
    }
}

TEST(Capitalize, Table) {
    const struct {
        const char* Text;
        bool EachWord;
        const char* Result;
    } Cases[] = {
        {"hello world", false, "Hello world"},
        {"hello world", true, "Hello World"},
        {"hELLO", false, "HELLO"},
        {"hELLO", true, "HELLO"},
        {"one  two  ", true, "One  Two "},
        {"", false, ""},
        {"", true, ""},
        {"   ", true, ""},
        {"a,b:c\fd", true, "A,B:C\fD"},
        {"\xe9t\xe9", false, "\xe9t\xe9"}, // accented letters stay
        {"x", true, "X"},
    };
    // Letters are raised but not lowered, so "hELLO" becomes "HELLO". With EachWord, blanks inside
    // the text stay, while at the end "one  two  " keeps just one of its two.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(Capitalize(C.Text, C.EachWord), C.Result);
    }
}

TEST(StripLeadingThe, Table) {
    const struct {
        const char* Text;
        const char* Result;
    } Cases[] = {
        {"The Home Office", "Home Office"},
        {"Theatre", "Theatre"},
        {"the  x", " x"},
        {"THE", "THE"},
        {"THE ", ""},
        {"tHe The x", "The x"},
        {"", ""},
        {" The x", " The x"},
    };
    // The match is the four bytes "the " in either case, removed once. "Theatre" lacks the blank,
    // and the second "The" in "tHe The x" stays.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(StripLeadingThe(C.Text), C.Result);
    }
}

TEST(TrimBlanks, BothEnds) {
    EXPECT_EQ(TrimBlanks("  a b \t\r\n"), "a b");
    EXPECT_EQ(TrimBlanks(" \x01 "), "");
    EXPECT_EQ(TrimBlanks(""), "");
    EXPECT_EQ(TrimBlanks("x"), "x");
}

TEST(TextBefore, Cases) {
    struct Case {
        const char* Text;
        const char* Separator;
        bool WholeIfAbsent;
        const char* Expected;
    };
    const Case Cases[] = {
        {"a.b", ".", true, "a"},    {"a.b", ".", false, "a"},
        {"ab", ".", true, "ab"},    {"ab", ".", false, ""},
        {".ab", ".", true, ".ab"},  {".ab", ".", false, ""},
        {"a.b.c", ".", true, "a"},  {"key=value", "=", true, "key"},
        {"a::b", "::", false, "a"}, {"", ".", true, ""},
        {"", ".", false, ""},       {"abc", "", true, "abc"},
        {"abc", "", false, ""},
    };
    // A separator at the very start counts as absent, and so does an empty one; WholeIfAbsent then
    // decides between the whole text and nothing.
    for (const Case& C : Cases) {
        EXPECT_EQ(TextBefore(C.Text, C.Separator, C.WholeIfAbsent), C.Expected)
            << C.Text << " / " << C.Separator << " / " << C.WholeIfAbsent;
    }
}

TEST(LastPos, Cases) {
    struct Case {
        const char* Sub;
        const char* Text;
        std::size_t Expected;
    };
    const Case Cases[] = {
        {".", "a.b.c", 4}, {".", "abc", 0}, {".", ".", 1},   {"ab", "abab", 3}, {"aa", "aaa", 2},
        {"abc", "ab", 0},  {".", "", 0},    {"c", "abc", 3}, {"a", "abc", 1},   {"abc", "abc", 1},
    };
    // Positions count from 1 so that 0 can mean "not found". Matches may overlap: "aa" is last
    // found in "aaa" at 2.
    for (const Case& C : Cases) {
        EXPECT_EQ(LastPos(C.Sub, C.Text), C.Expected) << C.Sub << " / " << C.Text;
    }
}

TEST(IntToText, Table) {
    EXPECT_EQ(IntToText(0, true), "");
    EXPECT_EQ(IntToText(0, false), "0");
    EXPECT_EQ(IntToText(-5, true), "-5");
    EXPECT_EQ(IntToText(-5, false), "-5");
    EXPECT_EQ(IntToText(2147483647, false), "2147483647");
    // Written as a subtraction because 2147483648 does not fit an int before the minus applies.
    // The value has no positive counterpart in 32 bits, so it cannot simply be negated for
    // printing.
    EXPECT_EQ(IntToText(-2147483647 - 1, true), "-2147483648");
    EXPECT_EQ(IntToText(259, false), "259");
}

} // namespace
