// Built into the 32-bit build's suite only. That suite stands for the
// release, which runs as a 32-bit program on 32-bit Windows as well: it
// must run in a 32-bit Wine prefix, not as a WoW64 process of a 64-bit one,
// where the command interpreter is syswow64\cmd.exe, "Program Files (x86)"
// exists and the file system redirects system32. scripts/wine-env.sh picks
// the prefix's width from the build; these tests hold it to that.
#include "UnixCommand.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class ThirtyTwoBitPrefix : public testing::Test {
  protected:
    void SetUp() override {
        // On a 64-bit Windows a 32-bit build runs under WoW64, and rightly.
        if (!UnderWine())
            GTEST_SKIP() << "checked under Wine only";
    }
};

bool FolderExists(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesA(Path.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST_F(ThirtyTwoBitPrefix, ProcessIsNoWow64Process) {
    BOOL Wow64 = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &Wow64));
    EXPECT_FALSE(Wow64);
}

TEST_F(ThirtyTwoBitPrefix, SystemIsX86) {
    SYSTEM_INFO Info{};
    GetNativeSystemInfo(&Info);
    EXPECT_EQ(Info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
}

TEST_F(ThirtyTwoBitPrefix, WindowsFolderHasNoSysWow64) {
    char Windows[MAX_PATH] = {};
    const UINT Length = GetWindowsDirectoryA(Windows, MAX_PATH);
    ASSERT_GT(Length, 0u);
    ASSERT_LT(Length, static_cast<UINT>(MAX_PATH));
    EXPECT_TRUE(FolderExists(std::string(Windows) + "\\system32"));
    EXPECT_FALSE(FolderExists(std::string(Windows) + "\\SysWOW64"));
    char Wow64Folder[MAX_PATH] = {};
    EXPECT_EQ(GetSystemWow64DirectoryA(Wow64Folder, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(ThirtyTwoBitPrefix, NoProgramFilesX86) {
    char Value[MAX_PATH] = {};
    EXPECT_EQ(GetEnvironmentVariableA("ProgramFiles(x86)", Value, MAX_PATH), 0u);
    char Drive[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("SystemDrive", Drive, MAX_PATH), 0u);
    EXPECT_FALSE(FolderExists(std::string(Drive) + "\\Program Files (x86)"));
}

} // namespace
