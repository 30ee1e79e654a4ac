// The patch step through Tovrin.exe, with copies of the probe program as
// real patch programs.
#include "updater/PatchFixture.h"

#include "base/KernelHandles.h"
#include "framework/UnixCommand.h"
#include "text/DateText.h"

#include <initializer_list>

namespace {

class PatchRunTest : public PatchFixture {
  protected:
    Process StartPatchRun() { return StartTovrin(FPatches, "No Window " + FTitle); }

    // The error box that refuses 01Patch1 for Reason, and the log's line.
    // A key that cannot be used refuses the conversion program as well.
    void ExpectFirstPatchRefused(Process& Tovrin, const std::string& Reason,
                                 bool KeyRefusesAll = false) {
        const std::string Message = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
        EXPECT_NE(
            Message.find("The patch " + FPatches + "01Patch1.exe was not run: " + Reason + "."),
            std::string::npos)
            << Message;
        if (KeyRefusesAll) {
            // The run ends right after this answer, too soon for its log to
            // be read here: the run's own tests read it.
            const std::string Conversion =
                AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
            EXPECT_NE(Conversion.find("The conversion program " + FHome +
                                      "Convert.exe was not run: " + Reason + "."),
                      std::string::npos)
                << Conversion;
        } else {
            const std::string Log = FinalLog(Tovrin);
            EXPECT_NE(Log.find("Reading patch list...Done.\r\n"
                               "Checking patch 01Patch1...Failed.\r\n"
                               "Cleaning up...Done.\r\n"
                               "Running conversion program...Done.\r\n"
                               "Launching new version...\r\n"),
                      std::string::npos)
                << Log;
        }
        ExpectExitCode(Tovrin, tovrin::exitRefused);
        EXPECT_EQ(Probe().find("Patch1.exe"), std::string::npos) << Probe();
    }
};

// The maker's key pair, made with the openssl command of the Linux host.
class SignedPatchRunTest : public PatchRunTest {
  protected:
    void SetUp() override {
        if (!UnderWine())
            GTEST_SKIP() << "signs with the openssl command of the Linux host";
        PatchRunTest::SetUp();
        MakeKey("maker");
    }
    // With a key the conversion program needs the maker's signature too.
    void AddConversion() {
        PatchRunTest::AddConversion();
        Sign(FHome + "Convert.exe", "maker", FHome + "Convert.exe.sig");
    }
};

const char kHandOver[] = "Waiting for running version to close...Done.\r\n"
                         "Saving the current version...Done.\r\n"
                         "Waiting for running version to terminate...Done.\r\n";

TEST_F(PatchRunTest, EmptyFolderIsRemoved) {
    Process Tovrin = StartTovrinHeldOpen(FPatches);
    EXPECT_EQ(HeldFinalLog(Tovrin), std::string(kHandOver) +
                                        "Reading patch list...Done.\r\nCleaning up...Done.\r\n"
                                        "Launching new version...\r\n");
    EXPECT_FALSE(Exists(FPatches));
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, FailedPatchIsReportedAndStopsTheLoopButConversionRuns) {
    AddPatch("01Patch1.exe", {"3"}, 2);
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddConversion();
    const std::string Date = WrittenDay(FPatches + "01Patch1.exe");

    Process Tovrin = StartPatchRun();
    const std::string Question = AnswerDialog(Tovrin, "Tamsel Self-Updater - Confirm", "Cancel");
    EXPECT_NE(Question.find("The patch to version " + Date + " failed with error code 3."),
              std::string::npos)
        << Question;
    EXPECT_NE(Question.find("Show Me"), std::string::npos) << Question;
    const std::string Log = FinalLog(Tovrin);
    EXPECT_NE(Log.find("Reading patch list...Done.\r\n"
                       "Executing patch 01Patch1...(code 3)...Failed.\r\n"
                       "Cleaning up...Done.\r\n"
                       "Running conversion program...Done.\r\n"
                       "Launching new version...\r\n"),
              std::string::npos)
        << Log;
    EXPECT_FALSE(Exists(FPatches + "01Patch1.exe"));
    EXPECT_TRUE(Exists(FPatches + "02Patch2.exe"));
    EXPECT_NE(Probe().find("Convert.exe\" /Q\r\n"), std::string::npos) << Probe();
    ExpectExitCode(Tovrin, tovrin::exitPatchFailed);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, ShowMeRunsThePatchAgainInAConsoleAndTheLoopGoesOn) {
    AddPatch("01Patch1.exe", {"3", "0"}, 2);
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddConversion();
    Process Tovrin = StartPatchRun();
    const std::string Question = AnswerDialog(Tovrin, "Tamsel Self-Updater - Confirm", "Show Me");
    EXPECT_NE(Question.find("failed with error code 3."), std::string::npos) << Question;

    // The patch runs again, shown, in a console that stays open after it;
    // the run goes on when the user leaves that console.
    ASSERT_TRUE(WaitFor([&] { return Probe().find("exit_code=0") != std::string::npos; }, 30000))
        << Probe();
    HWND Console = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Without the interpreter, any window would pass for its console.
            const DWORD Interpreter = ChildProcess(Tovrin.Id(), "cmd.exe");
            return Interpreter != 0 && (Console = ConsoleWindowOf(Interpreter)) != nullptr;
        },
        10000));
    EXPECT_TRUE(Tovrin.Running());
    PostKeys(Console, "exit 0\r");

    const std::string Log = FinalLog(Tovrin, "Running conversion program...");
    EXPECT_NE(Log.find("Executing patch 01Patch1...(code 3)...Failed.\r\n"
                       "Re-Executing patch 01Patch1...(code 0)...Done.\r\n"
                       "Executing patch 02Patch2...(code 0)...Done.\r\n"
                       "Cleaning up...Done.\r\n"),
              std::string::npos)
        << Log;
    const std::string ProbeLog = Probe();
    const size_t Again = ProbeLog.find("[run]", ProbeLog.find("exit_code=3"));
    ASSERT_NE(Again, std::string::npos) << ProbeLog;
    EXPECT_NE(ProbeLog.find("01Patch1.exe\" " + FHome + " -MV", Again), std::string::npos)
        << ProbeLog;
    // Not minimised this time: the first run was (show state 7).
    const std::string Rerun = ProbeLog.substr(Again, ProbeLog.find("[run]", Again + 1) - Again);
    EXPECT_EQ(Rerun.find("show_window=7"), std::string::npos) << Rerun;
    EXPECT_FALSE(Exists(FPatches));
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(1));
}

// "Show Me" runs the failed patch again through the system's interpreter,
// signed patches too: a "cmd.exe" delivered into the patch folder, which no
// signature covers, never runs. It is the probe, which would record its
// start and end at once.
TEST_F(SignedPatchRunTest, ShowMeRunsThePatchThroughTheSystemsInterpreterNotACmdBesideIt) {
    UseKey("maker");
    AddSignedPatch("01Patch1.exe", {"3", "0"}, 1, "maker");
    AddConversion();
    ASSERT_TRUE(
        CopyFileA(BesideProgram("probe_child.exe").c_str(), (FPatches + "cmd.exe").c_str(), FALSE));
    WriteFile(FCodes + "cmd.exe.code", "0\r\n");
    Process Tovrin = StartPatchRun();
    AnswerDialog(Tovrin, "Tamsel Self-Updater - Confirm", "Show Me");

    ASSERT_TRUE(WaitFor([&] { return Probe().find("exit_code=0") != std::string::npos; }, 30000))
        << Probe();
    DWORD Interpreter = 0;
    HWND Console = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            Interpreter = ChildProcess(Tovrin.Id(), "cmd.exe");
            return Interpreter != 0 && (Console = ConsoleWindowOf(Interpreter)) != nullptr;
        },
        10000))
        << "no console of the interpreter: " << Probe();
    char System[MAX_PATH];
    const UINT Length = GetSystemDirectoryA(System, MAX_PATH);
    std::string Cmd = std::string(System, Length < MAX_PATH ? Length : 0) + "\\cmd.exe";
    CharLowerBuffA(Cmd.data(), static_cast<DWORD>(Cmd.size()));
    EXPECT_EQ(ProcessImage(Interpreter), Cmd);
    PostKeys(Console, "exit 0\r");

    const std::string Log = FinalLog(Tovrin, "Running conversion program...");
    EXPECT_NE(Log.find("Checking patch 01Patch1...Done.\r\n"
                       "Executing patch 01Patch1...(code 3)...Failed.\r\n"
                       "Re-Executing patch 01Patch1...(code 0)...Done.\r\n"),
              std::string::npos)
        << Log;
    // The patch twice and the conversion program: no run of the stand-in.
    const std::string ProbeLog = Probe();
    std::size_t Runs = 0;
    for (std::size_t At = ProbeLog.find("[run]"); At != std::string::npos;
         At = ProbeLog.find("[run]", At + 1))
        ++Runs;
    EXPECT_EQ(Runs, 3u) << ProbeLog;
    std::string Lower = ProbeLog;
    CharLowerBuffA(Lower.data(), static_cast<DWORD>(Lower.size()));
    EXPECT_EQ(Lower.find("cmd.exe"), std::string::npos) << ProbeLog;
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, PatchThatCannotStartStaysAndStopsTheLoop) {
    WriteFile(FPatches + "01Patch1.exe", "this is no program");
    SetAge(FPatches + "01Patch1.exe", 2, 0);
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddConversion();
    Process Tovrin = StartPatchRun();
    const std::string Message = AnswerDialog(Tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(Message.find("Execution error "), std::string::npos) << Message;
    EXPECT_NE(Message.find(" trying to run " + FPatches + "01Patch1.exe " + FHome + " -MV"),
              std::string::npos)
        << Message;
    const std::string Log = FinalLog(Tovrin);
    EXPECT_NE(Log.find("Executing patch 01Patch1...Failed.\r\nCleaning up...Done.\r\nRunning "
                       "conversion program...Done.\r\n"),
              std::string::npos)
        << Log;
    EXPECT_EQ(ReadFile(FPatches + "01Patch1.exe"), "this is no program");
    EXPECT_TRUE(Exists(FPatches + "02Patch2.exe"));
    EXPECT_EQ(Probe().find("Patch2.exe"), std::string::npos) << Probe();
    ExpectExitCode(Tovrin, tovrin::exitPatchFailed);
    ASSERT_TRUE(RelaunchedCount(1));
}

// The maker's key in the home folder: each patch runs only with a signature
// that this key verifies.
TEST_F(SignedPatchRunTest, SignedPatchesRunAndTheirSignaturesGoWithThem) {
    UseKey("maker");
    AddSignedPatch("01Patch1.exe", {"0"}, 2, "maker");
    AddSignedPatch("02Patch2.exe", {"0"}, 1, "maker");
    AddConversion();
    Process Tovrin = StartPatchRun();
    EXPECT_EQ(FinalLog(Tovrin, "Running conversion program..."),
              std::string(kHandOver) +
                  "Reading patch list...Done.\r\n"
                  "Checking patch 01Patch1...Done.\r\n"
                  "Executing patch 01Patch1...(code 0)...Done.\r\n"
                  "Checking patch 02Patch2...Done.\r\n"
                  "Executing patch 02Patch2...(code 0)...Done.\r\n"
                  "Cleaning up...Done.\r\nRunning conversion program...Done.\r\n"
                  "Launching new version...\r\n");
    EXPECT_NE(Probe().find("02Patch2.exe\" " + FHome + " -MV"), std::string::npos) << Probe();
    // A signature is no other file: the folder left empty goes.
    EXPECT_FALSE(Exists(FPatches));
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(1));
}

// While a checked patch runs, nobody can change or replace the file that was
// checked.
TEST_F(SignedPatchRunTest, CheckedPatchCannotBeSwappedWhileItRuns) {
    UseKey("maker");
    AddSignedPatch("01Patch1.exe", {"0 3000"}, 1, "maker");
    AddConversion();
    Process Tovrin = StartPatchRun();
    ASSERT_TRUE(WaitFor([&] { return Probe().find("01Patch1.exe") != std::string::npos; }, 30000));
    const std::string Patch = FPatches + "01Patch1.exe";
    const FileHandle Writer(CreateFileA(Patch.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    EXPECT_FALSE(Writer);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA(Patch.c_str(), (FHome + "moved.exe").c_str()));
    EXPECT_FALSE(DeleteFileA(Patch.c_str()));
    const std::string Log = FinalLog(Tovrin, "Running conversion program...");
    EXPECT_NE(Log.find("Executing patch 01Patch1...(code 0)...Done.\r\n"), std::string::npos)
        << Log;
    EXPECT_FALSE(Exists(FPatches));
    ExpectExitCode(Tovrin, tovrin::exitDone);
    ASSERT_TRUE(RelaunchedCount(1));
}

// Each refused patch stays with its signature file, does not run, and the
// later patches wait as after a failed patch; conversion and relaunch follow.
TEST_F(SignedPatchRunTest, PatchesTheKeyDoesNotVerifyAreRefusedAndKept) {
    MakeKey("stranger");
    struct Case {
        const char* Name;
        std::function<void()> Prepare; // makes 01Patch1.exe's signature, or none
        std::string Reason;
    };
    const std::string First = FPatches + "01Patch1.exe";
    const Case Cases[] = {
        {"unsigned", [] {}, "its signature file 01Patch1.exe.sig is missing"},
        {"signature of another file",
         [&] {
             WriteFile(FCodes + "other.exe", "another program");
             Sign(FCodes + "other.exe", "maker", First + ".sig");
         },
         "its signature in 01Patch1.exe.sig does not match it"},
        {"signed by another key", [&] { Sign(First, "stranger", First + ".sig"); },
         "its signature in 01Patch1.exe.sig does not match it"},
        {"changed after signing",
         [&] {
             Sign(First, "maker", First + ".sig");
             std::ofstream(First, std::ios::binary | std::ios::app) << "tampered";
         },
         "its signature in 01Patch1.exe.sig does not match it"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        CreateDirectoryA(FPatches.c_str(), nullptr);
        UseKey("maker");
        AddPatch("01Patch1.exe", {"0"}, 2);
        AddSignedPatch("02Patch2.exe", {"0"}, 1, "maker");
        C.Prepare();
        SetAge(First, 2, 0);
        const std::string PatchBytes = ReadFile(First);
        const std::string Signature = ReadFile(First + ".sig");
        DeleteFileA((FHome + "probe.log").c_str());
        AddConversion();

        Process Tovrin = StartPatchRun();
        ExpectFirstPatchRefused(Tovrin, C.Reason);
        // Neither patch ran; both stay as they were, with their signatures.
        EXPECT_EQ(Probe().find("Patch2.exe"), std::string::npos) << Probe();
        EXPECT_NE(Probe().find("Convert.exe"), std::string::npos) << Probe();
        EXPECT_EQ(ReadFile(First), PatchBytes);
        EXPECT_EQ(ReadFile(First + ".sig"), Signature);
        EXPECT_TRUE(Exists(FPatches + "02Patch2.exe"));
        EXPECT_TRUE(Exists(FPatches + "02Patch2.exe.sig"));
        RemoveAll(FPatches);
    }
}

TEST_F(SignedPatchRunTest, KeyFileThatIsNoKeyRefusesThePatch) {
    struct Case {
        const char* Name;
        std::function<void()> Write;
    };
    const std::string KeyFile = FHome + "PatchKey.pem";
    const Case Cases[] = {
        {"text", [&] { WriteFile(KeyFile, "not a key\r\n"); }},
        {"the private key",
         [&] { CopyFileA((FCodes + "maker.pem").c_str(), KeyFile.c_str(), FALSE); }},
        {"a broken block",
         [&] {
             WriteFile(KeyFile, "-----BEGIN PUBLIC KEY-----\nAAAA!!\n-----END PUBLIC KEY-----\n");
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        CreateDirectoryA(FPatches.c_str(), nullptr);
        C.Write();
        AddSignedPatch("01Patch1.exe", {"0"}, 1, "maker");
        DeleteFileA((FHome + "probe.log").c_str());
        AddConversion();
        Process Tovrin = StartPatchRun();
        ExpectFirstPatchRefused(
            Tovrin, "the key file " + KeyFile + " is not an RSA public key of 2048 bits or more",
            true);
        EXPECT_TRUE(Exists(FPatches + "01Patch1.exe"));
        EXPECT_TRUE(Exists(FPatches + "01Patch1.exe.sig"));
        RemoveAll(FPatches);
    }
}

} // namespace
