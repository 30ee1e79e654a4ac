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

std::string BesideTests(const std::string& Name) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string self(path, length);
    return self.substr(0, self.find_last_of('\\') + 1) + Name;
}

// Starts Program with CommandLine in Folder, shown as Show, and waits.
DWORD RunProbe(const std::string& Program, std::string CommandLine, const std::string& Folder,
               WORD Show) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = Show;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(Program.c_str(), &CommandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        Folder.c_str(), &startup, &process))
        return 0xDEADBEEF;
    const ProcessHandle owned(process.hProcess);
    const ProcessHandle thread(process.hThread);
    WaitForSingleObject(owned.Get(), 30000);
    DWORD code = 0;
    GetExitCodeProcess(owned.Get(), &code);
    return code;
}

std::string ReadAll(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProbeChild, RecordsHowItWasStartedAndExitsAsTold) {
    const TempFolder temp;
    const std::string probe = BesideTests("probe_child.exe");
    const std::string log = temp.Path() + "probe.log";
    const std::string commandLine =
        "\"" + probe + "\" \"C:\\a home\\\\\" -MV --exit=0xFFFFFFFF --out=\"" + log + "\"";

    EXPECT_EQ(RunProbe(probe, commandLine, temp.Path(), SW_SHOWMINNOACTIVE), 0xFFFFFFFFu);
    std::string folder = temp.Path();
    folder.pop_back();
    EXPECT_EQ(ReadAll(log),
              "[run]\r\ncommand_line=" + commandLine + "\r\nworking_folder=" + folder +
                  "\r\nshow_window=7\r\nstartup_flags=1\r\n" + "exit_code=4294967295\r\n");
}

TEST(ProbeChild, RenamedCopyTakesOneCodeLinePerRunAndLogsBesideItself) {
    const TempFolder temp;
    const std::string patch = temp.Path() + "01Patch1.exe";
    ASSERT_TRUE(CopyFileA(BesideTests("probe_child.exe").c_str(), patch.c_str(), TRUE));
    {
        std::ofstream codes(patch + ".code", std::ios::binary);
        codes << "3\r\n0\r\n";
    }
    EXPECT_EQ(RunProbe(patch, "\"" + patch + "\" C:\\Home\\ -MV", temp.Path(), SW_HIDE), 3u);
    EXPECT_EQ(RunProbe(patch, "\"" + patch + "\" C:\\Home\\ -MV", temp.Path(), SW_SHOWNORMAL), 0u);
    EXPECT_EQ(RunProbe(patch, "\"" + patch + "\"", temp.Path(), SW_SHOWNORMAL), 0u);

    const std::string log = ReadAll(patch + ".log");
    EXPECT_NE(log.find("show_window=0\r\nstartup_flags=1\r\nexit_code=3\r\n"), std::string::npos);
    EXPECT_NE(log.find("show_window=1\r\nstartup_flags=1\r\nexit_code=0\r\n"), std::string::npos);
    std::size_t runs = 0;
    for (std::size_t at = log.find("[run]"); at != std::string::npos;
         at = log.find("[run]", at + 1))
        ++runs;
    EXPECT_EQ(runs, 3u);
}

} // namespace
