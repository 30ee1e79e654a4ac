// The calling application's side of bench/handover_bench.sh, and the
// driver of its delay runs.
//
//   handover_bench hold SECONDS
//     Keeps a window titled "Tovrin Bench App" open while Tovrin.exe waits
//     for it: prints "ready" once the window is there, "measure" once the
//     log says Tovrin is waiting, "measured" SECONDS later (the script reads
//     the CPU times at those moments), then closes the window and ends.
//
//   handover_bench delays RUNS HOME
//     Hand-overs of a restart run on HOME (a folder holding App.exe), RUNS
//     times for each way the application's window can end: the application
//     closes it and ends, as callers do; or it only destroys the window and
//     runs on. Each time it prints the delay from the window's end (stamped
//     by the application right after DestroyWindow returned) to the moment
//     Tovrin moves App.exe aside, which is its next step after writing
//     "Done." and the next log line (checked in the log afterwards; under
//     Wine each log line costs its edit control 30 to 45 ms, measured
//     with timestamps in Tovrin). The move is seen through a
//     change notification on HOME, not by asking Tovrin anything, so the
//     wait is not woken by the measurement; the baseline is the same
//     notification's delay for a rename made here.
//
//   handover_bench app TITLE STAMP_FILE [stay]
//     The application of one delay run.
#include "BenchTiming.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kHoldTitle[] = "Tovrin Bench App";
const char kWaiting[] = "Waiting for running version to close...";
const char kDone[] = "Waiting for running version to close...Done.";

void Pump(DWORD Milliseconds) {
    const DWORD end = GetTickCount() + Milliseconds;
    for (DWORD now = GetTickCount(); static_cast<LONG>(end - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
}

HWND StatusMemo(DWORD ProcessId) {
    for (HWND status = FindWindowExA(nullptr, nullptr, nullptr, "Self-Update Status"); status;
         status = FindWindowExA(nullptr, status, nullptr, "Self-Update Status")) {
        DWORD owner = 0;
        GetWindowThreadProcessId(status, &owner);
        if (ProcessId == 0 || owner == ProcessId)
            return FindWindowExA(status, nullptr, "TMemo", nullptr);
    }
    return nullptr;
}

std::string TextOf(HWND Window) {
    char text[4096] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(Window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    return std::string(text, copied);
}

bool WaitForLog(DWORD ProcessId, const char* Text, DWORD TimeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < TimeoutMs) {
        if (HWND memo = StatusMemo(ProcessId); memo && TextOf(memo).find(Text) != std::string::npos)
            return true;
        Pump(5);
    }
    return false;
}

HWND MakeWindow(const std::string& Title, WNDPROC Procedure) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TovrinBenchApp";
    RegisterClassA(&windowClass);
    return CreateWindowA("TovrinBenchApp", Title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                         200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
}

int Hold(DWORD Seconds) {
    HWND app = MakeWindow(kHoldTitle, DefWindowProcA);
    if (!app) {
        std::fprintf(stderr, "handover_bench: no window\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (!WaitForLog(0, "close...", 60000)) {
        std::fprintf(stderr, "handover_bench: Tovrin is not waiting\n");
        return 1;
    }
    std::printf("measure\n");
    std::fflush(stdout);
    Pump(Seconds * 1000);
    std::printf("measured\n");
    std::fflush(stdout);
    HWND memo = StatusMemo(0);
    if (!memo || TextOf(memo).find(kDone) != std::string::npos) {
        std::fprintf(stderr, "handover_bench: Tovrin stopped waiting early\n");
        return 1;
    }
    DestroyWindow(app);
    return 0;
}

// The application of one delay run: stamps the window's end, then ends or
// runs on until it is ended.
std::string gStampFile;
bool gStay = false;

LRESULT CALLBACK AppProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message != WM_CLOSE)
        return DefWindowProcA(Window, Message, WParam, LParam);
    DestroyWindow(Window);
    const double ended = NowMs();
    if (FILE* stamp = std::fopen(gStampFile.c_str(), "w")) {
        std::fprintf(stamp, "%.4f\n", ended);
        std::fclose(stamp);
    }
    if (gStay)
        Sleep(INFINITE);
    PostQuitMessage(0);
    return 0;
}

int App(const std::string& Title, const std::string& StampFile, bool Stay) {
    gStampFile = StampFile;
    gStay = Stay;
    if (!MakeWindow(Title, AppProc))
        return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}

std::string OwnPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string Folder(const std::string& Path) {
    return Path.substr(0, Path.find_last_of('\\') + 1);
}

PROCESS_INFORMATION Start(std::string CommandLine, const std::string& Folder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    CommandLine.push_back('\0');
    if (!CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        Folder.c_str(), &startup, &info))
        info = PROCESS_INFORMATION{};
    if (info.hThread)
        CloseHandle(info.hThread);
    return info;
}

void End(PROCESS_INFORMATION& Info) {
    if (!Info.hProcess)
        return;
    if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(Info.hProcess, 1);
    WaitForSingleObject(Info.hProcess, 5000);
    CloseHandle(Info.hProcess);
    Info.hProcess = nullptr;
}

// Moments seen while waiting for a change (negative: not seen).
struct Seen {
    double Changed = -1;
    double ProgramEnded = -1;
};

// Waits for the next change of a file name that Change watches, noting
// when Program (when given) ends meanwhile. Only Tovrin renames files in
// its home folder, and its executable is back under its own name within
// microseconds, so the change itself is the sign, not the names seen later.
Seen WaitForChange(HANDLE Change, HANDLE Program, DWORD TimeoutMs) {
    Seen seen;
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= TimeoutMs)
            return seen;
        const HANDLE handles[] = {Change, Program};
        const DWORD count = Program && seen.ProgramEnded < 0 ? 2 : 1;
        const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, TimeoutMs - spent);
        if (woke == WAIT_OBJECT_0) {
            seen.Changed = NowMs();
            return seen;
        }
        if (woke != WAIT_OBJECT_0 + 1)
            return seen;
        seen.ProgramEnded = NowMs();
    }
}

struct Delay {
    double ToDone = -1;       // the window's end to Tovrin's next step
    double ToProgramEnd = -1; // the window's end to its program's end, as seen here
};

// One hand-over; negative delays on failure.
Delay OneHandOver(const std::string& Home, int Run, bool Stay) {
    const std::string title = "Tovrin Delay App " + std::to_string(Run);
    const std::string stampFile = Home + "..\\tovrin-bench-stamp.txt";
    DeleteFileA(stampFile.c_str());
    PROCESS_INFORMATION app = Start("\"" + OwnPath() + "\" app \"" + title + "\" \"" + stampFile +
                                        "\"" + (Stay ? " stay" : ""),
                                    Home);
    HWND window = nullptr;
    for (DWORD start = GetTickCount(); !window && GetTickCount() - start < 20000; Pump(5))
        window = FindWindowA(nullptr, title.c_str());
    PROCESS_INFORMATION tovrin =
        Start("\"" + Folder(OwnPath()) + "Tovrin.exe\" App.exe \"\xABRESTART\xBB\" \"" + Home +
                  "\" " + title,
              Home);
    Delay delay;
    HANDLE change = INVALID_HANDLE_VALUE;
    if (window && tovrin.hProcess && WaitForLog(tovrin.dwProcessId, kWaiting, 30000)) {
        // Tovrin settles into its wait; nothing here wakes it from now on.
        Pump(300);
        change = FindFirstChangeNotificationA(Home.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    }
    if (change == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "handover_bench: run %d did not start (window %d, Tovrin %d)\n", Run,
                     window != nullptr, tovrin.hProcess != nullptr);
    } else {
        PostMessageA(window, WM_CLOSE, 0, 0);
        const Seen seen = WaitForChange(change, app.hProcess, 10000);
        const double moved = seen.Changed;
        double ended = -1;
        if (FILE* stamp = std::fopen(stampFile.c_str(), "r")) {
            if (std::fscanf(stamp, "%lf", &ended) != 1)
                ended = -1;
            std::fclose(stamp);
        }
        HWND memo = StatusMemo(tovrin.dwProcessId);
        const bool done = memo && TextOf(memo).find(kDone) != std::string::npos;
        if (moved > 0 && ended > 0 && done) {
            delay.ToDone = moved - ended;
            if (seen.ProgramEnded > 0)
                delay.ToProgramEnd = seen.ProgramEnded - ended;
        } else
            std::fprintf(stderr, "handover_bench: run %d failed (moved %d, stamped %d, done %d)\n",
                         Run, moved > 0, ended > 0, done);
    }
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    if (tovrin.hProcess && WaitForSingleObject(tovrin.hProcess, 30000) != WAIT_OBJECT_0)
        std::fprintf(stderr, "handover_bench: Tovrin did not end in run %d\n", Run);
    End(tovrin);
    End(app);
    return delay;
}

// The notification's own delay: a rename made here, seen the same way.
double BaselineRename(const std::string& Home) {
    const std::string from = Home + "baseline.a";
    const std::string to = Home + "baseline.b";
    DeleteFileA(to.c_str());
    if (FILE* file = std::fopen(from.c_str(), "w"))
        std::fclose(file);
    HANDLE change = FindFirstChangeNotificationA(Home.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (change == INVALID_HANDLE_VALUE)
        return -1;
    const double before = NowMs();
    MoveFileA(from.c_str(), to.c_str());
    const double seen = WaitForChange(change, nullptr, 5000).Changed;
    FindCloseChangeNotification(change);
    DeleteFileA(to.c_str());
    return seen > 0 ? seen - before : -1;
}

int Delays(int Runs, const std::string& Home) {
    // The relaunched application (probe_child) logs outside the home
    // folder, where only Tovrin may change names.
    SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (Home + "..\\tovrin-bench-app.log").c_str());
    struct Ending {
        const char* What;
        bool Stay;
    };
    const Ending endings[] = {
        {"window closed, application ended (as callers do)", false},
        {"window destroyed, application runs on", true},
    };
    std::vector<double> baseline;
    for (int run = 0; run < Runs; ++run)
        baseline.push_back(BaselineRename(Home));
    bool met = true;
    for (const Ending& ending : endings) {
        std::vector<double> delays;
        std::vector<double> programEnds;
        for (int run = 0; run < Runs; ++run) {
            const Delay delay = OneHandOver(Home, run, ending.Stay);
            if (delay.ToDone < 0)
                return 1;
            delays.push_back(delay.ToDone);
            if (delay.ToProgramEnd >= 0)
                programEnds.push_back(delay.ToProgramEnd);
        }
        std::printf("%s (%d runs):\n", ending.What, Runs);
        Report("  window's end to the move after \"Done.\"", delays, 2);
        if (!programEnds.empty()) {
            Report("  baseline, window's end to its program's end seen by a blocked wait",
                   programEnds, 2);
            std::vector<double> beyond;
            for (size_t i = 0; i < delays.size() && i < programEnds.size(); ++i)
                beyond.push_back(delays[i] - programEnds[i]);
            Report("  the move after the program's end", beyond, 2);
        }
        if (!ending.Stay)
            met = Median(delays) < 5;
    }
    if (std::find(baseline.begin(), baseline.end(), -1.0) == baseline.end())
        Report("the measurement's own delay, a rename seen through the same notification", baseline,
               2);
    std::printf("target under 5 ms (median, window closed and application ended): %s\n",
                met ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold")
        return Hold(argc > 2 ? static_cast<DWORD>(std::atoi(argv[2])) : 10);
    if (mode == "delays" && argc > 3)
        return Delays(std::atoi(argv[2]), argv[3]);
    if (mode == "app" && argc > 3)
        return App(argv[2], argv[3], argc > 4 && std::string(argv[4]) == "stay");
    std::fprintf(stderr,
                 "usage: handover_bench hold SECONDS | delays RUNS HOME | app TITLE STAMP\n");
    return 2;
}
