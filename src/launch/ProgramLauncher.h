#pragma once
// Starts another program, directly or through the command interpreter, and
// optionally waits for it while the program's own windows stay responsive.
// Every start names the file that runs by its full path: the program in its
// folder, or the system's own interpreter. Nothing is searched for, so a
// "cmd.exe" in the program's folder or the working folder never runs.

#include "base/KernelHandles.h"

#include <functional>
#include <string>

// What to start and how. Callers set the fields they need by name; the
// defaults start the program directly, shown normally, without waiting.
struct ProgramRequest {
    std::string FileName;   // relative to Folder, for example "Convert.exe"
    std::string Params;     // the parameter text, may be empty
    std::string Folder;     // holds the file and is its working folder; ends with "\"
    bool Wait = false;      // wait until the program has ended, for its exit code
    bool ShowNormal = true; // else minimised without taking the focus
    // Through the command interpreter with "/C": the Windows 95 family only;
    // the NT family starts the program directly.
    bool UseShell = false;
    // Through the command interpreter with "/K": its console stays open after
    // the program, and a wait lasts until the user leaves it.
    bool KeepOpen = false;
    // Without Wait: hand the started program's process to the caller.
    bool KeepProcess = false;
    // The file Folder + FileName as it was checked, held open since with
    // writing and deleting by others refused; null when it was not checked.
    // The start then names the file by the path the system gives for this
    // handle (a link on the way, which another program could point
    // elsewhere, is no longer on it), and a program started directly runs
    // only once its image is this very file.
    HANDLE Checked = nullptr;
    // Handles the caller's messages while a wait lasts, so its windows stay
    // responsive; empty: the application's message loop.
    std::function<void()> Pump;
};

struct ProgramResult {
    // The exit code when waited for (259 when the wait was cut short because
    // the application is terminating); 0 when not waiting or when the start
    // failed.
    int ExitCode = 0;
    // False when the start failed: tells that from a program that ended
    // with code 0.
    bool Started = false;
    // Why the start failed, for the user to read ("Execution error 2 trying
    // to run ..."); empty when it started or was not the checked file. The
    // launcher shows nothing itself: its caller tells the user, as the run
    // tells every message, so that a record keeps it and a run nobody
    // attends sends it there without a box.
    std::string Failure;
    // The started program, when it was not waited for and the request asked
    // to keep it: so its caller can watch how its start goes.
    ProcessHandle Process;
    // The program that the system started was not the checked file: it was
    // ended before its first instruction, and nothing was shown (the caller
    // reports it as a refused file).
    bool NotTheCheckedFile = false;
};

ProgramResult RunProgram(const ProgramRequest& Request);

// Calls Start, which starts a program and gives the system's error code
// (ERROR_SUCCESS once it runs), and calls it again after a start that failed
// with ERROR_INTERNAL_ERROR, up to three tries in all; the last code. Wine's
// CreateProcess fails this way now and then (measured: 1 start in 300
// beside a build) when the new process ends before it has run any code of
// the program, so a second start cannot run the program twice. Any other
// error is the same on every try.
unsigned long StartTryingAgainAfterInternalError(const std::function<unsigned long()>& Start);

// What CreateProcess is asked to do.
struct StartRecord {
    // The file that runs, by its full path: Folder + FileName, or the
    // interpreter in the system folder (the Windows folder on the 95
    // family). Empty when the system cannot tell where that folder is.
    std::string Application;
    // The command line after the quoted Application.
    std::string Parameters;
    std::string Directory;
    int Show = 0;
};

// Program is the path the program is started by; empty for Folder +
// FileName.
StartRecord BuildStartRecord(const ProgramRequest& Request, int WindowsKind,
                             const std::string& Program = {});

// The path the system gives for the open file File, without the "\\?\"
// that marks a long path ("\\server\share\..." for a network file); no
// link is on it. Empty where the system cannot tell (before Vista).
std::string FinalPathOf(HANDLE File);

// True when the process Process, started suspended, runs the image that
// File has open (same volume and file number); also true where the system
// cannot name a process's image (before Vista), false when it can but the
// image cannot be opened.
bool RunsImageOf(HANDLE Process, HANDLE File);

// The whole command line: Application in quotes, then Parameters, if any,
// after one blank.
std::string CommandLineOf(const StartRecord& Record);
