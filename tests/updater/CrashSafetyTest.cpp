// Tovrin.exe killed at random moments of its runs in every mode: during the
// hand-over's moves, while it saves the home folder's state, while it
// checks the saved copies and puts that state back after the user asked to
// undo a failed series, and once it has marked the saved state as its own
// and relaunched the new version. One more «RESTART» run must then leave
// every file of the home folder either as it was before the run or as the
// run left it (never lost, never half put back), where the home folder is
// not as before, a complete saved state of it, and no saved state of a run
// that relaunched. At least half of each mode's kills must land before the
// run ends and in the step the mode is for, or the test proves nothing:
// each mode's kill moments are spread over its range, one part of it each.
// TOVRIN_CRASH_KILLS sets the number of kills (the soak runs 1000); the
// figures are printed at the end.
#include "support/FileTree.h"
#include "updater/RunFixture.h"
#include "wayback/SavedState.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace WinDriver;

namespace {

// The moment a kill is counted from, and the step the kills are for.
enum class KillFrom {
    HandOverBegins, // the old version is gone: the moves up to the relaunch
    SavingBegins,   // the saved state's folder appears: the save
    UndoAnswered,   // the user has pressed "Undo Update": the copy check and the restore
    PatchFailed,    // a patch failed with nobody to ask: the undo that follows
    Relaunched, // the saved state is marked as the run's, the new version started: the start check
};

// What a round's home folder holds before Tovrin runs.
struct Delivery {
    bool Replacement = false;  // App.ppk, version 2
    bool PokedBuild = false;   // App.pkd, version 3
    bool Data = false;         // a data folder worth saving
    bool Patch = false;        // patches\01Patch1.exe, making version 2
    bool FailingPatch = false; // patches\02Patch2.exe, which stops half-way
};

struct Mode {
    const char* Name;
    bool Keyword; // «RESTART» or «POKED», else the patch folder
    const char* KeywordText;
    Delivery Delivered;
    KillFrom From;
    // Before the four arguments, for the run and the repair after it:
    // "/VERYSILENT" answers the questions by itself.
    const char* Options = "";
};

using Contents = std::map<std::string, std::string>;

int KillCount() {
    const char* Setting = std::getenv("TOVRIN_CRASH_KILLS");
    return Setting ? std::atoi(Setting) : 32;
}

int Relaunches(const std::string& Home) {
    const std::string Starts = ReadFile(Home + "starts.log");
    int Count = 0;
    for (size_t At = Starts.find("args=\r\n"); At != std::string::npos;
         At = Starts.find("args=\r\n", At + 1))
        ++Count;
    return Count;
}

// Closes the copies Tovrin relaunched; each start is recorded before its
// window opens, so a recorded one is waited for.
void CloseRelaunched(const std::string& Title, const std::string& Home, int& Seen) {
    const int Now = Relaunches(Home);
    CloseTitledWindows(Title, Now > Seen);
    Seen = Now;
}

// An environment setting for the processes this test starts, put back
// afterwards.
class EnvironmentSetting {
  public:
    EnvironmentSetting(const char* Name, const char* Value) : FName(Name) {
        char Old[64];
        const DWORD Length = GetEnvironmentVariableA(Name, Old, sizeof Old);
        FHad = Length > 0 && Length < sizeof Old;
        if (FHad)
            FOld = Old;
        SetEnvironmentVariableA(Name, Value);
    }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;
    ~EnvironmentSetting() { SetEnvironmentVariableA(FName, FHad ? FOld.c_str() : nullptr); }

  private:
    const char* FName;
    bool FHad = false;
    std::string FOld;
};

// Presses the button Caption on a question ("Undo Update" on the failed
// patch's). False when the question has no such button.
bool Press(HWND Question, const std::string& Caption) {
    for (const ControlInfo& Info : Controls(Question)) {
        std::string Plain = Info.Text;
        Plain.erase(std::remove(Plain.begin(), Plain.end(), '&'), Plain.end());
        if (Plain == Caption && Info.ClassName.find("utton") != std::string::npos) {
            PostClick(Info.Window);
            return true;
        }
    }
    return false;
}

// What a failed series leaves while its question is open: Now, where the
// patch folder may hold the patches or be gone, as each patch is kept with
// the saved state once it has run.
Contents WithoutPatches(const Contents& Now) {
    Contents Left;
    for (const auto& Entry : Now)
        if (Entry.first.rfind("patches\\", 0) != 0)
            Left.insert(Entry);
    return Left;
}

// The contents as the shared rule of mixed files reads them.
fixture::Tree AsTree(const Contents& Files) {
    fixture::Tree Found;
    for (const auto& [Rel, Content] : Files) {
        fixture::Look& Seen = Found[Rel];
        Seen.Folder = !Rel.empty() && Rel.back() == '\\';
        Seen.Content = Content;
    }
    return Found;
}

// How long Tovrin's record is now; 0 when there is none.
std::uint64_t RecordSize() {
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(Wide(DefaultRecordFolder() + "Tovrin.log").c_str(),
                              GetFileExInfoStandard, &Data))
        return 0;
    return (static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
}

// What the process Id wrote to Tovrin's record from Offset on, its entries
// one after the other. The record moved aside at its size limit in between
// is read on from Offset, then the new one from its start.
std::string RecordOf(DWORD Id, std::uint64_t Offset) {
    const std::string Folder = DefaultRecordFolder();
    auto From = [](const std::string& Path, std::uint64_t At) {
        const FileHandle File(CreateFileW(Wide(Path).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        std::string Text;
        LARGE_INTEGER Move;
        Move.QuadPart = static_cast<LONGLONG>(At);
        if (!File || !SetFilePointerEx(File.Get(), Move, nullptr, FILE_BEGIN))
            return Text;
        char Piece[65536];
        DWORD Read = 0;
        while (::ReadFile(File.Get(), Piece, sizeof Piece, &Read, nullptr) && Read > 0)
            Text.append(Piece, Read);
        return Text;
    };
    const std::string Text = RecordSize() >= Offset ? From(Folder + "Tovrin.log", Offset)
                                                    : From(Folder + "Tovrin.old.log", Offset) +
                                                          From(Folder + "Tovrin.log", 0);
    const std::string Tag = "[" + std::to_string(Id) + "] ";
    std::string Entries;
    for (std::size_t At = Text.find(Tag); At != std::string::npos; At = Text.find(Tag, At)) {
        At += Tag.size();
        Entries += Text.substr(At, Text.find("\r\n", At) - At) + "\n";
    }
    return Entries;
}

bool Has(const std::string& Record, const char* Text) {
    return Record.find(Text) != std::string::npos;
}

// Whether the record a killed run left shows the kill in the step its mode
// is for. Status lines reach the record once they end, so a step under way
// shows as the lines before it without the step's own.
bool KilledInStep(KillFrom From, const std::string& Record) {
    if (Has(Record, "Run ended"))
        return false;
    switch (From) {
    case KillFrom::HandOverBegins:
        return !Has(Record, "Launching new version...");
    case KillFrom::SavingBegins:
        return !Has(Record, "Saving the current version...Done.") &&
               !Has(Record, "Saving the current version...Failed.");
    case KillFrom::UndoAnswered:
    case KillFrom::PatchFailed:
        return !Has(Record, "Undoing the update...Done.") &&
               !Has(Record, "Undoing the update...Failed.");
    case KillFrom::Relaunched:
        return true;
    }
    return false;
}

// The record's line that shows the step a mode's kills are for has ended,
// so that its range ends there; none where the run's end ends it (or, for
// the save, its journal).
const char* StepEndLine(KillFrom From) {
    switch (From) {
    case KillFrom::HandOverBegins:
        return "Launching new version...";
    case KillFrom::UndoAnswered:
    case KillFrom::PatchFailed:
        return "Undoing the update...";
    default:
        return nullptr;
    }
}

// The record's line that shows the moment a kill is counted from has come.
const char* MomentLine(KillFrom From) {
    switch (From) {
    case KillFrom::HandOverBegins:
        return "Waiting for running version to close...Done.";
    case KillFrom::PatchFailed:
        return "Executing patch 02Patch2...";
    case KillFrom::Relaunched:
        return "Launching new version...";
    default:
        return nullptr;
    }
}

} // namespace

TEST(CrashSafety, KilledRunsNeverLoseOrMixTheHomeFolder) {
    const fixture::TempFolder Temp;
    const std::string Title = "Crash Sample " + std::to_string(GetCurrentProcessId());
    const std::string Sample = ReadFile(BesideProgram("SampleApp.exe"));
    ASSERT_NE(Sample, "<missing>");
    auto Version = [&](const std::string& V) { return Sample + "\nSAMPLE-VERSION:" + V + "\n"; };
    // The hand-over's pause changes no file; the kills land where files change.
    const EnvironmentSetting Pause("TOVRIN_HAND_OVER_PAUSE_MS", "100");

    Delivery Replacement, Poked, Saving, Undo;
    Replacement.Replacement = true;
    Poked.PokedBuild = true;
    Saving.Data = Saving.Patch = true;
    Undo.Data = Undo.Patch = Undo.FailingPatch = true;
    const Mode Modes[] = {
        {"restart", true, "\xABRESTART\xBB", {}, KillFrom::HandOverBegins},
        {"patch with replacement", false, "", Replacement, KillFrom::HandOverBegins},
        {"poked", true, "\xABPOKED\xBB", Poked, KillFrom::HandOverBegins},
        {"saving", false, "", Saving, KillFrom::SavingBegins},
        {"undo", false, "", Undo, KillFrom::UndoAnswered},
        {"relaunch", false, "", Saving, KillFrom::Relaunched},
        // Nobody answers: the failed patch is undone, and an undo cut off
        // is finished, without a question.
        {"undo, very silent", false, "", Undo, KillFrom::PatchFailed, "/VERYSILENT"},
        {"patch, very silent", false, "", Replacement, KillFrom::HandOverBegins, "/VERYSILENT"},
    };
    constexpr int kModeCount = sizeof Modes / sizeof Modes[0];
    std::mt19937 Random(12345);
    std::map<std::string, int> Kills, InStep, Restoring, Losses, Mixed;
    // A mode's kill rounds, each killing in its own part of the mode's range.
    auto KillRounds = [](int ModeIndex) {
        return KillCount() > ModeIndex ? (KillCount() - ModeIndex + kModeCount - 1) / kModeCount
                                       : 0;
    };
    // The first two rounds of each mode are not killed: they give the time
    // from the mode's moment to the end of what it watches, and so the kill
    // range (the shorter of the two: a first run is slower), and what the
    // run leaves.
    constexpr int kCalibrations = 2 * kModeCount;
    std::map<std::string, int> RangeMs;
    std::map<std::string, Contents> LeftBy;
    const std::string TovrinExe = BesideProgram("Tovrin.exe");

    for (int I = 0; I < KillCount() + kCalibrations; ++I) {
        const Mode& Mode = Modes[I % kModeCount];
        const bool Calibrating = I < kCalibrations;
        SCOPED_TRACE(std::string("round ") + std::to_string(I) + " (" + Mode.Name + ")");
        // A fresh home folder for each round. A relaunched copy that outlived
        // the last round would hold its executable.
        EndProcessesIn(Temp.Path());
        const std::string Home = Temp.Path() + "round" + std::to_string(I) + "\\";
        fixture::MakeFolder(Home);
        WritePrivateProfileStringA("Sample", "Title", Title.c_str(), (Home + "Sample.ini").c_str());
        WriteFile(Home + "App.exe", Version("1"));
        const Delivery& D = Mode.Delivered;
        if (D.Replacement)
            WriteFile(Home + "App.ppk", Version("2"));
        if (D.PokedBuild)
            WriteFile(Home + "App.pkd", Version("3"));
        if (D.Data) {
            fixture::MakeFolder(Home + "Data");
            for (int F = 0; F < 120; ++F)
                WriteFile(Home + "Data\\record" + std::to_string(F) + ".dat",
                          std::string(16384, static_cast<char>('a' + F % 26)));
            WriteFile(Home + "Data\\large.bin", std::string(6 << 20, 'L'));
        }
        const std::string PatchDir = Home + "patches\\";
        CreateDirectoryA(PatchDir.c_str(), nullptr);
        if (D.Patch)
            WriteFile(PatchDir + "01Patch1.exe", Version("2"));
        if (D.FailingPatch)
            WriteFile(PatchDir + "02Patch2.exe", Version("2-failing"));
        const Contents Before = Snapshot(Home, "starts.log");
        const fixture::Tree BeforeTree = AsTree(Before);
        int Seen = 0;

        const std::string Options = *Mode.Options ? Mode.Options + std::string(" ") : "";
        const std::string Args = Options + Quote("App.exe") + " " +
                                 Quote(Mode.Keyword ? Mode.KeywordText : PatchDir) + " " +
                                 Quote(Home) + " " + Title;
        const std::uint64_t RecordStart = RecordSize();
        std::string KilledRecord; // what a run that was killed left in the record
        bool Killed = false;
        {
            Process Tovrin = Process::Start(TovrinExe, Args);
            const auto Recorded = [&](const char* Line) {
                return Has(RecordOf(Tovrin.Id(), RecordStart), Line);
            };
            bool Ready = true;
            if (Mode.From == KillFrom::SavingBegins)
                Ready = WaitFor([&] { return Exists(SavedFolder(Home)); }, 60000, 1);
            else if (const char* Line = MomentLine(Mode.From)) {
                WaitFor([&] { return Recorded(Line) || !Tovrin.Running(); }, 60000, 1);
                Ready = Recorded(Line);
            } else if (Mode.From == KillFrom::UndoAnswered) {
                const HWND Question =
                    WaitForWindow({"Tamsel Self-Updater - Confirm", "", Tovrin.Id(), true}, 60000);
                if (Question && Calibrating)
                    LeftBy[Mode.Name] = WithoutPatches(Snapshot(Home, "starts.log"));
                Ready = Question && Press(Question, "Undo Update");
            }
            if (!Ready) {
                ADD_FAILURE() << "the moment to kill from never came";
                Tovrin.Terminate();
                continue;
            }
            const auto From = std::chrono::steady_clock::now();
            DWORD Code = 0;
            if (Calibrating) {
                if (Mode.From == KillFrom::SavingBegins)
                    WaitFor([&] { return Exists(SavedFolder(Home) + "\\journal"); }, 60000, 1);
                else if (const char* End = StepEndLine(Mode.From))
                    WaitFor([&] { return Recorded(End) || !Tovrin.Running(); }, 60000, 1);
                else
                    ASSERT_TRUE(Tovrin.WaitForExit(60000, Code));
                const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - From);
                // A little beyond, so the last moments are killed too.
                const int Range = static_cast<int>(Took.count()) * 6 / 5 + 20;
                if (I < kModeCount || Range < RangeMs[Mode.Name])
                    RangeMs[Mode.Name] = Range;
                ASSERT_TRUE(Tovrin.WaitForExit(60000, Code));
            } else {
                const int Part = (I - kCalibrations) / kModeCount;
                const double PartMs =
                    static_cast<double>(RangeMs[Mode.Name]) / KillRounds(I % kModeCount);
                std::uniform_real_distribution<double> Within(0.0, 1.0);
                const auto Moment = static_cast<DWORD>((Part + Within(Random)) * PartMs);
                if (!Tovrin.WaitForExit(Moment, Code)) {
                    Tovrin.Terminate();
                    Tovrin.WaitForExit(10000, Code);
                    Killed = true;
                    ++Kills[Mode.Name];
                    KilledRecord = RecordOf(Tovrin.Id(), RecordStart);
                    if (KilledInStep(Mode.From, KilledRecord))
                        ++InStep[Mode.Name];
                    const std::optional<SavedState> Cut = FindSavedState(Home);
                    if (Cut && Cut->Phase == SavedPhase::Restoring)
                        ++Restoring[Mode.Name];
                } else {
                    // A run that ended before its kill was quicker than
                    // the range: the later parts shrink to its length, as
                    // the machine's load makes the runs vary.
                    const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - From);
                    RangeMs[Mode.Name] =
                        std::min(RangeMs[Mode.Name], static_cast<int>(Took.count()) * 6 / 5 + 20);
                }
            }
        }
        // A relaunch may be on its way after a late kill; its start is
        // recorded before its window shows.
        CloseRelaunched(Title, Home, Seen);
        if (Calibrating && Mode.From != KillFrom::UndoAnswered)
            LeftBy[Mode.Name] = Snapshot(Home, "starts.log");

        const std::optional<SavedState> Found = FindSavedState(Home);
        const bool UndoUnderWay = Found && Found->Phase == SavedPhase::Restoring;
        Process Repair =
            Process::Start(TovrinExe, Options + Quote("App.exe") + " " + Quote("\xABRESTART\xBB") +
                                          " " + Quote(Home) + " No Window Has This Caption");
        // An undo that the kill cut off is finished: the user is asked first,
        // unless nobody attends.
        HWND Finish = nullptr;
        WaitFor(
            [&] {
                Finish = FindTopWindow({"Tamsel Self-Updater - Confirm", "", Repair.Id(), true});
                return Finish || !Repair.Running();
            },
            60000, 1);
        EXPECT_EQ(Finish != nullptr, UndoUnderWay && Options.empty())
            << "the question to finish an undo comes when, and only when, one is under way "
               "and someone attends";
        if (Finish) {
            EXPECT_TRUE(Press(Finish, "Finish Undo"));
        }
        DWORD Code = 99;
        if (!Repair.WaitForExit(60000, Code)) {
            // What the repair shows while it does not end, and its status.
            std::string Shown;
            for (HWND Window : WindowsOfProcess(Repair.Id())) {
                Shown += "\n[" + CaptionOf(Window) + "]";
                for (const ControlInfo& Control : Controls(Window))
                    Shown += " <" + Control.Text + ">";
            }
            FAIL() << "the repair run did not end; its windows:" << Shown;
        }
        CloseRelaunched(Title, Home, Seen);

        const Contents Now = Snapshot(Home, "starts.log");
        if (Calibrating && Mode.From == KillFrom::UndoAnswered) {
            EXPECT_EQ(Now, Before) << "the undo did not put the home folder back";
        }
        const std::optional<SavedState> Saved = FindSavedState(Home);
        const Contents& Left = LeftBy[Mode.Name];
        // Where the home folder is neither as before nor as the whole run
        // leaves it, the way back must be whole: the home folder as before,
        // in «POKED» mode its executable; a «RESTART» keeps nothing.
        bool Lost = false;
        if (Now != Before && Now != Left) {
            const bool Restart = Mode.Keyword && Mode.KeywordText[1] == 'R';
            const Contents WayBack =
                Mode.Keyword ? Contents{{"App.exe", Before.at("App.exe")}} : WithoutPatches(Before);
            Lost = Restart || !Saved || Saved->Phase != SavedPhase::Saved ||
                   WithoutPatches(Snapshot(Saved->Folder + "home\\", "")) != WayBack;
        }
        // A run that relaunched its new version has marked its saved state
        // as its own: the next run removes it, so an undo weeks later never
        // takes this update back along with its own.
        if (Killed && Has(KilledRecord, "Launching new version...")) {
            EXPECT_FALSE(Saved) << "the saved state of a run that relaunched outlived the next run";
        }
        if (Lost) {
            ++Losses[Mode.Name];
            const std::string Changed = fixture::MixedFiles({&BeforeTree}, AsTree(Now));
            ADD_FAILURE() << (Saved ? "the saved state does not hold the home folder as before"
                                    : "the home folder changed and nothing of it was saved")
                          << "; changed:\n"
                          << Changed;
        }
        // Until an undo that nobody asked for begins, the home folder is as
        // the failed patch left it: as the attended undo's question finds it.
        const Contents* AtFailure = nullptr;
        for (const auto& Attended : Modes)
            if (Mode.From == KillFrom::PatchFailed && Attended.From == KillFrom::UndoAnswered)
                AtFailure = &LeftBy[Attended.Name];
        std::vector<fixture::Tree> States = {BeforeTree, AsTree(Left)};
        if (AtFailure)
            States.push_back(AsTree(*AtFailure));
        std::vector<const fixture::Tree*> Allowed;
        for (const fixture::Tree& State : States)
            Allowed.push_back(&State);
        const std::string Names = fixture::MixedFiles(Allowed, AsTree(Now));
        if (!Names.empty() || (Saved && Saved->Phase == SavedPhase::Restoring)) {
            ++Mixed[Mode.Name];
            ADD_FAILURE() << "neither as before nor as the run left them:\n"
                          << Names
                          << (Saved && Saved->Phase == SavedPhase::Restoring
                                  ? " (a restore left unfinished)"
                                  : "");
        }
        EndProcessesIn(Temp.Path());
        if (Saved)
            DiscardSavedState(*Saved);
        fixture::RemoveAll(Home);
    }

    int TotalKills = 0, TotalLosses = 0, TotalMixed = 0;
    for (int Index = 0; Index < kModeCount; ++Index) {
        const Mode& Mode = Modes[Index];
        const int Rounds = KillRounds(Index);
        std::printf("%-24s rounds %4d  kills %4d  in its step %4d", Mode.Name, Rounds,
                    Kills[Mode.Name], InStep[Mode.Name]);
        if (Mode.From == KillFrom::UndoAnswered || Mode.From == KillFrom::PatchFailed)
            std::printf(" (%d with the removals fixed)", Restoring[Mode.Name]);
        std::printf("  losses %d  mixed %d  (kill range %d ms)\n", Losses[Mode.Name],
                    Mixed[Mode.Name], RangeMs[Mode.Name]);
        // A run that always ended before the kill, or was killed before or
        // after the step its mode is for, would pass the checks above
        // unseen. The last part of each range lies past the step on
        // purpose, and the runs' times vary, so half is the bar.
        EXPECT_GE(InStep[Mode.Name] * 2, Rounds)
            << Mode.Name << ": at least half of the kills must land before the run ends, in "
            << "the step the mode is for";
        TotalKills += Kills[Mode.Name];
        TotalLosses += Losses[Mode.Name];
        TotalMixed += Mixed[Mode.Name];
    }
    std::printf("total: %d kills, %d losses, %d mixed\n", TotalKills, TotalLosses, TotalMixed);
    EXPECT_EQ(TotalLosses, 0);
    EXPECT_EQ(TotalMixed, 0);
}
