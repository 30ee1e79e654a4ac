#pragma once
// Text inside the program is UTF-8 in std::string; the system's "W" calls
// take and give UTF-16. These convert at that boundary, so that a file,
// registry or window name reaches the system whatever script it is in,
// which the "A" calls limit to the system's ANSI code page.

#include <cstddef>
#include <string>

// Bytes that are not UTF-8 become U+FFFD.
std::wstring Wide(const std::string& Utf8Text);
std::string Utf8(const wchar_t* Text, std::size_t Length);
std::string Utf8(const std::wstring& Text);
// A text ending with a null character; nullptr gives the empty text.
std::string Utf8(const wchar_t* Text);
