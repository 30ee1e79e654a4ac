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

} // namespace
