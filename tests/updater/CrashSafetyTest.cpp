// Tovrin.exe killed at random moments of its runs in every mode: during the
// hand-over's moves, while it saves the home folder's state, and while it
// puts that state back after the user asked to undo a failed series. One
// more «RESTART» run must then leave every file of the home folder either as
// it was before the run or as the run left it (never lost, never half put
// back), and where the home folder is not as before, a complete saved state
// of it. TOVRIN_CRASH_KILLS sets the number of kills (the soak runs 1000);
// the figures are printed at the end.
#include "updater/RunFixture.h"
#include "wayback/SavedState.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace WinDriver;

namespace {

// The moment a kill is counted from.
enum class KillFrom {
    Start,        // Tovrin's start
    SavingBegins, // the saved state's folder appears
    UndoAnswered, // the user has pressed "Undo Update"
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
    return Setting ? std::atoi(Setting) : 24;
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
    if (Now > Seen)
        WaitFor([&] { return !TopWindows({Title, "", 0, false}).empty(); }, 5000);
    Seen = Now;
    for (HWND Window : TopWindows({Title, "", 0, false}))
        PostMessageA(Window, WM_CLOSE, 0, 0);
    WaitFor([&] { return TopWindows({Title, "", 0, false}).empty(); }, 5000);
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

// The paths whose content is neither Before's nor Left's; a missing file
// counts as a content of its own.
std::vector<std::string> MixedPaths(const Contents& Now, const Contents& Before,
                                    const Contents& Left) {
    std::map<std::string, bool> Paths;
    for (const Contents* Side : {&Now, &Before, &Left})
        for (const auto& Entry : *Side)
            Paths[Entry.first] = true;
    const auto ContentOf = [](const Contents& Side, const std::string& Path) {
        const auto Found = Side.find(Path);
        return Found == Side.end() ? std::string("<missing>") : Found->second;
    };
    std::vector<std::string> Mixed;
    for (const auto& Path : Paths) {
        const std::string Content = ContentOf(Now, Path.first);
        if (Content != ContentOf(Before, Path.first) && Content != ContentOf(Left, Path.first))
            Mixed.push_back(Path.first);
    }
    return Mixed;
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
        {"restart", true, "\xABRESTART\xBB", {}, KillFrom::Start},
        {"patch with replacement", false, "", Replacement, KillFrom::Start},
        {"poked", true, "\xABPOKED\xBB", Poked, KillFrom::Start},
        {"saving", false, "", Saving, KillFrom::SavingBegins},
        {"undo", false, "", Undo, KillFrom::UndoAnswered},
        // Nobody answers: the failed patch is undone, and an undo cut off
        // is finished, without a question.
        {"undo, very silent", false, "", Undo, KillFrom::Start, "/VERYSILENT"},
        {"patch, very silent", false, "", Replacement, KillFrom::Start, "/VERYSILENT"},
    };
    constexpr int kModeCount = sizeof Modes / sizeof Modes[0];
    std::mt19937 Random(12345);
    std::map<std::string, int> Kills, Losses, Mixed;
    // Each mode's first round is not killed: it gives the time from the
    // mode's moment to the end of what it watches, and so the kill range,
    // and what the run leaves.
    std::map<std::string, int> RangeMs;
    std::map<std::string, Contents> LeftBy;
    const std::string TovrinExe = BesideProgram("Tovrin.exe");

    for (int I = 0; I < KillCount() + kModeCount; ++I) {
        const Mode& Mode = Modes[I % kModeCount];
        const bool Calibrating = I < kModeCount;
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
        int Seen = 0;

        const std::string Options = *Mode.Options ? Mode.Options + std::string(" ") : "";
        const std::string Args = Options + Quote("App.exe") + " " +
                                 Quote(Mode.Keyword ? Mode.KeywordText : PatchDir) + " " +
                                 Quote(Home) + " " + Title;
        {
            Process Tovrin = Process::Start(TovrinExe, Args);
            bool Ready = true;
            if (Mode.From == KillFrom::SavingBegins)
                Ready = WaitFor([&] { return Exists(SavedFolder(Home)); }, 60000, 1);
            else if (Mode.From == KillFrom::UndoAnswered) {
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
                else
                    ASSERT_TRUE(Tovrin.WaitForExit(60000, Code));
                const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - From);
                // A little beyond, so the last moments are killed too.
                RangeMs[Mode.Name] = static_cast<int>(Took.count()) * 6 / 5 + 20;
                ASSERT_TRUE(Tovrin.WaitForExit(60000, Code));
            } else {
                std::uniform_int_distribution<int> Moment(0, RangeMs[Mode.Name]);
                if (!Tovrin.WaitForExit(static_cast<DWORD>(Moment(Random)), Code)) {
                    Tovrin.Terminate();
                    ++Kills[Mode.Name];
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
        // leaves it, the way back must be whole.
        bool Lost = false;
        if (Now != Before && Now != Left && !Mode.Keyword) {
            Lost = !Saved || Saved->Phase != SavedPhase::Saved ||
                   WithoutPatches(Snapshot(Saved->Folder + "home\\", "")) != WithoutPatches(Before);
        }
        if (Lost) {
            ++Losses[Mode.Name];
            std::string Changed;
            for (const std::string& Path : MixedPaths(Now, Before, Before))
                Changed += " " + Path;
            ADD_FAILURE() << (Saved ? "the saved state does not hold the home folder as before"
                                    : "the home folder changed and nothing of it was saved")
                          << "; changed:" << Changed;
        }
        const std::vector<std::string> Paths = MixedPaths(Now, Before, Left);
        if (!Paths.empty() || (Saved && Saved->Phase == SavedPhase::Restoring)) {
            ++Mixed[Mode.Name];
            std::string Names;
            for (const std::string& Path : Paths)
                Names += " " + Path;
            ADD_FAILURE() << "neither as before nor as the run left them:" << Names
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
    for (const Mode& Mode : Modes) {
        std::printf("%-24s kills %4d  losses %d  mixed %d  (kill range %d ms)\n", Mode.Name,
                    Kills[Mode.Name], Losses[Mode.Name], Mixed[Mode.Name], RangeMs[Mode.Name]);
        TotalKills += Kills[Mode.Name];
        TotalLosses += Losses[Mode.Name];
        TotalMixed += Mixed[Mode.Name];
    }
    std::printf("total: %d kills, %d losses, %d mixed\n", TotalKills, TotalLosses, TotalMixed);
    EXPECT_EQ(TotalLosses, 0);
    EXPECT_EQ(TotalMixed, 0);
}
