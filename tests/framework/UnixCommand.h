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

// A file that nobody, root included, may change, move or delete while this
// lives: made immutable from Linux (chattr +i), as file rights do not stop
// a test that runs as root. Made changeable again at the end, also when the
// test fails.
class ImmutableFile {
  public:
    explicit ImmutableFile(const std::string& WindowsPath);
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    ~ImmutableFile();

    bool Made() const { return FMade; }
    // Changeable again from now on.
    void Release();

  private:
    std::string FUnixPath;
    bool FMade = false;
};

// Drive Letter: of the Wine prefix, pointing at a Windows folder: a link in
// the prefix's dosdevices folder and the drive's device entry, both removed
// at the end. Not made when the drive exists already.
class MappedDrive {
  public:
    MappedDrive(char Letter, const std::string& WindowsFolder);
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;
    ~MappedDrive();

    bool Mapped() const { return FMapped; }

  private:
    std::string FLink;
    std::string FDevice;
    std::string FTarget;
    bool FDefined = false;
    bool FMapped = false;
};
