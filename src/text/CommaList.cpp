#include "text/CommaList.h"

#include "text/TextReplace.h"

#include <algorithm>
#include <utility>

namespace {

// Index of the double quote that closes the quoted text opening at Open, a
// doubled double quote standing for one; the last index when it is not closed.
std::size_t ClosingQuote(const std::string& List, std::size_t Open) {
    std::size_t i = Open + 1;
    while (i < List.size()) {
        if (List[i] == '"') {
            if (i + 1 < List.size() && List[i + 1] == '"') {
                i += 2;
                continue;
            }
            return i;
        }
        ++i;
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
    std::string out;
    out.reserve(List.size() + List.size() / 2 + 2);
    char prev = '\0';
    if (List[0] == ',' || (List[0] != '"' && NextNonBlank(List, 0) != '"')) {
        out += '"';
    }
    std::size_t i = 0;
    while (i < List.size()) {
        const char c = List[i];
        if (c == ',') {
            const bool prevQuoted = prev == '"';
            const bool nextQuoted = NextNonBlank(List, i) == '"';
            if (!prevQuoted && !nextQuoted) {
                out += "\",\"";
            } else if (!prevQuoted) {
                out += "\",";
            } else if (!nextQuoted) {
                out += ",\"";
            } else {
                out += ',';
            }
            prev = ',';
            ++i;
        } else if (c == '"') {
            const std::size_t close = ClosingQuote(List, i);
            out.append(List, i, close - i + 1);
            if (!IsWhiteSpace(static_cast<unsigned char>(List[close]))) {
                prev = List[close];
            }
            i = close + 1;
        } else {
            out += c;
            if (!IsWhiteSpace(static_cast<unsigned char>(c))) {
                prev = c;
            }
            ++i;
        }
    }
    return out;
}

// Drops every space that stands before a quote-comma-quote, also those that
// come to stand there once the spaces after them are gone. A space's fate
// depends only on what follows it, so one pass from the end settles it.
std::string SqueezeEntryEnds(const std::string& List) {
    std::string reversed;
    reversed.reserve(List.size());
    for (auto it = List.rbegin(); it != List.rend(); ++it) {
        const std::size_t n = reversed.size();
        if (*it == ' ' && n >= 3 && reversed[n - 1] == '"' && reversed[n - 2] == ',' &&
            reversed[n - 3] == '"') {
            continue;
        }
        reversed += *it;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

bool IsCommaTextBlank(char C) {
    const auto c = static_cast<unsigned char>(C);
    return c >= 1 && c <= 32;
}

} // namespace

bool IsWhiteSpace(unsigned char C) {
    return C == 9 || C == 10 || C == 12 || C == 13 || C == 32;
}

char NextNonBlank(const std::string& List, std::size_t Pos) {
    for (std::size_t i = Pos + 1; i < List.size(); ++i) {
        if (!IsWhiteSpace(static_cast<unsigned char>(List[i]))) {
            return List[i];
        }
    }
    return '\0';
}

std::string QuoteCommaList(const std::string& List, bool SqueezeBlanks) {
    std::string list = List;
    // The trailing comma gives every entry a comma to close it; its extra
    // opening quote is cut off at the end.
    if (!list.empty() && list.back() != ',') {
        list += ',';
    }
    if (list.find('"') == std::string::npos) {
        list = '"' + ReplaceAll(list, ",", "\",\"");
    } else {
        list = QuoteMixedList(list);
    }
    if (SqueezeBlanks) {
        list = SqueezeEntryEnds(list);
    }
    list.resize(list.size() >= 2 ? list.size() - 2 : 0);
    return list;
}

std::vector<std::string> SplitCommaText(const std::string& Text) {
    const std::size_t end = std::min(Text.find('\0'), Text.size());
    std::size_t p = 0;
    auto skipBlanks = [&] {
        while (p < end && IsCommaTextBlank(Text[p])) {
            ++p;
        }
    };

    std::vector<std::string> entries;
    skipBlanks();
    while (p < end) {
        std::string entry;
        if (Text[p] == '"') {
            ++p;
            while (p < end) {
                if (Text[p] == '"') {
                    if (p + 1 < end && Text[p + 1] == '"') {
                        entry += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += Text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < end && !IsCommaTextBlank(Text[p]) && Text[p] != ',') {
                ++p;
            }
            entry.assign(Text, start, p - start);
        }
        entries.push_back(std::move(entry));
        skipBlanks();
        if (p < end && Text[p] == ',') {
            if (p + 1 == end) {
                entries.emplace_back();
            }
            ++p;
            skipBlanks();
        }
    }
    return entries;
}
