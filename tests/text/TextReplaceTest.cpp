/*
 * Checks byte-wise search and replace: BuildSkipTable prepares the shifts for a pattern,
 * FindPattern searches with them, and ReplaceAll and RemoveChars are tested by their results.
 * Small tables pin the edge cases, then random texts compare FindPattern with std::string::find
 * and ReplaceAll with a plain reference loop. A table belongs to one pattern and length, so the
 * tests build it anew before searching for another.
 */
#include "text/TextReplace.h"

#include "support/ReferenceReplace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Lengths run from 0 to MaxLen inclusive, so the result may be empty. Alphabet must not be empty,
// as size() - 1 would wrap around.
std::string RandomText(std::mt19937& Rng, std::size_t MaxLen, const std::string& Alphabet) {
    std::uniform_int_distribution<std::size_t> Len(0, MaxLen);
    std::uniform_int_distribution<std::size_t> Pick(0, Alphabet.size() - 1);
    std::string Text(Len(Rng), ' ');
    for (char& C : Text) {
        C = Alphabet[Pick(Rng)];
    }
    return Text;
}

// Four letters make full and partial matches frequent in short texts. The two high bytes are
// negative where char is signed and would index outside a table if not converted first.
const std::string kHighBytes = "ab\x80\xff";

TEST(BuildSkipTable, ZeroLengthRaisesTheGuardError) {
    SkipTable Table{};
    // Caught by hand, not with EXPECT_THROW, because the message is checked too. Catching the base
    // class also proves that callers handling std::runtime_error receive it.
    try {
        BuildSkipTable("abc", 0, Table);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& E) {
        EXPECT_STREQ(E.what(), "BufferLen is 0");
        EXPECT_NE(dynamic_cast<const BufferLenError*>(&E), nullptr);
    }
}

TEST(BuildSkipTable, LaterPositionsWinAndTheLastByteHasNoEntryOfItsOwn) {
    SkipTable Table{};
    // An entry is the distance from a byte's last position to the end of the pattern, here 4 minus
    // the position; bytes not in the pattern get the full length 5. If the final b counted, its
    // entry would be 0 and the search would stop advancing.
    BuildSkipTable("abcab", 5, Table);
    EXPECT_EQ(Table['a'], 1); // positions 0 and 3: the later one
    EXPECT_EQ(Table['b'], 3); // position 1 only; the final b sets nothing
    EXPECT_EQ(Table['c'], 2);
    EXPECT_EQ(Table['x'], 5);
    EXPECT_EQ(Table[0], 5);
    EXPECT_EQ(Table[255], 5);
}

TEST(BuildSkipTable, OneBytePatternGetsEntryZero) {
    SkipTable Table{};
    BuildSkipTable("\xe9", 1, Table);
    // The exception to the rule above: the single byte does set its own entry, while other bytes
    // keep the length, 1.
    EXPECT_EQ(Table[0xe9], 0);
    EXPECT_EQ(Table['e'], 1);
}

TEST(FindPattern, Cases) {
    struct Case {
        std::string Text;
        std::string Pattern;
        std::optional<std::size_t> Expected;
    };
    const Case Cases[] = {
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
    // In the "abcabcabd" row the first candidate "abcabc" ends in c, whose entry is 3, so the
    // search moves straight to the match at 3. Lengths are passed explicitly because one row
    // contains zero bytes.
    for (const Case& C : Cases) {
        SkipTable Table{};
        BuildSkipTable(C.Pattern.data(), C.Pattern.size(), Table);
        EXPECT_EQ(
            FindPattern(C.Text.data(), C.Pattern.data(), C.Text.size(), Table, C.Pattern.size()),
            C.Expected)
            << C.Text << " / " << C.Pattern;
    }
}

TEST(FindPattern, LooksOnlyInsideTheRange) {
    const std::string Text = "xxabcab";
    SkipTable Table{};
    BuildSkipTable("abc", 3, Table);
    // The match covers bytes 2 to 4, so a range of 4 cuts it off and a range of 5 just holds it.
    EXPECT_EQ(FindPattern(Text.data(), "abc", 4, Table, 3), std::nullopt);
    EXPECT_EQ(FindPattern(Text.data(), "abc", 5, Table, 3), 2u);
    EXPECT_EQ(FindPattern(Text.data() + 3, "abc", 4, Table, 3), std::nullopt);
}

TEST(FindPattern, ZeroLengthPatternRaisesTheGuardError) {
    SkipTable Table{};
    // FindPattern checks the length itself and does not rely on BuildSkipTable having refused it.
    EXPECT_THROW(FindPattern("abc", "", 3, Table, 0), BufferLenError);
}

TEST(FindPattern, AgreesWithStringFindOnRandomTexts) {
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 Rng(7);
    for (int I = 0; I < 20000; ++I) {
        const std::string Text = RandomText(Rng, 40, kHighBytes);
        std::string Pattern = RandomText(Rng, 6, kHighBytes);
        // An empty pattern would raise the error here, while std::string::find reports a match at
        // 0.
        if (Pattern.empty()) {
            Pattern = "a";
        }
        SkipTable Table{};
        BuildSkipTable(Pattern.data(), Pattern.size(), Table);
        const std::size_t Expected = Text.find(Pattern);
        const std::optional<std::size_t> Found =
            FindPattern(Text.data(), Pattern.data(), Text.size(), Table, Pattern.size());
        ASSERT_EQ(Found.value_or(std::string::npos), Expected) << Text << " / " << Pattern;
    }
}

TEST(ReplaceAll, Cases) {
    struct Case {
        std::string Source;
        std::string Pattern;
        std::string Replacement;
        std::string Expected;
    };
    const Case Cases[] = {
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
    // Matches are taken from the left without overlap: "aaa" with "aa" to "b" gives "ba", the last
    // a being too short for a second match.
    for (const Case& C : Cases) {
        EXPECT_EQ(ReplaceAll(C.Source, C.Pattern, C.Replacement), C.Expected)
            << C.Source << " / " << C.Pattern << " / " << C.Replacement;
    }
}

TEST(ReplaceAll, CommasToThreeCharactersEachFillTheWholeReservation) {
    // Each comma grows to three bytes, so the result is exactly three times the source. The
    // largest count lies just above 65536, beyond what 16 bits can hold.
    for (const std::size_t N : {1u, 2u, 3u, 100u, 65537u}) {
        const std::string Result = ReplaceAll(std::string(N, ','), ",", "\",\"");
        ASSERT_EQ(Result.size(), 3 * N);
        EXPECT_EQ(Result, ReferenceReplaceAll(std::string(N, ','), ",", "\",\""));
    }
}

TEST(ReplaceAll, EmptyPatternRaisesTheGuardErrorUnlessTheSourceIsEmpty) {
    EXPECT_THROW(ReplaceAll("abc", "", "x"), BufferLenError);
    // An empty source is answered before the pattern is looked at.
    EXPECT_EQ(ReplaceAll("", "", "x"), "");
}

TEST(ReplaceAll, AgreesWithAPlainLoopOnRandomTexts) {
    std::mt19937 Rng(11);
    for (int I = 0; I < 20000; ++I) {
        const std::string Source = RandomText(Rng, 60, kHighBytes);
        std::string Pattern = RandomText(Rng, 4, kHighBytes);
        if (Pattern.empty()) {
            Pattern = "b";
        }
        // Replacement may be empty or longer than the pattern, so the result can shrink as well as
        // grow.
        const std::string Replacement = RandomText(Rng, 8, kHighBytes);
        ASSERT_EQ(ReplaceAll(Source, Pattern, Replacement),
                  ReferenceReplaceAll(Source, Pattern, Replacement))
            << Source << " / " << Pattern << " / " << Replacement;
    }
}

TEST(RemoveChars, Cases) {
    struct Case {
        std::string Chars;
        std::string Text;
        std::string Expected;
    };
    const Case Cases[] = {
        {" &.$#-()/", "&Show Me (2)", "ShowMe2"},
        {" &.$#-()/", "a.b$c#d-e/f", "abcdef"},
        {"", "unchanged", "unchanged"},
        {"abc", "", ""},
        {"aa", "banana", "bnn"},
        {"xyz", "nothing to remove", "nothing to remove"},
        {"\xe9", "caf\xe9 \xe9t\xe9", "caf t"},
    };
    // Chars is a set and comes before the text; repeating a byte in it, as in "aa", changes
    // nothing.
    for (const Case& C : Cases) {
        EXPECT_EQ(RemoveChars(C.Chars, C.Text), C.Expected) << C.Chars << " / " << C.Text;
    }
}

} // namespace
