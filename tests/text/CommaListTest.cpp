/*
 * Checks the quoting and splitting of comma lists, such as a dialog's button list. Tables fix the
 * result for chosen inputs, and a slow model written here gives a second opinion: the quoting must
 * agree with it on every short text over a small alphabet. Other tests pass quoted output to the
 * splitter and compare it with the entries the list was built from, so both functions must treat
 * blanks, empty entries and trailing commas alike. Malformed lists are held only to size limits.
 * The tests share no state, so their order does not matter.
 */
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
std::string LiteralQuoteCommaList(std::string S, bool Squeeze) {
    // Vertical tab (11) is not blank here, in line with the IsWhiteSpace test below.
    auto White = [](char C) { return C == 9 || C == 10 || C == 12 || C == 13 || C == 32; };
    auto At = [&](std::size_t P) { return S[P - 1]; };
    // Looks strictly after P; the '\0' for "nothing found" is no quote, so the end of the list
    // counts as an unquoted neighbour.
    auto NextNonBlank = [&](std::size_t P) {
        for (std::size_t Q = P + 1; Q <= S.size(); ++Q) {
            if (!White(At(Q))) {
                return At(Q);
            }
        }
        return '\0';
    };
    // With a closing comma, the last entry takes the same path as the others. A list that already
    // ends in one gets no second, so "x" and "x," give the same result.
    if (!S.empty() && S.back() != ',') {
        S += ',';
    }
    // Without quotes each comma simply becomes "," with its quotes: x, turns into "x"," and the
    // cut at the end leaves "x". An empty list leaves a single quote, which that cut turns into
    // nothing.
    if (S.find('"') == std::string::npos) {
        std::string Quoted = "\"";
        for (char C : S) {
            Quoted += C == ',' ? std::string("\",\"") : std::string(1, C);
        }
        S = Quoted;
    } else {
        char Prev = '\0';
        for (std::size_t P = 1; P <= S.size(); ++P) {
            bool Inserted = false;
            // The first entry gets an opening quote unless it starts with one, perhaps after a
            // blank: ,"b" gets one, but a list starting with blank and "a" does not. The insertion
            // moves the old first character to position 2, which the next pass reads.
            if (P == 1 && (At(1) == ',' /* marked */ || (At(1) != '"' && NextNonBlank(1) != '"'))) {
                S.insert(0, 1, '"');
                Inserted = true;
            }
            if (!Inserted && At(P) == ',') {
                // A quote is added only on a side with no quoted neighbour. In Yes,"No, thanks"
                // the character before the comma is s and the next is a quote, so the comma
                // becomes a closing quote and a comma.
                const bool Pq = Prev == '"';
                const bool Nq = NextNonBlank(P) == '"';
                const std::string R = !Pq && !Nq ? "\",\"" : !Pq ? "\"," : !Nq ? ",\"" : ",";
                S.replace(P - 1, 1, R);
                // Steps to the last inserted character, so the loop goes on with the original text
                // and does not take a new quote for the start of a quoted entry.
                P += R.size() - 1;
                // In "a", ,"b" the second comma must not still see the quote of "a"; it would then
                // stay bare and the blank entry would lose its closing quote.
                Prev = ','; // marked
                continue;
            } else if (!Inserted && At(P) == '"') {
                // Jumps to the closing quote, so commas inside a quoted entry stay as they are.
                // Doubled quotes are skipped in pairs; without a closing quote the scan ends at
                // the last character.
                std::size_t Q = P + 1;
                while (Q <= S.size()) {
                    if (At(Q) == '"') {
                        if (Q + 1 <= S.size() && At(Q + 1) == '"') {
                            Q += 2;
                            continue;
                        }
                        break;
                    }
                    ++Q;
                }
                P = Q <= S.size() ? Q : S.size();
            }
            if (Inserted) {
                continue; // marked: the inserted quote opens, it does not close
            }
            if (!White(At(P))) {
                Prev = At(P);
            }
        }
    }
    // Must come before the cut below: the closing comma's quotes are still there, so the last
    // entry loses its trailing spaces too. Each pass removes one space, and a tab stops it.
    if (Squeeze) {
        for (std::size_t I; (I = S.find(" \",\"")) != std::string::npos;) {
            S.erase(I, 1);
        }
    }
    // Drops the comma and opening quote that the closing comma left behind.
    return S.size() >= 2 ? S.substr(0, S.size() - 2) : std::string();
}

// Every text up to MaxLen characters long over Alphabet.
std::vector<std::string> AllTexts(const std::string& Alphabet, std::size_t MaxLen) {
    std::vector<std::string> Texts{""};
    for (std::size_t Begin = 0, Len = 1; Len <= MaxLen; ++Len) {
        // End is taken before anything is added, so each round extends only the texts of the
        // previous length. Five characters up to length 7 give 97656 texts, the empty one
        // included.
        const std::size_t End = Texts.size();
        for (std::size_t I = Begin; I < End; ++I) {
            for (char C : Alphabet) {
                Texts.push_back(Texts[I] + C);
            }
        }
        Begin = End;
    }
    return Texts;
}

// The fields between the commas of a list without double quotes, less the
// empty one after a trailing comma: the buttons the caller meant.
Entries Fields(const std::string& List) {
    Entries WantedFields;
    if (List.empty()) {
        return WantedFields;
    }
    std::size_t Start = 0;
    // Runs one step past the end to collect the last field; "a," gives a and an empty field, which
    // is then dropped.
    for (std::size_t I = 0; I <= List.size(); ++I) {
        if (I == List.size() || List[I] == ',') {
            WantedFields.push_back(List.substr(Start, I - Start));
            Start = I + 1;
        }
    }
    if (List.back() == ',') {
        WantedFields.pop_back();
    }
    return WantedFields;
}

TEST(IsWhiteSpace, ExactlyTabLineFeedFormFeedReturnAndSpace) {
    for (int C = 0; C < 256; ++C) {
        const bool Expected = C == 9 || C == 10 || C == 12 || C == 13 || C == 32;
        EXPECT_EQ(IsWhiteSpace(static_cast<unsigned char>(C)), Expected) << C;
    }
}

TEST(NextNonBlank, Cases) {
    struct Case {
        std::string List;
        std::size_t Pos;
        char Expected;
    };
    // Pos counts from 0 and the search starts after it, so a position on the last character, or an
    // empty list, yields '\0'.
    const Case Cases[] = {
        {"a  b", 0, 'b'},  {"a \t\n\f\r\"", 0, '"'}, {"a  ", 0, '\0'}, {"ab", 1, '\0'},
        {"a\vb", 0, '\v'}, {",\"x", 0, '"'},         {"", 0, '\0'},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(NextNonBlank(C.List, C.Pos), C.Expected) << C.List << " @ " << C.Pos;
    }
}

TEST(QuoteCommaList, Cases) {
    struct Case {
        std::string List;
        bool Squeeze;
        std::string Expected;
    };
    // Squeezing drops spaces before a closing quote, even in an entry that came quoted, but keeps
    // leading spaces and tabs. Blanks outside existing quotes stay outside.
    const Case Cases[] = {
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
    for (const Case& C : Cases) {
        EXPECT_EQ(QuoteCommaList(C.List, C.Squeeze), C.Expected) << C.List;
    }
}

TEST(QuoteCommaList, MatchesTheStepsDoneLiterallyOnEveryShortList) {
    for (const std::string& List : AllTexts("a ,\"\t", 7)) {
        for (const bool Squeeze : {false, true}) {
            // ASSERT stops at the first mismatch, which is also among the shortest, as the texts
            // come in order of length.
            ASSERT_EQ(QuoteCommaList(List, Squeeze), LiteralQuoteCommaList(List, Squeeze))
                << "[" << List << "] squeeze " << Squeeze;
        }
    }
}

TEST(SplitCommaText, Cases) {
    struct Case {
        std::string Text;
        Entries Expected;
    };
    // An unquoted blank or control character separates entries, and a NUL ends the text. The NUL
    // cases pass their length, since the string would otherwise end there before the call. A final
    // comma adds an empty entry, but not when a blank follows it.
    const Case Cases[] = {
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
    for (const Case& C : Cases) {
        EXPECT_EQ(SplitCommaText(C.Text), C.Expected) << C.Text;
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
    for (const std::string& List : AllTexts("a ,\t\v\xe9", 6)) {
        const Entries WantedFields = Fields(List);
        ASSERT_EQ(SplitCommaText(QuoteCommaList(List, false)), WantedFields) << "[" << List << "]";
        Entries Squeezed = WantedFields;
        for (std::string& Field : Squeezed) {
            // For a field of spaces only, the search returns npos, and npos + 1 wraps to 0, so the
            // whole field is erased.
            Field.erase(Field.find_last_not_of(' ') + 1);
        }
        ASSERT_EQ(SplitCommaText(QuoteCommaList(List, true)), Squeezed) << "[" << List << "]";
    }
}

// Entries written plainly (no double quote, any blanks) or already quoted
// (blanks around the quotes, doubled quotes inside) come back as meant.
TEST(SplitCommaText, WellFormedListsComeBackAsTheirEntries) {
    struct Written {
        std::string Text;
        std::string Entry;
    };
    const Written Pool[] = {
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
    const std::size_t N = std::size(Pool);
    for (std::size_t Count = 1; Count <= 4; ++Count) {
        std::size_t Combinations = 1;
        for (std::size_t I = 0; I < Count; ++I) {
            Combinations *= N;
        }
        // Code is read as a number in base N, lowest digit first, so each combination comes up
        // once. With 12 pool items and Count 2, Code 14 gives items 2 and 1: the list is "a, " and
        // the entries are a and one space.
        for (std::size_t Code = 0; Code < Combinations; ++Code) {
            std::string List;
            Entries Expected;
            for (std::size_t I = 0, Rest = Code; I < Count; ++I, Rest /= N) {
                const Written& W = Pool[Rest % N];
                List += (I > 0 ? "," : "") + W.Text;
                Expected.push_back(W.Entry);
            }
            // A trailing comma closes the last entry rather than adding one.
            if (List.empty() || List.back() == ',') {
                Expected.pop_back();
            }
            ASSERT_EQ(SplitCommaText(QuoteCommaList(List, false)), Expected) << "[" << List << "]";
        }
    }
}

TEST(QuoteCommaList, BadButtonListsDoNotBreakIt) {
    std::string ManyQuoted;
    std::string ManyPlain;
    // Both lists end in a comma and hold 100000 entries, so work growing with the square of the
    // length would show as a long run.
    for (int I = 0; I < 100000; ++I) {
        ManyQuoted += "\"b\",";
        ManyPlain += "b ,";
    }
    const std::string Lists[] = {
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
        ManyQuoted,
        ManyPlain,
        std::string("a\0b,\"c", 6),
        "\"\v\",\v",
    };
    for (const std::string& List : Lists) {
        for (const bool Squeeze : {false, true}) {
            const std::string Quoted = QuoteCommaList(List, Squeeze);
            // One opening quote, at most three characters per comma.
            EXPECT_LE(Quoted.size(), 3 * (List.size() + 1) + 1) << List;
            const Entries Split = SplitCommaText(Quoted);
            EXPECT_LE(Split.size(), Quoted.size() + 1) << List;
        }
    }
    // The final comma adds no entry, so the count stays at 100000; the c appended below is one
    // more.
    EXPECT_EQ(SplitCommaText(QuoteCommaList(ManyPlain, true)).size(), 100000u);
    EXPECT_EQ(SplitCommaText(QuoteCommaList(ManyQuoted + "c", false)).size(), 100001u);
}

} // namespace
