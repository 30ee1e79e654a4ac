#pragma once
// Folder listings as doubly linked chains of DirectoryRec, in the system's
// order or sorted by the option bits of ListingOrder.h.

#include "files/ListingOrder.h"

#include <cstdint>
#include <memory>
#include <string>

struct DirectoryRec {
    std::string Name;       // long name, preceded by the search's folder when asked
    std::uint32_t Size = 0; // low 32 bits of the size in bytes
    std::int32_t Time = 0;  // last write, local time, MS-DOS packed
    std::uint32_t Attr = 0; // file attribute bits
    std::string Extra;      // empty in every listing
    DirectoryRec* Prev = nullptr;
    DirectoryRec* Next = nullptr;
};

// The entries of Path (a folder ending with "\", or a folder followed by a
// wildcard name) as a new chain that the caller frees with FreeDirectoryList;
// nullptr when nothing was found. Attr is the search attribute mask: hidden,
// system and folder entries are left out unless the mask has their bit;
// ldDirsFirst and ldDirsOnly make it the folder bit alone. "." and ".." never
// appear. KeepAlive processes pending window messages once per entry found.
DirectoryRec* ListDirectory(const std::string& Path, int Options, bool IncludePath, bool KeepAlive,
                            std::uint32_t Attr);

// Frees First and every record after it; nullptr is allowed.
void FreeDirectoryList(DirectoryRec* First);

// A chain that frees itself, for callers that may leave early.
struct DirectoryChainFree {
    void operator()(DirectoryRec* First) const { FreeDirectoryList(First); }
};
using DirectoryChain = std::unique_ptr<DirectoryRec, DirectoryChainFree>;
