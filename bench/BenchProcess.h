#pragma once
// The programs a Windows benchmark starts and ends.

#include "base/KernelHandles.h"

#include <windows.h>

#include <string>

// A change notification, closed with its own call.
using ChangeNotification = UniqueHandle<InvalidHandleTraits<FindCloseChangeNotification>>;

struct StartedProgram {
    ProcessHandle Process; // empty when the program could not be started
    DWORD Id = 0;
};

// Starts CommandLine in Folder; the program's thread handle is not kept.
inline StartedProgram StartProgram(std::string CommandLine, const std::string& Folder) {
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Info{};
    CommandLine.push_back('\0');
    StartedProgram Program;
    if (!CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        Folder.c_str(), &Startup, &Info))
        return Program;
    const ThreadHandle Thread(Info.hThread);
    Program.Process.Reset(Info.hProcess);
    Program.Id = Info.dwProcessId;
    return Program;
}

// Ends the program if it still runs, and lets its handle go once it has.
inline void EndProgram(StartedProgram& Program, DWORD WaitMs) {
    if (!Program.Process)
        return;
    if (WaitForSingleObject(Program.Process.Get(), 0) == WAIT_TIMEOUT)
        TerminateProcess(Program.Process.Get(), 1);
    WaitForSingleObject(Program.Process.Get(), WaitMs);
    Program.Process.Reset();
}
