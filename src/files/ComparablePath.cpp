/*
 * Turns a path into a spelling fit for comparison, in steps that build on each other: slashes,
 * full path, long names, upper case, then a pass over the parts between backslashes. The
 * upper-casing runs on UTF-16 text, so both public functions convert from UTF-8 and back around
 * it.
 */
#include "files/ComparablePath.h"

#include "base/GrowingBuffer.h"
#include "base/WideText.h"

#include <windows.h>

#include <algorithm>

namespace {

std::wstring Upper(std::wstring Letters) {
    if (!Letters.empty())
        CharUpperBuffW(&Letters[0], static_cast<DWORD>(Letters.size()));
    return Letters;
}

} // namespace

std::string UpperAsSystem(const std::string& Text) {
    return Utf8(Upper(Wide(Text)));
}

std::string ComparablePath(const std::string& Path) {
    std::wstring Given = Wide(Path);
    std::replace(Given.begin(), Given.end(), L'/', L'\\');
    const std::wstring Full = TextOfGrowingBuffer<wchar_t>([&](wchar_t* Buffer, std::size_t Size) {
        return GetFullPathNameW(Given.c_str(), static_cast<DWORD>(Size), Buffer, nullptr);
    });
    if (Full.empty())
        return {};
    // Short (8.3) names of parts that exist become their long names; a part
    // that does not exist yet keeps its spelling.
    const std::wstring Long = TextOfGrowingBuffer<wchar_t>([&](wchar_t* Buffer, std::size_t Size) {
        return GetLongPathNameW(Full.c_str(), Buffer, static_cast<DWORD>(Size));
    });
    const std::string Spelled = Utf8(Upper(Long.empty() ? Full : Long));

    std::string Result;
    std::size_t Start = 0;
    while (Start <= Spelled.size()) {
        std::size_t End = Spelled.find('\\', Start);
        if (End == std::string::npos)
            End = Spelled.size();
        std::string Part = Spelled.substr(Start, End - Start);
        // For a part made only of dots and blanks the search gives npos, and npos + 1 wraps to 0,
        // so the whole part is erased.
        Part.erase(Part.find_last_not_of(". ") + 1);
        // Start > 0 keeps leading backslashes while Result is still empty: "\\SRV\X" begins with
        // two empty parts and still comes out as "\\SRV\X".
        if (!Result.empty() || Start > 0)
            Result += '\\';
        Result += Part;
        Start = End + 1;
    }
    while (Result.size() > 1 && Result.back() == '\\')
        Result.pop_back();
    return Result;
}
