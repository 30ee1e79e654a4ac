#include "text/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, Table) {
    const struct {
        std::string Line;
        Args Given;
    } Cases[] = {
        {"", {}},
        {"   ", {}},
        {"Tovrin.exe", {"Tovrin.exe"}},
        {"Tovrin.exe a b  c", {"Tovrin.exe", "a", "b", "c"}},
        {"\"C:\\Program Files\\Tovrin.exe\" x", {"C:\\Program Files\\Tovrin.exe", "x"}},
        // quotes anywhere in an argument join blanks into it and vanish
        {"p a\"b c\"d", {"p", "ab cd"}},
        // a pair of quotes where an argument would begin is skipped
        {"p \"\" x", {"p", "x"}},
        {"p \"\"\"\" x", {"p", "x"}},
        {"p \"\"", {"p"}},
        // no escapes: a backslash before a quote is an ordinary character
        {"p \"C:\\Dir\\\" next", {"p", "C:\\Dir\\", "next"}},
        // an unterminated quote runs to the end
        {"p \"open ended", {"p", "open ended"}},
        // control characters separate like blanks
        {"p\ta\r\nb\x01"
         "c",
         {"p", "a", "b", "c"}},
        // the mode keywords are single Windows-1252 bytes
        {"p App.exe \xABPOKED\xBB C:\\Home\\ My App",
         {"p", "App.exe", "\xABPOKED\xBB", "C:\\Home\\", "My", "App"}},
        // a quoted blank is a real argument
        {"p \" \"", {"p", " "}},
        // a zero ends the command line
        {std::string("p a\0b", 5), {"p", "a"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Line);
        EXPECT_EQ(SplitCommandLine(C.Line), C.Given);
    }
}

TEST(SplitCommandLine, QuotedArgumentsRoundTrip) {
    const Args Given = {"prog", "a b", "\xABRESTART\xBB", "C:\\With Blanks\\", "x\ty", "end"};
    std::string Line;
    for (const std::string& A : Given)
        Line += "\"" + A + "\" ";
    EXPECT_EQ(SplitCommandLine(Line), Given);
}

// Each byte as the code unit of the same number, as Windows-1252 maps the
// bytes the splitting rules look at.
std::wstring Widened(const std::string& Bytes) {
    std::wstring Wide;
    for (const char C : Bytes)
        Wide += static_cast<wchar_t>(static_cast<unsigned char>(C));
    return Wide;
}

TEST(SplitCommandLine, WideLinesSplitByTheSameRules) {
    const std::string Lines[] = {"",
                                 "Tovrin.exe a b  c",
                                 "p a\"b c\"d",
                                 "p \"\"\"\" x",
                                 "p \"C:\\Dir\\\" next",
                                 "p \"open ended",
                                 "p\ta\r\nb\x01c",
                                 "p App.exe \xABPOKED\xBB C:\\Home\\ My App",
                                 "p \" \"",
                                 std::string("p a\0b", 5)};
    for (const std::string& Line : Lines) {
        SCOPED_TRACE(Line);
        std::vector<std::wstring> Expected;
        for (const std::string& Argument : SplitCommandLine(Line))
            Expected.push_back(Widened(Argument));
        EXPECT_EQ(SplitCommandLine(Widened(Line)), Expected);
    }
}

// On a Chinese system the bytes 0xAB and 0xBB lead two-byte characters; the
// wide command line keeps the keywords apart from what follows them.
TEST(SplitCommandLine, KeywordsAndCjkFoldersStayWholeInTheWideLine) {
    const std::wstring Line = L"App.exe App.exe \u00ABRESTART\u00BB C:\\\u5BB6\\ Cjk App";
    const std::vector<std::wstring> Expected = {L"App.exe",      L"App.exe", L"\u00ABRESTART\u00BB",
                                                L"C:\\\u5BB6\\", L"Cjk",     L"App"};
    EXPECT_EQ(SplitCommandLine(Line), Expected);
}

} // namespace
