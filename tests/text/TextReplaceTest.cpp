#include "text/TextReplace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Plain left-to-right replace-all, the behaviour ReplaceAll must match.
std::string ReferenceReplaceAll(const std::string& Source, const std::string& Pattern,
                                const std::string& Replacement) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = Source.find(Pattern, pos);
        if (hit == std::string::npos) {
            break;
        }
        out.append(Source, pos, hit - pos);
        out += Replacement;
        pos = hit + Pattern.size();
    }
    out.append(Source, pos, std::string::npos);
    return out;
}

std::string RandomText(std::mt19937& Rng, std::size_t MaxLen, const std::string& Alphabet) {
    std::uniform_int_distribution<std::size_t> len(0, MaxLen);
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    std::string text(len(Rng), ' ');
    for (char& c : text) {
        c = Alphabet[pick(Rng)];
    }
    return text;
}

const std::string kHighBytes = "ab\x80\xff";

TEST(BuildSkipTable, ZeroLengthRaisesTheGuardError) {
    SkipTable table{};
    try {
        BuildSkipTable("abc", 0, table);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BufferLen is 0");
        EXPECT_NE(dynamic_cast<const BufferLenError*>(&e), nullptr);
    }
}

TEST(BuildSkipTable, LaterPositionsWinAndTheLastByteHasNoEntryOfItsOwn) {
    SkipTable table{};
    BuildSkipTable("abcab", 5, table);
    EXPECT_EQ(table['a'], 1); // positions 0 and 3: the later one
    EXPECT_EQ(table['b'], 3); // position 1 only; the final b sets nothing
    EXPECT_EQ(table['c'], 2);
    EXPECT_EQ(table['x'], 5);
    EXPECT_EQ(table[0], 5);
    EXPECT_EQ(table[255], 5);
}

TEST(BuildSkipTable, OneBytePatternGetsEntryZero) {
    SkipTable table{};
    BuildSkipTable("\xe9", 1, table);
    EXPECT_EQ(table[0xe9], 0);
    EXPECT_EQ(table['e'], 1);
}

TEST(FindPattern, Cases) {
    struct Case {
        std::string text;
        std::string pattern;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"hello world", "world", 6},
        {"hello world", "hello", 0},
        {"hello world", "o", 4},
        {"hello world", "xyz", std::nullopt},
        {"abc", "abcd", std::nullopt},
        {"abc", "abc", 0},
        {"aaab", "aab", 1},
        {"abcabcabd", "abcabd", 3},
        // The shift comes from the byte at the candidate end ("b", 1); the
        // byte that disagreed ("a", 2) would jump over the match.
        {"abb", "bb", 1},
        {"abbab", "bab", 2},
        {"x\xff\x80y", "\xff\x80", 1},
        {"\x80\x80\x81", "\x80\x81", 1},
        {std::string("a\0b\0c", 5), std::string("b\0c", 3), 2},
    };
    for (const Case& c : cases) {
        SkipTable table{};
        BuildSkipTable(c.pattern.data(), c.pattern.size(), table);
        EXPECT_EQ(
            FindPattern(c.text.data(), c.pattern.data(), c.text.size(), table, c.pattern.size()),
            c.expected)
            << c.text << " / " << c.pattern;
    }
}

TEST(FindPattern, LooksOnlyInsideTheRange) {
    const std::string text = "xxabcab";
    SkipTable table{};
    BuildSkipTable("abc", 3, table);
    EXPECT_EQ(FindPattern(text.data(), "abc", 4, table, 3), std::nullopt);
    EXPECT_EQ(FindPattern(text.data(), "abc", 5, table, 3), 2u);
    EXPECT_EQ(FindPattern(text.data() + 3, "abc", 4, table, 3), std::nullopt);
}

TEST(FindPattern, ZeroLengthPatternRaisesTheGuardError) {
    SkipTable table{};
    EXPECT_THROW(FindPattern("abc", "", 3, table, 0), BufferLenError);
}

TEST(FindPattern, AgreesWithStringFindOnRandomTexts) {
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = RandomText(rng, 40, kHighBytes);
        std::string pattern = RandomText(rng, 6, kHighBytes);
        if (pattern.empty()) {
            pattern = "a";
        }
        SkipTable table{};
        BuildSkipTable(pattern.data(), pattern.size(), table);
        const std::size_t expected = text.find(pattern);
        const std::optional<std::size_t> found =
            FindPattern(text.data(), pattern.data(), text.size(), table, pattern.size());
        ASSERT_EQ(found.value_or(std::string::npos), expected) << text << " / " << pattern;
    }
}

TEST(ReplaceAll, Cases) {
    struct Case {
        std::string source;
        std::string pattern;
        std::string replacement;
        std::string expected;
    };
    const Case cases[] = {
        {"", "a", "b", ""},
        {"aaa", "aa", "b", "ba"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "abcd", "x", "abc"},
        {"abc", "abc", "", ""},
        {"a,b,c", ",", "", "abc"},
        {"a,b,c", ",", "\",\"", "a\",\"b\",\"c"},
        {"mm/dd/yyyy", "m", " ", "  /dd/yyyy"},
        // Replaced text is never searched again.
        {"aaa", "a", "aa", "aaaaaa"},
        {"abab", "ab", "ba", "baba"},
        {"xabcx", "abc", "", "xx"},
        {"abcabc", "abc", "<>", "<><>"},
        {"nothing here", "zz", "y", "nothing here"},
        {"\xe9t\xe9", "\xe9", "e", "ete"},
        {std::string("a\0b", 3), std::string("\0", 1), "-", "a-b"},
        {"long pattern, short text", "a pattern longer than the text itself", "x",
         "long pattern, short text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceAll(c.source, c.pattern, c.replacement), c.expected)
            << c.source << " / " << c.pattern << " / " << c.replacement;
    }
}

TEST(ReplaceAll, CommasToThreeCharactersEachFillTheWholeReservation) {
    for (const std::size_t n : {1u, 2u, 3u, 100u, 65537u}) {
        const std::string result = ReplaceAll(std::string(n, ','), ",", "\",\"");
        ASSERT_EQ(result.size(), 3 * n);
        EXPECT_EQ(result, ReferenceReplaceAll(std::string(n, ','), ",", "\",\""));
    }
}

TEST(ReplaceAll, EmptyPatternRaisesTheGuardErrorUnlessTheSourceIsEmpty) {
    EXPECT_THROW(ReplaceAll("abc", "", "x"), BufferLenError);
    EXPECT_EQ(ReplaceAll("", "", "x"), "");
}

TEST(ReplaceAll, AgreesWithAPlainLoopOnRandomTexts) {
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const std::string source = RandomText(rng, 60, kHighBytes);
        std::string pattern = RandomText(rng, 4, kHighBytes);
        if (pattern.empty()) {
            pattern = "b";
        }
        const std::string replacement = RandomText(rng, 8, kHighBytes);
        ASSERT_EQ(ReplaceAll(source, pattern, replacement),
                  ReferenceReplaceAll(source, pattern, replacement))
            << source << " / " << pattern << " / " << replacement;
    }
}

TEST(RemoveChars, Cases) {
    struct Case {
        std::string chars;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {" &.$#-()/", "&Show Me (2)", "ShowMe2"},
        {" &.$#-()/", "a.b$c#d-e/f", "abcdef"},
        {"", "unchanged", "unchanged"},
        {"abc", "", ""},
        {"aa", "banana", "bnn"},
        {"xyz", "nothing to remove", "nothing to remove"},
        {"\xe9", "caf\xe9 \xe9t\xe9", "caf t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveChars(c.chars, c.text), c.expected) << c.chars << " / " << c.text;
    }
}

} // namespace
