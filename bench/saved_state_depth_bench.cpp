// Keeping and putting back a home folder whose entries lie in one chain of
// nested folders, against one whose entries lie side by side, each against
// a plain loop that makes the same tree by full paths (CreateDirectoryW and
// CopyFileW), in the same run. For each count of entries: a chain of that
// many folders with one small file at its bottom, and a folder of that many
// small files. Prints the times and the ratios chain / flat of the save and
// of the restore, and of each against the plain loop over the same tree:
// a save or restore whose cost grows with the depth more than the system's
// own does for the same folders shows in the last ratios.
//
//   saved_state_depth_bench [entries...]   (default 2000)
#include "BenchTiming.h"
#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "files/TreeRemoval.h"
#include "wayback/SavedState.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Write(const std::string& Path, const std::string& Content) {
    const FileHandle File(CreateFileW(Wide(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD Written = 0;
    return File &&
           WriteFile(File.Get(), Content.data(), static_cast<DWORD>(Content.size()), &Written,
                     nullptr) &&
           Written == Content.size();
}

[[noreturn]] void Fail(const std::string& What) {
    std::printf("%s: error %lu\n", What.c_str(), GetLastError());
    std::exit(1);
}

// The relative folders of a chain of Depth, outermost first: "d\", "d\d\", ...
std::vector<std::string> ChainFolders(int Depth) {
    std::vector<std::string> Folders;
    std::string Rel;
    for (int Level = 0; Level < Depth; ++Level) {
        Rel += "d\\";
        Folders.push_back(Rel);
    }
    return Folders;
}

const std::string kSmall(1024, 's');

// Makes the tree under Root; a chain when Chain, otherwise Entries files.
void MakeTree(const std::string& Root, int Entries, bool Chain) {
    if (!CreateDirectoryW(Wide(Root).c_str(), nullptr))
        Fail("make " + Root);
    if (!Chain) {
        for (int Index = 0; Index < Entries; ++Index)
            if (!Write(Root + "f" + std::to_string(Index) + ".dat", kSmall))
                Fail("write a file of " + Root);
        return;
    }
    const std::vector<std::string> Folders = ChainFolders(Entries);
    for (const std::string& Rel : Folders)
        if (!CreateDirectoryW(Wide(Root + Rel).c_str(), nullptr))
            Fail("make a folder of the chain in " + Root);
    if (!Write(Root + Folders.back() + "f.dat", kSmall))
        Fail("write the chain's file");
}

// The plain loop: the same tree made again under Copy by full paths, each
// file copied from Home.
double CopyLoop(const std::string& Home, const std::string& Copy, int Entries, bool Chain) {
    const double Start = NowMs();
    if (!CreateDirectoryW(Wide(Copy).c_str(), nullptr))
        Fail("make " + Copy);
    if (Chain) {
        const std::vector<std::string> Folders = ChainFolders(Entries);
        for (const std::string& Rel : Folders)
            if (!CreateDirectoryW(Wide(Copy + Rel).c_str(), nullptr))
                Fail("make a folder of the copy's chain");
        const std::string File = Folders.back() + "f.dat";
        if (!CopyFileW(Wide(Home + File).c_str(), Wide(Copy + File).c_str(), FALSE))
            Fail("copy the chain's file");
    } else {
        for (int Index = 0; Index < Entries; ++Index) {
            const std::string File = "f" + std::to_string(Index) + ".dat";
            if (!CopyFileW(Wide(Home + File).c_str(), Wide(Copy + File).c_str(), FALSE))
                Fail("copy " + File);
        }
    }
    return SecondsSince(Start);
}

struct Figures {
    double Loop = 0;
    double Save = 0;
    double Restore = 0;
};

Figures Measure(const std::string& Base, int Entries, bool Chain) {
    const std::string Home = Base + "Sample\\";
    const std::string Copy = Base + "plain\\";
    CreateDirectoryW(Wide(Base).c_str(), nullptr);
    MakeTree(Home, Entries, Chain);
    Figures Result;
    Result.Loop = CopyLoop(Home, Copy, Entries, Chain);

    SaveOptions Options;
    double Start = NowMs();
    const SaveOutcome Saved = SaveHomeFolder(Home, Options);
    Result.Save = SecondsSince(Start);
    if (!Saved.Saved) {
        std::printf("save failed: %s\n", Saved.Problem.c_str());
        std::exit(1);
    }
    Start = NowMs();
    const RestoreOutcome Restored = RestoreHomeFolder(Saved.State, RestoreOptions());
    Result.Restore = SecondsSince(Start);
    if (!Restored.Restored) {
        std::printf("restore failed: %s\n",
                    Restored.Problems.empty() ? "" : Restored.Problems[0].c_str());
        std::exit(1);
    }
    DiscardSavedState(Saved.State);
    RemoveTree(Base);
    return Result;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> Counts;
    for (int Index = 1; Index < argc; ++Index)
        Counts.push_back(std::atoi(argv[Index]));
    if (Counts.empty())
        Counts.push_back(2000);
    wchar_t Temp[MAX_PATH];
    GetTempPathW(MAX_PATH, Temp);
    const std::string Name =
        Utf8(Temp) + "tovrin-depth-bench-" + std::to_string(GetCurrentProcessId());
    std::printf("entries  shape  plain loop      save   restore  save/loop  restore/loop\n");
    for (int Entries : Counts) {
        const Figures Flat = Measure(Name + "-flat\\", Entries, false);
        const Figures Chain = Measure(Name + "-chain\\", Entries, true);
        for (const auto& [Shape, Of] : {std::pair<const char*, const Figures&>{"flat", Flat},
                                        std::pair<const char*, const Figures&>{"chain", Chain}})
            std::printf("%7d  %-5s  %8.2f s  %6.2f s  %6.2f s  %9.2f  %12.2f\n", Entries, Shape,
                        Of.Loop, Of.Save, Of.Restore, Of.Save / Of.Loop, Of.Restore / Of.Loop);
        std::printf("%7d  chain / flat: save %.2f, restore %.2f, plain loop %.2f (target: "
                    "save and restore at most 2)\n",
                    Entries, Chain.Save / Flat.Save, Chain.Restore / Flat.Restore,
                    Chain.Loop / Flat.Loop);
        std::fflush(stdout);
    }
    return 0;
}
