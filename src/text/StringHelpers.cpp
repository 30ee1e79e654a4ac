#include "text/StringHelpers.h"

#include <algorithm>

namespace {

bool IsBlankChar(char C) { return static_cast<unsigned char>(C) <= 32; }

// A separator at position 99999 or later counts as absent.
constexpr size_t kSeparatorLimit = 99999;

} // namespace

bool IsBlank(const std::string& Text) {
    return std::all_of(Text.begin(), Text.end(), IsBlankChar);
}

std::string LeftChars(const std::string& Text, int32_t Count) {
    const int64_t length = static_cast<int64_t>(Text.size());
    const int64_t take = Count >= 0 ? std::min<int64_t>(Count, length) : length + Count;
    return take <= 0 ? std::string() : Text.substr(0, static_cast<size_t>(take));
}

std::string RightChars(const std::string& Text, int32_t Count) {
    if (Count <= 0)
        return {};
    const size_t take = std::min(static_cast<size_t>(Count), Text.size());
    return Text.substr(Text.size() - take);
}

std::string CharsFrom(const std::string& Text, int32_t Position) {
    if (Position <= 1)
        return Text;
    if (static_cast<size_t>(Position) > Text.size())
        return {};
    return Text.substr(static_cast<size_t>(Position) - 1);
}

std::string ChooseText(bool Condition, const std::string& IfTrue, const std::string& IfFalse) {
    return Condition ? IfTrue : IfFalse;
}

Value ChooseValue(bool Condition, const Value& IfTrue, const Value& IfFalse) {
    return Condition ? IfTrue : IfFalse;
}

void TakeToken(std::string& Text, const std::string& Separators, bool SkipRuns,
               std::string& Separator, std::string& Token) {
    Separator.clear();
    // Each separator is looked up on its own and the earliest wins.
    size_t found = std::string::npos;
    for (char c : Separators)
        found = std::min(found, Text.find(c));
    if (found == std::string::npos || found + 1 >= kSeparatorLimit) {
        Token = std::move(Text);
        Text.clear();
        return;
    }
    Separator.assign(1, Text[found]);
    Token = Text.substr(0, found);
    size_t rest = found + 1;
    if (SkipRuns) {
        while (rest < Text.size() && Separators.find(Text[rest]) != std::string::npos)
            ++rest;
    }
    Text.erase(0, rest);
}

void TakeToken(std::string& Text, const std::string& Separators, bool SkipRuns,
               std::string& Token) {
    std::string separator;
    TakeToken(Text, Separators, SkipRuns, separator, Token);
}

void TakeFirstWord(std::string& Text, std::string& Word) {
    TakeToken(Text, " ,\t:\r\n", true, Word);
}

char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

std::string UpperAscii(std::string Text) {
    for (char& c : Text)
        c = UpperAscii(c);
    return Text;
}

std::string Capitalize(const std::string& Text, bool EachWord) {
    if (!EachWord) {
        std::string result = Text;
        if (!result.empty())
            result[0] = UpperAscii(result[0]);
        return result;
    }
    std::string result;
    std::string rest = Text;
    std::string separator;
    std::string token;
    while (!IsBlank(rest)) {
        TakeToken(rest, " ,\t:\r\n\f", false, separator, token);
        result += Capitalize(token, false);
        result += separator;
    }
    return result;
}

std::string StripLeadingThe(const std::string& Text) {
    return UpperAscii(LeftChars(Text, 4)) == "THE " ? CharsFrom(Text, 5) : Text;
}

std::string TrimBlanks(const std::string& Text) {
    const auto first = std::find_if_not(Text.begin(), Text.end(), IsBlankChar);
    const auto last = std::find_if_not(Text.rbegin(), Text.rend(), IsBlankChar).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string TextBefore(const std::string& Text, const std::string& Separator, bool WholeIfAbsent) {
    const std::size_t i = Text.find(Separator);
    const std::size_t k = i == std::string::npos ? 0 : i;
    if (k == 0 && WholeIfAbsent) {
        return Text;
    }
    return Text.substr(0, k);
}

std::size_t LastPos(const std::string& Sub, const std::string& Text) {
    if (Sub.size() > Text.size()) {
        return 0;
    }
    const std::size_t i = Text.rfind(Sub);
    return i == std::string::npos ? 0 : i + 1;
}

std::string IntToText(int Value, bool BlankWhenZero) {
    if (BlankWhenZero && Value == 0)
        return {};
    return std::to_string(Value);
}
