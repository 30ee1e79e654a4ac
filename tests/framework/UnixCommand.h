#pragma once
// Linux programs (xdotool, Ghostscript) started from a Windows test that runs
// under Wine. Wine starts a non-Windows executable itself but hands back no
// process handle, so the shell that runs the command writes its exit status
// to a file, and the test waits for that file.

#include <windows.h>

#include <string>

bool UnderWine();
// The Linux path of a Windows path (Wine only; empty elsewhere).
std::string UnixPath(const std::string& WindowsPath);
// The X display Wine's windows are on, from the environment the test was
// started with; empty when there is none.
std::string XDisplay();

class UnixCommand {
  public:
    // Starts ShellCommand with /bin/sh. It must hold no double quote.
    explicit UnixCommand(const std::string& ShellCommand);
    UnixCommand(const UnixCommand&) = delete;
    UnixCommand& operator=(const UnixCommand&) = delete;
    ~UnixCommand();

    bool Started() const { return FStarted; }
    // True, with the command's exit status, once it has ended.
    bool Ended(int& Status) const;

  private:
    std::string FStatusFile; // Windows path
    bool FStarted = false;
};

// Runs ShellCommand and waits for its end, dispatching this thread's messages
// meanwhile; -1 when it did not start or did not end within the time-out.
int RunUnixCommand(const std::string& ShellCommand, DWORD TimeoutMs = 30000);
