// A stand-in child program for tests: it records how it was started and
// ends the way it is told.
//
//   probe_child [--exit=N] [--sleep=MS] [--out=FILE] [--window=CAPTION] [--hold=FILE]
//               [--hold-shared=FILE] [--load=DLL] [--linger=MS] [--read-console=PID]
//
// Each run appends to its log, at once on start, a block of lines:
//   [run]
//   command_line=...      GetCommandLineA as received
//   command_line_utf8=... GetCommandLineW as received, in UTF-8
//   working_folder=...    the current folder
//   show_window=N         STARTUPINFO wShowWindow
//   startup_flags=N       STARTUPINFO dwFlags
//   exit_code=N
//   marker=...            the text kProbeMarker holds in this image, so a
//                         test that edits the text in a copy tells which
//                         copy ran
//   hold=ok | hold=failed N   with --hold or --hold-shared: whether the file
//                             could be held, else the system's error code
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
// --hold-shared keeps it open for reading, sharing reading and writing but
// not deletion, as a program that shows a log file while it grows does;
// --load loads DLL by name through the system's default search, as a program
// that does not protect itself from planted DLLs would.
// --linger keeps the program running that long after its window has gone.
// --read-console attaches to the console of process PID and adds its screen's
// lines, up to the cursor's, to the log as "console=..." lines, so a test
// can see what a console shows (what was typed at its prompt, say).
#include "base/KernelHandles.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Read from the running image, never from its file: a copy whose text here
// was replaced says so whatever path it was started by.
volatile const char kProbeMarker[] = "probe-marker:original";

std::string ProbeMarker() {
    std::string Text;
    for (const volatile char* C = kProbeMarker; *C != '\0'; ++C)
        Text += *C;
    return Text;
}

struct Options {
    bool HasExit = false;
    DWORD ExitCode = 0;
    DWORD SleepMs = 0;
    bool HasSleep = false;
    std::string Out;
    bool HasWindow = false;
    std::string Caption;
    std::string Hold;
    std::string HoldShared;
    std::string Load;
    DWORD LingerMs = 0;
    DWORD ConsoleOf = 0; // --read-console
};

bool TakeOption(const std::string& Argument, const char* Name, std::string& Value) {
    const std::string Prefix = std::string("--") + Name + "=";
    if (Argument.compare(0, Prefix.size(), Prefix) != 0)
        return false;
    Value = Argument.substr(Prefix.size());
    return true;
}

// Decimal, negative or 0x-hexadecimal, so 0xFFFFFFFF and -1 both work.
DWORD ParseNumber(const std::string& Text) {
    return static_cast<DWORD>(std::strtoll(Text.c_str(), nullptr, 0));
}

Options ParseOptions() {
    Options Options;
    for (int I = 1; I < __argc; ++I) {
        const std::string Argument = __argv[I];
        std::string Value;
        if (TakeOption(Argument, "exit", Value)) {
            Options.HasExit = true;
            Options.ExitCode = ParseNumber(Value);
        } else if (TakeOption(Argument, "sleep", Value)) {
            Options.HasSleep = true;
            Options.SleepMs = ParseNumber(Value);
        } else if (TakeOption(Argument, "out", Value)) {
            Options.Out = Value;
        } else if (TakeOption(Argument, "window", Value)) {
            Options.HasWindow = true;
            Options.Caption = Value;
        } else if (TakeOption(Argument, "hold", Value)) {
            Options.Hold = Value;
        } else if (TakeOption(Argument, "hold-shared", Value)) {
            Options.HoldShared = Value;
        } else if (TakeOption(Argument, "load", Value)) {
            Options.Load = Value;
        } else if (TakeOption(Argument, "linger", Value)) {
            Options.LingerMs = ParseNumber(Value);
        } else if (TakeOption(Argument, "read-console", Value)) {
            Options.ConsoleOf = ParseNumber(Value);
        }
    }
    return Options;
}

std::string OwnPath() {
    char Path[MAX_PATH];
    const DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return std::string(Path, Length < MAX_PATH ? Length : 0);
}

// The first line of the code file; with more lines, the rest stays for the
// next run.
bool ExitCodeFromFile(const std::string& CodeFile, DWORD& Code, DWORD& SleepMs) {
    std::ifstream In(CodeFile, std::ios::binary);
    if (!In)
        return false;
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (!Line.empty())
            Lines.push_back(Line);
    }
    In.close();
    if (Lines.empty())
        return false;
    Code = ParseNumber(Lines.front());
    // "CODE MS": sleep MS milliseconds before ending.
    const std::size_t Blank = Lines.front().find(' ');
    if (Blank != std::string::npos)
        SleepMs = ParseNumber(Lines.front().substr(Blank + 1));
    if (Lines.size() > 1) {
        std::ofstream Rest(CodeFile, std::ios::binary | std::ios::trunc);
        for (std::size_t I = 1; I < Lines.size(); ++I)
            Rest << Lines[I] << "\r\n";
    }
    return true;
}

// Patch programs must leave nothing else in their folder, so their code
// files may live in the folder named by TOVRIN_PROBE_CODES, by file name.
std::string CodeFileFor(const std::string& Self) {
    char Folder[MAX_PATH];
    const DWORD Length = GetEnvironmentVariableA("TOVRIN_PROBE_CODES", Folder, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return Self + ".code";
    return std::string(Folder, Length) + Self.substr(Self.find_last_of("\\/") + 1) + ".code";
}

std::string LogFile(const Options& Given, const std::string& Self) {
    if (!Given.Out.empty())
        return Given.Out;
    char Named[MAX_PATH];
    const DWORD Length = GetEnvironmentVariableA("TOVRIN_PROBE_OUT", Named, MAX_PATH);
    if (Length > 0 && Length < MAX_PATH)
        return std::string(Named, Length);
    return Self + ".log";
}

// The lines of process ProcessId's console screen up to the cursor's, each
// as a "console=" line; a "console_error=" line when it cannot be read.
std::string ConsoleLines(DWORD ProcessId) {
    FreeConsole();
    if (!AttachConsole(ProcessId))
        return "console_error=" + std::to_string(GetLastError()) + "\r\n";
    std::string Lines;
    {
        const FileHandle Screen(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        CONSOLE_SCREEN_BUFFER_INFO Info{};
        if (!Screen || !GetConsoleScreenBufferInfo(Screen.Get(), &Info)) {
            Lines = "console_error=" + std::to_string(GetLastError()) + "\r\n";
        } else {
            for (SHORT Row = 0; Row <= Info.dwCursorPosition.Y; ++Row) {
                std::string Line(static_cast<size_t>(Info.dwSize.X), ' ');
                DWORD Read = 0;
                ReadConsoleOutputCharacterA(Screen.Get(), &Line[0], static_cast<DWORD>(Line.size()),
                                            COORD{0, Row}, &Read);
                Line.resize(Read);
                Line.erase(Line.find_last_not_of(' ') + 1);
                Lines += "console=" + Line + "\r\n";
            }
        }
    }
    FreeConsole();
    return Lines;
}

std::string Utf8(const wchar_t* Wide) {
    const int Size = WideCharToMultiByte(CP_UTF8, 0, Wide, -1, nullptr, 0, nullptr, nullptr);
    if (Size <= 1)
        return std::string();
    std::string Text(static_cast<size_t>(Size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Wide, -1, &Text[0], Size, nullptr, nullptr);
    Text.resize(static_cast<size_t>(Size - 1)); // without the closing zero
    return Text;
}

void AppendLog(const std::string& File, DWORD ExitCode, const std::string& More) {
    STARTUPINFOA Startup{};
    Startup.cb = sizeof(Startup);
    GetStartupInfoA(&Startup);
    char Folder[MAX_PATH];
    const DWORD FolderLength = GetCurrentDirectoryA(MAX_PATH, Folder);

    std::ostringstream Text;
    Text << "[run]\r\n"
         << "command_line=" << GetCommandLineA() << "\r\n"
         << "command_line_utf8=" << Utf8(GetCommandLineW()) << "\r\n"
         << "working_folder=" << std::string(Folder, FolderLength < MAX_PATH ? FolderLength : 0)
         << "\r\n"
         << "show_window=" << Startup.wShowWindow << "\r\n"
         << "startup_flags=" << Startup.dwFlags << "\r\n"
         << "exit_code=" << ExitCode << "\r\n"
         << "marker=" << ProbeMarker() << "\r\n"
         << More;
    const std::string Block = Text.str();

    // Appended in one write, so a reader never sees half a block.
    const FileHandle Out(CreateFileA(File.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Out)
        return;
    DWORD Written = 0;
    WriteFile(Out.Get(), Block.data(), static_cast<DWORD>(Block.size()), &Written, nullptr);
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
    WNDCLASSA WindowClass{};
    WindowClass.lpfnWndProc = ProbeWindowProc;
    WindowClass.hInstance = Instance;
    WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    WindowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    WindowClass.lpszClassName = "TovrinProbeChild";
    RegisterClassA(&WindowClass);
    const HWND Window = CreateWindowExA(0, WindowClass.lpszClassName, Given.Caption.c_str(),
                                        WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                                        nullptr, nullptr, Instance, nullptr);
    if (Window == nullptr)
        return;
    ShowWindow(Window, ShowCommand);
    if (Given.HasSleep)
        SetTimer(Window, 1, Given.SleepMs, nullptr);
    MSG Message;
    while (GetMessageA(&Message, nullptr, 0, 0) > 0) {
        TranslateMessage(&Message);
        DispatchMessageA(&Message);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int ShowCommand) {
    const Options Given = ParseOptions();
    const std::string Self = OwnPath();

    DWORD ExitCode = 0;
    DWORD SleepMs = 0;
    if (Given.HasExit)
        ExitCode = Given.ExitCode;
    else
        ExitCodeFromFile(CodeFileFor(Self), ExitCode, SleepMs);

    const FileHandle Held(Given.Hold.empty()
                              ? INVALID_HANDLE_VALUE
                              : CreateFileA(Given.Hold.c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const FileHandle HeldShared(Given.HoldShared.empty()
                                    ? INVALID_HANDLE_VALUE
                                    : CreateFileA(Given.HoldShared.c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD HoldError = GetLastError();

    // A hold that failed is told: the test that asked for it would wait for
    // nothing.
    std::string Hold;
    if (!Given.Hold.empty() || !Given.HoldShared.empty())
        Hold = Held || HeldShared ? "hold=ok\r\n"
                                  : "hold=failed " + std::to_string(HoldError) + "\r\n";
    AppendLog(LogFile(Given, Self), ExitCode,
              Hold + (Given.ConsoleOf ? ConsoleLines(Given.ConsoleOf) : std::string()));
    if (!Given.Load.empty())
        LoadLibraryA(Given.Load.c_str());

    if (Given.HasWindow) {
        ShowProbeWindow(Given, Instance, ShowCommand);
        Sleep(Given.LingerMs);
    } else if (Given.HasSleep)
        Sleep(Given.SleepMs);
    else if (SleepMs > 0)
        Sleep(SleepMs);
    return static_cast<int>(ExitCode);
}
