// The patch step in the test's own process: real patch programs (copies of
// the probe program) run from a real patch folder, with a log that records
// what the status window would show and answers given in place of the user.
#include "updater/PatchRun.h"

#include "updater/AnsweringQuestions.h"
#include "updater/PatchFixture.h"
#include "updater/RecordingLog.h"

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
        const PatchOutcome Outcome = RunPatches(FPatches, FHome, Log, Questions);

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

} // namespace
