// The update run's arguments, from the command line as the calling
// application writes it to what the run does.
#include "updater/UpdateArgs.h"

#include "text/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kUsage = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}";

UpdateArgs Parse(const std::string& CommandLine) {
    return ParseUpdateArgs(SplitCommandLine(CommandLine));
}

TEST(UpdateArgs, EachArgumentInItsPlace) {
    const struct {
        const char* CommandLine;
        const char* MainExeName;
        const char* PatchDir;
        const char* HomeDir;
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
        EXPECT_EQ(Args.UsageError, "");
        EXPECT_EQ(Args.MainExeName, C.MainExeName);
        EXPECT_EQ(Args.PatchDir, C.PatchDir);
        EXPECT_EQ(Args.HomeDir, C.HomeDir);
        EXPECT_EQ(Args.MainWinTitle, C.Title);
        EXPECT_EQ(Args.Mode, C.Mode);
    }
}

TEST(UpdateArgs, ArgumentsThatCannotBeUsedGiveTheUsage) {
    const std::string HomeNotFull =
        "\r\rHomeDir must be a full path, such as C:\\Program Files\\App\\, not \"";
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
        EXPECT_EQ(Parse(C.CommandLine).UsageError, C.Usage);
    }
}

TEST(JoinParams, EveryArgumentFromTheFirstIndexEachWithTheSeparator) {
    const std::vector<std::string> Arguments = {"Tovrin.exe", "App.exe", "P\\", "H\\", "A", "B"};
    EXPECT_EQ(JoinParams(Arguments, " ", 4), "A B ");
    EXPECT_EQ(JoinParams(Arguments, ", ", 5), "B, ");
    EXPECT_EQ(JoinParams(Arguments, " ", 1), "App.exe P\\ H\\ A B ");
    EXPECT_EQ(JoinParams(Arguments, " ", 6), "");
    EXPECT_EQ(JoinParams(Arguments, " ", 60), "");
    EXPECT_EQ(JoinParams({}, " ", 4), "");
}

} // namespace
