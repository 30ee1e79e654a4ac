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
#include "BenchProcess.h"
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
    const DWORD End = GetTickCount() + Milliseconds;
    for (DWORD Now = GetTickCount(); static_cast<LONG>(End - Now) > 0; Now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, End - Now, QS_ALLINPUT);
        MSG Message;
        while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&Message);
    }
}

HWND StatusMemo(DWORD ProcessId) {
    for (HWND Status = FindWindowExA(nullptr, nullptr, nullptr, "Self-Update Status"); Status;
         Status = FindWindowExA(nullptr, Status, nullptr, "Self-Update Status")) {
        DWORD Owner = 0;
        GetWindowThreadProcessId(Status, &Owner);
        if (ProcessId == 0 || Owner == ProcessId)
            return FindWindowExA(Status, nullptr, "TMemo", nullptr);
    }
    return nullptr;
}

std::string TextOf(HWND Window) {
    char Text[4096] = {};
    DWORD_PTR Copied = 0;
    SendMessageTimeoutA(Window, WM_GETTEXT, sizeof Text, reinterpret_cast<LPARAM>(Text),
                        SMTO_ABORTIFHUNG, 5000, &Copied);
    return std::string(Text, Copied);
}

bool WaitForLog(DWORD ProcessId, const char* Text, DWORD TimeoutMs) {
    const DWORD Start = GetTickCount();
    while (GetTickCount() - Start < TimeoutMs) {
        if (HWND Memo = StatusMemo(ProcessId); Memo && TextOf(Memo).find(Text) != std::string::npos)
            return true;
        Pump(5);
    }
    return false;
}

HWND MakeWindow(const std::string& Title, WNDPROC Procedure) {
    WNDCLASSA WindowClass{};
    WindowClass.lpfnWndProc = Procedure;
    WindowClass.hInstance = GetModuleHandleA(nullptr);
    WindowClass.lpszClassName = "TovrinBenchApp";
    RegisterClassA(&WindowClass);
    return CreateWindowA("TovrinBenchApp", Title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                         200, 100, nullptr, nullptr, WindowClass.hInstance, nullptr);
}

int Hold(DWORD Seconds) {
    HWND App = MakeWindow(kHoldTitle, DefWindowProcA);
    if (!App) {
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
    HWND Memo = StatusMemo(0);
    if (!Memo || TextOf(Memo).find(kDone) != std::string::npos) {
        std::fprintf(stderr, "handover_bench: Tovrin stopped waiting early\n");
        return 1;
    }
    DestroyWindow(App);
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
    const double Ended = NowMs();
    if (FILE* Stamp = std::fopen(gStampFile.c_str(), "w")) {
        std::fprintf(Stamp, "%.4f\n", Ended);
        std::fclose(Stamp);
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
    MSG Message;
    while (GetMessageA(&Message, nullptr, 0, 0) > 0)
        DispatchMessageA(&Message);
    return 0;
}

std::string OwnPath() {
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return Path;
}

std::string Folder(const std::string& Path) {
    return Path.substr(0, Path.find_last_of('\\') + 1);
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
    Seen Seen;
    const DWORD Start = GetTickCount();
    for (;;) {
        const DWORD Spent = GetTickCount() - Start;
        if (Spent >= TimeoutMs)
            return Seen;
        const HANDLE Handles[] = {Change, Program};
        const DWORD Count = Program && Seen.ProgramEnded < 0 ? 2 : 1;
        const DWORD Woke = WaitForMultipleObjects(Count, Handles, FALSE, TimeoutMs - Spent);
        if (Woke == WAIT_OBJECT_0) {
            Seen.Changed = NowMs();
            return Seen;
        }
        if (Woke != WAIT_OBJECT_0 + 1)
            return Seen;
        Seen.ProgramEnded = NowMs();
    }
}

struct Delay {
    double ToDone = -1;       // the window's end to Tovrin's next step
    double ToProgramEnd = -1; // the window's end to its program's end, as seen here
};

// One hand-over; negative delays on failure.
Delay OneHandOver(const std::string& Home, int Run, bool Stay) {
    const std::string Title = "Tovrin Delay App " + std::to_string(Run);
    const std::string StampFile = Home + "..\\tovrin-bench-stamp.txt";
    DeleteFileA(StampFile.c_str());
    StartedProgram App = StartProgram("\"" + OwnPath() + "\" app \"" + Title + "\" \"" + StampFile +
                                          "\"" + (Stay ? " stay" : ""),
                                      Home);
    HWND Window = nullptr;
    for (DWORD Start = GetTickCount(); !Window && GetTickCount() - Start < 20000; Pump(5))
        Window = FindWindowA(nullptr, Title.c_str());
    StartedProgram Tovrin =
        StartProgram("\"" + Folder(OwnPath()) + "Tovrin.exe\" App.exe \"\xABRESTART\xBB\" \"" +
                         Home + "\" " + Title,
                     Home);
    Delay Delay;
    ChangeNotification Change;
    if (Window && Tovrin.Process && WaitForLog(Tovrin.Id, kWaiting, 30000)) {
        // Tovrin settles into its wait; nothing here wakes it from now on.
        Pump(300);
        Change.Reset(
            FindFirstChangeNotificationA(Home.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    }
    if (!Change) {
        std::fprintf(stderr, "handover_bench: run %d did not start (window %d, Tovrin %d)\n", Run,
                     Window != nullptr, static_cast<bool>(Tovrin.Process));
    } else {
        PostMessageA(Window, WM_CLOSE, 0, 0);
        const Seen Seen = WaitForChange(Change.Get(), App.Process.Get(), 10000);
        const double Moved = Seen.Changed;
        double Ended = -1;
        if (FILE* Stamp = std::fopen(StampFile.c_str(), "r")) {
            if (std::fscanf(Stamp, "%lf", &Ended) != 1)
                Ended = -1;
            std::fclose(Stamp);
        }
        HWND Memo = StatusMemo(Tovrin.Id);
        const bool Done = Memo && TextOf(Memo).find(kDone) != std::string::npos;
        if (Moved > 0 && Ended > 0 && Done) {
            Delay.ToDone = Moved - Ended;
            if (Seen.ProgramEnded > 0)
                Delay.ToProgramEnd = Seen.ProgramEnded - Ended;
        } else
            std::fprintf(stderr, "handover_bench: run %d failed (moved %d, stamped %d, done %d)\n",
                         Run, Moved > 0, Ended > 0, Done);
    }
    Change.Reset();
    if (Tovrin.Process && WaitForSingleObject(Tovrin.Process.Get(), 30000) != WAIT_OBJECT_0)
        std::fprintf(stderr, "handover_bench: Tovrin did not end in run %d\n", Run);
    EndProgram(Tovrin, 5000);
    EndProgram(App, 5000);
    return Delay;
}

// The notification's own delay: a rename made here, seen the same way.
double BaselineRename(const std::string& Home) {
    const std::string From = Home + "baseline.a";
    const std::string To = Home + "baseline.b";
    DeleteFileA(To.c_str());
    if (FILE* File = std::fopen(From.c_str(), "w"))
        std::fclose(File);
    const ChangeNotification Change(
        FindFirstChangeNotificationA(Home.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    if (!Change)
        return -1;
    const double Before = NowMs();
    MoveFileA(From.c_str(), To.c_str());
    const double Seen = WaitForChange(Change.Get(), nullptr, 5000).Changed;
    DeleteFileA(To.c_str());
    return Seen > 0 ? Seen - Before : -1;
}

int Delays(int Runs, const std::string& Home) {
    // The relaunched application (probe_child) logs outside the home
    // folder, where only Tovrin may change names.
    SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (Home + "..\\tovrin-bench-app.log").c_str());
    struct Ending {
        const char* What;
        bool Stay;
    };
    const Ending Endings[] = {
        {"window closed, application ended (as callers do)", false},
        {"window destroyed, application runs on", true},
    };
    std::vector<double> Baseline;
    for (int Run = 0; Run < Runs; ++Run)
        Baseline.push_back(BaselineRename(Home));
    bool Met = true;
    for (const Ending& Ending : Endings) {
        std::vector<double> Delays;
        std::vector<double> ProgramEnds;
        for (int Run = 0; Run < Runs; ++Run) {
            const Delay Delay = OneHandOver(Home, Run, Ending.Stay);
            if (Delay.ToDone < 0)
                return 1;
            Delays.push_back(Delay.ToDone);
            if (Delay.ToProgramEnd >= 0)
                ProgramEnds.push_back(Delay.ToProgramEnd);
        }
        std::printf("%s (%d runs):\n", Ending.What, Runs);
        Report("  window's end to the move after \"Done.\"", Delays, 2);
        if (!ProgramEnds.empty()) {
            Report("  baseline, window's end to its program's end seen by a blocked wait",
                   ProgramEnds, 2);
            std::vector<double> Beyond;
            for (size_t I = 0; I < Delays.size() && I < ProgramEnds.size(); ++I)
                Beyond.push_back(Delays[I] - ProgramEnds[I]);
            Report("  the move after the program's end", Beyond, 2);
        }
        if (!Ending.Stay)
            Met = Median(Delays) < 5;
    }
    if (std::find(Baseline.begin(), Baseline.end(), -1.0) == Baseline.end())
        Report("the measurement's own delay, a rename seen through the same notification", Baseline,
               2);
    std::printf("target under 5 ms (median, window closed and application ended): %s\n",
                Met ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string Mode = argc > 1 ? argv[1] : "";
    if (Mode == "hold")
        return Hold(argc > 2 ? static_cast<DWORD>(std::atoi(argv[2])) : 10);
    if (Mode == "delays" && argc > 3)
        return Delays(std::atoi(argv[2]), argv[3]);
    if (Mode == "app" && argc > 3)
        return App(argv[2], argv[3], argc > 4 && std::string(argv[4]) == "stay");
    std::fprintf(stderr,
                 "usage: handover_bench hold SECONDS | delays RUNS HOME | app TITLE STAMP\n");
    return 2;
}
