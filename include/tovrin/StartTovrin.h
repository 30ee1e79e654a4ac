#pragma once
// Starting Tovrin, the Tamsel Self-Updater, from a calling application.
// Header only; C++11; the starting itself is Win32 (CreateProcessW). Every
// field is UTF-8, whatever the system's code page: a program that holds its
// paths in the ANSI code page converts them first (MultiByteToWideChar with
// CP_ACP, then WideCharToMultiByte with CP_UTF8).
//
//   tovrin::StartRequest request;
//   request.TovrinExe = homeDir + "Tovrin.exe";
//   request.RunMode = tovrin::Mode::Restart;
//   request.MainExeName = "App.exe";
//   request.HomeDir = homeDir;
//   request.MainWinTitle = "Sample App";          // the main window's exact caption
//   if (tovrin::StartTovrin(request).Started)
//       PostMessageA(mainWindow, WM_CLOSE, 0, 0);  // Tovrin waits for it to go
//
// Tovrin splits its command line without escape characters: blanks separate
// arguments, double quotes group and are dropped, and a pair of quotes where
// an argument would begin is skipped. So every argument is written in quotes
// as it is, a folder ending in a backslash included, and a text that holds a
// double quote, or an empty one, cannot be passed at all.

#include <cstddef>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tovrin {

enum class Mode {
    Patches,  // run the patch programs of PatchDir, then restart the application
    Restart,  // restart the application
    Poked,    // put the application's ".pkd" build in place, then restart it
    Uninstall // ask, then remove the home folder, the shortcuts and the registration
};

// Whether someone is there to answer Tovrin's questions. Unattended runs
// answer each question with its safe answer, show no message and keep
// every answer in Tovrin's record (see docs/INTEGRATION.md).
enum class Quiet {
    None,      // every question and message waits for the user
    Silent,    // /SILENT: the windows show, nothing waits for anyone
    VerySilent // /VERYSILENT: no window and no sound at all
};

// The longest wait an unattended run can be given, in seconds: a day.
const int kLongestWaitSeconds = 86400;

struct StartRequest {
    std::string TovrinExe; // full path of Tovrin.exe
    Mode RunMode = Mode::Restart;
    std::string
        MainExeName;      // the application's executable, relative to HomeDir (not for Uninstall)
    std::string PatchDir; // the folder holding the patch programs (Patches only)
    std::string HomeDir;  // the application's home folder
    std::string MainWinTitle; // the exact caption of the application's main window
    Quiet Unattended = Quiet::None;
    // With Silent or VerySilent: how long Tovrin waits for the application's
    // window and process and for its executable before it gives up
    // (exitGaveUp), 0 to kLongestWaitSeconds; -1: Tovrin's default of 300.
    int WaitSeconds = -1;
};

// A mode's keyword is its word between the angle quotes U+00AB and U+00BB.
inline std::string KeywordWord(Mode RunMode) {
    switch (RunMode) {
    case Mode::Restart:
        return "RESTART";
    case Mode::Poked:
        return "POKED";
    case Mode::Uninstall:
        return "UNINSTALL";
    case Mode::Patches:
        break;
    }
    return std::string();
}

// The keyword in UTF-8, as the command line carries it and Tovrin compares
// it, whatever the system's code page.
inline std::string Keyword(Mode RunMode) {
    const std::string Word = KeywordWord(RunMode);
    return Word.empty() ? Word : "\xC2\xAB" + Word + "\xC2\xBB";
}

// Whether an argument starts as a keyword does: such an argument is never a
// patch folder.
inline bool StartsLikeKeyword(const std::string& Argument) {
    return Argument.compare(0, 2, "\xC2\xAB") == 0;
}

// How a run of Tovrin ended: its process's exit code.
enum ExitCode {
    // Updated or restarted, and the new version started well; or uninstalled.
    exitDone = 0,
    // The command line cannot be used: the usage message was shown.
    exitUsage = 1,
    // The user gave up waiting for the old version: nothing was touched.
    exitGaveUp = 2,
    // A patch failed, or could not start, and the run went on.
    exitPatchFailed = 3,
    // A delivered file was refused for its signature and not used.
    exitRefused = 4,
    // The update was undone, or the previous version put back after the new
    // one failed at start.
    exitPutBack = 5,
    // Something of the application stays after an uninstall.
    exitUninstallIncomplete = 6,
    // The user cancelled the uninstall: nothing was removed.
    exitCancelled = 7,
    // The new version failed at start and was kept, or the previous
    // executable could not be put back in place.
    exitNotStarted = 8,
};

// Whether Path is a full path, one that names the same place whatever the
// current drive and folder: a drive letter, a colon and a backslash (or a
// slash), or a UNC name (two backslashes and then a server). Tovrin itself
// refuses a home or patch folder that is not one; a relative one would be
// completed from the current folder.
inline bool IsFullPath(const std::string& Path) {
    const auto IsSlash = [](char C) { return C == '\\' || C == '/'; };
    if (Path.size() >= 3 && Path[1] == ':' && IsSlash(Path[2]))
        return (Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z');
    return Path.size() >= 3 && IsSlash(Path[0]) && IsSlash(Path[1]) && !IsSlash(Path[2]);
}

namespace detail {

inline bool IsBlankChar(char C) {
    return static_cast<unsigned char>(C) <= ' ';
}

// Empty texts and double quotes cannot be written (see the head of the
// file); a zero would end the command line early.
inline bool CanQuote(const std::string& Text) {
    return !Text.empty() && Text.find('"') == std::string::npos &&
           Text.find('\0') == std::string::npos;
}

// Tovrin joins folders and file names with nothing in between.
inline std::string AsFolder(const std::string& Folder) {
    if (Folder.empty() || Folder[Folder.size() - 1] == '\\' || Folder[Folder.size() - 1] == '/')
        return Folder;
    return Folder + "\\";
}

} // namespace detail

// The command line that starts Tovrin for Request, in UTF-8, or an empty text when
// the request cannot be written as one: an empty or quoted field, or a title
// that is blank or begins or ends with a blank or control character (Tovrin
// trims those and would then wait for a window of another caption). Folders
// without a closing backslash get one.
inline std::string CommandLine(const StartRequest& Request) {
    const bool Uninstall = Request.RunMode == Mode::Uninstall;
    const std::string ExeName = Uninstall ? Keyword(Mode::Uninstall) : Request.MainExeName;
    const std::string PatchDir = Request.RunMode == Mode::Patches
                                     ? detail::AsFolder(Request.PatchDir)
                                     : Keyword(Request.RunMode);
    const std::string HomeDir = detail::AsFolder(Request.HomeDir);
    const std::string& Title = Request.MainWinTitle;
    const std::string* Arguments[] = {&Request.TovrinExe, &ExeName, &PatchDir, &HomeDir, &Title};
    for (const std::string* Argument : Arguments) {
        if (!detail::CanQuote(*Argument))
            return std::string();
    }
    if (detail::IsBlankChar(Title[0]) || detail::IsBlankChar(Title[Title.size() - 1]))
        return std::string();
    // A wait is for an unattended run only: a user decides for himself.
    if (Request.WaitSeconds < -1 || Request.WaitSeconds > kLongestWaitSeconds ||
        (Request.WaitSeconds >= 0 && Request.Unattended == Quiet::None))
        return std::string();

    std::string Line;
    for (const std::string* Argument : Arguments) {
        Line += (Line.empty() ? "\"" : " \"") + *Argument + "\"";
        // The options come right after the program, before the four
        // arguments.
        if (Argument == &Request.TovrinExe) {
            if (Request.Unattended == Quiet::Silent)
                Line += " /SILENT";
            else if (Request.Unattended == Quiet::VerySilent)
                Line += " /VERYSILENT";
            if (Request.WaitSeconds >= 0)
                Line += " /WAIT=" + std::to_string(Request.WaitSeconds);
        }
    }
    return Line;
}

#ifdef _WIN32

namespace detail {

// UTF-8 as UTF-16; false for text that is no UTF-8.
inline bool Utf16(const std::string& Utf8, std::wstring& Wide) {
    Wide.clear();
    if (Utf8.empty())
        return true;
    const int Length = static_cast<int>(Utf8.size());
    const int Size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), Length, nullptr, 0);
    if (Size <= 0)
        return false;
    Wide.resize(static_cast<std::size_t>(Size));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), Length, &Wide[0],
                               Size) == Size;
}

} // namespace detail

struct StartResult {
    bool Started = false;
    // CreateProcessW's error, or ERROR_INVALID_PARAMETER when the request
    // cannot be written as a command line, is no UTF-8, or TovrinExe is no
    // full path.
    DWORD Error = ERROR_SUCCESS;
    DWORD ProcessId = 0;
};

// Starts Tovrin in the home folder and does not wait for it: the calling
// application closes its main window and ends next, which Tovrin waits for.
// Exactly the file TovrinExe names runs, which must be a full path: Windows
// searches no folder for it, the current one included.
inline StartResult StartTovrin(const StartRequest& Request) {
    StartResult Result;
    std::wstring Line, Program, Folder;
    if (!IsFullPath(Request.TovrinExe) || !detail::Utf16(CommandLine(Request), Line) ||
        Line.empty() || !detail::Utf16(Request.TovrinExe, Program) ||
        !detail::Utf16(detail::AsFolder(Request.HomeDir), Folder)) {
        Result.Error = ERROR_INVALID_PARAMETER;
        return Result;
    }
    STARTUPINFOW Startup = {};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Process = {};
    // The program is named apart from the command line, so a path with
    // blanks is never searched for piece by piece; CreateProcessW may write
    // into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(Program.c_str(), &Line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        Folder.c_str(), &Startup, &Process)) {
        Result.Error = GetLastError();
        return Result;
    }
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
    Result.Started = true;
    Result.ProcessId = Process.dwProcessId;
    return Result;
}

#endif

} // namespace tovrin
