// Tovrin.exe's start-up and shutdown as the user sees them, run from a copy
// in a folder of its own, so the files beside it belong to the test alone.
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <string>

using namespace WinDriver;

namespace {

const char Title[] = "Tamsel Self-Updater";
const char Usage[] = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}";

struct Box {
    HWND Window = nullptr;
    std::string Message;
};

// Waits for a window of the process with this caption and class, reads its
// texts and presses its OK button.
Box Answer(DWORD ProcessId, const std::string& Caption, const std::string& ClassName) {
    WindowFilter Filter;
    Filter.Caption = Caption;
    Filter.ClassName = ClassName;
    Filter.ProcessId = ProcessId;
    Box Found;
    Found.Window = WaitForWindow(Filter, 30000);
    if (!Found.Window)
        return Found;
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

class StartUpEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        char Temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, Temp);
        Folder =
            std::string(Temp) + "tovrin-startup-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(Folder.c_str(), nullptr);
        ASSERT_TRUE(
            CopyFileA(BesideProgram("Tovrin.exe").c_str(), (Folder + "Tovrin.exe").c_str(), FALSE));
    }
    void TearDown() override {
        if (Tovrin.Running())
            Tovrin.Terminate();
        for (const char* Name : {"Tovrin.exe", "Tovrin.log", "UPHOME.ini", "DATADRV.INI"})
            DeleteFileA((Folder + Name).c_str());
        RemoveDirectoryA(Folder.c_str());
    }

    bool Exists(const char* Name) const {
        return GetFileAttributesA((Folder + Name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    void Write(const char* Name, const std::string& Text) {
        HANDLE File = CreateFileA((Folder + Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(File, INVALID_HANDLE_VALUE);
        DWORD Written = 0;
        WriteFile(File, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
        CloseHandle(File);
    }
    HWND MainWindow() const {
        WindowFilter Main;
        Main.Caption = Title;
        Main.ClassName = "TMainForm";
        Main.ProcessId = Tovrin.Id();
        Main.VisibleOnly = false;
        return FindTopWindow(Main);
    }
    HWND StatusWindow() const {
        WindowFilter Status;
        Status.Caption = "Self-Update Status";
        Status.ProcessId = Tovrin.Id();
        Status.VisibleOnly = false;
        return FindTopWindow(Status);
    }
    void ExpectEnds() {
        DWORD ExitCode = 1234;
        ASSERT_TRUE(Tovrin.WaitForExit(30000, ExitCode));
        EXPECT_EQ(ExitCode, 0u);
    }

    std::string Folder;
    Process Tovrin;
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
        Tovrin = Process::Start(Folder + "Tovrin.exe");
        Box Error = Answer(Tovrin.Id(), std::string(Title) + " - Error", "TMessageForm");
        ASSERT_NE(Error.Window, nullptr);
        EXPECT_EQ(Error.Message, Usage);
        ExpectEnds();
        EXPECT_FALSE(Exists("Tovrin.log"));
        EXPECT_FALSE(Exists("UPHOME.ini"));
    }
}

TEST_F(StartUpEndToEnd, StoredPositionPlacesTheMainWindowBeforeItIsMaximised) {
    Write("UPHOME.ini", "[WINDOW]\r\nTop=37\r\nLeft=55\r\n");
    Tovrin = Process::Start(Folder + "Tovrin.exe");
    WindowFilter Error;
    Error.Caption = std::string(Title) + " - Error";
    Error.ProcessId = Tovrin.Id();
    ASSERT_NE(WaitForWindow(Error, 30000), nullptr);
    HWND Main = MainWindow();
    ASSERT_NE(Main, nullptr);
    EXPECT_TRUE(IsZoomed(Main));
    // Restored from maximised, it goes where the file put it. (Wine reports
    // no normal placement across processes, so the test restores it.)
    ShowWindow(Main, SW_RESTORE);
    ASSERT_FALSE(IsZoomed(Main));
    RECT Bounds{};
    GetWindowRect(Main, &Bounds);
    EXPECT_EQ(Bounds.top, 37);
    EXPECT_EQ(Bounds.left, 55);
    // Closed in its normal state, the position is stored and then deleted.
    Answer(Tovrin.Id(), std::string(Title) + " - Error", "TMessageForm");
    ExpectEnds();
    EXPECT_FALSE(Exists("UPHOME.ini"));
}

TEST_F(StartUpEndToEnd, MissingDataDriveIsReportedTwiceAndEndsTheProgram) {
    ASSERT_FALSE((GetLogicalDrives() >> ('Q' - 'A')) & 1);
    ASSERT_TRUE((GetLogicalDrives() >> ('Z' - 'A')) & 1);
    // Lower case is never a drive that exists, even when the drive does.
    for (const char* Drive : {"Q:", "z:"}) {
        SCOPED_TRACE(Drive);
        Write("DATADRV.INI", std::string("[ApplicationData]\r\nDrive=") + Drive + "\r\n");
        Write("Tovrin.log", "an old log\r\n");
        const std::string Expected = std::string("Data drive ") + Drive + " does not exist!";
        Tovrin = Process::Start(Folder + "Tovrin.exe");
        Box Severe = Answer(Tovrin.Id(), std::string(Title) + " - Error", "TMessageForm");
        ASSERT_NE(Severe.Window, nullptr);
        EXPECT_EQ(Severe.Message, Expected);
        Box Standard = Answer(Tovrin.Id(), Title, "#32770");
        ASSERT_NE(Standard.Window, nullptr);
        EXPECT_EQ(Standard.Message, Expected);
        EXPECT_EQ(StatusWindow(), nullptr);
        ExpectEnds();
        // The start-up ended before the log was deleted.
        EXPECT_TRUE(Exists("Tovrin.log"));
        EXPECT_FALSE(Exists("UPHOME.ini"));
    }
}

TEST_F(StartUpEndToEnd, ExistingDataDriveLetsTheProgramRun) {
    ASSERT_TRUE((GetLogicalDrives() >> ('Z' - 'A')) & 1);
    for (const char* Drive : {"Z:", "Z:\\Data"}) {
        SCOPED_TRACE(Drive);
        Write("DATADRV.INI", std::string("[ApplicationData]\r\nDrive=") + Drive + "\r\n");
        Tovrin = Process::Start(Folder + "Tovrin.exe");
        Box Error = Answer(Tovrin.Id(), std::string(Title) + " - Error", "TMessageForm");
        ASSERT_NE(Error.Window, nullptr);
        EXPECT_EQ(Error.Message, Usage);
        ExpectEnds();
    }
}

} // namespace
