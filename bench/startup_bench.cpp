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
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text = path;
    return text.substr(0, text.find_last_of('\\') + 1);
}

PROCESS_INFORMATION Start(std::string CommandLine, const std::string& WorkingFolder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    CommandLine.push_back('\0');
    if (!CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        WorkingFolder.c_str(), &startup, &info))
        return PROCESS_INFORMATION{};
    CloseHandle(info.hThread);
    return info;
}

void End(PROCESS_INFORMATION& Info) {
    if (!Info.hProcess)
        return;
    TerminateProcess(Info.hProcess, 1);
    WaitForSingleObject(Info.hProcess, 10000);
    CloseHandle(Info.hProcess);
}

HWND StatusMemo(DWORD ProcessId) {
    for (HWND status = FindWindowExA(nullptr, nullptr, nullptr, "Self-Update Status"); status;
         status = FindWindowExA(nullptr, status, nullptr, "Self-Update Status")) {
        DWORD owner = 0;
        GetWindowThreadProcessId(status, &owner);
        if (owner == ProcessId)
            return FindWindowExA(status, nullptr, "TMemo", nullptr);
    }
    return nullptr;
}

bool HasFirstLine(HWND Memo) {
    char text[256] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(Memo, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_NORMAL, 5000, &copied))
        return false;
    return std::string(text, copied).find(kFirstLine) != std::string::npos;
}

double TovrinRun(const std::string& Home) {
    const double start = NowMs();
    PROCESS_INFORMATION tovrin = Start(
        "\"" + Folder() + "Tovrin.exe\" App.exe \"\xABRESTART\xBB\" \"" + Home + "\" " + kTitle,
        Home);
    if (!tovrin.hProcess)
        return -1;
    double seen = -1;
    while (NowMs() - start < 30000 && WaitForSingleObject(tovrin.hProcess, 0) == WAIT_TIMEOUT) {
        HWND memo = StatusMemo(tovrin.dwProcessId);
        if (memo && HasFirstLine(memo)) {
            seen = NowMs();
            break;
        }
        if (!memo)
            Sleep(1);
    }
    End(tovrin);
    return seen < 0 ? -1 : seen - start;
}

double BareRun(int Run) {
    const std::string name =
        "TovrinStartupBare" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(Run);
    HANDLE painted = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    const double start = NowMs();
    PROCESS_INFORMATION bare = Start("\"" + Folder() + "startup_bare.exe\" " + name, Folder());
    double seen = -1;
    if (bare.hProcess && WaitForSingleObject(painted, 30000) == WAIT_OBJECT_0)
        seen = NowMs();
    if (bare.hProcess) {
        WaitForSingleObject(bare.hProcess, 10000);
        End(bare);
    }
    CloseHandle(painted);
    return seen < 0 ? -1 : seen - start;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench RUNS HOME\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string home = argv[2];

    // The window Tovrin waits for, so each run stops after its first line.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TovrinStartupBenchApp";
    RegisterClassA(&windowClass);
    HWND app = CreateWindowA(windowClass.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                             nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!app)
        return 1;

    // One unmeasured start of each: the first start of a program under a
    // fresh server reads its files from disk.
    BareRun(-1);
    TovrinRun(home);

    std::vector<double> tovrin;
    std::vector<double> bare;
    for (int run = 0; run < runs; ++run) {
        const double b = BareRun(run);
        const double t = TovrinRun(home);
        if (b < 0 || t < 0) {
            std::fprintf(stderr, "startup_bench: run %d failed (bare %.1f, Tovrin %.1f)\n", run, b,
                         t);
            return 1;
        }
        bare.push_back(b);
        tovrin.push_back(t);
    }
    Report("bare program, start to first paint", bare, 1);
    Report("Tovrin.exe, start to the first log line", tovrin, 1);
    const double ratio = Median(tovrin) / Median(bare);
    std::printf("ratio Tovrin / bare: %.2f; target at most 1.3: %s\n", ratio,
                ratio <= 1.3 ? "met" : "MISSED");
    DestroyWindow(app);
    return 0;
}
