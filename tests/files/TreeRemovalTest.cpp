#include "files/TreeRemoval.h"

#include "base/KernelHandles.h"
#include "support/Fixture.h"
#include "framework/SystemInfo.h"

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
    const TempFolder temp;
    const std::string top = temp.Path() + "home\\";
    MakeFolder(top);
    MakeFile(top + "a.txt");
    MakeFile(top + "b.dat");
    MakeFile(top + "noextension");
    MakeFolder(top + "s1");
    MakeFile(top + "s1\\c.txt");
    MakeFolder(top + "s1\\s11");
    MakeFile(top + "s1\\s11\\d.txt");
    MakeFolder(top + "s2");
    MakeFile(temp.Path() + "beside.txt");

    EXPECT_TRUE(RemoveTree(top));
    EXPECT_FALSE(Exists(top));
    EXPECT_TRUE(Exists(temp.Path() + "beside.txt"));
}

TEST(RemoveTree, DeletesReadOnlyHiddenAndSystemFiles) {
    const TempFolder temp;
    const std::string top = temp.Path() + "home\\";
    MakeFolder(top);
    MakeFolder(top + "sub");
    const std::pair<const char*, DWORD> files[] = {
        {"ro.txt", FILE_ATTRIBUTE_READONLY},
        {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
        {"system.txt", FILE_ATTRIBUTE_SYSTEM},
        {"all.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"sub\\ro.txt", FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& file : files) {
        MakeFile(top + file.first);
        fixture::SetAttributes(top + file.first, file.second);
    }

    RemoveTree(top);
    EXPECT_FALSE(Exists(top));
}

TEST(RemoveTree, HiddenOrSystemSubfolderSurvivesWithTheFoldersAboveIt) {
    for (DWORD attribute : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        SCOPED_TRACE(attribute);
        const TempFolder temp;
        const std::string top = temp.Path() + "home\\";
        MakeFolder(top);
        MakeFile(top + "a.txt");
        MakeFolder(top + "gone");
        MakeFile(top + "gone\\g.txt");
        MakeFolder(top + "mid");
        MakeFile(top + "mid\\m.txt");
        MakeFolder(top + "mid\\kept");
        MakeFile(top + "mid\\kept\\k.txt");
        MakeFolder(top + "mid\\kept\\inner");
        fixture::SetAttributes(top + "mid\\kept", attribute);

        RemoveTree(top);
        EXPECT_TRUE(Exists(top + "mid\\kept\\k.txt"));
        EXPECT_TRUE(Exists(top + "mid\\kept\\inner"));
        EXPECT_FALSE(Exists(top + "a.txt"));
        EXPECT_FALSE(Exists(top + "gone"));
        EXPECT_FALSE(Exists(top + "mid\\m.txt"));
    }
}

TEST(RemoveTree, FileInUseSurvivesWithTheFilesListedAfterItAndTheFoldersOnItsPath) {
    // Held without delete sharing, the file cannot go even after its
    // attributes are cleared.
    for (DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(sharing);
        const TempFolder temp;
        const std::string top = temp.Path() + "home\\";
        const std::string inner = top + "deep\\inner\\";
        MakeFolder(top);
        MakeFile(top + "top.txt");
        MakeFolder(top + "side");
        MakeFile(top + "side\\s.txt");
        MakeFolder(top + "deep");
        MakeFile(top + "deep\\d.txt");
        MakeFolder(inner);
        for (const char* name : {"n1.txt", "n2.txt", "n3.txt", "n4.txt", "n5.txt", "n6.txt"})
            MakeFile(inner + name);

        // The order in which the deletion meets the files.
        const std::vector<std::string> order =
            fixture::SystemOrder(inner + "*.*", [](const WIN32_FIND_DATAA&) { return true; });
        ASSERT_EQ(order.size(), 6u);
        const std::size_t held = 2;
        {
            const FileHandle file(CreateFileA((inner + order[held]).c_str(), GENERIC_READ, sharing,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                              nullptr));
            ASSERT_TRUE(file);
            RemoveTree(top);
        }
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(Exists(inner + order[i]), i >= held) << order[i];
        EXPECT_FALSE(Exists(top + "top.txt"));
        EXPECT_FALSE(Exists(top + "side"));
        EXPECT_FALSE(Exists(top + "deep\\d.txt"));
        EXPECT_TRUE(Exists(inner));
    }
}

// What stayed, for the message the uninstall shows: the first file or
// folder inside that resisted, with the system's error; for the folder
// itself only the error.
TEST(RemoveTree, ReportNamesTheFirstThingThatStayed) {
    const TempFolder temp;
    const std::string top = temp.Path() + "home\\";
    MakeFolder(top);
    MakeFolder(top + "deep");
    MakeFile(top + "deep\\held.txt");
    MakeFile(top + "a.txt");
    RemovalReport report;
    {
        const FileHandle held(CreateFileA((top + "deep\\held.txt").c_str(), GENERIC_READ, 0,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_TRUE(RemoveTree(top, report));
    }
    EXPECT_EQ(report.Refusal, "");
    EXPECT_EQ(report.FirstLeft, top + "deep\\held.txt");
    EXPECT_EQ(report.Error, DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_FALSE(Exists(top + "a.txt"));

    // A hidden folder is left on purpose: only the folder above it stays.
    fixture::SetAttributes(top + "deep", FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(RemoveTree(top, report));
    EXPECT_EQ(report.FirstLeft, "");
    EXPECT_EQ(report.Error, DWORD{ERROR_DIR_NOT_EMPTY});
    EXPECT_TRUE(Exists(top + "deep\\held.txt"));

    fixture::SetAttributes(top + "deep", FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(RemoveTree(top, report));
    EXPECT_FALSE(Exists(top));
    EXPECT_EQ(report.FirstLeft, "");
    EXPECT_EQ(report.Error, 0u);

    // Nothing there is nothing left.
    EXPECT_TRUE(RemoveTree(top, report));
    EXPECT_EQ(report.FirstLeft, "");
    EXPECT_EQ(report.Error, 0u);
}

TEST(RemoveTree, FolderNamedWithoutItsBackslashTouchesNothingBesideIt) {
    const TempFolder temp;
    const std::string top = temp.Path() + "Tamsel";
    MakeFolder(top);
    MakeFile(top + "\\inside.txt");
    MakeFolder(top + "\\sub");
    // Tamsel + a name that "Tamsel*.*" fits names another file beside it.
    MakeFile(temp.Path() + "TamselA.txt");
    MakeFile(temp.Path() + "TamselTamselA.txt");
    MakeFolder(temp.Path() + "Tamsel2");

    EXPECT_TRUE(RemoveTree(top));
    EXPECT_FALSE(Exists(top));
    EXPECT_TRUE(Exists(temp.Path() + "TamselA.txt"));
    EXPECT_TRUE(Exists(temp.Path() + "TamselTamselA.txt"));
    EXPECT_TRUE(Exists(temp.Path() + "Tamsel2"));
}

TEST(RemoveTree, FolderWithWildcardsIsRefused) {
    const TempFolder temp;
    for (const char* name : {"Tamsel", "Tamsel2", "Tamsel3"}) {
        MakeFolder(temp.Path() + name);
        MakeFile(temp.Path() + name + "\\a.txt");
    }
    const std::string folders[] = {"Tam*",    "Tam*\\",     "Tams?l\\",
                                   "Tamsel<", "Tamsel\"\\", "*\\Tamsel\\"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(CheckHomeFolder(temp.Path() + folder), HomeFolderVerdict::Wildcards);
        EXPECT_FALSE(RemoveTree(temp.Path() + folder));
    }
    for (const char* name : {"Tamsel", "Tamsel2", "Tamsel3"})
        EXPECT_TRUE(Exists(temp.Path() + name + "\\a.txt")) << name;
}

TEST(RemoveTree, MissingFolderChangesNothing) {
    const TempFolder temp;
    MakeFile(temp.Path() + "beside.txt");
    EXPECT_TRUE(RemoveTree(temp.Path() + "missing\\"));
    EXPECT_TRUE(Exists(temp.Path() + "beside.txt"));
    EXPECT_TRUE(Exists(temp.Path()));
}

TEST(DeleteFiles, FolderWithoutFilesGivesTrue) {
    const TempFolder temp;
    MakeFolder(temp.Path() + "sub");
    EXPECT_TRUE(DeleteFiles(temp.Path(), "*.*", 0));
    EXPECT_TRUE(DeleteFiles(temp.Path() + "missing\\", "*.*", 0));
    EXPECT_TRUE(Exists(temp.Path() + "sub"));
}

TEST(DeleteFiles, OnlyFilesFittingTheMask) {
    const TempFolder temp;
    MakeFile(temp.Path() + "a.tmp");
    MakeFile(temp.Path() + "b.tmp");
    MakeFile(temp.Path() + "c.txt");
    EXPECT_TRUE(DeleteFiles(temp.Path(), "*.tmp", 0));
    EXPECT_FALSE(Exists(temp.Path() + "a.tmp"));
    EXPECT_FALSE(Exists(temp.Path() + "b.tmp"));
    EXPECT_TRUE(Exists(temp.Path() + "c.txt"));
}

// Four files whose names run against their dates; day 38061 is 15 March 2004.
class DeleteOlder : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::pair<const char*, WORD> files[] = {
            {"d.txt", 13}, {"c.txt", 14}, {"b.txt", 15}, {"a.txt", 16}};
        for (const auto& file : files) {
            MakeFile(Path(file.first));
            fixture::StampLocal(Path(file.first), 2004, 3, file.second, 0, 0, 0);
        }
    }
    std::string Path(const char* Name) const { return temp_.Path() + Name; }

    TempFolder temp_;
};

TEST_F(DeleteOlder, DeletesFilesStrictlyOlderThanTheMoment) {
    EXPECT_TRUE(DeleteFiles(temp_.Path(), "*.*", 38061.0));
    EXPECT_FALSE(Exists(Path("d.txt")));
    EXPECT_FALSE(Exists(Path("c.txt")));
    EXPECT_TRUE(Exists(Path("b.txt"))); // written at that very moment
    EXPECT_TRUE(Exists(Path("a.txt")));
}

TEST_F(DeleteOlder, GoesOldestFirstAndStopsAtAFileThatResists) {
    const FileHandle held(CreateFileA(Path("d.txt").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(DeleteFiles(temp_.Path(), "*.*", 38062.0));
    EXPECT_TRUE(Exists(Path("c.txt")));
    EXPECT_TRUE(Exists(Path("b.txt")));
}

TEST(RemoveTree, LinkInsideIsNotFollowed) {
    const TempFolder temp;
    const std::string home = temp.Path() + "home\\";
    const std::string outside = temp.Path() + "outside\\";
    const std::string emptyOutside = temp.Path() + "empty outside";
    MakeFolder(outside);
    MakeFile(outside + "keep.txt");
    MakeFolder(outside + "inner");
    MakeFile(outside + "inner\\keep2.txt");
    MakeFolder(emptyOutside);
    MakeFolder(home);
    MakeFile(home + "a.txt");
    MakeFolder(home + "sub");
    MakeFile(home + "sub\\b.txt");
    fixture::MakeFolderLink(temp.Path() + "outside", home + "link");
    fixture::MakeFolderLink(emptyOutside, home + "sub\\empty link");
    ASSERT_NE(GetFileAttributesA((home + "link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    EXPECT_TRUE(RemoveTree(home));
    EXPECT_TRUE(Exists(outside + "keep.txt"));
    EXPECT_TRUE(Exists(outside + "inner\\keep2.txt"));
    EXPECT_TRUE(Exists(emptyOutside));
    EXPECT_FALSE(Exists(home + "a.txt"));
    EXPECT_FALSE(Exists(home + "sub\\b.txt"));
}

TEST(RemoveTree, HomeFolderThatIsALinkLeavesItsTargetAlone) {
    const TempFolder temp;
    const std::string outside = temp.Path() + "outside\\";
    MakeFolder(outside);
    MakeFile(outside + "keep.txt");
    MakeFolder(outside + "inner");
    fixture::MakeFolderLink(temp.Path() + "outside", temp.Path() + "home");

    EXPECT_TRUE(RemoveTree(temp.Path() + "home\\"));
    EXPECT_TRUE(Exists(outside + "keep.txt"));
    EXPECT_TRUE(Exists(outside + "inner"));
}

std::string KnownFolder(int Id) {
    char path[MAX_PATH];
    return SHGetFolderPathA(nullptr, Id, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? path : "";
}

std::string WithoutSlash(std::string Path) {
    if (Path.size() > 3 && Path.back() == '\\')
        Path.pop_back();
    return Path;
}

std::string ParentOf(const std::string& Path) {
    return WithoutSlash(Path).substr(0, WithoutSlash(Path).find_last_of('\\'));
}

struct Dangerous {
    std::string folder;
    HomeFolderVerdict verdict;
};

// Every spelling of every folder no application owns, and the marker that a
// wrong removal would take with it.
class DangerousHomeFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        // Relative paths and "\" then point into the test's own folder and
        // drive, never at the root of the Linux file system.
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        saved_ = current;
        MakeFolder(temp_.Path() + "relative");
        ASSERT_TRUE(SetCurrentDirectoryA(temp_.Path().c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(saved_.c_str()); }

    std::vector<Dangerous> Cases() const {
        using V = HomeFolderVerdict;
        std::vector<Dangerous> cases = {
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
        const std::string profile = KnownFolder(CSIDL_PROFILE);
        const std::pair<std::string, V> system[] = {
            {KnownFolder(CSIDL_WINDOWS), V::SystemFolder},
            {KnownFolder(CSIDL_SYSTEM), V::SystemFolder},
            {SystemFolder(), V::SystemFolder},
            {profile, V::SystemFolder},
            {ParentOf(profile) + "\\Public", V::SystemFolder},
            {ParentOf(profile), V::HoldsSystemFolder},
            {KnownFolder(CSIDL_PROGRAM_FILES), V::SystemFolder},
            {KnownFolder(CSIDL_DESKTOPDIRECTORY), V::SystemFolder},
            {CommonDesktopFolder(), V::SystemFolder},
            {KnownFolder(CSIDL_PERSONAL), V::SystemFolder},
            {KnownFolder(CSIDL_STARTMENU), V::SystemFolder},
            {KnownFolder(CSIDL_COMMON_STARTMENU), V::SystemFolder},
            {CommonProgramsFolder(), V::SystemFolder},
        };
        for (const auto& entry : system) {
            const std::string folder = WithoutSlash(entry.first);
            if (folder.empty() || folder == "\\")
                continue;
            cases.push_back({folder, entry.second});
            cases.push_back({folder + "\\", entry.second});
        }
        const std::string windows = KnownFolder(CSIDL_WINDOWS);
        std::string upper = windows;
        CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
        std::string slashes = windows + "/";
        std::replace(slashes.begin(), slashes.end(), '\\', '/');
        char shortName[MAX_PATH];
        const std::string programFiles = KnownFolder(CSIDL_PROGRAM_FILES);
        const DWORD length = GetShortPathNameA(programFiles.c_str(), shortName, MAX_PATH);
        cases.insert(cases.end(), {
                                      {upper + "\\", V::SystemFolder},
                                      {slashes, V::SystemFolder},
                                      {windows + "\\.\\", V::SystemFolder},
                                      {windows + ".", V::SystemFolder},
                                      {windows + "\\system32\\..\\", V::SystemFolder},
                                      {KnownFolder(CSIDL_SYSTEM) + "\\\\", V::SystemFolder},
                                      {programFiles + "\\..\\Program Files\\", V::SystemFolder},
                                  });
        if (length > 0 && length < MAX_PATH)
            cases.push_back({std::string(shortName) + "\\", V::SystemFolder});
        return cases;
    }

    TempFolder temp_;
    std::string saved_;
};

TEST_F(DangerousHomeFolders, AreRefusedAndNothingInThemIsRemoved) {
    const std::string markerName =
        "tovrin-marker-" + std::to_string(GetCurrentProcessId()) + ".txt";
    for (const Dangerous& c : Cases()) {
        SCOPED_TRACE("folder \"" + c.folder + "\"");
        EXPECT_EQ(CheckHomeFolder(c.folder), c.verdict);
        // A folder the check lets through is not handed to RemoveTree.
        if (IsRemovableHomeFolder(c.folder))
            continue;

        // The marker goes where the folder resolves to; a network path has
        // no folder here to put one into.
        std::string marker;
        const bool network = c.folder.size() >= 2 && (c.folder[1] == '\\' || c.folder[1] == '/');
        if (!c.folder.empty() && !network) {
            char full[MAX_PATH];
            ASSERT_GT(GetFullPathNameA(c.folder.c_str(), MAX_PATH, full, nullptr), 0u);
            marker = full;
            marker.erase(marker.find_last_not_of("\\. ") + 1);
            marker += "\\" + markerName;
            if (!Exists(marker))
                MakeFile(marker);
            ASSERT_TRUE(Exists(marker)) << marker;
        }

        std::string refusal;
        EXPECT_FALSE(RemoveTree(c.folder, refusal));
        EXPECT_EQ(refusal, VerdictText(c.verdict));
        EXPECT_FALSE(refusal.empty());
        if (!marker.empty()) {
            EXPECT_TRUE(Exists(marker)) << marker;
            DeleteFileA(marker.c_str());
        }
    }
    EXPECT_TRUE(Exists(temp_.Path() + "relative"));
}

TEST(CheckHomeFolder, ApplicationFoldersAreRemovable) {
    const TempFolder temp;
    const std::string programFiles = KnownFolder(CSIDL_PROGRAM_FILES);
    const std::string removable[] = {
        temp.Path() + "app\\",
        temp.Path() + "app",
        temp.Path() + "other\\..\\app\\",
        programFiles + "\\Tamsel App\\",
        KnownFolder(CSIDL_WINDOWS) + "\\..\\Tamsel\\",
        "\\\\server\\share\\app\\",
    };
    for (const std::string& folder : removable) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(CheckHomeFolder(folder), HomeFolderVerdict::Removable);
    }
}

} // namespace
