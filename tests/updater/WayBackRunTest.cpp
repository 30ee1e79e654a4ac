// The way back across runs, in the test's own process with answers given in
// place of the user: a saved state belongs to the run that made it, an
// unfinished undo is finished only when the user says so, and an uninstall
// takes the way back with the application.
#include "updater/UpdateRun.h"

#include "forms/Application.h"
#include "tovrin/StartTovrin.h"
#include "updater/AnsweringQuestions.h"
#include "updater/PatchFixture.h"
#include "updater/RecordingLog.h"
#include "wayback/SavedState.h"

#include <memory>
#include <string>
#include <vector>

namespace {

std::string AllOf(const std::vector<std::string>& Items) {
    std::string Text;
    for (const std::string& Item : Items)
        Text += Item + "\n";
    return Text;
}

class WayBackRun : public PatchFixture {
  protected:
    void SetUp() override {
        PatchFixture::SetUp();
        Application().SetTitle("Tamsel Self-Updater");
    }

    UpdateRunOptions Options() const {
        UpdateRunOptions Options;
        Options.StartCheckMs = 5000;
        Options.HandOverPauseMs = 0;
        return Options;
    }
    // The run up to the relaunch, as one that is ended while it watches the
    // new version's start (the user logs off).
    std::unique_ptr<UpdateRun> RunCutOffAtTheStartCheck(const std::string& Mode,
                                                        RunQuestions& Questions) {
        // An uninstall names its keyword in place of the executable too.
        const std::string ExeName = Mode == kUninstallUtf8 ? Mode : "App.exe";
        auto Run = std::make_unique<UpdateRun>(
            ParseUpdateArgs({"Tovrin.exe", ExeName, Mode, FHome, FTitle}), Questions, Options(),
            ApplicationPump());
        Run->Perform(FLog);
        return Run;
    }
    // The whole run; Tovrin's exit code.
    int Run(const std::string& Mode, RunQuestions& Questions) {
        return RunCutOffAtTheStartCheck(Mode, Questions)->CheckStart();
    }

    RecordingLog FLog;
};

// An update that relaunched and was then cut off leaves its saved state.
// Weeks later a patch fails and the user chooses "Undo Update": the home
// folder goes back to before that run, never to before the earlier,
// successful update, and nothing the user did in between is lost.
TEST_F(WayBackRun, AStateLeftDuringTheStartCheckIsNotTheNextRunsWayBack) {
    WriteFile(FHome + "data.txt", "before the first update");
    // The sample application as a patch program copies itself over App.exe.
    WriteFile(FPatches + "01Patch1.exe", Version("2"));
    SetAge(FPatches + "01Patch1.exe", 2, 0);
    AnsweringQuestions First({});
    RunCutOffAtTheStartCheck(FPatches, First);
    ASSERT_TRUE(RelaunchedCount(1));
    CloseRelaunched();
    const std::optional<SavedState> Left = FindSavedState(FHome);
    ASSERT_TRUE(Left);
    EXPECT_EQ(Left->Phase, SavedPhase::Relaunched);
    const std::string SavedAt = SavedAtText(*Left);

    // The user's work with version 2.
    WriteFile(FHome + "data.txt", "after the first update");
    WriteFile(FHome + "mine.txt", "made with version 2");
    CreateDirectoryA(FPatches.c_str(), nullptr);
    AddPatch("02Patch2.exe", {"5"}, 1);
    FLog.Clear();
    AnsweringQuestions Second({3}); // "Undo Update"
    EXPECT_EQ(Run(FPatches, Second), tovrin::exitPutBack);

    ASSERT_EQ(Second.Asked.size(), 1u) << AllOf(Second.Asked);
    EXPECT_NE(Second.Asked[0].find("[*Cancel,Show Me,Undo Update]"), std::string::npos);
    // A way back of this run's own: no earlier time to name.
    EXPECT_EQ(Second.Asked[0].find("was saved on"), std::string::npos) << Second.Asked[0];
    EXPECT_EQ(FLog.Text().find("Keeping the version saved"), std::string::npos) << FLog.Text();
    EXPECT_NE(AllOf(FLog.Notes())
                  .find("The version saved on " + SavedAt +
                        " belonged to an update that started its new version; "
                        "removed."),
              std::string::npos)
        << AllOf(FLog.Notes());
    EXPECT_EQ(ReadFile(Exe()), Version("2"));
    EXPECT_EQ(ReadFile(FHome + "data.txt"), "after the first update");
    EXPECT_EQ(ReadFile(FHome + "mine.txt"), "made with version 2");
    EXPECT_FALSE(FindSavedState(FHome));
}

// A state kept by a run cut off before its relaunch is still the way back,
// and the run that takes it, and its question, say how far back it goes.
TEST_F(WayBackRun, AStateKeptBeforeAnInterruptedRunNamesItsTime) {
    SaveOptions Save;
    Save.PatchDir = FPatches;
    const SaveOutcome Saved = SaveHomeFolder(FHome, Save);
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    const std::string SavedAt = SavedAtText(Saved.State);
    AddPatch("01Patch1.exe", {"5"}, 1);
    AnsweringQuestions Questions({1}); // "Cancel"
    Run(FPatches, Questions);
    EXPECT_NE(FLog.Text().find("Keeping the version saved on " + SavedAt +
                               " before an interrupted update...Done.\r\n"),
              std::string::npos)
        << FLog.Text();
    ASSERT_EQ(Questions.Asked.size(), 1u) << AllOf(Questions.Asked);
    EXPECT_NE(Questions.Asked[0].find("The previous version was saved on " + SavedAt +
                                      ", before an earlier update that was interrupted."),
              std::string::npos)
        << Questions.Asked[0];
}

// An undo held up by a file in use, then days of the user's work: the next
// routine run asks before it finishes the undo, and whatever the answer,
// the user's later work stays.
TEST_F(WayBackRun, AnUnfinishedUndoIsFinishedOnlyWhenTheUserSaysSo) {
    const struct {
        const char* Name;
        int Answer;           // to "*Finish Undo,Keep Current Files"
        const char* ExeAfter; // the version in place after the run
    } Cases[] = {{"Finish Undo", 1, "1"}, {"Keep Current Files", 2, "2"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string SavedAt = LeaveAnUnfinishedUndo();
        ASSERT_FALSE(SavedAt.empty());

        AnsweringQuestions Questions({Case.Answer});
        EXPECT_EQ(Run(kRestartUtf8, Questions), tovrin::exitDone);
        ASSERT_EQ(Questions.Asked.size(), 1u) << AllOf(Questions.Asked);
        EXPECT_EQ(Questions.Asked[0],
                  "Choice: An earlier undo of an update did not finish. Finish it now, putting "
                  "back the version saved on " +
                      SavedAt +
                      "?\r\rFiles changed since then go back too; files made since then stay. "
                      "[*Finish Undo,Keep Current Files]");
        EXPECT_EQ(ReadFile(Exe()), Version(Case.ExeAfter));
        // Gone already: the undo removed it before it met the held file.
        EXPECT_FALSE(Exists(FHome + "added by the run.txt"));
        EXPECT_EQ(ReadFile(FHome + "written later.txt"), "mine");
        EXPECT_FALSE(FindSavedState(FHome));
        ASSERT_TRUE(RelaunchedCount(1));
        CloseRelaunched();
    }
}

// After an uninstall nothing of the way back is left, so a new installation
// in the same folder starts and runs as a new one.
TEST_F(WayBackRun, AfterAnUninstallANewInstallationRestartsCleanly) {
    WriteFile(FHome + "settings.ini", "old installation");
    const SaveOutcome Saved = SaveHomeFolder(FHome, SaveOptions());
    ASSERT_TRUE(Saved.Saved) << Saved.Problem;
    AnsweringQuestions Uninstall({});
    Uninstall.Confirms = true;
    EXPECT_EQ(Run(kUninstallUtf8, Uninstall), tovrin::exitDone) << AllOf(Uninstall.Asked);
    EXPECT_FALSE(Exists(Saved.State.Folder));
    for (const std::string& Place : SavedStatePlaces(FHome))
        EXPECT_FALSE(Exists(Place)) << Place;

    // Installed again.
    CreateDirectoryA(FHome.c_str(), nullptr);
    WritePrivateProfileStringA("Sample", "Title", FTitle.c_str(), (FHome + "Sample.ini").c_str());
    WriteFile(Exe(), Version("1"));
    WriteFile(FHome + "settings.ini", "new installation");
    FLog.Clear();
    AnsweringQuestions Restart({});
    EXPECT_EQ(Run(kRestartUtf8, Restart), tovrin::exitDone) << AllOf(Restart.Asked);
    EXPECT_EQ(FLog.Text().find("Undoing"), std::string::npos) << FLog.Text();
    EXPECT_EQ(ReadFile(FHome + "settings.ini"), "new installation");
    ASSERT_TRUE(RelaunchedCount(1));
}

} // namespace
