// The record of every run, in real files: stamped lines in folders made for
// them, the status log's pieces joined into its lines, the move aside at
// 1 MB, and a run that goes on untouched when the record cannot be written
// or another program holds it.
#include "updater/RunRecord.h"

#include "framework/UnixCommand.h"
#include "support/FileTree.h"
#include "updater/RecordText.h"
#include "updater/RunFixture.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Piece = std::pair<std::string, LineEnd>; // a text and whether it ended its line

// The log the status window would be: every piece as it came.
class PieceLog : public StatusLog {
  public:
    void WriteStatus(const std::string& Text, LineEnd EndLine) override {
        Pieces.emplace_back(Text, EndLine);
    }
    std::vector<Piece> Pieces;
};

struct Entry {
    std::string Stamp;
    unsigned long ProcessId = 0;
    std::string Text;
};

// Now, as a record line's stamp writes it.
std::string NowStamp() {
    SYSTEMTIME Now;
    GetLocalTime(&Now);
    return RecordLine({Now.wYear, Now.wMonth, Now.wDay, Now.wHour, Now.wMinute, Now.wSecond}, 0, "")
        .substr(0, 19);
}

// The entries of a record file after its first Skip bytes. Every line must
// be a whole entry, ended by "\r\n", with no other line break in it.
std::vector<Entry> Entries(const std::string& Path, std::size_t Skip = 0) {
    const std::string Content = ReadFile(Path).substr(Skip);
    EXPECT_TRUE(Content.empty() ||
                (Content.size() >= 2 && Content.compare(Content.size() - 2, 2, "\r\n") == 0))
        << Path;
    static const std::regex kLine(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) \[(\d+)\] ([^\r\n]*))");
    std::vector<Entry> Found;
    for (std::size_t Start = 0; Start < Content.size();) {
        const std::size_t End = Content.find("\r\n", Start);
        const std::string Text = Content.substr(Start, End - Start);
        std::smatch Parts;
        if (!std::regex_match(Text, Parts, kLine)) {
            ADD_FAILURE() << "not an entry: [" << Text << "] in " << Path;
            return Found;
        }
        Found.push_back({Parts[1].str(), std::stoul(Parts[2].str()), Parts[3].str()});
        Start = End == std::string::npos ? Content.size() : End + 2;
    }
    return Found;
}

std::vector<std::string> Texts(const std::vector<Entry>& Found) {
    std::vector<std::string> Result;
    for (const Entry& E : Found)
        Result.push_back(E.Text);
    return Result;
}

// Content that fills a record file to Size bytes, in lines of its own kind,
// so a move that loses it or mixes it up shows.
std::string Filler(std::size_t Size) {
    std::string Content;
    for (int Line = 0; Content.size() + 40 < Size; ++Line)
        Content += "filler line " + std::to_string(Line) + " of the earlier runs\r\n";
    Content.append(Size - Content.size() - 2, '.');
    return Content + "\r\n";
}

TEST(RunRecord, EachEntryIsOneStampedLineInFoldersMadeForIt) {
    const fixture::TempFolder Temp;
    // Neither folder is there yet, and the final "\" is missing.
    const RunRecord Record(Temp.Path() + "Tamsel\\Tovrin");
    EXPECT_EQ(Record.FilePath(), Temp.Path() + "Tamsel\\Tovrin\\Tovrin.log");
    EXPECT_EQ(Record.OldFilePath(), Temp.Path() + "Tamsel\\Tovrin\\Tovrin.old.log");

    const std::string Before = NowStamp();
    // The run may read its last error after writing to the record.
    SetLastError(4321);
    Record.AddCommandLine("\"C:\\Tovrin\\Tovrin.exe\" \"App.exe\" \"\xABRESTART\xBB\" "
                          "\"C:\\Home\\\" \"Sample App\"");
    Record.AddStatusLine("Waiting for running version to close...Done.");
    Record.AddQuestion("The executable App.exe cannot be moved aside for the update: Access is "
                       "denied.\r\rTry again?",
                       "*Try Again,Give Up", 2);
    Record.AddError("The patch 01Patch1.exe was not run: its signature does not match.");
    Record.AddSevereError("The home folder cannot be read.");
    Record.AddInformation("Sample App has been removed from your computer.\r\rTwo files stayed.");
    Record.AddRunEnd("status window closed", 0);
    Record.AddEntry("Free text\r\n");
    EXPECT_EQ(GetLastError(), 4321U);
    const std::string After = NowStamp();

    const std::vector<Entry> Found = Entries(Record.FilePath());
    const std::vector<std::string> Expected = {
        "Command line: \"C:\\Tovrin\\Tovrin.exe\" \"App.exe\" \"\xABRESTART\xBB\" \"C:\\Home\\\" "
        "\"Sample App\"",
        "Status: Waiting for running version to close...Done.",
        "Question: The executable App.exe cannot be moved aside for the update: Access is denied. "
        "/ Try again? [Try Again, Give Up] -> Give Up",
        "Error: The patch 01Patch1.exe was not run: its signature does not match.",
        "Severe error: The home folder cannot be read.",
        "Information: Sample App has been removed from your computer. / Two files stayed.",
        "Run ended: status window closed, exit code 0",
        "Free text",
    };
    EXPECT_EQ(Texts(Found), Expected);
    for (const Entry& E : Found) {
        EXPECT_EQ(E.ProcessId, GetCurrentProcessId());
        EXPECT_LE(Before, E.Stamp);
        EXPECT_LE(E.Stamp, After);
    }
    EXPECT_FALSE(fixture::Exists(Record.OldFilePath()));
}

// A new record goes to the end of what earlier runs left.
TEST(RunRecord, EntriesFollowTheEarlierRunsRecord) {
    const fixture::TempFolder Temp;
    const std::string Earlier = "2025-01-01 10:00:00 [17] Run ended: status window closed, exit "
                                "code 0\r\n";
    fixture::MakeFile(Temp.Path() + "Tovrin.log", Earlier);
    const RunRecord Record(Temp.Path());
    Record.AddStatusLine("Launching new version...");
    const std::vector<Entry> Found = Entries(Record.FilePath());
    ASSERT_EQ(Found.size(), 2U);
    EXPECT_EQ(Found[0].ProcessId, 17U);
    EXPECT_EQ(Found[1].Text, "Status: Launching new version...");
}

TEST(RunRecord, DefaultFolderIsTamselTovrinInTheUsersLocalApplicationData) {
    char LocalData[MAX_PATH];
    ASSERT_EQ(
        SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, LocalData),
        S_OK);
    const std::string Folder = DefaultRecordFolder();
    EXPECT_EQ(Folder, std::string(LocalData) + "\\Tamsel\\Tovrin\\");
    EXPECT_EQ(RunRecord(Folder).FilePath(), Folder + "Tovrin.log");
    // Not beside the program, where the start-up deletes the program's log.
    EXPECT_NE(RunRecord(Folder).FilePath(), RunRecord(ProgramFolder()).FilePath());
}

// The status window gets each piece at once, as before; the record gets a
// step's description and outcome as the one line the window ends up showing.
TEST(RunRecord, StatusLineJoinsItsPiecesAndEveryPieceGoesOnUnchanged) {
    const fixture::TempFolder Temp;
    const RunRecord Record(Temp.Path());
    PieceLog Window;
    const std::vector<Piece> Written = {
        {"Reading patch list...", LineEnd::Open},
        {"Done.", LineEnd::End},
        {"Executing patch 01Patch1.exe...", LineEnd::Open},
        {"(code 3)...", LineEnd::Open},
        {"Failed.", LineEnd::End},
        {"Re-Executing patch 01Patch1.exe...", LineEnd::Open},
        {"(code 0)...", LineEnd::Open},
        {"Done.", LineEnd::End},
        {"", LineEnd::End},
        {"Launching new version...", LineEnd::End},
        {"Cleaning up...", LineEnd::Open},
    };
    {
        RecordingStatusLog Log(Window, Record);
        Log.WriteStatus(Written[0].first, Written[0].second);
        // The window shows the description while the step goes on; the
        // record waits for the line's end.
        EXPECT_EQ(Window.Pieces.size(), 1U);
        EXPECT_FALSE(fixture::Exists(Record.FilePath()));
        for (std::size_t I = 1; I < Written.size(); ++I) {
            Log.WriteStatus(Written[I].first, Written[I].second);
            if (I == 4)
                Record.AddQuestion("The patch 01Patch1.exe failed with error code 3.",
                                   "*Cancel,Show Me", 2);
        }
        EXPECT_EQ(Entries(Record.FilePath()).size(), 6U);
    }
    EXPECT_EQ(Window.Pieces, Written);
    const std::vector<std::string> Expected = {
        "Status: Reading patch list...Done.",
        "Status: Executing patch 01Patch1.exe...(code 3)...Failed.",
        "Question: The patch 01Patch1.exe failed with error code 3. [Cancel, Show Me] -> Show Me",
        "Status: Re-Executing patch 01Patch1.exe...(code 0)...Done.",
        "Status: ",
        "Status: Launching new version...",
        // Left unfinished by the run: recorded as far as it got when the
        // log went.
        "Status: Cleaning up...",
    };
    EXPECT_EQ(Texts(Entries(Record.FilePath())), Expected);
}

// An entry that would take the record past 1 MB goes to a new file; the full
// one replaces the older record, whole.
TEST(RunRecord, FullRecordMovesAsideBeforeTheEntryThatWouldPassOneMegabyte) {
    const std::string Entry = "Status: Launching new version...";
    const std::size_t LineSize = RecordLine({}, GetCurrentProcessId(), Entry).size();
    const struct {
        const char* Name;
        std::size_t Free; // bytes left below 1 MB
        bool Moves;
    } Cases[] = {
        {"the entry fits exactly", LineSize, false},
        {"one byte too few", LineSize - 1, true},
        {"just under 1 MB", 10, true},
        {"at 1 MB", 0, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fixture::TempFolder Temp;
        const RunRecord Record(Temp.Path());
        const std::string Full = Filler(kRecordLimit - C.Free);
        const std::string Older = "2020-01-01 00:00:00 [1] the older record\r\n";
        fixture::MakeFile(Record.FilePath(), Full);
        fixture::MakeFile(Record.OldFilePath(), Older);

        Record.AddStatusLine("Launching new version...");
        if (C.Moves) {
            EXPECT_EQ(ReadFile(Record.OldFilePath()), Full);
            EXPECT_EQ(Texts(Entries(Record.FilePath())), std::vector<std::string>{Entry});
        } else {
            EXPECT_EQ(ReadFile(Record.OldFilePath()), Older);
            EXPECT_EQ(ReadFile(Record.FilePath()).substr(0, Full.size()), Full);
            EXPECT_EQ(Texts(Entries(Record.FilePath(), Full.size())),
                      std::vector<std::string>{Entry});
            EXPECT_EQ(ReadFile(Record.FilePath()).size(), kRecordLimit);
        }
        // The next entry goes on in the file that has room.
        Record.AddRunEnd("status window closed", 0);
        if (C.Moves) {
            EXPECT_EQ(Entries(Record.FilePath()).size(), 2U);
            EXPECT_EQ(ReadFile(Record.OldFilePath()), Full);
        } else {
            EXPECT_EQ(Texts(Entries(Record.OldFilePath(), Full.size())),
                      std::vector<std::string>{Entry});
            EXPECT_EQ(Texts(Entries(Record.FilePath())),
                      std::vector<std::string>{"Run ended: status window closed, exit code 0"});
        }
    }
}

// Where the record cannot be written, the run goes on as if it were not
// there: no exception, the status window gets every piece, the last error
// stays, and nothing in the way is changed.
TEST(RunRecord, UnwritableFolderDropsEveryEntryQuietly) {
    const struct {
        const char* Name;
        std::string Folder; // under the test's folder
        void (*Prepare)(const std::string& Temp);
        // Made immutable from Linux, as the rights Windows would refuse by
        // do not stop a test run as root.
        const char* Locked;
    } Cases[] = {
        {"the folder above is a file", "Tamsel\\Tovrin\\",
         [](const std::string& Temp) { fixture::MakeFile(Temp + "Tamsel", "not a folder"); },
         nullptr},
        {"a file has the folder's name", "Tamsel\\Tovrin\\",
         [](const std::string& Temp) {
             fixture::MakeFolder(Temp + "Tamsel");
             fixture::MakeFile(Temp + "Tamsel\\Tovrin", "not a folder either");
         },
         nullptr},
        {"a folder has the record's name", "Record\\",
         [](const std::string& Temp) {
             fixture::MakeFolder(Temp + "Record");
             fixture::MakeFolder(Temp + "Record\\Tovrin.log");
         },
         nullptr},
        {"the folder cannot be written", "Record\\",
         [](const std::string& Temp) { fixture::MakeFolder(Temp + "Record"); }, "Record"},
        {"the record cannot be written", "Record\\",
         [](const std::string& Temp) {
             fixture::MakeFolder(Temp + "Record");
             fixture::MakeFile(Temp + "Record\\Tovrin.log", "kept as it is\r\n");
             fixture::SetAttributes(Temp + "Record\\Tovrin.log", FILE_ATTRIBUTE_READONLY);
         },
         "Record\\Tovrin.log"},
        {"the path is too long", std::string(MAX_PATH, 'a') + "\\", [](const std::string&) {},
         nullptr},
        // A link would send the record wherever it points (the system's
        // folder, say): it is not followed.
        {"the folder is a link", "Tamsel\\Tovrin\\",
         [](const std::string& Temp) {
             fixture::MakeFolder(Temp + "elsewhere");
             fixture::MakeFolder(Temp + "Tamsel");
             RunUnixCommand("ln -s ../elsewhere '" + UnixPath(Temp + "Tamsel") + "/Tovrin'");
         },
         nullptr},
        {"the folder above is a link", "Tamsel\\Tovrin\\",
         [](const std::string& Temp) {
             fixture::MakeFolder(Temp + "elsewhere");
             fixture::MakeFolder(Temp + "elsewhere\\Tovrin");
             RunUnixCommand("ln -s elsewhere '" + UnixPath(Temp) + "Tamsel'");
         },
         nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fixture::TempFolder Temp;
        C.Prepare(Temp.Path());
        std::optional<ImmutableFile> Locked;
        if (C.Locked != nullptr) {
            Locked.emplace(Temp.Path() + C.Locked);
            ASSERT_TRUE(Locked->Made());
        }
        // What a record that could not be written must leave as it was;
        // the test's own reading moves last-access times.
        const fixture::Tree Before = fixture::WithoutAccessTimes(fixture::Snapshot(Temp.Path()));
        const RunRecord Record(Temp.Path() + C.Folder);
        PieceLog Window;
        SetLastError(4321);
        EXPECT_NO_THROW({
            RecordingStatusLog Log(Window, Record);
            Record.AddCommandLine("Tovrin.exe App.exe \xABRESTART\xBB C:\\Home\\ Sample");
            Log.WriteStatus("Waiting for running version to close...", LineEnd::Open);
            Record.AddQuestion("Keep waiting?", "*Keep Waiting,Give Up", 1);
            Log.WriteStatus("Done.", LineEnd::End);
            Record.AddInformation("Information");
            Record.AddError("Error");
            Record.AddSevereError("Severe error");
            Record.AddEntry("Entry");
            Log.WriteStatus("Launching new version...", LineEnd::Open);
            Record.AddRunEnd("status window closed", 0);
        });
        EXPECT_EQ(GetLastError(), 4321U);
        const std::vector<Piece> Expected = {
            {"Waiting for running version to close...", LineEnd::Open},
            {"Done.", LineEnd::End},
            {"Launching new version...", LineEnd::Open}};
        EXPECT_EQ(Window.Pieces, Expected);
        EXPECT_EQ(fixture::Differences(Before,
                                       fixture::WithoutAccessTimes(fixture::Snapshot(Temp.Path()))),
                  "");
    }
}

// Another program holding the record: one that shares it (a viewer showing
// the file as it grows) lets entries in; one that does not share it costs
// the entries written meanwhile, and nothing else. Neither makes a run wait.
TEST(RunRecord, HeldRecordTakesEntriesWhenSharedAndDropsThemWhenNot) {
    const struct {
        const char* Name;
        const char* Hold;
        bool Full;
        bool TakesEntry;
    } Cases[] = {
        {"held sharing reading and writing", "--hold-shared=", false, true},
        {"held without sharing", "--hold=", false, false},
        // Moving the file aside needs the holder to share its deletion: the
        // entry goes to the full file and a later one moves it.
        {"held sharing reading and writing when full", "--hold-shared=", true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fixture::TempFolder Temp;
        const RunRecord Record(Temp.Path());
        const std::string Earlier =
            C.Full ? Filler(kRecordLimit - 10) : "2025-01-01 10:00:00 [17] Earlier entry\r\n";
        fixture::MakeFile(Record.FilePath(), Earlier);
        const std::string Started = Temp.Path() + "holder.log";
        Process Holder = Process::Start(BesideProgram("probe_child.exe"),
                                        std::string(C.Hold) + Quote(Record.FilePath()) +
                                            " --sleep=600000 --out=" + Quote(Started));
        // The holder opens the record before it writes its own log.
        ASSERT_TRUE(WaitFor([&] { return fixture::Exists(Started); }, 20000));

        const DWORD Start = GetTickCount();
        Record.AddStatusLine("Waiting for running version to close...Done.");
        EXPECT_LT(GetTickCount() - Start, 2000U) << "the entry waited for the holder";
        EXPECT_FALSE(fixture::Exists(Record.OldFilePath()));

        // Read once the holder has gone: one that does not share the file
        // does not let the test read it either.
        Holder.Terminate();
        DWORD Code = 0;
        ASSERT_TRUE(Holder.WaitForExit(10000, Code));
        Record.AddRunEnd("status window closed", 0);
        const std::string Ended = "Run ended: status window closed, exit code 0";
        const std::vector<std::string> WhileHeld =
            C.TakesEntry ? std::vector<std::string>{"Status: Waiting for running version to "
                                                    "close...Done."}
                         : std::vector<std::string>{};
        if (C.Full) {
            EXPECT_EQ(ReadFile(Record.OldFilePath()).substr(0, Earlier.size()), Earlier);
            EXPECT_EQ(Texts(Entries(Record.OldFilePath(), Earlier.size())), WhileHeld);
            EXPECT_EQ(Texts(Entries(Record.FilePath())), std::vector<std::string>{Ended});
        } else {
            std::vector<std::string> All = WhileHeld;
            All.push_back(Ended);
            EXPECT_EQ(ReadFile(Record.FilePath()).substr(0, Earlier.size()), Earlier);
            EXPECT_EQ(Texts(Entries(Record.FilePath(), Earlier.size())), All);
        }
    }
}

// Answers given in place of the dialogs; each call notes how many entries
// the record held when it came, so a test can tell what was recorded first.
class AnsweredQuestions : public RunQuestions {
  public:
    explicit AnsweredQuestions(const RunRecord& Record) : FRecord(Record) {}
    int AskChoice(const std::string& Message, const std::string& Buttons) override {
        Calls.push_back("Choice: " + Message + " [" + Buttons + "] at " + Held());
        return Choice;
    }
    bool ConfirmStop(const std::string& Message) override {
        Calls.push_back("Confirm: " + Message + " at " + Held());
        return Confirms;
    }
    void ShowError(const std::string& Message) override {
        Calls.push_back("Error: " + Message + " at " + Held());
    }
    void ShowInformation(const std::string& Message) override {
        Calls.push_back("Information: " + Message + " at " + Held());
    }

    int Choice = 0;
    bool Confirms = false;
    std::vector<std::string> Calls;

  private:
    std::string Held() const {
        return std::to_string(
            fixture::Exists(FRecord.FilePath()) ? Entries(FRecord.FilePath()).size() : 0);
    }
    const RunRecord& FRecord;
};

// Every question and message reaches the user unchanged, and the user's
// answer comes back unchanged; the record keeps each with its answer. A
// message is recorded before it is shown, so a run ended while the box is
// up (the user logs off) still has it; a question once it is answered.
TEST(RunRecord, QuestionsAndMessagesAreRecordedWithTheAnswerGiven) {
    const fixture::TempFolder Temp;
    const RunRecord Record(Temp.Path());
    AnsweredQuestions User(Record);
    RecordingQuestions Questions(User, Record);

    User.Choice = 2;
    EXPECT_EQ(Questions.AskChoice("The patch 01Patch1.exe failed.\r\rWhat now?",
                                  "*Cancel,Show Me,Undo Update"),
              2);
    User.Choice = 0;
    EXPECT_EQ(Questions.AskChoice("Keep waiting?", "*Keep Waiting,Give Up"), 0);
    User.Confirms = true;
    EXPECT_TRUE(Questions.ConfirmStop("Remove Sample App?"));
    User.Confirms = false;
    EXPECT_FALSE(Questions.ConfirmStop("Remove Sample App?"));
    Questions.ShowError("The update could not be undone completely:\rC:\\Apps\\App.exe");
    Questions.ShowInformation("Sample App has been removed.");

    const std::vector<std::string> Shown = {
        "Choice: The patch 01Patch1.exe failed.\r\rWhat now? [*Cancel,Show Me,Undo Update] at 0",
        "Choice: Keep waiting? [*Keep Waiting,Give Up] at 1",
        "Confirm: Remove Sample App? at 2",
        "Confirm: Remove Sample App? at 3",
        "Error: The update could not be undone completely:\rC:\\Apps\\App.exe at 5",
        "Information: Sample App has been removed. at 6",
    };
    EXPECT_EQ(User.Calls, Shown);
    const std::vector<std::string> Recorded = {
        "Question: The patch 01Patch1.exe failed. / What now? [Cancel, Show Me, Undo Update] "
        "-> Show Me",
        "Question: Keep waiting? [Keep Waiting, Give Up] -> (closed)",
        "Question: Remove Sample App? [Ok, Cancel] -> Ok",
        "Question: Remove Sample App? [Ok, Cancel] -> Cancel",
        "Error: The update could not be undone completely: / C:\\Apps\\App.exe",
        "Information: Sample App has been removed.",
    };
    EXPECT_EQ(Texts(Entries(Record.FilePath())), Recorded);
}

// Each way a run can end reads as its own words in the record; a code the
// program does not know still gives a line.
TEST(RunRecord, EveryExitCodeHasItsOwnDescription) {
    const struct {
        int ExitCode;
        const char* How;
    } Cases[] = {
        {tovrin::exitDone, "done"},
        {tovrin::exitUsage, "the command line could not be used"},
        {tovrin::exitGaveUp, "gave up waiting for the running version"},
        {tovrin::exitPatchFailed, "a patch failed"},
        {tovrin::exitRefused, "a delivered file was refused for its signature"},
        {tovrin::exitPutBack, "the previous version was put back"},
        {tovrin::exitUninstallIncomplete, "the uninstall left part of the application"},
        {tovrin::exitCancelled, "cancelled by the user"},
        {tovrin::exitNotStarted, "the new version did not start"},
        {-1, "ended"},
        {9, "ended"},
    };
    std::set<std::string> Known;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.ExitCode);
        EXPECT_EQ(RunEndDescription(C.ExitCode), C.How);
        if (std::string(C.How) != "ended") {
            EXPECT_TRUE(Known.insert(C.How).second) << "told apart from the others";
        }
    }
    // Every code of tovrin::ExitCode, from the first to the last, is above.
    EXPECT_EQ(Known.size(), static_cast<std::size_t>(tovrin::exitNotStarted + 1));
}

// Two runs writing at once (here four writers of one process, each opening
// the file for every entry as two processes would): every line stays whole,
// none is lost, and the full record moves aside once, so the earlier runs'
// lines survive in the old record.
TEST(RunRecord, WritersAtOnceKeepWholeLinesAndMoveTheFullRecordOnce) {
    const fixture::TempFolder Temp;
    const RunRecord Record(Temp.Path());
    const std::string Earlier = Filler(kRecordLimit - 2000);
    fixture::MakeFile(Record.FilePath(), Earlier);
    constexpr int kWriterCount = 4;
    constexpr int kEntryCount = 150;
    std::vector<std::thread> Writers;
    for (int W = 0; W < kWriterCount; ++W)
        Writers.emplace_back([&Record, W] {
            for (int N = 0; N < kEntryCount; ++N)
                Record.AddStatusLine("writer " + std::to_string(W) + " entry " + std::to_string(N) +
                                     " " + std::string(W * 10, 'w'));
        });
    for (std::thread& Writer : Writers)
        Writer.join();

    const std::string Old = ReadFile(Record.OldFilePath());
    ASSERT_EQ(Old.substr(0, Earlier.size()), Earlier);
    std::vector<std::string> Found = Texts(Entries(Record.OldFilePath(), Earlier.size()));
    const std::vector<std::string> New = Texts(Entries(Record.FilePath()));
    Found.insert(Found.end(), New.begin(), New.end());
    std::vector<std::string> Expected;
    for (int W = 0; W < kWriterCount; ++W)
        for (int N = 0; N < kEntryCount; ++N)
            Expected.push_back("Status: writer " + std::to_string(W) + " entry " +
                               std::to_string(N) + " " + std::string(W * 10, 'w'));
    std::sort(Found.begin(), Found.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Found, Expected);
}

} // namespace
