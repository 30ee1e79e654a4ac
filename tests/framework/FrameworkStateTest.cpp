/*
 * Checks that the two file-name accessors read the shared state behind Framework(), and that
 * SplitProgramPath cuts a path into its first two characters, upper-cased, and the folder up to
 * the last backslash.
 */
#include "framework/FrameworkState.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameworkState, AccessorsAreEmptyBeforeStartUp) {
    EXPECT_EQ(PositionFileName(), "");
    EXPECT_EQ(SettingsFileName(), "");
}

TEST(FrameworkState, AccessorsReturnTheHomeFiles) {
    // The state outlives this test, so it is put back at the end; the empty-accessor test needs to
    // find both names unset.
    FrameworkState Saved = Framework();
    Framework().PositionFile = "C:\\Apps\\UPHOME.ini";
    Framework().SettingsFile = "D:\\Apps\\UPHOME.ini";
    EXPECT_EQ(PositionFileName(), "C:\\Apps\\UPHOME.ini");
    EXPECT_EQ(SettingsFileName(), "D:\\Apps\\UPHOME.ini");
    Framework() = Saved;
}

TEST(SplitProgramPath, DriveAndFolder) {
    const struct {
        const char* Path;
        const char* Drive;
        const char* Folder;
    } Cases[] = {
        {"C:\\Apps\\Tovrin.exe", "C:", "\\Apps\\"},
        {"c:\\Apps\\Tovrin.exe", "C:", "\\Apps\\"},
        {"\\\\server\\share\\Apps\\Tovrin.exe", "\\\\", "server\\share\\Apps\\"},
        {"C:\\Tovrin.exe", "C:", "\\"},
        {"Tovrin.exe", "TO", ""},
        {"", "", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        std::string Drive, Folder;
        SplitProgramPath(C.Path, Drive, Folder);
        EXPECT_EQ(Drive, C.Drive);
        EXPECT_EQ(Folder, C.Folder);
        // Drive and folder put back together name the program's folder.
        if (std::string(C.Path).find('\\') != std::string::npos) {
            // For C:\Apps\Tovrin.exe the last backslash is at index 7, so 2 + 6 must equal 8; a
            // bare name has none to measure from.
            EXPECT_EQ(Drive.size() + Folder.size(), std::string(C.Path).rfind('\\') + 1);
        }
    }
}

} // namespace
