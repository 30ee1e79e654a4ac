/*
 * Cuts, trims, capitalizes and searches short texts by byte. The token functions consume their
 * input: the five-argument TakeToken removes one token from the front of Text, and the shorter
 * overload, TakeFirstWord and word-by-word Capitalize build on it. Out-of-range counts and
 * positions are clamped or give an empty or whole text.
 */
#include "text/StringHelpers.h"

#include <algorithm>

namespace {

bool IsBlankChar(char C) {
    // Without the cast, bytes above 127 would be negative where char is signed and would pass for
    // blanks.
    return static_cast<unsigned char>(C) <= 32;
}

// A separator at position 99999 or later counts as absent.
constexpr size_t kSeparatorLimit = 99999;

} // namespace

// An empty text counts as blank, which also ends the loop in Capitalize.
bool IsBlank(const std::string& Text) {
    return std::all_of(Text.begin(), Text.end(), IsBlankChar);
}

std::string LeftChars(const std::string& Text, int32_t Count) {
    const int64_t Length = static_cast<int64_t>(Text.size());
    // A negative Count drops that many bytes from the end: "abcdef" with -2 gives "abcd". The sum
    // is 64-bit, so it can go below zero and yield the empty text.
    const int64_t Take = Count >= 0 ? std::min<int64_t>(Count, Length) : Length + Count;
    return Take <= 0 ? std::string() : Text.substr(0, static_cast<size_t>(Take));
}

std::string RightChars(const std::string& Text, int32_t Count) {
    if (Count <= 0)
        return {};
    const size_t Take = std::min(static_cast<size_t>(Count), Text.size());
    return Text.substr(Text.size() - Take);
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

// Text, Separator and Token must be different strings, because each is written while the others
// are still needed.
void TakeToken(std::string& Text, const std::string& Separators, bool SkipRuns,
               std::string& Separator, std::string& Token) {
    Separator.clear();
    // Each separator is looked up on its own and the earliest wins.
    size_t Found = std::string::npos;
    for (char C : Separators)
        Found = std::min(Found, Text.find(C));
    if (Found == std::string::npos || Found + 1 >= kSeparatorLimit) {
        Token = std::move(Text);
        // A moved-from string has unspecified content, so it is emptied explicitly; callers see an
        // empty Text once the last token is taken.
        Text.clear();
        return;
    }
    Separator.assign(1, Text[Found]);
    Token = Text.substr(0, Found);
    size_t Rest = Found + 1;
    // Only separators after the token are skipped, so a text that begins with one still yields an
    // empty token first.
    if (SkipRuns) {
        while (Rest < Text.size() && Separators.find(Text[Rest]) != std::string::npos)
            ++Rest;
    }
    Text.erase(0, Rest);
}

void TakeToken(std::string& Text, const std::string& Separators, bool SkipRuns,
               std::string& Token) {
    std::string Separator;
    TakeToken(Text, Separators, SkipRuns, Separator, Token);
}

void TakeFirstWord(std::string& Text, std::string& Word) {
    TakeToken(Text, " ,\t:\r\n", true, Word);
}

char UpperAscii(char C) {
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

std::string UpperAscii(std::string Text) {
    for (char& C : Text)
        C = UpperAscii(C);
    return Text;
}

std::string Capitalize(const std::string& Text, bool EachWord) {
    if (!EachWord) {
        std::string Result = Text;
        if (!Result.empty())
            Result[0] = UpperAscii(Result[0]);
        return Result;
    }
    std::string Result;
    std::string Rest = Text;
    std::string Separator;
    std::string Token;
    // Each round removes a separator or takes all that is left, so the loop ends. Runs between
    // words survive because SkipRuns is false, but once only blanks remain they are not copied:
    // "a" with two trailing spaces keeps one.
    while (!IsBlank(Rest)) {
        TakeToken(Rest, " ,\t:\r\n\f", false, Separator, Token);
        Result += Capitalize(Token, false);
        Result += Separator;
    }
    return Result;
}

std::string StripLeadingThe(const std::string& Text) {
    // The article matches in any case and needs its space: "the Cat" gives "Cat", while "The"
    // alone stays.
    return UpperAscii(LeftChars(Text, 4)) == "THE " ? CharsFrom(Text, 5) : Text;
}

std::string TrimBlanks(const std::string& Text) {
    const auto First = std::find_if_not(Text.begin(), Text.end(), IsBlankChar);
    const auto Last = std::find_if_not(Text.rbegin(), Text.rend(), IsBlankChar).base();
    // In an all-blank text First is the end and Last the beginning, so the test fails and no
    // reversed range is copied.
    return First < Last ? std::string(First, Last) : std::string();
}

std::string TextBefore(const std::string& Text, const std::string& Separator, bool WholeIfAbsent) {
    const std::size_t I = Text.find(Separator);
    // An absent separator and one at the very start both give 0, so WholeIfAbsent covers both.
    const std::size_t K = I == std::string::npos ? 0 : I;
    if (K == 0 && WholeIfAbsent) {
        return Text;
    }
    return Text.substr(0, K);
}

std::size_t LastPos(const std::string& Sub, const std::string& Text) {
    if (Sub.size() > Text.size()) {
        return 0;
    }
    const std::size_t I = Text.rfind(Sub);
    // An empty Sub is found at the end, giving the size of Text plus 1.
    return I == std::string::npos ? 0 : I + 1;
}

std::string IntToText(int Value, bool BlankWhenZero) {
    if (BlankWhenZero && Value == 0)
        return {};
    return std::to_string(Value);
}
