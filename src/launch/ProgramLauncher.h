#pragma once
// Starts another program through the Windows shell, directly or through the
// command interpreter, and optionally waits for it while the program's own
// windows stay responsive.

#include <string>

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

// The same; Started tells a failed start (already reported to the user) from
// a program that ended with code 0.
int RunProgram(const std::string& FileName, const std::string& Params, const std::string& Folder,
               bool Wait, bool ShowNormal, bool UseShell, bool KeepOpen, bool& Started);
