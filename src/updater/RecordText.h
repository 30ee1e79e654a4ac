#pragma once
// The text of the run record (RunRecord.h), apart from the file it goes to,
// so that its format is built and tested everywhere.
//
// An entry is one line:
//
//   2026-12-17 15:42:07 [1234] Status: Waiting for running version to close...Done.
//
// local date and time, year first, so that the file sorts and reads the same
// in every regional setting; the process id in brackets, which tells apart
// two runs writing at the same time; then the entry's text. Line breaks in
// the text (questions hold "\r\r" between paragraphs) become " / ", one for
// each run of breaks, so every entry stays on its line and still reads as
// the dialog showed it.

#include <cstddef>
#include <cstdint>
#include <string>

// The local moment of an entry.
struct RecordTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// The size a record file may reach; an entry that would take it past this
// goes to a new file and the full one is kept as the old record.
constexpr std::uint64_t kRecordLimit = 1048576;

// Whether a record file of FileSize bytes moves aside before an entry of
// EntrySize bytes. An empty file never does, so an entry larger than the
// limit is still kept.
bool RecordNeedsRotation(std::uint64_t FileSize, std::size_t EntrySize);

// Text on one line: each run of line breaks ("\r\n", "\r", "\n") becomes
// " / ", breaks at either end are dropped, and tabs and other control
// characters become blanks.
std::string OnOneLine(const std::string& Text);

// The whole entry with its line end ("\r\n", as Notepad expects).
std::string RecordLine(const RecordTime& Time, unsigned long ProcessId, const std::string& Text);

// The captions of a message dialog's button list, as the user saw them: the
// default button's "*" and the access keys' "&" taken out, separated by ", ".
std::string ButtonCaptions(const std::string& ButtonList);

// The button a dialog's result names: the caption at that position from 1,
// "Abort" or "Transmit" for their own results, "(closed)" for the close box
// (0), "(result N)" for anything else.
std::string ChoiceAnswer(const std::string& ButtonList, int Result);

// "Question: <text> [<captions>] -> <answer>".
std::string QuestionText(const std::string& Text, const std::string& ButtonList, int Result);

// "Run ended: <how>, exit code N".
std::string RunEndText(const std::string& How, int ExitCode);
