/*
 * Checks how a version text is sorted into a TWindowsKind, and pins the number behind each kind.
 */
#include "framework/WindowsVersion.h"

#include <gtest/gtest.h>

namespace {

struct KindCase {
    const char* Text;
    TWindowsKind Kind;
};

// The first rule that fits decides, and every comparison is exact.
TEST(WindowsKindOf, FirstFittingRuleDecides) {
    // Mixed texts show the order of the rules: one holding both (Windows2000) and (WindowsXP)
    // gives wk2000, while "Windows 98 (WindowsXP)" stays wk98.
    const KindCase Cases[] = {
        {"Windows 95 4.0 ", wk95},
        {"Windows 98 4.10 (Second edition) ", wk98},
        {"Windows ME 4.90 ", wkME},
        {"Windows NT 5.0 (Windows2000) ", wk2000},
        {"Windows NT 5.1 (WindowsXP) Service Pack 2", wkXP},
        {"Windows NT 4.0 Service Pack 6", wkNT},
        {"Windows NT 4.0 (WindowsXP)", wkXP},
        {"Windows NT 4.0 (Windows2000) (WindowsXP)", wk2000},
        {"Windows 98 (WindowsXP)", wk98},
        {"Windows NT", wkNT},
        {"windows nt 4.0", wkUnknown},
        {"Windows NT 5.1 (windowsxp)", wkNT},
        {"Windows 9", wkUnknown},
        {"", wkUnknown},
        {"OS/2 (WindowsXP)", wkXP},
    };
    for (const KindCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(WindowsKindOf(C.Text), C.Kind);
    }
}

// Kinds are also passed as plain ints, so one inserted in the middle would shift the later
// numbers.
TEST(WindowsKind, ValuesInReleaseOrder) {
    EXPECT_EQ(wkUnknown, 0);
    EXPECT_EQ(wk95, 1);
    EXPECT_EQ(wkNT, 2);
    EXPECT_EQ(wk98, 3);
    EXPECT_EQ(wk2000, 4);
    EXPECT_EQ(wkME, 5);
    EXPECT_EQ(wkXP, 6);
}

} // namespace
