// The run record's lines as support reads them: stamp, process id and text
// on one line, questions with the answer given, and when a file is full.
#include "updater/RecordText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RecordText, LineIsStampPidAndTextWithLineEnd) {
    const struct {
        RecordTime Time;
        unsigned long ProcessId;
        const char* Text;
        const char* Line;
    } Cases[] = {
        {{2026, 12, 17, 15, 42, 7},
         1234,
         "Status: Launching new version...",
         "2026-12-17 15:42:07 [1234] Status: Launching new version...\r\n"},
        // Every field at its full width, so lines sort by their beginning.
        {{987, 1, 2, 3, 4, 5}, 0, "x", "0987-01-02 03:04:05 [0] x\r\n"},
        {{2026, 1, 1, 0, 0, 0}, 4294967295UL, "", "2026-01-01 00:00:00 [4294967295] \r\n"},
        // Windows-1252 text goes as it is.
        {{2026, 3, 5, 23, 59, 59},
         8,
         "Command line: Tovrin.exe App.exe \xABRESTART\xBB",
         "2026-03-05 23:59:59 [8] Command line: Tovrin.exe App.exe \xABRESTART\xBB\r\n"},
        // A text of several lines stays on the entry's line.
        {{2026, 3, 5, 1, 2, 3},
         77,
         "Error: first\r\rsecond\r\n",
         "2026-03-05 01:02:03 [77] Error: first / second\r\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(RecordLine(C.Time, C.ProcessId, C.Text), C.Line);
    }
}

TEST(RecordText, LineBreaksBecomeOneSeparatorAndControlsBlanks) {
    const struct {
        const char* Text;
        const char* Line;
    } Cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\rb", "a / b"},
        {"a\r\nb", "a / b"},
        {"a\nb", "a / b"},
        // A paragraph break is one separator, not two.
        {"a\r\rb", "a / b"},
        {"a\r\n\r\nb\rc", "a / b / c"},
        {"\r\n\ra\r\n", "a"},
        {"\r\r", ""},
        {"a\tb", "a b"},
        {"a\x01"
         "b\x7F",
         "a b "},
        {"\x80\xAB\xFF", "\x80\xAB\xFF"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(OnOneLine(C.Text), C.Line);
    }
}

TEST(RecordText, QuestionNamesItsButtonsAndTheAnswer) {
    const struct {
        const char* Text;
        const char* ButtonList;
        int Result;
        const char* Entry;
    } Cases[] = {
        {"The running version has not let go of App.exe yet. Keep waiting for it to close?",
         "*Keep Waiting,Give Up", 2,
         "Question: The running version has not let go of App.exe yet. Keep waiting for it to "
         "close? [Keep Waiting, Give Up] -> Give Up"},
        {"The patch failed.\r\rDo you want to see it run?", "*Cancel,Show Me", 1,
         "Question: The patch failed.\r\rDo you want to see it run? [Cancel, Show Me] -> Cancel"},
        {"Remove it?", "Ok,*Cancel", 0, "Question: Remove it? [Ok, Cancel] -> (closed)"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(QuestionText(C.Text, C.ButtonList, C.Result), C.Entry);
    }
    // The line breaks go when the question becomes a line.
    EXPECT_EQ(
        RecordLine({2026, 1, 2, 3, 4, 5}, 9,
                   QuestionText("Failed.\r\rRun it?", "*Cancel,Show Me", 2)),
        "2026-01-02 03:04:05 [9] Question: Failed. / Run it? [Cancel, Show Me] -> Show Me\r\n");
}

TEST(RecordText, AnswerIsTheCaptionOfTheButtonPressed) {
    const struct {
        const char* ButtonList;
        int Result;
        const char* Answer;
    } Cases[] = {
        {"*Keep Waiting,Give Up", 1, "Keep Waiting"},
        {"*Keep Waiting,Give Up", 2, "Give Up"},
        {" Try Again , Give Up ", 1, "Try Again"},
        {"&Retry,Save && Quit", 1, "Retry"},
        {"&Retry,Save && Quit", 2, "Save & Quit"},
        // "Abort" and "Transmit" give their own results wherever they are.
        {"Retry,Abort", 999, "Abort"},
        {"Transmit,Cancel", 888, "Transmit"},
        {"Ok,*Cancel", 0, "(closed)"},
        {"Ok,*Cancel", 3, "(result 3)"},
        {"", 1, "(result 1)"},
        {"Ok", -1, "(result -1)"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.ButtonList) + " " + std::to_string(C.Result));
        EXPECT_EQ(ChoiceAnswer(C.ButtonList, C.Result), C.Answer);
    }
    EXPECT_EQ(ButtonCaptions("*Cancel,Show Me"), "Cancel, Show Me");
    EXPECT_EQ(ButtonCaptions(""), "");
}

TEST(RecordText, RunEndWithItsExitCode) {
    EXPECT_EQ(RunEndText("status window closed", 0),
              "Run ended: status window closed, exit code 0");
    EXPECT_EQ(RunEndText("usage shown", -1), "Run ended: usage shown, exit code -1");
}

// A file moves aside only when the entry would take it past 1 MB; each file
// then holds at most 1 MB, unless a single entry is larger.
TEST(RecordText, FileMovesAsideWhenTheEntryWouldPassOneMegabyte) {
    const struct {
        std::uint64_t FileSize;
        std::size_t EntrySize;
        bool Moves;
    } Cases[] = {
        {0, 100, false},
        {0, 2 * kRecordLimit, false},
        {kRecordLimit - 100, 100, false},
        {kRecordLimit - 100, 101, true},
        {kRecordLimit, 1, true},
        {kRecordLimit + 5000, 1, true},
        {1, kRecordLimit, true},
    };
    EXPECT_EQ(kRecordLimit, 1048576U);
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.FileSize) + " + " + std::to_string(C.EntrySize));
        EXPECT_EQ(RecordNeedsRotation(C.FileSize, C.EntrySize), C.Moves);
    }
}

} // namespace
