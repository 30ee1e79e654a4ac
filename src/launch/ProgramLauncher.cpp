#include "launch/ProgramLauncher.h"

#include "base/KernelHandles.h"
#include "base/SystemDll.h"
#include "base/WideText.h"
#include "forms/Application.h"
#include "framework/SystemInfo.h"
#include "launch/CommandPrefix.h"
#include "text/StringHelpers.h"

#include <windows.h>

#include <utility>

#include <shellapi.h>

namespace {

// Waits for the process and the message queue together, so the windows stay
// responsive and the thread sleeps in between.
int WaitForExit(HANDLE Process, const std::function<void()>& Pump) {
    for (;;) {
        if (Pump)
            Pump();
        else
            Application().ProcessMessages();
        // The handle tells the end, and the code is read only after it: a
        // program may end with code 259 itself, and one that ends between
        // the two calls would otherwise leave the code of a running one.
        const DWORD State = WaitForSingleObject(Process, 0);
        if (State == WAIT_FAILED)
            return 0;
        if (State == WAIT_OBJECT_0) {
            DWORD Code = 0;
            return GetExitCodeProcess(Process, &Code) ? static_cast<int>(Code) : 0;
        }
        if (Application().Terminated())
            return STILL_ACTIVE;
        MsgWaitForMultipleObjectsEx(1, &Process, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// The folder a system call names, ending with "\", or empty when the
// system cannot tell.
std::string FolderFrom(UINT(WINAPI* Query)(LPWSTR, UINT)) {
    wchar_t Buffer[MAX_PATH];
    const UINT Length = Query(Buffer, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return {};
    std::string Folder = Utf8(Buffer, Length);
    if (Folder.back() != '\\')
        Folder += '\\';
    return Folder;
}

// The interpreter a prefix names, where the system keeps it: the NT
// family's in the system folder, COMMAND.COM of the 95 family in the
// Windows folder. Empty when that folder is unknown, so nothing starts.
std::string InterpreterPath(const std::string& Word) {
    const bool Nt = Word == "CMD.EXE";
    const std::string Folder = FolderFrom(Nt ? GetSystemDirectoryW : GetWindowsDirectoryW);
    if (Folder.empty())
        return {};
    return Folder + (Nt ? "cmd.exe" : "COMMAND.COM");
}

// Vista and later refuse CreateProcess for a program that needs
// administrator rights, as a program named like a patch or a set-up without
// a manifest saying otherwise does when user account control is on.
constexpr DWORD kElevationRequired = 740;

// Only the shell asks the user for those rights; it too is given the full
// path, so that nothing is searched for.
DWORD StartElevated(const StartRecord& Record, ProcessHandle& Process) {
    const std::wstring File = Wide(Record.Application);
    const std::wstring Parameters = Wide(Record.Parameters);
    const std::wstring Directory = Wide(Record.Directory);
    SHELLEXECUTEINFOW Info = {};
    Info.cbSize = sizeof Info;
    Info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    Info.hwnd = Application().Handle();
    Info.lpFile = File.c_str();
    Info.lpParameters = Parameters.c_str();
    Info.lpDirectory = Directory.c_str();
    Info.nShow = Record.Show;
    if (!ShellExecuteExW(&Info))
        return GetLastError();
    Process.Reset(Info.hProcess);
    return ERROR_SUCCESS;
}

// The identity of an open file: its volume and its number there.
bool SameFile(HANDLE A, HANDLE B) {
    BY_HANDLE_FILE_INFORMATION First = {};
    BY_HANDLE_FILE_INFORMATION Second = {};
    return GetFileInformationByHandle(A, &First) && GetFileInformationByHandle(B, &Second) &&
           First.dwVolumeSerialNumber == Second.dwVolumeSerialNumber &&
           First.nFileIndexHigh == Second.nFileIndexHigh &&
           First.nFileIndexLow == Second.nFileIndexLow;
}

// The system's error code for a started program that is not the checked
// file: "Windows cannot verify the digital signature for this file".
constexpr DWORD kNotTheCheckedFile = 577; // ERROR_INVALID_IMAGE_HASH, which MinGW lacks

// Starts exactly the file Record.Application: CreateProcess with the
// program named apart from its command line never searches for it. Gives
// the system's error number, or ERROR_SUCCESS with the process in Process.
// With Checked, a program started directly is started suspended and let go
// only when its image is the checked file; otherwise it is ended before its
// first instruction (kNotTheCheckedFile).
DWORD StartProcess(const StartRecord& Record, HANDLE Checked, ProcessHandle& Process) {
    if (Record.Application.empty())
        return ERROR_PATH_NOT_FOUND;
    std::wstring CommandLine = Wide(CommandLineOf(Record));
    const std::wstring Directory = Wide(Record.Directory);
    STARTUPINFOW Startup = {};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESHOWWINDOW;
    Startup.wShowWindow = static_cast<WORD>(Record.Show);
    const std::wstring Application = Wide(Record.Application);
    PROCESS_INFORMATION Info = {};
    // A console program gets a console of its own, shown as asked, as the
    // shell gives it one; the interpreter's console is the one the user
    // leaves to end a kept-open run.
    const DWORD Flags = CREATE_NEW_CONSOLE | (Checked ? CREATE_SUSPENDED : 0);
    DWORD Error = StartTryingAgainAfterInternalError([&]() -> unsigned long {
        return CreateProcessW(Application.c_str(), &CommandLine[0], nullptr, nullptr, FALSE, Flags,
                              nullptr, Directory.empty() ? nullptr : Directory.c_str(), &Startup,
                              &Info)
                   ? ERROR_SUCCESS
                   : GetLastError();
    });
    if (Error == ERROR_SUCCESS) {
        const ThreadHandle Thread(Info.hThread);
        Process.Reset(Info.hProcess);
        if (Checked) {
            if (!RunsImageOf(Process.Get(), Checked)) {
                TerminateProcess(Process.Get(), kNotTheCheckedFile);
                WaitForSingleObject(Process.Get(), INFINITE);
                Process = ProcessHandle();
                return kNotTheCheckedFile;
            }
            ResumeThread(Thread.Get());
        }
        return ERROR_SUCCESS;
    }
    // The working folder is checked first (error 267). When it is the
    // program's own folder and missing, the user is told what the program's
    // path gives, as for a missing file: the folder is not found (3).
    if (Error == ERROR_DIRECTORY &&
        GetFileAttributesW(Application.c_str()) == INVALID_FILE_ATTRIBUTES)
        Error = GetLastError();
    return Error == kElevationRequired ? StartElevated(Record, Process) : Error;
}

} // namespace

unsigned long StartTryingAgainAfterInternalError(const std::function<unsigned long()>& Start) {
    constexpr int kTries = 3;
    constexpr DWORD kPauseMs = 200;
    unsigned long Error = Start();
    for (int Tried = 1; Tried < kTries && Error == ERROR_INTERNAL_ERROR; ++Tried) {
        Sleep(kPauseMs);
        Error = Start();
    }
    return Error;
}

StartRecord BuildStartRecord(const ProgramRequest& Request, int WindowsKind,
                             const std::string& Program) {
    const std::string Path = Program.empty() ? Request.Folder + Request.FileName : Program;
    StartRecord Record;
    std::string Prefix = CommandPrefix(WindowsKind, Request.KeepOpen, Request.UseShell);
    if (IsBlank(Prefix)) {
        Record.Application = Path;
        Record.Parameters = Request.Params;
    } else {
        std::string Word;
        TakeFirstWord(Prefix, Word);
        Record.Application = InterpreterPath(Word);
        if (Word == "CMD.EXE") {
            // The whole command in one pair of quotes, which CMD.EXE strips,
            // with the program's path quoted inside: a blank or a special
            // character in the folder cannot split the path or start a
            // command of its own.
            Record.Parameters =
                Prefix + "\"\"" + Path + "\" " + EscapeForCmd(Request.Params) + "\"";
        } else {
            Record.Parameters = Prefix + Path + " " + Request.Params;
        }
    }
    Record.Directory = Request.Folder;
    Record.Show = Request.ShowNormal ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE;
    return Record;
}

std::string CommandLineOf(const StartRecord& Record) {
    std::string Line = "\"" + Record.Application + "\"";
    if (!Record.Parameters.empty())
        Line += " " + Record.Parameters;
    return Line;
}

std::string FinalPathOf(HANDLE File) {
    using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    const auto FinalPath = KernelFunction<FinalPathCall>("GetFinalPathNameByHandleW");
    if (!FinalPath)
        return {};
    std::wstring Buffer(MAX_PATH, L'\0');
    DWORD Length = FinalPath(File, &Buffer[0], static_cast<DWORD>(Buffer.size()), 0);
    if (Length >= Buffer.size()) {
        Buffer.resize(Length);
        Length = FinalPath(File, &Buffer[0], static_cast<DWORD>(Buffer.size()), 0);
    }
    if (Length == 0 || Length >= Buffer.size())
        return {};
    Buffer.resize(Length);
    const std::wstring Unc = L"\\\\?\\UNC\\";
    const std::wstring Long = L"\\\\?\\";
    if (Buffer.compare(0, Unc.size(), Unc) == 0)
        return "\\\\" + Utf8(Buffer.substr(Unc.size()));
    if (Buffer.compare(0, Long.size(), Long) == 0)
        return Utf8(Buffer.substr(Long.size()));
    return Utf8(Buffer);
}

bool RunsImageOf(HANDLE Process, HANDLE File) {
    using ImageNameCall = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
    const auto ImageName = KernelFunction<ImageNameCall>("QueryFullProcessImageNameW");
    if (!ImageName)
        return true;
    std::wstring Name(32768, L'\0');
    auto Length = static_cast<DWORD>(Name.size());
    if (!ImageName(Process, 0, &Name[0], &Length))
        return false;
    Name.resize(Length);
    const FileHandle Image(CreateFileW(
        Name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return Image && SameFile(Image.Get(), File);
}

ProgramResult RunProgram(const ProgramRequest& Request) {
    // A checked file is started by the path the system gives for the held
    // handle; where it gives none, by its own path (the file stays held).
    const std::string Program = Request.Checked ? FinalPathOf(Request.Checked) : std::string();
    const StartRecord Record =
        BuildStartRecord(Request, static_cast<int>(GetWindowsKind()), Program);
    // Only a program started directly can be checked before it runs; the
    // interpreter is the system's own.
    const bool Direct =
        Record.Application == (Program.empty() ? Request.Folder + Request.FileName : Program);
    ProgramResult Result;
    ProcessHandle Process;
    const DWORD Error = StartProcess(Record, Direct ? Request.Checked : nullptr, Process);
    Result.Started = Error == ERROR_SUCCESS;
    Result.NotTheCheckedFile = Error == kNotTheCheckedFile && Request.Checked != nullptr;
    if (!Result.Started) {
        if (!Result.NotTheCheckedFile)
            Result.Failure = "Execution error " + IntToText(static_cast<int>(Error), false) +
                             " trying to run " + Request.Folder + Request.FileName + " " +
                             Request.Params;
        return Result;
    }
    if (Request.Wait && Process)
        Result.ExitCode = WaitForExit(Process.Get(), Request.Pump);
    else if (Request.KeepProcess)
        Result.Process = std::move(Process);
    return Result;
}
