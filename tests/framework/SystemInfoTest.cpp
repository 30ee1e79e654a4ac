/*
 * Checks the Windows version text and kind, the reading of text values from the registry, and the
 * lookup of system folders. Version tests put table records into the shared WindowsVersion()
 * record or compare it with the system's own answer. Registry tests write values of chosen types
 * under a scratch key and read them back through ReadRegistryText. Folder tests compare with what
 * the registry and the Windows API report on the machine, so they hold no fixed folder paths.
 */
#include "framework/SystemInfo.h"

#include "base/KernelHandles.h"
#include "framework/VersionRecordScope.h"
#include "support/Fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct VersionCase {
    WindowsVersionRecord Record;
    const char* Text;
    TWindowsKind Kind;
};

TEST(WindowsVersion, TextAndKindOfEachRelease) {
    // The loop overwrites the record that the next test compares with the system, so the change
    // must not outlive this test.
    const VersionRecordScope Scope;
    // On platform 2, minor version 0 from major 5 on is labelled Windows2000 and the other minors
    // WindowsXP, so 10.0 yields wk2000 and 6.1 yields wkXP. The kind agrees with the label in the
    // text: a 4.0 record whose service pack reads "(WindowsXP)" is wkXP, not wkNT. The row with
    // 4294967295 requires the numbers to be printed unsigned.
    const VersionCase Cases[] = {
        {{1, 4, 0, 950, ""}, "Windows 95 4.0 ", wk95},
        {{1, 4, 0, 1111, " B"}, "Windows 95 4.0  B", wk95},
        {{1, 4, 10, 1998, ""}, "Windows 98 4.10 (First edition) ", wk98},
        {{1, 4, 10, 2222, " A "}, "Windows 98 4.10 (Second edition)  A ", wk98},
        {{1, 4, 10, 2000, ""}, "Windows 98 4.10 (unknown edition) ", wk98},
        {{1, 4, 90, 3000, " "}, "Windows ME 4.90  ", wkME},
        {{0, 3, 10, 0, ""}, "Windows 98 3.10 (unknown edition) ", wk98},
        {{2, 4, 0, 1381, "Service Pack 6"}, "Windows NT 4.0 Service Pack 6", wkNT},
        {{2, 4, 0, 1381, "(WindowsXP)"}, "Windows NT 4.0 (WindowsXP)", wkXP},
        {{2, 5, 0, 2195, "Service Pack 4"}, "Windows NT 5.0 (Windows2000) Service Pack 4", wk2000},
        {{2, 5, 1, 2600, "Service Pack 2"}, "Windows NT 5.1 (WindowsXP) Service Pack 2", wkXP},
        {{2, 5, 2, 3790, ""}, "Windows NT 5.2 (WindowsXP) ", wkXP},
        {{2, 6, 0, 6002, "Service Pack 2"}, "Windows NT 6.0 (Windows2000) Service Pack 2", wk2000},
        {{2, 6, 1, 7601, "Service Pack 1"}, "Windows NT 6.1 (WindowsXP) Service Pack 1", wkXP},
        {{2, 10, 0, 19045, ""}, "Windows NT 10.0 (Windows2000) ", wk2000},
        {{2, 4294967295u, 4294967295u, 0, ""},
         "Windows NT 4294967295.4294967295 (WindowsXP) ",
         wkXP},
    };
    for (const VersionCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        WindowsVersion() = C.Record;
        EXPECT_EQ(WindowsVersionText(), C.Text);
        EXPECT_EQ(GetWindowsKind(), C.Kind);
    }
}

TEST(WindowsVersion, ReadFromTheSystemAtStart) {
    OSVERSIONINFOA Info{};
    // GetVersionExA fails unless the size is filled in first.
    Info.dwOSVersionInfoSize = sizeof(Info);
    ASSERT_TRUE(GetVersionExA(&Info));
    const WindowsVersionRecord& Record = WindowsVersion();
    EXPECT_EQ(Record.PlatformId, Info.dwPlatformId);
    EXPECT_EQ(Record.MajorVersion, Info.dwMajorVersion);
    EXPECT_EQ(Record.MinorVersion, Info.dwMinorVersion);
    EXPECT_EQ(Record.ServicePack, Info.szCSDVersion);
    // Wine reports Windows 7 unless told otherwise.
    if (Info.dwMajorVersion == 6 && Info.dwMinorVersion == 1) {
        EXPECT_EQ(WindowsVersionText(),
                  std::string("Windows NT 6.1 (WindowsXP) ") + Info.szCSDVersion);
        EXPECT_EQ(GetWindowsKind(), wkXP);
    }
}

// A scratch key below HKEY_CURRENT_USER, deleted before and after each test.
class RegistryText : public ::testing::Test {
  protected:
    static constexpr const char* kPath = "Software\\Tovrin Tests\\Registry Text";

    // The size is passed separately so a test can store bytes without a closing zero or with a
    // zero inside. A failed assertion here ends only this helper, not the calling test.
    void Set(const char* Name, DWORD Type, const void* Data, DWORD Size) {
        const RegistryKey Key = FScratch.Open(KEY_SET_VALUE);
        ASSERT_EQ(RegSetValueExA(Key.Get(), Name, 0, Type, static_cast<const BYTE*>(Data), Size),
                  ERROR_SUCCESS);
    }
    void SetText(const char* Name, const char* Text, DWORD Type = REG_SZ) {
        Set(Name, Type, Text, static_cast<DWORD>(std::strlen(Text) + 1));
    }

    const fixture::ScratchKey FScratch{HKEY_CURRENT_USER, kPath};
};

TEST_F(RegistryText, TextValuesAsStored) {
    SetText("Name", "Tamsel Accounts");
    SetText("Expand", "%SystemRoot%\\Tamsel", REG_EXPAND_SZ);
    SetText("", "default value");
    SetText("Empty", "");
    // Three bytes hold no closing zero, so the reader must find the end from the size. The next
    // value holds 6 bytes with a zero after "ab", where the returned text must stop.
    Set("Unended", REG_SZ, "abc", 3);
    Set("Inner", REG_SZ, "ab\0cd", 6);
    // In code page 1252 each 0xE9 byte is one letter that takes two bytes in UTF-8, so 5000 stored
    // characters must come back as 10000 bytes. This relies on 1252 being the ANSI code page.
    const std::string Long1252(5000, '\xE9');
    SetText("Long", Long1252.c_str());
    std::string LongUtf8;
    for (int I = 0; I < 5000; ++I)
        LongUtf8 += "\xC3\xA9";

    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Name"), "Tamsel Accounts");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, std::string("\\") + kPath, "Name"),
              "Tamsel Accounts");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Expand"), "%SystemRoot%\\Tamsel");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, ""), "default value");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Empty"), "");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Unended"), "abc");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Inner"), "ab");
    // In UTF-8, as all text inside the program.
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Long"), LongUtf8);
}

TEST_F(RegistryText, MissingKeyOrValueGivesEmptyText) {
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Missing"), "");
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, std::string(kPath) + "\\Missing", "Name"), "");
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tovrin Tests\\Missing", "Name"), "");
}

TEST_F(RegistryText, ValueThatIsNotTextRaisesTheErrorNamingIt) {
    const DWORD Number = 7;
    const unsigned char Bytes[] = {1, 2, 3, 4};
    Set("Count", REG_DWORD, &Number, sizeof(Number));
    Set("Blob", REG_BINARY, Bytes, sizeof(Bytes));
    // The literal's own closing zero is the fifth byte, giving the double zero that ends a
    // multi-string.
    Set("Lines", REG_MULTI_SZ, "a\0b\0", 5);
    const std::pair<const char*, const char*> Cases[] = {
        {"Count", "Invalid data type for 'Count'"},
        {"Blob", "Invalid data type for 'Blob'"},
        {"Lines", "Invalid data type for 'Lines'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.first);
        try {
            ReadRegistryText(HKEY_CURRENT_USER, kPath, C.first);
            ADD_FAILURE() << "no error raised";
        } catch (const RegistryError& Error) {
            EXPECT_STREQ(Error.what(), C.second);
        }
    }
}

// A key that grants reading only, as a machine-wide key does to a user
// without administrator rights.
TEST_F(RegistryText, KeyThatGrantsReadingOnlyIsRead) {
    SetText("Name", "readable");
    // Replaces the access list with a single entry that grants everyone read access, and blocks
    // inherited entries. The handle needs WRITE_DAC for that.
    ASSERT_EQ(fixture::SetKeySecurity(FScratch.Open(WRITE_DAC).Get(), "D:P(A;;KR;;;WD)"),
              ERROR_SUCCESS);
    RegistryKey Probe;
    // Full access must now be refused; otherwise the read below would succeed even if
    // ReadRegistryText asked for more rights than it needs.
    ASSERT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kPath, 0, KEY_ALL_ACCESS, Probe.Receive()),
              ERROR_SUCCESS)
        << "the key still grants full access";

    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kPath, "Name"), "readable");
}

bool IsFolder(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesA(Path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a missing path has
    // to be ruled out first.
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string ShellFolderValue(const char* Name) {
    char Value[MAX_PATH] = {};
    DWORD Size = sizeof(Value);
    RegGetValueA(HKEY_LOCAL_MACHINE,
                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", Name,
                 RRF_RT_REG_SZ, nullptr, Value, &Size);
    return Value;
}

TEST(ShellFolders, AllUsersDesktopAndProgramsFromTheRegistry) {
    const std::string Desktop = CommonDesktopFolder();
    const std::string Programs = CommonProgramsFolder();
    EXPECT_EQ(Desktop, ShellFolderValue("Common Desktop") + "\\");
    EXPECT_EQ(Programs, ShellFolderValue("Common Programs") + "\\");
    // If the registry value were absent, the expected text would be a lone backslash; requiring
    // more than the three characters of a drive root rules that out.
    EXPECT_GT(Desktop.size(), 3u);
    EXPECT_GT(Programs.size(), 3u);
    EXPECT_TRUE(IsFolder(Desktop)) << Desktop;
    EXPECT_TRUE(IsFolder(Programs)) << Programs;
}

TEST(ShellFolders, SystemFolderAndItsDrive) {
    const std::string Folder = SystemFolder();
    ASSERT_GT(Folder.size(), 3u);
    EXPECT_EQ(Folder.back(), '\\');
    // A missing file yields INVALID_FILE_ATTRIBUTES, whose directory bit is set, so this one
    // comparison shows that the DLL exists and is not a folder.
    EXPECT_EQ(GetFileAttributesA((Folder + "kernel32.dll").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    char Windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(Windows, MAX_PATH), 2u);
    EXPECT_EQ(SystemDrive(), std::string(Windows, 2));
    EXPECT_EQ(SystemDrive()[1], ':');
}

} // namespace
