/*
 * Turns what a run reports into text for its record, touching neither file nor clock. Question and
 * run-end texts are composed first; RecordLine then puts time and process id before an entry's
 * text and flattens it through OnOneLine. A question's button list and its answer both draw on
 * Captions, so they name a button alike.
 */
#include "updater/RecordText.h"

#include "dialogs/MessageDialogRules.h"
#include "text/DateText.h"
#include "text/StringHelpers.h"

#include <vector>

namespace {

bool IsLineBreak(char C) {
    return C == '\r' || C == '\n';
}

// A caption as its button shows it: "&" marks the next letter as the access
// key and "&&" stands for one "&".
std::string ShownCaption(const std::string& Caption) {
    std::string Shown;
    for (std::size_t I = 0; I < Caption.size(); ++I) {
        // Taking the character after the marker unseen turns "A&&B" into "A&B"; an "&" at the very
        // end marks nothing and is kept.
        if (Caption[I] == '&' && I + 1 < Caption.size())
            ++I;
        Shown += Caption[I];
    }
    return Shown;
}

std::vector<std::string> Captions(const std::string& ButtonList) {
    std::vector<std::string> Result;
    const std::vector<std::string> Entries = ButtonListEntries(ButtonList);
    for (std::size_t I = 0; I < Entries.size(); ++I)
        Result.push_back(ShownCaption(ListButtonFor(Entries[I], static_cast<int>(I + 1)).Caption));
    return Result;
}

} // namespace

bool RecordNeedsRotation(std::uint64_t FileSize, std::size_t EntrySize) {
    // Reaching the limit exactly still fits: a file of 1048570 bytes takes 6 more, but 7 rotate
    // it.
    return FileSize > 0 && FileSize + EntrySize > kRecordLimit;
}

std::string OnOneLine(const std::string& Text) {
    std::string Line;
    bool BreakPending = false;
    for (const char C : Text) {
        if (IsLineBreak(C)) {
            // Nothing is pending before the first text, and a pending break is written only once
            // more text follows, so neither end gets a " / ".
            BreakPending = !Line.empty();
            continue;
        }
        if (BreakPending) {
            Line += " / ";
            BreakPending = false;
        }
        // Without the cast, bytes from 128 up would be negative where char is signed, and be
        // blanked.
        const bool Control = static_cast<unsigned char>(C) < 32 || C == 127;
        Line += Control ? ' ' : C;
    }
    return Line;
}

std::string RecordLine(const RecordTime& Time, unsigned long ProcessId, const std::string& Text) {
    // The id in decimal, as Task Manager shows it; IntToText would turn the
    // ids above 2^31 that some systems hand out negative.
    std::string Id;
    // The loop body runs once even for 0, which gives "0".
    do {
        Id.insert(Id.begin(), static_cast<char>('0' + ProcessId % 10));
        ProcessId /= 10;
    } while (ProcessId != 0);
    return ZeroPadded(Time.Year, 4) + '-' + ZeroPadded(Time.Month, 2) + '-' +
           ZeroPadded(Time.Day, 2) + ' ' + ZeroPadded(Time.Hour, 2) + ':' +
           ZeroPadded(Time.Minute, 2) + ':' + ZeroPadded(Time.Second, 2) + " [" + Id + "] " +
           OnOneLine(Text) + "\r\n";
}

std::string ButtonCaptions(const std::string& ButtonList) {
    std::string Joined;
    for (const std::string& Caption : Captions(ButtonList))
        Joined += (Joined.empty() ? "" : ", ") + Caption;
    return Joined;
}

std::string ChoiceAnswer(const std::string& ButtonList, int Result) {
    const std::vector<std::string> Shown = Captions(ButtonList);
    // Positions count from 1: result 2 for "Ok,*Cancel" gives "Cancel".
    if (Result >= 1 && static_cast<std::size_t>(Result) <= Shown.size())
        return Shown[static_cast<std::size_t>(Result) - 1];
    if (Result == 999)
        return "Abort";
    if (Result == 888)
        return "Transmit";
    if (Result == 0)
        return "(closed)";
    return "(result " + IntToText(Result, false) + ")";
}

std::string QuestionText(const std::string& Text, const std::string& ButtonList, int Result) {
    return "Question: " + Text + " [" + ButtonCaptions(ButtonList) + "] -> " +
           ChoiceAnswer(ButtonList, Result);
}

std::string RunEndText(const std::string& How, int ExitCode) {
    return "Run ended: " + How + ", exit code " + IntToText(ExitCode, false);
}
