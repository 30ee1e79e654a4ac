/*
 * Checks the order in which listing entries come out, against hand-written cases and against a
 * second implementation built here. ReferenceTree inserts entries one by one into a binary tree by
 * RuleSaysBefore and reads them back in order; OrderListingExact must agree with it on random
 * listings. OrderListingFast is then compared with OrderListingExact, but only where
 * FastOrderApplies says yes. The outcome can depend on the order of insertion, so the reference
 * has to take the entries in the order reported.
 */
#include "files/ListingOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<ListingEntry>;
using Names = std::vector<std::string>;

ListingEntry File(const std::string& Name, std::int32_t Time = 0) {
    ListingEntry E;
    E.Name = Name;
    E.Time = Time;
    // Bit 16 is what marks a directory; 32 leaves it clear, so the entry counts as a file.
    E.Attr = 32;
    return E;
}

ListingEntry Dir(const std::string& Name, std::int32_t Time = 0) {
    ListingEntry E;
    E.Name = Name;
    E.Time = Time;
    E.Attr = 16;
    return E;
}

Names NamesOf(const Entries& List) {
    Names Listed;
    for (const ListingEntry& E : List) {
        Listed.push_back(E.Name);
    }
    return Listed;
}

// The sorting tree as plainly as it can be written: linked nodes, recursive
// insertion and walk, its own copy of the rules.
struct Node {
    const ListingEntry* Entry;
    std::unique_ptr<Node> Before;
    std::unique_ptr<Node> After;
};

// Folds to upper case, which matters for the characters between the two alphabets: "_" (95) sorts
// after "A" (65) but would sort before "a" (97).
std::string Upper(std::string S) {
    for (char& C : S) {
        if (C >= 'a' && C <= 'z') {
            C = static_cast<char>(C - 32);
        }
    }
    return S;
}

bool Smaller(const ListingEntry& A, const ListingEntry& B) {
    // Byte-wise on unsigned bytes, a leading part first: what std::string's
    // compare does with its char traits.
    return Upper(A.Name).compare(Upper(B.Name)) < 0;
}

// Tells whether E, the entry being inserted, goes to the Before side of N, which is already in the
// tree. This is no strict ordering: for a file and a directory without ldDirsFirst the answer is
// false both ways round, so of two that meet, the earlier one stays first.
bool RuleSaysBefore(const ListingEntry& E, const ListingEntry& N, int Options) {
    const bool EDir = (E.Attr & 16) != 0;
    const bool NDir = (N.Attr & 16) != 0;
    if ((Options & ldDirsFirst) && EDir && !NDir) {
        return true;
    }
    if (EDir != NDir) {
        // Returned ahead of the reversal at the end, so ldDescending does not turn round the
        // relation between a file and a directory.
        return false;
    }
    bool Before;
    if (EDir) {
        // Directories are compared by name whatever the options say; their times play no part.
        Before = Smaller(E, N);
    } else if ((Options & ldByDate) && (E.Time < N.Time || (E.Time == N.Time && Smaller(E, N)))) {
        Before = true;
    } else if (Options & ldByName) {
        // Also reached with ldByDate set when the date test has failed. File a (time 2) meeting b
        // (time 1) is not older, but "A" is smaller than "B", so it goes before b all the same.
        Before = Smaller(E, N);
    } else {
        Before = false;
    }
    // Equal keys give false and are placed after, which keeps their order; the negation makes that
    // true, so "x" then "X" comes out as "X", "x".
    return (Options & ldDescending) ? !Before : Before;
}

// At is a reference to the parent's own link, so filling an empty one hangs the new node into the
// tree.
void Insert(std::unique_ptr<Node>& At, const ListingEntry& E, int Options) {
    if (!At) {
        At.reset(new Node{&E, nullptr, nullptr});
    } else {
        Insert(RuleSaysBefore(E, *At->Entry, Options) ? At->Before : At->After, E, Options);
    }
}

void Walk(const std::unique_ptr<Node>& At, Names& Out) {
    if (At) {
        Walk(At->Before, Out);
        Out.push_back(At->Entry->Name);
        Walk(At->After, Out);
    }
}

Names ReferenceTree(const Entries& List, int Options) {
    std::unique_ptr<Node> Root;
    for (const ListingEntry& E : List) {
        Insert(Root, E, Options);
    }
    Names Out;
    Walk(Root, Out);
    return Out;
}

// Short names over few letters, both cases, so that ties and leading parts
// are common; a unique suffix after "#" tells equal keys apart.
Entries RandomEntries(std::mt19937& Rng, int Kinds) {
    std::uniform_int_distribution<int> Count(0, 12);
    std::uniform_int_distribution<int> Letter(0, 5);
    std::uniform_int_distribution<int> Length(0, 2);
    // Few values make equal times common. The extreme times below add 2 to a draw from -2 to 2,
    // giving INT32_MIN + 0 to 4; without the shift a negative draw would overflow.
    std::uniform_int_distribution<int> Time(-2, 2);
    const char Letters[] = "aAbB_\xe9";
    Entries List;
    const int N = Count(Rng);
    for (int I = 0; I < N; ++I) {
        std::string Name;
        for (int K = Length(Rng); K > 0; --K) {
            Name += Letters[Letter(Rng)];
        }
        // A time near the sign bit keeps the signed compare honest.
        const std::int32_t T = Time(Rng) == 2 ? INT32_MIN + (Time(Rng) + 2) : Time(Rng);
        // Kinds 0 gives files only, 1 folders only and 2 a mixture.
        const bool IsFolder = Kinds == 2 ? Rng() % 2 == 0 : Kinds == 1;
        ListingEntry E = IsFolder ? Dir(Name, T) : File(Name, T);
        E.Attr |= Rng() % 2 == 0 ? 1u : 0u;
        E.Extra = "#" + std::to_string(I);
        List.push_back(E);
    }
    return List;
}

std::string Key(const ListingEntry& E) {
    return E.Name + E.Extra;
}

std::vector<std::string> KeysOf(const Entries& List) {
    std::vector<std::string> Keys;
    for (const ListingEntry& E : List) {
        Keys.push_back(Key(E));
    }
    return Keys;
}

TEST(CompareNames, Cases) {
    struct Case {
        const char* A;
        const char* B;
        int Sign;
    };
    const Case Cases[] = {
        {"a", "A", 0},       {"abc", "ABC", 0}, {"b.exe", "C.EXE", -1},
        {"ab", "abc", -1},   {"abc", "ab", 1},  {"", "a", -1},
        {"", "", 0},         {"Z", "a", 1},     {"_", "a", 1},
        {"\xe9", "\xc9", 1}, {"\x80", "z", 1},  {"a1", "A2", -1},
    };
    for (const Case& C : Cases) {
        const int R = CompareNames(C.A, C.B);
        // Only the sign of the result is compared, so it is reduced to -1, 0 or 1 first; a 7 would
        // count as 1.
        EXPECT_EQ((R > 0) - (R < 0), C.Sign) << C.A << " / " << C.B;
    }
}

TEST(OrderListing, Cases) {
    struct Case {
        const char* What;
        Entries Reported;
        int Options;
        Names Expected;
    };
    const Case Cases[] = {
        {"same two-second step: by upper-cased name",
         {File("C.EXE", 100), File("b.exe", 100)},
         ldByDate,
         {"b.exe", "C.EXE"}},
        {"oldest first whatever the name",
         {File("a", 300), File("c", 100), File("b", 200)},
         ldByDate,
         {"c", "b", "a"}},
        {"times compare as signed numbers",
         {File("new", 100), File("signbit", INT32_MIN + 5)},
         ldByDate,
         {"signbit", "new"}},
        {"by date, descending",
         {File("a", 300), File("c", 100), File("b", 200)},
         ldByDate | ldDescending,
         {"a", "b", "c"}},
        {"by name", {File("b"), File("C"), File("a")}, ldByName, {"a", "b", "C"}},
        {"by name, equal names keep their order",
         {File("x", 2), File("X", 1), File("a")},
         ldByName,
         {"a", "x", "X"}},
        {"by name, descending, equal names reversed",
         {File("x", 2), File("X", 1), File("a")},
         ldByName | ldDescending,
         {"X", "x", "a"}},
        {"unsorted", {File("b"), Dir("c"), File("a")}, 0, {"b", "c", "a"}},
        {"options 8: directories in the system's order",
         {Dir("b"), Dir("C"), Dir("a")},
         ldDirsOnly,
         {"b", "C", "a"}},
        {"options 9: directories by name",
         {Dir("b", 1), Dir("C", 0), Dir("a", 2)},
         ldDirsOnly | ldByDate,
         {"a", "b", "C"}},
        {"options 24: directories by name, reversed",
         {Dir("b"), Dir("C"), Dir("a")},
         ldDirsOnly | ldDescending,
         {"C", "b", "a"}},
        {"dirs first alone: directories by name, files as reported",
         {File("z"), Dir("b"), File("a"), Dir("A0"), File("m")},
         ldDirsFirst,
         {"A0", "b", "z", "a", "m"}},
        {"dirs first, descending: files reversed too",
         {File("z"), Dir("b"), File("a"), Dir("A0"), File("m")},
         ldDirsFirst | ldDescending,
         {"b", "A0", "m", "a", "z"}},
        {"dirs first by date",
         {File("z", 1), Dir("b", 0), File("a", 2), Dir("A0", 9)},
         ldDirsFirst | ldByDate,
         {"A0", "b", "z", "a"}},
        // Without ldDirsFirst a directory goes after every file it meets, and
        // the reverse: where it lands depends on what was found first.
        {"mixed, file found first", {File("b"), Dir("A"), File("a")}, ldByName, {"a", "b", "A"}},
        {"mixed, directory found first",
         {Dir("A"), File("b"), File("a")},
         ldByName,
         {"A", "a", "b"}},
        {"mixed, descending does not reverse the kinds",
         {File("b"), Dir("A"), File("a"), Dir("B")},
         ldByName | ldDescending,
         {"b", "B", "A", "a"}},
        // By date and by name together each of two files can go before the
        // other: the one found second comes first.
        {"by date and name, later file found second",
         {File("b", 1), File("a", 2)},
         ldByDate | ldByName,
         {"a", "b"}},
        {"by date and name, earlier file found second",
         {File("a", 2), File("b", 1)},
         ldByDate | ldByName,
         {"b", "a"}},
        {"nothing", {}, ldByDate, {}},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(NamesOf(OrderListing(C.Reported, C.Options)), C.Expected) << C.What;
        // These two option values leave the listing as reported, while the tree would still sort
        // directories by name: for b, C, a under ldDirsOnly it gives a, b, C. Only OrderListing is
        // held to the expected order there.
        if (C.Options != 0 && C.Options != ldDirsOnly) {
            EXPECT_EQ(NamesOf(OrderListingExact(C.Reported, C.Options)), C.Expected) << C.What;
        }
    }
}

TEST(OrderListing, CarriesEveryField) {
    ListingEntry A = File("a.txt", 7);
    A.Size = 0xFFFFFFFFu;
    A.Attr = 1 | 32;
    A.Extra = "extra";
    const Entries Ordered = OrderListing({File("b.txt", 9), A}, ldByName);
    ASSERT_EQ(Ordered.size(), 2u);
    EXPECT_EQ(Ordered[0].Name, "a.txt");
    EXPECT_EQ(Ordered[0].Size, 0xFFFFFFFFu);
    EXPECT_EQ(Ordered[0].Time, 7);
    EXPECT_EQ(Ordered[0].Attr, 33u);
    EXPECT_EQ(Ordered[0].Extra, "extra");
}

TEST(FastOrderApplies, Cases) {
    const Entries Files = {File("a"), File("b")};
    const Entries Dirs = {Dir("a"), Dir("b")};
    const Entries Mixed = {File("a"), Dir("b")};
    EXPECT_TRUE(FastOrderApplies(Files, ldByDate));
    EXPECT_TRUE(FastOrderApplies(Dirs, ldByDate | ldByName));
    EXPECT_TRUE(FastOrderApplies(Mixed, ldDirsFirst | ldByName));
    EXPECT_TRUE(FastOrderApplies({File("a")}, ldByDate | ldByName));
    EXPECT_TRUE(FastOrderApplies({}, ldByName));
    // The answer is no where the result depends on which entry was found first: a mixture without
    // ldDirsFirst, or two files under date and name together. A single file has no partner to
    // contradict, and directories go by name alone.
    EXPECT_FALSE(FastOrderApplies(Mixed, ldByName));
    EXPECT_FALSE(FastOrderApplies(Files, ldByDate | ldByName));
    EXPECT_FALSE(
        FastOrderApplies({File("a"), Dir("b"), File("c")}, ldDirsFirst | ldByDate | ldByName));
}

TEST(OrderListingExact, MatchesARecursiveTreeOnRandomListings) {
    std::mt19937 Rng(3);
    for (int I = 0; I < 20000; ++I) {
        const Entries List = RandomEntries(Rng, 2);
        const int Options = static_cast<int>(Rng() % 32);
        ASSERT_EQ(NamesOf(OrderListingExact(List, Options)), ReferenceTree(List, Options))
            << "options " << Options;
    }
}

TEST(OrderListingFast, MatchesTheTreeWhereverItApplies) {
    std::mt19937 Rng(5);
    int Compared = 0;
    for (int I = 0; I < 20000; ++I) {
        const int Options = static_cast<int>(Rng() % 32);
        // Without ldDirsFirst a mixed listing would be turned down, so such listings get one kind
        // only.
        const int Kinds = (Options & ldDirsFirst) ? 2 : static_cast<int>(Rng() % 2);
        const Entries List = RandomEntries(Rng, Kinds);
        if (!FastOrderApplies(List, Options)) {
            continue;
        }
        ++Compared;
        ASSERT_EQ(KeysOf(OrderListingFast(List, Options)), KeysOf(OrderListingExact(List, Options)))
            << "options " << Options;
    }
    // Keeps the test from passing on nothing: skipped listings do not count, and more than half of
    // the 20000 must have been compared.
    EXPECT_GT(Compared, 10000);
}

// A listing already in order makes the tree a single chain as deep as the
// listing is long.
TEST(OrderListingExact, LongChainsNeedNoDeepRecursion) {
    Entries List;
    for (int I = 0; I < 3000; ++I) {
        // Counting from 100000 keeps the numbers at six digits, so that comparing them as text
        // agrees with their size.
        List.push_back(I % 2 == 0 ? File("f" + std::to_string(100000 + I))
                                  : Dir("d" + std::to_string(100000 + I)));
    }
    const Entries Ordered = OrderListing(List, ldByName);
    // Each entry met the previous one first and went after it.
    EXPECT_EQ(NamesOf(Ordered), NamesOf(List));
    const Entries Reversed = OrderListing(List, ldByName | ldDescending);
    // Only the length is checked here: entries of one kind come out backwards, but a file and a
    // directory that meet keep their order.
    ASSERT_EQ(Reversed.size(), List.size());
}

} // namespace
