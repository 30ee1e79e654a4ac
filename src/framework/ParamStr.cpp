#include "framework/ParamStr.h"

#include "text/CommandLine.h"

#include <windows.h>

#include <utility>

namespace {

std::string InAnsiCodePage(const std::wstring& Text) {
    const int Length = static_cast<int>(Text.size());
    // No best fit: a full-width backslash must not become a backslash.
    const int Size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Text.data(), Length, nullptr,
                                         0, nullptr, nullptr);
    std::string Result(static_cast<size_t>(Size > 0 ? Size : 0), '\0');
    if (Size > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Text.data(), Length, Result.data(), Size,
                            nullptr, nullptr);
    return Result;
}

} // namespace

std::vector<std::string> ParamList() {
    std::vector<std::string> Arguments;
    for (const std::wstring& Argument : SplitCommandLine(std::wstring(GetCommandLineW()))) {
        std::string Bytes;
        if (!KeywordBytes(Argument, Bytes))
            Bytes = InAnsiCodePage(Argument);
        Arguments.push_back(std::move(Bytes));
    }
    return Arguments;
}
