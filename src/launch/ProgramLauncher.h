#pragma once
// Starts another program through the Windows shell, directly or through the
// command interpreter, and optionally waits for it while the program's own
// windows stay responsive.

#include <string>

// The launcher shows nothing itself, so that it needs no dialog: a program
// that wants the user to read why a start failed ("Execution error 2 trying to
// run ...") registers the function that shows it once at start-up.
using StartFailureReporter = void (*)(const std::string& Message);
void SetStartFailureReporter(StartFailureReporter Reporter);

// What ShellExecuteEx is asked to do.
struct ExecuteRecord {
    std::string File;
    std::string Parameters;
    std::string Directory;
    int Show = 0;
};

ExecuteRecord BuildExecuteRecord(const std::string& FileName, const std::string& Params,
                                 const std::string& Folder, bool ShowNormal, bool UseShell,
                                 bool KeepOpen, int WindowsKind);

// The exit code when waited for (259 when the wait was cut short because the
// application is terminating); 0 when not waiting or when the start failed.
int RunProgram(const std::string& FileName, const std::string& Params, const std::string& Folder,
               bool Wait, bool ShowNormal, bool UseShell, bool KeepOpen);

// The same; Started tells a failed start (already reported) from
// a program that ended with code 0.
int RunProgram(const std::string& FileName, const std::string& Params, const std::string& Folder,
               bool Wait, bool ShowNormal, bool UseShell, bool KeepOpen, bool& Started);
