#pragma once
// The characters of a UTF-8 text, for operations that count characters
// rather than bytes.

#include <string>

// One code point per character. A byte that does not begin a well-formed
// sequence (a stray continuation, a cut-off or overlong sequence, a
// surrogate) stands alone as U+DC00 plus the byte, so that every text, valid
// or not, gives a distinct string of the same order of length.
std::u32string CodePointsOf(const std::string& Utf8Text);
