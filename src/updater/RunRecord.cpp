#include "updater/RunRecord.h"

#include "base/FileSystem.h"
#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "files/MakeFolders.h"
#include "tovrin/StartTovrin.h"
#include "updater/RecordText.h"

#include <windows.h>

#include <shlobj.h>

#include <utility>

namespace {

constexpr char kFileName[] = "Tovrin.log";
constexpr char kOldFileName[] = "Tovrin.old.log";

// Every Tovrin of the session takes this turn for each entry, so that
// entries never mix: under Wine an append from one handle can land in the
// middle of another's, or over it, and two runs finding the record full at
// once would both move it aside, the second putting the first one's fresh
// file over the old record.
constexpr char kRecordTurn[] = "Local\\Tamsel.Tovrin.Record";
// Another run holds the turn only while it writes a line. A run that does
// not get it in this time (the other one hangs) writes without it rather
// than wait, and leaves a full record where it is.
constexpr DWORD kTurnWaitMs = 200;

// The record is written between the run's own calls, some of which read the
// thread's last error afterwards.
class LastErrorKept {
  public:
    LastErrorKept() : FError(GetLastError()) {}
    LastErrorKept(const LastErrorKept&) = delete;
    LastErrorKept& operator=(const LastErrorKept&) = delete;
    ~LastErrorKept() { SetLastError(FError); }

  private:
    DWORD FError;
};

// Appends only, whatever another writer did to the file in between, and
// shares everything, so that another run, an editor or a copy going on at
// the same time neither stops this one nor is stopped by it.
// The folder that holds Folder (both ending with "\").
std::string ParentFolder(const std::string& Folder) {
    const std::size_t Slash = Folder.find_last_of('\\', Folder.size() >= 2 ? Folder.size() - 2 : 0);
    return Slash == std::string::npos ? std::string() : Folder.substr(0, Slash + 1);
}

FileHandle OpenForAppend(const std::string& Path) {
    return FileHandle(CreateFileW(Wide(Path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool SizeOf(HANDLE File, std::uint64_t& Size) {
    LARGE_INTEGER Found;
    if (!GetFileSizeEx(File, &Found))
        return false;
    Size = static_cast<std::uint64_t>(Found.QuadPart);
    return true;
}

// This run's turn at the record while it lives.
class RecordTurn {
  public:
    RecordTurn() : FMutex(CreateMutexA(nullptr, FALSE, kRecordTurn)) {
        if (!FMutex)
            return;
        const DWORD Waited = WaitForSingleObject(FMutex.Get(), kTurnWaitMs);
        // An abandoned turn (a run that ended while holding it) is this run's.
        FHeld = Waited == WAIT_OBJECT_0 || Waited == WAIT_ABANDONED;
    }
    RecordTurn(const RecordTurn&) = delete;
    RecordTurn& operator=(const RecordTurn&) = delete;
    ~RecordTurn() {
        if (FHeld)
            ReleaseMutex(FMutex.Get());
    }

    bool Held() const { return FHeld; }

  private:
    KernelObject FMutex;
    bool FHeld = false;
};

} // namespace

std::string DefaultRecordFolder() {
    std::string Path = ShellFolderPath(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE);
    if (Path.empty())
        return {};
    if (Path.back() != '\\')
        Path += '\\';
    return Path + "Tamsel\\Tovrin\\";
}

RunRecord::RunRecord(const std::string& Folder) : FFolder(Folder) {
    if (!FFolder.empty() && FFolder.back() != '\\')
        FFolder += '\\';
}

std::string RunRecord::FilePath() const {
    return FFolder.empty() ? std::string() : FFolder + kFileName;
}

std::string RunRecord::OldFilePath() const {
    return FFolder.empty() ? std::string() : FFolder + kOldFileName;
}

void RunRecord::AddEntry(const std::string& Text) const noexcept {
    Add("", Text);
}

void RunRecord::AddCommandLine(const std::string& CommandLine) const noexcept {
    Add("Command line: ", CommandLine);
}

void RunRecord::AddStatusLine(const std::string& Line) const noexcept {
    Add("Status: ", Line);
}

void RunRecord::AddQuestion(const std::string& Text, const std::string& ButtonList,
                            int Result) const noexcept {
    try {
        Add("", QuestionText(Text, ButtonList, Result));
    } catch (...) {
        // Out of memory for the text: dropped like an entry that cannot be
        // written.
    }
}

void RunRecord::AddInformation(const std::string& Text) const noexcept {
    Add("Information: ", Text);
}

void RunRecord::AddError(const std::string& Text) const noexcept {
    Add("Error: ", Text);
}

void RunRecord::AddSevereError(const std::string& Text) const noexcept {
    Add("Severe error: ", Text);
}

void RunRecord::AddRunEnd(const std::string& How, int ExitCode) const noexcept {
    try {
        Add("", RunEndText(How, ExitCode));
    } catch (...) {
        // As in AddQuestion.
    }
}

void RunRecord::Add(const char* Kind, const std::string& Text) const noexcept {
    try {
        if (FFolder.empty())
            return;
        const LastErrorKept KeptError;
        SYSTEMTIME Now;
        GetLocalTime(&Now);
        const std::string Line =
            RecordLine({Now.wYear, Now.wMonth, Now.wDay, Now.wHour, Now.wMinute, Now.wSecond},
                       GetCurrentProcessId(), Kind + Text);
        // A link at the record's folder would send the record wherever it
        // points: no record then, as for any record that cannot be written.
        if (NamesALink(FFolder) || NamesALink(ParentFolder(FFolder)))
            return;
        const std::string Path = FilePath();
        const RecordTurn Turn;
        FileHandle File = OpenForAppend(Path);
        if (!File && GetLastError() == ERROR_PATH_NOT_FOUND) {
            MakeFolders(FFolder);
            File = OpenForAppend(Path);
        }
        if (!File)
            return;
        std::uint64_t Size = 0;
        if (Turn.Held() && SizeOf(File.Get(), Size) && RecordNeedsRotation(Size, Line.size())) {
            File.Reset();
            // Fails while a reader holds either file without sharing its
            // deletion: the entry then goes to the full file, and a later
            // one moves it.
            MoveFileExW(Wide(Path).c_str(), Wide(OldFilePath()).c_str(), MOVEFILE_REPLACE_EXISTING);
            File = OpenForAppend(Path);
            if (!File)
                return;
        }
        // The whole line in one write.
        DWORD Written = 0;
        WriteFile(File.Get(), Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr);
    } catch (...) {
        // Out of memory for the line: the entry is dropped like any other
        // that cannot be written.
    }
}

RecordingStatusLog::RecordingStatusLog(StatusLog& Inner, RunRecord Record)
    : FInner(Inner), FRecord(std::move(Record)) {}

RecordingStatusLog::~RecordingStatusLog() {
    if (!FLine.empty())
        FRecord.AddStatusLine(FLine);
}

void RecordingStatusLog::WriteStatus(const std::string& Text, LineEnd EndLine) {
    // Recorded before it is passed on: the record never throws, so whatever
    // the inner log does, it gets every piece.
    try {
        FLine += Text;
    } catch (...) {
    }
    if (EndLine == LineEnd::End) {
        FRecord.AddStatusLine(FLine);
        FLine.clear();
    }
    FInner.WriteStatus(Text, EndLine);
}

void RecordingStatusLog::WriteNote(const std::string& Text) {
    FRecord.AddEntry("Note: " + Text);
    FInner.WriteNote(Text);
}

RecordingQuestions::RecordingQuestions(RunQuestions& Inner, RunRecord Record)
    : FInner(Inner), FRecord(std::move(Record)) {}

int RecordingQuestions::AskChoice(const std::string& Message, const std::string& Buttons) {
    const int Answer = FInner.AskChoice(Message, Buttons);
    FRecord.AddQuestion(Message, Buttons, Answer);
    return Answer;
}

bool RecordingQuestions::ConfirmStop(const std::string& Message) {
    const bool Confirmed = FInner.ConfirmStop(Message);
    FRecord.AddQuestion(Message, kConfirmStopButtons, Confirmed ? 1 : 2);
    return Confirmed;
}

void RecordingQuestions::ShowError(const std::string& Message) {
    FRecord.AddError(Message);
    FInner.ShowError(Message);
}

void RecordingQuestions::ShowInformation(const std::string& Message) {
    FRecord.AddInformation(Message);
    FInner.ShowInformation(Message);
}

std::string RunEndDescription(int ExitCode) {
    switch (ExitCode) {
    case tovrin::exitDone:
        return "done";
    case tovrin::exitUsage:
        return "the command line could not be used";
    case tovrin::exitGaveUp:
        return "gave up waiting for the running version";
    case tovrin::exitPatchFailed:
        return "a patch failed";
    case tovrin::exitRefused:
        return "a delivered file was refused for its signature";
    case tovrin::exitPutBack:
        return "the previous version was put back";
    case tovrin::exitUninstallIncomplete:
        return "the uninstall left part of the application";
    case tovrin::exitCancelled:
        return "cancelled by the user";
    case tovrin::exitNotStarted:
        return "the new version did not start";
    default:
        return "ended";
    }
}
