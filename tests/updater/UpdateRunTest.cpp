// The update run through Tovrin.exe, with the sample application as the
// real calling application.
#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "framework/SystemInfo.h"
#include "framework/UnixCommand.h"
#include "updater/RunFixture.h"
#include "updater/RunRecord.h"
#include "wayback/SavedState.h"

#include <functional>
#include <memory>
#include <sstream>

using namespace WinDriver;

namespace {

class UpdateRunTest : public RunFixture {};

const char kRestartLog[] = "Waiting for running version to close...Done.\r\n"
                           "Waiting for running version to terminate...Done.\r\n"
                           "Launching new version...\r\n";

// Whether the record of Tovrin's runs says how its current run ended.
bool RunEndRecorded(const Process& Tovrin) {
    const std::string Tag = "[" + std::to_string(Tovrin.Id()) + "] ";
    const std::string Record = ReadFile(DefaultRecordFolder() + "Tovrin.log");
    // Its own run: a process id may have served an earlier run too.
    const size_t Start = Record.rfind(Tag + "Command line: ");
    return Start != std::string::npos &&
           Record.find(Tag + "Run ended: ", Start) != std::string::npos;
}

TEST_F(UpdateRunTest, ThreeArgumentsShowTheUsageAndTouchNothing) {
    Process Tovrin = Process::Start(BesideProgram("Tovrin.exe"),
                                    Quote("App.exe") + " " + Quote(kRestart) + " " + Quote(FHome));
    const std::string Message = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
    EXPECT_NE(Message.find("Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}"),
              std::string::npos)
        << Message;
    ExpectExitCode(Tovrin, tovrin::exitUsage);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(UpdateRunTest, RestartWaitsForTheHiddenWindowThenRelaunches) {
    Process App = Process::Start(Exe(), "--hidden");
    ASSERT_TRUE(WaitFor([&] { return !TopWindows({FTitle, "", App.Id(), false}).empty(); }, 20000));

    // The title comes as several unquoted words with extra blanks.
    std::string Words = FTitle;
    for (size_t At = Words.find(' '); At != std::string::npos; At = Words.find(' ', At + 3))
        Words.replace(At, 1, "   ");
    Process Tovrin = StartTovrin(kRestart, Words);
    HWND Memo = StatusMemo(Tovrin);
    ASSERT_NE(Memo, nullptr);
    ASSERT_TRUE(
        WaitFor([&] { return TextOf(Memo) == "Waiting for running version to close..."; }, 20000));
    // Still waiting while the window is there. The memo answers a read only
    // when the run handles its messages, which its wait does after each look
    // for the window: every answer follows a look that found it, and a wait
    // that had ended would have written its outcome before answering.
    for (int Look = 0; Look < 3; ++Look)
        EXPECT_EQ(TextOf(Memo), "Waiting for running version to close...") << Look;

    for (HWND Window : TopWindows({FTitle, "", App.Id(), false}))
        PostClose(Window);
    EXPECT_EQ(FinalLog(Tovrin), kRestartLog);
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(2));
    const std::string StartLog = Starts();
    EXPECT_NE(StartLog.find("start App.exe version=1 args=\r\n"), std::string::npos) << StartLog;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

TEST_F(UpdateRunTest, SampleApplicationAsksForTheUpdateItself) {
    // The calling application starts Tovrin and closes, as a real one does.
    SetEnvironmentVariableA("TOVRIN_EXE", BesideProgram("Tovrin.exe").c_str());
    Process App = Process::Start(Exe(), "--update=RESTART --linger=700");
    SetEnvironmentVariableA("TOVRIN_EXE", nullptr);
    ASSERT_TRUE(RelaunchedCount(2));
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

// The same home folder under a name with blanks, as under "Program Files".
class UpdateRunWithBlanksTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        const std::string Plain = FHome;
        FHome = Plain.substr(0, Plain.size() - 1) + " with blanks\\";
        ASSERT_TRUE(MoveFileA(Plain.c_str(), FHome.c_str())) << GetLastError();
    }
};

// The sample application asks through StartTovrin.h, as integrators do,
// from a home folder with blanks, for each mode in turn.
TEST_F(UpdateRunWithBlanksTest, SampleApplicationAsksForEachMode) {
    const std::string PatchDir = FHome + "New Patches\\";
    const struct {
        const char* Update;
        const char* Version; // of App.exe afterwards
    } Cases[] = {
        {"RESTART", "1"},
        {"POKED", "3"},
        {"PATCHES", "2"},
    };
    int StartCount = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Update);
        WriteFile(Exe(), Version("1"));
        WriteFile(Companion(".pkd"), Version("3"));
        CreateDirectoryA(PatchDir.c_str(), nullptr);
        WriteFile(PatchDir + "01Patch1.exe", Version("2"));
        const std::string Update =
            std::string(C.Update) == "PATCHES" ? "\"" + PatchDir + "\"" : C.Update;

        SetEnvironmentVariableA("TOVRIN_EXE", BesideProgram("Tovrin.exe").c_str());
        Process App = Process::Start(Exe(), "--update=" + Update + " --linger=700");
        SetEnvironmentVariableA("TOVRIN_EXE", nullptr);
        StartCount += 2; // the asking copy and the relaunched one
        ASSERT_TRUE(RelaunchedCount(StartCount)) << Starts();
        EXPECT_NE(Starts().find("start App.exe version=" + std::string(C.Version) + " args=\r\n"),
                  std::string::npos)
            << Starts();
        EXPECT_EQ(Starts().find("could not start Tovrin"), std::string::npos) << Starts();
        EXPECT_EQ(ReadFile(Exe()), Version(C.Version));
        EXPECT_FALSE(Exists(Companion(".prv")));
        EXPECT_EQ(Exists(Companion(".pkd")), std::string(C.Update) != "POKED");
        EXPECT_EQ(Exists(PatchDir), std::string(C.Update) != "PATCHES");

        // The relaunched copy closes before the next round asks again.
        ASSERT_TRUE(CloseTitledWindows(FTitle, true));
    }
}

struct ReplacementCase {
    const char* Name;
    std::string Mode;
    bool SameDay;
    const char* ExpectedExe;
    bool PpkLeft;
};

TEST_F(UpdateRunTest, ReplacementIsUsedOnlyInPatchModeAndOnlyFromTheSameDay) {
    const std::string PatchDir = FHome + "patches\\";
    const ReplacementCase Cases[] = {
        {"patch, same day", PatchDir, true, "2", false},
        {"patch, other day", PatchDir, false, "1", true},
        {"restart, same day", kRestart, true, "1", true},
        {"poked, same day", kPoked, true, "1", true},
    };
    int Runs = 0;
    for (const ReplacementCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Exe(), Version("1"));
        WriteFile(Companion(".ppk"), Version("2"));
        DeleteFileA(Companion(".pkd").c_str());
        CreateDirectoryA(PatchDir.c_str(), nullptr);
        if (!C.SameDay) {
            const FileHandle H(CreateFileA(Companion(".ppk").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
            FILETIME Old = {0, 0x01C00000}; // a day long gone
            SetFileTime(H.Get(), nullptr, nullptr, &Old);
        }
        Process Tovrin = StartTovrin(C.Mode, FTitle);
        LogToTheEnd(Tovrin);
        ExpectExitCode(Tovrin, tovrin::exitDone);
        EXPECT_EQ(ReadFile(Exe()), Version(C.ExpectedExe));
        EXPECT_EQ(Exists(Companion(".ppk")), C.PpkLeft);
        EXPECT_FALSE(Exists(Companion(".prv")));
        // The relaunched copy must be gone before the next run waits for it.
        ASSERT_TRUE(RelaunchedCount(++Runs));
        ASSERT_TRUE(CloseTitledWindows(FTitle, true));
        DeleteFileA(Companion(".ppk").c_str());
    }
}

// A ".prv" file left before the hand-over: a stale one beside the
// executable goes; one without the executable is what an earlier run moved
// aside before it was stopped, and goes back in place.
TEST_F(UpdateRunTest, APreviousLeftBeforeTheHandOverIsSettled) {
    const struct {
        const char* Name;
        bool ExeThere;
        const char* Previous; // the version in the ".prv" file
    } Cases[] = {
        {"stale previous beside the executable", true, "0"},
        {"earlier run stopped after the move", false, "1"},
    };
    int Runs = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.ExeThere)
            WriteFile(Exe(), Version("1"));
        else
            DeleteFileA(Exe().c_str());
        WriteFile(Companion(".prv"), Version(C.Previous));
        Process Tovrin = StartTovrinHeldOpen(kRestart);
        EXPECT_EQ(HeldFinalLog(Tovrin), kRestartLog);
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_FALSE(Exists(Companion(".prv")));
        ASSERT_TRUE(RelaunchedCount(++Runs));
        ASSERT_TRUE(CloseTitledWindows(FTitle, true));
    }
}

TEST_F(UpdateRunTest, PokedPutsTheBuildInPlace) {
    WriteFile(Companion(".pkd"), Version("P"));
    Process Tovrin = StartTovrinHeldOpen(kPoked);
    const std::string Log = HeldFinalLog(Tovrin);
    EXPECT_NE(Log.find("Activating POKED version...Done.\r\nLaunching new version...\r\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(ReadFile(Exe()), Version("P"));
    EXPECT_FALSE(Exists(Companion(".pkd")));
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_NE(Starts().find("version=P"), std::string::npos);
}

TEST_F(UpdateRunTest, PokedWithoutBuildKeepsTheExecutableAndSaysFailed) {
    Process Tovrin = StartTovrinHeldOpen(kPoked);
    const std::string Log = HeldFinalLog(Tovrin);
    EXPECT_NE(Log.find("Activating POKED version...Failed.\r\nLaunching new version...\r\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    ASSERT_TRUE(RelaunchedCount(1));
}

// «UNINSTALL» as the patch folder alone is a mistake of the caller, never a
// relative folder named like it: the usage message, and nothing is touched.
TEST_F(UpdateRunTest, UninstallKeywordAsPatchFolderAloneShowsTheUsage) {
    Process Tovrin = StartTovrin(kUninstall, Quote(FTitle));
    const std::string Message = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
    EXPECT_NE(Message.find("must be given as both MainExeName and PatchDir."), std::string::npos)
        << Message;
    ExpectExitCode(Tovrin, tovrin::exitUsage);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_FALSE(Exists(SavedFolder(FHome)));
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(UpdateRunTest, AltHeldAtTheEndKeepsTheLogOpen) {
    Process Tovrin = StartTovrinHeldOpen(kRestart);
    HWND Status = StatusWindow(Tovrin);
    HWND Memo = MemoOf(Status);
    ASSERT_NE(Memo, nullptr);
    LetTheRunGoOn();
    HoldAlt(Status);
    const bool Launched = WaitFor([&] { return TextOf(Memo) == kRestartLog; }, 30000);
    // The run is over (its record says how it ended), and the window stays
    // with the whole log.
    const bool Ended = WaitFor([&] { return RunEndRecorded(Tovrin); }, 30000);
    const bool Open = Tovrin.Running() && IsWindowVisible(Status);
    ReleaseAlt();
    ASSERT_TRUE(Launched) << TextOf(Memo);
    EXPECT_TRUE(Ended);
    EXPECT_TRUE(Open);
    EXPECT_EQ(TextOf(Memo), kRestartLog);

    PostClose(Status);
    ExpectExitCode(Tovrin, tovrin::exitDone);
}

TEST_F(UpdateRunTest, BlankTitleDoesNotWaitForCaptionlessWindows) {
    Process Tovrin = StartTovrin(kRestart, Quote("   "));
    EXPECT_EQ(FinalLog(Tovrin), kRestartLog);
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, GivingUpOnAHeldExecutableLeavesEveryFileAsItWas) {
    WriteFile(Companion(".ppk"), Version("2"));
    FileHandle Held(
        CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Held);
    SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", "300");
    Process Tovrin = StartTovrin(FHome + "patches\\", FTitle);
    SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", nullptr);
    HWND Memo = StatusMemo(Tovrin);
    ASSERT_NE(Memo, nullptr);
    std::string Log;
    WaitFor([&] { return (Log = TextOf(Memo)).find("terminate...") != std::string::npos; }, 20000);
    const std::string Question = AnswerDialog(Tovrin, "Tamsel Self-Updater - Confirm", "Give Up");
    EXPECT_NE(Question.find("Keep Waiting"), std::string::npos) << Question;
    // The window closes right after the last word, which the reader may
    // miss; what it saw must be the start of this log.
    Log = LogToTheEnd(Tovrin, Memo, Log);
    Held.Reset();
    // A file held without sharing cannot be copied either: no way back.
    const std::string Expected = "Waiting for running version to close...Done.\r\n"
                                 "Saving the current version...Failed.\r\n"
                                 "Waiting for running version to terminate...Failed.\r\n";
    EXPECT_EQ(Expected.compare(0, Log.size(), Log), 0) << Log;
    EXPECT_GE(Log.size(), Expected.size() - 9) << Log; // at least up to "terminate..."
    ExpectExitCode(Tovrin, tovrin::exitGaveUp);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

// The system refuses the move for a reason waiting cannot mend (here the
// executable may not be changed at all): the user reads the system's reason
// at once, however long the patience for a running version would be.
class ImmovableExecutable : public UpdateRunTest {
  protected:
    void SetUp() override {
        UpdateRunTest::SetUp();
        FLocked = std::make_unique<ImmutableFile>(Exe());
        ASSERT_TRUE(FLocked->Made());
    }
    void TearDown() override {
        if (FLocked)
            FLocked->Release();
        UpdateRunTest::TearDown();
    }

    Process StartOnLockedExecutable(const std::string& Mode) {
        SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", "600000");
        Process Tovrin = StartTovrin(Mode, FTitle);
        SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", nullptr);
        return Tovrin;
    }
    // The question, answered with Button; its texts, checked on the way.
    std::string Answer(const Process& Tovrin, const char* Button) {
        const std::string Question = AnswerDialog(Tovrin, "Tamsel Self-Updater - Confirm", Button);
        EXPECT_NE(Question.find("The executable " + Exe() +
                                " cannot be moved aside for the update: " +
                                SystemErrorText(ERROR_ACCESS_DENIED) + "\r\rTry again?"),
                  std::string::npos)
            << Question;
        EXPECT_NE(Question.find("Try Again\nGive Up\n"), std::string::npos) << Question;
        EXPECT_EQ(Question.find("Keep Waiting"), std::string::npos) << Question;
        return Question;
    }

    std::unique_ptr<ImmutableFile> FLocked;
};

TEST_F(ImmovableExecutable, GivingUpLeavesEveryFileAsItWas) {
    WriteFile(Companion(".ppk"), Version("2"));
    Process Tovrin = StartOnLockedExecutable(FHome + "patches\\");
    HWND Memo = StatusMemo(Tovrin);
    ASSERT_NE(Memo, nullptr);
    // The log as far as it goes while the question is up: the window closes
    // right after the last word, which the reader may miss.
    std::string Log;
    WaitFor([&] { return (Log = TextOf(Memo)).find("terminate...") != std::string::npos; }, 20000);
    // Trying again while the cause is still there asks again.
    Answer(Tovrin, "Try Again");
    Answer(Tovrin, "Give Up");
    Log = LogToTheEnd(Tovrin, Memo, Log);
    const std::string Expected = "Waiting for running version to close...Done.\r\n"
                                 "Saving the current version...Done.\r\n"
                                 "Waiting for running version to terminate...Failed.\r\n";
    EXPECT_EQ(Expected.compare(0, Log.size(), Log), 0) << Log;
    EXPECT_GE(Log.size(), Expected.size() - 9) << Log;
    ExpectExitCode(Tovrin, tovrin::exitGaveUp);
    FLocked->Release();
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(ImmovableExecutable, TryingAgainOnceTheCauseIsGoneFinishesTheRun) {
    Process Tovrin = StartOnLockedExecutable(kRestart);
    HWND Memo = StatusMemo(Tovrin);
    ASSERT_NE(Memo, nullptr);
    ASSERT_NE(WaitForWindow({"Tamsel Self-Updater - Confirm", "", Tovrin.Id(), true}, 30000),
              nullptr);
    std::string Log;
    WaitFor([&] { return (Log = TextOf(Memo)).find("terminate...") != std::string::npos; }, 20000);
    FLocked->Release();
    Answer(Tovrin, "Try Again");
    // The run now sleeps and ends at once: the log is followed, not held.
    Log = LogToTheEnd(Tovrin, Memo, Log);
    EXPECT_EQ(std::string(kRestartLog).compare(0, Log.size(), Log), 0) << Log;
    EXPECT_NE(Log.find("terminate..."), std::string::npos) << Log;
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

// Nobody attends: the run tries again until /WAIT has passed, then gives up
// with every file as it was, and no question waits on the screen.
TEST_F(ImmovableExecutable, AnUnattendedRunTriesAgainUntilTheWaitEnds) {
    for (const UnattendedSwitch& C : kUnattendedSwitches) {
        SCOPED_TRACE(C.Option);
        WriteFile(Companion(".ppk"), Version("2"));
        Process Tovrin = Process::Start(BesideProgram("Tovrin.exe"),
                                        std::string(C.Option) + " /WAIT=2 " + Quote("App.exe") +
                                            " " + Quote(FHome + "patches\\") + " " + Quote(FHome) +
                                            " " + Quote(FTitle));
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, C.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitGaveUp));
        EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
        EXPECT_FALSE(Exists(Companion(".prv")));
        EXPECT_EQ(Starts(), "<missing>");
        const std::string Record = RecordOfRun(Tovrin);
        // Asked twice a second, recorded once.
        const std::string Answer = "[Try Again, Give Up] -> Try Again (unattended)\n";
        const size_t First = Record.find(Answer);
        EXPECT_NE(First, std::string::npos) << Record;
        EXPECT_EQ(Record.find(Answer, First + 1), std::string::npos) << Record;
        EXPECT_NE(Record.find("Note: The wait for the running version ended after 2 seconds; "
                              "nothing was changed.\n"),
                  std::string::npos)
            << Record;
    }
    FLocked->Release();
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
}

// The executable is moved and started: a name that leaves the home folder
// would move and start another program's file.
TEST_F(UpdateRunTest, ExecutableNameOutsideTheHomeFolderShowsTheUsageAndTouchesNothing) {
    const std::string Parent = FHome.substr(0, FHome.rfind('\\', FHome.size() - 2) + 1);
    const std::string Outside = "tovrin-outside-" + std::to_string(GetCurrentProcessId()) + ".exe";
    WriteFile(Parent + Outside, Version("outside"));
    for (const std::string& Name :
         {"..\\" + Outside, Parent + Outside, Exe(), std::string("App*.exe")}) {
        SCOPED_TRACE(Name);
        Process Tovrin =
            Process::Start(BesideProgram("Tovrin.exe"),
                           Quote(Name) + " " + Quote(kRestart) + " " + Quote(FHome) + " " + FTitle);
        const std::string Message = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
        EXPECT_NE(
            Message.find("Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}\r"
                         "Options before MainExeName:  /SILENT  /VERYSILENT  /WAIT=seconds"
                         "\r\rMainExeName must name a file inside HomeDir, not \"" +
                         Name + "\"."),
            std::string::npos)
            << Message;
        ExpectExitCode(Tovrin, tovrin::exitUsage);
        EXPECT_EQ(ReadFile(Parent + Outside), Version("outside"));
        EXPECT_FALSE(Exists(Parent + Outside.substr(0, Outside.size() - 4) + ".prv"));
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_FALSE(Exists(Companion(".prv")));
        EXPECT_EQ(Starts(), "<missing>");
    }
    DeleteFileA((Parent + Outside).c_str());
}

TEST_F(UpdateRunTest, ExecutableInASubfolderOfTheHomeFolderIsHandedOver) {
    const std::string Bin = FHome + "bin\\";
    CreateDirectoryA(Bin.c_str(), nullptr);
    WriteFile(Bin + "App.exe", Version("1"));
    WritePrivateProfileStringA("Sample", "Title", FTitle.c_str(), (Bin + "Sample.ini").c_str());
    Process Tovrin = StartTovrinHeldOpen(kRestart, "bin\\App.exe");
    EXPECT_EQ(HeldFinalLog(Tovrin), kRestartLog);
    ExpectExitCode(Tovrin, tovrin::exitDone);
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadFile(Bin + "starts.log").find("start App.exe version=1") !=
                   std::string::npos;
        },
        20000))
        << ReadFile(Bin + "starts.log");
    EXPECT_EQ(ReadFile(Bin + "App.exe"), Version("1"));
    EXPECT_FALSE(Exists(Bin + "App.prv"));
}

// Every move of a hand-over reaches the disk before the run goes on: Wine
// names each move's flags in its file trace, so the run is started from
// Linux with that trace on, and each move in the home folder must carry
// MOVEFILE_WRITE_THROUGH (8). (A keyword argument does not survive the way
// through Linux, so both runs are patch runs; «POKED» moves through the
// same function.)
TEST_F(UpdateRunTest, EveryMoveOfTheHandOverIsWrittenThrough) {
    if (!UnderWine())
        GTEST_SKIP() << "reads Wine's file trace";
    char Loader[MAX_PATH] = {};
    const DWORD Length = GetEnvironmentVariableA("WINE64", Loader, MAX_PATH);
    ASSERT_TRUE(Length > 0 && Length < MAX_PATH) << "WINE64 names the Wine loader";
    const std::size_t NameAt = FHome.rfind('\\', FHome.size() - 2) + 1;
    const std::string FolderName = FHome.substr(NameAt, FHome.size() - 1 - NameAt);
    const std::string PatchDir = FHome + "patches\\";
    const struct {
        const char* Name;
        std::function<void()> Prepare;
        const char* ExpectedExe;
        int Moves;
    } Cases[] = {
        // An earlier run stopped after its first move, and a same-day
        // replacement: the repair, the move aside, the replacement.
        {"repair and replacement",
         [&] {
             DeleteFileA(Exe().c_str());
             WriteFile(Companion(".prv"), Version("1"));
             WriteFile(Companion(".ppk"), Version("2"));
         },
         "2", 3},
        // The move aside and the move back.
        {"previous put back", [&] {}, "2", 2},
    };
    int Runs = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Prepare();
        CreateDirectoryA(PatchDir.c_str(), nullptr);
        // Outside the home folder: the run copies that folder before it
        // changes it, and reading a file Wine traces into grows it.
        const std::string Trace = FTemp.Path() + "trace.txt";
        DeleteFileA(Trace.c_str());
        const int Status =
            RunUnixCommand("WINEDEBUG=trace+file '" + std::string(Loader) + "' '" +
                               UnixPath(BesideProgram("Tovrin.exe")) + "' App.exe '" + PatchDir +
                               "' '" + FHome + "' " + FTitle + " 2>'" + UnixPath(Trace) + "'",
                           90000);
        EXPECT_EQ(Status, 0);
        ASSERT_TRUE(RelaunchedCount(++Runs));
        EXPECT_EQ(ReadFile(Exe()), Version(C.ExpectedExe));
        EXPECT_FALSE(Exists(Companion(".prv")));

        int Moves = 0;
        std::istringstream Lines(ReadFile(Trace));
        for (std::string Line; std::getline(Lines, Line);) {
            if (Line.find("MoveFileWithProgressW") == std::string::npos ||
                Line.find(FolderName) == std::string::npos)
                continue;
            // The saved state's journal moves are written through too; only
            // the hand-over's own are counted.
            if (Line.find(kSavedSiblingSuffix) == std::string::npos)
                ++Moves;
            const std::string Flags = Line.substr(Line.rfind(',') + 1);
            EXPECT_NE(std::stoul(Flags, nullptr, 16) & MOVEFILE_WRITE_THROUGH, 0u) << Line;
        }
        EXPECT_EQ(Moves, C.Moves);

        ASSERT_TRUE(CloseTitledWindows(FTitle, true));
    }
}

} // namespace

// Every run leaves its record for support, under its process id: the
// command line, each line of the status window as it was shown, each
// message, and how the run ended with its exit code.
TEST_F(UpdateRunTest, EveryRunLeavesItsRecord) {
    const struct {
        const char* Name;
        std::string Arguments;
        int ExitCode;
        const char* Box;     // the box the run shows, answered with OK; "" when none
        std::string Entries; // after the command line, without their times
    } Cases[] = {
        {"restart", Quote("App.exe") + " " + Quote(kRestart) + " " + Quote(FHome) + " No Window",
         tovrin::exitDone, "",
         "Status: Waiting for running version to close...Done.\n"
         "Status: Waiting for running version to terminate...Done.\n"
         "Status: Launching new version...\n"
         "Run ended: done, exit code 0\n"},
        {"usage", Quote("App.exe") + " " + Quote(kRestart) + " " + Quote(FHome), tovrin::exitUsage,
         "Tamsel Self-Updater - Error",
         "Error: Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle} / "
         "Options before MainExeName:  /SILENT  /VERYSILENT  /WAIT=seconds\n"
         "Run ended: the command line could not be used, exit code 1\n"},
        // An application that cannot be started has not started, and support
        // reads why.
        {"relaunch that cannot start",
         Quote("Missing.exe") + " " + Quote(kRestart) + " " + Quote(FHome) + " No Window",
         tovrin::exitNotStarted, "Tamsel Self-Updater - Information",
         "Status: Waiting for running version to close...Done.\n"
         "Status: Waiting for running version to terminate...Done.\n"
         "Status: Launching new version...\n"
         "Information: Execution error 2 trying to run " +
             fixture::Utf8FromAnsi(FHome) +
             "Missing.exe \n"
             "Run ended: the new version did not start, exit code 8\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Process Tovrin = Process::Start(BesideProgram("Tovrin.exe"), C.Arguments);
        if (*C.Box)
            AnswerDialog(Tovrin, C.Box, "OK");
        ExpectExitCode(Tovrin, C.ExitCode);
        const std::string Entries = RecordOfRun(Tovrin);
        const std::string CommandLine = "Command line: ";
        ASSERT_EQ(Entries.compare(0, CommandLine.size(), CommandLine), 0) << Entries;
        // The record is UTF-8, whatever the system's code page.
        EXPECT_NE(Entries.find(fixture::Utf8FromAnsi(C.Arguments) + "\n"), std::string::npos)
            << Entries;
        EXPECT_EQ(Entries.substr(Entries.find('\n') + 1), C.Entries);
        CloseRelaunched();
    }
}
