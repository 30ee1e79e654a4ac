// The record of every run, in real files: stamped lines in folders made for
// them, the status log's pieces joined into its lines, the move aside at
// 1 MB, and a run that goes on untouched when the record cannot be written
// or another program holds it.
#include "updater/RunRecord.h"

#include "framework/UnixCommand.h"
#include "updater/RecordText.h"
#include "updater/RunFixture.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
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

// Each file and folder under Folder, with each file's content: what a
// record that could not be written must leave as it was.
std::map<std::string, std::string> Snapshot(const std::string& Folder) {
    std::map<std::string, std::string> Found;
    WIN32_FIND_DATAA Data;
    const FindHandle Search(FindFirstFileA((Folder + "*").c_str(), &Data));
    if (!Search)
        return Found;
    do {
        const std::string Name = Data.cFileName;
        if (Name == "." || Name == "..")
            continue;
        const std::string Path = Folder + Name;
        if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Found[Path + "\\"] = "<folder>";
            for (const auto& Inner : Snapshot(Path + "\\"))
                Found.insert(Inner);
        } else {
            Found[Path] = ReadFile(Path);
        }
    } while (FindNextFileA(Search.Get(), &Data));
    return Found;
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
        const auto Before = Snapshot(Temp.Path());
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
        EXPECT_EQ(Snapshot(Temp.Path()), Before);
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
