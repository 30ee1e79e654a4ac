// The way back: a home folder's state kept before a run and put back after
// it, on real files under Wine, compared byte for byte with what a user
// sees (contents, times, attributes, the folder listing); and the work done
// in a process of its own that is killed at random moments.
#include "wayback/SavedState.h"

#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "base/WideText.h"
#include "framework/UnixCommand.h"
#include "support/FileTree.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

using fixture::ContentOf;
using fixture::Exists;

namespace {

using fixture::Differences;
using fixture::Look;
using fixture::SettledSnapshot;
using fixture::Snapshot;
using fixture::Tree;
using fixture::WithoutAccessTimes;
namespace utf8 = fixture::utf8;

// Paths here are UTF-8, as the program holds them.
void Put(const std::string& Path, const std::string& Content) {
    utf8::WriteWhole(Path, Content, CREATE_ALWAYS);
}

// Size bytes that differ with Seed.
std::string Filler(const std::string& Seed, std::size_t Size) {
    std::string Content(Size, '\0');
    std::uint32_t State = 2166136261u;
    for (char C : Seed)
        State = (State ^ static_cast<unsigned char>(C)) * 16777619u;
    for (char& C : Content) {
        State = State * 1664525u + 1013904223u;
        C = static_cast<char>(State >> 24);
    }
    return Content;
}

std::string Upper(std::string Text) {
    CharUpperBuffA(&Text[0], static_cast<DWORD>(Text.size()));
    return Text;
}

std::string Lines(const std::vector<std::string>& Items) {
    std::string Text;
    for (const std::string& Item : Items)
        Text += Item + "\n";
    return Text;
}

// A home folder with a bit of everything a user's may hold.
void FillHome(const std::string& Home) {
    Put(Home + "App.exe", Filler("app 1", 300000));
    // Several pieces of the copy.
    Put(Home + "Big.dat", Filler("big 1", (3 << 20) + 12345));
    Put(Home + "Empty.txt", "");
    Put(Home + "ReadOnly.ini", "[Settings]\r\nColour=Blue\r\n");
    utf8::SetAttributes(Home + "ReadOnly.ini", FILE_ATTRIBUTE_READONLY);
    Put(Home + "Hidden.cfg", "hidden");
    utf8::SetAttributes(Home + "Hidden.cfg", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    Put(Home + "Old.txt", "written long ago");
    utf8::StampLocal(Home + "Old.txt", 2004, 3, 5, 10, 20, 30);
    Put(Home + "Read me (first) & last.txt", "a name with blanks and signs");
    utf8::MakeFolder(Home + "data");
    Put(Home + "data\\one.txt", "one");
    Put(Home + "data\\two.txt", "two");
    utf8::MakeFolder(Home + "data\\deep");
    Put(Home + "data\\deep\\three.bin", Filler("three", 70000));
    utf8::StampLocal(Home + "data\\deep", 2010, 6, 7, 8, 9, 10);
    utf8::MakeFolder(Home + "empty");
    utf8::MakeFolder(Home + "secret");
    Put(Home + "secret\\key.txt", "key");
    utf8::SetAttributes(Home + "secret", FILE_ATTRIBUTE_HIDDEN);
    utf8::MakeFolder(Home + "gone");
    Put(Home + "gone\\a.txt", "a");
    Put(Home + "gone\\b.txt", "b");
    Put(Home + "becomes a folder", "file first");
    utf8::MakeFolder(Home + "becomes a file");
    Put(Home + "becomes a file\\inside.txt", "folder first");
}

// What an update run may do to a home folder.
void ChangeAsARunWould(const std::string& Home) {
    Put(Home + "App.exe", Filler("app 2", 310000));
    Put(Home + "Big.dat", Filler("big 2", (3 << 20) + 12345)); // same size
    utf8::SetAttributes(Home + "ReadOnly.ini", FILE_ATTRIBUTE_NORMAL);
    Put(Home + "ReadOnly.ini", "[Settings]\r\nColour=Red\r\n");
    utf8::SetAttributes(Home + "Hidden.cfg", FILE_ATTRIBUTE_NORMAL);
    utf8::StampLocal(Home + "Old.txt", 2021, 1, 2, 3, 4, 5);
    ASSERT_TRUE(DeleteFileW(Wide(Home + "data\\two.txt").c_str()));
    Put(Home + "data\\deep\\four.bin", "four");
    Put(Home + "Empty.txt", "not empty now");
    utf8::RemoveAll(Home + "gone");
    ASSERT_TRUE(RemoveDirectoryW(Wide(Home + "empty").c_str()));
    utf8::SetAttributes(Home + "secret", FILE_ATTRIBUTE_NORMAL);
    Put(Home + "New.dll", "added");
    utf8::SetAttributes(Home + "New.dll", FILE_ATTRIBUTE_READONLY);
    utf8::MakeFolder(Home + "added");
    utf8::MakeFolder(Home + "added\\inner");
    Put(Home + "added\\inner\\n.txt", "added deep");
    utf8::MakeFolder(Home + "added empty");
    ASSERT_TRUE(DeleteFileW(Wide(Home + "becomes a folder").c_str()));
    utf8::MakeFolder(Home + "becomes a folder");
    Put(Home + "becomes a folder\\x.txt", "x");
    utf8::RemoveAll(Home + "becomes a file");
    Put(Home + "becomes a file", "now a file");
}

// A restore in a run whose patch folder is Patches.
RestoreOptions ForPatches(const std::string& Patches) {
    RestoreOptions Options;
    Options.PatchDir = Patches;
    return Options;
}

// What the next run does when the user chooses to finish an undo that was
// cut off: nothing when none was under way.
std::optional<RestoreOutcome> FinishInterruptedRestore(const std::string& Home,
                                                       const std::string& Patches = {}) {
    const std::optional<SavedState> Found = FindSavedState(Home);
    if (!Found || Found->Phase != SavedPhase::Restoring)
        return std::nullopt;
    return RestoreHomeFolder(*Found, ForPatches(Patches));
}

SaveOptions Scoped(const SaveScope& Scope) {
    SaveOptions Options;
    Options.Scope = Scope;
    return Options;
}

std::string LocalAppData() {
    char Path[MAX_PATH];
    return SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Path) == S_OK
               ? std::string(Path) + "\\"
               : std::string();
}

class SavedStateTest : public testing::Test {
  protected:
    void SetUp() override {
        FHome = FTemp.Path() + FHomeName + "\\";
        utf8::MakeFolder(FHome.substr(0, FHome.size() - 1));
    }
    void TearDown() override {
        if (const std::optional<SavedState> Left = FindSavedState(FHome))
            DiscardSavedState(*Left);
        for (const std::string& Place : SavedStatePlaces(FHome))
            utf8::RemoveAll(Place);
    }

    SaveOutcome Save(SaveOptions Options = {}) {
        Options.Pump = [this] { ++FPumps; };
        return SaveHomeFolder(FHome, Options);
    }

    // Saves with Patches as the run's patch folder, and keeps its
    // "01Patch1.exe" as a run does once that patch has run.
    SaveOutcome SaveAndKeepFirstPatch(const std::string& Patches) {
        SaveOptions Options;
        Options.PatchDir = Patches;
        const SaveOutcome Saved = Save(Options);
        EXPECT_TRUE(Saved.Saved) << Saved.Problem;
        if (Saved.Saved) {
            EXPECT_EQ(
                KeepPatch(Saved.State, Patches + "01Patch1.exe", PatchSignatureFile::GoesWithPatch),
                ERROR_SUCCESS);
        }
        return Saved;
    }

    fixture::TempFolder FTemp;
    std::string FHomeName = "Sample"; // of the home folder, in UTF-8
    std::string FHome;
    int FPumps = 0;
};

struct HomeNameCase {
    const char* Name;
    const char* HomeName; // UTF-8
};

class HomeNames : public SavedStateTest, public testing::WithParamInterface<HomeNameCase> {
  protected:
    HomeNames() { FHomeName = GetParam().HomeName; }
};

// Whether Text (UTF-8) can be written in the system's ANSI code page.
bool InAnsiCodePage(const std::string& Text) {
    const std::wstring Chars = Wide(Text);
    BOOL Replaced = FALSE;
    const int Size = WideCharToMultiByte(CP_ACP, 0, Chars.c_str(), static_cast<int>(Chars.size()),
                                         nullptr, 0, nullptr, &Replaced);
    return Size > 0 && !Replaced;
}

TEST_P(HomeNames, PutBackEveryChangeARunMade) {
    // The name a case claims to be outside the ANSI code page is so here:
    // only "W" calls reach that folder.
    EXPECT_EQ(InAnsiCodePage(FHomeName), std::string(GetParam().Name) != "OutsideTheAnsiCodePage");
    FillHome(FHome);
    const Tree Before = SettledSnapshot(FHome);

    const SaveOutcome Saved = Save();
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    EXPECT_GT(FPumps, 0);
    // Beside the home folder, hidden, and the home folder as it was.
    EXPECT_EQ(Saved.State.Folder, FTemp.Path() + FHomeName + kSavedSiblingSuffix + "\\");
    EXPECT_NE(GetFileAttributesW(Wide(Saved.State.Folder).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
    const std::optional<SavedState> Found = FindSavedState(FHome);
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->Folder, Saved.State.Folder);
    EXPECT_EQ(Found->Phase, SavedPhase::Saved);

    ChangeAsARunWould(FHome);
    ASSERT_NE(Differences(Before, Snapshot(FHome)), "");

    FPumps = 0;
    RestoreOptions Counted;
    Counted.Pump = [this] { ++FPumps; };
    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State, Counted);
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    EXPECT_EQ(Lines(Restored.Problems), "");
    EXPECT_GT(FPumps, 0);
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
    // Nothing of the way back is left once it has been taken.
    EXPECT_FALSE(utf8::Exists(Saved.State.Folder));
    EXPECT_FALSE(FindSavedState(FHome));
}

INSTANTIATE_TEST_SUITE_P(
    SavedState, HomeNames,
    testing::Values(HomeNameCase{"Ascii", "Sample"},
                    HomeNameCase{"WesternLetters", "Caf\xC3\xA9 \xC3\x84pfel"},
                    // Chinese characters, under a Western code page.
                    HomeNameCase{"OutsideTheAnsiCodePage", "\xE5\xBA\x94\xE7\x94\xA8 Sample"}),
    [](const testing::TestParamInfo<HomeNameCase>& Info) { return std::string(Info.param.Name); });

TEST_F(SavedStateTest, RunThatEndedWellLeavesNothing) {
    FillHome(FHome);
    const std::string Patches = FTemp.Path() + "patches\\";
    fixture::MakeFolder(Patches);
    Put(Patches + "01Patch1.exe", "patch");
    Put(Patches + "01Patch1.exe.sig", "signature");
    const SaveOutcome Saved = SaveAndKeepFirstPatch(Patches);
    ASSERT_TRUE(Saved.Saved);

    EXPECT_TRUE(DiscardSavedState(Saved.State));
    EXPECT_FALSE(Exists(Saved.State.Folder));
    EXPECT_FALSE(FindSavedState(FHome));
    EXPECT_FALSE(Exists(Patches + "01Patch1.exe"));
    EXPECT_FALSE(Exists(Patches + "01Patch1.exe.sig"));
}

// A folder on another Linux file system (Wine's Z: drive, /dev/shm), where
// a rename from the prefix's C: drive fails as between two Windows drives.
class OtherDriveFolder {
  public:
    OtherDriveFolder()
        : FPath("Z:\\dev\\shm\\tovrin-saved-" + std::to_string(GetCurrentProcessId()) + "\\") {
        fixture::RemoveAll(FPath);
        FMade = CreateDirectoryA(FPath.c_str(), nullptr) != FALSE;
    }
    OtherDriveFolder(const OtherDriveFolder&) = delete;
    OtherDriveFolder& operator=(const OtherDriveFolder&) = delete;
    ~OtherDriveFolder() { fixture::RemoveAll(FPath); }

    bool Made() const { return FMade; }
    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
    bool FMade = false;
};

struct PatchCase {
    const char* Name;
    bool InsideHome;       // the patch folder lies in the home folder
    bool RunRemovesFolder; // nothing else was in it, so the run removed it
    // The home folder lies on another drive than the user's local
    // application data, where the way back goes (the sibling's name is
    // taken), so everything comes back by copies.
    bool OtherDrive;
};

class KeptPatchesTest : public SavedStateTest, public testing::WithParamInterface<PatchCase> {};

TEST_P(KeptPatchesTest, ComeBackToThePatchFolder) {
    const PatchCase& Case = GetParam();
    const OtherDriveFolder Other;
    if (Case.OtherDrive) {
        if (!UnderWine() || !Other.Made())
            GTEST_SKIP() << "needs Wine's Z: drive on /dev/shm";
        FHome = Other.Path() + "Sample\\";
        utf8::MakeFolder(FHome.substr(0, FHome.size() - 1));
        Put(Other.Path() + "Sample" + kSavedSiblingSuffix, "taken");
    }
    FillHome(FHome);
    const std::string Patches =
        (Case.InsideHome ? FHome : FHome.substr(0, FHome.rfind('\\', FHome.size() - 2) + 1)) +
        "patches\\";
    utf8::MakeFolder(Patches.substr(0, Patches.size() - 1));
    // Large enough to be copied in several pieces.
    Put(Patches + "01Patch1.exe", Filler("patch 1", 2 << 20));
    Put(Patches + "01Patch1.exe.sig", Filler("sig 1", 384));
    Put(Patches + "02Patch2.exe", Filler("patch 2", 60000));
    utf8::StampLocal(Patches + "02Patch2.exe", 2004, 3, 5, 0, 0, 0);
    if (!Case.RunRemovesFolder)
        Put(Patches + "readme.txt", "not a patch");
    const Tree PatchesBefore = SettledSnapshot(Patches);
    const Tree HomeBefore = SettledSnapshot(FHome);

    SaveOptions Options;
    Options.PatchDir = Patches;
    const SaveOutcome Saved = Save(Options);
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    if (Case.OtherDrive) {
        ASSERT_EQ(Saved.State.Folder.compare(0, LocalAppData().size(), LocalAppData()), 0);
    }
    // A patch folder inside the home folder is not copied with it: its
    // patches are kept one by one, and only those that ran.
    if (Case.InsideHome) {
        EXPECT_FALSE(Exists(Saved.State.Folder + "home\\patches"));
    }

    for (const char* Name : {"01Patch1.exe", "02Patch2.exe"}) {
        EXPECT_EQ(KeepPatch(Saved.State, Patches + Name, PatchSignatureFile::GoesWithPatch),
                  ERROR_SUCCESS)
            << Name;
        EXPECT_FALSE(Exists(Patches + Name)) << Name;
    }
    EXPECT_FALSE(Exists(Patches + "01Patch1.exe.sig"));
    const std::vector<std::string> Kept = KeptPatches(Saved.State);
    EXPECT_EQ(std::set<std::string>(Kept.begin(), Kept.end()),
              (std::set<std::string>{"01Patch1.exe", "01Patch1.exe.sig", "02Patch2.exe"}));
    if (Case.RunRemovesFolder) {
        ASSERT_TRUE(RemoveDirectoryW(Wide(Patches).c_str()));
    }
    ChangeAsARunWould(FHome);

    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State, ForPatches(Patches));
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    Tree PatchesAfter = Snapshot(Patches);
    Tree HomeAfter = Snapshot(FHome);
    // The patch folder itself is the run's: made again, its times are new.
    PatchesAfter[""] = PatchesBefore.at("");
    if (Case.InsideHome) {
        for (auto& [Rel, Seen] : PatchesAfter)
            HomeAfter.at(Rel.empty() ? "patches" : "patches\\" + Rel) = Seen;
    }
    EXPECT_EQ(Differences(PatchesBefore, PatchesAfter), "");
    EXPECT_EQ(Differences(HomeBefore, HomeAfter), "");
    EXPECT_FALSE(Exists(Saved.State.Folder));
}

INSTANTIATE_TEST_SUITE_P(
    SavedState, KeptPatchesTest,
    testing::Values(PatchCase{"BesideTheHomeFolder", false, false, false},
                    PatchCase{"BesideTheHomeFolderRemovedByTheRun", false, true, false},
                    PatchCase{"InsideTheHomeFolder", true, false, false},
                    PatchCase{"InsideTheHomeFolderRemovedByTheRun", true, true, false},
                    PatchCase{"OnAnotherDrive", false, false, true},
                    PatchCase{"OnAnotherDriveRemovedByTheRun", false, true, true},
                    PatchCase{"InsideTheHomeFolderOnAnotherDrive", true, false, true}),
    [](const testing::TestParamInfo<PatchCase>& Info) { return std::string(Info.param.Name); });

// How the saved state's folder of kept patches ("...\patches", given
// without its "\") comes to be one that cannot be listed.
struct UnlistableCase {
    const char* Name;
    void (*Break)(const std::string& Kept);
};

class UnlistablePatches : public SavedStateTest,
                          public testing::WithParamInterface<UnlistableCase> {};

// The kept patches cannot be listed when they are to go back: the user
// reads which folder and the system's reason, the rest of the home folder
// is back, and all of the way back stays for the next run, which names the
// folder again instead of calling the undo done.
TEST_P(UnlistablePatches, AreNamedAndTheWayBackStays) {
    FillHome(FHome);
    const std::string Patches = FTemp.Path() + "patches\\";
    utf8::MakeFolder(Patches.substr(0, Patches.size() - 1));
    Put(Patches + "01Patch1.exe", Filler("patch 1", 50000));
    const Tree Before = SettledSnapshot(FHome);
    const SaveOutcome Saved = SaveAndKeepFirstPatch(Patches);
    ASSERT_TRUE(Saved.Saved);
    ASSERT_FALSE(HasFailure());
    // Nothing else was in the patch folder, so the run removed it.
    ASSERT_TRUE(RemoveDirectoryW(Wide(Patches).c_str()));
    ChangeAsARunWould(FHome);
    const std::string Kept = Saved.State.Folder + "patches";
    utf8::RemoveAll(Kept);
    GetParam().Break(Kept);
    // A listing fails there, and not because nothing is there.
    WIN32_FIND_DATAW Entry;
    const FindHandle Listing(FindFirstFileW(Wide(Kept + "\\*").c_str(), &Entry));
    const DWORD Error = GetLastError();
    ASSERT_FALSE(Listing);
    ASSERT_NE(Error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_NE(Error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State, ForPatches(Patches));
    EXPECT_FALSE(Restored.Restored);
    EXPECT_EQ(Lines(Restored.Problems), Kept + "\\: " + SystemErrorText(Error) + "\n");
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
    const std::optional<SavedState> Found = FindSavedState(FHome);
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->Phase, SavedPhase::Restoring);
    const std::optional<RestoreOutcome> Retried = FinishInterruptedRestore(FHome, Patches);
    ASSERT_TRUE(Retried);
    EXPECT_FALSE(Retried->Restored);
    EXPECT_EQ(Retried->Problems, Restored.Problems);
}

INSTANTIATE_TEST_SUITE_P(
    SavedState, UnlistablePatches,
    testing::Values(UnlistableCase{"AFileWhereTheFolderWas",
                                   [](const std::string& Kept) { Put(Kept, "not a folder"); }},
                    // A Unix link to itself, which Wine cannot resolve.
                    UnlistableCase{"ALinkToItself",
                                   [](const std::string& Kept) {
                                       const std::string Unix = fixture::UnixPathOf(Wide(Kept));
                                       ASSERT_FALSE(Unix.empty()) << "not running under Wine";
                                       fixture::RunUnix("/bin/ln", "-s patches '" + Unix + "'");
                                   }}),
    [](const testing::TestParamInfo<UnlistableCase>& Info) {
        return std::string(Info.param.Name);
    });

struct RoomCase {
    const char* Name;
    bool SiblingHasRoom;
    bool LocalAppDataHasRoom;
};

class NotEnoughRoom : public SavedStateTest, public testing::WithParamInterface<RoomCase> {};

TEST_P(NotEnoughRoom, GoesElsewhereOrLeavesNothing) {
    const RoomCase& Case = GetParam();
    FillHome(FHome);
    const Tree Before = SettledSnapshot(FHome);
    const std::vector<std::string> Places = SavedStatePlaces(FHome);
    ASSERT_EQ(Places.size(), 2u);
    std::vector<std::string> Asked;
    SaveOptions Options;
    // 1 MB free where there is no room: the home folder holds more than 3.
    Options.FreeSpace = [&](const std::string& Folder) -> std::optional<std::uint64_t> {
        Asked.push_back(Folder);
        const bool Sibling = Folder == FTemp.Path();
        if (Sibling ? Case.SiblingHasRoom : Case.LocalAppDataHasRoom)
            return std::nullopt;
        return std::uint64_t{1} << 20;
    };
    const SaveOutcome Saved = Save(Options);
    EXPECT_EQ(Asked.size(), Case.SiblingHasRoom ? 1u : 2u);
    if (Case.SiblingHasRoom || Case.LocalAppDataHasRoom) {
        ASSERT_TRUE(Saved.Saved) << Saved.Problem;
        EXPECT_EQ(Saved.State.Folder, Places[Case.SiblingHasRoom ? 0 : 1]);
        EXPECT_FALSE(Exists(Places[Case.SiblingHasRoom ? 1 : 0]));
    } else {
        EXPECT_FALSE(Saved.Saved);
        // Both places named, with the room needed and the room there is.
        EXPECT_NE(Saved.Problem.find(Places[0] + ": not enough room (5 MB needed, 1 MB free)"),
                  std::string::npos)
            << Saved.Problem;
        EXPECT_NE(Saved.Problem.find(Places[1] + ": not enough room"), std::string::npos)
            << Saved.Problem;
        for (const std::string& Place : Places)
            EXPECT_FALSE(Exists(Place)) << Place;
        EXPECT_FALSE(FindSavedState(FHome));
    }
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
}

INSTANTIATE_TEST_SUITE_P(SavedState, NotEnoughRoom,
                         testing::Values(RoomCase{"AnywhereLeavesNothing", false, false},
                                         RoomCase{"BesideGoesToLocalAppData", false, true},
                                         RoomCase{"InLocalAppDataIsNotAsked", true, false}),
                         [](const testing::TestParamInfo<RoomCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST_F(SavedStateTest, AFailedCopyLeavesNothing) {
    FillHome(FHome);
    const FileHandle Held(CreateFileA((FHome + "data\\one.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Held);
    const SaveOutcome Saved = Save();
    EXPECT_FALSE(Saved.Saved);
    EXPECT_NE(
        Saved.Problem.find(FHome + "data\\one.txt: " + SystemErrorText(ERROR_SHARING_VIOLATION)),
        std::string::npos)
        << Saved.Problem;
    for (const std::string& Place : SavedStatePlaces(FHome))
        EXPECT_FALSE(Exists(Place)) << Place;
    EXPECT_FALSE(FindSavedState(FHome));
}

// Why the sibling place cannot hold the way back.
enum class SiblingBar {
    // Patches delivered to the folder that holds the home folder: the
    // sibling would lie among them.
    AmongThePatches,
    // Somebody's file has the sibling's name; it stays as it is.
    NameTaken,
    // The folder that holds the home folder takes no new entries; the home
    // folder itself stays writable.
    ParentNotWritable,
};

struct FallbackCase {
    const char* Name;
    SiblingBar Bar;
};

class FallsBack : public SavedStateTest, public testing::WithParamInterface<FallbackCase> {};

// The way back goes to the user's local application data, and comes back
// from there whole.
TEST_P(FallsBack, ToLocalAppDataAndPutsBackEveryChange) {
    FillHome(FHome);
    const Tree Before = SettledSnapshot(FHome);
    const std::string Sibling = SavedStatePlaces(FHome)[0];
    const std::string SiblingPath = Sibling.substr(0, Sibling.size() - 1);
    SaveOptions Options;
    std::optional<ImmutableFile> Parent;
    switch (GetParam().Bar) {
    case SiblingBar::AmongThePatches:
        Options.PatchDir = FTemp.Path();
        break;
    case SiblingBar::NameTaken:
        Put(SiblingPath, "somebody's file");
        break;
    case SiblingBar::ParentNotWritable:
        Parent.emplace(FTemp.Path().substr(0, FTemp.Path().size() - 1));
        if (!Parent->Made())
            GTEST_SKIP() << "chattr +i is not available here";
        break;
    }
    const SaveOutcome Saved = Save(Options);
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    EXPECT_EQ(Saved.State.Folder, SavedStatePlaces(FHome)[1]);
    EXPECT_EQ(Saved.State.Folder.compare(0, LocalAppData().size(), LocalAppData()), 0);
    ChangeAsARunWould(FHome);
    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State, ForPatches(Options.PatchDir));
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    Parent.reset();
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
    EXPECT_FALSE(Exists(Saved.State.Folder));
    if (GetParam().Bar == SiblingBar::NameTaken) {
        EXPECT_EQ(ContentOf(SiblingPath), "somebody's file");
    } else {
        EXPECT_FALSE(Exists(Sibling));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SavedState, FallsBack,
    testing::Values(
        FallbackCase{"WhenTheSiblingWouldLieAmongThePatches", SiblingBar::AmongThePatches},
        FallbackCase{"WhenAFileHasTheSiblingsName", SiblingBar::NameTaken},
        FallbackCase{"WhenTheParentFolderCannotBeWritten", SiblingBar::ParentNotWritable}),
    [](const testing::TestParamInfo<FallbackCase>& Info) { return std::string(Info.param.Name); });

TEST_F(SavedStateTest, TheRunningTovrinExeIsLeftWhenUnchanged) {
    FillHome(FHome);
    ASSERT_TRUE(CopyFileA(WinDriver::BesideProgram("probe_child.exe").c_str(),
                          (FHome + "Tovrin.exe").c_str(), TRUE));
    const std::string Log = FTemp.Path() + "probe.log";
    WinDriver::Process Running = WinDriver::Process::Start(
        FHome + "Tovrin.exe", "--sleep=120000 --out=" + WinDriver::Quote(Log));
    ASSERT_TRUE(WinDriver::WaitFor([&] { return Exists(Log); }, 10000));
    const Tree Before = SettledSnapshot(FHome);

    const SaveOutcome Saved = Save();
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    ChangeAsARunWould(FHome);
    // A running program's file cannot be replaced.
    ASSERT_FALSE(MoveFileExA((FHome + "App.exe").c_str(), (FHome + "Tovrin.exe").c_str(),
                             MOVEFILE_REPLACE_EXISTING));

    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State);
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    EXPECT_TRUE(Running.Running());
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
    EXPECT_FALSE(Exists(Saved.State.Folder));
}

TEST_F(SavedStateTest, AChangedFileInUseIsNamedAndTheNextRunFinishes) {
    FillHome(FHome);
    const Tree Before = SettledSnapshot(FHome);
    const SaveOutcome Saved = Save();
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    ChangeAsARunWould(FHome);
    // Changed by the run, and held by a program that shares it with nobody.
    Put(FHome + "data\\one.txt", "changed by the run");
    FileHandle Held(CreateFileA((FHome + "data\\one.txt").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Held);

    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State);
    EXPECT_FALSE(Restored.Restored);
    ASSERT_EQ(Restored.Problems.size(), 1u) << Lines(Restored.Problems);
    // The file and the system's reason (Wine refuses the replacing move as
    // access denied, Windows as a sharing violation).
    EXPECT_TRUE(Restored.Problems[0] ==
                    FHome + "data\\one.txt: " + SystemErrorText(ERROR_ACCESS_DENIED) ||
                Restored.Problems[0] ==
                    FHome + "data\\one.txt: " + SystemErrorText(ERROR_SHARING_VIOLATION))
        << Restored.Problems[0];
    // Everything of the way back stays, and says a restore is under way.
    const std::optional<SavedState> Found = FindSavedState(FHome);
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->Phase, SavedPhase::Restoring);
    // Still held: the next run tries again and names it again.
    const std::optional<RestoreOutcome> Retried = FinishInterruptedRestore(FHome);
    ASSERT_TRUE(Retried);
    EXPECT_FALSE(Retried->Restored);
    EXPECT_EQ(Retried->Problems, Restored.Problems);

    Held.Reset();
    const std::optional<RestoreOutcome> Finished = FinishInterruptedRestore(FHome);
    ASSERT_TRUE(Finished);
    EXPECT_TRUE(Finished->Restored) << Lines(Finished->Problems);
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
    EXPECT_FALSE(FinishInterruptedRestore(FHome));
}

TEST_F(SavedStateTest, OnlyTheNamedFileInPokedMode) {
    FillHome(FHome);
    const Tree Before = SettledSnapshot(FHome);
    const SaveOutcome Saved = Save(Scoped(OnlyFile("App.exe")));
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    // The «POKED» build takes the executable's place.
    Put(FHome + "App.pkd", Filler("poked", 200000));
    ASSERT_TRUE(MoveFileExA((FHome + "App.pkd").c_str(), (FHome + "App.exe").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    Put(FHome + "data\\one.txt", "changed by the application, not by the run");

    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State);
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    const Tree After = Snapshot(FHome);
    EXPECT_EQ(Differences(Tree{{"App.exe", Before.at("App.exe")}},
                          Tree{{"App.exe", After.at("App.exe")}}),
              "");
    // Nothing else was kept, so nothing else is put back.
    EXPECT_EQ(After.at("data\\one.txt").Content, "changed by the application, not by the run");
}

TEST_F(SavedStateTest, ANamedFileThatDidNotExistGoesAgain) {
    FillHome(FHome);
    const SaveOutcome Saved = Save(Scoped(OnlyFile("Missing.exe")));
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    Put(FHome + "Missing.exe", "made by the run");
    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State);
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    EXPECT_FALSE(Exists(FHome + "Missing.exe"));
}

TEST_F(SavedStateTest, AnEarlierWayBackIsNeverReplaced) {
    FillHome(FHome);
    const Tree Before = SettledSnapshot(FHome);
    const SaveOutcome First = Save();
    ASSERT_TRUE(First.Saved) << First.Problem;
    ChangeAsARunWould(FHome);

    const SaveOutcome Second = Save();
    EXPECT_FALSE(Second.Saved);
    EXPECT_NE(Second.Problem.find(First.State.Folder), std::string::npos) << Second.Problem;
    const std::optional<SavedState> Found = FindSavedState(FHome);
    ASSERT_TRUE(Found);
    const RestoreOutcome Restored = RestoreHomeFolder(*Found);
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    EXPECT_EQ(Differences(Before, Snapshot(FHome)), "");
}

struct LeftoverCase {
    const char* Name;
    std::vector<std::string> Files; // in the sibling place, "\" ending a folder
    bool Ours;                      // what a cut-off save or removal of ours leaves
};

class Leftovers : public SavedStateTest, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftovers, OfOursAreRemovedOthersAreLeft) {
    const LeftoverCase& Case = GetParam();
    FillHome(FHome);
    const std::string Sibling = SavedStatePlaces(FHome)[0];
    fixture::MakeFolder(Sibling.substr(0, Sibling.size() - 1));
    for (const std::string& Name : Case.Files) {
        if (Name.back() == '\\')
            fixture::MakeFolder(Sibling + Name.substr(0, Name.size() - 1));
        else
            Put(Sibling + Name, "left");
    }
    EXPECT_FALSE(FindSavedState(FHome));
    EXPECT_EQ(Exists(Sibling), !Case.Ours);
    const SaveOutcome Saved = Save();
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    EXPECT_EQ(Saved.State.Folder, SavedStatePlaces(FHome)[Case.Ours ? 0 : 1]);
    if (!Case.Ours) {
        EXPECT_EQ(ContentOf(Sibling + Case.Files.back()), "left");
    }
}

INSTANTIATE_TEST_SUITE_P(
    SavedState, Leftovers,
    testing::Values(
        LeftoverCase{"EmptyFolder", {}, true},
        LeftoverCase{"CopiesWithoutJournal", {"home\\", "home\\App.exe"}, true},
        LeftoverCase{"JournalNotYetInPlace", {"home\\", "home\\App.exe", "journal.new"}, true},
        LeftoverCase{
            "RemovalCutOff", {"journal.discarded", "patches\\", "patches\\01Patch1.exe"}, true},
        LeftoverCase{"SomebodyElsesFile", {"home\\", "notes.txt"}, false}),
    [](const testing::TestParamInfo<LeftoverCase>& Info) { return std::string(Info.param.Name); });

TEST(SavedStatePlaces, BesideTheHomeFolderThenLocalAppData) {
    const std::string Local = LocalAppData() + "Tamsel\\Tovrin\\Saved\\";
    struct Case {
        std::string Home;
        std::string Sibling; // empty: none
        std::string LocalName;
    };
    const Case Cases[] = {
        {"C:\\Apps\\Sample\\", "C:\\Apps\\Sample.tovrin-saved\\", "Sample-"},
        {"C:\\Apps\\Sample", "C:\\Apps\\Sample.tovrin-saved\\", "Sample-"},
        {"C:\\", "", "Home-"},
        {"\\\\server\\share\\", "", "share-"},
        {"\\\\server\\share\\App\\", "\\\\server\\share\\App.tovrin-saved\\", "App-"},
    };
    for (const Case& Item : Cases) {
        const std::vector<std::string> Places = SavedStatePlaces(Item.Home);
        ASSERT_EQ(Places.size(), Item.Sibling.empty() ? 1u : 2u) << Item.Home;
        if (!Item.Sibling.empty()) {
            EXPECT_EQ(Places[0], Item.Sibling);
        }
        EXPECT_EQ(
            Places.back().compare(0, Local.size() + Item.LocalName.size(), Local + Item.LocalName),
            0)
            << Places.back();
        EXPECT_EQ(Places.back().size(), Local.size() + Item.LocalName.size() + 9) << Places.back();
    }
    // One folder spelled two ways is one place; two folders of one name are two.
    EXPECT_EQ(Upper(SavedStatePlaces("C:\\Apps\\Sample\\").back()),
              Upper(SavedStatePlaces("c:/apps/SAMPLE/").back()));
    EXPECT_NE(SavedStatePlaces("C:\\Apps\\Sample\\").back(),
              SavedStatePlaces("D:\\Apps\\Sample\\").back());
}

// --- Killed at random moments ---

int KillRounds() {
    const char* Setting = std::getenv("TOVRIN_SAVED_KILLS");
    return Setting ? std::atoi(Setting) : 24;
}

// Two hundred small files, a few large ones, folders empty and hidden: long
// enough work that kills land inside it.
void FillKillHome(const std::string& Home) {
    for (const char* Folder : {"a", "b", "b\\c", "empty", "hidden"})
        fixture::MakeFolder(Home + Folder);
    fixture::SetAttributes(Home + "hidden", FILE_ATTRIBUTE_HIDDEN);
    for (int I = 0; I < 200; ++I) {
        const std::string Name = std::string(I % 3 == 0   ? "a\\"
                                             : I % 3 == 1 ? "b\\c\\"
                                                          : "") +
                                 "file" + std::to_string(I) + ".dat";
        Put(Home + Name, Filler("A" + Name, 4000 + I * 37));
    }
    for (int I = 0; I < 4; ++I)
        Put(Home + "big" + std::to_string(I) + ".bin", Filler("big" + std::to_string(I), 1 << 20));
    Put(Home + "App.exe", Filler("app A", 250000));
}

void ChangeKillHome(const std::string& Home) {
    for (int I = 0; I < 200; I += 2) {
        const std::string Name = std::string(I % 3 == 0   ? "a\\"
                                             : I % 3 == 1 ? "b\\c\\"
                                                          : "") +
                                 "file" + std::to_string(I) + ".dat";
        if (I % 4 == 0)
            Put(Home + Name, Filler("B" + Name, 3000));
        else
            DeleteFileA((Home + Name).c_str());
    }
    for (int I = 0; I < 30; ++I)
        Put(Home + "new" + std::to_string(I) + ".dat", Filler("new", 5000));
    Put(Home + "big1.bin", Filler("big B", 1 << 20));
    Put(Home + "App.exe", Filler("app B", 260000));
    RemoveDirectoryA((Home + "empty").c_str());
    fixture::MakeFolder(Home + "added");
    Put(Home + "added\\x.dat", "x");
}

struct ChildRun {
    bool Killed = false;
    DWORD ExitCode = 0;
    double WorkMs = 0; // from the child's start of work to its end
};

// Runs saved_state_child with Arguments and kills it DelayMs after it has
// begun its work, unless it ended before.
ChildRun RunChild(const std::string& Arguments, DWORD DelayMs) {
    static int Counter = 0;
    const std::string Name = "tovrin-saved-child-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++Counter);
    const KernelObject Started(CreateEventA(nullptr, TRUE, FALSE, Name.c_str()));
    WinDriver::Process Child =
        WinDriver::Process::Start(WinDriver::BesideProgram("saved_state_child.exe"),
                                  WinDriver::Quote(Name) + " " + Arguments);
    HANDLE Either[] = {Started.Get(), Child.Handle()};
    WaitForMultipleObjects(2, Either, FALSE, 30000);
    LARGE_INTEGER Frequency, Begun, Ended;
    QueryPerformanceFrequency(&Frequency);
    QueryPerformanceCounter(&Begun);
    ChildRun Run;
    if (!Child.WaitForExit(DelayMs, Run.ExitCode)) {
        Child.Terminate();
        Run.Killed = true;
    }
    QueryPerformanceCounter(&Ended);
    Run.WorkMs = static_cast<double>(Ended.QuadPart - Begun.QuadPart) * 1000.0 /
                 static_cast<double>(Frequency.QuadPart);
    return Run;
}

bool IsFolder(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesA(Path.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Saves and restores in a process of their own, killed at random moments of
// the work, on the home folder's own drive and from another drive. After
// each kill: a killed save leaves the home folder as it was and either a
// complete way back or nothing; a killed restore leaves each file as before
// the run or as the run left it, and the next run finishes it, or finds the
// way back whole when the restore had not begun. TOVRIN_SAVED_KILLS sets the
// number of rounds; the figures are printed at the end.
TEST(SavedStateKills, NeverLoseTheWayBackNorMixAFile) {
    const fixture::TempFolder Temp;
    const OtherDriveFolder Other;
    std::vector<std::pair<std::string, std::string>> Drives = {{"same drive", Temp.Path()}};
    if (UnderWine() && Other.Made())
        Drives.push_back({"other drive", Other.Path()});

    auto Reset = [&](const std::string& Base) {
        const std::string Home = Base + "Sample\\";
        for (const std::string& Place : SavedStatePlaces(Home))
            fixture::RemoveAll(Place);
        fixture::RemoveAll(Home);
        fixture::RemoveAll(Base + "patches");
        fixture::MakeFolder(Base + "Sample");
        FillKillHome(Home);
        fixture::MakeFolder(Base + "patches");
        Put(Base + "patches\\01Patch1.exe", Filler("patch", 300000));
        Put(Base + "patches\\01Patch1.exe.sig", "sig");
        // On the other drive the sibling's name is taken: the way back goes
        // to the C: drive and comes back by copies.
        if (Base != Temp.Path())
            Put(Base + "Sample" + kSavedSiblingSuffix, "taken");
    };
    // What the run does between the save and the restore.
    auto SaveAndRun = [&](const std::string& Base) {
        const std::string Home = Base + "Sample\\";
        SaveOptions Options;
        Options.PatchDir = Base + "patches\\";
        const SaveOutcome Saved = SaveHomeFolder(Home, Options);
        ASSERT_TRUE(Saved.Saved) << Saved.Problem;
        ASSERT_EQ(KeepPatch(Saved.State, Options.PatchDir + "01Patch1.exe",
                            PatchSignatureFile::GoesWithPatch),
                  ERROR_SUCCESS);
        ASSERT_TRUE(RemoveDirectoryA(Options.PatchDir.c_str()));
        ChangeKillHome(Home);
    };
    auto SaveArguments = [](const std::string& Base) {
        return "save " + WinDriver::Quote(Base + "Sample\\") + " " +
               WinDriver::Quote(Base + "patches\\");
    };
    auto RestoreArguments = [](const std::string& Base) {
        return "restore " + WinDriver::Quote(Base + "Sample\\") + " " +
               WinDriver::Quote(Base + "patches\\");
    };

    // The length of each work, uninterrupted, sets the span of the kills.
    std::map<std::string, double> SaveMs, RestoreMs;
    for (const auto& [Name, Base] : Drives) {
        Reset(Base);
        ChildRun Run = RunChild(SaveArguments(Base), 60000);
        ASSERT_TRUE(!Run.Killed && Run.ExitCode == 0) << Name;
        SaveMs[Name] = Run.WorkMs;
        const std::optional<SavedState> Saved = FindSavedState(Base + "Sample\\");
        ASSERT_TRUE(Saved) << Name;
        DiscardSavedState(*Saved);
        Reset(Base);
        SaveAndRun(Base);
        Run = RunChild(RestoreArguments(Base), 60000);
        ASSERT_TRUE(!Run.Killed && Run.ExitCode == 0) << Name;
        RestoreMs[Name] = Run.WorkMs;
    }

    std::mt19937 Random(20240611);
    std::map<std::string, int> Rounds, Kills, Losses, Mixes, Outcomes;
    for (int Round = 0; Round < KillRounds(); ++Round) {
        const bool Saving = Round % 2 == 0;
        const auto& [Drive, Base] = Drives[static_cast<std::size_t>(Round / 2) % Drives.size()];
        const std::string Home = Base + "Sample\\";
        const std::string Patches = Base + "patches\\";
        const std::string Key = Drive + (Saving ? ", save" : ", restore");
        ++Rounds[Key];
        Reset(Base);
        const Tree Before = SettledSnapshot(Home);
        const Tree PatchesBefore = SettledSnapshot(Patches);
        // Kills spread over the work's length; a work that ended before its
        // kill shortens the span, as the machine's load makes it vary.
        double& Span = (Saving ? SaveMs : RestoreMs)[Drive];
        std::uniform_int_distribution<int> Moment(0, static_cast<int>(Span * 1.1) + 1);
        std::string Lost;

        if (Saving) {
            const ChildRun Run = RunChild(SaveArguments(Base), static_cast<DWORD>(Moment(Random)));
            Kills[Key] += Run.Killed;
            if (!Run.Killed && Run.WorkMs < Span)
                Span = Run.WorkMs;
            const std::optional<SavedState> Found = FindSavedState(Home);
            if (Found) {
                EXPECT_EQ(Found->Phase, SavedPhase::Saved);
                ++Outcomes[Run.Killed ? "save killed, way back complete" : "save ended"];
            } else {
                EXPECT_TRUE(Run.Killed) << "round " << Round << ": the save ended with "
                                        << Run.ExitCode << " and left no way back";
                for (const std::string& Place : SavedStatePlaces(Home))
                    if (IsFolder(Place))
                        ADD_FAILURE() << "round " << Round << ": " << Place << " is left";
                ++Outcomes["save killed, nothing left"];
            }
            Lost = Differences(Before, Snapshot(Home));
            if (Found)
                DiscardSavedState(*Found);
        } else {
            SaveAndRun(Base);
            const Tree RunLeft = Snapshot(Home);
            const ChildRun Run =
                RunChild(RestoreArguments(Base), static_cast<DWORD>(Moment(Random)));
            Kills[Key] += Run.Killed;
            if (!Run.Killed && Run.WorkMs < Span)
                Span = Run.WorkMs;
            const std::string Mixed =
                fixture::MixedFiles(Before, RunLeft, Snapshot(Home), ".tovrin-restoring");
            if (!Mixed.empty()) {
                ++Mixes[Key];
                ADD_FAILURE() << "round " << Round << " (" << Key
                              << "), neither before nor after:\n"
                              << Mixed;
            }
            // The next run.
            std::optional<RestoreOutcome> Finished =
                FinishInterruptedRestore(Home, Base + "patches\\");
            if (Finished) {
                ++Outcomes["restore killed, finished by the next run"];
            } else if (const std::optional<SavedState> Found = FindSavedState(Home)) {
                // Killed before it began: the home folder as the run left it.
                EXPECT_EQ(Found->Phase, SavedPhase::Saved);
                EXPECT_EQ(
                    Differences(WithoutAccessTimes(RunLeft), WithoutAccessTimes(Snapshot(Home))),
                    "")
                    << "round " << Round;
                Finished = RestoreHomeFolder(*Found, ForPatches(Base + "patches\\"));
                ++Outcomes["restore killed before it began"];
            } else {
                ++Outcomes[Run.Killed ? "restore killed after it was done" : "restore ended"];
            }
            if (Finished) {
                EXPECT_TRUE(Finished->Restored) << Lines(Finished->Problems);
            }
            // The check for mixed files read them after the kill, which moves
            // the last-access time of those already back.
            Lost = Differences(WithoutAccessTimes(Before), WithoutAccessTimes(Snapshot(Home)));
            // A restore cut off after it read a saved copy that had come from
            // another drive leaves that copy with the moment of the reading as
            // its last-access time (the first reading of a file whose times
            // were set since moves it), and the next run copies that time.
            Tree PatchesAfter = Snapshot(Patches);
            PatchesAfter[""] = PatchesBefore.at("");
            Lost += Run.Killed ? Differences(WithoutAccessTimes(PatchesBefore),
                                             WithoutAccessTimes(PatchesAfter))
                               : Differences(PatchesBefore, PatchesAfter);
            for (const std::string& Place : SavedStatePlaces(Home))
                if (IsFolder(Place))
                    Lost += "left: " + Place + "\n";
        }
        if (!Lost.empty()) {
            ++Losses[Key];
            ADD_FAILURE() << "round " << Round << " (" << Key << "):\n" << Lost;
        }
    }

    int TotalKills = 0, TotalLosses = 0, TotalMixes = 0;
    std::printf("span of the kills at the end:");
    for (const auto& [Drive, Base] : Drives)
        std::printf(" %s save %.0f ms, restore %.0f ms;", Drive.c_str(), SaveMs[Drive],
                    RestoreMs[Drive]);
    std::printf("\n");
    for (const auto& [Drive, Base] : Drives)
        for (const char* Work : {", save", ", restore"}) {
            const std::string Key = Drive + Work;
            std::printf("%-24s rounds %4d  kills %4d  losses %d  mixed %d\n", Key.c_str(),
                        Rounds[Key], Kills[Key], Losses[Key], Mixes[Key]);
            // A work that always ended before its kill would pass unseen.
            EXPECT_GE(Kills[Key] * 2, Rounds[Key])
                << Key << ": at least half of the kills must land while the work runs";
            TotalKills += Kills[Key];
            TotalLosses += Losses[Key];
            TotalMixes += Mixes[Key];
        }
    for (const auto& [Outcome, Count] : Outcomes)
        std::printf("  %-44s %d\n", Outcome.c_str(), Count);
    std::printf("total: %d kills, %d losses, %d mixed\n", TotalKills, TotalLosses, TotalMixes);
    EXPECT_EQ(TotalLosses, 0);
    EXPECT_EQ(TotalMixes, 0);
    for (const auto& [Drive, Base] : Drives)
        for (const std::string& Place : SavedStatePlaces(Base + "Sample\\"))
            fixture::RemoveAll(Place);
}

} // namespace
