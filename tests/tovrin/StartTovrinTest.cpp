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
    const std::size_t at = Log.find("\n" + Name + "=");
    if (at == std::string::npos)
        return "<none>";
    const std::size_t start = at + Name.size() + 2;
    return Log.substr(start, Log.find("\r\n", start) - start);
}

class StartTovrin : public testing::Test {
  protected:
    void SetUp() override {
        home_ = temp_.Path() + "Sample App Home\\";
        ASSERT_TRUE(CreateDirectoryA(home_.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(),
                              (home_ + "Tovrin.exe").c_str(), FALSE));
    }

    tovrin::StartRequest Request(tovrin::Mode RunMode, const std::string& Title) const {
        tovrin::StartRequest request;
        request.TovrinExe = home_ + "Tovrin.exe";
        request.RunMode = RunMode;
        request.MainExeName = "Sample App.exe";
        request.PatchDir = home_ + "New Patches";
        request.HomeDir = home_.substr(0, home_.size() - 1); // no closing backslash
        request.MainWinTitle = Title;
        return request;
    }

    std::string Log() const { return ReadFile(home_ + "Tovrin.exe.log"); }

    TempFolder temp_;
    std::string home_;
};

TEST_F(StartTovrin, TheStartedProgramGetsEveryFieldAsOneArgumentInTheHomeFolder) {
    const struct {
        tovrin::Mode mode;
        const char* secondArgument; // after the home folder is put in front
        const char* title;
    } cases[] = {
        {tovrin::Mode::Restart, "\xABRESTART\xBB", "Sample App"},
        {tovrin::Mode::Poked, "\xABPOKED\xBB", "Sample  App - \xABJ\xE9r\xF4me\xBB"},
        {tovrin::Mode::Patches, "New Patches\\", "Sample App"},
        {tovrin::Mode::Uninstall, "\xABUNINSTALL\xBB", "Sample App"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondArgument);
        DeleteFileA((home_ + "Tovrin.exe.log").c_str());
        const tovrin::StartRequest request = Request(c.mode, c.title);
        const tovrin::StartResult result = tovrin::StartTovrin(request);
        ASSERT_TRUE(result.Started) << result.Error;
        EXPECT_NE(result.ProcessId, 0u);
        ASSERT_TRUE(WaitFor([&] { return LogValue(Log(), "exit_code") == "0"; }, 20000)) << Log();

        const std::string line = LogValue(Log(), "command_line");
        EXPECT_EQ(line, tovrin::CommandLine(request));
        const std::string patchDir = c.mode == tovrin::Mode::Patches
                                         ? home_ + c.secondArgument
                                         : std::string(c.secondArgument);
        const std::string exeName =
            c.mode == tovrin::Mode::Uninstall ? "\xABUNINSTALL\xBB" : "Sample App.exe";
        EXPECT_EQ(SplitCommandLine(line), (std::vector<std::string>{home_ + "Tovrin.exe", exeName,
                                                                    patchDir, home_, c.title}));
        EXPECT_EQ(LogValue(Log(), "working_folder"), request.HomeDir);
    }
}

TEST_F(StartTovrin, ARequestThatCannotBeWrittenIsRefused) {
    const tovrin::StartResult result =
        tovrin::StartTovrin(Request(tovrin::Mode::Restart, "Say \"Hi\""));
    EXPECT_FALSE(result.Started);
    EXPECT_EQ(result.Error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(result.ProcessId, 0u);
}

TEST_F(StartTovrin, AMissingTovrinIsReportedWithTheSystemsError) {
    tovrin::StartRequest request = Request(tovrin::Mode::Restart, "Sample App");
    request.TovrinExe = home_ + "Missing\\Tovrin.exe";
    const tovrin::StartResult result = tovrin::StartTovrin(request);
    EXPECT_FALSE(result.Started);
    EXPECT_EQ(result.Error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

} // namespace
