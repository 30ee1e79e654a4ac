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
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Milliseconds(const FILETIME& Time) {
    ULARGE_INTEGER value;
    value.LowPart = Time.dwLowDateTime;
    value.HighPart = Time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 10000.0;
}

double ProcessCpu() {
    FILETIME created;
    FILETIME ended;
    FILETIME kernel;
    FILETIME user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    return Milliseconds(kernel) + Milliseconds(user);
}

double SystemTimeNow() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return Milliseconds(now);
}

// utime + stime of a Linux process in milliseconds, or -1 (not under Wine,
// or no such process).
double LinuxCpu(const std::string& Pid) {
    std::ifstream in("Z:\\proc\\" + Pid + "\\stat");
    std::string text;
    if (Pid.empty() || !std::getline(in, text))
        return -1;
    // Fields after the command name, which ends with the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::atof(field.c_str());
    return ticks * 10.0; // USER_HZ is 100 on Linux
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
    DWORD id = 0;
    for (int i = 0;
         i < 2000 && (id = WinDriver::ChildProcess(GetCurrentProcessId(), "probe_child.exe")) == 0;
         ++i)
        Sleep(5);
    const ProcessHandle child(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id));
    if (!child) {
        std::fprintf(stderr, "run_program_bench: the child was not found\n");
        std::exit(1);
    }
    Out.ServerCpu = LinuxCpu(ServerPid);
    Out.LinuxCpu = LinuxCpu(OwnPid);
    Out.Cpu = ProcessCpu();
    Out.Start = Now();
    Out.Ready = true;
    WaitForSingleObject(child.Get(), INFINITE);
    Out.Woke = Now();
    Out.WokeSystem = SystemTimeNow();
    FILETIME created;
    FILETIME ended;
    FILETIME kernel;
    FILETIME user;
    GetProcessTimes(child.Get(), &created, &ended, &kernel, &user);
    Out.ExitSystem = Milliseconds(ended);
}

// The same start without RunProgram: one shell call, then a plain wait.
int PlainRun(const std::string& Folder) {
    const std::string file = Folder + "probe_child.exe";
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = "";
    info.lpDirectory = Folder.c_str();
    info.nShow = SW_SHOWMINNOACTIVE;
    if (!ShellExecuteExA(&info) || !info.hProcess)
        return -1;
    const ProcessHandle process(info.hProcess);
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    return static_cast<int>(code);
}

Sample Measure(bool Plain, const std::string& Folder, const std::string& Codes, int SleepMs,
               const std::string& ServerPid, const std::string& OwnPid) {
    {
        std::ofstream code(Codes + "probe_child.exe.code", std::ios::binary | std::ios::trunc);
        code << "0 " << SleepMs << "\r\n";
    }
    Baseline baseline;
    std::thread waiter(WaitAsBaseline, std::ref(baseline), ServerPid, OwnPid);
    Sample sample;
    ProgramRequest request;
    request.FileName = "probe_child.exe";
    request.Folder = Folder;
    request.Wait = true;
    request.ShowNormal = false;
    sample.Code = Plain ? PlainRun(Folder) : RunProgram(request).ExitCode;
    const double returned = Now();
    const double returnedSystem = SystemTimeNow();
    const double cpu = ProcessCpu();
    const double serverCpu = LinuxCpu(ServerPid);
    const double linuxCpu = LinuxCpu(OwnPid);
    waiter.join();

    sample.Wall = returned - baseline.Start;
    sample.Cpu = cpu - baseline.Cpu;
    if (serverCpu >= 0 && baseline.ServerCpu >= 0)
        sample.ServerCpu = serverCpu - baseline.ServerCpu;
    if (linuxCpu >= 0 && baseline.LinuxCpu >= 0)
        sample.LinuxCpu = linuxCpu - baseline.LinuxCpu;
    sample.AfterBaseline = returned - baseline.Woke;
    sample.AfterExit = returnedSystem - baseline.ExitSystem;
    sample.BaselineAfterExit = baseline.WokeSystem - baseline.ExitSystem;
    return sample;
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
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "tovrin-run-program-bench-" +
                               std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int sleepMs = argc > 2 ? std::max(100, std::atoi(argv[2])) : 10000;
    // Under Wine, files are opened by the server, so /proc/self would be
    // the server's: the script passes both process ids.
    const std::string serverPid = argc > 4 ? argv[3] : "";
    const std::string ownPid = argc > 4 ? argv[4] : "";

    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string folder(self, length);
    folder.erase(folder.find_last_of('\\') + 1);
    if (GetFileAttributesA((folder + "probe_child.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "run_program_bench: no probe_child.exe beside the program\n");
        return 1;
    }
    // The child's code file and log stay out of the program folder.
    const std::string temp = TempFolder();
    SetEnvironmentVariableA("TOVRIN_PROBE_CODES", temp.c_str());
    SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (temp + "probe.log").c_str());
    Application().SetTitle("Run Program Bench");

    std::printf("A child that sleeps %d ms, %d runs; Linux processes: this one %s, wine server "
                "%s\n",
                sleepMs, runs, ownPid.empty() ? "-" : ownPid.c_str(),
                serverPid.empty() ? "-" : serverPid.c_str());
    std::printf("  (CPU in ms and %% of the wall time; -1: not measured. Return: ms after the\n"
                "  baseline thread woke, and after the child's recorded exit time.)\n");
    std::printf("  %-26s %6s %8s %16s %16s %16s %10s %10s\n", "", "code", "wall", "GetProcessTimes",
                "/proc", "server /proc", "after wake", "after exit");
    double worstShare = 0;
    double worstLinuxShare = -1;
    double worstServerShare = -1;
    double worstDelay = -1e9;
    for (int run = 1; run <= runs; ++run) {
        std::printf("run %d\n", run);
        const Sample s = Measure(false, folder, temp, sleepMs, serverPid, ownPid);
        PrintRow("RunProgram", s);
        PrintRow("plain WaitForSingleObject",
                 Measure(true, folder, temp, sleepMs, serverPid, ownPid));
        worstShare = std::max(worstShare, Share(s.Cpu, s.Wall));
        worstLinuxShare = std::max(worstLinuxShare, Share(s.LinuxCpu, s.Wall));
        worstServerShare = std::max(worstServerShare, Share(s.ServerCpu, s.Wall));
        worstDelay = std::max({worstDelay, s.AfterBaseline, s.AfterExit});
    }
    std::printf("RunProgram, worst of %d runs:\n", runs);
    std::printf("  CPU share %.3f %% (GetProcessTimes), %.3f %% (/proc), wine server %.3f %%; "
                "target under 1 %%: %s\n",
                worstShare, worstLinuxShare, worstServerShare,
                std::max(worstShare, worstLinuxShare) < 1 ? "met" : "MISSED");
    std::printf("  exit-to-return delay %.2f ms; target under 20 ms: %s\n", worstDelay,
                worstDelay < 20 ? "met" : "MISSED");

    DeleteFileA((temp + "probe_child.exe.code").c_str());
    DeleteFileA((temp + "probe.log").c_str());
    RemoveDirectoryA(temp.c_str());
    return 0;
}
