// StartTovrin.h starting a real process: a copy of probe_child.exe stands in
// for Tovrin.exe in a home folder with blanks and records the command line
// and the folder it was started with.
#include "tovrin/StartTovrin.h"
#include "support/Fixture.h"
#include "text/CommandLine.h"
#include "updater/RunFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixture::TempFolder;

// The value of "Name=" in the probe's log, up to the line end.
std::string LogValue(const std::string& Log, const std::string& Name) {
    const std::size_t At = Log.find("\n" + Name + "=");
    if (At == std::string::npos)
        return "<none>";
    const std::size_t Start = At + Name.size() + 2;
    return Log.substr(Start, Log.find("\r\n", Start) - Start);
}

class StartTovrin : public testing::Test {
  protected:
    void SetUp() override {
        FHome = FTemp.Path() + "Sample App Home\\";
        ASSERT_TRUE(CreateDirectoryA(FHome.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(),
                              (FHome + "Tovrin.exe").c_str(), FALSE));
    }

    tovrin::StartRequest Request(tovrin::Mode RunMode, const std::string& Title) const {
        tovrin::StartRequest Built;
        Built.TovrinExe = FHome + "Tovrin.exe";
        Built.RunMode = RunMode;
        Built.MainExeName = "Sample App.exe";
        Built.PatchDir = FHome + "New Patches";
        Built.HomeDir = FHome.substr(0, FHome.size() - 1); // no closing backslash
        Built.MainWinTitle = Title;
        return Built;
    }

    std::string Log() const { return ReadFile(FHome + "Tovrin.exe.log"); }

    TempFolder FTemp;
    std::string FHome;
};

TEST_F(StartTovrin, TheStartedProgramGetsEveryFieldAsOneArgumentInTheHomeFolder) {
    const struct {
        tovrin::Mode Mode;
        const char* SecondArgument; // after the home folder is put in front
        const char* Title;
    } Cases[] = {
        // UTF-8, as given and as received, on every code page.
        {tovrin::Mode::Restart, "\xC2\xABRESTART\xC2\xBB", "Sample App"},
        {tovrin::Mode::Poked, "\xC2\xABPOKED\xC2\xBB",
         "Sample  App - \xC2\xABJ\xC3\xA9r\xC3\xB4me\xC2\xBB \xE5\xAE\xB6"},
        {tovrin::Mode::Patches, "New Patches\\", "Sample App"},
        {tovrin::Mode::Uninstall, "\xC2\xABUNINSTALL\xC2\xBB", "Sample App"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.SecondArgument);
        DeleteFileA((FHome + "Tovrin.exe.log").c_str());
        const tovrin::StartRequest Built = Request(C.Mode, C.Title);
        const tovrin::StartResult Result = tovrin::StartTovrin(Built);
        ASSERT_TRUE(Result.Started) << Result.Error;
        EXPECT_NE(Result.ProcessId, 0u);
        ASSERT_TRUE(WaitFor([&] { return LogValue(Log(), "exit_code") == "0"; }, 20000)) << Log();

        const std::string Line = LogValue(Log(), "command_line_utf8");
        EXPECT_EQ(Line, tovrin::CommandLine(Built));
        const std::string PatchDir = C.Mode == tovrin::Mode::Patches
                                         ? FHome + C.SecondArgument
                                         : std::string(C.SecondArgument);
        const std::string ExeName =
            C.Mode == tovrin::Mode::Uninstall ? "\xC2\xABUNINSTALL\xC2\xBB" : "Sample App.exe";
        EXPECT_EQ(SplitCommandLine(Line), (std::vector<std::string>{FHome + "Tovrin.exe", ExeName,
                                                                    PatchDir, FHome, C.Title}));
        EXPECT_EQ(LogValue(Log(), "working_folder"), Built.HomeDir);
    }
}

TEST_F(StartTovrin, ARequestThatCannotBeWrittenIsRefused) {
    // A quote cannot be passed; a Windows-1252 byte is no UTF-8.
    for (const char* Title : {"Say \"Hi\"", "J\xE9r\xF4me"}) {
        SCOPED_TRACE(Title);
        const tovrin::StartResult Result =
            tovrin::StartTovrin(Request(tovrin::Mode::Restart, Title));
        EXPECT_FALSE(Result.Started);
        EXPECT_EQ(Result.Error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(Result.ProcessId, 0u);
    }
    EXPECT_EQ(Log(), "<missing>");
}

// Only the file named by its full path runs: a relative name is refused,
// even where the current folder holds a Tovrin.exe.
TEST_F(StartTovrin, ATovrinNotNamedByItsFullPathIsRefused) {
    const fixture::CurrentFolderScope InHome(FHome);
    // The last one is relative to the current drive.
    const std::string Relatives[] = {"Tovrin.exe", ".\\Tovrin.exe", FHome.substr(2) + "Tovrin.exe"};
    for (const std::string& Relative : Relatives) {
        SCOPED_TRACE(Relative);
        tovrin::StartRequest Built = Request(tovrin::Mode::Restart, "Sample App");
        Built.TovrinExe = Relative;
        const tovrin::StartResult Result = tovrin::StartTovrin(Built);
        EXPECT_FALSE(Result.Started);
        EXPECT_EQ(Result.Error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(Log(), "<missing>");
}

TEST_F(StartTovrin, AMissingTovrinIsReportedWithTheSystemsError) {
    tovrin::StartRequest Built = Request(tovrin::Mode::Restart, "Sample App");
    Built.TovrinExe = FHome + "Missing\\Tovrin.exe";
    const tovrin::StartResult Result = tovrin::StartTovrin(Built);
    EXPECT_FALSE(Result.Started);
    EXPECT_EQ(Result.Error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

} // namespace
