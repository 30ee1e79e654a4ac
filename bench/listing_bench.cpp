// ListDirectory by date against a plain FindFirstFile/FindNextFile loop over
// the same folder, in the same run: a folder of files written in date order
// (their stamps two seconds apart, so the system's order is not the date
// order). Prints median times, the ratio listing / plain loop, and the
// growth from 10,000 to 100,000 files next to n log n.
//
//   listing_bench [files] [--clean]   (default 100000; the growth run also uses a tenth)
//
// The folders stay in the temporary folder for later runs: Wine looks every
// new name up in the whole folder, so writing 100,000 files takes it the
// better part of an hour. --clean removes them at the end.
#include "BenchTiming.h"
#include "base/KernelHandles.h"
#include "files/DirectoryList.h"
#include "forms/Application.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::size_t CountFiles(const std::string& Folder) {
    std::size_t Count = 0;
    WIN32_FIND_DATAA Found;
    const FindHandle Search(FindFirstFileA((Folder + "*").c_str(), &Found));
    if (!Search)
        return 0;
    do
        Count += (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    while (FindNextFileA(Search.Get(), &Found));
    return Count;
}

// The folder of Files files, written now unless an earlier run left it.
std::string MakeFolder(int Files) {
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const std::string Folder =
        std::string(Temp) + "tovrin-listing-bench-" + std::to_string(Files) + "\\";
    if (CountFiles(Folder) == static_cast<std::size_t>(Files))
        return Folder;
    CreateDirectoryA(Folder.c_str(), nullptr);
    SYSTEMTIME Start{};
    Start.wYear = 2004;
    Start.wMonth = 3;
    Start.wDay = 15;
    FILETIME Stamp;
    SystemTimeToFileTime(&Start, &Stamp);
    ULARGE_INTEGER Time;
    Time.LowPart = Stamp.dwLowDateTime;
    Time.HighPart = Stamp.dwHighDateTime;
    for (int I = 0; I < Files; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "%02dPatch%06d.exe", I % 100, (I * 7919) % 1000003);
        const FileHandle File(CreateFileA((Folder + Name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        Time.QuadPart += 2 * 10000000ULL;
        Stamp.dwLowDateTime = Time.LowPart;
        Stamp.dwHighDateTime = Time.HighPart;
        SetFileTime(File.Get(), nullptr, nullptr, &Stamp);
    }
    return Folder;
}

void RemoveFolder(const std::string& Folder) {
    std::vector<std::string> Names;
    WIN32_FIND_DATAA Found;
    {
        const FindHandle Search(FindFirstFileA((Folder + "*").c_str(), &Found));
        if (Search) {
            do {
                if ((Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    Names.push_back(Found.cFileName);
            } while (FindNextFileA(Search.Get(), &Found));
        }
    }
    for (const std::string& Name : Names)
        DeleteFileA((Folder + Name).c_str());
    RemoveDirectoryA(Folder.c_str());
}

// The baseline: every entry once, its name copied as a listing would.
std::size_t PlainEnumeration(const std::string& Folder) {
    std::vector<std::string> Names;
    WIN32_FIND_DATAA Found;
    const FindHandle Search(FindFirstFileA((Folder + "*.*").c_str(), &Found));
    if (!Search)
        return 0;
    do
        Names.push_back(Folder + Found.cFileName);
    while (FindNextFileA(Search.Get(), &Found));
    return Names.size();
}

std::size_t Listing(const std::string& Folder, bool KeepAlive) {
    ListingRequest Request;
    Request.Path = Folder;
    Request.Options = ldByDate;
    Request.IncludePath = true;
    if (KeepAlive)
        Request.Pump = [] { Application().ProcessMessages(); };
    return ListDirectory(Request).size();
}

struct Figures {
    double Plain, Listing, ListingQuiet;
};

Figures Measure(const std::string& Folder, int Files, int Rounds) {
    std::vector<double> Plain, ListingTimes, Quiet;
    for (int Round = 0; Round < Rounds; ++Round) {
        double Start = NowMs();
        const std::size_t PlainCount = PlainEnumeration(Folder);
        Plain.push_back(SecondsSince(Start));
        Start = NowMs();
        const std::size_t Listed = Listing(Folder, true);
        ListingTimes.push_back(SecondsSince(Start));
        Start = NowMs();
        Listing(Folder, false);
        Quiet.push_back(SecondsSince(Start));
        if (Listed != static_cast<std::size_t>(Files) || PlainCount < Listed) {
            std::printf("wrong count: listed %zu, plain %zu, files %d\n", Listed, PlainCount,
                        Files);
            std::exit(1);
        }
    }
    return {Median(Plain), Median(ListingTimes), Median(Quiet)};
}

} // namespace

int main(int argc, char** argv) {
    int Large = 100000;
    bool Clean = false;
    for (int I = 1; I < argc; ++I) {
        if (std::string(argv[I]) == "--clean")
            Clean = true;
        else
            Large = std::atoi(argv[I]);
    }
    const int Small = Large / 10;
    const int Rounds = 5;
    Application(); // its window exists before the first timed listing

    Figures Figures[2];
    const int Sizes[2] = {Small, Large};
    for (int I = 0; I < 2; ++I) {
        double Start = NowMs();
        const std::string Folder = MakeFolder(Sizes[I]);
        std::printf("%d files ready in %.1f s\n", Sizes[I], SecondsSince(Start));
        PlainEnumeration(Folder); // warm the system's view of the folder
        Figures[I] = Measure(Folder, Sizes[I], Rounds);
        if (Clean)
            RemoveFolder(Folder);
        std::printf("%7d files: FindFirstFile loop %.4f s, ListDirectory by date %.4f s "
                    "(without message processing %.4f s): ratio %.2f (%.2f)\n",
                    Sizes[I], Figures[I].Plain, Figures[I].Listing, Figures[I].ListingQuiet,
                    Figures[I].Listing / Figures[I].Plain,
                    Figures[I].ListingQuiet / Figures[I].Plain);
    }
    const double NLogN =
        (double(Large) * std::log(double(Large))) / (double(Small) * std::log(double(Small)));
    std::printf("growth %d -> %d files: listing x%.2f, plain loop x%.2f, n log n x%.2f, "
                "n x%.2f\n",
                Small, Large, Figures[1].Listing / Figures[0].Listing,
                Figures[1].Plain / Figures[0].Plain, NLogN, double(Large) / Small);
    return 0;
}
