#include "framework/FrameworkState.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameworkState, AccessorsAreEmptyBeforeStartUp) {
    EXPECT_EQ(PositionFileName(), "");
    EXPECT_EQ(SettingsFileName(), "");
}

TEST(FrameworkState, AccessorsReturnTheHomeFiles) {
    FrameworkState saved = Framework();
    Framework().PositionFile = "C:\\Apps\\UPHOME.ini";
    Framework().SettingsFile = "D:\\Apps\\UPHOME.ini";
    EXPECT_EQ(PositionFileName(), "C:\\Apps\\UPHOME.ini");
    EXPECT_EQ(SettingsFileName(), "D:\\Apps\\UPHOME.ini");
    Framework() = saved;
}

TEST(SplitProgramPath, DriveAndFolder) {
    const struct {
        const char* path;
        const char* drive;
        const char* folder;
    } cases[] = {
        {"C:\\Apps\\Tovrin.exe", "C:", "\\Apps\\"},
        {"c:\\Apps\\Tovrin.exe", "C:", "\\Apps\\"},
        {"\\\\server\\share\\Apps\\Tovrin.exe", "\\\\", "server\\share\\Apps\\"},
        {"C:\\Tovrin.exe", "C:", "\\"},
        {"Tovrin.exe", "TO", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string drive, folder;
        SplitProgramPath(c.path, drive, folder);
        EXPECT_EQ(drive, c.drive);
        EXPECT_EQ(folder, c.folder);
        // Drive and folder put back together name the program's folder.
        if (std::string(c.path).find('\\') != std::string::npos) {
            EXPECT_EQ(drive.size() + folder.size(), std::string(c.path).rfind('\\') + 1);
        }
    }
}

} // namespace
