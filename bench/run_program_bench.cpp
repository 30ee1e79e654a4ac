// RunProgram waiting for a child that sleeps (probe_child.exe with a
// "0 MS" code line), against a baseline in the same run: a second thread
// that waits for the same child with a plain WaitForSingleObject.
//
//   run_program_bench [RUNS] [SLEEP_MS] [SERVER_PID OWN_PID]   (default 3 runs of 10000 ms)
//
// For each run it prints the CPU time of this process over the wait (from
// the moment the baseline starts waiting to the return) as a share of the
// wall time, and how long after the child's end the wait returned: measured
// from the baseline's wake-up, and from the exit time the system recorded
// for the child. A second child is then waited for with the same shell call
// and a plain WaitForSingleObject on the main thread, for comparison. Under
// Wine a wait costs the wine server work too: given the Linux process ids of
// the server and of this process (bench/run_program_bench.sh passes them),
// both CPU times are also read from /proc through Wine's Z: drive, at the
// clock tick's 10 ms resolution.
#include "base/KernelHandles.h"
#include "forms/Application.h"
#include "launch/ProgramLauncher.h"
#include "support/WinDriver.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double Now() {
    LARGE_INTEGER Count;
    LARGE_INTEGER Frequency;
    QueryPerformanceCounter(&Count);
    QueryPerformanceFrequency(&Frequency);
    return static_cast<double>(Count.QuadPart) * 1000.0 / static_cast<double>(Frequency.QuadPart);
}

double Milliseconds(const FILETIME& Time) {
    ULARGE_INTEGER Value;
    Value.LowPart = Time.dwLowDateTime;
    Value.HighPart = Time.dwHighDateTime;
    return static_cast<double>(Value.QuadPart) / 10000.0;
}

double ProcessCpu() {
    FILETIME Created;
    FILETIME Ended;
    FILETIME Kernel;
    FILETIME User;
    GetProcessTimes(GetCurrentProcess(), &Created, &Ended, &Kernel, &User);
    return Milliseconds(Kernel) + Milliseconds(User);
}

double SystemTimeNow() {
    FILETIME Now;
    GetSystemTimePreciseAsFileTime(&Now);
    return Milliseconds(Now);
}

// utime + stime of a Linux process in milliseconds, or -1 (not under Wine,
// or no such process).
double LinuxCpu(const std::string& Pid) {
    std::ifstream In("Z:\\proc\\" + Pid + "\\stat");
    std::string Text;
    if (Pid.empty() || !std::getline(In, Text))
        return -1;
    // Fields after the command name, which ends with the last ')'.
    std::istringstream Fields(Text.substr(Text.rfind(')') + 2));
    std::string Field;
    double Ticks = 0;
    for (int I = 3; I <= 15 && Fields >> Field; ++I)
        if (I == 14 || I == 15)
            Ticks += std::atof(Field.c_str());
    return Ticks * 10.0; // USER_HZ is 100 on Linux
}

struct Sample {
    double Wall = 0;          // baseline starts waiting .. RunProgram returns
    double Cpu = 0;           // this process over Wall
    double ServerCpu = -1;    // the wine server over Wall
    double LinuxCpu = -1;     // this process over Wall, as Linux counts it
    double AfterBaseline = 0; // RunProgram's return after the baseline woke
    double AfterExit = 0;     // RunProgram's return after the child's exit time
    double BaselineAfterExit = 0;
    int Code = 0;
};

struct Baseline {
    std::atomic<bool> Ready{false};
    double Start = 0;
    double Cpu = 0;
    double ServerCpu = -1;
    double LinuxCpu = -1;
    double Woke = 0;
    double WokeSystem = 0;
    double ExitSystem = 0;
};

// Finds the child RunProgram started, takes the starting figures and waits
// for the child's end the plainest way.
void WaitAsBaseline(Baseline& Out, const std::string& ServerPid, const std::string& OwnPid) {
    DWORD Id = 0;
    for (int I = 0;
         I < 2000 && (Id = WinDriver::ChildProcess(GetCurrentProcessId(), "probe_child.exe")) == 0;
         ++I)
        Sleep(5);
    const ProcessHandle Child(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, Id));
    if (!Child) {
        std::fprintf(stderr, "run_program_bench: the child was not found\n");
        std::exit(1);
    }
    Out.ServerCpu = LinuxCpu(ServerPid);
    Out.LinuxCpu = LinuxCpu(OwnPid);
    Out.Cpu = ProcessCpu();
    Out.Start = Now();
    Out.Ready = true;
    WaitForSingleObject(Child.Get(), INFINITE);
    Out.Woke = Now();
    Out.WokeSystem = SystemTimeNow();
    FILETIME Created;
    FILETIME Ended;
    FILETIME Kernel;
    FILETIME User;
    GetProcessTimes(Child.Get(), &Created, &Ended, &Kernel, &User);
    Out.ExitSystem = Milliseconds(Ended);
}

// The same start without RunProgram: one shell call, then a plain wait.
int PlainRun(const std::string& Folder) {
    const std::string File = Folder + "probe_child.exe";
    SHELLEXECUTEINFOA Info = {};
    Info.cbSize = sizeof Info;
    Info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    Info.lpFile = File.c_str();
    Info.lpParameters = "";
    Info.lpDirectory = Folder.c_str();
    Info.nShow = SW_SHOWMINNOACTIVE;
    if (!ShellExecuteExA(&Info) || !Info.hProcess)
        return -1;
    const ProcessHandle Process(Info.hProcess);
    WaitForSingleObject(Process.Get(), INFINITE);
    DWORD Code = 0;
    GetExitCodeProcess(Process.Get(), &Code);
    return static_cast<int>(Code);
}

Sample Measure(bool Plain, const std::string& Folder, const std::string& Codes, int SleepMs,
               const std::string& ServerPid, const std::string& OwnPid) {
    {
        std::ofstream Code(Codes + "probe_child.exe.code", std::ios::binary | std::ios::trunc);
        Code << "0 " << SleepMs << "\r\n";
    }
    Baseline Baseline;
    std::thread Waiter(WaitAsBaseline, std::ref(Baseline), ServerPid, OwnPid);
    Sample Sample;
    ProgramRequest Request;
    Request.FileName = "probe_child.exe";
    Request.Folder = Folder;
    Request.Wait = true;
    Request.ShowNormal = false;
    Sample.Code = Plain ? PlainRun(Folder) : RunProgram(Request).ExitCode;
    const double Returned = Now();
    const double ReturnedSystem = SystemTimeNow();
    const double Cpu = ProcessCpu();
    const double ServerCpu = LinuxCpu(ServerPid);
    const double OwnLinuxCpu = LinuxCpu(OwnPid);
    Waiter.join();

    Sample.Wall = Returned - Baseline.Start;
    Sample.Cpu = Cpu - Baseline.Cpu;
    if (ServerCpu >= 0 && Baseline.ServerCpu >= 0)
        Sample.ServerCpu = ServerCpu - Baseline.ServerCpu;
    if (OwnLinuxCpu >= 0 && Baseline.LinuxCpu >= 0)
        Sample.LinuxCpu = OwnLinuxCpu - Baseline.LinuxCpu;
    Sample.AfterBaseline = Returned - Baseline.Woke;
    Sample.AfterExit = ReturnedSystem - Baseline.ExitSystem;
    Sample.BaselineAfterExit = Baseline.WokeSystem - Baseline.ExitSystem;
    return Sample;
}

double Share(double Cpu, double Wall) {
    return Cpu < 0 ? -1 : 100.0 * Cpu / Wall;
}

void PrintRow(const char* Name, const Sample& S) {
    std::printf("  %-26s %6d %8.0f %9.1f %6.3f %9.1f %6.3f %9.1f %6.3f %10.2f %10.2f\n", Name,
                S.Code, S.Wall, S.Cpu, Share(S.Cpu, S.Wall), S.LinuxCpu, Share(S.LinuxCpu, S.Wall),
                S.ServerCpu, Share(S.ServerCpu, S.Wall), S.AfterBaseline, S.AfterExit);
}

std::string TempFolder() {
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const std::string Folder = std::string(Temp) + "tovrin-run-program-bench-" +
                               std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(Folder.c_str(), nullptr);
    return Folder;
}

} // namespace

int main(int argc, char** argv) {
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int SleepMs = argc > 2 ? std::max(100, std::atoi(argv[2])) : 10000;
    // Under Wine, files are opened by the server, so /proc/self would be
    // the server's: the script passes both process ids.
    const std::string ServerPid = argc > 4 ? argv[3] : "";
    const std::string OwnPid = argc > 4 ? argv[4] : "";

    char Self[MAX_PATH];
    const DWORD Length = GetModuleFileNameA(nullptr, Self, MAX_PATH);
    std::string Folder(Self, Length);
    Folder.erase(Folder.find_last_of('\\') + 1);
    if (GetFileAttributesA((Folder + "probe_child.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "run_program_bench: no probe_child.exe beside the program\n");
        return 1;
    }
    // The child's code file and log stay out of the program folder.
    const std::string Temp = TempFolder();
    SetEnvironmentVariableA("TOVRIN_PROBE_CODES", Temp.c_str());
    SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (Temp + "probe.log").c_str());
    Application().SetTitle("Run Program Bench");

    std::printf("A child that sleeps %d ms, %d runs; Linux processes: this one %s, wine server "
                "%s\n",
                SleepMs, Runs, OwnPid.empty() ? "-" : OwnPid.c_str(),
                ServerPid.empty() ? "-" : ServerPid.c_str());
    std::printf("  (CPU in ms and %% of the wall time; -1: not measured. Return: ms after the\n"
                "  baseline thread woke, and after the child's recorded exit time.)\n");
    std::printf("  %-26s %6s %8s %16s %16s %16s %10s %10s\n", "", "code", "wall", "GetProcessTimes",
                "/proc", "server /proc", "after wake", "after exit");
    double WorstShare = 0;
    double WorstLinuxShare = -1;
    double WorstServerShare = -1;
    double WorstDelay = -1e9;
    for (int Run = 1; Run <= Runs; ++Run) {
        std::printf("run %d\n", Run);
        const Sample S = Measure(false, Folder, Temp, SleepMs, ServerPid, OwnPid);
        PrintRow("RunProgram", S);
        PrintRow("plain WaitForSingleObject",
                 Measure(true, Folder, Temp, SleepMs, ServerPid, OwnPid));
        WorstShare = std::max(WorstShare, Share(S.Cpu, S.Wall));
        WorstLinuxShare = std::max(WorstLinuxShare, Share(S.LinuxCpu, S.Wall));
        WorstServerShare = std::max(WorstServerShare, Share(S.ServerCpu, S.Wall));
        WorstDelay = std::max({WorstDelay, S.AfterBaseline, S.AfterExit});
    }
    std::printf("RunProgram, worst of %d runs:\n", Runs);
    std::printf("  CPU share %.3f %% (GetProcessTimes), %.3f %% (/proc), wine server %.3f %%; "
                "target under 1 %%: %s\n",
                WorstShare, WorstLinuxShare, WorstServerShare,
                std::max(WorstShare, WorstLinuxShare) < 1 ? "met" : "MISSED");
    std::printf("  exit-to-return delay %.2f ms; target under 20 ms: %s\n", WorstDelay,
                WorstDelay < 20 ? "met" : "MISSED");

    DeleteFileA((Temp + "probe_child.exe.code").c_str());
    DeleteFileA((Temp + "probe.log").c_str());
    RemoveDirectoryA(Temp.c_str());
    return 0;
}
