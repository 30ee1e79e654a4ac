/*
 * Lists what a search path matches and, when the options ask for it, sorts the result.
 * ListDirectory derives the mask, pattern and name prefix from the request, Search walks the
 * system's find handle and filters each entry, and OrderListing arranges what is left. The
 * caller's pump runs during the walk through a throttle and once more directly before sorting.
 */
#include "files/DirectoryList.h"

#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "files/FileStamp.h"
#include "files/PumpThrottle.h"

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
bool Admitted(const WIN32_FIND_DATAW& Found, std::uint32_t Mask) {
    // With mask 0 a hidden file leaves the hidden bit set here and is dropped; read-only or
    // archive bits never matter, as kSpecialAttr lacks them.
    return (Found.dwFileAttributes & kSpecialAttr & ~Mask) == 0;
}

bool IsDotEntry(const wchar_t* Name) {
    return Name[0] == L'.' && (Name[1] == L'\0' || (Name[1] == L'.' && Name[2] == L'\0'));
}

// The search path's folder part, up to its last "\" or ":".
std::string FolderPart(const std::string& Path) {
    // "C:\Dir\*.txt" gives "C:\Dir\" and "C:*.txt" gives "C:"; the separator stays, so a name can
    // be appended directly.
    const std::size_t End = Path.find_last_of("\\:");
    return End == std::string::npos ? std::string() : Path.substr(0, End + 1);
}

// Searches Path with the mask; the entries found, in the system's order.
std::vector<ListingEntry> Search(const std::string& Path, std::uint32_t Mask, bool DirsOnly,
                                 const std::string& Prefix, const std::function<void()>& Pump) {
    std::vector<ListingEntry> Entries;
    WIN32_FIND_DATAW Found;
    FindHandle Search(FindFirstFileW(Wide(Path).c_str(), &Found));
    // When the first find fails the loop is skipped, so Found is never read unfilled.
    bool More = static_cast<bool>(Search);
    PumpThrottle Throttle(Pump);
    while (More) {
        Throttle.Tick();
        const bool IsDir = (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The mask can only shut folders out, never plain files, so DirsOnly needs its own test.
        if (Admitted(Found, Mask) && !(IsDir && IsDotEntry(Found.cFileName)) &&
            !(DirsOnly && !IsDir)) {
            ListingEntry Entry;
            Entry.Name = Prefix + Utf8(Found.cFileName);
            Entry.Size = Found.nFileSizeLow;
            // A stamp outside the MS-DOS range reads as no date.
            if (!PackedLocalTime(Found.ftLastWriteTime, Entry.Time))
                Entry.Time = 0;
            Entry.Attr = Found.dwFileAttributes;
            Entries.push_back(std::move(Entry));
        }
        More = FindNextFileW(Search.Get(), &Found) != FALSE;
    }
    return Entries;
}

} // namespace

std::vector<ListingEntry> ListDirectory(const ListingRequest& Request) {
    const int Options = Request.Options;
    // Either folder option replaces Request.Attr entirely, so hidden and system entries, folders
    // included, are then left out even if the caller asked for them.
    const std::uint32_t Mask =
        Has(Options, ldDirsFirst) || Has(Options, ldDirsOnly) ? kDirectoryAttr : Request.Attr;
    const std::string& Path = Request.Path;
    const std::string Pattern = !Path.empty() && Path.back() == '\\' ? Path + "*.*" : Path;
    const std::string Prefix = Request.IncludePath ? FolderPart(Pattern) : std::string();

    std::vector<ListingEntry> Entries =
        Search(Pattern, Mask, Has(Options, ldDirsOnly), Prefix, Request.Pump);
    // ldDirsOnly combined with another bit, such as ldDescending, still gets sorted.
    if (!Entries.empty() && Options != 0 && Options != ldDirsOnly) {
        if (Request.Pump)
            Request.Pump();
        Entries = OrderListing(std::move(Entries), Options);
    }
    return Entries;
}
