#include "files/ComparablePath.h"

#include "support/Fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using fixture::MakeFolder;
using fixture::TempFolder;

// Every spelling of one folder has one comparable form, and other folders
// have others.
TEST(ComparablePath, EverySpellingOfAFolderComparesEqual) {
    const TempFolder Temp;
    const std::string Folder = Temp.Path() + "Sample Home";
    MakeFolder(Folder);
    const std::string Form = ComparablePath(Folder);
    ASSERT_FALSE(Form.empty());
    EXPECT_EQ(Form.back(), 'E');
    EXPECT_EQ(Form.find('/'), std::string::npos);

    std::string Slashed = Folder;
    for (char& C : Slashed)
        if (C == '\\')
            C = '/';
    std::string Lower = Folder;
    CharLowerBuffA(&Lower[0], static_cast<DWORD>(Lower.size()));
    const std::string Spellings[] = {
        Folder + "\\",   Folder + "\\\\",      Slashed,          Lower, Folder + ".",
        Folder + " .. ", Folder + "\\sub\\..", Folder + "\\.\\",
    };
    for (const std::string& Spelling : Spellings)
        EXPECT_EQ(ComparablePath(Spelling), Form) << Spelling;

    char Short[MAX_PATH];
    const DWORD Length = GetShortPathNameA(Folder.c_str(), Short, MAX_PATH);
    if (Length > 0 && Length < MAX_PATH && std::string(Short) != Folder) {
        EXPECT_EQ(ComparablePath(Short), Form) << Short;
    }

    EXPECT_NE(ComparablePath(Temp.Path() + "Sample Home2"), Form);
    EXPECT_NE(ComparablePath(Temp.Path()), Form);
}

TEST(ComparablePath, LettersOfEveryScriptAreUpperCased) {
    // "C:\Äpfel\Яблоко\ÿ" in UTF-8.
    EXPECT_EQ(ComparablePath("c:\\\xC3\xA4pfel\\\xD1\x8F\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE"),
              "C:\\\xC3\x84PFEL\\\xD0\xAF\xD0\x91\xD0\x9B\xD0\x9E\xD0\x9A\xD0\x9E");
    EXPECT_EQ(UpperAsSystem("journal.new"), "JOURNAL.NEW");
    EXPECT_EQ(UpperAsSystem("\xC3\xA4"), "\xC3\x84");
}

TEST(ComparablePath, ADrivesRootAndLongPaths) {
    EXPECT_EQ(ComparablePath("c:\\"), "C:");
    EXPECT_EQ(ComparablePath("c:/"), "C:");
    // Longer than the old 260-character limit of the system's paths.
    std::string Deep = "C:\\deep";
    while (Deep.size() < 400)
        Deep += "\\folder";
    std::string Upper = Deep;
    for (char& C : Upper)
        C = static_cast<char>(C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C);
    EXPECT_EQ(ComparablePath(Deep + "\\"), Upper);
}

} // namespace
