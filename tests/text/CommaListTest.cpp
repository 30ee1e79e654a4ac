#include "text/CommaList.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// The quoting steps done the slow, literal way: edits in place at a 1-based
// position, blanks squeezed by repeated search and replace. Marked lines keep
// empty and blank entries apart from their quoted neighbours.
std::string LiteralQuoteCommaList(std::string s, bool squeeze) {
    auto white = [](char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; };
    auto at = [&](std::size_t p) { return s[p - 1]; };
    auto nextNonBlank = [&](std::size_t p) {
        for (std::size_t q = p + 1; q <= s.size(); ++q) {
            if (!white(at(q))) {
                return at(q);
            }
        }
        return '\0';
    };
    if (!s.empty() && s.back() != ',') {
        s += ',';
    }
    if (s.find('"') == std::string::npos) {
        std::string quoted = "\"";
        for (char c : s) {
            quoted += c == ',' ? std::string("\",\"") : std::string(1, c);
        }
        s = quoted;
    } else {
        char prev = '\0';
        for (std::size_t p = 1; p <= s.size(); ++p) {
            bool inserted = false;
            if (p == 1 && (at(1) == ',' /* marked */ || (at(1) != '"' && nextNonBlank(1) != '"'))) {
                s.insert(0, 1, '"');
                inserted = true;
            }
            if (!inserted && at(p) == ',') {
                const bool pq = prev == '"';
                const bool nq = nextNonBlank(p) == '"';
                const std::string r = !pq && !nq ? "\",\"" : !pq ? "\"," : !nq ? ",\"" : ",";
                s.replace(p - 1, 1, r);
                p += r.size() - 1;
                prev = ','; // marked
                continue;
            } else if (!inserted && at(p) == '"') {
                std::size_t q = p + 1;
                while (q <= s.size()) {
                    if (at(q) == '"') {
                        if (q + 1 <= s.size() && at(q + 1) == '"') {
                            q += 2;
                            continue;
                        }
                        break;
                    }
                    ++q;
                }
                p = q <= s.size() ? q : s.size();
            }
            if (inserted) {
                continue; // marked: the inserted quote opens, it does not close
            }
            if (!white(at(p))) {
                prev = at(p);
            }
        }
    }
    if (squeeze) {
        for (std::size_t i; (i = s.find(" \",\"")) != std::string::npos;) {
            s.erase(i, 1);
        }
    }
    return s.size() >= 2 ? s.substr(0, s.size() - 2) : std::string();
}

// Every text up to MaxLen characters long over Alphabet.
std::vector<std::string> AllTexts(const std::string& Alphabet, std::size_t MaxLen) {
    std::vector<std::string> texts{""};
    for (std::size_t begin = 0, len = 1; len <= MaxLen; ++len) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (char c : Alphabet) {
                texts.push_back(texts[i] + c);
            }
        }
        begin = end;
    }
    return texts;
}

// The fields between the commas of a list without double quotes, less the
// empty one after a trailing comma: the buttons the caller meant.
Entries Fields(const std::string& List) {
    Entries fields;
    if (List.empty()) {
        return fields;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= List.size(); ++i) {
        if (i == List.size() || List[i] == ',') {
            fields.push_back(List.substr(start, i - start));
            start = i + 1;
        }
    }
    if (List.back() == ',') {
        fields.pop_back();
    }
    return fields;
}

TEST(IsWhiteSpace, ExactlyTabLineFeedFormFeedReturnAndSpace) {
    for (int c = 0; c < 256; ++c) {
        const bool expected = c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
        EXPECT_EQ(IsWhiteSpace(static_cast<unsigned char>(c)), expected) << c;
    }
}

TEST(NextNonBlank, Cases) {
    struct Case {
        std::string list;
        std::size_t pos;
        char expected;
    };
    const Case cases[] = {
        {"a  b", 0, 'b'},  {"a \t\n\f\r\"", 0, '"'}, {"a  ", 0, '\0'}, {"ab", 1, '\0'},
        {"a\vb", 0, '\v'}, {",\"x", 0, '"'},         {"", 0, '\0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextNonBlank(c.list, c.pos), c.expected) << c.list << " @ " << c.pos;
    }
}

TEST(QuoteCommaList, Cases) {
    struct Case {
        std::string list;
        bool squeeze;
        std::string expected;
    };
    const Case cases[] = {
        {"", false, ""},
        {"x", false, "\"x\""},
        {"x,", false, "\"x\""},
        {"*Cancel,Show Me", false, "\"*Cancel\",\"Show Me\""},
        {"Ok,*Cancel", false, "\"Ok\",\"*Cancel\""},
        {"Yes,\"No, thanks\",Cancel", false, "\"Yes\",\"No, thanks\",\"Cancel\""},
        {"a, b,  c", false, "\"a\",\" b\",\"  c\""},
        {"a ,b  ,c ", false, "\"a \",\"b  \",\"c \""},
        {"a ,b  ,c ", true, "\"a\",\"b\",\"c\""},
        {"a\t,b", true, "\"a\t\",\"b\""},
        {" a ", true, "\" a\""},
        {"\"a,b\",c", false, "\"a,b\",\"c\""},
        {"\"a\",\"b\"", false, "\"a\",\"b\""},
        {"a, \"b\"", false, "\"a\", \"b\""},
        {" \"a\" ,b", false, " \"a\" ,\"b\""},
        {"\"say \"\"hi\"\"\",x", false, "\"say \"\"hi\"\"\",\"x\""},
        {"x,\"a \",y", true, "\"x\",\"a\",\"y\""},
        // Empty and blank entries beside quoted ones stay entries of their own.
        {"Yes,,\"No, thanks\"", false, "\"Yes\",\"\",\"No, thanks\""},
        {"\"a\", ,\"b\"", false, "\"a\",\" \",\"b\""},
        {",\"b\"", false, "\"\",\"b\""},
        {" ,\"b\"", false, "\" \",\"b\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteCommaList(c.list, c.squeeze), c.expected) << c.list;
    }
}

TEST(QuoteCommaList, MatchesTheStepsDoneLiterallyOnEveryShortList) {
    for (const std::string& list : AllTexts("a ,\"\t", 7)) {
        for (const bool squeeze : {false, true}) {
            ASSERT_EQ(QuoteCommaList(list, squeeze), LiteralQuoteCommaList(list, squeeze))
                << "[" << list << "] squeeze " << squeeze;
        }
    }
}

TEST(SplitCommaText, Cases) {
    struct Case {
        std::string text;
        Entries expected;
    };
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a", {"a"}},
        {"a b", {"a", "b"}},
        {"a,b,", {"a", "b", ""}},
        {"a,b, ", {"a", "b"}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {" , ", {""}},
        {"\"a,b\",\"c\"", {"a,b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"", {""}},
        {"\"abc", {"abc"}},
        {"\"a\"b,c", {"a", "b", "c"}},
        {"\x01"
         "a\x1f",
         {"a"}},
        {"a\vb", {"a", "b"}},
        {"\xe9t\xe9,\xa0", {"\xe9t\xe9", "\xa0"}},
        {std::string("a\0b,c", 5), {"a"}},
        {std::string("\"a\0b\"", 5), {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCommaText(c.text), c.expected) << c.text;
    }
}

TEST(SplitCommaText, QuotedListKeepsEmptyEntriesAndBlanks) {
    EXPECT_EQ(SplitCommaText(QuoteCommaList("a,, b", false)), (Entries{"a", "", " b"}));
    EXPECT_EQ(SplitCommaText(QuoteCommaList("*Cancel,Show Me", false)),
              (Entries{"*Cancel", "Show Me"}));
    EXPECT_EQ(SplitCommaText(QuoteCommaList("Yes,\"No, thanks\",Cancel", false)),
              (Entries{"Yes", "No, thanks", "Cancel"}));
}

// A list without double quotes comes back as the caller's fields, blanks
// inside kept; squeezing drops only the spaces that end a field.
TEST(SplitCommaText, ListsWithoutQuotesComeBackAsTheirFields) {
    for (const std::string& list : AllTexts("a ,\t\v\xe9", 6)) {
        const Entries fields = Fields(list);
        ASSERT_EQ(SplitCommaText(QuoteCommaList(list, false)), fields) << "[" << list << "]";
        Entries squeezed = fields;
        for (std::string& field : squeezed) {
            field.erase(field.find_last_not_of(' ') + 1);
        }
        ASSERT_EQ(SplitCommaText(QuoteCommaList(list, true)), squeezed) << "[" << list << "]";
    }
}

// Entries written plainly (no double quote, any blanks) or already quoted
// (blanks around the quotes, doubled quotes inside) come back as meant.
TEST(SplitCommaText, WellFormedListsComeBackAsTheirEntries) {
    struct Written {
        std::string text;
        std::string entry;
    };
    const Written pool[] = {
        {"", ""},
        {" ", " "},
        {"a", "a"},
        {" a b ", " a b "},
        {"\t", "\t"},
        {"\va", "\va"},
        {"\xe9", "\xe9"},
        {"\"q\"", "q"},
        {" \"q, r\" ", "q, r"},
        {"\"\"", ""},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"\t\"x\"\r\n", "x"},
    };
    const std::size_t n = std::size(pool);
    for (std::size_t count = 1; count <= 4; ++count) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < count; ++i) {
            combinations *= n;
        }
        for (std::size_t code = 0; code < combinations; ++code) {
            std::string list;
            Entries expected;
            for (std::size_t i = 0, rest = code; i < count; ++i, rest /= n) {
                const Written& w = pool[rest % n];
                list += (i > 0 ? "," : "") + w.text;
                expected.push_back(w.entry);
            }
            // A trailing comma closes the last entry rather than adding one.
            if (list.empty() || list.back() == ',') {
                expected.pop_back();
            }
            ASSERT_EQ(SplitCommaText(QuoteCommaList(list, false)), expected) << "[" << list << "]";
        }
    }
}

TEST(QuoteCommaList, BadButtonListsDoNotBreakIt) {
    std::string manyQuoted;
    std::string manyPlain;
    for (int i = 0; i < 100000; ++i) {
        manyQuoted += "\"b\",";
        manyPlain += "b ,";
    }
    const std::string lists[] = {
        "\"",
        "\"\"\"",
        "\",",
        ",,,,",
        "   ",
        "\t\n",
        "a,\"b",
        "\"a,b",
        "a\"b,c",
        "a,,\"b\"",
        "\"a\",,",
        ",\"a\"",
        "\"a\"\"",
        " , , ",
        "\"\",\"",
        "\"a\"x",
        manyQuoted,
        manyPlain,
        std::string("a\0b,\"c", 6),
        "\"\v\",\v",
    };
    for (const std::string& list : lists) {
        for (const bool squeeze : {false, true}) {
            const std::string quoted = QuoteCommaList(list, squeeze);
            // One opening quote, at most three characters per comma.
            EXPECT_LE(quoted.size(), 3 * (list.size() + 1) + 1) << list;
            const Entries entries = SplitCommaText(quoted);
            EXPECT_LE(entries.size(), quoted.size() + 1) << list;
        }
    }
    EXPECT_EQ(SplitCommaText(QuoteCommaList(manyPlain, true)).size(), 100000u);
    EXPECT_EQ(SplitCommaText(QuoteCommaList(manyQuoted + "c", false)).size(), 100001u);
}

} // namespace
