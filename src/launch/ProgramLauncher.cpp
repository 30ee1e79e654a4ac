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
        const DWORD state = WaitForSingleObject(Process, 0);
        if (state == WAIT_FAILED)
            return 0;
        if (state == WAIT_OBJECT_0) {
            DWORD code = 0;
            return GetExitCodeProcess(Process, &code) ? static_cast<int>(code) : 0;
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
    const std::string path = Request.Folder + Request.FileName;
    ExecuteRecord record;
    std::string prefix = CommandPrefix(WindowsKind, Request.KeepOpen, Request.UseShell);
    if (IsBlank(prefix)) {
        record.File = path;
        record.Parameters = Request.Params;
    } else {
        std::string word;
        TakeFirstWord(prefix, word);
        record.File = word;
        if (word == "CMD.EXE") {
            // The whole command in one pair of quotes, which CMD.EXE strips,
            // with the program's path quoted inside: a blank or a special
            // character in the folder cannot split the path or start a
            // command of its own.
            record.Parameters =
                prefix + "\"\"" + path + "\" " + EscapeForCmd(Request.Params) + "\"";
        } else {
            record.Parameters = prefix + path + " " + Request.Params;
        }
    }
    record.Directory = Request.Folder;
    record.Show = Request.ShowNormal ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE;
    return record;
}

ProgramResult RunProgram(const ProgramRequest& Request) {
    const ExecuteRecord record = BuildExecuteRecord(Request, static_cast<int>(GetWindowsKind()));
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // Without NO_UI the shell shows an error box of its own first and the
    // error number is lost (seen under Wine).
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = Application().Handle();
    info.lpFile = record.File.c_str();
    info.lpParameters = record.Parameters.c_str();
    info.lpDirectory = record.Directory.c_str();
    info.nShow = record.Show;

    ProgramResult result;
    result.Started = ShellExecuteExA(&info) != FALSE;
    if (!result.Started) {
        const DWORD error = GetLastError();
        if (StartFailureReport)
            StartFailureReport("Execution error " + IntToText(static_cast<int>(error), false) +
                               " trying to run " + Request.Folder + Request.FileName + " " +
                               Request.Params);
        return result;
    }
    const ProcessHandle process(info.hProcess);
    if (Request.Wait && process)
        result.ExitCode = WaitForExit(process.Get());
    return result;
}
