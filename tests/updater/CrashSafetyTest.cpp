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
    const char* name;
    std::string patchDir;           // relative to home when it is no keyword
    std::set<std::string> versions; // what this mode may leave as App.exe
};

int KillCount() {
    const char* setting = std::getenv("TOVRIN_CRASH_KILLS");
    return setting ? std::atoi(setting) : 24;
}

int Relaunches(const std::string& Home) {
    const std::string starts = ReadFile(Home + "starts.log");
    int count = 0;
    for (size_t at = starts.find("args=\r\n"); at != std::string::npos;
         at = starts.find("args=\r\n", at + 1))
        ++count;
    return count;
}

// Closes the copies Tovrin relaunched; each start is recorded before its
// window opens, so a recorded one is waited for.
void CloseRelaunched(const std::string& Title, const std::string& Home, int& Seen) {
    const int now = Relaunches(Home);
    if (now > Seen)
        WaitFor(
            [&] {
                return static_cast<int>(TopWindows({Title, "", 0, false}).size()) > 0;
            },
            5000);
    Seen = now;
    for (HWND window : TopWindows({Title, "", 0, false}))
        PostMessageA(window, WM_CLOSE, 0, 0);
    WaitFor([&] { return TopWindows({Title, "", 0, false}).empty(); }, 5000);
}

} // namespace

TEST(CrashSafety, KilledHandOversNeverLoseTheExecutable) {
    const fixture::TempFolder temp;
    const std::string& home = temp.Path();
    const std::string title = "Crash Sample " + std::to_string(GetCurrentProcessId());
    WritePrivateProfileStringA("Sample", "Title", title.c_str(), (home + "Sample.ini").c_str());
    const std::string sample = ReadFile(BesideProgram("SampleApp.exe"));
    ASSERT_NE(sample, "<missing>");
    auto version = [&](const std::string& v) { return sample + "\nSAMPLE-VERSION:" + v + "\n"; };

    const Mode modes[] = {
        {"restart", "\xABRESTART\xBB", {"1"}},
        {"patch with replacement", home + "patches\\", {"1", "2"}},
        {"poked", "\xABPOKED\xBB", {"1", "3"}},
    };
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> moment(0, 2600);
    std::map<std::string, int> kills, losses;
    int seen = 0;
    const std::string tovrinExe = BesideProgram("Tovrin.exe");
    const std::string exe = home + "App.exe";

    for (int i = 0; i < KillCount(); ++i) {
        const Mode& mode = modes[i % 3];
        // A fresh start for each round. A relaunched copy that outlived the
        // last round would hold its executable and keep it from being reset.
        EndProcessesIn(home);
        for (const char* ext : {".exe", ".prv", ".ppk", ".pkd"})
            DeleteFileA((home + "App" + ext).c_str());
        WriteFile(exe, version("1"));
        ASSERT_EQ(ReadFile(exe), version("1")) << "round " << i << " could not start afresh";
        if (mode.versions.count("2")) {
            WriteFile(home + "App.ppk", version("2"));
            CreateDirectoryA(mode.patchDir.c_str(), nullptr);
        }
        if (mode.versions.count("3"))
            WriteFile(home + "App.pkd", version("3"));

        const std::string args =
            Quote("App.exe") + " " + Quote(mode.patchDir) + " " + Quote(home) + " " + title;
        // The repair run waits for no window: a relaunch still on its way
        // must not keep it waiting.
        {
            Process tovrin = Process::Start(tovrinExe, args);
            DWORD code = 0;
            if (!tovrin.WaitForExit(static_cast<DWORD>(moment(random)), code)) {
                tovrin.Terminate();
                ++kills[mode.name];
            }
        }
        // A relaunch may still be on its way after a late kill.
        WaitFor([] { return false; }, 300);
        CloseRelaunched(title, home, seen);

        Process repair =
            Process::Start(tovrinExe, Quote("App.exe") + " " + Quote("\xABRESTART\xBB") + " " +
                                          Quote(home) + " No Window Has This Caption");
        DWORD code = 99;
        ASSERT_TRUE(repair.WaitForExit(60000, code));
        CloseRelaunched(title, home, seen);

        const std::string left = ReadFile(exe);
        bool whole = false;
        for (const std::string& v : mode.versions)
            whole = whole || left == version(v);
        if (!whole) {
            ++losses[mode.name];
            std::string found = left == "<missing>" ? "missing" : "not a whole version";
            for (const char* v : {"1", "2", "3"})
                if (left == version(v))
                    found = std::string("version ") + v + ", which this mode may not leave";
            ADD_FAILURE() << "round " << i << " (" << mode.name << "): App.exe is " << found;
        }
    }

    int totalKills = 0, totalLosses = 0;
    for (const Mode& mode : modes) {
        std::printf("%-24s kills %4d  losses %d\n", mode.name, kills[mode.name], losses[mode.name]);
        totalKills += kills[mode.name];
        totalLosses += losses[mode.name];
    }
    std::printf("total: %d kills, %d losses\n", totalKills, totalLosses);
    EXPECT_EQ(totalLosses, 0);

    EndProcessesIn(home);
}
