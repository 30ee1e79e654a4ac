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

ExecuteRecord BuildExecuteRecord(const std::string& FileName, const std::string& Params,
                                 const std::string& Folder, bool ShowNormal, bool UseShell,
                                 bool KeepOpen, int WindowsKind) {
    ExecuteRecord record;
    std::string prefix = CommandPrefix(WindowsKind, KeepOpen, UseShell);
    if (IsBlank(prefix)) {
        record.File = Folder + FileName;
        record.Parameters = Params;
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
                prefix + "\"\"" + Folder + FileName + "\" " + EscapeForCmd(Params) + "\"";
        } else {
            record.Parameters = prefix + Folder + FileName + " " + Params;
        }
    }
    record.Directory = Folder;
    record.Show = ShowNormal ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE;
    return record;
}

int RunProgram(const std::string& FileName, const std::string& Params, const std::string& Folder,
               bool Wait, bool ShowNormal, bool UseShell, bool KeepOpen, bool& Started) {
    const ExecuteRecord record = BuildExecuteRecord(FileName, Params, Folder, ShowNormal, UseShell,
                                                    KeepOpen, static_cast<int>(GetWindowsKind()));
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

    Started = ShellExecuteExA(&info) != FALSE;
    if (!Started) {
        const DWORD error = GetLastError();
        if (StartFailureReport)
            StartFailureReport("Execution error " + IntToText(static_cast<int>(error), false) +
                               " trying to run " + Folder + FileName + " " + Params);
        return 0;
    }
    const ProcessHandle process(info.hProcess);
    if (!Wait || !process)
        return 0;
    return WaitForExit(process.Get());
}

int RunProgram(const std::string& FileName, const std::string& Params, const std::string& Folder,
               bool Wait, bool ShowNormal, bool UseShell, bool KeepOpen) {
    bool started = false;
    return RunProgram(FileName, Params, Folder, Wait, ShowNormal, UseShell, KeepOpen, started);
}
