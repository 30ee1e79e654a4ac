#include "files/DirectoryList.h"

#include "base/KernelHandles.h"
#include "files/FileStamp.h"
#include "forms/Application.h"
#include "forms/Screen.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kSpecialAttr =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

bool Has(int Options, int Bit) {
    return (Options & Bit) > 0;
}

// Entries whose hidden, system or folder bit the mask lacks are not listed.
bool Admitted(const WIN32_FIND_DATAA& Found, std::uint32_t Mask) {
    return (Found.dwFileAttributes & kSpecialAttr & ~Mask) == 0;
}

bool IsDotEntry(const char* Name) {
    return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

// The search path's folder part, up to its last "\" or ":".
std::string FolderPart(const std::string& Path) {
    const std::size_t end = Path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : Path.substr(0, end + 1);
}

// Searches Path with the mask; the entries found, in the system's order.
std::vector<ListingEntry> Search(const std::string& Path, std::uint32_t Mask, bool DirsOnly,
                                 const std::string& Prefix, bool KeepAlive) {
    std::vector<ListingEntry> entries;
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(Path.c_str(), &found));
    bool more = static_cast<bool>(search);
    while (more && !Admitted(found, Mask))
        more = FindNextFileA(search.Get(), &found) != FALSE;
    if (!more)
        return entries;

    const CursorScope hourGlass(crHourGlass);
    // Every 10 ms rather than per entry: looking at an empty queue costs more
    // than reading an entry (about 26 us under Wine), and a hundred passes a
    // second keep the windows just as responsive.
    const DWORD kPumpEveryMs = 10;
    DWORD pumpedAt = GetTickCount() - kPumpEveryMs;
    while (more) {
        if (KeepAlive && GetTickCount() - pumpedAt >= kPumpEveryMs) {
            Application().ProcessMessages();
            pumpedAt = GetTickCount();
        }
        const bool isDir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!(isDir && IsDotEntry(found.cFileName)) && !(DirsOnly && !isDir)) {
            ListingEntry entry;
            entry.Name = Prefix + found.cFileName;
            entry.Size = found.nFileSizeLow;
            // A stamp outside the MS-DOS range reads as no date.
            if (!PackedLocalTime(found.ftLastWriteTime, entry.Time))
                entry.Time = 0;
            entry.Attr = found.dwFileAttributes;
            entries.push_back(std::move(entry));
        }
        do
            more = FindNextFileA(search.Get(), &found) != FALSE;
        while (more && !Admitted(found, Mask));
    }
    return entries;
}

} // namespace

DirectoryRec* ListDirectory(const std::string& Path, int Options, bool IncludePath, bool KeepAlive,
                            std::uint32_t Attr) {
    const std::uint32_t mask =
        Has(Options, ldDirsFirst) || Has(Options, ldDirsOnly) ? kDirectoryAttr : Attr;
    const std::string searchPath = !Path.empty() && Path.back() == '\\' ? Path + "*.*" : Path;
    const std::string prefix = IncludePath ? FolderPart(searchPath) : std::string();

    std::vector<ListingEntry> entries =
        Search(searchPath, mask, Has(Options, ldDirsOnly), prefix, KeepAlive);
    if (Options != 0 && Options != ldDirsOnly) {
        if (KeepAlive)
            Application().ProcessMessages();
        entries = OrderListing(std::move(entries), Options);
    }

    DirectoryChain first;
    DirectoryRec* last = nullptr;
    for (ListingEntry& entry : entries) {
        auto record = new DirectoryRec;
        record->Name = std::move(entry.Name);
        record->Size = entry.Size;
        record->Time = entry.Time;
        record->Attr = entry.Attr;
        record->Extra = std::move(entry.Extra);
        record->Prev = last;
        if (last == nullptr)
            first.reset(record);
        else
            last->Next = record;
        last = record;
    }
    return first.release();
}

void FreeDirectoryList(DirectoryRec* First) {
    while (First != nullptr)
        delete std::exchange(First, First->Next);
}
