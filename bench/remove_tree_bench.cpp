// RemoveTree against the system's own "cmd /c rd /s /q" on identical trees
// of 10,000 files in 1,000 folders, built afresh for every round; the two
// take turns going first. Prints median times and the ratio RemoveTree / rd,
// with and without the start of cmd itself.
//
//   remove_tree_bench [rounds]   (default 3)
#include "base/KernelHandles.h"
#include "files/TreeRemoval.h"
#include "forms/Application.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// 100 folders of 9 subfolders each: 1,000 folders, each with 10 files.
void BuildTree(const std::string& Top) {
    CreateDirectoryA(Top.c_str(), nullptr);
    const std::string content(200, 'x');
    auto fill = [&](const std::string& Folder) {
        CreateDirectoryA(Folder.c_str(), nullptr);
        for (int f = 0; f < 10; ++f) {
            const FileHandle file(
                CreateFileA((Folder + "\\file" + std::to_string(f) + ".dat").c_str(), GENERIC_WRITE,
                            0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written,
                      nullptr);
        }
    };
    for (int d = 0; d < 100; ++d) {
        const std::string folder = Top + "dir" + std::to_string(d);
        fill(folder);
        for (int s = 0; s < 9; ++s)
            fill(folder + "\\sub" + std::to_string(s));
    }
}

double RunCmd(const std::string& Arguments) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    std::string commandLine = std::string(system) + "\\cmd.exe /c " + Arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
        std::printf("cmd did not start: %lu\n", GetLastError());
        std::exit(1);
    }
    const ProcessHandle owned(process.hProcess);
    const ProcessHandle thread(process.hThread);
    WaitForSingleObject(owned.Get(), INFINITE);
    return Seconds(start);
}

bool Exists(const std::string& Path) {
    return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string base =
        std::string(temp) + "tovrin-remove-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(base.c_str(), nullptr);
    Application(); // its window exists before the first timed removal

    std::vector<double> ours, rd, cmdStart;
    for (int round = 0; round < rounds; ++round) {
        const std::string a = base + "a" + std::to_string(round) + "\\";
        const std::string b = base + "b" + std::to_string(round) + "\\";
        BuildTree(a);
        BuildTree(b);
        auto removeOurs = [&] {
            const auto start = Clock::now();
            RemoveTree(a);
            ours.push_back(Seconds(start));
        };
        auto removeRd = [&] {
            rd.push_back(RunCmd("rd /s /q \"" + b.substr(0, b.size() - 1) + "\""));
        };
        if (round % 2 == 0) {
            removeOurs();
            removeRd();
        } else {
            removeRd();
            removeOurs();
        }
        cmdStart.push_back(RunCmd("rem"));
        if (Exists(a) || Exists(b)) {
            std::printf("a tree was left behind\n");
            return 1;
        }
    }
    RemoveDirectoryA(base.c_str());

    const double o = Median(ours), r = Median(rd), c = Median(cmdStart);
    std::printf("10,000 files in 1,000 folders, median of %d rounds:\n", rounds);
    std::printf("  RemoveTree %.3f s, cmd /c rd /s /q %.3f s (of which starting cmd %.3f s)\n", o,
                r, c);
    std::printf("  ratio RemoveTree / rd %.2f; without the start of cmd %.2f\n", o / r,
                o / (r - c));
    return 0;
}
