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
#include "base/KernelHandles.h"
#include "files/DirectoryList.h"
#include "forms/Application.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

std::size_t CountFiles(const std::string& Folder) {
    std::size_t count = 0;
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA((Folder + "*").c_str(), &found));
    if (!search)
        return 0;
    do
        count += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    while (FindNextFileA(search.Get(), &found));
    return count;
}

// The folder of Files files, written now unless an earlier run left it.
std::string MakeFolder(int Files) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "tovrin-listing-bench-" + std::to_string(Files) + "\\";
    if (CountFiles(folder) == static_cast<std::size_t>(Files))
        return folder;
    CreateDirectoryA(folder.c_str(), nullptr);
    SYSTEMTIME start{};
    start.wYear = 2004;
    start.wMonth = 3;
    start.wDay = 15;
    FILETIME stamp;
    SystemTimeToFileTime(&start, &stamp);
    ULARGE_INTEGER time;
    time.LowPart = stamp.dwLowDateTime;
    time.HighPart = stamp.dwHighDateTime;
    for (int i = 0; i < Files; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "%02dPatch%06d.exe", i % 100, (i * 7919) % 1000003);
        const FileHandle file(CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        time.QuadPart += 2 * 10000000ULL;
        stamp.dwLowDateTime = time.LowPart;
        stamp.dwHighDateTime = time.HighPart;
        SetFileTime(file.Get(), nullptr, nullptr, &stamp);
    }
    return folder;
}

void RemoveFolder(const std::string& Folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    {
        const FindHandle search(FindFirstFileA((Folder + "*").c_str(), &found));
        if (search) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    names.push_back(found.cFileName);
            } while (FindNextFileA(search.Get(), &found));
        }
    }
    for (const std::string& name : names)
        DeleteFileA((Folder + name).c_str());
    RemoveDirectoryA(Folder.c_str());
}

// The baseline: every entry once, its name copied as a listing would.
std::size_t PlainEnumeration(const std::string& Folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA((Folder + "*.*").c_str(), &found));
    if (!search)
        return 0;
    do
        names.push_back(Folder + found.cFileName);
    while (FindNextFileA(search.Get(), &found));
    return names.size();
}

std::size_t Listing(const std::string& Folder, bool KeepAlive) {
    const DirectoryChain chain(ListDirectory(Folder, ldByDate, true, KeepAlive, 0));
    std::size_t count = 0;
    for (const DirectoryRec* entry = chain.get(); entry != nullptr; entry = entry->Next)
        ++count;
    return count;
}

struct Figures {
    double plain, listing, listingQuiet;
};

Figures Measure(const std::string& Folder, int Files, int Rounds) {
    std::vector<double> plain, listing, quiet;
    for (int round = 0; round < Rounds; ++round) {
        auto start = Clock::now();
        const std::size_t plainCount = PlainEnumeration(Folder);
        plain.push_back(Seconds(start));
        start = Clock::now();
        const std::size_t listed = Listing(Folder, true);
        listing.push_back(Seconds(start));
        start = Clock::now();
        Listing(Folder, false);
        quiet.push_back(Seconds(start));
        if (listed != static_cast<std::size_t>(Files) || plainCount < listed) {
            std::printf("wrong count: listed %zu, plain %zu, files %d\n", listed, plainCount,
                        Files);
            std::exit(1);
        }
    }
    return {Median(plain), Median(listing), Median(quiet)};
}

} // namespace

int main(int argc, char** argv) {
    int large = 100000;
    bool clean = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--clean")
            clean = true;
        else
            large = std::atoi(argv[i]);
    }
    const int small = large / 10;
    const int rounds = 5;
    Application(); // its window exists before the first timed listing

    Figures figures[2];
    const int sizes[2] = {small, large};
    for (int i = 0; i < 2; ++i) {
        auto start = Clock::now();
        const std::string folder = MakeFolder(sizes[i]);
        std::printf("%d files ready in %.1f s\n", sizes[i], Seconds(start));
        PlainEnumeration(folder); // warm the system's view of the folder
        figures[i] = Measure(folder, sizes[i], rounds);
        if (clean)
            RemoveFolder(folder);
        std::printf("%7d files: FindFirstFile loop %.4f s, ListDirectory by date %.4f s "
                    "(without message processing %.4f s): ratio %.2f (%.2f)\n",
                    sizes[i], figures[i].plain, figures[i].listing, figures[i].listingQuiet,
                    figures[i].listing / figures[i].plain,
                    figures[i].listingQuiet / figures[i].plain);
    }
    const double nLogN =
        (double(large) * std::log(double(large))) / (double(small) * std::log(double(small)));
    std::printf("growth %d -> %d files: listing x%.2f, plain loop x%.2f, n log n x%.2f, "
                "n x%.2f\n",
                small, large, figures[1].listing / figures[0].listing,
                figures[1].plain / figures[0].plain, nLogN, double(large) / small);
    return 0;
}
