// What the way back believes: a saved state is used only when this program
// made it, nobody else may change it, its journal keeps to the home folder
// and its copies are the copies that were made; a restore finished later
// removes nothing made since it began; and what a save cannot keep as it is
// (a link, two names that differ only in case) means no way back at all.
// Real files under Wine; permissions are changed from Linux.
#include "wayback/SavedState.h"

#include "base/KernelHandles.h"
#include "framework/UnixCommand.h"
#include "support/Fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fixture::ContentOf;
using fixture::Exists;

namespace {

// Writes Path whole, over whatever it held.
void Put(const std::string& Path, const std::string& Content) {
    const FileHandle File(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD Written = 0;
    ASSERT_TRUE(File &&
                WriteFile(File.Get(), Content.data(), static_cast<DWORD>(Content.size()), &Written,
                          nullptr) &&
                Written == Content.size())
        << Path << " " << GetLastError();
}

std::string Lines(const std::vector<std::string>& Items) {
    std::string Text;
    for (const std::string& Item : Items)
        Text += Item + "\n";
    return Text;
}

// The journal of the state in Folder, as text.
std::string JournalOf(const std::string& Folder) {
    return ContentOf(Folder + "journal");
}

// Replaces the journal of the state in Folder by Saved, as a program with
// the right to write there could.
void Rewrite(const std::string& Folder, const Journal& Saved) {
    Put(Folder + "journal", JournalText(Saved));
}

Journal Parsed(const std::string& Text) {
    std::string Problem;
    const std::optional<Journal> Saved = ParseJournal(Text, Problem);
    EXPECT_TRUE(Saved) << Problem;
    return Saved ? *Saved : Journal();
}

class WayBackTrust : public testing::Test {
  protected:
    void SetUp() override {
        FHome = FTemp.Path() + "Sample\\";
        fixture::MakeFolder(FHome.substr(0, FHome.size() - 1));
        Put(FHome + "App.exe", "version 1");
        fixture::MakeFolder(FHome + "data");
        Put(FHome + "data\\notes.txt", "the user's notes");
    }
    void TearDown() override {
        for (const std::string& Place : SavedStatePlaces(FHome)) {
            RunUnixCommand("chmod -R u+rwX,go-w '" + UnixPath(Place) + "' 2>/dev/null");
            fixture::RemoveAll(Place);
        }
    }

    SavedState SaveNow(const std::string& Patches = {}) {
        SaveOptions Options;
        Options.PatchDir = Patches;
        const SaveOutcome Saved = SaveHomeFolder(FHome, Options);
        EXPECT_TRUE(Saved.Saved) << Saved.Problem;
        return Saved.State;
    }

    fixture::TempFolder FTemp;
    std::string FHome;
};

struct ForeignCase {
    const char* Name;
    bool Sibling; // beside the home folder; else under local application data
    SavedPhase Phase;
};

class ForeignState : public WayBackTrust, public testing::WithParamInterface<ForeignCase> {};

// A folder that others may write to could hold anybody's journal and
// copies: it is never used, never restored from and never removed.
TEST_P(ForeignState, OthersMayWriteItSoItIsNeverUsed) {
    const ForeignCase& Case = GetParam();
    if (!UnderWine())
        GTEST_SKIP() << "the permissions are set from Linux";
    std::string Place = SaveNow().Folder;
    if (!Case.Sibling) {
        // A file with the sibling's name sends the save to the second place.
        TearDown();
        Put(SavedStatePlaces(FHome)[0].substr(0, SavedStatePlaces(FHome)[0].size() - 1), "x");
        Place = SaveNow().Folder;
        ASSERT_EQ(Place, SavedStatePlaces(FHome)[1]);
    }
    Journal Planted = Parsed(JournalOf(Place));
    Planted.Phase = Case.Phase;
    Rewrite(Place, Planted);
    // The planted executable, as another account would leave it.
    Put(Place + "home\\App.exe", "planted");
    ASSERT_EQ(RunUnixCommand("chmod 777 '" + UnixPath(Place) + "'"), 0);
    Put(FHome + "App.exe", "version 2");

    const SavedStateSearch Search = SearchSavedState(FHome);
    EXPECT_FALSE(Search.Found);
    EXPECT_NE(Lines(Search.Passed).find(Place + ": not used, as others may change it"),
              std::string::npos)
        << Lines(Search.Passed);
    // Its journal even names it; the restore refuses it all the same.
    SavedState Named{Place, FHome, "", Case.Phase, Planted.SavedAt};
    const RestoreOutcome Restored = RestoreHomeFolder(Named);
    EXPECT_FALSE(Restored.Restored);
    EXPECT_EQ(ContentOf(FHome + "App.exe"), "version 2");
    EXPECT_EQ(ContentOf(FHome + "data\\notes.txt"), "the user's notes");
    // Not ours to remove either.
    EXPECT_EQ(ContentOf(Place + "home\\App.exe"), "planted");
    std::vector<std::string> Left;
    DiscardAllSavedStates(FHome, Left);
    EXPECT_EQ(ContentOf(Place + "home\\App.exe"), "planted");
}

INSTANTIATE_TEST_SUITE_P(
    WayBack, ForeignState,
    testing::Values(ForeignCase{"BesideSaved", true, SavedPhase::Saved},
                    ForeignCase{"BesideRestoring", true, SavedPhase::Restoring},
                    ForeignCase{"LocalAppDataSaved", false, SavedPhase::Saved},
                    ForeignCase{"LocalAppDataRestoring", false, SavedPhase::Restoring}),
    [](const testing::TestParamInfo<ForeignCase>& Info) { return std::string(Info.param.Name); });

struct EscapeCase {
    const char* Name;
    const char* Rel; // an entry of the journal
};

class JournalEscape : public WayBackTrust, public testing::WithParamInterface<EscapeCase> {};

// Even in a folder of ours, a journal whose paths leave the home folder is
// not believed: nothing is written anywhere through it.
TEST_P(JournalEscape, WritesNothingOutsideTheHomeFolder) {
    const SavedState State = SaveNow();
    Journal Planted = Parsed(JournalOf(State.Folder));
    const std::string Outside = FTemp.Path() + "outside.txt";
    const std::string Rel = GetParam().Rel;
    // Written as the journal's own text would hold it, without the parser's
    // say.
    std::string Text = JournalText(Planted);
    const std::string Line = "F\t20\t0\t0\t0\t5\t" + std::string(64, 'a') + "\t" + Rel + "\r\n";
    Text.insert(Text.rfind("End\r\n"), Line);
    Put(State.Folder + "journal", Text);
    Put(State.Folder + "home\\" + "evil.txt", "evil");

    const SavedStateSearch Search = SearchSavedState(FHome);
    EXPECT_FALSE(Search.Found);
    ASSERT_EQ(Search.Passed.size(), 1u);
    EXPECT_NE(Search.Passed[0].find("stay inside the home folder"), std::string::npos)
        << Search.Passed[0];
    EXPECT_FALSE(RestoreHomeFolder(State).Restored);
    EXPECT_FALSE(Exists(Outside));
    EXPECT_EQ(ContentOf(FHome + "App.exe"), "version 1");
}

INSTANTIATE_TEST_SUITE_P(
    WayBack, JournalEscape,
    testing::Values(EscapeCase{"Parent", "..\\outside.txt"},
                    EscapeCase{"Absolute", "C:\\outside.txt"}, EscapeCase{"Root", "\\outside.txt"},
                    EscapeCase{"Stream", "App.exe:evil"}, EscapeCase{"Device", "data\\CON"},
                    EscapeCase{"TrailingDot", "data\\..."}),
    [](const testing::TestParamInfo<EscapeCase>& Info) { return std::string(Info.param.Name); });

// Kept patches go back only to the very patch folder of the run that
// undoes: a journal naming another folder puts nothing there.
TEST_F(WayBackTrust, KeptPatchesGoNowhereButTheRunsOwnPatchFolder) {
    const std::string Patches = FTemp.Path() + "patches\\";
    const std::string Elsewhere = FTemp.Path() + "system\\";
    fixture::MakeFolder(Patches.substr(0, Patches.size() - 1));
    fixture::MakeFolder(Elsewhere.substr(0, Elsewhere.size() - 1));
    Put(Patches + "01Patch1.exe", "patch");
    SavedState State = SaveNow(Patches);
    ASSERT_EQ(KeepPatch(State, Patches + "01Patch1.exe", PatchSignatureFile::StaysInFolder),
              ERROR_SUCCESS);
    Journal Moved = Parsed(JournalOf(State.Folder));
    Moved.PatchDir = Elsewhere;
    Rewrite(State.Folder, Moved);

    RestoreOptions Options;
    Options.PatchDir = Patches;
    const RestoreOutcome Restored = RestoreHomeFolder(State, Options);
    EXPECT_TRUE(Restored.Restored) << Lines(Restored.Problems);
    EXPECT_FALSE(Exists(Elsewhere + "01Patch1.exe"));
    EXPECT_FALSE(Exists(Patches + "01Patch1.exe"));
    EXPECT_EQ(ContentOf(FHome + "App.exe"), "version 1");
}

// A saved copy changed after the save (same size, other bytes) means no
// restore at all: the user hears which copy, and nothing changes.
TEST_F(WayBackTrust, ACopyChangedAfterTheSaveIsNeverPutInPlace) {
    Put(FHome + "Settings.ini", "colour=blue");
    const SavedState State = SaveNow();
    Put(FHome + "App.exe", "version 2");
    Put(FHome + "Settings.ini", "colour=red!");
    Put(FHome + "added.txt", "added by the run");
    Put(State.Folder + "home\\App.exe", "version X"); // same size as before

    const RestoreOutcome Restored = RestoreHomeFolder(State);
    EXPECT_FALSE(Restored.Restored);
    ASSERT_EQ(Restored.Problems.size(), 1u) << Lines(Restored.Problems);
    EXPECT_NE(Restored.Problems[0].find("home\\App.exe: the saved copy of " + FHome + "App.exe"),
              std::string::npos)
        << Restored.Problems[0];
    EXPECT_EQ(ContentOf(FHome + "App.exe"), "version 2");
    EXPECT_EQ(ContentOf(FHome + "Settings.ini"), "colour=red!");
    EXPECT_TRUE(Exists(FHome + "added.txt"));
    // Not even begun: the state is still a complete one, not a restore.
    const std::optional<SavedState> Found = FindSavedState(FHome);
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->Phase, SavedPhase::Saved);
}

// The run marks its saved state before it starts the new version; a later
// run finds it in that phase (and removes it rather than take it).
TEST_F(WayBackTrust, ARelaunchIsMarkedInTheJournal) {
    SavedState State = SaveNow();
    ASSERT_EQ(MarkRelaunched(State), ERROR_SUCCESS);
    EXPECT_EQ(State.Phase, SavedPhase::Relaunched);
    const std::optional<SavedState> Found = FindSavedState(FHome);
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->Phase, SavedPhase::Relaunched);
    EXPECT_EQ(Found->SavedAt, State.SavedAt);
    EXPECT_NE(Found->SavedAt, 0u);
}

// An undo cut off by a file held open, then days of work in the folder:
// finishing the undo puts back what was saved and removes what the run had
// added, but nothing made since, not even in a folder the run added.
TEST_F(WayBackTrust, FinishingAnUndoLaterRemovesNothingMadeSince) {
    const SavedState State = SaveNow();
    Put(FHome + "App.exe", "version 2");
    Put(FHome + "added by the run.txt", "run");
    fixture::MakeFolder(FHome + "plugins");
    Put(FHome + "plugins\\plugin.dll", "run");
    {
        const FileHandle Held(CreateFileA((FHome + "plugins\\plugin.dll").c_str(), GENERIC_READ, 0,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(Held);
        EXPECT_FALSE(RestoreHomeFolder(State).Restored);
    }
    // The user's later work, in the folder the run added too.
    Put(FHome + "written later.txt", "mine");
    Put(FHome + "plugins\\my own.dll", "mine");

    const std::optional<SavedState> Found = FindSavedState(FHome);
    ASSERT_TRUE(Found);
    ASSERT_EQ(Found->Phase, SavedPhase::Restoring);
    const RestoreOutcome Finished = RestoreHomeFolder(*Found);
    EXPECT_TRUE(Finished.Restored) << Lines(Finished.Problems);
    EXPECT_EQ(ContentOf(FHome + "App.exe"), "version 1");
    EXPECT_FALSE(Exists(FHome + "added by the run.txt"));
    EXPECT_FALSE(Exists(FHome + "plugins\\plugin.dll"));
    EXPECT_EQ(ContentOf(FHome + "written later.txt"), "mine");
    EXPECT_EQ(ContentOf(FHome + "plugins\\my own.dll"), "mine");
}

struct UnkeptCase {
    const char* Name;
    const char* Command; // run from Linux in the home folder
    const char* Problem; // part of the save's problem
};

class Unkept : public WayBackTrust, public testing::WithParamInterface<UnkeptCase> {};

// What one copy cannot keep as it is gives no way back at all, and says
// why; nothing is left behind.
TEST_P(Unkept, TheSaveFailsHonestly) {
    if (!UnderWine())
        GTEST_SKIP() << "made from Linux";
    ASSERT_EQ(RunUnixCommand("cd '" + UnixPath(FHome) + "' && " + GetParam().Command), 0);
    const SaveOutcome Saved = SaveHomeFolder(FHome, SaveOptions());
    EXPECT_FALSE(Saved.Saved);
    EXPECT_NE(Saved.Problem.find(GetParam().Problem), std::string::npos) << Saved.Problem;
    for (const std::string& Place : SavedStatePlaces(FHome))
        EXPECT_FALSE(Exists(Place)) << Place;
    // Nothing was followed or changed.
    EXPECT_EQ(ContentOf(FHome + "data\\notes.txt"), "the user's notes");
}

INSTANTIATE_TEST_SUITE_P(
    WayBack, Unkept,
    testing::Values(UnkeptCase{"FolderLink", "ln -s .. up", "up: it is a link"},
                    // A Unix link to a file shows no sign of a link under
                    // Wine (the system's listing reports a plain file), so
                    // the file link has no case here.
                    UnkeptCase{"CaseTwins", "echo a > data/Twin.txt && echo b > data/twin.txt",
                               "differ only in case"}),
    [](const testing::TestParamInfo<UnkeptCase>& Info) { return std::string(Info.param.Name); });

// An uninstall takes the way back of the folder with it, so that a new
// installation in the same folder never meets it.
TEST_F(WayBackTrust, DiscardingAllRemovesEveryPlace) {
    const SavedState State = SaveNow();
    std::vector<std::string> Left;
    DiscardAllSavedStates(FHome, Left);
    EXPECT_EQ(Lines(Left), "");
    EXPECT_FALSE(Exists(State.Folder));
    EXPECT_FALSE(FindSavedState(FHome));
}

} // namespace
