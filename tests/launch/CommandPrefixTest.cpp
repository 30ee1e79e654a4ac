/*
 * Checks two texts meant for a command interpreter: the prefix chosen from the Windows kind and
 * two flags, and parameters with special characters escaped.
 */
#include "launch/CommandPrefix.h"

#include <gtest/gtest.h>

namespace {

// TWindowsKind: wkUnknown 0, wk95 1, wkNT 2, wk98 3, wk2000 4, wkME 5, wkXP 6.
TEST(CommandPrefix, Table) {
    // KeepOpen wins over UseShell: kind 3 with both gives /K. UseShell alone gives /C for kinds 3
    // and 5 but nothing for 4 and 6.
    const struct {
        int Kind;
        bool KeepOpen;
        bool UseShell;
        const char* Prefix;
    } Cases[] = {
        {1, true, false, "COMMAND.COM /K "},
        {3, true, true, "COMMAND.COM /K "},
        {5, false, true, "COMMAND.COM /C "},
        {3, false, true, "COMMAND.COM /C "},
        {1, false, false, ""},
        {5, false, false, ""},
        {6, true, false, "CMD.EXE /K "},
        {2, true, true, "CMD.EXE /K "},
        {0, true, false, "CMD.EXE /K "},
        {6, false, true, ""},
        {4, false, true, ""},
        {0, false, false, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Kind << C.KeepOpen << C.UseShell);
        EXPECT_EQ(CommandPrefix(C.Kind, C.KeepOpen, C.UseShell), C.Prefix);
    }
}

// The caret goes before a special character but after a percent sign, so that cmd looks for a
// variable named ^PATH, not PATH. The & inside "R&D" is quoted and stays bare.
TEST(EscapeForCmd, SpecialCharactersOutsideQuotesAreEscaped) {
    const struct {
        const char* Params;
        const char* Escaped;
    } Cases[] = {
        {"C:\\Home\\ -MV", "C:\\Home\\ -MV"},
        {"x & echo hacked > marker.txt", "x ^& echo hacked ^> marker.txt"},
        {"a|b<c^d(e)f!", "a^|b^<c^^d^(e^)f^!"},
        {"%PATH%", "%^PATH%^"},
        {"\"R&D\" & x", "\"R&D\" ^& x"},
        {"", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Params);
        EXPECT_EQ(EscapeForCmd(C.Params), C.Escaped);
    }
}

} // namespace
