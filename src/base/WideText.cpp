#include "base/WideText.h"

#include <windows.h>

#include <cwchar>

std::wstring Wide(const std::string& Utf8Text) {
    const int Length = static_cast<int>(Utf8Text.size());
    const int Size = MultiByteToWideChar(CP_UTF8, 0, Utf8Text.data(), Length, nullptr, 0);
    std::wstring Result(static_cast<std::size_t>(Size > 0 ? Size : 0), L'\0');
    if (Size > 0)
        MultiByteToWideChar(CP_UTF8, 0, Utf8Text.data(), Length, &Result[0], Size);
    return Result;
}

std::string Utf8(const wchar_t* Text, std::size_t Length) {
    const int Count = static_cast<int>(Length);
    const int Size = WideCharToMultiByte(CP_UTF8, 0, Text, Count, nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<std::size_t>(Size > 0 ? Size : 0), '\0');
    if (Size > 0)
        WideCharToMultiByte(CP_UTF8, 0, Text, Count, &Result[0], Size, nullptr, nullptr);
    return Result;
}

std::string Utf8(const std::wstring& Text) {
    return Utf8(Text.data(), Text.size());
}

std::string Utf8(const wchar_t* Text) {
    return Text ? Utf8(Text, std::wcslen(Text)) : std::string();
}
