// RunProgram with real processes: copies of the probe program record how
// they were started, and the test reads those records, the files left
// behind and the message the user is shown.
#include "launch/ProgramLauncher.h"

#include "base/KernelHandles.h"
#include "forms/Application.h"
#include "framework/SystemInfo.h"
#include "framework/UnixCommand.h"
#include "framework/VersionRecordScope.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using WinDriver::DialogAnswerer;

using fixture::Exists;
using fixture::TempFolder;

const char kProbe[] = "probe.exe";

std::string ReadAll(const std::string& File) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

void WriteAll(const std::string& File, const std::string& Text) {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out << Text;
}

// One start as the probe recorded it.
struct ProbeRun {
    std::string CommandLine;
    std::string Folder;
    std::string Show;
    std::string Flags;
};

std::vector<ProbeRun> RunsIn(const std::string& Log) {
    std::vector<ProbeRun> Seen;
    std::istringstream In(ReadAll(Log));
    for (std::string Line; std::getline(In, Line);) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line == "[run]") {
            Seen.emplace_back();
            continue;
        }
        const std::size_t Equals = Line.find('=');
        if (Seen.empty() || Equals == std::string::npos)
            continue;
        const std::string Key = Line.substr(0, Equals);
        const std::string Value = Line.substr(Equals + 1);
        if (Key == "command_line")
            Seen.back().CommandLine = Value;
        else if (Key == "working_folder")
            Seen.back().Folder = Value;
        else if (Key == "show_window")
            Seen.back().Show = Value;
        else if (Key == "startup_flags")
            Seen.back().Flags = Value;
    }
    return Seen;
}

std::vector<std::string> NamesIn(const std::string& Folder) {
    return fixture::SystemOrder(Folder + "*", [](const WIN32_FIND_DATAA&) { return true; });
}

const WindowsVersionRecord kWinXp{2, 5, 1, 2600, "Service Pack 2"};

// File in Folder started directly and shown, and waited for.
ProgramRequest WaitedFor(const std::string& File, const std::string& Params,
                         const std::string& Folder) {
    ProgramRequest Request;
    Request.FileName = File;
    Request.Params = Params;
    Request.Folder = Folder;
    Request.Wait = true;
    return Request;
}

// Each test gets its own folders; the probe writes its records and takes its
// exit codes outside the program's folder, so that folder holds only what
// the program itself or a stray command left there.
class ProgramLauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application().SetTitle("Tamsel Self-Updater");
        FCodes = FTemp.Path() + "codes\\";
        FLog = FTemp.Path() + "probe.log";
        CreateDirectoryA(FCodes.c_str(), nullptr);
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", FCodes.c_str());
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", FLog.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", nullptr);
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", nullptr);
    }

    // A folder below the test's folder holding a copy of the probe; Name may
    // hold several levels.
    std::string ProgramFolder(const std::string& Name) {
        std::string Folder = FTemp.Path();
        for (std::size_t Start = 0; Start < Name.size();) {
            const std::size_t End = Name.find('\\', Start);
            Folder += Name.substr(Start, End - Start) + "\\";
            CreateDirectoryA(Folder.c_str(), nullptr);
            Start = End == std::string::npos ? Name.size() : End + 1;
        }
        EXPECT_TRUE(CopyFileA(WinDriver::BesideProgram("probe_child.exe").c_str(),
                              (Folder + kProbe).c_str(), FALSE))
            << Folder;
        return Folder;
    }

    // The probe's next runs end with these "CODE [MS]" lines.
    void SetCodes(const std::string& Lines) { WriteAll(FCodes + kProbe + ".code", Lines); }

    std::vector<ProbeRun> Runs() const { return RunsIn(FLog); }

    TempFolder FTemp;
    std::string FCodes;
    std::string FLog;
};

TEST_F(ProgramLauncherTest, ExitCodeComesBackAsASignedNumber) {
    const std::string Folder = ProgramFolder("app");
    const struct {
        const char* Code;
        int Result;
    } Cases[] = {
        {"0", 0},
        {"3", 3},
        // Only the handle tells a program that ended with this code from one
        // that still runs.
        {"259 300", 259},
        {"4294967295", -1},
        {"2147483648", INT_MIN},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Code);
        SetCodes(C.Code);
        const ProgramResult Result = RunProgram(WaitedFor(kProbe, "C:\\Home\\ -MV", Folder));
        EXPECT_EQ(Result.ExitCode, C.Result);
        EXPECT_TRUE(Result.Started);
    }
    EXPECT_EQ(Runs().size(), std::size(Cases));
}

// The caller's windows are kept alive through the caller's own pump while
// the program runs.
TEST_F(ProgramLauncherTest, AWaitHandlesTheMessagesThroughTheCallersPump) {
    const std::string Folder = ProgramFolder("app");
    SetCodes("7 300");
    ProgramRequest Request = WaitedFor(kProbe, "-MV", Folder);
    int WhileRunning = 0;
    Request.Pump = [&] {
        if (WinDriver::ChildProcess(GetCurrentProcessId(), kProbe) != 0)
            ++WhileRunning;
        Application().ProcessMessages();
    };
    const ProgramResult Result = RunProgram(Request);
    EXPECT_EQ(Result.ExitCode, 7);
    EXPECT_GT(WhileRunning, 0);
}

TEST_F(ProgramLauncherTest, WithoutWaitReturnsZeroWhileTheProgramRuns) {
    const std::string Folder = ProgramFolder("app");
    SetCodes("5 30000");
    ProgramRequest Request;
    Request.FileName = kProbe;
    Request.Params = "-MV";
    Request.Folder = Folder;
    const ProgramResult Result = RunProgram(Request);
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_TRUE(Result.Started);

    const DWORD Id = WinDriver::ChildProcess(GetCurrentProcessId(), kProbe);
    ASSERT_NE(Id, 0u) << "the program is not running";
    const ProcessHandle Child(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, Id));
    ASSERT_TRUE(Child);
    EXPECT_EQ(WaitForSingleObject(Child.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(WinDriver::WaitFor([&] { return Runs().size() == 1; }, 20000));
    TerminateProcess(Child.Get(), 1);
    WaitForSingleObject(Child.Get(), 10000);
}

TEST_F(ProgramLauncherTest, DirectStartGetsTheShowStateFolderAndParameters) {
    const std::string Folder = ProgramFolder("app");
    std::string WorkingFolder = Folder;
    WorkingFolder.pop_back();
    const struct {
        bool ShowNormal;
        const char* Show;
    } Cases[] = {{true, "1"}, {false, "7"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Show);
        SetCodes("0");
        const std::size_t Before = Runs().size();
        ProgramRequest Request = WaitedFor(kProbe, "C:\\Home\\ -MV", Folder);
        Request.ShowNormal = C.ShowNormal;
        EXPECT_EQ(RunProgram(Request).ExitCode, 0);
        const std::vector<ProbeRun> Seen = Runs();
        ASSERT_EQ(Seen.size(), Before + 1);
        EXPECT_EQ(Seen.back().Show, C.Show);
        EXPECT_EQ(std::stoul(Seen.back().Flags) & STARTF_USESHOWWINDOW,
                  static_cast<unsigned long>(STARTF_USESHOWWINDOW));
        EXPECT_EQ(Seen.back().Folder, WorkingFolder);
        EXPECT_EQ(Seen.back().CommandLine, "\"" + Folder + kProbe + "\" C:\\Home\\ -MV");
    }
}

// A checked file is started by the path the system gives for the handle it
// was checked through: a link on the way, which another program could point
// elsewhere after the check, is not on it. The working folder stays the one
// asked for.
TEST_F(ProgramLauncherTest, CheckedProgramStartsByItsOwnPathNotThroughALink) {
    if (!UnderWine())
        GTEST_SKIP() << "the link is made by the Linux host";
    const std::string Folder = ProgramFolder("real");
    const std::string Link = FTemp.Path() + "link";
    fixture::MakeFolderLink(Folder.substr(0, Folder.size() - 1), Link);
    const FileHandle Checked(CreateFileA((Link + "\\" + kProbe).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Checked);
    SetCodes("4");
    ProgramRequest Request = WaitedFor(kProbe, "C:\\Home\\ -MV", Link + "\\");
    Request.Checked = Checked.Get();
    const ProgramResult Result = RunProgram(Request);
    EXPECT_TRUE(Result.Started);
    EXPECT_FALSE(Result.NotTheCheckedFile);
    EXPECT_EQ(Result.ExitCode, 4);
    const std::vector<ProbeRun> Seen = Runs();
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].CommandLine, "\"" + Folder + kProbe + "\" C:\\Home\\ -MV");
    EXPECT_EQ(Seen[0].Folder, Link);
}

// A program started suspended runs the image of the file it was started
// from, and of no other file.
TEST_F(ProgramLauncherTest, SuspendedProgramRunsTheImageOfItsOwnFileOnly) {
    const std::string Folder = ProgramFolder("image");
    const std::string Program = Folder + kProbe;
    ASSERT_TRUE(CopyFileA(Program.c_str(), (Folder + "copy.exe").c_str(), FALSE));
    std::string CommandLine = "\"" + Program + "\"";
    STARTUPINFOA Startup = {};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Info = {};
    ASSERT_TRUE(CreateProcessA(Program.c_str(), &CommandLine[0], nullptr, nullptr, FALSE,
                               CREATE_SUSPENDED, nullptr, Folder.c_str(), &Startup, &Info));
    const ProcessHandle Process(Info.hProcess);
    const ThreadHandle Thread(Info.hThread);
    const auto Open = [](const std::string& Path) {
        return FileHandle(CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    };
    const FileHandle Own = Open(Program);
    const FileHandle Copy = Open(Folder + "copy.exe");
    EXPECT_TRUE(RunsImageOf(Process.Get(), Own.Get()));
    EXPECT_FALSE(RunsImageOf(Process.Get(), Copy.Get()));
    TerminateProcess(Process.Get(), 0);
    WaitForSingleObject(Process.Get(), INFINITE);
    // Nothing of it ran.
    EXPECT_TRUE(Runs().empty());
}

// A start that fails gives its caller the message for the user and shows
// nothing itself: the caller decides who reads it (a box, the record).
TEST_F(ProgramLauncherTest, StartFailureIsGivenToTheCallerAndReturnsZero) {
    const std::string Folder = ProgramFolder("app");
    const std::string MissingFolder = FTemp.Path() + "gone\\";
    const struct {
        const char* Name;
        std::string Folder;
        std::string File;
        std::string Message;
    } Cases[] = {
        {"missing file", Folder, "Setup.exe",
         "Execution error 2 trying to run " + Folder + "Setup.exe C:\\Home\\ -MV"},
        {"missing folder", MissingFolder, kProbe,
         "Execution error 3 trying to run " + MissingFolder + kProbe + " C:\\Home\\ -MV"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A box would be modal: answered, if it came, before the call returns.
        DialogAnswerer Box("Tamsel Self-Updater - Information", "OK", "TMessageForm");
        const ProgramResult Result = RunProgram(WaitedFor(C.File, "C:\\Home\\ -MV", C.Folder));
        Box.StopLooking();
        EXPECT_FALSE(Box.Wait()) << Box.Message();
        EXPECT_EQ(Result.ExitCode, 0);
        EXPECT_FALSE(Result.Started);
        EXPECT_EQ(Result.Failure, C.Message);
    }
    EXPECT_TRUE(Runs().empty());
    EXPECT_FALSE(Exists(MissingFolder));
}

enum class Leave { ByCloseBox, ByTypingExit };

// Plays the user at the console that a program started through the
// interpreter keeps open, on a helper thread while the test thread waits in
// RunProgram. Once the program has recorded its start and ended, it notes
// whether the wait still goes on, then leaves the console. A typed "exit"
// is read only after the interpreter has done its whole command line, so
// anything that line ran has happened by then. Should the console never be
// found, the interpreter is ended so the test cannot hang.
// Whether the console of process Interpreter shows Text at the end of its
// last line (typed at the prompt, say), read by a helper that attaches to
// it; a key posted to the console's window is not handled at once.
bool ConsoleShows(DWORD Interpreter, const std::string& Text) {
    char Folder[MAX_PATH];
    GetTempPathA(MAX_PATH, Folder);
    const std::string Log = std::string(Folder) + "console-" +
                            std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(Interpreter) + ".log";
    DeleteFileA(Log.c_str());
    WinDriver::Process Reader = WinDriver::Process::Start(
        WinDriver::BesideProgram("probe_child.exe"),
        "--read-console=" + std::to_string(Interpreter) + " --out=" + WinDriver::Quote(Log));
    DWORD Code = 0;
    Reader.WaitForExit(10000, Code);
    std::ifstream In(Log, std::ios::binary);
    const std::string Lines{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    In.close();
    DeleteFileA(Log.c_str());
    const std::string Marker = "console=";
    const std::size_t Last = Lines.rfind(Marker);
    if (Last == std::string::npos)
        return false;
    const std::string Line =
        Lines.substr(Last + Marker.size(), Lines.find("\r\n", Last) - Last - Marker.size());
    return Line.size() >= Text.size() &&
           Line.compare(Line.size() - Text.size(), Text.size(), Text) == 0;
}

class ConsoleUser {
  public:
    ConsoleUser(std::function<bool()> ProgramRan, Leave How, const std::atomic<bool>& Returned) {
        FThread = std::thread([this, ProgramRan, How, &Returned] {
            const bool Ran = WinDriver::WaitFor(ProgramRan, 20000);
            const DWORD Self = GetCurrentProcessId();
            DWORD Interpreter = 0;
            WinDriver::WaitFor(
                [&] { return (Interpreter = WinDriver::ChildProcess(Self, "cmd.exe")) != 0; },
                10000);
            const ProcessHandle Process(
                OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, Interpreter));
            if (!Process)
                return;
            FInterpreterImage = WinDriver::ProcessImage(Interpreter);
            if (Ran)
                LeaveConsole(Interpreter, Process.Get(), How, Returned);
            if (WaitForSingleObject(Process.Get(), 0) != WAIT_OBJECT_0) {
                TerminateProcess(Process.Get(), 1);
                WaitForSingleObject(Process.Get(), 10000);
            }
        });
    }
    ConsoleUser(const ConsoleUser&) = delete;
    ConsoleUser& operator=(const ConsoleUser&) = delete;
    ~ConsoleUser() {
        if (FThread.joinable())
            FThread.join();
    }

    // True when the console was found and went away as the user left it.
    bool Finish() {
        if (FThread.joinable())
            FThread.join();
        return FSeen && FClosed;
    }
    // Whether RunProgram was still waiting after the program had ended.
    bool OutlivedProgram() const { return FOutlivedProgram; }
    // False when typed keys were not seen in the console.
    bool Typed() const { return FTyped; }
    // The file the interpreter was started from, in lower case; read after
    // Finish.
    const std::string& InterpreterImage() const { return FInterpreterImage; }

  private:
    void LeaveConsole(DWORD Interpreter, HANDLE Process, Leave How,
                      const std::atomic<bool>& Returned) {
        if (const DWORD Program = WinDriver::ChildProcess(Interpreter, kProbe)) {
            const ProcessHandle Running(OpenProcess(SYNCHRONIZE, FALSE, Program));
            if (Running)
                WaitForSingleObject(Running.Get(), 30000);
        }
        HWND Console = nullptr;
        WinDriver::WaitFor(
            [&] { return (Console = WinDriver::ConsoleWindowOf(Interpreter)) != nullptr; }, 10000);
        FOutlivedProgram = !Returned;
        if (!Console)
            return;
        FSeen = true;
        if (How == Leave::ByCloseBox) {
            PostMessageA(Console, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            // Enter goes once the console shows the command: nothing is
            // typed into a console that is not ready for it.
            WinDriver::PostKeys(Console, "exit 7");
            FTyped =
                WinDriver::WaitFor([&] { return ConsoleShows(Interpreter, "exit 7"); }, 20000, 100);
            WinDriver::PostKeys(Console, "\r");
        }
        FClosed = WaitForSingleObject(Process, 20000) == WAIT_OBJECT_0 &&
                  WinDriver::WaitFor([Console] { return !IsWindow(Console); }, 10000);
    }

    std::string FInterpreterImage;
    std::thread FThread;
    std::atomic<bool> FSeen{false};
    std::atomic<bool> FClosed{false};
    std::atomic<bool> FOutlivedProgram{false};
    std::atomic<bool> FTyped{true};
};

// Through the interpreter the program gets the same parameter text as from a
// direct start, whatever the folder and that text hold, and the wait lasts
// until the user leaves the console.
TEST_F(ProgramLauncherTest, KeptOpenConsoleRunsTheProgramAndTheWaitEndsWithIt) {
    const VersionRecordScope Scope;
    WindowsVersion() = kWinXp;
    const struct {
        const char* Folder;
        const char* Params;
        Leave How;
    } Cases[] = {
        {"app", "C:\\Home\\ -MV", Leave::ByCloseBox},
        {"Program Files\\Sample App", "C:\\Sample Home\\ -MV", Leave::ByTypingExit},
        {"R&D ^2", "-MV", Leave::ByTypingExit},
        {"app", "x & echo hacked > marker.txt", Leave::ByTypingExit},
        {"app", "a|b <c> (d) ^e !f! 50% \"g & h\"", Leave::ByTypingExit},
        {"app", "", Leave::ByTypingExit},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Folder) + " | " + C.Params);
        const std::string Folder = ProgramFolder(std::to_string(++Number) + "\\" + C.Folder);
        std::string WorkingFolder = Folder;
        WorkingFolder.pop_back();
        SetCodes("0\r\n0\r\n");
        const std::size_t Before = Runs().size();

        EXPECT_EQ(RunProgram(WaitedFor(kProbe, C.Params, Folder)).ExitCode, 0);
        std::vector<ProbeRun> Seen = Runs();
        ASSERT_EQ(Seen.size(), Before + 1);
        const ProbeRun Direct = Seen.back();

        std::atomic<bool> Returned{false};
        ConsoleUser User([&] { return Runs().size() == Before + 2; }, C.How, Returned);
        ProgramRequest KeptOpen = WaitedFor(kProbe, C.Params, Folder);
        KeptOpen.KeepOpen = true;
        const ProgramResult Result = RunProgram(KeptOpen);
        Returned = true;
        ASSERT_TRUE(User.Finish());
        EXPECT_TRUE(User.Typed()) << "the console never showed what was typed";
        EXPECT_TRUE(User.OutlivedProgram()) << "the wait ended with the program, not the console";
        EXPECT_TRUE(Result.Started);
        if (C.How == Leave::ByTypingExit) {
            EXPECT_EQ(Result.ExitCode, 7) << "not the interpreter's exit code";
        }

        // The parameter text as given, after the quoted program path; with
        // none, the interpreter's command line keeps the blank before it.
        const std::string Program = "\"" + Folder + kProbe + "\"";
        Seen = Runs();
        ASSERT_EQ(Seen.size(), Before + 2);
        EXPECT_EQ(Seen.back().CommandLine, Program + " " + C.Params);
        EXPECT_EQ(Direct.CommandLine, *C.Params ? Program + " " + C.Params : Program);
        EXPECT_EQ(Seen.back().Folder, WorkingFolder);
        EXPECT_EQ(Direct.Folder, WorkingFolder);
        // Nothing but the program is left in its folder or the test's.
        EXPECT_EQ(NamesIn(Folder), std::vector<std::string>{kProbe});
        EXPECT_FALSE(Exists(FTemp.Path() + "marker.txt"));
        EXPECT_FALSE(Exists("marker.txt"));
    }
}

// A folder the system names, ending with "\".
std::string FolderFrom(UINT(WINAPI* Query)(LPSTR, UINT)) {
    char Path[MAX_PATH];
    const UINT Length = Query(Path, MAX_PATH);
    return std::string(Path, Length < MAX_PATH ? Length : 0) + "\\";
}

// A "cmd.exe" in the program's folder, which is also its working folder, or
// in the caller's current folder never runs in place of the system's
// interpreter. The stand-in is the probe: it would record its start and end
// at once with code 9.
TEST_F(ProgramLauncherTest, KeptOpenConsoleIsTheSystemsInterpreterNeverACmdNearby) {
    const VersionRecordScope Scope;
    WindowsVersion() = kWinXp;
    const std::string Folder = ProgramFolder("app");
    const std::string Current = FTemp.Path() + "current\\";
    ASSERT_TRUE(CreateDirectoryA(Current.c_str(), nullptr));
    for (const std::string& Near : {Folder, Current})
        ASSERT_TRUE(CopyFileA(WinDriver::BesideProgram("probe_child.exe").c_str(),
                              (Near + "cmd.exe").c_str(), FALSE));
    WriteAll(FCodes + "cmd.exe.code", "9\r\n9\r\n");
    SetCodes("0");

    std::atomic<bool> Returned{false};
    ProgramResult Result;
    ConsoleUser User([&] { return !Runs().empty(); }, Leave::ByTypingExit, Returned);
    {
        const fixture::CurrentFolderScope InCurrent(Current);
        ProgramRequest KeptOpen = WaitedFor(kProbe, "C:\\Home\\ -MV", Folder);
        KeptOpen.KeepOpen = true;
        Result = RunProgram(KeptOpen);
    }
    Returned = true;
    ASSERT_TRUE(User.Finish()) << "no console of the interpreter was seen";
    std::string Cmd = FolderFrom(GetSystemDirectoryA) + "cmd.exe";
    CharLowerBuffA(Cmd.data(), static_cast<DWORD>(Cmd.size()));
    EXPECT_EQ(User.InterpreterImage(), Cmd);
    EXPECT_TRUE(Result.Started);
    EXPECT_EQ(Result.ExitCode, 7) << "not the exit code the user typed";
    // One record, the program's own: no stand-in ran.
    const std::vector<ProbeRun> Seen = Runs();
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].CommandLine, "\"" + Folder + kProbe + "\" C:\\Home\\ -MV");
}

// What RunProgram hands to CreateProcess on each kind of system: the file
// that runs always by its full path, the interpreter from the system's own
// folder. The 95 family's interpreter cannot run here, so only its record
// is checked.
TEST(StartRecord, InterpreterFollowsTheWindowsKindAndIsNamedByItsFullPath) {
    const VersionRecordScope Scope;
    const WindowsVersionRecord Win95{1, 4, 0, 950, ""};
    const WindowsVersionRecord Win98{1, 4, 10, 2222, " A "};
    const WindowsVersionRecord WinMe{1, 4, 90, 3000, " "};
    const std::string CommandCom = FolderFrom(GetWindowsDirectoryA) + "COMMAND.COM";
    const std::string Cmd = FolderFrom(GetSystemDirectoryA) + "cmd.exe";
    const std::string Patch = "C:\\Patches\\01Patch1.exe";
    const struct {
        const char* Name;
        WindowsVersionRecord Version;
        bool ShowNormal;
        bool UseShell;
        bool KeepOpen;
        const char* Params;
        std::string Application;
        const char* Parameters;
    } Cases[] = {
        {"98, kept open", Win98, true, false, true, "C:\\Home\\ -MV", CommandCom,
         "/K C:\\Patches\\01Patch1.exe C:\\Home\\ -MV"},
        {"98, kept open, no parameters", Win98, true, false, true, "", CommandCom,
         "/K C:\\Patches\\01Patch1.exe "},
        {"98, kept open and shell", Win98, false, true, true, "C:\\Home\\ -MV", CommandCom,
         "/K C:\\Patches\\01Patch1.exe C:\\Home\\ -MV"},
        {"95, shell", Win95, true, true, false, "C:\\Home\\ -MV", CommandCom,
         "/C C:\\Patches\\01Patch1.exe C:\\Home\\ -MV"},
        {"ME, direct", WinMe, true, false, false, "C:\\Home\\ -MV", Patch, "C:\\Home\\ -MV"},
        {"XP, shell alone is direct", kWinXp, true, true, false, "C:\\Home\\ -MV", Patch,
         "C:\\Home\\ -MV"},
        {"XP, direct, no parameters", kWinXp, true, false, false, "", Patch, ""},
        {"XP, kept open", kWinXp, false, false, true, "C:\\Home\\ -MV", Cmd,
         "/K \"\"C:\\Patches\\01Patch1.exe\" C:\\Home\\ -MV\""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WindowsVersion() = C.Version;
        ProgramRequest Request;
        Request.FileName = "01Patch1.exe";
        Request.Params = C.Params;
        Request.Folder = "C:\\Patches\\";
        Request.ShowNormal = C.ShowNormal;
        Request.UseShell = C.UseShell;
        Request.KeepOpen = C.KeepOpen;
        const StartRecord Record = BuildStartRecord(Request, static_cast<int>(GetWindowsKind()));
        EXPECT_EQ(Record.Application, C.Application);
        EXPECT_EQ(Record.Parameters, C.Parameters);
        EXPECT_EQ(Record.Directory, "C:\\Patches\\");
        EXPECT_EQ(Record.Show, C.ShowNormal ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE);
        // The command line names the same file as the application name, so
        // the program reads its own path first, as from the shell.
        EXPECT_EQ(CommandLineOf(Record),
                  "\"" + C.Application + "\"" +
                      (*C.Parameters ? std::string(" ") + C.Parameters : std::string()));
    }
}

// A start that failed because the new process ended before it ran (Wine's
// ERROR_INTERNAL_ERROR) is tried again, up to three tries; any other error
// ends the tries at once, with its own code.
TEST(StartTries, OnlyAnInternalErrorIsTriedAgainAndOnlyThreeTimes) {
    const struct {
        const char* Name;
        std::vector<unsigned long> Codes; // what each try gives
        std::size_t Tries;
        unsigned long Result;
    } Cases[] = {
        {"started at once", {ERROR_SUCCESS}, 1, ERROR_SUCCESS},
        {"started on the second try", {ERROR_INTERNAL_ERROR, ERROR_SUCCESS}, 2, ERROR_SUCCESS},
        {"started on the third try",
         {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, ERROR_SUCCESS},
         3,
         ERROR_SUCCESS},
        {"failing every time",
         {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, ERROR_SUCCESS},
         3,
         ERROR_INTERNAL_ERROR},
        {"missing file", {ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}, 1, ERROR_FILE_NOT_FOUND},
        {"another error after an internal one",
         {ERROR_INTERNAL_ERROR, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
         2,
         ERROR_ACCESS_DENIED},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::size_t Tries = 0;
        const unsigned long Result = StartTryingAgainAfterInternalError(
            [&] { return Tries < C.Codes.size() ? C.Codes[Tries++] : ERROR_SUCCESS; });
        EXPECT_EQ(Tries, C.Tries);
        EXPECT_EQ(Result, C.Result);
    }
}

} // namespace
