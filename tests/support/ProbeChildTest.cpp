// The stand-in child program keeps its word: what later tests read from its
// log and exit code is what it was given.
#include "base/KernelHandles.h"
#include "support/Fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using fixture::TempFolder;

// The name is put behind the test program's own path, cut after its last backslash, so
// probe_child.exe has to lie in the same folder as the tests.
std::string BesideTests(const std::string& Name) {
    char Path[MAX_PATH];
    const DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
    const std::string Self(Path, Length);
    return Self.substr(0, Self.find_last_of('\\') + 1) + Name;
}

// Starts Program with CommandLine in Folder, shown as Show, and waits.
DWORD RunProbe(const std::string& Program, std::string CommandLine, const std::string& Folder,
               WORD Show) {
    STARTUPINFOA Startup{};
    Startup.cb = sizeof(Startup);
    // Without this flag wShowWindow is ignored. The child logs it as startup_flags=1.
    Startup.dwFlags = STARTF_USESHOWWINDOW;
    Startup.wShowWindow = Show;
    PROCESS_INFORMATION Process{};
    // The call wants a command line it may write to, which is why CommandLine is taken by value.
    if (!CreateProcessA(Program.c_str(), &CommandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        Folder.c_str(), &Startup, &Process))
        return 0xDEADBEEF;
    const ProcessHandle Owned(Process.hProcess);
    const ProcessHandle Thread(Process.hThread);
    // The result is not looked at: a child still running after 30 seconds gives 259
    // (STILL_ACTIVE), a code neither test expects.
    WaitForSingleObject(Owned.Get(), 30000);
    DWORD Code = 0;
    GetExitCodeProcess(Owned.Get(), &Code);
    return Code;
}

std::string ReadAll(const std::string& File) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

TEST(ProbeChild, RecordsHowItWasStartedAndExitsAsTold) {
    const TempFolder Temp;
    const std::string Probe = BesideTests("probe_child.exe");
    const std::string Log = Temp.Path() + "probe.log";
    // The second argument ends in two backslashes before its quote, which the child's runtime
    // reads as one backslash and the closing quote. The log must show the line as it was sent, not
    // as it was parsed.
    const std::string CommandLine =
        "\"" + Probe + "\" \"C:\\a home\\\\\" -MV --exit=0xFFFFFFFF --out=\"" + Log + "\"";

    EXPECT_EQ(RunProbe(Probe, CommandLine, Temp.Path(), SW_SHOWMINNOACTIVE), 0xFFFFFFFFu);
    // Temp.Path() ends in a separator, while the child's current folder is reported without one.
    std::string Folder = Temp.Path();
    Folder.pop_back();
    EXPECT_EQ(ReadAll(Log),
              "[run]\r\ncommand_line=" + CommandLine + "\r\ncommand_line_utf8=" + CommandLine +
                  "\r\nworking_folder=" + Folder + "\r\nshow_window=7\r\nstartup_flags=1\r\n" +
                  "exit_code=4294967295\r\nmarker=probe-marker:original\r\n");
}

TEST(ProbeChild, RenamedCopyTakesOneCodeLinePerRunAndLogsBesideItself) {
    const TempFolder Temp;
    const std::string Patch = Temp.Path() + "01Patch1.exe";
    ASSERT_TRUE(CopyFileA(BesideTests("probe_child.exe").c_str(), Patch.c_str(), TRUE));
    {
        std::ofstream Codes(Patch + ".code", std::ios::binary);
        Codes << "3\r\n0\r\n";
    }
    // The first run takes 3 and writes back only the 0. A last line is left in place, so the
    // second and the third run both read 0.
    EXPECT_EQ(RunProbe(Patch, "\"" + Patch + "\" C:\\Home\\ -MV", Temp.Path(), SW_HIDE), 3u);
    EXPECT_EQ(RunProbe(Patch, "\"" + Patch + "\" C:\\Home\\ -MV", Temp.Path(), SW_SHOWNORMAL), 0u);
    EXPECT_EQ(RunProbe(Patch, "\"" + Patch + "\"", Temp.Path(), SW_SHOWNORMAL), 0u);

    const std::string Log = ReadAll(Patch + ".log");
    EXPECT_NE(Log.find("show_window=0\r\nstartup_flags=1\r\nexit_code=3\r\n"), std::string::npos);
    EXPECT_NE(Log.find("show_window=1\r\nstartup_flags=1\r\nexit_code=0\r\n"), std::string::npos);
    // Three blocks show that each run appended to the log instead of replacing it.
    std::size_t Runs = 0;
    for (std::size_t At = Log.find("[run]"); At != std::string::npos;
         At = Log.find("[run]", At + 1))
        ++Runs;
    EXPECT_EQ(Runs, 3u);
}

} // namespace
