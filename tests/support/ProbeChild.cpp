// A stand-in child program for tests: it records how it was started and
// ends the way it is told.
//
//   probe_child [--exit=N] [--sleep=MS] [--out=FILE] [--window=CAPTION] [--hold=FILE]
//               [--load=DLL] [--linger=MS]
//
// Each run appends to its log, at once on start, a block of lines:
//   [run]
//   command_line=...      GetCommandLineA as received
//   working_folder=...    the current folder
//   show_window=N         STARTUPINFO wShowWindow
//   startup_flags=N       STARTUPINFO dwFlags
//   exit_code=N
// The log is --out, else the file named by TOVRIN_PROBE_OUT, else the
// program's own path + ".log" (so a copy renamed 01Patch1.exe writes
// 01Patch1.exe.log beside itself).
//
// The exit code is --exit, else the first line of its code file, else 0. The
// code file is the folder named by TOVRIN_PROBE_CODES + the program's file
// name + ".code", else the program's own path + ".code"; a file of several
// lines gives one line per run, first line first, and a line "CODE MS" also
// sleeps MS milliseconds. --sleep waits before exiting; --window shows a
// window with that caption for the sleep, or until it is closed when there
// is no sleep; --hold keeps FILE open without sharing while the program runs;
// --load loads DLL by name through the system's default search, as a program
// that does not protect itself from planted DLLs would.
// --linger keeps the program running that long after its window has gone.
#include "base/KernelHandles.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    bool hasExit = false;
    DWORD exitCode = 0;
    DWORD sleepMs = 0;
    bool hasSleep = false;
    std::string out;
    bool hasWindow = false;
    std::string caption;
    std::string hold;
    std::string load;
    DWORD lingerMs = 0;
};

bool TakeOption(const std::string& Argument, const char* Name, std::string& Value) {
    const std::string prefix = std::string("--") + Name + "=";
    if (Argument.compare(0, prefix.size(), prefix) != 0)
        return false;
    Value = Argument.substr(prefix.size());
    return true;
}

// Decimal, negative or 0x-hexadecimal, so 0xFFFFFFFF and -1 both work.
DWORD ParseNumber(const std::string& Text) {
    return static_cast<DWORD>(std::strtoll(Text.c_str(), nullptr, 0));
}

Options ParseOptions() {
    Options options;
    for (int i = 1; i < __argc; ++i) {
        const std::string argument = __argv[i];
        std::string value;
        if (TakeOption(argument, "exit", value)) {
            options.hasExit = true;
            options.exitCode = ParseNumber(value);
        } else if (TakeOption(argument, "sleep", value)) {
            options.hasSleep = true;
            options.sleepMs = ParseNumber(value);
        } else if (TakeOption(argument, "out", value)) {
            options.out = value;
        } else if (TakeOption(argument, "window", value)) {
            options.hasWindow = true;
            options.caption = value;
        } else if (TakeOption(argument, "hold", value)) {
            options.hold = value;
        } else if (TakeOption(argument, "load", value)) {
            options.load = value;
        } else if (TakeOption(argument, "linger", value)) {
            options.lingerMs = ParseNumber(value);
        }
    }
    return options;
}

std::string OwnPath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

// The first line of the code file; with more lines, the rest stays for the
// next run.
bool ExitCodeFromFile(const std::string& CodeFile, DWORD& Code, DWORD& SleepMs) {
    std::ifstream in(CodeFile, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    in.close();
    if (lines.empty())
        return false;
    Code = ParseNumber(lines.front());
    // "CODE MS": sleep MS milliseconds before ending.
    const std::size_t blank = lines.front().find(' ');
    if (blank != std::string::npos)
        SleepMs = ParseNumber(lines.front().substr(blank + 1));
    if (lines.size() > 1) {
        std::ofstream rest(CodeFile, std::ios::binary | std::ios::trunc);
        for (std::size_t i = 1; i < lines.size(); ++i)
            rest << lines[i] << "\r\n";
    }
    return true;
}

// Patch programs must leave nothing else in their folder, so their code
// files may live in the folder named by TOVRIN_PROBE_CODES, by file name.
std::string CodeFileFor(const std::string& Self) {
    char folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("TOVRIN_PROBE_CODES", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return Self + ".code";
    return std::string(folder, length) + Self.substr(Self.find_last_of("\\/") + 1) + ".code";
}

std::string LogFile(const Options& Given, const std::string& Self) {
    if (!Given.out.empty())
        return Given.out;
    char named[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("TOVRIN_PROBE_OUT", named, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return std::string(named, length);
    return Self + ".log";
}

void AppendLog(const std::string& File, DWORD ExitCode) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoA(&startup);
    char folder[MAX_PATH];
    const DWORD folderLength = GetCurrentDirectoryA(MAX_PATH, folder);

    std::ostringstream text;
    text << "[run]\r\n"
         << "command_line=" << GetCommandLineA() << "\r\n"
         << "working_folder=" << std::string(folder, folderLength < MAX_PATH ? folderLength : 0)
         << "\r\n"
         << "show_window=" << startup.wShowWindow << "\r\n"
         << "startup_flags=" << startup.dwFlags << "\r\n"
         << "exit_code=" << ExitCode << "\r\n";
    const std::string block = text.str();

    // Appended in one write, so a reader never sees half a block.
    const FileHandle out(CreateFileA(File.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
        return;
    DWORD written = 0;
    WriteFile(out.Get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
}

LRESULT CALLBACK ProbeWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_TIMER:
        DestroyWindow(Window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(Window, Message, WParam, LParam);
    }
}

void ShowProbeWindow(const Options& Given, HINSTANCE Instance, int ShowCommand) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ProbeWindowProc;
    windowClass.hInstance = Instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "TovrinProbeChild";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, Given.caption.c_str(),
                                        WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                                        nullptr, nullptr, Instance, nullptr);
    if (window == nullptr)
        return;
    ShowWindow(window, ShowCommand);
    if (Given.hasSleep)
        SetTimer(window, 1, Given.sleepMs, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int ShowCommand) {
    const Options given = ParseOptions();
    const std::string self = OwnPath();

    DWORD exitCode = 0;
    DWORD sleepMs = 0;
    if (given.hasExit)
        exitCode = given.exitCode;
    else
        ExitCodeFromFile(CodeFileFor(self), exitCode, sleepMs);

    const FileHandle held(given.hold.empty()
                              ? INVALID_HANDLE_VALUE
                              : CreateFileA(given.hold.c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));

    AppendLog(LogFile(given, self), exitCode);
    if (!given.load.empty())
        LoadLibraryA(given.load.c_str());

    if (given.hasWindow) {
        ShowProbeWindow(given, Instance, ShowCommand);
        Sleep(given.lingerMs);
    } else if (given.hasSleep)
        Sleep(given.sleepMs);
    else if (sleepMs > 0)
        Sleep(sleepMs);
    return static_cast<int>(exitCode);
}
