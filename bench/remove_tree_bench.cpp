// RemoveTree against the system's own "cmd /c rd /s /q" on identical trees
// of 10,000 files in 1,000 folders, built afresh for every round; the two
// take turns going first. Prints median times and the ratio RemoveTree / rd,
// with and without the start of cmd itself.
//
//   remove_tree_bench [rounds]   (default 3)
#include "BenchTiming.h"
#include "base/KernelHandles.h"
#include "files/TreeRemoval.h"
#include "forms/Application.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 100 folders of 9 subfolders each: 1,000 folders, each with 10 files.
void BuildTree(const std::string& Top) {
    CreateDirectoryA(Top.c_str(), nullptr);
    const std::string Content(200, 'x');
    // CreateDirectoryA makes one level at a time, so a folder must be filled before its
    // subfolders. The handle closes at the end of each pass, so no file is still open when the
    // removals start.
    auto Fill = [&](const std::string& Folder) {
        CreateDirectoryA(Folder.c_str(), nullptr);
        for (int F = 0; F < 10; ++F) {
            const FileHandle File(
                CreateFileA((Folder + "\\file" + std::to_string(F) + ".dat").c_str(), GENERIC_WRITE,
                            0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD Written = 0;
            WriteFile(File.Get(), Content.data(), static_cast<DWORD>(Content.size()), &Written,
                      nullptr);
        }
    };
    // Top ends in a backslash, so names are appended to it directly. It holds no files itself and
    // comes on top of the 1,000 folders.
    for (int D = 0; D < 100; ++D) {
        const std::string Folder = Top + "dir" + std::to_string(D);
        Fill(Folder);
        for (int S = 0; S < 9; ++S)
            Fill(Folder + "\\sub" + std::to_string(S));
    }
}

// Runs one cmd command and returns the seconds from just before the process is created until it
// has ended, so the start of cmd is included. The exit code is not read; main checks that the
// trees are gone instead.
double RunCmd(const std::string& Arguments) {
    char System[MAX_PATH];
    GetSystemDirectoryA(System, MAX_PATH);
    std::string CommandLine = std::string(System) + "\\cmd.exe /c " + Arguments;
    STARTUPINFOA Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Process{};
    const double Start = NowMs();
    if (!CreateProcessA(nullptr, &CommandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &Startup, &Process)) {
        std::printf("cmd did not start: %lu\n", GetLastError());
        std::exit(1);
    }
    const ProcessHandle Owned(Process.hProcess);
    const ProcessHandle Thread(Process.hThread);
    WaitForSingleObject(Owned.Get(), INFINITE);
    return SecondsSince(Start);
}

bool Exists(const std::string& Path) {
    return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int main(int argc, char** argv) {
    const int Rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    // The process id gives two benchmarks running at once separate folders.
    const std::string Base =
        std::string(Temp) + "tovrin-remove-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(Base.c_str(), nullptr);
    Application(); // its window exists before the first timed removal

    std::vector<double> Ours, Rd, CmdStart;
    for (int Round = 0; Round < Rounds; ++Round) {
        const std::string A = Base + "a" + std::to_string(Round) + "\\";
        const std::string B = Base + "b" + std::to_string(Round) + "\\";
        // Both trees are complete before either clock starts, so building them is not timed.
        BuildTree(A);
        BuildTree(B);
        auto RemoveOurs = [&] {
            const double Start = NowMs();
            RemoveTree(A);
            Ours.push_back(SecondsSince(Start));
        };
        auto RemoveRd = [&] {
            // The closing backslash is cut off, so that the quote follows the folder's name and
            // not a backslash.
            Rd.push_back(RunCmd("rd /s /q \"" + B.substr(0, B.size() - 1) + "\""));
        };
        // Taking turns keeps the effects of going first from falling on one side: with 3 rounds,
        // RemoveTree leads in rounds 0 and 2, rd in round 1.
        if (Round % 2 == 0) {
            RemoveOurs();
            RemoveRd();
        } else {
            RemoveRd();
            RemoveOurs();
        }
        // rem does nothing, so this measures the cost of starting and ending cmd alone.
        CmdStart.push_back(RunCmd("rem"));
        if (Exists(A) || Exists(B)) {
            std::printf("a tree was left behind\n");
            return 1;
        }
    }
    // RemoveDirectoryA takes only an empty folder, which Base is once every round has passed the
    // check above.
    RemoveDirectoryA(Base.c_str());

    const double O = Median(Ours), R = Median(Rd), C = Median(CmdStart);
    std::printf("10,000 files in 1,000 folders, median of %d rounds:\n", Rounds);
    std::printf("  RemoveTree %.3f s, cmd /c rd /s /q %.3f s (of which starting cmd %.3f s)\n", O,
                R, C);
    // The cost of cmd is taken from rd's side alone, as RemoveTree runs in this process. With O =
    // 0.6, R = 0.5 and C = 0.1 the ratios are 1.20 and 1.50.
    std::printf("  ratio RemoveTree / rd %.2f; without the start of cmd %.2f\n", O / R,
                O / (R - C));
    return 0;
}
