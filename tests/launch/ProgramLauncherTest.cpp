// RunProgram with real processes: copies of the probe program record how
// they were started, and the test reads those records, the files left
// behind and the message the user is shown.
#include "launch/ProgramLauncher.h"

#include "base/KernelHandles.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"
#include "forms/Application.h"
#include "framework/SystemInfo.h"
#include "framework/VersionRecordScope.h"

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

using WinDriver::ClickButton;
using WinDriver::DialogDriver;
using WinDriver::DialogView;
using WinDriver::ViewOf;

using fixture::Exists;
using fixture::TempFolder;

const char Probe[] = "probe.exe";

std::string ReadAll(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& File, const std::string& Text) {
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    out << Text;
}

// One start as the probe recorded it.
struct ProbeRun {
    std::string CommandLine;
    std::string Folder;
    std::string Show;
    std::string Flags;
};

std::vector<ProbeRun> RunsIn(const std::string& Log) {
    std::vector<ProbeRun> runs;
    std::istringstream in(ReadAll(Log));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "[run]") {
            runs.emplace_back();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (runs.empty() || equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "command_line")
            runs.back().CommandLine = value;
        else if (key == "working_folder")
            runs.back().Folder = value;
        else if (key == "show_window")
            runs.back().Show = value;
        else if (key == "startup_flags")
            runs.back().Flags = value;
    }
    return runs;
}

std::vector<std::string> NamesIn(const std::string& Folder) {
    return fixture::SystemOrder(Folder + "*", [](const WIN32_FIND_DATAA&) { return true; });
}

const WindowsVersionRecord WinXP{2, 5, 1, 2600, "Service Pack 2"};

// File in Folder started directly and shown, and waited for.
ProgramRequest WaitedFor(const std::string& File, const std::string& Params,
                         const std::string& Folder) {
    ProgramRequest request;
    request.FileName = File;
    request.Params = Params;
    request.Folder = Folder;
    request.Wait = true;
    return request;
}

// Each test gets its own folders; the probe writes its records and takes its
// exit codes outside the program's folder, so that folder holds only what
// the program itself or a stray command left there.
class ProgramLauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application().SetTitle("Tamsel Self-Updater");
        codes_ = temp_.Path() + "codes\\";
        log_ = temp_.Path() + "probe.log";
        CreateDirectoryA(codes_.c_str(), nullptr);
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", codes_.c_str());
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", log_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", nullptr);
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", nullptr);
    }

    // A folder below the test's folder holding a copy of the probe; Name may
    // hold several levels.
    std::string ProgramFolder(const std::string& Name) {
        std::string folder = temp_.Path();
        for (std::size_t start = 0; start < Name.size();) {
            const std::size_t end = Name.find('\\', start);
            folder += Name.substr(start, end - start) + "\\";
            CreateDirectoryA(folder.c_str(), nullptr);
            start = end == std::string::npos ? Name.size() : end + 1;
        }
        EXPECT_TRUE(CopyFileA(WinDriver::BesideProgram("probe_child.exe").c_str(),
                              (folder + Probe).c_str(), FALSE))
            << folder;
        return folder;
    }

    // The probe's next runs end with these "CODE [MS]" lines.
    void SetCodes(const std::string& Lines) { WriteAll(codes_ + Probe + ".code", Lines); }

    std::vector<ProbeRun> Runs() const { return RunsIn(log_); }

    TempFolder temp_;
    std::string codes_;
    std::string log_;
};

TEST_F(ProgramLauncherTest, ExitCodeComesBackAsASignedNumber) {
    const std::string folder = ProgramFolder("app");
    const struct {
        const char* code;
        int result;
    } cases[] = {
        {"0", 0},
        {"3", 3},
        // Only the handle tells a program that ended with this code from one
        // that still runs.
        {"259 300", 259},
        {"4294967295", -1},
        {"2147483648", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetCodes(c.code);
        const ProgramResult result = RunProgram(WaitedFor(Probe, "C:\\Home\\ -MV", folder));
        EXPECT_EQ(result.ExitCode, c.result);
        EXPECT_TRUE(result.Started);
    }
    EXPECT_EQ(Runs().size(), std::size(cases));
}

TEST_F(ProgramLauncherTest, WithoutWaitReturnsZeroWhileTheProgramRuns) {
    const std::string folder = ProgramFolder("app");
    SetCodes("5 30000");
    ProgramRequest request;
    request.FileName = Probe;
    request.Params = "-MV";
    request.Folder = folder;
    const ProgramResult result = RunProgram(request);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(result.Started);

    const DWORD id = WinDriver::ChildProcess(GetCurrentProcessId(), Probe);
    ASSERT_NE(id, 0u) << "the program is not running";
    const ProcessHandle child(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
    ASSERT_TRUE(child);
    EXPECT_EQ(WaitForSingleObject(child.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(WinDriver::WaitFor([&] { return Runs().size() == 1; }, 20000));
    TerminateProcess(child.Get(), 1);
    WaitForSingleObject(child.Get(), 10000);
}

TEST_F(ProgramLauncherTest, DirectStartGetsTheShowStateFolderAndParameters) {
    const std::string folder = ProgramFolder("app");
    std::string workingFolder = folder;
    workingFolder.pop_back();
    const struct {
        bool showNormal;
        const char* show;
    } cases[] = {{true, "1"}, {false, "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        SetCodes("0");
        const std::size_t before = Runs().size();
        ProgramRequest request = WaitedFor(Probe, "C:\\Home\\ -MV", folder);
        request.ShowNormal = c.showNormal;
        EXPECT_EQ(RunProgram(request).ExitCode, 0);
        const std::vector<ProbeRun> runs = Runs();
        ASSERT_EQ(runs.size(), before + 1);
        EXPECT_EQ(runs.back().Show, c.show);
        EXPECT_EQ(std::stoul(runs.back().Flags) & STARTF_USESHOWWINDOW,
                  static_cast<unsigned long>(STARTF_USESHOWWINDOW));
        EXPECT_EQ(runs.back().Folder, workingFolder);
        EXPECT_EQ(runs.back().CommandLine, "\"" + folder + Probe + "\" C:\\Home\\ -MV");
    }
}

TEST_F(ProgramLauncherTest, StartFailureIsShownToTheUserAndReturnsZero) {
    const std::string folder = ProgramFolder("app");
    const std::string missingFolder = temp_.Path() + "gone\\";
    const struct {
        const char* name;
        std::string folder;
        std::string file;
        std::string message;
    } cases[] = {
        {"missing file", folder, "Setup.exe",
         "Execution error 2 trying to run " + folder + "Setup.exe C:\\Home\\ -MV"},
        {"missing folder", missingFolder, Probe,
         "Execution error 3 trying to run " + missingFolder + Probe + " C:\\Home\\ -MV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogView view;
        DialogDriver driver([&](HWND Dialog) {
            view = ViewOf(Dialog);
            ClickButton(Dialog, "OK");
        });
        const ProgramResult result = RunProgram(WaitedFor(c.file, "C:\\Home\\ -MV", c.folder));
        ASSERT_TRUE(driver.Finish());
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_FALSE(result.Started);
        EXPECT_EQ(view.Caption, "Tamsel Self-Updater - Information");
        EXPECT_EQ(view.Message, c.message);
        ASSERT_EQ(view.Buttons.size(), 1u);
        EXPECT_EQ(view.Buttons[0].Caption, "OK");
    }
    EXPECT_TRUE(Runs().empty());
    EXPECT_FALSE(Exists(missingFolder));
}

enum class Leave { ByCloseBox, ByTypingExit };

// Plays the user at the console that a program started through the
// interpreter keeps open, on a helper thread while the test thread waits in
// RunProgram. Once the program has recorded its start and ended, it notes
// whether the wait still goes on, then leaves the console. A typed "exit"
// is read only after the interpreter has done its whole command line, so
// anything that line ran has happened by then. Should the console never be
// found, the interpreter is ended so the test cannot hang.
class ConsoleUser {
  public:
    ConsoleUser(std::function<bool()> ProgramRan, Leave How, const std::atomic<bool>& Returned) {
        FThread = std::thread([this, ProgramRan, How, &Returned] {
            const bool ran = WinDriver::WaitFor(ProgramRan, 20000);
            const DWORD self = GetCurrentProcessId();
            DWORD interpreter = 0;
            WinDriver::WaitFor(
                [&] { return (interpreter = WinDriver::ChildProcess(self, "cmd.exe")) != 0; },
                10000);
            const ProcessHandle process(
                OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, interpreter));
            if (!process)
                return;
            if (ran)
                LeaveConsole(interpreter, process.Get(), How, Returned);
            if (WaitForSingleObject(process.Get(), 0) != WAIT_OBJECT_0) {
                TerminateProcess(process.Get(), 1);
                WaitForSingleObject(process.Get(), 10000);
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

  private:
    void LeaveConsole(DWORD Interpreter, HANDLE Process, Leave How,
                      const std::atomic<bool>& Returned) {
        if (const DWORD program = WinDriver::ChildProcess(Interpreter, Probe)) {
            const ProcessHandle running(OpenProcess(SYNCHRONIZE, FALSE, program));
            if (running)
                WaitForSingleObject(running.Get(), 30000);
        }
        HWND console = nullptr;
        WinDriver::WaitFor(
            [&] { return (console = WinDriver::ConsoleWindowOf(Interpreter)) != nullptr; }, 10000);
        FOutlivedProgram = !Returned;
        if (!console)
            return;
        FSeen = true;
        if (How == Leave::ByCloseBox)
            PostMessageA(console, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            WinDriver::PostKeys(console, "exit 7\r");
        FClosed = WaitForSingleObject(Process, 20000) == WAIT_OBJECT_0 &&
                  WinDriver::WaitFor([console] { return !IsWindow(console); }, 10000);
    }

    std::thread FThread;
    std::atomic<bool> FSeen{false};
    std::atomic<bool> FClosed{false};
    std::atomic<bool> FOutlivedProgram{false};
};

// Through the interpreter the program gets the same parameter text as from a
// direct start, whatever the folder and that text hold, and the wait lasts
// until the user leaves the console.
TEST_F(ProgramLauncherTest, KeptOpenConsoleRunsTheProgramAndTheWaitEndsWithIt) {
    const VersionRecordScope scope;
    WindowsVersion() = WinXP;
    const struct {
        const char* folder;
        const char* params;
        Leave how;
    } cases[] = {
        {"app", "C:\\Home\\ -MV", Leave::ByCloseBox},
        {"Program Files\\Sample App", "C:\\Sample Home\\ -MV", Leave::ByTypingExit},
        {"R&D ^2", "-MV", Leave::ByTypingExit},
        {"app", "x & echo hacked > marker.txt", Leave::ByTypingExit},
        {"app", "a|b <c> (d) ^e !f! 50% \"g & h\"", Leave::ByTypingExit},
        {"app", "", Leave::ByTypingExit},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " | " + c.params);
        const std::string folder = ProgramFolder(std::to_string(++number) + "\\" + c.folder);
        std::string workingFolder = folder;
        workingFolder.pop_back();
        SetCodes("0\r\n0\r\n");
        const std::size_t before = Runs().size();

        EXPECT_EQ(RunProgram(WaitedFor(Probe, c.params, folder)).ExitCode, 0);
        std::vector<ProbeRun> runs = Runs();
        ASSERT_EQ(runs.size(), before + 1);
        const ProbeRun direct = runs.back();

        std::atomic<bool> returned{false};
        ConsoleUser user([&] { return Runs().size() == before + 2; }, c.how, returned);
        ProgramRequest keptOpen = WaitedFor(Probe, c.params, folder);
        keptOpen.KeepOpen = true;
        const ProgramResult result = RunProgram(keptOpen);
        returned = true;
        ASSERT_TRUE(user.Finish());
        EXPECT_TRUE(user.OutlivedProgram()) << "the wait ended with the program, not the console";
        EXPECT_TRUE(result.Started);
        if (c.how == Leave::ByTypingExit) {
            EXPECT_EQ(result.ExitCode, 7) << "not the interpreter's exit code";
        }

        // The parameter text as given, after the quoted program path; with
        // none, the interpreter's command line keeps the blank before it.
        const std::string program = "\"" + folder + Probe + "\"";
        runs = Runs();
        ASSERT_EQ(runs.size(), before + 2);
        EXPECT_EQ(runs.back().CommandLine, program + " " + c.params);
        EXPECT_EQ(direct.CommandLine, *c.params ? program + " " + c.params : program);
        EXPECT_EQ(runs.back().Folder, workingFolder);
        EXPECT_EQ(direct.Folder, workingFolder);
        // Nothing but the program is left in its folder or the test's.
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{Probe});
        EXPECT_FALSE(Exists(temp_.Path() + "marker.txt"));
        EXPECT_FALSE(Exists("marker.txt"));
    }
}

// The record RunProgram hands to the shell on each kind of system; the 95
// family's interpreter cannot run here, so only its record is checked.
TEST(ExecuteRecord, InterpreterFollowsTheWindowsKind) {
    const VersionRecordScope scope;
    const WindowsVersionRecord win95{1, 4, 0, 950, ""};
    const WindowsVersionRecord win98{1, 4, 10, 2222, " A "};
    const WindowsVersionRecord winME{1, 4, 90, 3000, " "};
    const struct {
        const char* name;
        WindowsVersionRecord version;
        bool showNormal;
        bool useShell;
        bool keepOpen;
        const char* params;
        const char* file;
        const char* parameters;
    } cases[] = {
        {"98, kept open", win98, true, false, true, "C:\\Home\\ -MV", "COMMAND.COM",
         "/K C:\\Patches\\01Patch1.exe C:\\Home\\ -MV"},
        {"98, kept open, no parameters", win98, true, false, true, "", "COMMAND.COM",
         "/K C:\\Patches\\01Patch1.exe "},
        {"98, kept open and shell", win98, false, true, true, "C:\\Home\\ -MV", "COMMAND.COM",
         "/K C:\\Patches\\01Patch1.exe C:\\Home\\ -MV"},
        {"95, shell", win95, true, true, false, "C:\\Home\\ -MV", "COMMAND.COM",
         "/C C:\\Patches\\01Patch1.exe C:\\Home\\ -MV"},
        {"ME, direct", winME, true, false, false, "C:\\Home\\ -MV", "C:\\Patches\\01Patch1.exe",
         "C:\\Home\\ -MV"},
        {"XP, shell alone is direct", WinXP, true, true, false, "C:\\Home\\ -MV",
         "C:\\Patches\\01Patch1.exe", "C:\\Home\\ -MV"},
        {"XP, kept open", WinXP, false, false, true, "C:\\Home\\ -MV", "CMD.EXE",
         "/K \"\"C:\\Patches\\01Patch1.exe\" C:\\Home\\ -MV\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowsVersion() = c.version;
        ProgramRequest request;
        request.FileName = "01Patch1.exe";
        request.Params = c.params;
        request.Folder = "C:\\Patches\\";
        request.ShowNormal = c.showNormal;
        request.UseShell = c.useShell;
        request.KeepOpen = c.keepOpen;
        const ExecuteRecord record =
            BuildExecuteRecord(request, static_cast<int>(GetWindowsKind()));
        EXPECT_EQ(record.File, c.file);
        EXPECT_EQ(record.Parameters, c.parameters);
        EXPECT_EQ(record.Directory, "C:\\Patches\\");
        EXPECT_EQ(record.Show, c.showNormal ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE);
    }
}

} // namespace
