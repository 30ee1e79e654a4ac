// The command line a calling application builds with StartTovrin.h, read
// back with Tovrin's own splitter: each field arrives as one argument, in
// UTF-8 as it was given, the keywords' angle quotes as U+00AB and U+00BB.
#include "text/CommandLine.h"
#include "tovrin/StartTovrin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

const char kTovrin[] = "C:\\Apps\\Tovrin.exe";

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
        Expected.insert(Expected.begin(), kTovrin);
        EXPECT_EQ(SplitCommandLine(Line), Expected);
    }
}

TEST(StartTovrinCommandLine, RequestsThatCannotBeWrittenGiveNoLine) {
    using tovrin::Mode;
    tovrin::StartRequest NoExeName = Request(Mode::Restart, "", "C:\\S\\", "Sample");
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
    Uninstall.RunMode = Mode::Uninstall;
    EXPECT_EQ(SplitCommandLine(tovrin::CommandLine(Uninstall)),
              (Args{kTovrin, "\xC2\xABUNINSTALL\xC2\xBB", "\xC2\xABUNINSTALL\xC2\xBB", "C:\\S\\",
                    "Sample"}));
}

} // namespace
