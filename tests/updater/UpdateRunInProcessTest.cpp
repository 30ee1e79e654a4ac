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
        const std::lock_guard<std::mutex> lock(mutex_);
        text_ += EndLine ? Text + "\r\n" : Text;
        pieces_.emplace_back(Text, EndLine);
    }
    std::string Text() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    std::vector<Piece> Pieces() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return pieces_;
    }

  private:
    mutable std::mutex mutex_;
    std::string text_;
    std::vector<Piece> pieces_;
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
        std::vector<std::string> commandLine = {"Tovrin.exe"};
        commandLine.insert(commandLine.end(), Arguments.begin(), Arguments.end());
        UpdateRunOptions options;
        options.MovePatienceMs = PatienceMs;
        return PerformUpdate(ParseUpdateArgs(commandLine), log_, options);
    }
    // The run as the calling application asks for it, with Mode (a keyword
    // or the patch folder) and its window's title.
    RunEnd Run(const std::string& Mode, unsigned PatienceMs = 30000) {
        return Run({"App.exe", Mode, home_, title_}, PatienceMs);
    }

    RecordingLog log_;
};

TEST_F(UpdateRunInProcess, RestartWritesEachStepInTwoPiecesAndRelaunches) {
    EXPECT_EQ(Run(kRestart), RunEnd::CloseUnlessAltHeld);
    const std::vector<Piece> expected = {
        {"Waiting for running version to close...", false},
        {"Done.", true},
        {"Waiting for running version to terminate...", false},
        {"Done.", true},
        {"Launching new version...", true},
    };
    EXPECT_EQ(log_.Pieces(), expected);
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_NE(Starts().find("start App.exe version=1 args=\r\n"), std::string::npos) << Starts();
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    // A restart runs no patch and leaves the patch folder alone.
    EXPECT_TRUE(Exists(patches_));
}

// The run waits as long as the application's window is open, then for the
// application to let go of its executable.
TEST_F(UpdateRunInProcess, RestartWaitsForTheRunningVersionToClose) {
    Process app = Process::Start(Exe());
    ASSERT_TRUE(WaitFor([&] { return !TopWindows({title_, "", app.Id(), false}).empty(); }, 20000));
    bool waitedWithWindowOpen = false;
    std::thread user([&] {
        WaitFor([&] { return !log_.Text().empty(); }, 20000);
        // Still only the step's description half a second later.
        waitedWithWindowOpen =
            !WaitFor([&] { return log_.Text() != "Waiting for running version to close..."; }, 500);
        for (HWND window : TopWindows({title_, "", app.Id(), false}))
            PostClose(window);
    });
    const RunEnd end = Run(kRestart);
    user.join();
    EXPECT_TRUE(waitedWithWindowOpen) << log_.Text();
    EXPECT_EQ(end, RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(log_.Text(), std::string(kHandOver) + "Launching new version...\r\n");
    DWORD code = 99;
    EXPECT_TRUE(app.WaitForExit(0, code)) << "the run went on before the application ended";
    ASSERT_TRUE(RelaunchedCount(2));
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

TEST_F(UpdateRunInProcess, PatchesRunOldestFirstInTheirFolderThenTheConversion) {
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddPatch("01Patch1.exe", {"0"}, 2);
    WriteFile(patches_ + "readme.txt", "not a patch");
    AddConversion();
    EXPECT_EQ(Run(patches_), RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(log_.Text(), std::string(kHandOver) +
                               "Reading patch list...Done.\r\n"
                               "Executing patch 01Patch1...(code 0)...Done.\r\n"
                               "Executing patch 02Patch2...(code 0)...Done.\r\n"
                               "Cleaning up...Done.\r\n"
                               "Running conversion program...Done.\r\n"
                               "Launching new version...\r\n");
    const std::string probe = Probe();
    const size_t first = probe.find("01Patch1.exe\" " + home_ + " -MV\r\n");
    const size_t second = probe.find("02Patch2.exe\" " + home_ + " -MV\r\n");
    ASSERT_NE(first, std::string::npos) << probe;
    ASSERT_NE(second, std::string::npos) << probe;
    EXPECT_LT(first, second);
    EXPECT_NE(probe.find("working_folder=" + patches_.substr(0, patches_.size() - 1)),
              std::string::npos)
        << probe;
    EXPECT_NE(probe.find("Convert.exe\" /Q\r\n"), std::string::npos) << probe;
    EXPECT_FALSE(Exists(patches_ + "01Patch1.exe"));
    EXPECT_FALSE(Exists(patches_ + "02Patch2.exe"));
    // The other file keeps the folder.
    EXPECT_TRUE(Exists(patches_ + "readme.txt"));
    ASSERT_TRUE(RelaunchedCount(1));
}

// The question goes to the user through the message dialog, and the answer
// decides the run.
TEST_F(UpdateRunInProcess, FailedPatchAsksTheUserAndCancelLeavesTheLaterPatches) {
    AddPatch("01Patch1.exe", {"3"}, 2);
    AddPatch("02Patch2.exe", {"0"}, 1);
    DialogAnswerer question("Tamsel Self-Updater - Confirm", "Cancel", kMessageForm);
    EXPECT_EQ(Run(patches_), RunEnd::CloseUnlessAltHeld);
    ASSERT_TRUE(question.Wait());
    EXPECT_NE(question.Message().find(" failed with error code 3."), std::string::npos)
        << question.Message();
    EXPECT_EQ(log_.Text(), std::string(kHandOver) +
                               "Reading patch list...Done.\r\n"
                               "Executing patch 01Patch1...(code 3)...Failed.\r\n"
                               "Cleaning up...Done.\r\n"
                               "Launching new version...\r\n");
    EXPECT_FALSE(Exists(patches_ + "01Patch1.exe"));
    EXPECT_TRUE(Exists(patches_ + "02Patch2.exe"));
    EXPECT_EQ(Probe().find("02Patch2.exe"), std::string::npos) << Probe();
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunInProcess, PokedPutsTheBuildInPlaceAndStartsIt) {
    WriteFile(Companion(".pkd"), Version("P"));
    WriteFile(Companion(".ppk"), Version("2"));
    EXPECT_EQ(Run(kPoked), RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(log_.Text(), std::string(kHandOver) + "Activating POKED version...Done.\r\n"
                                                    "Launching new version...\r\n");
    EXPECT_EQ(ReadFile(Exe()), Version("P"));
    EXPECT_FALSE(Exists(Companion(".pkd")));
    // A same-day replacement is for patch runs only.
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_NE(Starts().find("version=P"), std::string::npos) << Starts();
}

TEST_F(UpdateRunInProcess, ArgumentsThatCannotBeUsedShowTheUsageAndTouchNothing) {
    const std::string usage =
        "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {"none", {}, usage},
        {"three", {"App.exe", kRestart, home_}, usage},
        {"executable outside the home folder",
         {"..\\App.exe", kRestart, home_, title_},
         usage + "\r\rMainExeName must name a file inside HomeDir, not \"..\\App.exe\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer error("Tamsel Self-Updater - Error", "OK", kMessageForm);
        EXPECT_EQ(Run(c.arguments), RunEnd::Close);
        ASSERT_TRUE(error.Wait());
        EXPECT_EQ(error.Message(), c.message);
        EXPECT_EQ(log_.Text(), "");
    }
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

// Uninstalling asks first; the log stays empty either way.
TEST_F(UpdateRunInProcess, UninstallAsksAndRemovesTheHomeFolderOnlyWhenConfirmed) {
    const std::vector<std::string> arguments = {kUninstall, kUninstall, home_, title_};
    {
        DialogAnswerer stop("Tamsel Self-Updater - Stop!", "Cancel", kMessageForm);
        EXPECT_EQ(Run(arguments), RunEnd::Close);
        ASSERT_TRUE(stop.Wait());
        EXPECT_NE(stop.Message().find("This will UN-INSTALL " + title_), std::string::npos)
            << stop.Message();
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
    }
    {
        DialogAnswerer stop("Tamsel Self-Updater - Stop!", "Ok", kMessageForm);
        DialogAnswerer done("Tamsel Self-Updater - Information", "OK", kMessageForm);
        EXPECT_EQ(Run(arguments), RunEnd::Close);
        ASSERT_TRUE(stop.Wait());
        ASSERT_TRUE(done.Wait());
        EXPECT_EQ(done.Message(), title_ + " has been removed from your computer.");
        EXPECT_FALSE(Exists(home_));
    }
    EXPECT_EQ(log_.Text(), "");
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(UpdateRunInProcess, GivingUpOnAHeldExecutableLeavesEveryFileAsItWas) {
    AddPatch("01Patch1.exe", {"0"}, 1);
    WriteFile(Companion(".ppk"), Version("2"));
    FileHandle held(
        CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    DialogAnswerer question("Tamsel Self-Updater - Confirm", "Give Up", kMessageForm);
    const RunEnd end = Run(patches_, 300);
    held.Reset();
    ASSERT_TRUE(question.Wait());
    EXPECT_NE(question.Message().find("The running version has not let go of " + Exe() +
                                      " yet. Keep waiting for it to close?"),
              std::string::npos)
        << question.Message();
    EXPECT_EQ(end, RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(log_.Text(), "Waiting for running version to close...Done.\r\n"
                           "Waiting for running version to terminate...Failed.\r\n");
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_TRUE(Exists(patches_ + "01Patch1.exe"));
    EXPECT_EQ(Probe(), "<missing>");
    EXPECT_EQ(Starts(), "<missing>");
}

} // namespace
