#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of a folder listing, as the file search reports it.
struct ListingEntry {
    std::string Name;
    std::uint32_t Size = 0; // low 32 bits of the size
    std::int32_t Time = 0;  // MS-DOS packed local last-write time
    std::uint32_t Attr = 0; // file attribute bits
    std::string Extra;
};

// Listing options, combined with |.
enum TListingOption : int {
    ldByDate = 1,
    ldByName = 2,
    ldDirsFirst = 4,
    ldDirsOnly = 8,
    ldDescending = 16
};

constexpr std::uint32_t kDirectoryAttr = 16;

// Names compared with a to z upper-cased, byte by byte, a leading part being
// the smaller: negative, zero or positive.
int CompareNames(const std::string& A, const std::string& B);

// Entries, given in the order the system reported them, in the order of the
// listing's Options. Options 0 and exactly ldDirsOnly keep the system's order.
// The caller has already left out "." and "..", and under ldDirsOnly every
// entry that is not a directory.
std::vector<ListingEntry> OrderListing(std::vector<ListingEntry> Entries, int Options);

// The listing's sorting tree, built and walked without recursion: each entry
// goes down from the root to the before or after side of every entry it
// meets. Exact for every input; where directories and files meet without
// ldDirsFirst, the result depends on the order of discovery.
std::vector<ListingEntry> OrderListingExact(std::vector<ListingEntry> Entries, int Options);

// Whether the tree's rules order Entries totally, so that OrderListingFast
// gives the same result as the tree.
bool FastOrderApplies(const std::vector<ListingEntry>& Entries, int Options);

// A stable sort that gives the tree's order in n log n where FastOrderApplies.
std::vector<ListingEntry> OrderListingFast(std::vector<ListingEntry> Entries, int Options);
