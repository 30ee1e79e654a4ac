#pragma once
// The record of every run: what the run was asked to do, each line the
// status window showed, each question with the answer given, each message,
// and how the run ended, appended to "Tovrin.log" in a folder of the user's
// own, so that support can ask for it after the status window has gone.
// Entries are written as RecordText.h describes.
//
// It is not the program's ".log" file beside Tovrin.exe: the framework's
// start-up deletes that one, and the program's folder may not be writable.
//
// The record is only a witness: writing it never stops, slows or fails a
// run. Every failure (no folder, no rights, a file held by another program,
// a full disk) drops the entry without a word, and no call here throws.
// Each entry takes its turn among the session's Tovrins (a named mutex, at
// most a fifth of a second), opens the file, appends its whole line in one
// write and closes it again: two runs at once (two applications updating)
// write whole lines between each other's, and nothing holds the file when
// support opens, copies or deletes it.

#include "updater/RunQuestions.h"
#include "updater/StatusLog.h"

#include <string>

// The folder the program records in: "Tamsel\Tovrin\" in the user's local
// application data folder (CSIDL_LOCAL_APPDATA), with a final "\"; empty
// when the system names none.
std::string DefaultRecordFolder();

class RunRecord {
  public:
    // Records into Folder (with or without a final "\"), which is made, with
    // the folders above it, at the first entry that finds it missing. An
    // empty Folder records nothing.
    explicit RunRecord(const std::string& Folder);

    // "<folder>Tovrin.log", and the full record moved aside,
    // "<folder>Tovrin.old.log"; empty for an empty folder.
    std::string FilePath() const;
    std::string OldFilePath() const;

    // One entry of any text, stamped with the local time and this process's
    // id. When the file would grow past kRecordLimit, it first replaces the
    // old record.
    void AddEntry(const std::string& Text) const noexcept;

    // "Command line: <the program's command line as it came>".
    void AddCommandLine(const std::string& CommandLine) const noexcept;
    // "Status: <one line as the status window shows it>".
    void AddStatusLine(const std::string& Line) const noexcept;
    // "Question: <text> [<captions>] -> <answer>", from the message dialog's
    // text, its button list and its result (RecordText.h, ChoiceAnswer).
    void AddQuestion(const std::string& Text, const std::string& ButtonList,
                     int Result) const noexcept;
    // "Information: ...", "Error: ...", "Severe error: ..." for the message
    // shown by ShowInformation, ShowError and ShowSevereError.
    void AddInformation(const std::string& Text) const noexcept;
    void AddError(const std::string& Text) const noexcept;
    void AddSevereError(const std::string& Text) const noexcept;
    // "Run ended: <how>, exit code N".
    void AddRunEnd(const std::string& How, int ExitCode) const noexcept;

  private:
    // Appends Kind followed by Text as one entry.
    void Add(const char* Kind, const std::string& Text) const noexcept;

    std::string FFolder;
};

// A status log that records each line as the status window shows it and
// passes every piece on, unchanged and in order, to the log it stands in
// front of. A step's description and its outcome arrive as two pieces; the
// record gets them as one line when the line ends, so a question asked
// between them is recorded before the step's line.
class RecordingStatusLog : public StatusLog {
  public:
    RecordingStatusLog(StatusLog& Inner, RunRecord Record);
    RecordingStatusLog(const RecordingStatusLog&) = delete;
    RecordingStatusLog& operator=(const RecordingStatusLog&) = delete;
    // A line the run left unfinished is recorded as far as it got.
    ~RecordingStatusLog() override;

    void WriteStatus(const std::string& Text, LineEnd EndLine) override;
    void WriteNote(const std::string& Text) override;
    bool TakeCloseRequest() override { return FInner.TakeCloseRequest(); }

  private:
    StatusLog& FInner;
    RunRecord FRecord;
    std::string FLine;
};

// Questions and messages that go on to Inner, each recorded with the
// answer given.
class RecordingQuestions : public RunQuestions {
  public:
    RecordingQuestions(RunQuestions& Inner, RunRecord Record);

    int AskChoice(const std::string& Message, const std::string& Buttons) override;
    bool ConfirmStop(const std::string& Message) override;
    void ShowError(const std::string& Message) override;
    void ShowInformation(const std::string& Message) override;

  private:
    RunQuestions& FInner;
    RunRecord FRecord;
};

// How a run that ended with ExitCode (tovrin::ExitCode) ended, in words.
std::string RunEndDescription(int ExitCode);
