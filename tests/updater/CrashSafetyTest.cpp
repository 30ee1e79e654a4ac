// Tovrin.exe killed at random moments of hand-overs in every mode; one more
// «RESTART» run must then leave a whole executable of a version that mode
// may leave. TOVRIN_CRASH_KILLS sets the number of kills (the soak runs
// 1000); the figures are printed at the end.
#include "updater/RunFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

using namespace WinDriver;

namespace {

struct Mode {
    const char* Name;
    std::string PatchDir;           // relative to home when it is no keyword
    std::set<std::string> Versions; // what this mode may leave as App.exe
};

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
        WaitFor(
            [&] {
                return static_cast<int>(TopWindows({Title, "", 0, false}).size()) > 0;
            },
            5000);
    Seen = Now;
    for (HWND Window : TopWindows({Title, "", 0, false}))
        PostMessageA(Window, WM_CLOSE, 0, 0);
    WaitFor([&] { return TopWindows({Title, "", 0, false}).empty(); }, 5000);
}

} // namespace

TEST(CrashSafety, KilledHandOversNeverLoseTheExecutable) {
    const fixture::TempFolder Temp;
    const std::string& Home = Temp.Path();
    const std::string Title = "Crash Sample " + std::to_string(GetCurrentProcessId());
    WritePrivateProfileStringA("Sample", "Title", Title.c_str(), (Home + "Sample.ini").c_str());
    const std::string Sample = ReadFile(BesideProgram("SampleApp.exe"));
    ASSERT_NE(Sample, "<missing>");
    auto Version = [&](const std::string& V) { return Sample + "\nSAMPLE-VERSION:" + V + "\n"; };

    const Mode Modes[] = {
        {"restart", "\xABRESTART\xBB", {"1"}},
        {"patch with replacement", Home + "patches\\", {"1", "2"}},
        {"poked", "\xABPOKED\xBB", {"1", "3"}},
    };
    std::mt19937 Random(12345);
    std::uniform_int_distribution<int> Moment(0, 2600);
    std::map<std::string, int> Kills, Losses;
    int Seen = 0;
    const std::string TovrinExe = BesideProgram("Tovrin.exe");
    const std::string Exe = Home + "App.exe";

    for (int I = 0; I < KillCount(); ++I) {
        const Mode& Mode = Modes[I % 3];
        // A fresh start for each round. A relaunched copy that outlived the
        // last round would hold its executable and keep it from being reset.
        EndProcessesIn(Home);
        for (const char* Ext : {".exe", ".prv", ".ppk", ".pkd"})
            DeleteFileA((Home + "App" + Ext).c_str());
        WriteFile(Exe, Version("1"));
        ASSERT_EQ(ReadFile(Exe), Version("1")) << "round " << I << " could not start afresh";
        if (Mode.Versions.count("2")) {
            WriteFile(Home + "App.ppk", Version("2"));
            CreateDirectoryA(Mode.PatchDir.c_str(), nullptr);
        }
        if (Mode.Versions.count("3"))
            WriteFile(Home + "App.pkd", Version("3"));

        const std::string Args =
            Quote("App.exe") + " " + Quote(Mode.PatchDir) + " " + Quote(Home) + " " + Title;
        // The repair run waits for no window: a relaunch still on its way
        // must not keep it waiting.
        {
            Process Tovrin = Process::Start(TovrinExe, Args);
            DWORD Code = 0;
            if (!Tovrin.WaitForExit(static_cast<DWORD>(Moment(Random)), Code)) {
                Tovrin.Terminate();
                ++Kills[Mode.Name];
            }
        }
        // A relaunch may still be on its way after a late kill.
        WaitFor([] { return false; }, 300);
        CloseRelaunched(Title, Home, Seen);

        Process Repair =
            Process::Start(TovrinExe, Quote("App.exe") + " " + Quote("\xABRESTART\xBB") + " " +
                                          Quote(Home) + " No Window Has This Caption");
        DWORD Code = 99;
        ASSERT_TRUE(Repair.WaitForExit(60000, Code));
        CloseRelaunched(Title, Home, Seen);

        const std::string Left = ReadFile(Exe);
        bool Whole = false;
        for (const std::string& V : Mode.Versions)
            Whole = Whole || Left == Version(V);
        if (!Whole) {
            ++Losses[Mode.Name];
            std::string Found = Left == "<missing>" ? "missing" : "not a whole version";
            for (const char* V : {"1", "2", "3"})
                if (Left == Version(V))
                    Found = std::string("version ") + V + ", which this mode may not leave";
            ADD_FAILURE() << "round " << I << " (" << Mode.Name << "): App.exe is " << Found;
        }
    }

    int TotalKills = 0, TotalLosses = 0;
    for (const Mode& Mode : Modes) {
        std::printf("%-24s kills %4d  losses %d\n", Mode.Name, Kills[Mode.Name], Losses[Mode.Name]);
        TotalKills += Kills[Mode.Name];
        TotalLosses += Losses[Mode.Name];
    }
    std::printf("total: %d kills, %d losses\n", TotalKills, TotalLosses);
    EXPECT_EQ(TotalLosses, 0);

    EndProcessesIn(Home);
}
