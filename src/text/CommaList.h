#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Tab, line feed, form feed, carriage return and space; not vertical tab.
bool IsWhiteSpace(unsigned char C);

// The first character after position Pos (0-based) of List that is not white
// space, or '\0' when there is none.
char NextNonBlank(const std::string& List, std::size_t Pos);

// Encloses each entry of a caller's button list in double quotes, so that
// SplitCommaText keeps blanks inside entries. Entries already quoted stay as
// they are. SqueezeBlanks drops the spaces that end an entry.
std::string QuoteCommaList(const std::string& List, bool SqueezeBlanks);

// The entries of a comma text, by the form library's comma-text rules: blanks
// (codes 1 to 32) separate entries unless quoted, a quoted entry doubles its
// double quotes, and a null character ends the text.
std::vector<std::string> SplitCommaText(const std::string& Text);
