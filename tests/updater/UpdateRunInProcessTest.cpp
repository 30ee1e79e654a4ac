// The update run in the test's own process, apart from the status window:
// the arguments parsed as Tovrin.exe parses its own, a log that records what
// the window would show, the questions answered by a script through the
// run's own seam, and the sample application and patch programs for real. A
// few runs answer the real message dialogs, end to end.
#include "updater/UpdateRun.h"

#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "forms/Application.h"
#include "tovrin/StartTovrin.h"
#include "updater/AnsweringQuestions.h"
#include "updater/PatchFixture.h"
#include "updater/RecordingLog.h"
#include "updater/RunRecord.h"
#include "updater/UnattendedQuestions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const char kMessageForm[] = "TMessageForm";

// A log that passes every piece on to Inner and calls AtFirstOutcome, on the
// run's thread, as the first step's outcome arrives.
class FirstOutcomeLog : public StatusLog {
  public:
    FirstOutcomeLog(RecordingLog& Inner, std::function<void()> AtFirstOutcome)
        : FInner(Inner), FAtFirstOutcome(std::move(AtFirstOutcome)) {}
    void WriteStatus(const std::string& Text, LineEnd EndLine) override {
        if (EndLine == LineEnd::End && FAtFirstOutcome)
            std::exchange(FAtFirstOutcome, nullptr)();
        FInner.WriteStatus(Text, EndLine);
    }
    void WriteNote(const std::string& Text) override { FInner.WriteNote(Text); }
    bool TakeCloseRequest() override { return FInner.TakeCloseRequest(); }

  private:
    RecordingLog& FInner;
    std::function<void()> FAtFirstOutcome;
};
const char kHandOver[] = "Waiting for running version to close...Done.\r\n"
                         "Waiting for running version to terminate...Done.\r\n";
// The same for a run that keeps the state before it.
const char kSavedHandOver[] = "Waiting for running version to close...Done.\r\n"
                              "Saving the current version...Done.\r\n"
                              "Waiting for running version to terminate...Done.\r\n";

class UpdateRunInProcess : public PatchFixture {
  protected:
    void SetUp() override {
        PatchFixture::SetUp();
        Application().SetTitle("Tamsel Self-Updater");
    }

    // The run on the arguments that follow the program's name, its
    // questions answered by Questions (by default the script, FScript).
    RunEnd Run(const std::vector<std::string>& Arguments, unsigned PatienceMs = 30000,
               RunQuestions* Questions = nullptr) {
        if (!Questions)
            Questions = &FScript;
        std::vector<std::string> CommandLine = {"Tovrin.exe"};
        CommandLine.insert(CommandLine.end(), Arguments.begin(), Arguments.end());
        UpdateRunOptions Options;
        Options.MovePatienceMs = PatienceMs;
        Options.FreeSpace = FFreeSpace;
        Options.StartCheckMs = 5000;
        // The pause changes nothing these tests look at.
        Options.HandOverPauseMs = 100;
        // The same run object and steps as the status window's.
        UpdateRun Update(ParseUpdateArgs(CommandLine), *Questions, Options, FPump);
        const RunEnd End = Update.Perform(FRunLog ? *FRunLog : FLog);
        FExitCode = Update.CheckStart();
        return End;
    }
    // The run as the calling application asks for it, with Mode (a keyword
    // or the patch folder) and its window's title.
    RunEnd Run(const std::string& Mode, unsigned PatienceMs = 30000) {
        return Run({"App.exe", Mode, FHome, FTitle}, PatienceMs);
    }
    // The same with the message dialogs, for a test that answers them.
    RunEnd RunWithDialogs(const std::vector<std::string>& Arguments) {
        return Run(Arguments, 30000, &FDialogs);
    }
    // The script answers each choice with the next of Captions, and keeps
    // every question from now on.
    void Answer(std::vector<std::string> Captions) {
        FScript = AnsweringQuestions::Choosing(std::move(Captions));
    }

    // The user gave up on the old version: asked about Exe, and nothing was
    // touched.
    void ExpectGaveUpTouchingNothing(RunEnd End) {
        EXPECT_EQ(FScript.Asked, std::vector<std::string>{"Choice: The running version has not "
                                                          "let go of " +
                                                          Exe() +
                                                          " yet. Keep waiting for it to close? "
                                                          "[*Keep Waiting,Give Up]"});
        EXPECT_EQ(End, RunEnd::CloseUnlessAltHeld);
        EXPECT_EQ(FExitCode, tovrin::exitGaveUp);
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_FALSE(Exists(Companion(".prv")));
        EXPECT_TRUE(Exists(FPatches + "01Patch1.exe"));
        EXPECT_EQ(Probe(), "<missing>");
    }

    // The old version running with its window, as the calling application
    // before the run: it goes on LingerMs after its window has closed.
    Process StartRunningVersion(int LingerMs) {
        Process App = Process::Start(Exe(), "--linger=" + std::to_string(LingerMs));
        EXPECT_TRUE(WaitFor(
            [&] {
                return !TopWindows({FTitle, "", App.Id(), false}).empty();
            },
            20000));
        return App;
    }
    // The user closes App's window once the run has written its first line.
    std::thread CloseOnceTheRunBegins(const Process& App) {
        return std::thread([this, &App] {
            WaitFor([&] { return !FLog.Text().empty(); }, 20000);
            for (HWND Window : TopWindows({FTitle, "", App.Id(), false}))
                PostClose(Window);
        });
    }

    RecordingLog FLog;
    StatusLog* FRunLog = nullptr; // the run's log when not FLog
    RunPump FPump = ApplicationPump();
    AnsweringQuestions FScript{std::vector<int>{}};
    DialogQuestions FDialogs;
    int FExitCode = -1;        // of the last run
    FreeSpaceQuery FFreeSpace; // the room on a drive; empty: the system's figure
};

// While another program's window has the title, closing the status window
// asks whether to stop waiting. "Stop" ends the run as given up with nothing
// changed; "Keep Waiting" waits on, and the run goes on once the window
// has gone.
TEST_F(UpdateRunInProcess, ClosingTheStatusWindowWhileWaitingAsksWhetherToStop) {
    const struct {
        const char* Answer;
        int ExitCode;
        std::string Log;
    } Cases[] = {
        {"Stop", tovrin::exitGaveUp, "Waiting for running version to close...Failed.\r\n"},
        {"Keep Waiting", tovrin::exitDone,
         std::string(kSavedHandOver) + "Reading patch list...Done.\r\n"
                                       "Executing patch 01Patch1...(code 0)...Done.\r\n"
                                       "Cleaning up...Done.\r\n"
                                       "Launching new version...\r\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Answer);
        FLog.Clear();
        CreateDirectoryA(FPatches.c_str(), nullptr);
        AddPatch("01Patch1.exe", {"0"}, 1);
        // Another program's window with the title, which stays until closed.
        Process Other =
            Process::Start(BesideProgram("probe_child.exe"),
                           Quote("--window=" + FTitle) + " --out=" + Quote(FHome + "other.log"));
        ASSERT_NE(WaitForWindow({FTitle, "", Other.Id(), false}, 20000), nullptr);
        Answer({C.Answer});
        // While the question is on screen the window goes, when the user
        // keeps waiting (for "Stop" it stays until the test closes it).
        FScript.WhenAsked = [&](const std::string&) {
            if (std::string(C.Answer) == "Keep Waiting")
                for (HWND Window : TopWindows({FTitle, "", Other.Id(), false}))
                    PostClose(Window);
        };
        std::thread User([&] {
            WaitFor([&] { return !FLog.Text().empty(); }, 20000);
            FLog.RequestClose();
        });
        Run(FPatches);
        User.join();
        EXPECT_EQ(FScript.Asked, std::vector<std::string>{"Choice: Stop waiting? Nothing has been "
                                                          "changed yet. [*Keep Waiting,Stop]"});
        EXPECT_EQ(FExitCode, C.ExitCode);
        EXPECT_EQ(FLog.Text(), C.Log);
        if (C.ExitCode == tovrin::exitGaveUp) {
            EXPECT_EQ(FLog.Notes(), std::vector<std::string>{"The user stopped the wait for the "
                                                             "running version; nothing was "
                                                             "changed."});
            EXPECT_TRUE(Exists(FPatches + "01Patch1.exe"));
            EXPECT_FALSE(Exists(SavedFolder(FHome)));
            EXPECT_EQ(Probe(), "<missing>");
            EXPECT_EQ(ReadFile(Exe()), Version("1"));
        } else {
            EXPECT_FALSE(Exists(FPatches));
            ASSERT_TRUE(RelaunchedCount(1));
            CloseRelaunched();
        }
        if (Other.Running())
            Other.Terminate();
        RemoveAll(FPatches);
        DeleteFileA((FHome + "probe.log").c_str());
        DeleteFileA((FHome + "starts.log").c_str());
    }
}

TEST_F(UpdateRunInProcess, RestartWritesEachStepInTwoPiecesAndRelaunches) {
    EXPECT_EQ(Run(kRestartUtf8), RunEnd::CloseUnlessAltHeld);
    EXPECT_EQ(FExitCode, tovrin::exitDone);
    const std::vector<Piece> Expected = {
        {"Waiting for running version to close...", LineEnd::Open},
        {"Done.", LineEnd::End},
        {"Waiting for running version to terminate...", LineEnd::Open},
        {"Done.", LineEnd::End},
        {"Launching new version...", LineEnd::End},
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
    // The run handles messages while it waits in its first step: the user
    // closes the window only once it has.
    std::atomic<bool> PumpedInTheWait{false};
    const RunPump Pump = FPump;
    FPump = [&] {
        if (!FLog.Text().empty())
            PumpedInTheWait = true;
        Pump();
    };
    // Whether the window was still open when the wait's step ended.
    bool OpenAtTheWaitsEnd = true;
    FirstOutcomeLog Log(FLog, [&] {
        OpenAtTheWaitsEnd = !TopWindows({FTitle, "", App.Id(), false}).empty();
    });
    FRunLog = &Log;
    std::thread User([&] {
        WaitFor([&] { return PumpedInTheWait.load(); }, 20000);
        for (HWND Window : TopWindows({FTitle, "", App.Id(), false}))
            PostClose(Window);
    });
    const RunEnd End = Run(kRestartUtf8);
    User.join();
    EXPECT_TRUE(PumpedInTheWait);
    EXPECT_FALSE(OpenAtTheWaitsEnd) << "the wait ended while the window was open";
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
    EXPECT_TRUE(FScript.Asked.empty()) << FScript.Asked[0];
    EXPECT_EQ(FLog.Text(), std::string(kSavedHandOver) +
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
    EXPECT_EQ(RunWithDialogs({"App.exe", FPatches, FHome, FTitle}), RunEnd::CloseUnlessAltHeld);
    ASSERT_TRUE(Question.Wait());
    EXPECT_EQ(FExitCode, tovrin::exitPatchFailed);
    EXPECT_NE(Question.Message().find(" failed with error code 3."), std::string::npos)
        << Question.Message();
    EXPECT_EQ(FLog.Text(), std::string(kSavedHandOver) +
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
    EXPECT_EQ(Run(kPokedUtf8), RunEnd::CloseUnlessAltHeld);
    EXPECT_TRUE(FScript.Asked.empty()) << FScript.Asked[0];
    EXPECT_EQ(FLog.Text(), std::string(kSavedHandOver) + "Activating POKED version...Done.\r\n"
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
        "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}\r"
        "Options before MainExeName:  /SILENT  /VERYSILENT  /WAIT=seconds";
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string Message;
    } Cases[] = {
        {"none", {}, Usage},
        {"three", {"App.exe", kRestartUtf8, FHome}, Usage},
        {"executable outside the home folder",
         {"..\\App.exe", kRestartUtf8, FHome, FTitle},
         Usage + "\r\rMainExeName must name a file inside HomeDir, not \"..\\App.exe\"."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        DialogAnswerer Error("Tamsel Self-Updater - Error", "OK", kMessageForm);
        EXPECT_EQ(RunWithDialogs(C.Arguments), RunEnd::Close);
        EXPECT_EQ(FExitCode, tovrin::exitUsage);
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
    const std::vector<std::string> Arguments = {kUninstallUtf8, kUninstallUtf8, FHome, FTitle};
    {
        DialogAnswerer Stop("Tamsel Self-Updater - Stop!", "Cancel", kMessageForm);
        EXPECT_EQ(RunWithDialogs(Arguments), RunEnd::Close);
        ASSERT_TRUE(Stop.Wait());
        EXPECT_NE(Stop.Message().find("This will UN-INSTALL " + FTitle), std::string::npos)
            << Stop.Message();
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
    }
    {
        DialogAnswerer Stop("Tamsel Self-Updater - Stop!", "Ok", kMessageForm);
        DialogAnswerer Done("Tamsel Self-Updater - Information", "OK", kMessageForm);
        EXPECT_EQ(RunWithDialogs(Arguments), RunEnd::Close);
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
    Answer({"Give Up"});
    const RunEnd End = Run(FPatches, 300);
    Held.Reset();
    ExpectGaveUpTouchingNothing(End);
    // A file held without sharing cannot be copied either: no way back.
    EXPECT_EQ(FLog.Text(), "Waiting for running version to close...Done.\r\n"
                           "Saving the current version...Failed.\r\n"
                           "Waiting for running version to terminate...Failed.\r\n");
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    EXPECT_EQ(Starts(), "<missing>");
}

// The same run with the maker's key in the home folder, made with the
// openssl command of the Linux host as the maker makes it.
class SignedUpdateRunInProcess : public UpdateRunInProcess {
  protected:
    void SetUp() override {
        if (!UnderWine())
            GTEST_SKIP() << "signs with the openssl command of the Linux host";
        UpdateRunInProcess::SetUp();
        MakeKey("maker");
        MakeKey("stranger");
        UseKey("maker");
    }
    // Signs Path with key Name beside it, as the maker delivers it.
    void SignBeside(const std::string& Path, const std::string& Name) {
        Sign(Path, Name, Path + ".sig");
    }
};

// With a key, the replacement executable, the «POKED» build and the
// conversion program are used only with the maker's signature; a refused
// one stays where it is, the step says "Failed." and the user is told why.
TEST_F(SignedUpdateRunInProcess, DeliveriesBesideTheExecutableNeedTheMakersSignature) {
    struct Case {
        const char* Name;
        std::string Mode;     // kPokedUtf8, or the patch folder
        std::string File;     // the delivery beside the executable
        std::string Signer;   // "" for none
        std::string Log;      // after the hand-over's first line
        std::string Error;    // the error box's text, "" for none
        std::string ExeAfter; // the executable's content afterwards
        bool ConversionRuns;  // the probe records the conversion
    };
    const std::string Patches = FPatches;
    const std::string Ppk = Companion(".ppk");
    const std::string Pkd = Companion(".pkd");
    const std::string Convert = FHome + "Convert.exe";
    const std::string Terminate = "Waiting for running version to close...Done.\r\n"
                                  "Saving the current version...Done.\r\n"
                                  "Waiting for running version to terminate...";
    const std::string PatchSteps = "Reading patch list...Done.\r\nCleaning up...Done.\r\n";
    const Case Cases[] = {
        {"signed replacement", Patches, Ppk, "maker",
         Terminate + "Done.\r\n" + PatchSteps + "Launching new version...\r\n", "", Version("2"),
         false},
        {"unsigned replacement", Patches, Ppk, "",
         Terminate + "Failed.\r\n" + PatchSteps + "Launching new version...\r\n",
         "The replacement " + Ppk + " was not used: its signature file App.ppk.sig is missing.",
         Version("1"), false},
        {"replacement signed by another key", Patches, Ppk, "stranger",
         Terminate + "Failed.\r\n" + PatchSteps + "Launching new version...\r\n",
         "The replacement " + Ppk +
             " was not used: its signature in App.ppk.sig does not match it.",
         Version("1"), false},
        {"signed POKED build", kPokedUtf8, Pkd, "maker",
         Terminate + "Done.\r\nActivating POKED version...Done.\r\nLaunching new version...\r\n",
         "", Version("2"), false},
        {"unsigned POKED build", kPokedUtf8, Pkd, "",
         Terminate + "Done.\r\nActivating POKED version...Failed.\r\nLaunching new version...\r\n",
         "The POKED version " + Pkd + " was not used: its signature file App.pkd.sig is missing.",
         Version("1"), false},
        {"POKED build signed by another key", kPokedUtf8, Pkd, "stranger",
         Terminate + "Done.\r\nActivating POKED version...Failed.\r\nLaunching new version...\r\n",
         "The POKED version " + Pkd +
             " was not used: its signature in App.pkd.sig does not match it.",
         Version("1"), false},
        {"signed conversion program", Patches, Convert, "maker",
         Terminate + "Done.\r\n" + PatchSteps +
             "Running conversion program...Done.\r\nLaunching new version...\r\n",
         "", Version("1"), true},
        {"unsigned conversion program", Patches, Convert, "",
         Terminate + "Done.\r\n" + PatchSteps +
             "Running conversion program...Failed.\r\nLaunching new version...\r\n",
         "The conversion program " + Convert +
             " was not run: its signature file Convert.exe.sig is missing.",
         Version("1"), false},
        {"conversion program signed by another key", Patches, Convert, "stranger",
         Terminate + "Done.\r\n" + PatchSteps +
             "Running conversion program...Failed.\r\nLaunching new version...\r\n",
         "The conversion program " + Convert +
             " was not run: its signature in Convert.exe.sig does not match it.",
         Version("1"), false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        FLog.Clear();
        WriteFile(Exe(), Version("1"));
        CreateDirectoryA(FPatches.c_str(), nullptr);
        DeleteFileA((FHome + "probe.log").c_str());
        if (C.File == Convert)
            AddConversion();
        else
            WriteFile(C.File, Version("2"));
        if (!C.Signer.empty())
            SignBeside(C.File, C.Signer);
        const std::string Delivered = ReadFile(C.File);
        Answer({});
        EXPECT_EQ(Run(C.Mode), RunEnd::CloseUnlessAltHeld);
        EXPECT_EQ(FScript.Asked, C.Error.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{"Error: " + C.Error});
        if (!C.Error.empty()) {
            // Refused, it stays as delivered, as evidence.
            EXPECT_EQ(ReadFile(C.File), Delivered);
            EXPECT_TRUE(Exists(C.File + ".sig") || C.Signer.empty());
        }
        EXPECT_EQ(FLog.Text(), C.Log);
        EXPECT_EQ(FExitCode, C.Error.empty() ? tovrin::exitDone : tovrin::exitRefused);
        EXPECT_EQ(ReadFile(Exe()), C.ExeAfter);
        EXPECT_EQ(Probe().find("Convert.exe\" /Q") != std::string::npos, C.ConversionRuns)
            << Probe();
        EXPECT_FALSE(Exists(Companion(".prv")));
        ASSERT_TRUE(RelaunchedCount(1));
        CloseRelaunched();
        for (const std::string& Left : {Ppk, Pkd, Convert}) {
            DeleteFileA(Left.c_str());
            DeleteFileA((Left + ".sig").c_str());
        }
        DeleteFileA((FHome + "starts.log").c_str());
    }
}

// A signed patch that ended well is recorded by its digest; delivered again,
// it is refused as any refused patch, and the later patches wait. A patch
// that failed is not recorded, so its maker can deliver it again.
TEST_F(SignedUpdateRunInProcess, AnAppliedPatchDeliveredAgainIsRefused) {
    AddSignedPatch("01Patch1.exe", {"0", "0"}, 3, "maker");
    AddSignedPatch("02Patch2.exe", {"5", "0"}, 2, "maker");
    const std::string Applied = ReadFile(FPatches + "01Patch1.exe");
    const std::string AppliedSignature = ReadFile(FPatches + "01Patch1.exe.sig");
    const std::string Failed = ReadFile(FPatches + "02Patch2.exe");
    const std::string FailedSignature = ReadFile(FPatches + "02Patch2.exe.sig");
    Answer({"Cancel"});
    Run(FPatches);
    ASSERT_EQ(FScript.Asked.size(), 1U);
    EXPECT_NE(FScript.Asked[0].find(" failed with error code 5."), std::string::npos)
        << FScript.Asked[0];
    EXPECT_NE(FLog.Text().find("Executing patch 01Patch1...(code 0)...Done.\r\n"),
              std::string::npos)
        << FLog.Text();
    const std::string Record = ReadFile(FHome + "AppliedPatches.sha256");
    EXPECT_NE(Record.find("  01Patch1.exe\r\n"), std::string::npos) << Record;
    EXPECT_EQ(Record.find("02Patch2.exe"), std::string::npos) << Record;
    ASSERT_TRUE(RelaunchedCount(1));
    CloseRelaunched();

    // An old patch copied back with its signature, before the failed one
    // delivered again.
    FLog.Clear();
    CreateDirectoryA(FPatches.c_str(), nullptr);
    WriteFile(FPatches + "01Patch1.exe", Applied);
    WriteFile(FPatches + "01Patch1.exe.sig", AppliedSignature);
    SetAge(FPatches + "01Patch1.exe", 3, 0);
    WriteFile(FPatches + "02Patch2.exe", Failed);
    WriteFile(FPatches + "02Patch2.exe.sig", FailedSignature);
    SetAge(FPatches + "02Patch2.exe", 2, 0);
    DeleteFileA((FHome + "probe.log").c_str());
    Answer({});
    Run(FPatches);
    EXPECT_EQ(FScript.Asked, std::vector<std::string>{"Error: The patch " + FPatches +
                                                      "01Patch1.exe was not run: it has already "
                                                      "been applied here."});
    EXPECT_EQ(FExitCode, tovrin::exitRefused);
    EXPECT_NE(FLog.Text().find("Reading patch list...Done.\r\n"
                               "Checking patch 01Patch1...Failed.\r\n"
                               "Cleaning up...Done.\r\n"),
              std::string::npos)
        << FLog.Text();
    EXPECT_EQ(Probe(), "<missing>");
    EXPECT_EQ(ReadFile(FPatches + "01Patch1.exe"), Applied);
    EXPECT_TRUE(Exists(FPatches + "02Patch2.exe"));
    ASSERT_TRUE(RelaunchedCount(2));
    CloseRelaunched();

    // Without the old one, the failed patch runs again, and now ends well.
    FLog.Clear();
    DeleteFileA((FPatches + "01Patch1.exe").c_str());
    DeleteFileA((FPatches + "01Patch1.exe.sig").c_str());
    Run(FPatches);
    EXPECT_NE(FLog.Text().find("Checking patch 02Patch2...Done.\r\n"
                               "Executing patch 02Patch2...(code 0)...Done.\r\n"),
              std::string::npos)
        << FLog.Text();
    EXPECT_NE(ReadFile(FHome + "AppliedPatches.sha256").find("  02Patch2.exe\r\n"),
              std::string::npos);
    ASSERT_TRUE(RelaunchedCount(3));
}

// The record of applied patches decides whether a signed patch may run: a
// record that is there but cannot be read, or is cut off, refuses the
// patch (it may be one applied before), and names the record.
TEST_F(SignedUpdateRunInProcess, ARecordThatCannotBeBelievedRefusesThePatch) {
    const std::string Record = FHome + "AppliedPatches.sha256";
    const std::string Whole = std::string(64, 'a') + "  00Patch0.exe\r\n";
    const struct {
        const char* Name;
        std::string Content;
        bool HeldByAnother; // open elsewhere for reading, shared with nobody
        std::string Reason;
    } Cases[] = {
        {"held by another program", Whole, true,
         "cannot be read: " + SystemErrorText(ERROR_SHARING_VIOLATION)},
        {"cut off in a line", Whole + std::string(64, 'b'), false, "is cut off or damaged"},
        {"a line that is no digest", Whole + "not a digest\r\n", false, "is cut off or damaged"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FLog.Clear();
        CreateDirectoryA(FPatches.c_str(), nullptr);
        AddSignedPatch("01Patch1.exe", {"0"}, 2, "maker");
        DeleteFileA((FHome + "probe.log").c_str());
        WriteFile(Record, Case.Content);
        FileHandle Held;
        if (Case.HeldByAnother)
            Held = FileHandle(
                CreateFileA(Record.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        Answer({});
        Run(FPatches);
        EXPECT_EQ(FScript.Asked, std::vector<std::string>{"Error: The patch " + FPatches +
                                                          "01Patch1.exe was not run: the record "
                                                          "of applied patches " +
                                                          Record + " " + Case.Reason + "."});
        Held = FileHandle();
        EXPECT_EQ(FExitCode, tovrin::exitRefused);
        EXPECT_EQ(Probe(), "<missing>");
        EXPECT_TRUE(Exists(FPatches + "01Patch1.exe"));
        EXPECT_EQ(ReadFile(Record), Case.Content);
        ASSERT_TRUE(RelaunchedCount(1));
        CloseRelaunched();
        DeleteFileA((FHome + "starts.log").c_str());
    }
}

// A patch that ended well but cannot be recorded is reported: it may be
// applied again, and the user hears so.
TEST_F(SignedUpdateRunInProcess, APatchThatCannotBeRecordedIsReported) {
    const std::string Record = FHome + "AppliedPatches.sha256";
    WriteFile(Record, "");
    const ImmutableFile Fixed(Record);
    if (!Fixed.Made())
        GTEST_SKIP() << "chattr +i is not available here";
    AddSignedPatch("01Patch1.exe", {"0"}, 2, "maker");
    Run(FPatches);
    ASSERT_EQ(FScript.Asked.size(), 1U);
    const std::string& Error = FScript.Asked[0];
    EXPECT_EQ(Error.find("Error: The patch " + FPatches +
                         "01Patch1.exe ended well but could not be recorded in " + Record + ": "),
              0u)
        << Error;
    EXPECT_NE(Error.find("It may be applied again."), std::string::npos);
    EXPECT_NE(FLog.Text().find("Executing patch 01Patch1...(code 0)...Done.\r\n"),
              std::string::npos)
        << FLog.Text();
    ASSERT_TRUE(RelaunchedCount(1));
}

// A key file that is there but cannot be read, or is a folder, refuses
// every patch: nothing runs unchecked for want of a readable key.
TEST_F(UpdateRunInProcess, AKeyThatCannotBeReadRefusesEveryPatch) {
    const std::string KeyFile = FHome + "PatchKey.pem";
    struct Case {
        const char* Name;
        std::function<FileHandle()> Prepare; // may hold the key file open
        std::string Reason;
    };
    const Case Cases[] = {
        {"a folder",
         [&] {
             CreateDirectoryA(KeyFile.c_str(), nullptr);
             return FileHandle();
         },
         "the key file " + KeyFile + " is not a file"},
        {"held by another without sharing",
         [&] {
             WriteFile(KeyFile, "-----BEGIN PUBLIC KEY-----\n");
             return FileHandle(
                 CreateFileA(KeyFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
         },
         "the key file " + KeyFile + " cannot be read"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        FLog.Clear();
        CreateDirectoryA(FPatches.c_str(), nullptr);
        AddPatch("01Patch1.exe", {"0"}, 1);
        DeleteFileA((FHome + "probe.log").c_str());
        const FileHandle Held = C.Prepare();
        Answer({});
        Run(FPatches);
        EXPECT_EQ(FScript.Asked,
                  std::vector<std::string>{"Error: The patch " + FPatches +
                                           "01Patch1.exe was not run: " + C.Reason + "."});
        EXPECT_NE(FLog.Text().find("Checking patch 01Patch1...Failed.\r\n"), std::string::npos)
            << FLog.Text();
        EXPECT_EQ(Probe(), "<missing>");
        EXPECT_TRUE(Exists(FPatches + "01Patch1.exe"));
        ASSERT_TRUE(RelaunchedCount(1));
        CloseRelaunched();
        DeleteFileA((FHome + "starts.log").c_str());
        RemoveDirectoryA(KeyFile.c_str());
        DeleteFileA(KeyFile.c_str());
    }
}

// An application that closes its window and goes on (saving, say) still
// holds its files: nothing moves until its process has ended.
TEST_F(UpdateRunInProcess, NothingMovesUntilTheOldVersionHasEnded) {
    AddPatch("01Patch1.exe", {"0"}, 1);
    Process App = StartRunningVersion(4000);
    ASSERT_TRUE(App.Running());
    std::thread User = CloseOnceTheRunBegins(App);
    // Whether the old version still ran when the patch started.
    bool OldRanAtPatch = false;
    std::thread Watcher([&] {
        if (WaitFor([&] { return Probe().find("01Patch1.exe") != std::string::npos; }, 30000))
            OldRanAtPatch = App.Running();
    });
    Run(FPatches);
    User.join();
    Watcher.join();
    EXPECT_FALSE(OldRanAtPatch);
    DWORD Code = 99;
    EXPECT_TRUE(App.WaitForExit(0, Code)) << "the run went on before the application ended";
    ASSERT_TRUE(RelaunchedCount(2));
    EXPECT_NE(FLog.Text().find("Executing patch 01Patch1...(code 0)...Done.\r\n"),
              std::string::npos)
        << FLog.Text();
}

// Giving up on an old version that does not end leaves everything as it was.
TEST_F(UpdateRunInProcess, GivingUpOnAnOldVersionThatRunsOnTouchesNothing) {
    AddPatch("01Patch1.exe", {"0"}, 1);
    Process App = StartRunningVersion(60000);
    ASSERT_TRUE(App.Running());
    std::thread User = CloseOnceTheRunBegins(App);
    Answer({"Give Up"});
    const RunEnd End = Run(FPatches, 300);
    User.join();
    ExpectGaveUpTouchingNothing(End);
    EXPECT_EQ(FLog.Text(), "Waiting for running version to close...Failed.\r\n");
    EXPECT_TRUE(App.Running());
    App.Terminate();
}

// A series whose first patch changes the application and adds files and
// whose second fails, undone: the home and patch folders are as before, the
// previous version runs, and nothing of the saved state is left.
TEST_F(UpdateRunInProcess, UndoPutsTheHomeFolderAndItsPatchesBack) {
    WriteFile(FHome + "data.txt", "the user's data");
    CreateDirectoryA((FHome + "sub").c_str(), nullptr);
    WriteFile(FHome + "sub\\kept.txt", "kept");
    // The sample application as a patch program copies itself over App.exe.
    WriteFile(FPatches + "01Patch1.exe", Version("2"));
    SetAge(FPatches + "01Patch1.exe", 2, 0);
    AddPatch("02Patch2.exe", {"5"}, 1);
    AddConversion();
    const auto Before = Snapshot(FHome, "starts.log");
    Answer({"Undo Update"});
    Run(FPatches);
    ASSERT_EQ(FScript.Asked.size(), 1U);
    EXPECT_NE(FScript.Asked[0].find(" failed with error code 5."), std::string::npos)
        << FScript.Asked[0];
    EXPECT_NE(FScript.Asked[0].find("[*Cancel,Show Me,Undo Update]"), std::string::npos)
        << FScript.Asked[0];
    EXPECT_EQ(FExitCode, tovrin::exitPutBack);
    EXPECT_EQ(FLog.Text(), std::string("Waiting for running version to close...Done.\r\n"
                                       "Saving the current version...Done.\r\n"
                                       "Waiting for running version to terminate...Done.\r\n"
                                       "Reading patch list...Done.\r\n"
                                       "Executing patch 01Patch1...(code 0)...Done.\r\n"
                                       "Executing patch 02Patch2...(code 5)...Failed.\r\n"
                                       "Cleaning up...Done.\r\n"
                                       "Undoing the update...Done.\r\n"
                                       "Launching previous version...\r\n"));
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_EQ(Snapshot(FHome, "starts.log"), Before);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_NE(Starts().find("start App.exe version=1 args=\r\n"), std::string::npos) << Starts();
    EXPECT_EQ(Probe().find("Convert.exe"), std::string::npos) << Probe();
    EXPECT_FALSE(Exists(SavedFolder(FHome)));
}

// Without room for the saved state the run goes on as ever: no undo is
// offered, and the failed patch goes as it always did.
TEST_F(UpdateRunInProcess, WithoutRoomToSaveNoUndoIsOffered) {
    FFreeSpace = [](const std::string&) { return std::optional<std::uint64_t>(0); };
    AddPatch("01Patch1.exe", {"5"}, 1);
    Answer({"Cancel"});
    Run(FPatches);
    ASSERT_EQ(FScript.Asked.size(), 1U);
    EXPECT_EQ(FScript.Asked[0].find("Undo"), std::string::npos) << FScript.Asked[0];
    EXPECT_NE(FLog.Text().find("Saving the current version...Failed.\r\n"), std::string::npos)
        << FLog.Text();
    EXPECT_EQ(FExitCode, tovrin::exitPatchFailed);
    EXPECT_FALSE(Exists(FPatches + "01Patch1.exe"));
    EXPECT_FALSE(Exists(SavedFolder(FHome)));
    ASSERT_TRUE(RelaunchedCount(1));
}

// Nobody attends and there is no way back: the failed patch is answered
// with "Cancel", and the run goes on as after the user's Cancel.
TEST_F(UpdateRunInProcess, WithoutAWayBackAnUnattendedRunCancelsAFailedPatch) {
    FFreeSpace = [](const std::string&) { return std::optional<std::uint64_t>(0); };
    AddPatch("01Patch1.exe", {"5"}, 2);
    AddPatch("02Patch2.exe", {"0"}, 1);
    const std::string RecordFolder = FTemp.Path() + "record\\";
    UnattendedQuestions Questions{RunRecord(RecordFolder)};
    Run({"App.exe", FPatches, FHome, FTitle}, 30000, &Questions);
    EXPECT_EQ(FExitCode, tovrin::exitPatchFailed);
    EXPECT_NE(FLog.Text().find("Executing patch 01Patch1...(code 5)...Failed.\r\n"),
              std::string::npos)
        << FLog.Text();
    // Cancel leaves the later patches for the next update.
    EXPECT_TRUE(Exists(FPatches + "02Patch2.exe"));
    const std::string Record = ReadFile(RecordFolder + "Tovrin.log");
    EXPECT_NE(Record.find("failed with error code 5. [Cancel, Show Me] -> Cancel (unattended)"),
              std::string::npos)
        << Record;
    ASSERT_TRUE(RelaunchedCount(1));
}

// The application cannot be started: the run hands the launcher's message
// to its questions, which show it to the user or, in a run nobody attends,
// send it to the record.
TEST_F(UpdateRunInProcess, AStartFailureGoesThroughTheRunsQuestions) {
    const std::vector<std::string> Arguments = {"Missing.exe", kRestartUtf8, FHome, FTitle};
    const std::string Failure = "Execution error 2 trying to run " + FHome + "Missing.exe ";
    AnsweringQuestions Script({});
    Run(Arguments, 30000, &Script);
    EXPECT_EQ(FExitCode, tovrin::exitNotStarted);
    EXPECT_EQ(Script.Asked, std::vector<std::string>{"Information: " + Failure});

    const std::string RecordFolder = FTemp.Path() + "record\\";
    UnattendedQuestions Unattended{RunRecord(RecordFolder)};
    Run(Arguments, 30000, &Unattended);
    EXPECT_EQ(FExitCode, tovrin::exitNotStarted);
    const std::string Record = ReadFile(RecordFolder + "Tovrin.log");
    EXPECT_NE(Record.find("Information: " + Failure + " (unattended)"), std::string::npos)
        << Record;
    EXPECT_EQ(Starts(), "<missing>");
}

// A new version that fails at start, as a replacement or as the «POKED»
// build, or that cannot be started at all, is put back when the user says
// so; one that runs is kept and the saved state goes.
TEST_F(UpdateRunInProcess, ANewVersionThatBreaksAtStartIsPutBack) {
    const std::string EndsWithCode3 = "it ended with code 3.";
    const std::string CouldNotStart = "it could not be started.";
    const struct {
        const char* Name;
        std::string Mode;
        std::string Delivery;
        std::string Delivered; // the delivered file
        std::string Answer;    // "" when no question comes
        std::string Problem;   // what the question says went wrong
        std::string ExeAfter;  // the version in place after the run
        int ExitCode;
    } Cases[] = {
        {"replacement that ends with code 3", FPatches, ".ppk", Version("2-broken"), "Put Back",
         EndsWithCode3, "1", tovrin::exitPutBack},
        {"POKED build that ends with code 3", kPokedUtf8, ".pkd", Version("P-broken"), "Put Back",
         EndsWithCode3, "1", tovrin::exitPutBack},
        {"broken replacement kept", FPatches, ".ppk", Version("2-broken"), "Keep New Version",
         EndsWithCode3, "2-broken", tovrin::exitNotStarted},
        {"replacement that is no program", FPatches, ".ppk", "this is no program", "Put Back",
         CouldNotStart, "1", tovrin::exitPutBack},
        {"replacement that runs", FPatches, ".ppk", Version("2"), "", "", "2", tovrin::exitDone},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        FLog.Clear();
        WriteFile(Exe(), Version("1"));
        CreateDirectoryA(FPatches.c_str(), nullptr);
        WriteFile(Companion(C.Delivery), C.Delivered);
        Answer({C.Answer});
        Run(C.Mode);
        // The user is told why a program could not be started before the
        // question comes.
        std::vector<std::string> Expected;
        if (C.Problem == CouldNotStart)
            Expected.push_back("Information: Execution error 193 trying to run " + Exe() + " ");
        if (!C.Answer.empty())
            Expected.push_back("Choice: The new version of " + FTitle +
                               " did not start: " + C.Problem +
                               "\r\rPut back the previous version? [*Put Back,Keep New Version]");
        EXPECT_EQ(FScript.Asked, Expected);
        EXPECT_EQ(FExitCode, C.ExitCode);
        EXPECT_EQ(ReadFile(Exe()), Version(C.ExeAfter));
        EXPECT_FALSE(Exists(SavedFolder(FHome)));
        // Putting back puts back the record of starts too: the version that
        // runs now is the last one recorded.
        EXPECT_TRUE(WaitFor(
            [&] {
                return Starts().find("version=" + C.ExeAfter + " args=\r\n") != std::string::npos;
            },
            20000))
            << Starts();
        CloseRelaunched();
        for (const char* Ext : {".ppk", ".pkd", ".prv"})
            DeleteFileA(Companion(Ext).c_str());
        DeleteFileA((FHome + "starts.log").c_str());
    }
}

} // namespace
