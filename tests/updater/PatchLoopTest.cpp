// The patch step in the test's own process: real patch programs (copies of
// the probe program) run from a real patch folder, with a log that records
// what the status window would show and answers given in place of the user.
#include "updater/PatchRun.h"

#include "framework/UnixCommand.h"
#include "updater/AnsweringQuestions.h"
#include "updater/AppliedPatches.h"
#include "updater/PatchFixture.h"
#include "updater/RecordingLog.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct PatchFile {
    std::string Name;
    std::string Code; // what the program ends with
    int DaysAgo;
};

struct LoopCase {
    const char* Name;
    std::vector<PatchFile> Patches;
    std::vector<std::string> OtherFiles; // written into the patch folder
    std::vector<int> Answers;            // to the questions, in turn
    std::string Log;
    // The questions, with "{day}" for the day the first patch was written.
    std::vector<std::string> Asked;
    std::vector<std::string> Ran;  // the patches that ran, in turn
    std::vector<std::string> Left; // what stays in the patch folder; empty: it goes
    bool Failed;
};

const char kCancelShowMe[] = " [*Cancel,Show Me]";

class PatchLoop : public PatchFixture {
  protected:
    // The patch folder's files, by name.
    std::vector<std::string> PatchFolderFiles() const {
        std::vector<std::string> Names;
        if (!Exists(FPatches))
            return Names;
        for (const auto& [Name, Content] : Snapshot(FPatches, ""))
            Names.push_back(Name);
        return Names;
    }
    // The patches the probe saw start, in turn, by their command lines.
    std::vector<std::string> PatchesRun() const {
        std::vector<std::string> Names;
        const std::string Log = Probe();
        const std::string Head = "\ncommand_line=\"", Tail = "\" " + FHome + " -MV\r\n";
        for (size_t At = Log.find(Head); At != std::string::npos; At = Log.find(Head, At + 1)) {
            const size_t End = Log.find("\r\n", At + 1) + 2;
            const std::string Line = Log.substr(At + Head.size(), End - At - Head.size());
            if (Line.size() > Tail.size() &&
                Line.compare(Line.size() - Tail.size(), Tail.size(), Tail) == 0) {
                const std::string Program = Line.substr(0, Line.size() - Tail.size());
                Names.push_back(Program.substr(Program.rfind('\\') + 1));
            }
        }
        return Names;
    }
};

TEST_F(PatchLoop, PatchesRunOldestFirstUntilOneFailsThenTheConversion) {
    const std::string Reading = "Reading patch list...Done.\r\n";
    const std::string Ending = "Cleaning up...Done.\r\nRunning conversion program...Done.\r\n";
    const LoopCase Cases[] = {
        {"a patch beside another file",
         {{"01Patch1.exe", "0", 2}},
         {"readme.txt"},
         {},
         Reading + "Executing patch 01Patch1...(code 0)...Done.\r\n" + Ending,
         {},
         {"01Patch1.exe"},
         {"readme.txt"},
         false},
        {"only names that fit the mask",
         {{"01patch1.EXE", "0", 3}, {"Patch1.exe", "0", 2}, {"01Patch1.com", "0", 1}},
         {},
         {},
         Reading + "Executing patch 01patch1...(code 0)...Done.\r\n" + Ending,
         {},
         {"01patch1.EXE"},
         {"01Patch1.com", "Patch1.exe"},
         false},
        {"oldest first, equal times by name",
         {{"03Patch3.exe", "0", 1}, {"02Patch2.exe", "0", 2}, {"01Patch1.exe", "0", 2}},
         {},
         {},
         Reading + "Executing patch 01Patch1...(code 0)...Done.\r\n" +
             "Executing patch 02Patch2...(code 0)...Done.\r\n" +
             "Executing patch 03Patch3...(code 0)...Done.\r\n" + Ending,
         {},
         {"01Patch1.exe", "02Patch2.exe", "03Patch3.exe"},
         {},
         false},
        {"a failed patch stops the loop; Cancel",
         {{"01Patch1.exe", "3", 2}, {"02Patch2.exe", "0", 1}},
         {},
         {1},
         Reading + "Executing patch 01Patch1...(code 3)...Failed.\r\n" + Ending,
         {std::string("Choice: The patch to version {day} failed with error code 3.") +
          kCancelShowMe},
         {"01Patch1.exe"},
         {"02Patch2.exe"},
         true},
        {"a code above 2 GiB reads negative",
         {{"01Patch1.exe", "4294967295", 1}},
         {},
         {1},
         Reading + "Executing patch 01Patch1...(code -1)...Failed.\r\n" + Ending,
         {std::string("Choice: The patch to version {day} failed with error code -1.") +
          kCancelShowMe},
         {"01Patch1.exe"},
         {},
         true},
        {"without a key file a signature is one more file",
         {{"01Patch1.exe", "0", 1}},
         {"01Patch1.exe.sig"},
         {},
         Reading + "Executing patch 01Patch1...(code 0)...Done.\r\n" + Ending,
         {},
         {"01Patch1.exe"},
         {"01Patch1.exe.sig"},
         false},
    };
    for (const LoopCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        RemoveAll(FPatches);
        CreateDirectoryA(FPatches.c_str(), nullptr);
        DeleteFileA((FHome + "probe.log").c_str());
        for (const PatchFile& Patch : Case.Patches)
            AddPatch(Patch.Name, {Patch.Code}, Patch.DaysAgo);
        for (const std::string& Name : Case.OtherFiles)
            WriteFile(FPatches + Name, "not a patch");
        AddConversion();
        const std::string Day = WrittenDay(FPatches + Case.Patches[0].Name);

        RecordingLog Log;
        AnsweringQuestions Questions(Case.Answers);
        // These homes hold no maker's key.
        const PatchOutcome Outcome =
            RunPatches(FPatches, FHome, Log, Questions, ApplicationPump(), nullptr);

        EXPECT_EQ(Log.Text(), Case.Log);
        std::vector<std::string> Asked;
        for (std::string Question : Case.Asked)
            Asked.push_back(Question.replace(Question.find("{day}"), 5, Day));
        EXPECT_EQ(Questions.Asked, Asked);
        EXPECT_EQ(PatchesRun(), Case.Ran) << Probe();
        EXPECT_EQ(PatchFolderFiles(), Case.Left);
        EXPECT_EQ(Exists(FPatches), !Case.Left.empty());
        EXPECT_EQ(Outcome.Failed, Case.Failed);
        EXPECT_FALSE(Outcome.Refused);
        EXPECT_FALSE(Outcome.UndoAsked);
        // Every patch runs in the patch folder, told the home folder; the
        // conversion program runs quietly after them.
        const std::string ProbeLog = Probe();
        EXPECT_NE(ProbeLog.find("working_folder=" + FPatches.substr(0, FPatches.size() - 1)),
                  std::string::npos)
            << ProbeLog;
        EXPECT_NE(ProbeLog.find("Convert.exe\" /Q\r\n"), std::string::npos) << ProbeLog;
    }
}

// A shell of the host that points the link Link (a Unix path) at one
// folder beside it and at the other, in turn and as fast as it can, until
// the object goes.
class SwingingLink {
  public:
    SwingingLink(const std::string& Folder, const std::string& Link, const std::string& First,
                 const std::string& Second)
        : FStop(Folder + "stop-swinging"),
          FSwing("cd '" + UnixPath(Folder) + "' && while [ ! -e stop-swinging ]; do ln -sfn " +
                 First + " next && mv -T next " + Link + "; ln -sfn " + Second +
                 " next && mv -T next " + Link + "; done") {}
    SwingingLink(const SwingingLink&) = delete;
    SwingingLink& operator=(const SwingingLink&) = delete;
    ~SwingingLink() {
        WriteFile(FStop, "");
        int Status = 0;
        WaitFor([&] { return FSwing.Ended(Status); }, 30000);
    }
    bool Started() const { return FSwing.Started(); }

  private:
    std::string FStop;
    UnixCommand FSwing;
};

// Another program points the patch folder, a link, at a folder with the
// maker's signed patch and at one with an unsigned patch (the same name, a
// copy of the signature) in turn. The patch that runs is always the file
// that was checked: over many runs the unsigned one never runs, and every
// run that does not run the signed one refuses the patch for its
// signature.
TEST_F(PatchLoop, TheCheckedPatchIsThePatchThatRunsWhileALinkSwingsItsFolder) {
    if (!UnderWine())
        GTEST_SKIP() << "the link is made and swung by the Linux host";
    MakeKey("maker");
    UseKey("maker");
    RemoveAll(FPatches);
    const std::string Signed = FHome + "signed\\", Unsigned = FHome + "unsigned\\";
    CreateDirectoryA(Signed.c_str(), nullptr);
    CreateDirectoryA(Unsigned.c_str(), nullptr);
    // The unsigned patch is the probe with another marker: its log tells it.
    const std::string Original = "probe-marker:original", Swapped = "probe-marker:swapped!";
    const std::string Image = ReadFile(BesideProgram("probe_child.exe"));
    std::string Other = Image;
    ASSERT_NE(Other.find(Original), std::string::npos);
    Other.replace(Other.find(Original), Original.size(), Swapped);
    WriteFile(FCodes + "signed.exe", Image);
    WriteFile(FCodes + "unsigned.exe", Other);
    Sign(FCodes + "signed.exe", "maker", FCodes + "signed.sig");
    // What a run takes away (through the link, from either folder) comes
    // back before the next; another file keeps each folder from going.
    const auto Refill = [&] {
        for (const std::string& Folder : {Signed, Unsigned}) {
            const std::string Patch = Folder + "01Patch1.exe";
            CopyFileA((FCodes + (Folder == Signed ? "signed.exe" : "unsigned.exe")).c_str(),
                      Patch.c_str(), TRUE);
            CopyFileA((FCodes + "signed.sig").c_str(), (Patch + ".sig").c_str(), TRUE);
            WriteFile(Folder + "readme.txt", "not a patch");
        }
        // The same signed patch runs again on every try.
        DeleteFileA((FHome + kAppliedPatchesFile).c_str());
    };
    Refill();
    const std::string LinkName = FPatches.substr(FHome.size(), FPatches.size() - FHome.size() - 1);
    const SwingingLink Swing(FHome, LinkName, "signed", "unsigned");
    ASSERT_TRUE(Swing.Started());
    ASSERT_TRUE(WaitFor([&] { return Exists(FPatches + "01Patch1.exe"); }, 30000));

    const std::string Refusal = "Error: The patch " + FPatches + "01Patch1.exe was not run: ";
    int Ran = 0, Refused = 0;
    for (int Try = 0; Try < 200; ++Try) {
        SCOPED_TRACE("try " + std::to_string(Try));
        Refill();
        RecordingLog Log;
        AnsweringQuestions Questions({});
        // The maker's key, read as a run reads it.
        const std::unique_ptr<TPatchKey> Key = HomeFolderKey(FHome);
        const PatchOutcome Outcome =
            RunPatches(FPatches, FHome, Log, Questions, ApplicationPump(), Key.get());
        if (Questions.Asked.empty()) {
            EXPECT_NE(Log.Text().find("Checking patch 01Patch1...Done.\r\n"
                                      "Executing patch 01Patch1...(code 0)...Done.\r\n"),
                      std::string::npos)
                << Log.Text();
            ++Ran;
        } else {
            ASSERT_EQ(Questions.Asked.size(), 1u);
            const std::string& Asked = Questions.Asked[0];
            EXPECT_TRUE(
                Asked == Refusal + "its signature in 01Patch1.exe.sig does not match it." ||
                Asked == Refusal + "the program that started was not the file whose signature was "
                                   "checked.")
                << Asked;
            EXPECT_TRUE(Outcome.Refused);
            ++Refused;
        }
    }
    const std::string Runs = Probe();
    EXPECT_EQ(Runs.find("marker=" + Swapped), std::string::npos) << Runs;
    // Both folders were seen: the link did swing under the runs.
    EXPECT_GT(Ran, 0);
    EXPECT_GT(Refused, 0);
}

} // namespace
