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
    EXPECT_TRUE(IsBlank(std::string(1, '\0')));
    EXPECT_TRUE(IsBlank(std::string("\x01 \x20", 3)));
    EXPECT_FALSE(IsBlank("."));
    EXPECT_FALSE(IsBlank("  x  "));
    EXPECT_FALSE(IsBlank("\xA0")); // a no-break space is not a blank
}

struct BoundCase {
    const char* text;
    int32_t count;
    const char* left;
    const char* right;
    const char* from;
};

TEST(BoundedParts, Table) {
    const BoundCase cases[] = {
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
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.count));
        EXPECT_EQ(LeftChars(c.text, c.count), c.left);
        EXPECT_EQ(RightChars(c.text, c.count), c.right);
        EXPECT_EQ(CharsFrom(c.text, c.count), c.from);
    }
}

TEST(Choose, TextAndValue) {
    EXPECT_EQ(ChooseText(true, "a", "b"), "a");
    EXPECT_EQ(ChooseText(false, "a", "b"), "b");
    EXPECT_EQ(std::get<int64_t>(ChooseValue(false, Value{int64_t{1}}, Value{int64_t{0}})), 0);
    EXPECT_EQ(std::get<std::string>(ChooseValue(true, Value{std::string("x")}, Value{int64_t{2}})),
              "x");
}

struct TokenCase {
    const char* text;
    const char* separators;
    bool skipRuns;
    const char* token;
    const char* separator;
    const char* rest;
};

TEST(TakeToken, Table) {
    const TokenCase cases[] = {
        {"a,,b", ",", false, "a", ",", ",b"},
        {",b", ",", false, "", ",", "b"},
        {"a,,b", ",", true, "a", ",", "b"},
        {"no separator", ",", false, "no separator", "", ""},
        {"", ",", true, "", "", ""},
        {"a;b,c", ",;", false, "a", ";", "b,c"},  // the earliest separator wins
        {"a b;", "; ", true, "a", " ", "b;"},
        {"x", "", false, "x", "", ""},
        {"a, ,;b", ", ;", true, "a", ",", "b"},
        {"a,", ",", true, "a", ",", ""},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        std::string separator = "stale";
        std::string token = "stale";
        TakeToken(text, c.separators, c.skipRuns, separator, token);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(separator, c.separator);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(TakeToken, SecondCallOnARunGivesTheEmptyToken) {
    std::string text = "a,,b";
    std::string separator, token;
    TakeToken(text, ",", false, separator, token);
    TakeToken(text, ",", false, separator, token);
    EXPECT_EQ(token, "");
    EXPECT_EQ(separator, ",");
    EXPECT_EQ(text, "b");
}

TEST(TakeToken, SeparatorFromPosition99999OnCountsAsAbsent) {
    std::string before(99997, 'x');
    std::string text = before + ",rest"; // comma at position 99998: found
    std::string token;
    TakeToken(text, ",", false, token);
    EXPECT_EQ(token, before);
    EXPECT_EQ(text, "rest");

    const std::string far = std::string(99998, 'x') + ",rest"; // comma at 99999: not found
    text = far;
    TakeToken(text, ",", false, token);
    EXPECT_EQ(token, far);
    EXPECT_EQ(text, "");
}

TEST(TakeFirstWord, Table) {
    const struct {
        const char* text;
        const char* word;
        const char* rest;
    } cases[] = {
        {"CMD.EXE /K ", "CMD.EXE", "/K "},
        {"a,  b", "a", "b"},
        {", b", "", "b"},
        {"word", "word", ""},
        {"a:\r\nb", "a", "b"},
        {"\tx", "", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        std::string word;
        TakeFirstWord(text, word);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(Capitalize, Table) {
    const struct {
        const char* text;
        bool eachWord;
        const char* result;
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Capitalize(c.text, c.eachWord), c.result);
    }
}

TEST(StripLeadingThe, Table) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"The Home Office", "Home Office"},
        {"Theatre", "Theatre"},
        {"the  x", " x"},
        {"THE", "THE"},
        {"THE ", ""},
        {"tHe The x", "The x"},
        {"", ""},
        {" The x", " The x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StripLeadingThe(c.text), c.result);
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
        const char* text;
        const char* separator;
        bool wholeIfAbsent;
        const char* expected;
    };
    const Case cases[] = {
        {"a.b", ".", true, "a"},    {"a.b", ".", false, "a"},
        {"ab", ".", true, "ab"},    {"ab", ".", false, ""},
        {".ab", ".", true, ".ab"},  {".ab", ".", false, ""},
        {"a.b.c", ".", true, "a"},  {"key=value", "=", true, "key"},
        {"a::b", "::", false, "a"}, {"", ".", true, ""},
        {"", ".", false, ""},       {"abc", "", true, "abc"},
        {"abc", "", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBefore(c.text, c.separator, c.wholeIfAbsent), c.expected)
            << c.text << " / " << c.separator << " / " << c.wholeIfAbsent;
    }
}

TEST(LastPos, Cases) {
    struct Case {
        const char* sub;
        const char* text;
        std::size_t expected;
    };
    const Case cases[] = {
        {".", "a.b.c", 4}, {".", "abc", 0}, {".", ".", 1},   {"ab", "abab", 3}, {"aa", "aaa", 2},
        {"abc", "ab", 0},  {".", "", 0},    {"c", "abc", 3}, {"a", "abc", 1},   {"abc", "abc", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastPos(c.sub, c.text), c.expected) << c.sub << " / " << c.text;
    }
}

TEST(IntToText, Table) {
    EXPECT_EQ(IntToText(0, true), "");
    EXPECT_EQ(IntToText(0, false), "0");
    EXPECT_EQ(IntToText(-5, true), "-5");
    EXPECT_EQ(IntToText(-5, false), "-5");
    EXPECT_EQ(IntToText(2147483647, false), "2147483647");
    EXPECT_EQ(IntToText(-2147483647 - 1, true), "-2147483648");
    EXPECT_EQ(IntToText(259, false), "259");
}

} // namespace
