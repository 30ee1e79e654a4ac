#include "launch/ProgramLauncher.h"

#include "base/KernelHandles.h"
#include "forms/Application.h"
#include "framework/SystemInfo.h"
#include "launch/CommandPrefix.h"
#include "text/StringHelpers.h"

#include <windows.h>

#include <shellapi.h>

namespace {

// Set once at start-up by the program; null shows nothing.
StartFailureReporter StartFailureReport = nullptr;

// Waits for the process and the message queue together, so the windows stay
// responsive and the thread sleeps in between.
int WaitForExit(HANDLE Process) {
    for (;;) {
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

} // namespace

void SetStartFailureReporter(StartFailureReporter Reporter) {
    StartFailureReport = Reporter;
}

ExecuteRecord BuildExecuteRecord(const ProgramRequest& Request, int WindowsKind) {
    const std::string Path = Request.Folder + Request.FileName;
    ExecuteRecord Record;
    std::string Prefix = CommandPrefix(WindowsKind, Request.KeepOpen, Request.UseShell);
    if (IsBlank(Prefix)) {
        Record.File = Path;
        Record.Parameters = Request.Params;
    } else {
        std::string Word;
        TakeFirstWord(Prefix, Word);
        Record.File = Word;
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

ProgramResult RunProgram(const ProgramRequest& Request) {
    const ExecuteRecord Record = BuildExecuteRecord(Request, static_cast<int>(GetWindowsKind()));
    SHELLEXECUTEINFOA Info = {};
    Info.cbSize = sizeof Info;
    // Without NO_UI the shell shows an error box of its own first and the
    // error number is lost (seen under Wine).
    Info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    Info.hwnd = Application().Handle();
    Info.lpFile = Record.File.c_str();
    Info.lpParameters = Record.Parameters.c_str();
    Info.lpDirectory = Record.Directory.c_str();
    Info.nShow = Record.Show;

    ProgramResult Result;
    Result.Started = ShellExecuteExA(&Info) != FALSE;
    if (!Result.Started) {
        const DWORD Error = GetLastError();
        if (StartFailureReport)
            StartFailureReport("Execution error " + IntToText(static_cast<int>(Error), false) +
                               " trying to run " + Request.Folder + Request.FileName + " " +
                               Request.Params);
        return Result;
    }
    const ProcessHandle Process(Info.hProcess);
    if (Request.Wait && Process)
        Result.ExitCode = WaitForExit(Process.Get());
    return Result;
}
