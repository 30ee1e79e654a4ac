// The update run's arguments, from the command line as the calling
// application writes it to what the run does.
#include "updater/UpdateArgs.h"

#include "text/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each usage error expected below begins with this text. It has no line break at its end, so a
// more exact reason brings its own "\r\r". Errors are compared whole, so a change of one character
// here fails every case that expects an error.
const std::string kUsage = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}\r"
                           "Options before MainExeName:  /SILENT  /VERYSILENT  /WAIT=seconds";

// Takes the raw command line rather than ready arguments, so the cases cover the splitting as
// well. In "C:\Home\" with its quotes, the backslash before the closing quote has to stay part of
// the folder and must not turn the quote into an ordinary character. Tovrin.exe at the front
// counts as argument 0.
UpdateArgs Parse(const std::string& CommandLine) {
    return ParseUpdateArgs(SplitCommandLine(CommandLine));
}

// The mode follows from PatchDir: a folder gives Patches, and a keyword gives the mode it names.
// The keywords stand between the bytes C2 AB and C2 BB, the guillemets « and » in UTF-8. A keyword
// must come back as given, without the backslash that a folder gets.
TEST(UpdateArgs, EachArgumentInItsPlace) {
    const struct {
        const char* CommandLine;
        const char* MainExeName;
        const char* PatchDir;
        const char* HomeDir;
        // The title is the rest of the line after the third argument. "Sample    App  2 " is split
        // into three arguments and comes back as "Sample App 2", while blanks inside one quoted
        // argument are cut at its ends.
        const char* Title;
        UpdateMode Mode;
    } Cases[] = {
        {"Tovrin.exe \"App.exe\" \"C:\\Home\\Patches\\\" \"C:\\Home\\\" \"Sample App\"", "App.exe",
         "C:\\Home\\Patches\\", "C:\\Home\\", "Sample App", UpdateMode::Patches},
        // A title in several unquoted words comes back with single blanks.
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB C:\\Home\\   Sample    App  2 ", "App.exe",
         "\xC2\xABRESTART\xC2\xBB", "C:\\Home\\", "Sample App 2", UpdateMode::Restart},
        // Blanks and control characters at the title's ends go.
        {"Tovrin.exe App.exe \xC2\xABPOKED\xC2\xBB C:\\Home\\ \" \tSample\t \"", "App.exe",
         "\xC2\xABPOKED\xC2\xBB", "C:\\Home\\", "Sample", UpdateMode::Poked},
        {"Tovrin.exe \xC2\xABUNINSTALL\xC2\xBB \xC2\xABUNINSTALL\xC2\xBB C:\\Home\\ Sample App",
         "\xC2\xABUNINSTALL\xC2\xBB", "\xC2\xABUNINSTALL\xC2\xBB", "C:\\Home\\", "Sample App",
         UpdateMode::Uninstall},
        // Folders are joined to file names, so each ends with a backslash:
        // "C:\App" and "App.exe" must not make "C:\AppApp.exe".
        {"Tovrin.exe App.exe C:\\Home\\Patches C:\\Home Sample", "App.exe", "C:\\Home\\Patches\\",
         "C:\\Home\\", "Sample", UpdateMode::Patches},
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB \\\\server\\share\\App Sample", "App.exe",
         "\xC2\xABRESTART\xC2\xBB", "\\\\server\\share\\App\\", "Sample", UpdateMode::Restart},
        {"Tovrin.exe App.exe C:/Home/Patches/ C:/Home/ Sample", "App.exe", "C:/Home/Patches/",
         "C:/Home/", "Sample", UpdateMode::Patches},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.CommandLine);
        const UpdateArgs Args = Parse(C.CommandLine);
        // An empty UsageError is the sign that the arguments were accepted.
        EXPECT_EQ(Args.UsageError, "");
        EXPECT_EQ(Args.MainExeName, C.MainExeName);
        EXPECT_EQ(Args.PatchDir, C.PatchDir);
        // C:\Home gains its last backslash here, whereas C:/Home/ already ends in a separator and
        // stays as it was written.
        EXPECT_EQ(Args.HomeDir, C.HomeDir);
        EXPECT_EQ(Args.MainWinTitle, C.Title);
        EXPECT_EQ(Args.Mode, C.Mode);
    }
}

// Each line gives one reason at most, even where more than one could apply: ..\App.exe with no
// title gets the bare usage. A keyword with a blank inside its quotes is reported as no mode
// keyword, but «restart» written with the single bytes AB and BB is taken for a folder that is not
// a full path.
TEST(UpdateArgs, ArgumentsThatCannotBeUsedGiveTheUsage) {
    // Ends with an open quote; each case adds the folder, the closing quote and the full stop. The
    // folder is shown as the caller wrote it, so Home is reported as "Home" and not as "Home\".
    const std::string HomeNotFull =
        "\r\rHomeDir must be a full path, such as C:\\Program Files\\App\\, not \"";
    // The cases that use this have a full HomeDir, so PatchDir is the one folder at fault in them.
    const std::string PatchNotFull =
        "\r\rPatchDir must be a full path, such as C:\\Program Files\\App\\, not \"";
    const struct {
        const char* CommandLine;
        std::string Usage;
    } Cases[] = {
        {"Tovrin.exe", kUsage},
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB C:\\Home\\", kUsage},
        // Too few arguments is told first, whatever they hold.
        {"Tovrin.exe ..\\App.exe \xC2\xABRESTART\xC2\xBB C:\\Home\\", kUsage},
        // An empty pair of quotes is no argument.
        {"Tovrin.exe \"\" \xC2\xABRESTART\xC2\xBB C:\\Home\\ Sample", kUsage},
        {"Tovrin.exe ..\\App.exe \xC2\xABRESTART\xC2\xBB C:\\Home\\ Sample",
         kUsage + "\r\rMainExeName must name a file inside HomeDir, not \"..\\App.exe\"."},
        {"Tovrin.exe C:\\Windows\\notepad.exe \xC2\xABRESTART\xC2\xBB C:\\Home\\ Sample",
         kUsage + "\r\rMainExeName must name a file inside HomeDir, not "
                  "\"C:\\Windows\\notepad.exe\"."},
        {"Tovrin.exe App*.exe \xC2\xABRESTART\xC2\xBB C:\\Home\\ Sample",
         kUsage + "\r\rMainExeName must name a file inside HomeDir, not \"App*.exe\"."},
        // A keyword is a mode or a mistake, never a relative folder named
        // like it: «UNINSTALL» in one place only, or without a title, a
        // keyword that is none, a keyword for the executable.
        {"\"C:\\Program Files\\Tovrin.exe\" \"bin\\App.exe\" \"\xC2\xABUNINSTALL\xC2\xBB\" "
         "\"C:\\My Home\\\" Sample",
         kUsage + "\r\r\xC2\xABUNINSTALL\xC2\xBB must be given as both MainExeName and PatchDir."},
        {"Tovrin.exe \xC2\xABUNINSTALL\xC2\xBB C:\\Home\\Patches\\ C:\\Home\\ Sample",
         kUsage + "\r\r\xC2\xABUNINSTALL\xC2\xBB must be given as both MainExeName and PatchDir."},
        {"Tovrin.exe \xC2\xABUNINSTALL\xC2\xBB \xC2\xABUNINSTALL\xC2\xBB C:\\Home\\ \"  \"",
         kUsage + "\r\r\xC2\xABUNINSTALL\xC2\xBB needs the application's title as MainWinTitle."},
        {"Tovrin.exe App.exe \xC2\xABSTOP\xC2\xBB C:\\Home\\ Sample",
         kUsage + "\r\rPatchDir \"\xC2\xABSTOP\xC2\xBB\" is no mode keyword; the keywords are "
                  "\xC2\xABRESTART\xC2\xBB, \xC2\xABPOKED\xC2\xBB and \xC2\xABUNINSTALL\xC2\xBB."},
        {"Tovrin.exe \xC2\xABRESTART\xC2\xBB \xC2\xABRESTART\xC2\xBB C:\\Home\\ Sample",
         kUsage + "\r\rMainExeName must name a file inside HomeDir, not "
                  "\"\xC2\xABRESTART\xC2\xBB\"."},
        // Folders must be full paths: a relative one would depend on the
        // folder Tovrin starts in.
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB Cjk App", kUsage + HomeNotFull + "Cjk\"."},
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB .\\Home\\ App",
         kUsage + HomeNotFull + ".\\Home\\\"."},
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB C:Home\\ App",
         kUsage + HomeNotFull + "C:Home\\\"."},
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB \\Home\\ App",
         kUsage + HomeNotFull + "\\Home\\\"."},
        {"Tovrin.exe App.exe \xC2\xABRESTART\xC2\xBB C: App", kUsage + HomeNotFull + "C:\"."},
        {"Tovrin.exe App.exe D: C:\\Home\\ App", kUsage + PatchNotFull + "D:\"."},
        {"Tovrin.exe \xC2\xABUNINSTALL\xC2\xBB \xC2\xABUNINSTALL\xC2\xBB Home App",
         kUsage + HomeNotFull + "Home\"."},
        {"Tovrin.exe App.exe Patches\\ C:\\Home\\ App", kUsage + PatchNotFull + "Patches\\\"."},
        // Keywords are compared byte for byte: anything else is a folder.
        {"Tovrin.exe App.exe \xABrestart\xBB C:\\Home\\ Sample",
         kUsage + PatchNotFull + "\xABrestart\xBB\"."},
        {"Tovrin.exe App.exe \"\xC2\xABRESTART\xC2\xBB \" C:\\Home\\ Sample",
         kUsage +
             "\r\rPatchDir \"\xC2\xABRESTART\xC2\xBB \" is no mode keyword; the keywords "
             "are \xC2\xABRESTART\xC2\xBB, \xC2\xABPOKED\xC2\xBB and \xC2\xABUNINSTALL\xC2\xBB."},
        {"Tovrin.exe App.exe <<RESTART>> C:\\Home\\ Sample",
         kUsage + PatchNotFull + "<<RESTART>>\"."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.CommandLine);
        // Equality instead of a search: a second reason added to the message would fail the case
        // too.
        EXPECT_EQ(Parse(C.CommandLine).UsageError, C.Usage);
    }
}

TEST(UpdateArgs, OptionsBeforeTheArgumentsSayWhoAnswersAndHowLongToWait) {
    // Begins with a blank, because the options are put directly before it and bring only their own
    // leading blanks. The two-word title shows that options do not shift where the title begins.
    const char* const Rest = " App.exe C:\\Home\\Patches\\ C:\\Home\\ Sample App";
    const struct {
        const char* Options;
        // The same switch given twice is accepted, as in "/SILENT" /SILENT. Two different ones are
        // refused, which the next test checks.
        Attendance Attended;
        // Without /WAIT the default is set in every mode, the attended one included. 0 and 86400,
        // a whole day, are the two ends of the range and both are allowed.
        unsigned WaitSeconds;
    } Cases[] = {
        {"", Attendance::Attended, kUnattendedWaitSeconds},
        {" /SILENT", Attendance::Silent, kUnattendedWaitSeconds},
        {" /VERYSILENT", Attendance::VerySilent, kUnattendedWaitSeconds},
        // Case does not matter, and the order of the options neither.
        {" /silent", Attendance::Silent, kUnattendedWaitSeconds},
        {" /VerySilent /wait=20", Attendance::VerySilent, 20},
        {" /WAIT=0 /SILENT", Attendance::Silent, 0},
        {" /SILENT /WAIT=86400", Attendance::Silent, 86400},
        {" \"/SILENT\" /SILENT", Attendance::Silent, kUnattendedWaitSeconds},
    };
    for (const auto& C : Cases) {
        // The std::string comes first because two plain C strings cannot be joined with +.
        const std::string CommandLine = std::string("Tovrin.exe") + C.Options + Rest;
        // Traces the whole line, as Options alone is empty in the first case.
        SCOPED_TRACE(CommandLine);
        const UpdateArgs Args = Parse(CommandLine);
        EXPECT_EQ(Args.UsageError, "");
        EXPECT_EQ(Args.Attended, C.Attended);
        EXPECT_EQ(Args.WaitSeconds, C.WaitSeconds);
        // The four arguments are read as without options.
        EXPECT_EQ(Args.MainExeName, "App.exe");
        EXPECT_EQ(Args.PatchDir, "C:\\Home\\Patches\\");
        EXPECT_EQ(Args.HomeDir, "C:\\Home\\");
        EXPECT_EQ(Args.MainWinTitle, "Sample App");
        EXPECT_EQ(Args.Mode, UpdateMode::Patches);
    }
}

TEST(UpdateArgs, OptionsThatCannotBeUsedGiveTheUsage) {
    // Open-ended like the folder messages: each case adds the whole option as typed, so /WAIT=ten
    // ends in "/WAIT=ten". 86401 is one past the limit, and 99999999999 is more than 32 bits can
    // hold, yet it must get this same message. /WAIT without the equals sign is an unknown option
    // instead.
    const std::string NoSeconds = kUsage + "\r\r/WAIT needs whole seconds from 0 to 86400, such as "
                                           "/WAIT=300, not \"";
    const struct {
        const char* CommandLine;
        std::string Usage;
    } Cases[] = {
        {"Tovrin.exe /QUIET App.exe C:\\P\\ C:\\H\\ App", kUsage + "\r\r\"/QUIET\" is no option."},
        {"Tovrin.exe /SILENT /S App.exe C:\\P\\ C:\\H\\ App", kUsage + "\r\r\"/S\" is no option."},
        // A name that begins with "/" is never an executable in the home
        // folder.
        {"Tovrin.exe /App.exe C:\\P\\ C:\\H\\ App", kUsage + "\r\r\"/App.exe\" is no option."},
        // Fewer than four arguments after the options.
        {"Tovrin.exe /SILENT", kUsage},
        {"Tovrin.exe /VERYSILENT App.exe C:\\P\\ C:\\H\\", kUsage},
        {"Tovrin.exe /SILENT /WAIT=5 App.exe C:\\P\\", kUsage},
        // /WAIT without a number of seconds.
        {"Tovrin.exe /SILENT /WAIT App.exe C:\\P\\ C:\\H\\ App",
         kUsage + "\r\r\"/WAIT\" is no option."},
        {"Tovrin.exe /SILENT /WAIT= App.exe C:\\P\\ C:\\H\\ App", NoSeconds + "/WAIT=\"."},
        {"Tovrin.exe /SILENT /WAIT=ten App.exe C:\\P\\ C:\\H\\ App", NoSeconds + "/WAIT=ten\"."},
        {"Tovrin.exe /SILENT /WAIT=-5 App.exe C:\\P\\ C:\\H\\ App", NoSeconds + "/WAIT=-5\"."},
        {"Tovrin.exe /SILENT /WAIT=1.5 App.exe C:\\P\\ C:\\H\\ App", NoSeconds + "/WAIT=1.5\"."},
        {"Tovrin.exe /SILENT /WAIT=86401 App.exe C:\\P\\ C:\\H\\ App",
         NoSeconds + "/WAIT=86401\"."},
        {"Tovrin.exe /SILENT /WAIT=99999999999 App.exe C:\\P\\ C:\\H\\ App",
         NoSeconds + "/WAIT=99999999999\"."},
        // Who answers is said once.
        {"Tovrin.exe /SILENT /VERYSILENT App.exe C:\\P\\ C:\\H\\ App",
         kUsage + "\r\r/SILENT and /VERYSILENT cannot be given together."},
        {"Tovrin.exe /WAIT=10 App.exe C:\\P\\ C:\\H\\ App",
         kUsage + "\r\r/WAIT goes with /SILENT or /VERYSILENT."},
        // The arguments after the options are checked as ever.
        {"Tovrin.exe /SILENT ..\\App.exe C:\\P\\ C:\\H\\ App",
         kUsage + "\r\rMainExeName must name a file inside HomeDir, not \"..\\App.exe\"."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.CommandLine);
        // The option cases with too few arguments expect kUsage alone, so no remark about the
        // options may follow it.
        EXPECT_EQ(Parse(C.CommandLine).UsageError, C.Usage);
    }
}

TEST(JoinParams, EveryArgumentFromTheFirstIndexEachWithTheSeparator) {
    // Laid out like a real command line without options: program, executable, two folders, then
    // the title's words from index 4.
    const std::vector<std::string> Arguments = {"Tovrin.exe", "App.exe", "P\\", "H\\", "A", "B"};
    // The separator follows the last argument as well, so the result ends in a blank, and a caller
    // that wants a clean title has to cut it off.
    EXPECT_EQ(JoinParams(Arguments, " ", 4), "A B ");
    EXPECT_EQ(JoinParams(Arguments, ", ", 5), "B, ");
    EXPECT_EQ(JoinParams(Arguments, " ", 1), "App.exe P\\ H\\ A B ");
    // Six arguments have indexes 0 to 5, so 6 is the first one past the end. Any start at or
    // beyond the size gives an empty string, with no separator.
    EXPECT_EQ(JoinParams(Arguments, " ", 6), "");
    EXPECT_EQ(JoinParams(Arguments, " ", 60), "");
    // With no arguments at all, even the program name is missing, and the start index is again
    // past the end.
    EXPECT_EQ(JoinParams({}, " ", 4), "");
}

} // namespace
