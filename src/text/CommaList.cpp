#include "text/CommaList.h"

#include "text/TextReplace.h"

#include <algorithm>
#include <utility>

namespace {

// Index of the double quote that closes the quoted text opening at Open, a
// doubled double quote standing for one; the last index when it is not closed.
std::size_t ClosingQuote(const std::string& List, std::size_t Open) {
    std::size_t I = Open + 1;
    while (I < List.size()) {
        if (List[I] == '"') {
            if (I + 1 < List.size() && List[I + 1] == '"') {
                I += 2;
                continue;
            }
            return I;
        }
        ++I;
    }
    return List.size() - 1;
}

// Quotes the entries of a list that already holds double quotes, leaving the
// quoted entries alone. List ends with a comma. Each comma becomes the quotes
// its neighbours lack: prev tells whether the entry before it ended with a
// closing quote. Written as one pass into a new text, since every change
// happens at or before the current position.
//
// A quote this function writes is never taken for a closing one, and a
// list that begins with a comma gets its opening quote: otherwise an empty or
// blank entry next to a quoted one would merge with its neighbours.
std::string QuoteMixedList(const std::string& List) {
    std::string Out;
    Out.reserve(List.size() + List.size() / 2 + 2);
    // NOLINTNEXTLINE(readability-identifier-naming): the quoting rule is told with this name
    char prev = '\0';
    if (List[0] == ',' || (List[0] != '"' && NextNonBlank(List, 0) != '"')) {
        Out += '"';
    }
    std::size_t I = 0;
    while (I < List.size()) {
        const char C = List[I];
        if (C == ',') {
            const bool PrevQuoted = prev == '"';
            const bool NextQuoted = NextNonBlank(List, I) == '"';
            if (!PrevQuoted && !NextQuoted) {
                Out += "\",\"";
            } else if (!PrevQuoted) {
                Out += "\",";
            } else if (!NextQuoted) {
                Out += ",\"";
            } else {
                Out += ',';
            }
            prev = ',';
            ++I;
        } else if (C == '"') {
            const std::size_t Close = ClosingQuote(List, I);
            Out.append(List, I, Close - I + 1);
            if (!IsWhiteSpace(static_cast<unsigned char>(List[Close]))) {
                prev = List[Close];
            }
            I = Close + 1;
        } else {
            Out += C;
            if (!IsWhiteSpace(static_cast<unsigned char>(C))) {
                prev = C;
            }
            ++I;
        }
    }
    return Out;
}

// Drops every space that stands before a quote-comma-quote, also those that
// come to stand there once the spaces after them are gone. A space's fate
// depends only on what follows it, so one pass from the end settles it.
std::string SqueezeEntryEnds(const std::string& List) {
    std::string Reversed;
    Reversed.reserve(List.size());
    for (auto It = List.rbegin(); It != List.rend(); ++It) {
        const std::size_t N = Reversed.size();
        if (*It == ' ' && N >= 3 && Reversed[N - 1] == '"' && Reversed[N - 2] == ',' &&
            Reversed[N - 3] == '"') {
            continue;
        }
        Reversed += *It;
    }
    return std::string(Reversed.rbegin(), Reversed.rend());
}

bool IsCommaTextBlank(char C) {
    const auto Code = static_cast<unsigned char>(C);
    return Code >= 1 && Code <= 32;
}

} // namespace

bool IsWhiteSpace(unsigned char C) {
    return C == 9 || C == 10 || C == 12 || C == 13 || C == 32;
}

char NextNonBlank(const std::string& List, std::size_t Pos) {
    for (std::size_t I = Pos + 1; I < List.size(); ++I) {
        if (!IsWhiteSpace(static_cast<unsigned char>(List[I]))) {
            return List[I];
        }
    }
    return '\0';
}

std::string QuoteCommaList(const std::string& List, bool SqueezeBlanks) {
    std::string Closed = List;
    // The trailing comma gives every entry a comma to close it; its extra
    // opening quote is cut off at the end.
    if (!Closed.empty() && Closed.back() != ',') {
        Closed += ',';
    }
    if (Closed.find('"') == std::string::npos) {
        Closed = '"' + ReplaceAll(Closed, ",", "\",\"");
    } else {
        Closed = QuoteMixedList(Closed);
    }
    if (SqueezeBlanks) {
        Closed = SqueezeEntryEnds(Closed);
    }
    Closed.resize(Closed.size() >= 2 ? Closed.size() - 2 : 0);
    return Closed;
}

std::vector<std::string> SplitCommaText(const std::string& Text) {
    const std::size_t End = std::min(Text.find('\0'), Text.size());
    std::size_t P = 0;
    auto SkipBlanks = [&] {
        while (P < End && IsCommaTextBlank(Text[P])) {
            ++P;
        }
    };

    std::vector<std::string> Entries;
    SkipBlanks();
    while (P < End) {
        std::string Entry;
        if (Text[P] == '"') {
            ++P;
            while (P < End) {
                if (Text[P] == '"') {
                    if (P + 1 < End && Text[P + 1] == '"') {
                        Entry += '"';
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                Entry += Text[P++];
            }
        } else {
            const std::size_t Start = P;
            while (P < End && !IsCommaTextBlank(Text[P]) && Text[P] != ',') {
                ++P;
            }
            Entry.assign(Text, Start, P - Start);
        }
        Entries.push_back(std::move(Entry));
        SkipBlanks();
        if (P < End && Text[P] == ',') {
            if (P + 1 == End) {
                Entries.emplace_back();
            }
            ++P;
            SkipBlanks();
        }
    }
    return Entries;
}
