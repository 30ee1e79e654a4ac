// The update run in the test's own process, apart from the status window:
// the arguments parsed as Tovrin.exe parses its own, a log that records what
// the window would show, and the sample application, patch programs and
// message dialogs for real.
#include "updater/UpdateRun.h"

#include "base/KernelHandles.h"
#include "forms/Application.h"
#include "updater/PatchFixture.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Piece = std::pair<std::string, bool>; // a text and whether it ended its line

// The log as the status window shows it, and each piece as it was written.
// Read from other threads while the run writes.
class RecordingLog : public StatusLog {
  public:
    void WriteStatus(const std::string& Text, bool EndLine) override {
        const std::lock_guard<std::mutex> Lock(FMutex);
        FText += EndLine ? Text + "\r\n" : Text;
        FPieces.emplace_back(Text, EndLine);
    }
    std::string Text() const {
        const std::lock_guard<std::mutex> Lock(FMutex);
        return FText;
    }
    std::vector<Piece> Pieces() const {
        const std::lock_guard<std::mutex> Lock(FMutex);
        return FPieces;
    }

  private:
    mutable std::mutex FMutex;
    std::string FText;
    std::vector<Piece> FPieces;
};

const char kMessageForm[] = "TMessageForm";
const char kHandOver[] = "Waiting for running version to close...Done.\r\n"
                         "Waiting for running version to terminate...Done.\r\n";

class UpdateRunInProcess : public PatchFixture {
  protected:
    void SetUp() override {
        PatchFixture::SetUp();
        Application().SetTitle("Tamsel Self-Updater");
    }

    // The run on the arguments that follow the program's name.
    RunEnd Run(const std::vector<std::string>& Arguments, unsigned PatienceMs = 30000) {
        std::vector<std::string> CommandLine = {"Tovrin.exe"};
        CommandLine.insert(CommandLine.end(), Arguments.begin(), Arguments.end());
        UpdateRunOptions Options;
        Options.MovePatienceMs = PatienceMs;
        return PerformUpdate(ParseUpdateArgs(CommandLine), FLog, Options);
    }
    // The run as the calling application asks for it, with Mode (a keyword
    // or the patch folder) and its window's title.
    RunEnd Run(const std::string& Mode, unsigned PatienceMs = 30000) {
        return Run({"App.exe", Mode, FHome, FTitle}, PatienceMs);
    }

    RecordingLog FLog;
};

TEST_F(UpdateRunInProcess, RestartWritesEachStepInTwoPiecesAndRelaunches) {
    EXPECT_EQ(Run(kRestart), RunEnd::CloseUnlessAltHeld);
    const std::vector<Piece> Expected = {
        {"Waiting for running version to close...", false},
        {"Done.", true},
        {"Waiting for running version to terminate...", false},
        {"Done.", true},
        {"Launching new version...", true},
    };
    EXPECT_EQ(FLog.Pieces(), Expected);
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_NE(Starts().find("start App.exe version=1 args=\r\n"), std::string::npos) << Starts();
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    // A restart runs no patch and leaves the patch folder alone.
    EXPECT_TRUE(Exists(FPatches));
}

// The run waits as long as the application's window is open, then for the
// application to let go of its executable.
TEST_F(UpdateRunInProcess, RestartWaitsForTheRunningVersionToClose) {
    Process App = Process::Start(Exe());
    ASSERT_TRUE(WaitFor([&] { return !TopWindows({FTitle, "", App.Id(), false}).empty(); }, 20000));
    bool WaitedWithWindowOpen = false;
    std::thread User([&] {
        WaitFor([&] { return !FLog.Text().empty(); }, 20000);
        // Still only the step's description half a second later.
        WaitedWithWindowOpen =
            !WaitFor([&] { return FLog.Text() != "Waiting for running version to close..."; }, 500);
        for (HWND Window : TopWindows({FTitle, "", App.Id(), false}))
            PostClose(Window);
    });
    const RunEnd End = Run(kRestart);
    User.join();
    EXPECT_TRUE(WaitedWithWindowOpen) << FLog.Text();
    EXPECT_EQ(End, RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(FLog.Text(), std::string(kHandOver) + "Launching new version...\r\n");
    DWORD Code = 99;
    EXPECT_TRUE(App.WaitForExit(0, Code)) << "the run went on before the application ended";
    ASSERT_TRUE(RelaunchedCount(2));
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

TEST_F(UpdateRunInProcess, PatchesRunOldestFirstInTheirFolderThenTheConversion) {
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddPatch("01Patch1.exe", {"0"}, 2);
    WriteFile(FPatches + "readme.txt", "not a patch");
    AddConversion();
    EXPECT_EQ(Run(FPatches), RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(FLog.Text(), std::string(kHandOver) +
                               "Reading patch list...Done.\r\n"
                               "Executing patch 01Patch1...(code 0)...Done.\r\n"
                               "Executing patch 02Patch2...(code 0)...Done.\r\n"
                               "Cleaning up...Done.\r\n"
                               "Running conversion program...Done.\r\n"
                               "Launching new version...\r\n");
    const std::string ProbeLog = Probe();
    const size_t First = ProbeLog.find("01Patch1.exe\" " + FHome + " -MV\r\n");
    const size_t Second = ProbeLog.find("02Patch2.exe\" " + FHome + " -MV\r\n");
    ASSERT_NE(First, std::string::npos) << ProbeLog;
    ASSERT_NE(Second, std::string::npos) << ProbeLog;
    EXPECT_LT(First, Second);
    EXPECT_NE(ProbeLog.find("working_folder=" + FPatches.substr(0, FPatches.size() - 1)),
              std::string::npos)
        << ProbeLog;
    EXPECT_NE(ProbeLog.find("Convert.exe\" /Q\r\n"), std::string::npos) << ProbeLog;
    EXPECT_FALSE(Exists(FPatches + "01Patch1.exe"));
    EXPECT_FALSE(Exists(FPatches + "02Patch2.exe"));
    // The other file keeps the folder.
    EXPECT_TRUE(Exists(FPatches + "readme.txt"));
    ASSERT_TRUE(RelaunchedCount(1));
}

// The question goes to the user through the message dialog, and the answer
// decides the run.
TEST_F(UpdateRunInProcess, FailedPatchAsksTheUserAndCancelLeavesTheLaterPatches) {
    AddPatch("01Patch1.exe", {"3"}, 2);
    AddPatch("02Patch2.exe", {"0"}, 1);
    DialogAnswerer Question("Tamsel Self-Updater - Confirm", "Cancel", kMessageForm);
    EXPECT_EQ(Run(FPatches), RunEnd::CloseUnlessAltHeld);
    ASSERT_TRUE(Question.Wait());
    EXPECT_NE(Question.Message().find(" failed with error code 3."), std::string::npos)
        << Question.Message();
    EXPECT_EQ(FLog.Text(), std::string(kHandOver) +
                               "Reading patch list...Done.\r\n"
                               "Executing patch 01Patch1...(code 3)...Failed.\r\n"
                               "Cleaning up...Done.\r\n"
                               "Launching new version...\r\n");
    EXPECT_FALSE(Exists(FPatches + "01Patch1.exe"));
    EXPECT_TRUE(Exists(FPatches + "02Patch2.exe"));
    EXPECT_EQ(Probe().find("02Patch2.exe"), std::string::npos) << Probe();
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunInProcess, PokedPutsTheBuildInPlaceAndStartsIt) {
    WriteFile(Companion(".pkd"), Version("P"));
    WriteFile(Companion(".ppk"), Version("2"));
    EXPECT_EQ(Run(kPoked), RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(FLog.Text(), std::string(kHandOver) + "Activating POKED version...Done.\r\n"
                                                    "Launching new version...\r\n");
    EXPECT_EQ(ReadFile(Exe()), Version("P"));
    EXPECT_FALSE(Exists(Companion(".pkd")));
    // A same-day replacement is for patch runs only.
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_NE(Starts().find("version=P"), std::string::npos) << Starts();
}

TEST_F(UpdateRunInProcess, ArgumentsThatCannotBeUsedShowTheUsageAndTouchNothing) {
    const std::string Usage =
        "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}";
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string Message;
    } Cases[] = {
        {"none", {}, Usage},
        {"three", {"App.exe", kRestart, FHome}, Usage},
        {"executable outside the home folder",
         {"..\\App.exe", kRestart, FHome, FTitle},
         Usage + "\r\rMainExeName must name a file inside HomeDir, not \"..\\App.exe\"."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        DialogAnswerer Error("Tamsel Self-Updater - Error", "OK", kMessageForm);
        EXPECT_EQ(Run(C.Arguments), RunEnd::Close);
        ASSERT_TRUE(Error.Wait());
        EXPECT_EQ(Error.Message(), C.Message);
        EXPECT_EQ(FLog.Text(), "");
    }
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

// Uninstalling asks first; the log stays empty either way.
TEST_F(UpdateRunInProcess, UninstallAsksAndRemovesTheHomeFolderOnlyWhenConfirmed) {
    const std::vector<std::string> Arguments = {kUninstall, kUninstall, FHome, FTitle};
    {
        DialogAnswerer Stop("Tamsel Self-Updater - Stop!", "Cancel", kMessageForm);
        EXPECT_EQ(Run(Arguments), RunEnd::Close);
        ASSERT_TRUE(Stop.Wait());
        EXPECT_NE(Stop.Message().find("This will UN-INSTALL " + FTitle), std::string::npos)
            << Stop.Message();
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
    }
    {
        DialogAnswerer Stop("Tamsel Self-Updater - Stop!", "Ok", kMessageForm);
        DialogAnswerer Done("Tamsel Self-Updater - Information", "OK", kMessageForm);
        EXPECT_EQ(Run(Arguments), RunEnd::Close);
        ASSERT_TRUE(Stop.Wait());
        ASSERT_TRUE(Done.Wait());
        EXPECT_EQ(Done.Message(), FTitle + " has been removed from your computer.");
        EXPECT_FALSE(Exists(FHome));
    }
    EXPECT_EQ(FLog.Text(), "");
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(UpdateRunInProcess, GivingUpOnAHeldExecutableLeavesEveryFileAsItWas) {
    AddPatch("01Patch1.exe", {"0"}, 1);
    WriteFile(Companion(".ppk"), Version("2"));
    FileHandle Held(
        CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Held);
    DialogAnswerer Question("Tamsel Self-Updater - Confirm", "Give Up", kMessageForm);
    const RunEnd End = Run(FPatches, 300);
    Held.Reset();
    ASSERT_TRUE(Question.Wait());
    EXPECT_NE(Question.Message().find("The running version has not let go of " + Exe() +
                                      " yet. Keep waiting for it to close?"),
              std::string::npos)
        << Question.Message();
    EXPECT_EQ(End, RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(FLog.Text(), "Waiting for running version to close...Done.\r\n"
                           "Waiting for running version to terminate...Failed.\r\n");
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_TRUE(Exists(FPatches + "01Patch1.exe"));
    EXPECT_EQ(Probe(), "<missing>");
    EXPECT_EQ(Starts(), "<missing>");
}

} // namespace
