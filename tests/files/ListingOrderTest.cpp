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
    ListingEntry e;
    e.Name = Name;
    e.Time = Time;
    e.Attr = 32;
    return e;
}

ListingEntry Dir(const std::string& Name, std::int32_t Time = 0) {
    ListingEntry e;
    e.Name = Name;
    e.Time = Time;
    e.Attr = 16;
    return e;
}

Names NamesOf(const Entries& List) {
    Names names;
    for (const ListingEntry& e : List) {
        names.push_back(e.Name);
    }
    return names;
}

// The sorting tree as plainly as it can be written: linked nodes, recursive
// insertion and walk, its own copy of the rules.
struct Node {
    const ListingEntry* entry;
    std::unique_ptr<Node> before;
    std::unique_ptr<Node> after;
};

std::string Upper(std::string S) {
    for (char& c : S) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return S;
}

bool Smaller(const ListingEntry& A, const ListingEntry& B) {
    // Byte-wise on unsigned bytes, a leading part first: what std::string's
    // compare does with its char traits.
    return Upper(A.Name).compare(Upper(B.Name)) < 0;
}

bool RuleSaysBefore(const ListingEntry& E, const ListingEntry& N, int Options) {
    const bool eDir = (E.Attr & 16) != 0;
    const bool nDir = (N.Attr & 16) != 0;
    if ((Options & ldDirsFirst) && eDir && !nDir) {
        return true;
    }
    if (eDir != nDir) {
        return false;
    }
    bool before;
    if (eDir) {
        before = Smaller(E, N);
    } else if ((Options & ldByDate) && (E.Time < N.Time || (E.Time == N.Time && Smaller(E, N)))) {
        before = true;
    } else if (Options & ldByName) {
        before = Smaller(E, N);
    } else {
        before = false;
    }
    return (Options & ldDescending) ? !before : before;
}

void Insert(std::unique_ptr<Node>& At, const ListingEntry& E, int Options) {
    if (!At) {
        At.reset(new Node{&E, nullptr, nullptr});
    } else {
        Insert(RuleSaysBefore(E, *At->entry, Options) ? At->before : At->after, E, Options);
    }
}

void Walk(const std::unique_ptr<Node>& At, Names& Out) {
    if (At) {
        Walk(At->before, Out);
        Out.push_back(At->entry->Name);
        Walk(At->after, Out);
    }
}

Names ReferenceTree(const Entries& List, int Options) {
    std::unique_ptr<Node> root;
    for (const ListingEntry& e : List) {
        Insert(root, e, Options);
    }
    Names out;
    Walk(root, out);
    return out;
}

// Short names over few letters, both cases, so that ties and leading parts
// are common; a unique suffix after "#" tells equal keys apart.
Entries RandomEntries(std::mt19937& Rng, int Kinds) {
    std::uniform_int_distribution<int> count(0, 12);
    std::uniform_int_distribution<int> letter(0, 5);
    std::uniform_int_distribution<int> length(0, 2);
    std::uniform_int_distribution<int> time(-2, 2);
    const char letters[] = "aAbB_\xe9";
    Entries list;
    const int n = count(Rng);
    for (int i = 0; i < n; ++i) {
        std::string name;
        for (int k = length(Rng); k > 0; --k) {
            name += letters[letter(Rng)];
        }
        // A time near the sign bit keeps the signed compare honest.
        const std::int32_t t = time(Rng) == 2 ? INT32_MIN + (time(Rng) + 2) : time(Rng);
        const bool dir = Kinds == 2 ? Rng() % 2 == 0 : Kinds == 1;
        ListingEntry e = dir ? Dir(name, t) : File(name, t);
        e.Attr |= Rng() % 2 == 0 ? 1u : 0u;
        e.Extra = "#" + std::to_string(i);
        list.push_back(e);
    }
    return list;
}

std::string Key(const ListingEntry& E) {
    return E.Name + E.Extra;
}

std::vector<std::string> KeysOf(const Entries& List) {
    std::vector<std::string> keys;
    for (const ListingEntry& e : List) {
        keys.push_back(Key(e));
    }
    return keys;
}

TEST(CompareNames, Cases) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"a", "A", 0},       {"abc", "ABC", 0}, {"b.exe", "C.EXE", -1},
        {"ab", "abc", -1},   {"abc", "ab", 1},  {"", "a", -1},
        {"", "", 0},         {"Z", "a", 1},     {"_", "a", 1},
        {"\xe9", "\xc9", 1}, {"\x80", "z", 1},  {"a1", "A2", -1},
    };
    for (const Case& c : cases) {
        const int r = CompareNames(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(OrderListing, Cases) {
    struct Case {
        const char* what;
        Entries reported;
        int options;
        Names expected;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        EXPECT_EQ(NamesOf(OrderListing(c.reported, c.options)), c.expected) << c.what;
        if (c.options != 0 && c.options != ldDirsOnly) {
            EXPECT_EQ(NamesOf(OrderListingExact(c.reported, c.options)), c.expected) << c.what;
        }
    }
}

TEST(OrderListing, CarriesEveryField) {
    ListingEntry a = File("a.txt", 7);
    a.Size = 0xFFFFFFFFu;
    a.Attr = 1 | 32;
    a.Extra = "extra";
    const Entries ordered = OrderListing({File("b.txt", 9), a}, ldByName);
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].Name, "a.txt");
    EXPECT_EQ(ordered[0].Size, 0xFFFFFFFFu);
    EXPECT_EQ(ordered[0].Time, 7);
    EXPECT_EQ(ordered[0].Attr, 33u);
    EXPECT_EQ(ordered[0].Extra, "extra");
}

TEST(FastOrderApplies, Cases) {
    const Entries files = {File("a"), File("b")};
    const Entries dirs = {Dir("a"), Dir("b")};
    const Entries mixed = {File("a"), Dir("b")};
    EXPECT_TRUE(FastOrderApplies(files, ldByDate));
    EXPECT_TRUE(FastOrderApplies(dirs, ldByDate | ldByName));
    EXPECT_TRUE(FastOrderApplies(mixed, ldDirsFirst | ldByName));
    EXPECT_TRUE(FastOrderApplies({File("a")}, ldByDate | ldByName));
    EXPECT_TRUE(FastOrderApplies({}, ldByName));
    EXPECT_FALSE(FastOrderApplies(mixed, ldByName));
    EXPECT_FALSE(FastOrderApplies(files, ldByDate | ldByName));
    EXPECT_FALSE(
        FastOrderApplies({File("a"), Dir("b"), File("c")}, ldDirsFirst | ldByDate | ldByName));
}

TEST(OrderListingExact, MatchesARecursiveTreeOnRandomListings) {
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        const Entries list = RandomEntries(rng, 2);
        const int options = static_cast<int>(rng() % 32);
        ASSERT_EQ(NamesOf(OrderListingExact(list, options)), ReferenceTree(list, options))
            << "options " << options;
    }
}

TEST(OrderListingFast, MatchesTheTreeWhereverItApplies) {
    std::mt19937 rng(5);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const int options = static_cast<int>(rng() % 32);
        const int kinds = (options & ldDirsFirst) ? 2 : static_cast<int>(rng() % 2);
        const Entries list = RandomEntries(rng, kinds);
        if (!FastOrderApplies(list, options)) {
            continue;
        }
        ++compared;
        ASSERT_EQ(KeysOf(OrderListingFast(list, options)), KeysOf(OrderListingExact(list, options)))
            << "options " << options;
    }
    EXPECT_GT(compared, 10000);
}

// A listing already in order makes the tree a single chain as deep as the
// listing is long.
TEST(OrderListingExact, LongChainsNeedNoDeepRecursion) {
    Entries list;
    for (int i = 0; i < 3000; ++i) {
        list.push_back(i % 2 == 0 ? File("f" + std::to_string(100000 + i))
                                  : Dir("d" + std::to_string(100000 + i)));
    }
    const Entries ordered = OrderListing(list, ldByName);
    // Each entry met the previous one first and went after it.
    EXPECT_EQ(NamesOf(ordered), NamesOf(list));
    const Entries reversed = OrderListing(list, ldByName | ldDescending);
    ASSERT_EQ(reversed.size(), list.size());
}

} // namespace
