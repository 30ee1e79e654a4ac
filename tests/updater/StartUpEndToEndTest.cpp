// Tovrin.exe's start-up and shutdown as the user sees them, run from a copy
// in a folder of its own, so the files beside it belong to the test alone.
#include "base/KernelHandles.h"
#include "framework/UnixCommand.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"
#include "tovrin/StartTovrin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace WinDriver;

namespace {

const char kTitle[] = "Tamsel Self-Updater";
const char kUsage[] = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}\r"
                      "Options before MainExeName:  /SILENT  /VERYSILENT  /WAIT=seconds";

struct Box {
    HWND Window = nullptr;
    std::string Message;
};

// Waits for a window of the process with this caption and class, reads its
// texts and presses its OK button. Look, when given, runs while the window is
// up, before it is answered.
Box Answer(DWORD ProcessId, const std::string& Caption, const std::string& ClassName,
           const std::function<void()>& Look = {}) {
    WindowFilter Filter;
    Filter.Caption = Caption;
    Filter.ClassName = ClassName;
    Filter.ProcessId = ProcessId;
    Box Found;
    Found.Window = WaitForWindow(Filter, 30000);
    if (!Found.Window)
        return Found;
    if (Look)
        Look();
    HWND Ok = nullptr;
    for (const ControlInfo& Info : Controls(Found.Window)) {
        if (Info.ClassName == "TLabel" || Info.ClassName == "Static")
            Found.Message += Info.Text;
        if ((Info.ClassName == "TButton" || Info.ClassName == "Button") && Info.Text == "OK")
            Ok = Info.Window;
    }
    if (Ok)
        PostClick(Ok);
    else
        PostClose(Found.Window);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(Found.Window); }, 10000));
    return Found;
}

const char kDesktopSizes[] = "Software\\Wine\\Explorer\\Desktops";

// A desktop with a screen of its own size. Wine gives a named desktop the
// size that its name has under HKCU\Software\Wine\Explorer\Desktops; only
// threads attached to the desktop see its windows.
class SizedDesktop {
  public:
    SizedDesktop(const std::string& Name, int Width, int Height) : FName(Name) {
        const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
        RegistryKey Key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopSizes, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            Key.Receive(), nullptr) != ERROR_SUCCESS)
            return;
        FSized = RegSetValueExA(Key.Get(), Name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(Size.c_str()),
                                static_cast<DWORD>(Size.size() + 1)) == ERROR_SUCCESS;
        if (FSized)
            FDesktop = CreateDesktopA(Name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    }
    SizedDesktop(const SizedDesktop&) = delete;
    SizedDesktop& operator=(const SizedDesktop&) = delete;
    ~SizedDesktop() {
        if (FDesktop)
            CloseDesktop(FDesktop);
        if (FSized)
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kDesktopSizes, FName.c_str());
    }
    HDESK Handle() const { return FDesktop; }
    const std::string& Name() const { return FName; }

  private:
    std::string FName;
    bool FSized = false;
    HDESK FDesktop = nullptr;
};

// A program started on a desktop; terminated on destruction if it still runs.
class DesktopProcess {
  public:
    DesktopProcess(const std::string& Program, const std::string& Desktop) {
        std::string CommandLine = Quote(Program);
        std::string DesktopName = Desktop;
        STARTUPINFOA Startup{};
        Startup.cb = sizeof(Startup);
        Startup.lpDesktop = DesktopName.data();
        PROCESS_INFORMATION Info{};
        if (!CreateProcessA(Program.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &Startup, &Info))
            return;
        const ThreadHandle Thread(Info.hThread);
        FProcess.Reset(Info.hProcess);
        FId = Info.dwProcessId;
    }
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;
    ~DesktopProcess() {
        if (FProcess && WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(FProcess.Get(), 1);
            WaitForSingleObject(FProcess.Get(), 5000);
        }
    }
    DWORD Id() const { return FId; }
    bool WaitForExit(DWORD TimeoutMs, DWORD& ExitCode) const {
        return FProcess && WaitForSingleObject(FProcess.Get(), TimeoutMs) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(FProcess.Get(), &ExitCode);
    }

  private:
    ProcessHandle FProcess;
    DWORD FId = 0;
};

// Runs Work on a thread of its own attached to Desktop, where the driver's
// window searches see that desktop's windows. False when it cannot attach.
bool OnDesktop(HDESK Desktop, const std::function<void()>& Work) {
    bool Attached = false;
    std::thread Driver([&] {
        Attached = SetThreadDesktop(Desktop) != 0;
        if (Attached)
            Work();
    });
    Driver.join();
    return Attached;
}

class StartUpEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        FFolder = FTemp.Path();
        ASSERT_TRUE(CopyFileA(BesideProgram("Tovrin.exe").c_str(), (FFolder + "Tovrin.exe").c_str(),
                              FALSE));
    }
    void TearDown() override {
        if (FTovrin.Running())
            FTovrin.Terminate();
    }

    bool Exists(const char* Name) const {
        return GetFileAttributesA((FFolder + Name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    void Write(const char* Name, const std::string& Text) {
        const FileHandle File(CreateFileA((FFolder + Name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(File);
        DWORD Written = 0;
        WriteFile(File.Get(), Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
    }
    HWND MainWindow() const {
        WindowFilter Main;
        Main.Caption = kTitle;
        Main.ClassName = "TMainForm";
        Main.ProcessId = FTovrin.Id();
        Main.VisibleOnly = false;
        return FindTopWindow(Main);
    }
    HWND StatusWindow() const {
        WindowFilter Status;
        Status.Caption = "Self-Update Status";
        Status.ProcessId = FTovrin.Id();
        Status.VisibleOnly = false;
        return FindTopWindow(Status);
    }
    // Without arguments a run ends with the usage message's exit code; a
    // program that ends before its run, with 0.
    void ExpectEnds(int Expected = tovrin::exitUsage) {
        DWORD ExitCode = 1234;
        ASSERT_TRUE(FTovrin.WaitForExit(30000, ExitCode));
        EXPECT_EQ(ExitCode, static_cast<DWORD>(Expected));
    }

    fixture::TempFolder FTemp;
    std::string FFolder;
    Process FTovrin;
};

// Without arguments the run shows its usage message; answering it ends the
// program the ordinary way, through the main window's close.
TEST_F(StartUpEndToEnd, LogAndPositionFileAreGoneAfterARun) {
    const struct {
        bool LeftOver; // files of an earlier run beside the program
    } Cases[] = {{false}, {true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.LeftOver);
        if (Case.LeftOver) {
            Write("Tovrin.log", "an old log\r\n");
            Write("UPHOME.ini", "[WINDOW]\r\nTop=-1000\r\n");
        }
        FTovrin = Process::Start(FFolder + "Tovrin.exe");
        Box Error = Answer(FTovrin.Id(), std::string(kTitle) + " - Error", "TMessageForm");
        ASSERT_NE(Error.Window, nullptr);
        EXPECT_EQ(Error.Message, kUsage);
        ExpectEnds();
        EXPECT_FALSE(Exists("Tovrin.log"));
        EXPECT_FALSE(Exists("UPHOME.ini"));
    }
}

TEST_F(StartUpEndToEnd, StoredPositionPlacesTheMainWindowBeforeItIsMaximised) {
    Write("UPHOME.ini", "[WINDOW]\r\nTop=37\r\nLeft=55\r\n");
    FTovrin = Process::Start(FFolder + "Tovrin.exe");
    WindowFilter Error;
    Error.Caption = std::string(kTitle) + " - Error";
    Error.ProcessId = FTovrin.Id();
    ASSERT_NE(WaitForWindow(Error, 30000), nullptr);
    HWND Main = MainWindow();
    ASSERT_NE(Main, nullptr);
    EXPECT_TRUE(IsZoomed(Main));
    // Restored from maximised, it goes where the file put it. (Wine reports
    // no normal placement across processes, so the test restores it.) Not
    // with SW_RESTORE: that made the disabled main window the active one,
    // taking activation from the message box that the test then answers.
    ShowWindow(Main, SW_SHOWNOACTIVATE);
    ASSERT_FALSE(IsZoomed(Main));
    RECT Bounds{};
    GetWindowRect(Main, &Bounds);
    EXPECT_EQ(Bounds.top, 37);
    EXPECT_EQ(Bounds.left, 55);
    // Closed in its normal state, the position is stored and then deleted.
    Answer(FTovrin.Id(), std::string(kTitle) + " - Error", "TMessageForm");
    ExpectEnds();
    EXPECT_FALSE(Exists("UPHOME.ini"));
}

TEST_F(StartUpEndToEnd, MissingDataDriveIsReportedTwiceAndEndsTheProgram) {
    ASSERT_FALSE((GetLogicalDrives() >> ('Q' - 'A')) & 1);
    ASSERT_TRUE((GetLogicalDrives() >> ('Z' - 'A')) & 1);
    // In either case a drive that is not there is missing.
    for (const char* Drive : {"Q:", "q:"}) {
        SCOPED_TRACE(Drive);
        Write("DATADRV.INI", std::string("[ApplicationData]\r\nDrive=") + Drive + "\r\n");
        Write("Tovrin.log", "an old log\r\n");
        const std::string Expected = std::string("Data drive ") + Drive + " does not exist!";
        FTovrin = Process::Start(FFolder + "Tovrin.exe");
        Box Severe = Answer(FTovrin.Id(), std::string(kTitle) + " - Error", "TMessageForm");
        ASSERT_NE(Severe.Window, nullptr);
        EXPECT_EQ(Severe.Message, Expected);
        Box Standard = Answer(FTovrin.Id(), kTitle, "#32770");
        ASSERT_NE(Standard.Window, nullptr);
        EXPECT_EQ(Standard.Message, Expected);
        EXPECT_EQ(StatusWindow(), nullptr);
        ExpectEnds(0);
        // The start-up ended before the log was deleted.
        EXPECT_TRUE(Exists("Tovrin.log"));
        EXPECT_FALSE(Exists("UPHOME.ini"));
    }
}

TEST_F(StartUpEndToEnd, ExistingDataDriveLetsTheProgramRun) {
    ASSERT_TRUE((GetLogicalDrives() >> ('Z' - 'A')) & 1);
    // An installation that wrote its drive in lower case.
    CreateDirectoryA((FFolder + "Data D").c_str(), nullptr);
    const MappedDrive D('D', FFolder + "Data D\\");
    ASSERT_TRUE(D.Mapped());
    for (const char* Drive : {"Z:", "Z:\\Data", "z:", "d:", "D:"}) {
        SCOPED_TRACE(Drive);
        Write("DATADRV.INI", std::string("[ApplicationData]\r\nDrive=") + Drive + "\r\n");
        FTovrin = Process::Start(FFolder + "Tovrin.exe");
        Box Error = Answer(FTovrin.Id(), std::string(kTitle) + " - Error", "TMessageForm");
        ASSERT_NE(Error.Window, nullptr);
        EXPECT_EQ(Error.Message, kUsage);
        ExpectEnds();
    }
}

// The warning about a narrow screen comes from the start-up, before the main
// window is shown; the run then goes on to its usage message. Only the width
// counts: 800 x 480 is wide enough.
TEST_F(StartUpEndToEnd, NarrowScreenIsWarnedAboutBeforeTheMainWindowShows) {
    if (!UnderWine())
        GTEST_SKIP() << "sizes a desktop through Wine's registry";
    const std::string Warning =
        std::string(kTitle) + " requires a desktop area of at least 800x600 to be fully visible";
    const struct {
        int Width, Height;
        bool Warned;
    } Cases[] = {{640, 480, true}, {800, 480, false}};
    for (const auto& Case : Cases) {
        const std::string Size = std::to_string(Case.Width) + "x" + std::to_string(Case.Height);
        SCOPED_TRACE(Size);
        SizedDesktop Desktop("TovrinTest" + Size + "-" + std::to_string(GetCurrentProcessId()),
                             Case.Width, Case.Height);
        ASSERT_NE(Desktop.Handle(), nullptr) << "error " << GetLastError();
        DesktopProcess Program(FFolder + "Tovrin.exe", Desktop.Name());
        ASSERT_NE(Program.Id(), 0u);

        // Each box up to the usage message, which the run shows, and whether
        // the main window was on the screen while the box was up.
        struct Seen {
            std::string Message;
            bool MainShown;
        };
        std::vector<Seen> Boxes;
        int MainClientWidth = 0;
        ASSERT_TRUE(OnDesktop(Desktop.Handle(), [&] {
            WindowFilter Main;
            Main.Caption = kTitle;
            Main.ClassName = "TMainForm";
            Main.ProcessId = Program.Id();
            Main.VisibleOnly = false;
            for (int Count = 0; Count < 3; ++Count) {
                bool MainShown = false;
                Box Next =
                    Answer(Program.Id(), std::string(kTitle) + " - Error", "TMessageForm", [&] {
                        HWND MainWindow = FindTopWindow(Main);
                        MainShown = MainWindow && IsWindowVisible(MainWindow);
                        if (MainShown && IsZoomed(MainWindow)) {
                            RECT Client{};
                            GetClientRect(MainWindow, &Client);
                            MainClientWidth = Client.right;
                        }
                    });
                if (!Next.Window)
                    break;
                Boxes.push_back({Next.Message, MainShown});
                if (Next.Message == kUsage)
                    break;
            }
        }));
        ASSERT_FALSE(Boxes.empty()) << "no message box on the " << Size << " desktop";
        EXPECT_EQ(Boxes.back().Message, kUsage);
        EXPECT_TRUE(Boxes.back().MainShown) << "the run went on without the main window";
        if (Case.Warned) {
            ASSERT_EQ(Boxes.size(), 2u);
            EXPECT_EQ(Boxes[0].Message, Warning);
            EXPECT_FALSE(Boxes[0].MainShown) << "the main window was shown before the warning";
        } else {
            EXPECT_EQ(Boxes.size(), 1u);
        }
        // Maximised on that desktop, the main window is as wide as its screen.
        EXPECT_EQ(MainClientWidth, Case.Width);
        DWORD ExitCode = 1234;
        ASSERT_TRUE(Program.WaitForExit(30000, ExitCode));
        EXPECT_EQ(ExitCode, static_cast<DWORD>(tovrin::exitUsage));
    }
}

} // namespace
