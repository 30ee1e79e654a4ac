// Start-up of Tovrin.exe against a bare Win32 program, under the same Wine
// in one run (bench/startup_bench.sh runs it):
//
//   startup_bench RUNS HOME
//
// Tovrin: from just before CreateProcess to the moment its status window's
// log first holds a line ("Waiting for running version to close..."). The
// log is read with WM_GETTEXT, which Tovrin answers when it handles its
// messages, as it does right after writing a line. The run waits for a
// window this program keeps open, so it stops there; it is then ended.
// HOME is a folder holding App.exe.
//
// Baseline: startup_bare.exe, from just before CreateProcess to its first
// paint, which it signals through a named event.
//
// Runs alternate between the two; prints medians, the distributions and the
// ratio against the target of at most 1.3.
#include "BenchProcess.h"
#include "BenchTiming.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kTitle[] = "Tovrin Startup Bench App";
const char kFirstLine[] = "Waiting for running version to close...";

std::string Folder() {
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    std::string Text = Path;
    return Text.substr(0, Text.find_last_of('\\') + 1);
}

HWND StatusMemo(DWORD ProcessId) {
    for (HWND Status = FindWindowExA(nullptr, nullptr, nullptr, "Self-Update Status"); Status;
         Status = FindWindowExA(nullptr, Status, nullptr, "Self-Update Status")) {
        DWORD Owner = 0;
        GetWindowThreadProcessId(Status, &Owner);
        if (Owner == ProcessId)
            return FindWindowExA(Status, nullptr, "TMemo", nullptr);
    }
    return nullptr;
}

bool HasFirstLine(HWND Memo) {
    char Text[256] = {};
    DWORD_PTR Copied = 0;
    if (!SendMessageTimeoutA(Memo, WM_GETTEXT, sizeof Text, reinterpret_cast<LPARAM>(Text),
                             SMTO_NORMAL, 5000, &Copied))
        return false;
    return std::string(Text, Copied).find(kFirstLine) != std::string::npos;
}

double TovrinRun(const std::string& Home) {
    const double StartedAt = NowMs();
    StartedProgram Tovrin = StartProgram(
        "\"" + Folder() + "Tovrin.exe\" App.exe \"\xABRESTART\xBB\" \"" + Home + "\" " + kTitle,
        Home);
    if (!Tovrin.Process)
        return -1;
    double Seen = -1;
    while (NowMs() - StartedAt < 30000 &&
           WaitForSingleObject(Tovrin.Process.Get(), 0) == WAIT_TIMEOUT) {
        HWND Memo = StatusMemo(Tovrin.Id);
        if (Memo && HasFirstLine(Memo)) {
            Seen = NowMs();
            break;
        }
        if (!Memo)
            Sleep(1);
    }
    EndProgram(Tovrin, 10000);
    return Seen < 0 ? -1 : Seen - StartedAt;
}

double BareRun(int Run) {
    const std::string Name =
        "TovrinStartupBare" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(Run);
    const KernelObject Painted(CreateEventA(nullptr, TRUE, FALSE, Name.c_str()));
    const double StartedAt = NowMs();
    StartedProgram Bare = StartProgram("\"" + Folder() + "startup_bare.exe\" " + Name, Folder());
    double Seen = -1;
    if (Bare.Process && WaitForSingleObject(Painted.Get(), 30000) == WAIT_OBJECT_0)
        Seen = NowMs();
    if (Bare.Process) {
        // It ends itself once it has painted.
        WaitForSingleObject(Bare.Process.Get(), 10000);
        EndProgram(Bare, 10000);
    }
    return Seen < 0 ? -1 : Seen - StartedAt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench RUNS HOME\n");
        return 2;
    }
    const int Runs = std::atoi(argv[1]);
    const std::string Home = argv[2];

    // The window Tovrin waits for, so each run stops after its first line.
    WNDCLASSA WindowClass{};
    WindowClass.lpfnWndProc = DefWindowProcA;
    WindowClass.hInstance = GetModuleHandleA(nullptr);
    WindowClass.lpszClassName = "TovrinStartupBenchApp";
    RegisterClassA(&WindowClass);
    HWND App = CreateWindowA(WindowClass.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                             nullptr, nullptr, WindowClass.hInstance, nullptr);
    if (!App)
        return 1;

    // One unmeasured start of each: the first start of a program under a
    // fresh server reads its files from disk.
    BareRun(-1);
    TovrinRun(Home);

    std::vector<double> Tovrin;
    std::vector<double> Bare;
    for (int Run = 0; Run < Runs; ++Run) {
        const double B = BareRun(Run);
        const double T = TovrinRun(Home);
        if (B < 0 || T < 0) {
            std::fprintf(stderr, "startup_bench: run %d failed (bare %.1f, Tovrin %.1f)\n", Run, B,
                         T);
            return 1;
        }
        Bare.push_back(B);
        Tovrin.push_back(T);
    }
    Report("bare program, start to first paint", Bare, 1);
    Report("Tovrin.exe, start to the first log line", Tovrin, 1);
    const double Ratio = Median(Tovrin) / Median(Bare);
    std::printf("ratio Tovrin / bare: %.2f; target at most 1.3: %s\n", Ratio,
                Ratio <= 1.3 ? "met" : "MISSED");
    DestroyWindow(App);
    return 0;
}
