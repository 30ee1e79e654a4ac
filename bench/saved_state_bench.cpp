// Keeping and putting back a home folder's state against a plain CopyFileA
// loop over the same files, in the same run: a home folder of 2,000 files
// in 20 folders, 200 MB in all, sizes from a few kB to a few hundred. Each
// round copies with the loop, saves, changes a tenth of the files as a run
// would, and puts the home folder back; then moves the loop's copies back
// over the home folder's files with a MoveFileExA loop, the least a putting
// back by renames costs (it frees the replaced files' space, as the restore
// does and the copy loop does not). The two of each pair take turns going
// first. Prints median times and the ratios save / loop and restore / loop
// (target: at most 1.2 each), restore / move loop, and the removal of the
// saved state after a run that ended well, for information.
//
//   saved_state_bench [rounds] [files] [megabytes] [folder]   (default 3, 2000, 200)
//
// With a folder on another drive (such as Z:\dev\shm\ under Wine, another
// Linux file system), the home folder is made there with its sibling's name
// taken by a file: the state is kept in local application data on C: and
// comes back by copies, and the loop copies to C: as well.
#include "BenchTiming.h"
#include "base/KernelHandles.h"
#include "wayback/SavedState.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 20;

std::string FileName(int Index) {
    return "dir" + std::to_string(Index % kFolders) + "\\file" + std::to_string(Index) + ".dat";
}

bool Write(const std::string& Path, std::size_t Size, char Fill) {
    const FileHandle File(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File)
        return false;
    const std::string Piece(1 << 20, Fill);
    while (Size > 0) {
        const DWORD Part = static_cast<DWORD>(Size < Piece.size() ? Size : Piece.size());
        DWORD Written = 0;
        if (!WriteFile(File.Get(), Piece.data(), Part, &Written, nullptr) || Written != Part)
            return false;
        Size -= Part;
    }
    return true;
}

// Sizes that vary from a tenth to twice the mean, deterministically.
std::size_t SizeOf(int Index, std::size_t Mean) {
    return Mean / 10 + Mean * static_cast<std::size_t>((Index * 7919) % 19) / 10;
}

bool BuildHome(const std::string& Home, int Files, std::size_t Mean) {
    CreateDirectoryA(Home.c_str(), nullptr);
    for (int Folder = 0; Folder < kFolders; ++Folder)
        CreateDirectoryA((Home + "dir" + std::to_string(Folder)).c_str(), nullptr);
    for (int Index = 0; Index < Files; ++Index)
        if (!Write(Home + FileName(Index), SizeOf(Index, Mean), 'a'))
            return false;
    return true;
}

double CopyLoop(const std::string& Home, const std::string& Copy, int Files) {
    const double Start = NowMs();
    CreateDirectoryA(Copy.c_str(), nullptr);
    for (int Folder = 0; Folder < kFolders; ++Folder)
        CreateDirectoryA((Copy + "dir" + std::to_string(Folder)).c_str(), nullptr);
    for (int Index = 0; Index < Files; ++Index)
        if (!CopyFileA((Home + FileName(Index)).c_str(), (Copy + FileName(Index)).c_str(), FALSE)) {
            std::printf("CopyFileA failed: %lu\n", GetLastError());
            std::exit(1);
        }
    return SecondsSince(Start);
}

// The least any putting back costs: each file of Copy moved over its
// original in Home (copied and then deleted, from another drive).
double MoveLoop(const std::string& Copy, const std::string& Home, int Files) {
    const double Start = NowMs();
    for (int Index = 0; Index < Files; ++Index)
        if (!MoveFileExA((Copy + FileName(Index)).c_str(), (Home + FileName(Index)).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH |
                             MOVEFILE_COPY_ALLOWED)) {
            std::printf("MoveFileExA failed: %lu\n", GetLastError());
            std::exit(1);
        }
    return SecondsSince(Start);
}

void RemoveCopy(const std::string& Copy, int Files) {
    for (int Index = 0; Index < Files; ++Index)
        DeleteFileA((Copy + FileName(Index)).c_str());
    for (int Folder = 0; Folder < kFolders; ++Folder)
        RemoveDirectoryA((Copy + "dir" + std::to_string(Folder)).c_str());
    RemoveDirectoryA(Copy.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int Rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int Files = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::size_t Megabytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 200;
    const std::size_t Mean = (Megabytes << 20) / static_cast<std::size_t>(Files);
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const std::string Name = "tovrin-saved-bench-" + std::to_string(GetCurrentProcessId());
    const bool OtherDrive = argc > 4;
    const std::string Base = (OtherDrive ? std::string(argv[4]) : std::string(Temp)) + Name + "\\";
    const std::string Home = Base + "Sample\\";
    const std::string Copy = std::string(Temp) + Name + "-plain\\";
    CreateDirectoryA(Base.c_str(), nullptr);
    // The sibling's name taken: the state goes to local application data.
    const std::string Taken = Base + "Sample" + kSavedSiblingSuffix;
    if (OtherDrive && !Write(Taken, 1, 'x')) {
        std::printf("%s could not be written: %lu\n", Taken.c_str(), GetLastError());
        return 1;
    }
    if (!BuildHome(Home, Files, Mean)) {
        std::printf("the home folder could not be built: %lu\n", GetLastError());
        return 1;
    }
    std::uint64_t Total = 0;
    for (int Index = 0; Index < Files; ++Index)
        Total += SizeOf(Index, Mean);

    int Pumps = 0;
    SaveOptions Options;
    Options.Pump = [&] { ++Pumps; };
    std::vector<double> Plain, Moves, Saves, Restores, Discards;
    for (int Round = 0; Round < Rounds; ++Round) {
        SavedState State;
        auto Save = [&] {
            const double Start = NowMs();
            const SaveOutcome Saved = SaveHomeFolder(Home, Options);
            Saves.push_back(SecondsSince(Start));
            if (!Saved.Saved) {
                std::printf("save failed: %s\n", Saved.Problem.c_str());
                std::exit(1);
            }
            State = Saved.State;
        };
        if (Round % 2 == 0) {
            Plain.push_back(CopyLoop(Home, Copy, Files));
            Save();
        } else {
            Save();
            Plain.push_back(CopyLoop(Home, Copy, Files));
        }
        // A tenth of the files rewritten, as a run's patches would.
        for (int Index = 0; Index < Files; Index += 10)
            Write(Home + FileName(Index), SizeOf(Index, Mean), 'b');
        auto Restore = [&] {
            const double Start = NowMs();
            RestoreOptions Putting;
            Putting.Pump = Options.Pump;
            const RestoreOutcome Restored = RestoreHomeFolder(State, Putting);
            Restores.push_back(SecondsSince(Start));
            if (!Restored.Restored) {
                std::printf("restore failed: %s\n",
                            Restored.Problems.empty() ? "" : Restored.Problems[0].c_str());
                std::exit(1);
            }
        };
        if (Round % 2 == 0) {
            Restore();
            Moves.push_back(MoveLoop(Copy, Home, Files));
        } else {
            Moves.push_back(MoveLoop(Copy, Home, Files));
            Restore();
        }
        // A run that ended well: the saved state goes.
        const SaveOutcome Again = SaveHomeFolder(Home, Options);
        const double DiscardStart = NowMs();
        DiscardSavedState(Again.State);
        Discards.push_back(SecondsSince(DiscardStart));
        // Last: the freeing of its blocks is work for the disk after the
        // call returns, which would fall on the next timed step.
        RemoveCopy(Copy, Files);
    }

    const double P = Median(Plain), M = Median(Moves), S = Median(Saves), R = Median(Restores);
    std::printf("%d files in %d folders, %.0f MB, %s, median of %d rounds:\n", Files, kFolders,
                static_cast<double>(Total) / (1 << 20),
                OtherDrive ? "kept on another drive" : "kept beside the home folder", Rounds);
    std::printf("  CopyFileA loop %.3f s, save %.3f s, restore %.3f s, removal after a good run "
                "%.3f s\n",
                P, S, R, Median(Discards));
    std::printf("  ratio save / loop %.2f, restore / loop %.2f (target: at most 1.2 each)\n", S / P,
                R / P);
    std::printf("  MoveFileExA loop putting the loop's copies back %.3f s; restore / that %.2f\n",
                M, R / M);
    std::printf("  pump called %d times\n", Pumps);

    for (int Index = 0; Index < Files; ++Index)
        DeleteFileA((Home + FileName(Index)).c_str());
    for (int Folder = 0; Folder < kFolders; ++Folder)
        RemoveDirectoryA((Home + "dir" + std::to_string(Folder)).c_str());
    RemoveDirectoryA(Home.c_str());
    DeleteFileA(Taken.c_str());
    RemoveDirectoryA(Base.c_str());
    return 0;
}
