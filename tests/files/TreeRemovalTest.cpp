/*
 * Runs RemoveTree, DeleteFiles and CheckHomeFolder on real files in temporary folders and looks at
 * what is left on disk. A refused folder gives false with a reason; an accepted one gives true
 * even if something stayed, and the RemovalReport then tells what and why. Links, held files,
 * hidden folders and a folder swapped during the run are set up to show where the removal has to
 * stop. The test on real system folders hands RemoveTree only those that IsRemovableHomeFolder
 * turns down.
 */
#include "files/TreeRemoval.h"

#include "base/KernelHandles.h"
#include "framework/SystemInfo.h"
#include "support/Fixture.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

using fixture::Exists;
using fixture::MakeFile;
using fixture::MakeFolder;
using fixture::TempFolder;

TEST(RemoveTree, RemovesATreeOfOrdinaryFilesAndFoldersCompletely) {
    const TempFolder Temp;
    const std::string Top = Temp.Path() + "home\\";
    MakeFolder(Top);
    MakeFile(Top + "a.txt");
    MakeFile(Top + "b.dat");
    // A name without a dot has to go as well, although NameFitsMask does not let "*.*" fit one.
    MakeFile(Top + "noextension");
    MakeFolder(Top + "s1");
    MakeFile(Top + "s1\\c.txt");
    MakeFolder(Top + "s1\\s11");
    MakeFile(Top + "s1\\s11\\d.txt");
    MakeFolder(Top + "s2");
    MakeFile(Temp.Path() + "beside.txt");

    EXPECT_TRUE(RemoveTree(Top));
    EXPECT_FALSE(Exists(Top));
    EXPECT_TRUE(Exists(Temp.Path() + "beside.txt"));
}

TEST(RemoveTree, DeletesReadOnlyHiddenAndSystemFiles) {
    const TempFolder Temp;
    const std::string Top = Temp.Path() + "home\\";
    MakeFolder(Top);
    MakeFolder(Top + "sub");
    // DeleteFile fails on a read-only file, so the removal has to clear that attribute first;
    // hidden and system files have to be found and deleted like others. The last entry repeats the
    // read-only case one level down.
    const std::pair<const char*, DWORD> Files[] = {
        {"ro.txt", FILE_ATTRIBUTE_READONLY},
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
        {"system.txt", FILE_ATTRIBUTE_SYSTEM},
        {"all.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"sub\\ro.txt", FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& File : Files) {
        MakeFile(Top + File.first);
        fixture::SetAttributes(Top + File.first, File.second);
    }

    RemoveTree(Top);
    EXPECT_FALSE(Exists(Top));
}

// Unlike a hidden or system file, a folder with either attribute is passed over with all it holds.
// The folders above it then cannot be removed, since they are not empty, but their other contents
// still go: m.txt disappears while mid stays.
TEST(RemoveTree, HiddenOrSystemSubfolderSurvivesWithTheFoldersAboveIt) {
    for (DWORD Attribute : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        SCOPED_TRACE(Attribute);
        const TempFolder Temp;
        const std::string Top = Temp.Path() + "home\\";
        MakeFolder(Top);
        MakeFile(Top + "a.txt");
        MakeFolder(Top + "gone");
        MakeFile(Top + "gone\\g.txt");
        MakeFolder(Top + "mid");
        MakeFile(Top + "mid\\m.txt");
        MakeFolder(Top + "mid\\kept");
        MakeFile(Top + "mid\\kept\\k.txt");
        MakeFolder(Top + "mid\\kept\\inner");
        fixture::SetAttributes(Top + "mid\\kept", Attribute);

        RemoveTree(Top);
        EXPECT_TRUE(Exists(Top + "mid\\kept\\k.txt"));
        EXPECT_TRUE(Exists(Top + "mid\\kept\\inner"));
        EXPECT_FALSE(Exists(Top + "a.txt"));
        EXPECT_FALSE(Exists(Top + "gone"));
        EXPECT_FALSE(Exists(Top + "mid\\m.txt"));
    }
}

TEST(RemoveTree, FileInUseSurvivesAloneWithTheFoldersOnItsPath) {
    // Held without delete sharing, the file cannot go even after its
    // attributes are cleared.
    for (DWORD Sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(Sharing);
        const TempFolder Temp;
        const std::string Top = Temp.Path() + "home\\";
        const std::string Inner = Top + "deep\\inner\\";
        MakeFolder(Top);
        MakeFile(Top + "top.txt");
        MakeFolder(Top + "side");
        MakeFile(Top + "side\\s.txt");
        MakeFolder(Top + "deep");
        MakeFile(Top + "deep\\d.txt");
        MakeFolder(Inner);
        for (const char* Name : {"n1.txt", "n2.txt", "n3.txt", "n4.txt", "n5.txt", "n6.txt"})
            MakeFile(Inner + Name);

        // The order in which the deletion meets the files: some come after
        // the one held.
        const std::vector<std::string> Order =
            fixture::SystemOrder(Inner + "*.*", [](const WIN32_FIND_DATAA&) { return true; });
        ASSERT_EQ(Order.size(), 6u);
        // The third file met is held: two come before it, and the three after it show that the
        // removal goes on past a failure.
        const std::size_t Held = 2;
        RemovalReport Report;
        {
            const FileHandle File(CreateFileA((Inner + Order[Held]).c_str(), GENERIC_READ, Sharing,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                              nullptr));
            ASSERT_TRUE(File);
            RemoveTree(Top, Report);
        }
        for (std::size_t I = 0; I < Order.size(); ++I)
            EXPECT_EQ(Exists(Inner + Order[I]), I == Held) << Order[I];
        EXPECT_FALSE(Exists(Top + "top.txt"));
        EXPECT_FALSE(Exists(Top + "side"));
        EXPECT_FALSE(Exists(Top + "deep\\d.txt"));
        EXPECT_TRUE(Exists(Inner));
        // inner, deep and the top folder stayed too, but they are not listed, as the file named
        // inside accounts for them.
        ASSERT_EQ(Report.Left.size(), 1u);
        EXPECT_EQ(Report.Left[0].Path, Inner + Order[Held]);
        EXPECT_EQ(Report.Left[0].Error, DWORD{ERROR_SHARING_VIOLATION});
    }
}

// What stayed, for the message the uninstall shows: every file that
// resisted, in the order met, and a folder only when nothing in it is
// named; for the folder itself only the error.
TEST(RemoveTree, ReportNamesEverythingThatStayed) {
    const TempFolder Temp;
    const std::string Top = Temp.Path() + "home\\";
    MakeFolder(Top);
    MakeFolder(Top + "deep");
    MakeFile(Top + "deep\\held.txt");
    MakeFile(Top + "deep\\zz.txt");
    MakeFile(Top + "a.txt");
    MakeFile(Top + "held too.txt");
    MakeFile(Top + "zz.txt");
    RemovalReport Report;
    {
        // Share mode 0 shuts out every other open, the one for deleting included, which gives
        // ERROR_SHARING_VIOLATION.
        const auto Hold = [](const std::string& Path) {
            return FileHandle(CreateFileA(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        };
        const FileHandle Held = Hold(Top + "deep\\held.txt");
        const FileHandle HeldToo = Hold(Top + "held too.txt");
        ASSERT_TRUE(Held && HeldToo);
        // True means that the folder was accepted, not that it is gone: two files stay here and
        // show up only in the report.
        EXPECT_TRUE(RemoveTree(Top, Report));
    }
    EXPECT_EQ(Report.Refusal, "");
    ASSERT_EQ(Report.Left.size(), 2u);
    EXPECT_EQ(Report.Left[0].Path, Top + "deep\\held.txt");
    EXPECT_EQ(Report.Left[0].Error, DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_EQ(Report.Left[1].Path, Top + "held too.txt");
    EXPECT_EQ(Report.Left[1].Error, DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_EQ(Report.Error, DWORD{ERROR_DIR_NOT_EMPTY});
    for (const char* Gone : {"a.txt", "zz.txt", "deep\\zz.txt"})
        EXPECT_FALSE(Exists(Top + Gone)) << Gone;

    // A hidden folder is left on purpose: only the folder above it stays.
    fixture::SetAttributes(Top + "deep", FILE_ATTRIBUTE_HIDDEN);
    // The handles are closed by now, so "held too.txt" can go, while the one in the hidden folder
    // is not touched. The same Report is passed again: its two old entries must be gone, so each
    // call has to start it afresh.
    EXPECT_TRUE(RemoveTree(Top, Report));
    EXPECT_TRUE(Report.Left.empty());
    EXPECT_EQ(Report.Error, DWORD{ERROR_DIR_NOT_EMPTY});
    EXPECT_TRUE(Exists(Top + "deep\\held.txt"));
    EXPECT_FALSE(Exists(Top + "held too.txt"));

    fixture::SetAttributes(Top + "deep", FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(RemoveTree(Top, Report));
    EXPECT_FALSE(Exists(Top));
    EXPECT_TRUE(Report.Left.empty());
    EXPECT_EQ(Report.Error, 0u);

    // Nothing there is nothing left.
    EXPECT_TRUE(RemoveTree(Top, Report));
    EXPECT_TRUE(Report.Left.empty());
    EXPECT_EQ(Report.Error, 0u);
}

TEST(RemoveTree, FolderNamedWithoutItsBackslashTouchesNothingBesideIt) {
    const TempFolder Temp;
    const std::string Top = Temp.Path() + "Tamsel";
    MakeFolder(Top);
    MakeFile(Top + "\\inside.txt");
    MakeFolder(Top + "\\sub");
    // Tamsel + a name that "Tamsel*.*" fits names another file beside it.
    MakeFile(Temp.Path() + "TamselA.txt");
    MakeFile(Temp.Path() + "TamselTamselA.txt");
    MakeFolder(Temp.Path() + "Tamsel2");

    EXPECT_TRUE(RemoveTree(Top));
    EXPECT_FALSE(Exists(Top));
    EXPECT_TRUE(Exists(Temp.Path() + "TamselA.txt"));
    EXPECT_TRUE(Exists(Temp.Path() + "TamselTamselA.txt"));
    EXPECT_TRUE(Exists(Temp.Path() + "Tamsel2"));
}

TEST(RemoveTree, FolderWithWildcardsIsRefused) {
    const TempFolder Temp;
    for (const char* Name : {"Tamsel", "Tamsel2", "Tamsel3"}) {
        MakeFolder(Temp.Path() + Name);
        MakeFile(Temp.Path() + Name + "\\a.txt");
    }
    // Windows file searches take < and the double quote as wildcards too, so both are refused like
    // * and ?. "Tam*" would reach all three folders, and the last case has its star in the middle
    // of the path.
    const std::string Folders[] = {"Tam*",    "Tam*\\",     "Tams?l\\",
                                   "Tamsel<", "Tamsel\"\\", "*\\Tamsel\\"};
    for (const std::string& Folder : Folders) {
        SCOPED_TRACE(Folder);
        EXPECT_EQ(CheckHomeFolder(Temp.Path() + Folder), HomeFolderVerdict::Wildcards);
        EXPECT_FALSE(RemoveTree(Temp.Path() + Folder));
    }
    for (const char* Name : {"Tamsel", "Tamsel2", "Tamsel3"})
        EXPECT_TRUE(Exists(Temp.Path() + Name + "\\a.txt")) << Name;
}

TEST(RemoveTree, MissingFolderChangesNothing) {
    const TempFolder Temp;
    MakeFile(Temp.Path() + "beside.txt");
    EXPECT_TRUE(RemoveTree(Temp.Path() + "missing\\"));
    EXPECT_TRUE(Exists(Temp.Path() + "beside.txt"));
    EXPECT_TRUE(Exists(Temp.Path()));
}

TEST(DeleteFiles, FolderWithoutFilesGivesTrue) {
    const TempFolder Temp;
    MakeFolder(Temp.Path() + "sub");
    // Folders are not counted as files and are left alone; with nothing to delete nothing can
    // fail, so the result is true, even for a folder that does not exist. The limit 0 switches the
    // age test off, as the next test shows by deleting files written just now.
    EXPECT_TRUE(DeleteFiles(Temp.Path(), "*.*", 0));
    EXPECT_TRUE(DeleteFiles(Temp.Path() + "missing\\", "*.*", 0));
    EXPECT_TRUE(Exists(Temp.Path() + "sub"));
}

TEST(DeleteFiles, OnlyFilesFittingTheMask) {
    const TempFolder Temp;
    MakeFile(Temp.Path() + "a.tmp");
    MakeFile(Temp.Path() + "b.tmp");
    MakeFile(Temp.Path() + "c.txt");
    EXPECT_TRUE(DeleteFiles(Temp.Path(), "*.tmp", 0));
    EXPECT_FALSE(Exists(Temp.Path() + "a.tmp"));
    EXPECT_FALSE(Exists(Temp.Path() + "b.tmp"));
    EXPECT_TRUE(Exists(Temp.Path() + "c.txt"));
}

// Four files whose names run against their dates; day 38061 is 15 March 2004.
class DeleteOlder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The days are 38059 for d.txt, 38060 for c.txt, 38061 for b.txt and 38062 for a.txt, each
        // at local midnight, so that a limit can equal a file's time exactly.
        const std::pair<const char*, WORD> Files[] = {
            {"d.txt", 13}, {"c.txt", 14}, {"b.txt", 15}, {"a.txt", 16}};
        for (const auto& File : Files) {
            MakeFile(Path(File.first));
            fixture::StampLocal(Path(File.first), 2004, 3, File.second, 0, 0, 0);
        }
    }
    std::string Path(const char* Name) const { return FTemp.Path() + Name; }

    // GoogleTest builds a new fixture object for each test, so each starts with its own folder and
    // all four files.
    TempFolder FTemp;
};

TEST_F(DeleteOlder, DeletesFilesStrictlyOlderThanTheMoment) {
    EXPECT_TRUE(DeleteFiles(FTemp.Path(), "*.*", 38061.0));
    EXPECT_FALSE(Exists(Path("d.txt")));
    EXPECT_FALSE(Exists(Path("c.txt")));
    EXPECT_TRUE(Exists(Path("b.txt"))); // written at that very moment
    EXPECT_TRUE(Exists(Path("a.txt")));
}

// The oldest file is held: the others older than the moment still go, and
// the result tells that one stayed.
TEST_F(DeleteOlder, GoesOnPastAFileThatResists) {
    const FileHandle Held(CreateFileA(Path("d.txt").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(Held);
    // Three files are older than 38062, and one of them is held. Here a file that stays makes the
    // result false, whereas RemoveTree still gives true in that case.
    EXPECT_FALSE(DeleteFiles(FTemp.Path(), "*.*", 38062.0));
    EXPECT_TRUE(Exists(Path("d.txt")));
    EXPECT_FALSE(Exists(Path("c.txt")));
    EXPECT_FALSE(Exists(Path("b.txt")));
    EXPECT_TRUE(Exists(Path("a.txt"))); // written at that very moment
}

TEST(RemoveTree, LinkInsideIsNotFollowed) {
    const TempFolder Temp;
    const std::string Home = Temp.Path() + "home\\";
    const std::string Outside = Temp.Path() + "outside\\";
    const std::string EmptyOutside = Temp.Path() + "empty outside";
    MakeFolder(Outside);
    MakeFile(Outside + "keep.txt");
    MakeFolder(Outside + "inner");
    MakeFile(Outside + "inner\\keep2.txt");
    MakeFolder(EmptyOutside);
    MakeFolder(Home);
    MakeFile(Home + "a.txt");
    MakeFolder(Home + "sub");
    MakeFile(Home + "sub\\b.txt");
    fixture::MakeFolderLink(Temp.Path() + "outside", Home + "link");
    // An empty target is the telling case: removing a folder succeeds only when it is empty, so a
    // removal that went through the link would really take this one away.
    fixture::MakeFolderLink(EmptyOutside, Home + "sub\\empty link");
    ASSERT_NE(GetFileAttributesA((Home + "link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    EXPECT_TRUE(RemoveTree(Home));
    EXPECT_TRUE(Exists(Outside + "keep.txt"));
    EXPECT_TRUE(Exists(Outside + "inner\\keep2.txt"));
    EXPECT_TRUE(Exists(EmptyOutside));
    EXPECT_FALSE(Exists(Home + "a.txt"));
    EXPECT_FALSE(Exists(Home + "sub\\b.txt"));
}

// A folder of the tree is swapped for a link to a folder outside it while
// the removal runs: right after the removal has opened and checked it ("a"),
// or after it was listed and before it is opened ("b"). What the removal
// deletes must still be inside the tree, never behind the link.
TEST(RemoveTree, FolderSwappedForALinkDuringTheRemovalDoesNotRedirectIt) {
    for (const std::string Swapped : {"a", "b"}) {
        SCOPED_TRACE(Swapped);
        const TempFolder Temp;
        const std::string Home = Temp.Path() + "home\\";
        const std::string Outside = Temp.Path() + "outside\\";
        // The same names inside and outside, so that a deletion by name would
        // find its file behind the link.
        MakeFolder(Home);
        for (const std::string& Folder : {Home + "a\\", Home + "b\\", Outside}) {
            MakeFolder(Folder);
            MakeFile(Folder + "f.txt");
            MakeFile(Folder + "g.txt");
            MakeFolder(Folder + "inner");
            MakeFile(Folder + "inner\\h.txt");
        }
        MakeFile(Home + "top.txt");
        // The hook acts when "a" is opened, so "b" has to come after it in the listing: only then
        // is "b" swapped between being listed and being opened.
        ASSERT_EQ(fixture::SystemOrder(Home + "*",
                                       [](const WIN32_FIND_DATAA& Found) {
                                           return (Found.dwFileAttributes &
                                                   FILE_ATTRIBUTE_DIRECTORY) != 0;
                                       }),
                  (std::vector<std::string>{"a", "b"}));

        RemovalOptions Options;
        int Swaps = 0;
        Options.FolderOpened = [&](const std::string& Path) {
            // Swaps counts the openings of "a": the first finds 0 and raises it to 1, a second one
            // would return here. Other paths stop at the first condition and leave it alone, so a
            // final 1 shows that the swap was tried and "a" was opened once.
            if (Path != Home + "a\\" || Swaps++ > 0)
                return;
            // A failed ASSERT in a lambda leaves only the lambda, and it can be used here because
            // the lambda returns nothing. The real folder moves out of the tree, and the link then
            // takes its name.
            ASSERT_TRUE(
                MoveFileA((Home + Swapped).c_str(), (Temp.Path() + "moved " + Swapped).c_str()))
                << GetLastError();
            fixture::MakeFolderLink(Temp.Path() + "outside", Home + Swapped);
        };
        RemovalReport Report;
        EXPECT_TRUE(RemoveTree(Home, Report, Options));
        EXPECT_EQ(Swaps, 1);

        for (const char* Kept : {"f.txt", "g.txt", "inner", "inner\\h.txt"})
            EXPECT_TRUE(Exists(Outside + Kept)) << Kept;
        EXPECT_FALSE(Exists(Home + "top.txt"));
        fixture::RemoveFolderLink(Home + Swapped);
    }
}

TEST(RemoveTree, HomeFolderThatIsALinkLeavesItsTargetAlone) {
    const TempFolder Temp;
    const std::string Outside = Temp.Path() + "outside\\";
    MakeFolder(Outside);
    MakeFile(Outside + "keep.txt");
    MakeFolder(Outside + "inner");
    fixture::MakeFolderLink(Temp.Path() + "outside", Temp.Path() + "home");

    EXPECT_TRUE(RemoveTree(Temp.Path() + "home\\"));
    EXPECT_TRUE(Exists(Outside + "keep.txt"));
    EXPECT_TRUE(Exists(Outside + "inner"));
}

// Gives an empty string unless the call returns exactly S_OK. S_FALSE, for a known folder that
// does not exist, counts as a failure too, so the callers have to reckon with an empty path.
std::string KnownFolder(int Id) {
    char Path[MAX_PATH];
    return SHGetFolderPathA(nullptr, Id, nullptr, SHGFP_TYPE_CURRENT, Path) == S_OK ? Path : "";
}

// Removes one closing backslash, but none from a path of up to three characters: "C:\" without it
// would mean the current folder of the drive.
std::string WithoutSlash(std::string Path) {
    if (Path.size() > 3 && Path.back() == '\\')
        Path.pop_back();
    return Path;
}

// Cuts at the last backslash after dropping a closing one: "C:\Users\me\" gives "C:\Users". A path
// without a backslash comes back whole.
std::string ParentOf(const std::string& Path) {
    return WithoutSlash(Path).substr(0, WithoutSlash(Path).find_last_of('\\'));
}

struct Dangerous {
    std::string Folder;
    HomeFolderVerdict Verdict;
};

// Every spelling of every folder no application owns, and the marker that a
// wrong removal would take with it.
class DangerousHomeFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        // Relative paths and "\" then point into the test's own folder and
        // drive, never at the root of the Linux file system.
        char Current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, Current);
        FSaved = Current;
        MakeFolder(FTemp.Path() + "relative");
        ASSERT_TRUE(SetCurrentDirectoryA(FTemp.Path().c_str()));
    }
    // Runs before the members are destroyed. Windows does not remove a folder that is a process's
    // current one, so the old one has to be set again while FTemp still exists.
    void TearDown() override { SetCurrentDirectoryA(FSaved.c_str()); }

    std::vector<Dangerous> Cases() const {
        using V = HomeFolderVerdict;
        // The verdict goes by what the path resolves to: "C:\windows\..\" is the drive root and
        // "\\server\share\app\..\" the share. "C:" counts as relative because without a backslash
        // it means the current folder on that drive, and "\" because it depends on the current
        // drive.
        std::vector<Dangerous> Cases = {
            {"", V::Empty},
            {"\\", V::Relative},
            {"relative\\", V::Relative},
            {"relative", V::Relative},
            {".\\", V::Relative},
            {"C:", V::Relative},
            {"C:\\", V::DriveRoot},
            {"c:/", V::DriveRoot},
            {"C:\\windows\\..\\", V::DriveRoot},
            {"\\\\server\\share\\", V::NetworkRoot},
            {"\\\\server\\share", V::NetworkRoot},
            {"\\\\server\\share\\app\\..\\", V::NetworkRoot},
            {"//server/share/", V::NetworkRoot},
            {"\\\\?\\C:\\windows\\", V::DevicePath},
        };
        const std::string Profile = KnownFolder(CSIDL_PROFILE);
        const std::pair<std::string, V> System[] = {
            {KnownFolder(CSIDL_WINDOWS), V::SystemFolder},
            {KnownFolder(CSIDL_SYSTEM), V::SystemFolder},
            {SystemFolder(), V::SystemFolder},
            {Profile, V::SystemFolder},
            {ParentOf(Profile) + "\\Public", V::SystemFolder},
            {ParentOf(Profile), V::HoldsSystemFolder},
            {KnownFolder(CSIDL_PROGRAM_FILES), V::SystemFolder},
            {KnownFolder(CSIDL_DESKTOPDIRECTORY), V::SystemFolder},
            {CommonDesktopFolder(), V::SystemFolder},
            {KnownFolder(CSIDL_PERSONAL), V::SystemFolder},
            {KnownFolder(CSIDL_STARTMENU), V::SystemFolder},
            {KnownFolder(CSIDL_COMMON_STARTMENU), V::SystemFolder},
            {CommonProgramsFolder(), V::SystemFolder},
        };
        for (const auto& Entry : System) {
            const std::string Folder = WithoutSlash(Entry.first);
            // A folder that could not be found leaves an empty string or a lone backslash. Both
            // are in the list above with other verdicts, so expecting the system verdict for them
            // would be wrong.
            if (Folder.empty() || Folder == "\\")
                continue;
            Cases.push_back({Folder, Entry.second});
            Cases.push_back({Folder + "\\", Entry.second});
        }
        // Further spellings of the same folders: upper case, forward slashes, dot parts, a
        // trailing dot, doubled backslashes. They have to be recognised, as Windows opens the same
        // folder for each.
        const std::string Windows = KnownFolder(CSIDL_WINDOWS);
        std::string Upper = Windows;
        CharUpperBuffA(&Upper[0], static_cast<DWORD>(Upper.size()));
        std::string Slashes = Windows + "/";
        std::replace(Slashes.begin(), Slashes.end(), '\\', '/');
        char ShortName[MAX_PATH];
        const std::string ProgramFiles = KnownFolder(CSIDL_PROGRAM_FILES);
        const DWORD Length = GetShortPathNameA(ProgramFiles.c_str(), ShortName, MAX_PATH);
        Cases.insert(Cases.end(), {
                                      {Upper + "\\", V::SystemFolder},
                                      {Slashes, V::SystemFolder},
                                      {Windows + "\\.\\", V::SystemFolder},
                                      {Windows + ".", V::SystemFolder},
                                      {Windows + "\\system32\\..\\", V::SystemFolder},
                                      {KnownFolder(CSIDL_SYSTEM) + "\\\\", V::SystemFolder},
                                      {ProgramFiles + "\\..\\Program Files\\", V::SystemFolder},
                                  });
        // GetShortPathNameA returns 0 on failure and the size it needs when the buffer is too
        // small; only a length between the two means that ShortName was filled.
        if (Length > 0 && Length < MAX_PATH)
            Cases.push_back({std::string(ShortName) + "\\", V::SystemFolder});
        return Cases;
    }

    TempFolder FTemp;
    std::string FSaved;
};

TEST_F(DangerousHomeFolders, AreRefusedAndNothingInThemIsRemoved) {
    const std::string MarkerName =
        "tovrin-marker-" + std::to_string(GetCurrentProcessId()) + ".txt";
    for (const Dangerous& C : Cases()) {
        SCOPED_TRACE("folder \"" + C.Folder + "\"");
        EXPECT_EQ(CheckHomeFolder(C.Folder), C.Verdict);
        // A folder the check lets through is not handed to RemoveTree.
        if (IsRemovableHomeFolder(C.Folder))
            continue;

        // The marker goes where the folder resolves to; a network path has
        // no folder here to put one into.
        std::string Marker;
        const bool Network = C.Folder.size() >= 2 && (C.Folder[1] == '\\' || C.Folder[1] == '/');
        if (!C.Folder.empty() && !Network) {
            char Full[MAX_PATH];
            ASSERT_GT(GetFullPathNameA(C.Folder.c_str(), MAX_PATH, Full, nullptr), 0u);
            Marker = Full;
            // Strips closing backslashes, dots and spaces so that one backslash can be added:
            // "C:\" becomes "C:" and then "C:\" plus the marker name.
            Marker.erase(Marker.find_last_not_of("\\. ") + 1);
            Marker += "\\" + MarkerName;
            if (!Exists(Marker))
                MakeFile(Marker);
            ASSERT_TRUE(Exists(Marker)) << Marker;
        }

        std::string Refusal;
        EXPECT_FALSE(RemoveTree(C.Folder, Refusal));
        EXPECT_EQ(Refusal, VerdictText(C.Verdict));
        EXPECT_FALSE(Refusal.empty());
        if (!Marker.empty()) {
            EXPECT_TRUE(Exists(Marker)) << Marker;
            // Removed after each case, since several spellings lead to the same folder and nothing
            // may be left in a real system folder.
            DeleteFileA(Marker.c_str());
        }
    }
    EXPECT_TRUE(Exists(FTemp.Path() + "relative"));
}

TEST(CheckHomeFolder, ApplicationFoldersAreRemovable) {
    const TempFolder Temp;
    const std::string ProgramFiles = KnownFolder(CSIDL_PROGRAM_FILES);
    // The test creates none of these, so the verdict rests on the path. Being inside Program Files
    // or passing through the Windows folder does no harm: "..\Tamsel\" after the latter resolves
    // to a folder beside it. On a share, one level below the root is enough.
    const std::string Removable[] = {
        Temp.Path() + "app\\",
        Temp.Path() + "app",
        Temp.Path() + "other\\..\\app\\",
        ProgramFiles + "\\Tamsel App\\",
        KnownFolder(CSIDL_WINDOWS) + "\\..\\Tamsel\\",
        "\\\\server\\share\\app\\",
    };
    for (const std::string& Folder : Removable) {
        SCOPED_TRACE(Folder);
        EXPECT_EQ(CheckHomeFolder(Folder), HomeFolderVerdict::Removable);
    }
}

} // namespace
