#pragma once
// Small text operations over 8-bit texts (UTF-8 inside the program): they
// count bytes and touch only ASCII. Positions count from 1, and no
// operation throws for any input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

bool IsBlank(const std::string& Text);
std::string LeftChars(const std::string& Text, int32_t Count);
std::string RightChars(const std::string& Text, int32_t Count);
std::string CharsFrom(const std::string& Text, int32_t Position);

std::string ChooseText(bool Condition, const std::string& IfTrue, const std::string& IfFalse);

// The callers choose between integers or between texts; nothing else.
using Value = std::variant<int64_t, std::string>;
Value ChooseValue(bool Condition, const Value& IfTrue, const Value& IfFalse);

void TakeToken(std::string& Text, const std::string& Separators, bool SkipRuns,
               std::string& Separator, std::string& Token);
void TakeToken(std::string& Text, const std::string& Separators, bool SkipRuns, std::string& Token);
void TakeFirstWord(std::string& Text, std::string& Word);

std::string Capitalize(const std::string& Text, bool EachWord);
std::string StripLeadingThe(const std::string& Text);

// Upper-cases a to z only; accented letters stay as they are.
char UpperAscii(char C);
std::string UpperAscii(std::string Text);

// The trim of blanks (codes 0 to 32) from both ends.
std::string TrimBlanks(const std::string& Text);

// The part of Text before the first Separator. When that part would be empty
// (no separator, or Text begins with it), WholeIfAbsent gives Text whole.
std::string TextBefore(const std::string& Text, const std::string& Separator, bool WholeIfAbsent);

// 1-based position of the last occurrence of Sub in Text, 0 when there is none.
std::size_t LastPos(const std::string& Sub, const std::string& Text);

// Value in decimal; empty for 0 when BlankWhenZero.
std::string IntToText(int Value, bool BlankWhenZero);
