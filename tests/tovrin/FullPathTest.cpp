// Which folders a caller and Tovrin take as full paths.
#include "tovrin/StartTovrin.h"

#include <gtest/gtest.h>

namespace {

TEST(IsFullPath, ADriveWithItsRootOrAServerNamesOnePlaceWhereverTovrinStarts) {
    const struct {
        const char* Path;
        bool Full;
    } Cases[] = {
        {"C:\\Home\\", true},
        {"c:/Home/", true},
        {"C:\\", true},
        {"\\\\server\\share\\App\\", true},
        {"//server/share/", true},
        // Relative to the current drive's folder, drive or folder.
        {"C:Home\\", false},
        {"C:", false},
        {"\\Home\\", false},
        {"Home\\", false},
        {".\\Home\\", false},
        {"..\\Home\\", false},
        {"Cjk", false},
        {"", false},
        // Two slashes and nothing more, or a third: no server.
        {"\\\\", false},
        {"\\\\\\share\\", false},
        {"1:\\Home\\", false},
        {"\xAB:\\Home\\", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        EXPECT_EQ(tovrin::IsFullPath(Case.Path), Case.Full);
    }
}

} // namespace
