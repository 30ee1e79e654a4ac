// The command line a calling application builds with StartTovrin.h, read
// back with Tovrin's own splitter: each field arrives as one argument, in
// UTF-8 as it was given, the keywords' angle quotes as U+00AB and U+00BB.
#include "text/CommandLine.h"
#include "tovrin/StartTovrin.h"
#include "updater/UpdateArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Serves both as the program in each request and as the first argument expected back from the
// splitter.
const char kTovrin[] = "C:\\Apps\\Tovrin.exe";

// Fills the fields a request needs and leaves Unattended and WaitSeconds at their defaults. The
// three strings are easy to swap: the patch folder comes before the home folder, and modes without
// patches pass it empty.
tovrin::StartRequest Request(tovrin::Mode RunMode, const std::string& PatchDir,
                             const std::string& HomeDir, const std::string& Title) {
    tovrin::StartRequest Request;
    Request.TovrinExe = kTovrin;
    Request.RunMode = RunMode;
    Request.MainExeName = "App.exe";
    Request.PatchDir = PatchDir;
    Request.HomeDir = HomeDir;
    Request.MainWinTitle = Title;
    return Request;
}

// Checks writing and reading separately: the line must match byte for byte, then split back into
// the fields. A folder ends in a backslash right before its closing quote, which works because
// SplitCommandLine knows no escapes; a splitter following the usual C runtime rules would take
// that pair as a literal quote. The added backslash also keeps a patch folder named like a keyword
// from being read as one.
TEST(StartTovrinCommandLine, EveryFieldArrivesAsOneArgument) {
    using tovrin::Mode;
    const struct {
        const char* Name;
        tovrin::StartRequest Request;
        std::string Line;
        Args Args; // after the program name, as Tovrin reads them
    } Cases[] = {
        {"restart",
         Request(Mode::Restart, "", "C:\\Sample\\", "Sample App"),
         "\"C:\\Apps\\Tovrin.exe\" \"App.exe\" \"\xC2\xABRESTART\xC2\xBB\" \"C:\\Sample\\\" "
         "\"Sample App\"",
         {"App.exe", "\xC2\xABRESTART\xC2\xBB", "C:\\Sample\\", "Sample App"}},
        {"poked",
         Request(Mode::Poked, "", "C:\\Sample\\", "Sample App"),
         "\"C:\\Apps\\Tovrin.exe\" \"App.exe\" \"\xC2\xABPOKED\xC2\xBB\" \"C:\\Sample\\\" \"Sample "
         "App\"",
         {"App.exe", "\xC2\xABPOKED\xC2\xBB", "C:\\Sample\\", "Sample App"}},
        {"uninstall puts the keyword first as well",
         Request(Mode::Uninstall, "", "C:\\Sample\\", "Sample App"),
         "\"C:\\Apps\\Tovrin.exe\" \"\xC2\xABUNINSTALL\xC2\xBB\" \"\xC2\xABUNINSTALL\xC2\xBB\" "
         "\"C:\\Sample\\\" "
         "\"Sample App\"",
         {"\xC2\xABUNINSTALL\xC2\xBB", "\xC2\xABUNINSTALL\xC2\xBB", "C:\\Sample\\", "Sample App"}},
        {"patches, folders with blanks",
         Request(Mode::Patches, "C:\\Program Files\\Sample\\New Patches\\",
                 "C:\\Program Files\\Sample\\", "Sample App"),
         "\"C:\\Apps\\Tovrin.exe\" \"App.exe\" \"C:\\Program Files\\Sample\\New Patches\\\" "
         "\"C:\\Program Files\\Sample\\\" \"Sample App\"",
         {"App.exe", "C:\\Program Files\\Sample\\New Patches\\", "C:\\Program Files\\Sample\\",
          "Sample App"}},
        {"folders get their closing backslash",
         Request(Mode::Patches, "C:\\Sample\\Patches", "C:\\Sample", "Sample App"),
         "\"C:\\Apps\\Tovrin.exe\" \"App.exe\" \"C:\\Sample\\Patches\\\" \"C:\\Sample\\\" "
         "\"Sample App\"",
         {"App.exe", "C:\\Sample\\Patches\\", "C:\\Sample\\", "Sample App"}},
        {"a title keeps its double blanks, tabs and non-ASCII characters",
         Request(Mode::Restart, "", "C:\\Sample\\", "Sample  App\t\xC3\xA9t\xC3\xA9 - [Data]"),
         "\"C:\\Apps\\Tovrin.exe\" \"App.exe\" \"\xC2\xABRESTART\xC2\xBB\" \"C:\\Sample\\\" "
         "\"Sample  App\t\xC3\xA9t\xC3\xA9 - [Data]\"",
         {"App.exe", "\xC2\xABRESTART\xC2\xBB", "C:\\Sample\\",
          "Sample  App\t\xC3\xA9t\xC3\xA9 - [Data]"}},
        {"a one-character title",
         Request(Mode::Restart, "", "C:\\Sample\\", "S"),
         "\"C:\\Apps\\Tovrin.exe\" \"App.exe\" \"\xC2\xABRESTART\xC2\xBB\" \"C:\\Sample\\\" \"S\"",
         {"App.exe", "\xC2\xABRESTART\xC2\xBB", "C:\\Sample\\", "S"}},
        {"a patch folder named like a keyword is still a folder",
         Request(Mode::Patches, "\xC2\xABRESTART\xC2\xBB", "C:\\Sample\\", "Sample App"),
         "\"C:\\Apps\\Tovrin.exe\" \"App.exe\" \"\xC2\xABRESTART\xC2\xBB\\\" \"C:\\Sample\\\" "
         "\"Sample App\"",
         {"App.exe", "\xC2\xABRESTART\xC2\xBB\\", "C:\\Sample\\", "Sample App"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Line = tovrin::CommandLine(C.Request);
        EXPECT_EQ(Line, C.Line);
        Args Expected = C.Args;
        // The table lists the arguments after the program name, but the splitter returns the
        // program as well.
        Expected.insert(Expected.begin(), kTovrin);
        EXPECT_EQ(SplitCommandLine(Line), Expected);
    }
}

// An empty line is the refusal, so a caller gets no half-built command. The refused values could
// not survive the trip: a double quote has no escape, a zero ends the command line, and an empty
// field written as a bare pair of quotes would be skipped, moving the fields after it one place
// forward.
TEST(StartTovrinCommandLine, RequestsThatCannotBeWrittenGiveNoLine) {
    using tovrin::Mode;
    tovrin::StartRequest NoExeName = Request(Mode::Restart, "", "C:\\S\\", "Sample");
    // Both requests are complete but for the one field cleared, so the refusal can be put down to
    // that field alone.
    NoExeName.MainExeName.clear();
    tovrin::StartRequest NoTovrin = Request(Mode::Restart, "", "C:\\S\\", "Sample");
    NoTovrin.TovrinExe.clear();
    const struct {
        const char* Name;
        tovrin::StartRequest Request;
    } Cases[] = {
        {"a double quote in the title", Request(Mode::Restart, "", "C:\\S\\", "Say \"Hi\"")},
        {"a blank title", Request(Mode::Restart, "", "C:\\S\\", "   ")},
        {"an empty title", Request(Mode::Restart, "", "C:\\S\\", "")},
        {"a title with a leading blank", Request(Mode::Restart, "", "C:\\S\\", " Sample")},
        {"a title with a trailing tab", Request(Mode::Restart, "", "C:\\S\\", "Sample\t")},
        {"a zero in the title", Request(Mode::Restart, "", "C:\\S\\", std::string("Sa\0mple", 7))},
        {"an empty home folder", Request(Mode::Restart, "", "", "Sample")},
        {"an empty patch folder", Request(Mode::Patches, "", "C:\\S\\", "Sample")},
        {"a double quote in a folder", Request(Mode::Patches, "C:\\\"P\\", "C:\\S\\", "Sample")},
        {"no executable name", NoExeName},
        {"no Tovrin.exe", NoTovrin},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(tovrin::CommandLine(C.Request), "");
    }

    // Uninstall names no executable: the keyword takes its place.
    tovrin::StartRequest Uninstall = NoExeName;
    // The same request was refused above as a restart; with the mode changed, the empty executable
    // name no longer matters and the keyword arrives twice.
    Uninstall.RunMode = Mode::Uninstall;
    EXPECT_EQ(SplitCommandLine(tovrin::CommandLine(Uninstall)),
              (Args{kTovrin, "\xC2\xABUNINSTALL\xC2\xBB", "\xC2\xABUNINSTALL\xC2\xBB", "C:\\S\\",
                    "Sample"}));
}

// Follows each option from the request through the written line into ParseUpdateArgs. A wait of -1
// writes no /WAIT, and the reader then falls back to kUnattendedWaitSeconds. Zero is a real value
// and is written, so "give up at once" stays distinct from "not given".
TEST(StartTovrinCommandLine, UnattendedRunsWriteTheirOptionsBeforeTheArguments) {
    using tovrin::Mode;
    using tovrin::Quiet;
    const struct {
        const char* Name;
        Quiet Unattended;
        // Signed because -1 stands for "not given"; the value read back is unsigned, as a default
        // has replaced it by then.
        int WaitSeconds;
        const char* Options; // as written after the program's name
        Attendance Attended; // as Tovrin reads them
        unsigned TovrinWaits;
    } Cases[] = {
        {"attended", Quiet::None, -1, "", Attendance::Attended, kUnattendedWaitSeconds},
        {"silent", Quiet::Silent, -1, " /SILENT", Attendance::Silent, kUnattendedWaitSeconds},
        {"very silent", Quiet::VerySilent, -1, " /VERYSILENT", Attendance::VerySilent,
         kUnattendedWaitSeconds},
        {"silent with a wait", Quiet::Silent, 45, " /SILENT /WAIT=45", Attendance::Silent, 45},
        {"very silent, giving up at once", Quiet::VerySilent, 0, " /VERYSILENT /WAIT=0",
         Attendance::VerySilent, 0},
        {"the longest wait", Quiet::Silent, tovrin::kLongestWaitSeconds, " /SILENT /WAIT=86400",
         Attendance::Silent, 86400},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        tovrin::StartRequest Start =
            Request(Mode::Patches, "C:\\S\\Patches\\", "C:\\S\\", "Sample");
        Start.Unattended = C.Unattended;
        Start.WaitSeconds = C.WaitSeconds;
        const std::string Line = tovrin::CommandLine(Start);
        // The options stand between the program and the first argument, and unlike the fields they
        // are not quoted.
        EXPECT_EQ(Line, std::string("\"C:\\Apps\\Tovrin.exe\"") + C.Options +
                            " \"App.exe\" \"C:\\S\\Patches\\\" \"C:\\S\\\" \"Sample\"");
        // The parser gets the whole split line, program name included.
        const UpdateArgs Read = ParseUpdateArgs(SplitCommandLine(Line));
        EXPECT_EQ(Read.UsageError, "");
        EXPECT_EQ(Read.Attended, C.Attended);
        EXPECT_EQ(Read.WaitSeconds, C.TovrinWaits);
        // The name and title show that the options were taken out without shifting the arguments
        // behind them.
        EXPECT_EQ(Read.MainExeName, "App.exe");
        EXPECT_EQ(Read.MainWinTitle, "Sample");
    }
}

// The limits sit right beside values accepted above: -2 next to -1, and 86401 next to 86400, the
// seconds in a day. A wait of 10 is in range but is refused because the run is attended; the
// option belongs to the unattended modes.
TEST(StartTovrinCommandLine, WaitsThatCannotBeWrittenGiveNoLine) {
    using tovrin::Quiet;
    const struct {
        const char* Name;
        Quiet Unattended;
        int WaitSeconds;
    } Cases[] = {
        {"a wait for an attended run", Quiet::None, 10},
        {"a wait below -1", Quiet::Silent, -2},
        {"a wait beyond a day", Quiet::VerySilent, tovrin::kLongestWaitSeconds + 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        tovrin::StartRequest Start = Request(tovrin::Mode::Restart, "", "C:\\S\\", "Sample");
        Start.Unattended = C.Unattended;
        Start.WaitSeconds = C.WaitSeconds;
        // The bad wait refuses the whole line; it is not dropped or pulled back into range.
        EXPECT_EQ(tovrin::CommandLine(Start), "");
    }
}

} // namespace
