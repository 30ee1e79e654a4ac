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
    Process StartPatchRun() { return StartTovrin(patches_, "No Window " + title_); }

    // An RSA key pair made with openssl as the maker makes it: the private
    // key Name.pem and its public key Name.pub.pem, in the codes folder.
    void MakeKey(const std::string& Name) {
        const std::string key = UnixPath(codes_ + Name);
        ASSERT_EQ(RunUnixCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "
                                 "-out '" +
                                 key + ".pem' 2>/dev/null && openssl pkey -in '" + key +
                                 ".pem' -pubout -out '" + key + ".pub.pem'"),
                  0);
    }
    // Installs key Name's public key as the home folder's key file.
    void UseKey(const std::string& Name) {
        ASSERT_TRUE(CopyFileA((codes_ + Name + ".pub.pem").c_str(),
                              (home_ + "PatchKey.pem").c_str(), FALSE));
    }
    // Signs File with key Name into Signature, as `openssl dgst` does.
    void Sign(const std::string& File, const std::string& Name, const std::string& Signature) {
        ASSERT_EQ(RunUnixCommand("openssl dgst -sha256 -sign '" + UnixPath(codes_ + Name) +
                                 ".pem' -out '" + UnixPath(Signature) + "' '" + UnixPath(File) +
                                 "'"),
                  0);
    }

    // A patch as AddPatch makes it, signed with key Name beside it.
    void AddSignedPatch(const std::string& Name, std::initializer_list<std::string> Codes,
                        int DaysAgo, const std::string& Key) {
        AddPatch(Name, Codes, DaysAgo);
        Sign(patches_ + Name, Key, patches_ + Name + ".sig");
    }

    // The error box that refuses 01Patch1 for Reason, and the log's line.
    void ExpectFirstPatchRefused(Process& Tovrin, const std::string& Reason) {
        const std::string message = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
        EXPECT_NE(
            message.find("The patch " + patches_ + "01Patch1.exe was not run: " + Reason + "."),
            std::string::npos)
            << message;
        const std::string log = FinalLog(Tovrin);
        EXPECT_NE(log.find("Reading patch list...Done.\r\n"
                           "Checking patch 01Patch1...Failed.\r\n"
                           "Cleaning up...Done.\r\n"
                           "Running conversion program...Done.\r\n"
                           "Launching new version...\r\n"),
                  std::string::npos)
            << log;
        ExpectExitCode0(Tovrin);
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
};

const char kHandOver[] = "Waiting for running version to close...Done.\r\n"
                         "Waiting for running version to terminate...Done.\r\n";

TEST_F(PatchRunTest, EmptyFolderIsRemoved) {
    Process tovrin = StartPatchRun();
    EXPECT_EQ(FinalLog(tovrin), std::string(kHandOver) +
                                    "Reading patch list...Done.\r\nCleaning up...Done.\r\n"
                                    "Launching new version...\r\n");
    EXPECT_FALSE(Exists(patches_));
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, PatchBesideAnotherFileRunsAndTheFolderStays) {
    WriteFile(patches_ + "readme.txt", "not a patch");
    AddPatch("01Patch1.exe", {"0"}, 2);
    AddConversion();
    Process tovrin = StartPatchRun();
    EXPECT_EQ(FinalLog(tovrin, "Running conversion program..."),
              std::string(kHandOver) +
                  "Reading patch list...Done.\r\n"
                  "Executing patch 01Patch1...(code 0)...Done.\r\n"
                  "Cleaning up...Done.\r\nRunning conversion program...Done.\r\n"
                  "Launching new version...\r\n");
    const std::string probe = Probe();
    EXPECT_NE(probe.find("01Patch1.exe\" " + home_ + " -MV\r\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("working_folder=" + patches_.substr(0, patches_.size() - 1)),
              std::string::npos)
        << probe;
    EXPECT_FALSE(Exists(patches_ + "01Patch1.exe"));
    EXPECT_TRUE(Exists(patches_ + "readme.txt"));
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, OnlyNamesThatFitTheMaskAreRun) {
    AddPatch("01patch1.EXE", {"0"}, 3);
    AddPatch("Patch1.exe", {"0"}, 2);
    AddPatch("01Patch1.com", {"0"}, 1);
    AddConversion();
    Process tovrin = StartPatchRun();
    const std::string log = FinalLog(tovrin, "Running conversion program...");
    EXPECT_NE(log.find("Reading patch list...Done.\r\nExecuting patch 01patch1...(code "
                       "0)...Done.\r\nCleaning up...Done.\r\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(Exists(patches_ + "01patch1.EXE"));
    EXPECT_TRUE(Exists(patches_ + "Patch1.exe"));
    EXPECT_TRUE(Exists(patches_ + "01Patch1.com"));
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, OldestFirstAndEqualTimesByName) {
    AddPatch("03Patch3.exe", {"0"}, 1);
    AddPatch("02Patch2.exe", {"0"}, 2);
    AddPatch("01Patch1.exe", {"0"}, 2);
    AddConversion();
    Process tovrin = StartPatchRun();
    const std::string log = FinalLog(tovrin, "Running conversion program...");
    EXPECT_NE(log.find("Reading patch list...Done.\r\n"
                       "Executing patch 01Patch1...(code 0)...Done.\r\n"
                       "Executing patch 02Patch2...(code 0)...Done.\r\n"
                       "Executing patch 03Patch3...(code 0)...Done.\r\n"
                       "Cleaning up...Done.\r\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(Exists(patches_));
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, FailedPatchIsReportedAndStopsTheLoopButConversionRuns) {
    AddPatch("01Patch1.exe", {"3"}, 2);
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddConversion();
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExA((patches_ + "01Patch1.exe").c_str(), GetFileExInfoStandard, &data);
    FILETIME local;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    SYSTEMTIME day;
    FileTimeToSystemTime(&local, &day);
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", day.wMonth, day.wDay, day.wYear);

    Process tovrin = StartPatchRun();
    const std::string question = AnswerDialog(tovrin, "Tamsel Self-Updater - Confirm", "Cancel");
    EXPECT_NE(
        question.find(std::string("The patch to version ") + date + " failed with error code 3."),
        std::string::npos)
        << question;
    EXPECT_NE(question.find("Show Me"), std::string::npos) << question;
    const std::string log = FinalLog(tovrin);
    EXPECT_NE(log.find("Reading patch list...Done.\r\n"
                       "Executing patch 01Patch1...(code 3)...Failed.\r\n"
                       "Cleaning up...Done.\r\n"
                       "Running conversion program...Done.\r\n"
                       "Launching new version...\r\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(Exists(patches_ + "01Patch1.exe"));
    EXPECT_TRUE(Exists(patches_ + "02Patch2.exe"));
    EXPECT_NE(Probe().find("Convert.exe\" /Q\r\n"), std::string::npos) << Probe();
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, ShowMeRunsThePatchAgainInAConsoleAndTheLoopGoesOn) {
    AddPatch("01Patch1.exe", {"3", "0"}, 2);
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddConversion();
    Process tovrin = StartPatchRun();
    const std::string question = AnswerDialog(tovrin, "Tamsel Self-Updater - Confirm", "Show Me");
    EXPECT_NE(question.find("failed with error code 3."), std::string::npos) << question;

    // The patch runs again, shown, in a console that stays open after it;
    // the run goes on when the user leaves that console.
    ASSERT_TRUE(WaitFor([&] { return Probe().find("exit_code=0") != std::string::npos; }, 30000))
        << Probe();
    HWND console = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            return (console = ConsoleWindowOf(ChildProcess(tovrin.Id(), "cmd.exe"))) != nullptr;
        },
        10000));
    EXPECT_TRUE(tovrin.Running());
    PostKeys(console, "exit 0\r");

    const std::string log = FinalLog(tovrin, "Running conversion program...");
    EXPECT_NE(log.find("Executing patch 01Patch1...(code 3)...Failed.\r\n"
                       "Re-Executing patch 01Patch1...(code 0)...Done.\r\n"
                       "Executing patch 02Patch2...(code 0)...Done.\r\n"
                       "Cleaning up...Done.\r\n"),
              std::string::npos)
        << log;
    const std::string probe = Probe();
    const size_t again = probe.find("[run]", probe.find("exit_code=3"));
    ASSERT_NE(again, std::string::npos) << probe;
    EXPECT_NE(probe.find("01Patch1.exe\" " + home_ + " -MV", again), std::string::npos) << probe;
    // Not minimised this time: the first run was (show state 7).
    const std::string rerun = probe.substr(again, probe.find("[run]", again + 1) - again);
    EXPECT_EQ(rerun.find("show_window=7"), std::string::npos) << rerun;
    EXPECT_FALSE(Exists(patches_));
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, ExitCodeAbove2GigIsShownNegative) {
    AddPatch("01Patch1.exe", {"4294967295"}, 1);
    AddConversion();
    Process tovrin = StartPatchRun();
    const std::string question = AnswerDialog(tovrin, "Tamsel Self-Updater - Confirm", "");
    EXPECT_NE(question.find("failed with error code -1."), std::string::npos) << question;
    const std::string log = FinalLog(tovrin);
    EXPECT_NE(log.find("Executing patch 01Patch1...(code -1)...Failed.\r\n"), std::string::npos)
        << log;
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(PatchRunTest, PatchThatCannotStartStaysAndStopsTheLoop) {
    WriteFile(patches_ + "01Patch1.exe", "this is no program");
    SetAge(patches_ + "01Patch1.exe", 2, 0);
    AddPatch("02Patch2.exe", {"0"}, 1);
    AddConversion();
    Process tovrin = StartPatchRun();
    const std::string message = AnswerDialog(tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(message.find("Execution error "), std::string::npos) << message;
    EXPECT_NE(message.find(" trying to run " + patches_ + "01Patch1.exe " + home_ + " -MV"),
              std::string::npos)
        << message;
    const std::string log = FinalLog(tovrin);
    EXPECT_NE(log.find("Executing patch 01Patch1...Failed.\r\nCleaning up...Done.\r\nRunning "
                       "conversion program...Done.\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadFile(patches_ + "01Patch1.exe"), "this is no program");
    EXPECT_TRUE(Exists(patches_ + "02Patch2.exe"));
    EXPECT_EQ(Probe().find("Patch2.exe"), std::string::npos) << Probe();
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

// The maker's key in the home folder: each patch runs only with a signature
// that this key verifies.
TEST_F(SignedPatchRunTest, SignedPatchesRunAndTheirSignaturesGoWithThem) {
    UseKey("maker");
    AddSignedPatch("01Patch1.exe", {"0"}, 2, "maker");
    AddSignedPatch("02Patch2.exe", {"0"}, 1, "maker");
    AddConversion();
    Process tovrin = StartPatchRun();
    EXPECT_EQ(FinalLog(tovrin, "Running conversion program..."),
              std::string(kHandOver) +
                  "Reading patch list...Done.\r\n"
                  "Checking patch 01Patch1...Done.\r\n"
                  "Executing patch 01Patch1...(code 0)...Done.\r\n"
                  "Checking patch 02Patch2...Done.\r\n"
                  "Executing patch 02Patch2...(code 0)...Done.\r\n"
                  "Cleaning up...Done.\r\nRunning conversion program...Done.\r\n"
                  "Launching new version...\r\n");
    EXPECT_NE(Probe().find("02Patch2.exe\" " + home_ + " -MV"), std::string::npos) << Probe();
    // A signature is no other file: the folder left empty goes.
    EXPECT_FALSE(Exists(patches_));
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

// While a checked patch runs, nobody can change or replace the file that was
// checked.
TEST_F(SignedPatchRunTest, CheckedPatchCannotBeSwappedWhileItRuns) {
    UseKey("maker");
    AddSignedPatch("01Patch1.exe", {"0 3000"}, 1, "maker");
    AddConversion();
    Process tovrin = StartPatchRun();
    ASSERT_TRUE(WaitFor([&] { return Probe().find("01Patch1.exe") != std::string::npos; }, 30000));
    const std::string patch = patches_ + "01Patch1.exe";
    const FileHandle writer(CreateFileA(patch.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    EXPECT_FALSE(writer);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA(patch.c_str(), (home_ + "moved.exe").c_str()));
    EXPECT_FALSE(DeleteFileA(patch.c_str()));
    const std::string log = FinalLog(tovrin, "Running conversion program...");
    EXPECT_NE(log.find("Executing patch 01Patch1...(code 0)...Done.\r\n"), std::string::npos)
        << log;
    EXPECT_FALSE(Exists(patches_));
    ExpectExitCode0(tovrin);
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
    const std::string first = patches_ + "01Patch1.exe";
    const Case cases[] = {
        {"unsigned", [] {}, "its signature file 01Patch1.exe.sig is missing"},
        {"signature of another file",
         [&] {
             WriteFile(codes_ + "other.exe", "another program");
             Sign(codes_ + "other.exe", "maker", first + ".sig");
         },
         "its signature in 01Patch1.exe.sig does not match it"},
        {"signed by another key", [&] { Sign(first, "stranger", first + ".sig"); },
         "its signature in 01Patch1.exe.sig does not match it"},
        {"changed after signing",
         [&] {
             Sign(first, "maker", first + ".sig");
             std::ofstream(first, std::ios::binary | std::ios::app) << "tampered";
         },
         "its signature in 01Patch1.exe.sig does not match it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CreateDirectoryA(patches_.c_str(), nullptr);
        UseKey("maker");
        AddPatch("01Patch1.exe", {"0"}, 2);
        AddSignedPatch("02Patch2.exe", {"0"}, 1, "maker");
        c.Prepare();
        SetAge(first, 2, 0);
        const std::string patchBytes = ReadFile(first);
        const std::string signature = ReadFile(first + ".sig");
        DeleteFileA((home_ + "probe.log").c_str());
        AddConversion();

        Process tovrin = StartPatchRun();
        ExpectFirstPatchRefused(tovrin, c.Reason);
        // Neither patch ran; both stay as they were, with their signatures.
        EXPECT_EQ(Probe().find("Patch2.exe"), std::string::npos) << Probe();
        EXPECT_NE(Probe().find("Convert.exe"), std::string::npos) << Probe();
        EXPECT_EQ(ReadFile(first), patchBytes);
        EXPECT_EQ(ReadFile(first + ".sig"), signature);
        EXPECT_TRUE(Exists(patches_ + "02Patch2.exe"));
        EXPECT_TRUE(Exists(patches_ + "02Patch2.exe.sig"));
        RemoveAll(patches_);
    }
}

TEST_F(SignedPatchRunTest, KeyFileThatIsNoKeyRefusesThePatch) {
    struct Case {
        const char* Name;
        std::function<void()> Write;
    };
    const std::string keyFile = home_ + "PatchKey.pem";
    const Case cases[] = {
        {"text", [&] { WriteFile(keyFile, "not a key\r\n"); }},
        {"the private key",
         [&] { CopyFileA((codes_ + "maker.pem").c_str(), keyFile.c_str(), FALSE); }},
        {"a broken block",
         [&] {
             WriteFile(keyFile, "-----BEGIN PUBLIC KEY-----\nAAAA!!\n-----END PUBLIC KEY-----\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CreateDirectoryA(patches_.c_str(), nullptr);
        c.Write();
        AddSignedPatch("01Patch1.exe", {"0"}, 1, "maker");
        DeleteFileA((home_ + "probe.log").c_str());
        AddConversion();
        Process tovrin = StartPatchRun();
        ExpectFirstPatchRefused(tovrin, "the key file " + keyFile +
                                            " is not an RSA public key of 2048 bits or more");
        EXPECT_TRUE(Exists(patches_ + "01Patch1.exe"));
        EXPECT_TRUE(Exists(patches_ + "01Patch1.exe.sig"));
        RemoveAll(patches_);
    }
}

// Without the key file a signature is one more file: the patch runs
// unchecked, as always, and the file keeps the folder.
TEST_F(PatchRunTest, WithoutKeyFileSignaturesAreNotLookedAt) {
    AddPatch("01Patch1.exe", {"0"}, 1);
    WriteFile(patches_ + "01Patch1.exe.sig", "whatever");
    AddConversion();
    Process tovrin = StartPatchRun();
    EXPECT_EQ(FinalLog(tovrin, "Running conversion program..."),
              std::string(kHandOver) +
                  "Reading patch list...Done.\r\n"
                  "Executing patch 01Patch1...(code 0)...Done.\r\n"
                  "Cleaning up...Done.\r\nRunning conversion program...Done.\r\n"
                  "Launching new version...\r\n");
    EXPECT_FALSE(Exists(patches_ + "01Patch1.exe"));
    EXPECT_TRUE(Exists(patches_ + "01Patch1.exe.sig"));
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

} // namespace
