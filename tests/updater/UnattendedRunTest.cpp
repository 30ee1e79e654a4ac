// Runs that nobody attends (/SILENT, /VERYSILENT): each question gets its
// safe answer, which the record keeps with "(unattended)", and no window
// waits for anyone. The answers themselves in the test's own process; their
// effect through Tovrin.exe, with a watcher that fails the test the moment
// a dialog of Tovrin's appears (under /VERYSILENT any window at all).
#include "updater/UnattendedQuestions.h"

#include "base/KernelHandles.h"
#include "updater/PatchFixture.h"
#include "updater/RunRecord.h"
#include "wayback/SavedState.h"

#include <gtest/gtest-spi.h>

#include <string>

namespace {

// The record's entries written to Folder, each without its stamp and
// process id, ended by "\n".
std::string RecordIn(const std::string& Folder) {
    const std::string Record = ReadFile(Folder + "Tovrin.log");
    std::string Entries;
    for (size_t Line = 0; Line < Record.size(); Line = Record.find("\r\n", Line) + 2) {
        const size_t At = Record.find("] ", Line) + 2;
        Entries += Record.substr(At, Record.find("\r\n", At) - At) + "\n";
    }
    return Entries;
}

// Every question the update and uninstall runs ask, by its button list.
TEST(UnattendedQuestions, EachQuestionGetsItsSafeAnswer) {
    const struct {
        const char* ButtonList;
        int Answer;
    } Cases[] = {
        // A patch failed: the way back when there is one, otherwise Cancel.
        {"*Cancel,Show Me,Undo Update", 3},
        {"*Cancel,Show Me", 1},
        // The new version broke at start.
        {"*Put Back,Keep New Version", 1},
        // An undo that a killed run began.
        {"*Finish Undo,Keep Current Files", 1},
        // The executable is held, or cannot be moved: the wait limit ends
        // the trying.
        {"*Keep Waiting,Give Up", 1},
        {"*Try Again,Give Up", 1},
        // Someone closed the status window while the run waits.
        {"*Keep Waiting,Stop", 1},
        // A question nobody has taught it: its default button.
        {"Yes,*No", 2},
        {"Yes,No", 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.ButtonList);
        EXPECT_EQ(UnattendedAnswer(C.ButtonList), C.Answer);
    }
}

TEST(UnattendedQuestions, EveryAnswerAndMessageIsRecordedOnceAndMarked) {
    fixture::TempFolder Temp;
    UnattendedQuestions Questions{RunRecord(Temp.Path())};
    EXPECT_EQ(Questions.AskChoice("The patch failed.", "*Cancel,Show Me,Undo Update"), 3);
    // A wait asks the same question again and again: recorded once.
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Questions.AskChoice("Still held. Keep waiting?", "*Keep Waiting,Give Up"), 1);
    EXPECT_TRUE(Questions.ConfirmStop("Are you sure you want to UN-INSTALL Sample?"));
    Questions.ShowError("The replacement was not used.");
    Questions.ShowInformation("Sample has been removed from your computer.");
    EXPECT_EQ(RecordIn(Temp.Path()),
              "Question: The patch failed. [Cancel, Show Me, Undo Update] -> Undo Update "
              "(unattended)\n"
              "Question: Still held. Keep waiting? [Keep Waiting, Give Up] -> Keep Waiting "
              "(unattended)\n"
              "Question: Are you sure you want to UN-INSTALL Sample? [Ok, Cancel] -> Ok "
              "(unattended)\n"
              "Error: The replacement was not used. (unattended)\n"
              "Information: Sample has been removed from your computer. (unattended)\n");
}

class UnattendedRun : public PatchFixture {
  protected:
    // Tovrin with Options before the four arguments.
    Process StartQuietly(const std::string& Options, const std::string& Mode,
                         const std::string& ExeName = "App.exe") {
        return Process::Start(BesideProgram("Tovrin.exe"), Options + " " + Quote(ExeName) + " " +
                                                               Quote(Mode) + " " + Quote(FHome) +
                                                               " " + Quote(FTitle));
    }

    // The one line of Record that holds Part, or "" when none does.
    static std::string LineWith(const std::string& Record, const std::string& Part) {
        const size_t At = Record.find(Part);
        if (At == std::string::npos)
            return "";
        const size_t Start = Record.rfind('\n', At);
        const size_t From = Start == std::string::npos ? 0 : Start + 1;
        return Record.substr(From, Record.find('\n', At) - From);
    }

    // Back to version 1 with nothing delivered, for the next case.
    void StartAfresh() {
        CloseRelaunched();
        for (const char* Ext : {".ppk", ".pkd", ".prv"})
            DeleteFileA(Companion(Ext).c_str());
        DeleteFileA((FHome + "starts.log").c_str());
        WriteFile(Exe(), Version("1"));
        CreateDirectoryA(FPatches.c_str(), nullptr);
    }
};

// The watcher itself: it fails the test at a message box of an attended
// run, and at the main window of a /SILENT run when no window may show.
TEST_F(UnattendedRun, TheWatcherFailsAtTheFirstWindowThatMayNotShow) {
    const struct {
        const char* Options;
        bool NoWindowAtAll;
        const char* Seen;
    } Cases[] = {{"", false, "TMessageForm"}, {"/SILENT", true, "Tovrin showed"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Options);
        // Three arguments: the usage message.
        Process Tovrin = Process::Start(BesideProgram("Tovrin.exe"),
                                        std::string(C.Options) + " " + Quote("App.exe") + " " +
                                            Quote(kRestart) + " " + Quote(FHome));
        EXPECT_NONFATAL_FAILURE(ExitCodeOfUnattendedRun(Tovrin, C.NoWindowAtAll), C.Seen);
        EXPECT_FALSE(Tovrin.Running());
    }
}

// A patch fails after the update has put version 2 in place: the update is
// undone, version 1 starts again.
TEST_F(UnattendedRun, AFailedPatchIsUndone) {
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        WriteFile(Companion(".ppk"), Version("2"));
        AddPatch("01Patch1.exe", {"3"}, 1);
        Process Tovrin = StartQuietly(Q.Option, FPatches);
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitPutBack));
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_FALSE(Exists(SavedFolder(FHome)));
        const std::string Record = RecordOfRun(Tovrin);
        const std::string Question = LineWith(Record, "failed with error code 3.");
        EXPECT_NE(Question.find("[Cancel, Show Me, Undo Update] -> Undo Update (unattended)"),
                  std::string::npos)
            << Record;
        EXPECT_NE(Record.find("Run ended: the previous version was put back"), std::string::npos)
            << Record;
        EXPECT_TRUE(WaitFor(
            [&] { return Starts().find("version=1 args=\r\n") != std::string::npos; }, 20000))
            << Starts();
    }
}

// Without a way back (two names that differ only in case keep the home
// folder from being saved) the failed patch is answered with Cancel: the
// later patch stays for the next update.
TEST_F(UnattendedRun, AFailedPatchWithoutAWayBackIsCancelled) {
    if (!UnderWine())
        GTEST_SKIP() << "the twin names are made from Linux";
    ASSERT_EQ(
        RunUnixCommand("cd '" + UnixPath(FHome) + "' && echo a > Twin.txt && echo b > twin.txt"),
        0);
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        AddPatch("01Patch1.exe", {"3"}, 2);
        AddPatch("02Patch2.exe", {"0"}, 1);
        Process Tovrin = StartQuietly(Q.Option, FPatches);
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitPatchFailed));
        EXPECT_TRUE(Exists(FPatches + "02Patch2.exe"));
        const std::string Record = RecordOfRun(Tovrin);
        EXPECT_NE(Record.find("Status: Saving the current version...Failed.\n"), std::string::npos)
            << Record;
        EXPECT_NE(LineWith(Record, "failed with error code 3.")
                      .find("[Cancel, Show Me] -> Cancel (unattended)"),
                  std::string::npos)
            << Record;
        ASSERT_TRUE(RelaunchedCount(1));
    }
}

// An undo that an earlier run began and did not finish is finished without
// asking; what the user wrote since stays.
TEST_F(UnattendedRun, AnUnfinishedUndoIsFinished) {
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        const std::string SavedAt = LeaveAnUnfinishedUndo();
        ASSERT_FALSE(SavedAt.empty());
        Process Tovrin = StartQuietly(Q.Option, kRestart);
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitDone));
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_FALSE(Exists(FHome + "added by the run.txt"));
        EXPECT_EQ(ReadFile(FHome + "written later.txt"), "mine");
        EXPECT_FALSE(FindSavedState(FHome));
        const std::string Record = RecordOfRun(Tovrin);
        EXPECT_NE(LineWith(Record, "putting back the version saved on " + SavedAt)
                      .find("[Finish Undo, Keep Current Files] -> Finish Undo (unattended)"),
                  std::string::npos)
            << Record;
        ASSERT_TRUE(RelaunchedCount(1));
    }
}

// The new version ends at once with an error: the previous one is put back
// and started.
TEST_F(UnattendedRun, ANewVersionThatBreaksAtStartIsPutBack) {
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        WriteFile(Companion(".ppk"), Version("2-broken"));
        Process Tovrin = StartQuietly(Q.Option, FPatches);
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitPutBack));
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_FALSE(Exists(SavedFolder(FHome)));
        const std::string Record = RecordOfRun(Tovrin);
        EXPECT_NE(LineWith(Record, "did not start: it ended with code 3.")
                      .find("[Put Back, Keep New Version] -> Put Back (unattended)"),
                  std::string::npos)
            << Record;
        EXPECT_TRUE(WaitFor(
            [&] { return Starts().find("version=1 args=\r\n") != std::string::npos; }, 20000))
            << Starts();
    }
}

// The old version never lets go of its executable: the run keeps trying
// until /WAIT has passed, then gives up with every file as it was.
TEST_F(UnattendedRun, AHeldExecutableIsGivenUpWhenTheWaitEnds) {
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        WriteFile(Companion(".ppk"), Version("2"));
        Process Tovrin;
        {
            const FileHandle Held(
                CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(Held);
            // Asked every 300 ms: the record keeps the question once.
            SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", "300");
            Tovrin = StartQuietly(std::string(Q.Option) + " /WAIT=2", FPatches);
            SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", nullptr);
            EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                      static_cast<DWORD>(tovrin::exitGaveUp));
        }
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
        EXPECT_FALSE(Exists(Companion(".prv")));
        EXPECT_EQ(Starts(), "<missing>");
        const std::string Record = RecordOfRun(Tovrin);
        const std::string Kept = "[Keep Waiting, Give Up] -> Keep Waiting (unattended)\n";
        const size_t First = Record.find(Kept);
        EXPECT_NE(First, std::string::npos) << Record;
        EXPECT_EQ(Record.find(Kept, First + 1), std::string::npos) << Record;
        EXPECT_NE(Record.find("Note: The wait for the running version ended after 2 seconds; "
                              "nothing was changed.\n"),
                  std::string::npos)
            << Record;
        EXPECT_NE(Record.find("Run ended: gave up waiting for the running version"),
                  std::string::npos)
            << Record;
    }
}

// The application's window never closes: the run gives up when /WAIT has
// passed, with nothing touched and the application left running.
TEST_F(UnattendedRun, AWindowThatStaysOpenIsGivenUpWhenTheWaitEnds) {
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        FRunningApp = Process::Start(BesideProgram("probe_child.exe"),
                                     "--window=" + Quote(FTitle) +
                                         " --out=" + Quote(FTemp.Path() + "running.log"));
        ASSERT_TRUE(WaitFor(
            [&] {
                return !TopWindows({FTitle, "", FRunningApp.Id(), false}).empty();
            },
            20000));
        Process Tovrin = StartQuietly(std::string(Q.Option) + " /WAIT=1", kRestart);
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitGaveUp));
        EXPECT_TRUE(FRunningApp.Running());
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_EQ(Starts(), "<missing>");
        EXPECT_NE(RecordOfRun(Tovrin).find("Note: The wait for the running version ended after "
                                           "1 second; nothing was changed.\n"),
                  std::string::npos)
            << RecordOfRun(Tovrin);
        FRunningApp.Terminate();
    }
}

// The application cannot be started: the launcher's message goes to the
// record, not to the screen.
TEST_F(UnattendedRun, AStartFailureIsRecordedNotShown) {
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        Process Tovrin = StartQuietly(Q.Option, kRestart, "Missing.exe");
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitNotStarted));
        const std::string Record = RecordOfRun(Tovrin);
        const std::string Line = LineWith(Record, "Execution error 2 trying to run ");
        EXPECT_EQ(Line.compare(0, 13, "Information: "), 0) << Record;
        EXPECT_NE(Line.find("Missing.exe"), std::string::npos) << Record;
        EXPECT_NE(Line.find("(unattended)"), std::string::npos) << Record;
    }
}

// Arguments that cannot be used: the usage message goes to the record and
// nothing is touched.
TEST_F(UnattendedRun, TheUsageMessageIsRecordedNotShown) {
    for (const UnattendedSwitch& Q : kUnattendedSwitches) {
        SCOPED_TRACE(Q.Option);
        StartAfresh();
        Process Tovrin = Process::Start(BesideProgram("Tovrin.exe"),
                                        std::string(Q.Option) + " " + Quote("App.exe") + " " +
                                            Quote(kRestart) + " " + Quote(FHome));
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, Q.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitUsage));
        const std::string Record = RecordOfRun(Tovrin);
        const std::string Line = LineWith(Record, "Usage:  Tovrin");
        EXPECT_EQ(Line.compare(0, 7, "Error: "), 0) << Record;
        EXPECT_NE(Line.find("/WAIT=seconds (unattended)"), std::string::npos) << Record;
        EXPECT_EQ(ReadFile(Exe()), Version("1"));
        EXPECT_EQ(Starts(), "<missing>");
    }
}

} // namespace
