#pragma once
// Folder listings: the entries of a folder, in the system's order or sorted
// by the option bits of ListingOrder.h. Nothing here shows anything; a
// caller whose windows must stay responsive during a long listing gives a
// pump.

#include "files/ListingOrder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ListingRequest {
    // A folder ending with "\", or a folder followed by a wildcard name.
    std::string Path;
    // ldByDate, ldByName, ldDirsFirst, ldDirsOnly, ldDescending; 0 and
    // exactly ldDirsOnly keep the system's order.
    int Options = 0;
    // Each name preceded by the search's folder.
    bool IncludePath = false;
    // The search attribute mask: hidden, system and folder entries are left
    // out unless the mask has their bit; ldDirsFirst and ldDirsOnly make it
    // the folder bit alone.
    std::uint32_t Attr = 0;
    // Called between entries, at most every 10 ms, and once before sorting;
    // may be empty.
    std::function<void()> Pump;
};

// The entries the request finds ("." and ".." never among them); empty when
// nothing was found.
std::vector<ListingEntry> ListDirectory(const ListingRequest& Request);
