// The update run through Tovrin.exe, with the sample application as the
// real calling application.
#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "framework/SystemInfo.h"
#include "framework/UnixCommand.h"
#include "updater/RunFixture.h"

#include <functional>
#include <memory>
#include <sstream>

using namespace WinDriver;

namespace {

class UpdateRunTest : public RunFixture {};

const char kRestartLog[] = "Waiting for running version to close...Done.\r\n"
                           "Waiting for running version to terminate...Done.\r\n"
                           "Launching new version...\r\n";

TEST_F(UpdateRunTest, ThreeArgumentsShowTheUsageAndTouchNothing) {
    Process tovrin = Process::Start(BesideProgram("Tovrin.exe"),
                                    Quote("App.exe") + " " + Quote(kRestart) + " " + Quote(home_));
    const std::string message = AnswerDialog(tovrin, "Tamsel Self-Updater - Error", "OK");
    EXPECT_NE(message.find("Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}"),
              std::string::npos)
        << message;
    ExpectExitCode0(tovrin);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(UpdateRunTest, RestartWaitsForTheHiddenWindowThenRelaunches) {
    Process app = Process::Start(Exe(), "--hidden");
    ASSERT_TRUE(WaitFor([&] { return !TopWindows({title_, "", app.Id(), false}).empty(); }, 20000));

    // The title comes as several unquoted words with extra blanks.
    std::string words = title_;
    for (size_t at = words.find(' '); at != std::string::npos; at = words.find(' ', at + 3))
        words.replace(at, 1, "   ");
    Process tovrin = StartTovrin(kRestart, words);
    HWND memo = StatusMemo(tovrin);
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(
        WaitFor([&] { return TextOf(memo) == "Waiting for running version to close..."; }, 20000));
    // Still waiting while the window is there.
    EXPECT_FALSE(
        WaitFor([&] { return TextOf(memo) != "Waiting for running version to close..."; }, 500));

    for (HWND window : TopWindows({title_, "", app.Id(), false}))
        PostClose(window);
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(2));
    const std::string starts = Starts();
    EXPECT_NE(starts.find("start App.exe version=1 args=\r\n"), std::string::npos) << starts;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

TEST_F(UpdateRunTest, SampleApplicationAsksForTheUpdateItself) {
    // The calling application starts Tovrin and closes, as a real one does.
    SetEnvironmentVariableA("TOVRIN_EXE", BesideProgram("Tovrin.exe").c_str());
    Process app = Process::Start(Exe(), "--update=RESTART --linger=700");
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
        const std::string plain = home_;
        home_ = plain.substr(0, plain.size() - 1) + " with blanks\\";
        ASSERT_TRUE(MoveFileA(plain.c_str(), home_.c_str())) << GetLastError();
    }
};

// The sample application asks through StartTovrin.h, as integrators do,
// from a home folder with blanks, for each mode in turn.
TEST_F(UpdateRunWithBlanksTest, SampleApplicationAsksForEachMode) {
    const std::string patchDir = home_ + "New Patches\\";
    const struct {
        const char* update;
        const char* version; // of App.exe afterwards
    } cases[] = {
        {"RESTART", "1"},
        {"POKED", "3"},
        {"PATCHES", "2"},
    };
    int starts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        WriteFile(Exe(), Version("1"));
        WriteFile(Companion(".pkd"), Version("3"));
        CreateDirectoryA(patchDir.c_str(), nullptr);
        WriteFile(patchDir + "01Patch1.exe", Version("2"));
        const std::string update =
            std::string(c.update) == "PATCHES" ? "\"" + patchDir + "\"" : c.update;

        SetEnvironmentVariableA("TOVRIN_EXE", BesideProgram("Tovrin.exe").c_str());
        Process app = Process::Start(Exe(), "--update=" + update + " --linger=700");
        SetEnvironmentVariableA("TOVRIN_EXE", nullptr);
        starts += 2; // the asking copy and the relaunched one
        ASSERT_TRUE(RelaunchedCount(starts)) << Starts();
        EXPECT_NE(Starts().find("start App.exe version=" + std::string(c.version) + " args=\r\n"),
                  std::string::npos)
            << Starts();
        EXPECT_EQ(Starts().find("could not start Tovrin"), std::string::npos) << Starts();
        EXPECT_EQ(ReadFile(Exe()), Version(c.version));
        EXPECT_FALSE(Exists(Companion(".prv")));
        EXPECT_EQ(Exists(Companion(".pkd")), std::string(c.update) != "POKED");
        EXPECT_EQ(Exists(patchDir), std::string(c.update) != "PATCHES");

        // The relaunched copy closes before the next round asks again.
        ASSERT_TRUE(WaitFor([&] { return !TopWindows({title_, "", 0, false}).empty(); }, 10000));
        for (HWND window : TopWindows({title_, "", 0, false}))
            PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return TopWindows({title_, "", 0, false}).empty(); }, 10000));
    }
}

struct ReplacementCase {
    const char* name;
    std::string mode;
    bool sameDay;
    const char* expectedExe;
    bool ppkLeft;
};

TEST_F(UpdateRunTest, ReplacementIsUsedOnlyInPatchModeAndOnlyFromTheSameDay) {
    const std::string patchDir = home_ + "patches\\";
    const ReplacementCase cases[] = {
        {"patch, same day", patchDir, true, "2", false},
        {"patch, other day", patchDir, false, "1", true},
        {"restart, same day", kRestart, true, "1", true},
        {"poked, same day", kPoked, true, "1", true},
    };
    int runs = 0;
    for (const ReplacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Exe(), Version("1"));
        WriteFile(Companion(".ppk"), Version("2"));
        DeleteFileA(Companion(".pkd").c_str());
        CreateDirectoryA(patchDir.c_str(), nullptr);
        if (!c.sameDay) {
            const FileHandle h(CreateFileA(Companion(".ppk").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
            FILETIME old = {0, 0x01C00000}; // a day long gone
            SetFileTime(h.Get(), nullptr, nullptr, &old);
        }
        Process tovrin = StartTovrin(c.mode, title_);
        LogToTheEnd(tovrin);
        ExpectExitCode0(tovrin);
        EXPECT_EQ(ReadFile(Exe()), Version(c.expectedExe));
        EXPECT_EQ(Exists(Companion(".ppk")), c.ppkLeft);
        EXPECT_FALSE(Exists(Companion(".prv")));
        // The relaunched copy must be gone before the next run waits for it.
        ASSERT_TRUE(RelaunchedCount(++runs));
        ASSERT_TRUE(WaitFor([&] { return !TopWindows({title_, "", 0, false}).empty(); }, 10000));
        for (HWND window : TopWindows({title_, "", 0, false}))
            PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return TopWindows({title_, "", 0, false}).empty(); }, 10000));
        DeleteFileA(Companion(".ppk").c_str());
    }
}

TEST_F(UpdateRunTest, StalePreviousIsRemovedBeforeTheHandOver) {
    WriteFile(Companion(".prv"), Version("0"));
    Process tovrin = StartTovrin(kRestart, title_);
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, AnEarlierRunStoppedAfterTheMoveIsRepaired) {
    DeleteFileA(Exe().c_str());
    WriteFile(Companion(".prv"), Version("1"));
    Process tovrin = StartTovrin(kRestart, title_);
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, PokedPutsTheBuildInPlace) {
    WriteFile(Companion(".pkd"), Version("P"));
    Process tovrin = StartTovrin(kPoked, title_);
    const std::string log = FinalLog(tovrin);
    EXPECT_NE(log.find("Activating POKED version...Done.\r\nLaunching new version...\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadFile(Exe()), Version("P"));
    EXPECT_FALSE(Exists(Companion(".pkd")));
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_NE(Starts().find("version=P"), std::string::npos);
}

TEST_F(UpdateRunTest, PokedWithoutBuildKeepsTheExecutableAndSaysFailed) {
    Process tovrin = StartTovrin(kPoked, title_);
    const std::string log = FinalLog(tovrin);
    EXPECT_NE(log.find("Activating POKED version...Failed.\r\nLaunching new version...\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, UninstallKeywordAsPatchFolderAloneIsAnUpdate) {
    Process tovrin = StartTovrin(kUninstall, title_);
    const std::string log = FinalLog(tovrin);
    EXPECT_EQ(log.rfind("Waiting for running version to close...Done.\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Launching new version...\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, AltHeldAtTheEndKeepsTheLogOpen) {
    Process tovrin = StartTovrin(kRestart, title_);
    HWND status = StatusWindow(tovrin);
    HWND memo = MemoOf(status);
    ASSERT_NE(memo, nullptr);
    HoldAlt(status);
    const bool launched = WaitFor([&] { return TextOf(memo) == kRestartLog; }, 30000);
    // Still open a while later, with the whole log.
    const bool closed = WaitFor([&] { return !tovrin.Running(); }, 1000);
    ReleaseAlt();
    ASSERT_TRUE(launched) << TextOf(memo);
    EXPECT_FALSE(closed);
    EXPECT_EQ(TextOf(memo), kRestartLog);

    PostClose(status);
    ExpectExitCode0(tovrin);
}

TEST_F(UpdateRunTest, BlankTitleDoesNotWaitForCaptionlessWindows) {
    Process tovrin = StartTovrin(kRestart, Quote("   "));
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, GivingUpOnAHeldExecutableLeavesEveryFileAsItWas) {
    WriteFile(Companion(".ppk"), Version("2"));
    FileHandle held(
        CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", "300");
    Process tovrin = StartTovrin(home_ + "patches\\", title_);
    SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", nullptr);
    HWND memo = StatusMemo(tovrin);
    ASSERT_NE(memo, nullptr);
    std::string log;
    WaitFor([&] { return (log = TextOf(memo)).find("terminate...") != std::string::npos; }, 20000);
    const std::string question = AnswerDialog(tovrin, "Tamsel Self-Updater - Confirm", "Give Up");
    EXPECT_NE(question.find("Keep Waiting"), std::string::npos) << question;
    // The window closes right after the last word, which the reader may
    // miss; what it saw must be the start of this log.
    log = LogToTheEnd(tovrin, memo, log);
    held.Reset();
    const std::string expected = "Waiting for running version to close...Done.\r\n"
                                 "Waiting for running version to terminate...Failed.\r\n";
    EXPECT_EQ(expected.compare(0, log.size(), log), 0) << log;
    EXPECT_GE(log.size(), expected.size() - 9) << log; // at least up to "terminate..."
    ExpectExitCode0(tovrin);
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
        locked_ = std::make_unique<ImmutableFile>(Exe());
        ASSERT_TRUE(locked_->Made());
    }
    void TearDown() override {
        if (locked_)
            locked_->Release();
        UpdateRunTest::TearDown();
    }

    Process StartOnLockedExecutable(const std::string& Mode) {
        SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", "600000");
        Process tovrin = StartTovrin(Mode, title_);
        SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", nullptr);
        return tovrin;
    }
    // The question, answered with Button; its texts, checked on the way.
    std::string Answer(const Process& Tovrin, const char* Button) {
        const std::string question = AnswerDialog(Tovrin, "Tamsel Self-Updater - Confirm", Button);
        EXPECT_NE(question.find("The executable " + Exe() +
                                " cannot be moved aside for the update: " +
                                SystemErrorText(ERROR_ACCESS_DENIED) + "\r\rTry again?"),
                  std::string::npos)
            << question;
        EXPECT_NE(question.find("Try Again\nGive Up\n"), std::string::npos) << question;
        EXPECT_EQ(question.find("Keep Waiting"), std::string::npos) << question;
        return question;
    }

    std::unique_ptr<ImmutableFile> locked_;
};

TEST_F(ImmovableExecutable, GivingUpLeavesEveryFileAsItWas) {
    WriteFile(Companion(".ppk"), Version("2"));
    Process tovrin = StartOnLockedExecutable(home_ + "patches\\");
    HWND memo = StatusMemo(tovrin);
    ASSERT_NE(memo, nullptr);
    // The log as far as it goes while the question is up: the window closes
    // right after the last word, which the reader may miss.
    std::string log;
    WaitFor([&] { return (log = TextOf(memo)).find("terminate...") != std::string::npos; }, 20000);
    // Trying again while the cause is still there asks again.
    Answer(tovrin, "Try Again");
    Answer(tovrin, "Give Up");
    log = LogToTheEnd(tovrin, memo, log);
    const std::string expected = "Waiting for running version to close...Done.\r\n"
                                 "Waiting for running version to terminate...Failed.\r\n";
    EXPECT_EQ(expected.compare(0, log.size(), log), 0) << log;
    EXPECT_GE(log.size(), expected.size() - 9) << log;
    ExpectExitCode0(tovrin);
    locked_->Release();
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(ImmovableExecutable, TryingAgainOnceTheCauseIsGoneFinishesTheRun) {
    Process tovrin = StartOnLockedExecutable(kRestart);
    HWND memo = StatusMemo(tovrin);
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(WaitForWindow({"Tamsel Self-Updater - Confirm", "", tovrin.Id(), true}, 30000),
              nullptr);
    std::string log;
    WaitFor([&] { return (log = TextOf(memo)).find("terminate...") != std::string::npos; }, 20000);
    locked_->Release();
    Answer(tovrin, "Try Again");
    // The run now sleeps and ends at once: the log is followed, not held.
    log = LogToTheEnd(tovrin, memo, log);
    EXPECT_EQ(std::string(kRestartLog).compare(0, log.size(), log), 0) << log;
    EXPECT_NE(log.find("terminate..."), std::string::npos) << log;
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

// The executable is moved and started: a name that leaves the home folder
// would move and start another program's file.
TEST_F(UpdateRunTest, ExecutableNameOutsideTheHomeFolderShowsTheUsageAndTouchesNothing) {
    const std::string parent = home_.substr(0, home_.rfind('\\', home_.size() - 2) + 1);
    const std::string outside = "tovrin-outside-" + std::to_string(GetCurrentProcessId()) + ".exe";
    WriteFile(parent + outside, Version("outside"));
    for (const std::string& name :
         {"..\\" + outside, parent + outside, Exe(), std::string("App*.exe")}) {
        SCOPED_TRACE(name);
        Process tovrin =
            Process::Start(BesideProgram("Tovrin.exe"),
                           Quote(name) + " " + Quote(kRestart) + " " + Quote(home_) + " " + title_);
        const std::string message = AnswerDialog(tovrin, "Tamsel Self-Updater - Error", "OK");
        EXPECT_NE(
            message.find("Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}"
                         "\r\rMainExeName must name a file inside HomeDir, not \"" +
                         name + "\"."),
            std::string::npos)
            << message;
        ExpectExitCode0(tovrin);
        EXPECT_EQ(ReadFile(parent + outside), Version("outside"));
        EXPECT_FALSE(Exists(parent + outside.substr(0, outside.size() - 4) + ".prv"));
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_FALSE(Exists(Companion(".prv")));
        EXPECT_EQ(Starts(), "<missing>");
    }
    DeleteFileA((parent + outside).c_str());
}

TEST_F(UpdateRunTest, ExecutableInASubfolderOfTheHomeFolderIsHandedOver) {
    const std::string bin = home_ + "bin\\";
    CreateDirectoryA(bin.c_str(), nullptr);
    WriteFile(bin + "App.exe", Version("1"));
    WritePrivateProfileStringA("Sample", "Title", title_.c_str(), (bin + "Sample.ini").c_str());
    Process tovrin =
        Process::Start(BesideProgram("Tovrin.exe"), Quote("bin\\App.exe") + " " + Quote(kRestart) +
                                                        " " + Quote(home_) + " " + title_);
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    ExpectExitCode0(tovrin);
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadFile(bin + "starts.log").find("start App.exe version=1") !=
                   std::string::npos;
        },
        20000))
        << ReadFile(bin + "starts.log");
    EXPECT_EQ(ReadFile(bin + "App.exe"), Version("1"));
    EXPECT_FALSE(Exists(bin + "App.prv"));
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
    char loader[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("WINE64", loader, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH) << "WINE64 names the Wine loader";
    const std::size_t nameAt = home_.rfind('\\', home_.size() - 2) + 1;
    const std::string folderName = home_.substr(nameAt, home_.size() - 1 - nameAt);
    const std::string patchDir = home_ + "patches\\";
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* expectedExe;
        int moves;
    } cases[] = {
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
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        CreateDirectoryA(patchDir.c_str(), nullptr);
        const std::string trace = home_ + "trace.txt";
        DeleteFileA(trace.c_str());
        const int status =
            RunUnixCommand("WINEDEBUG=trace+file '" + std::string(loader) + "' '" +
                               UnixPath(BesideProgram("Tovrin.exe")) + "' App.exe '" + patchDir +
                               "' '" + home_ + "' " + title_ + " 2>'" + UnixPath(trace) + "'",
                           90000);
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(RelaunchedCount(++runs));
        EXPECT_EQ(ReadFile(Exe()), Version(c.expectedExe));
        EXPECT_FALSE(Exists(Companion(".prv")));

        int moves = 0;
        std::istringstream lines(ReadFile(trace));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("MoveFileWithProgressW") == std::string::npos ||
                line.find(folderName) == std::string::npos)
                continue;
            ++moves;
            const std::string flags = line.substr(line.rfind(',') + 1);
            EXPECT_NE(std::stoul(flags, nullptr, 16) & MOVEFILE_WRITE_THROUGH, 0u) << line;
        }
        EXPECT_EQ(moves, c.moves);

        ASSERT_TRUE(WaitFor([&] { return !TopWindows({title_, "", 0, false}).empty(); }, 10000));
        for (HWND window : TopWindows({title_, "", 0, false}))
            PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return TopWindows({title_, "", 0, false}).empty(); }, 10000));
    }
}

} // namespace
