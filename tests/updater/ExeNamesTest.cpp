// The executable's name as the calling application passes it: what may be
// joined to the home folder, and the names of its companions.
#include "updater/ExeNames.h"
#include "text/FileNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A dot is harmless inside a longer name: "..App.exe" and "App..exe" are ordinary file names, not
// steps to a parent folder. Bytes above 0x7F must pass as well.
TEST(StaysInHomeFolder, PlainNamesAndSubfoldersAreKept) {
    for (const char* Name :
         {"App.exe", "App", "My App 2.exe", "bin\\App.exe", "bin/App.exe", "a\\b\\App.exe",
          "App.exe.", ".App", "..App.exe", "App..exe", "\xE9t\xE9.exe", "\xABUNINSTALL\xBB"}) {
        SCOPED_TRACE(Name);
        EXPECT_TRUE(StaysInHomeFolder(Name));
    }
}

// Refusal goes by form: "bin\.." is refused though it climbs no higher than the home folder
// itself.
TEST(StaysInHomeFolder, NamesThatLeaveTheFolderOrNameSeveralAreRefused) {
    // Strings rather than char pointers, as the last entry holds a NUL: its length of 8 keeps the
    // ".exe" behind it, where a pointer would read as plain "App".
    const std::string Refused[] = {
        "",
        "..\\App.exe",
        "../App.exe",
        "bin\\..\\..\\App.exe",
        "bin\\..",
        "..",
        ".",
        ".\\App.exe",
        ". .\\App.exe",
        "...\\App.exe",
        "bin\\\\App.exe",
        "C:\\Windows\\notepad.exe",
        "C:App.exe",
        "c:",
        "App.exe:stream",
        "\\App.exe",
        "/App.exe",
        "\\\\server\\share\\App.exe",
        "//server/share/App.exe",
        "\\\\?\\C:\\App.exe",
        "bin\\",
        "App*.exe",
        "App?.exe",
        "App<.exe",
        "App>.exe",
        "App|.exe",
        "\"App.exe\"",
        std::string("App\t.exe"),
        std::string("App\0.exe", 8),
    };
    for (const std::string& Name : Refused) {
        SCOPED_TRACE(Name);
        EXPECT_FALSE(StaysInHomeFolder(Name));
    }
}

TEST(ChangeFileExt, ForwardSlashEndsTheFolderPartToo) {
    // The only dot lies in the folder's name; taken for the extension's, it would give "v1.prv".
    EXPECT_EQ(ChangeFileExt("v1.2/App", ".prv"), "v1.2/App.prv");
    EXPECT_EQ(ChangeFileExt("v1.2/App.exe", ".prv"), "v1.2/App.prv");
}

} // namespace
