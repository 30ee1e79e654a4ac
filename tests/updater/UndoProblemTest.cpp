// An undo that cannot put everything back, as the user meets it: a run in
// the test's own process, answered in place of the user, whose way back is
// damaged while its question is open.
#include "updater/UpdateRun.h"

#include "base/SystemError.h"
#include "forms/Application.h"
#include "tovrin/StartTovrin.h"
#include "updater/AnsweringQuestions.h"
#include "updater/PatchFixture.h"
#include "updater/RecordingLog.h"
#include "wayback/SavedState.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers as AnsweringQuestions does; Before runs once, at the first
// question, while it is open.
class DamagingQuestions : public AnsweringQuestions {
  public:
    DamagingQuestions(std::vector<int> Answers, std::function<void()> Before)
        : AnsweringQuestions(std::move(Answers)), FBefore(std::move(Before)) {}
    int AskChoice(const std::string& Message, const std::string& Buttons) override {
        if (FBefore)
            std::exchange(FBefore, nullptr)();
        return AnsweringQuestions::AskChoice(Message, Buttons);
    }

  private:
    std::function<void()> FBefore;
};

class UndoProblem : public PatchFixture {
  protected:
    void SetUp() override {
        PatchFixture::SetUp();
        Application().SetTitle("Tamsel Self-Updater");
    }

    RecordingLog FLog;
};

// The first patch ran and was kept with the saved state; the second fails
// and the user chooses "Undo Update". By then the saved state's folder of
// kept patches cannot be listed (a file has taken its place): the user
// reads that folder with the system's reason, and that everything saved
// stays for the next update to finish with.
TEST_F(UndoProblem, KeptPatchesThatCannotBeListedAreShownToTheUser) {
    AddPatch("01Patch1.exe", {"0"}, 2);
    AddPatch("02Patch2.exe", {"5"}, 1);
    const std::string Place = SavedStatePlaces(FHome)[0];
    const std::string Kept = Place + "patches";
    DamagingQuestions Questions({3}, [&] {
        WriteFile(FHome + "made by the run.txt", "run");
        // Kept by the run, and then replaced.
        EXPECT_TRUE(fixture::utf8::Exists(Kept + "\\01Patch1.exe"));
        fixture::utf8::RemoveAll(Kept);
        fixture::utf8::MakeFile(Kept, "not a folder");
    });
    UpdateRunOptions Options;
    Options.StartCheckMs = 5000;
    Options.HandOverPauseMs = 0;
    UpdateRun Update(ParseUpdateArgs({"Tovrin.exe", "App.exe", FPatches, FHome, FTitle}),
                     Questions, Options, ApplicationPump());
    Update.Perform(FLog);
    const int ExitCode = Update.CheckStart();

    // What a listing of it gives, measured the same way the program lists.
    WIN32_FIND_DATAW Entry;
    const FindHandle Listing(FindFirstFileW(Wide(Kept + "\\*").c_str(), &Entry));
    const DWORD Error = GetLastError();
    ASSERT_FALSE(Listing);
    std::string Asked;
    for (const std::string& Each : Questions.Asked)
        Asked += Each + "\n";
    ASSERT_EQ(Questions.Asked.size(), 2u) << Asked;
    EXPECT_NE(Questions.Asked[0].find("[*Cancel,Show Me,Undo Update]"), std::string::npos)
        << Questions.Asked[0];
    EXPECT_EQ(Questions.Asked[1], "Error: The update could not be undone completely:\r" + Kept +
                                      "\\: " + SystemErrorText(Error) +
                                      "\r\rEverything saved before the update stays in " + Place +
                                      ", and the next update finishes putting it back.");
    EXPECT_NE(FLog.Text().find("Undoing the update...Failed.\r\n"), std::string::npos)
        << FLog.Text();
    EXPECT_EQ(ExitCode, tovrin::exitNotStarted);
    // The rest is undone, and the way back stays.
    EXPECT_FALSE(Exists(FHome + "made by the run.txt"));
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    const std::optional<SavedState> Left = FindSavedState(FHome);
    ASSERT_TRUE(Left);
    EXPECT_EQ(Left->Phase, SavedPhase::Restoring);
}

} // namespace
