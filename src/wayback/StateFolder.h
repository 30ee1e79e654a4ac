#pragma once
// What saving, putting back and finding a saved state share: the layout of
// a saved state's folder, its journal on disk, and the file steps they are
// made of. For this layer's own files only.

#include "files/ComparablePath.h"
#include "files/DurableMove.h"
#include "files/ExactCopy.h"
#include "files/MakeFolders.h"
#include "files/TreeRemoval.h"
#include "wayback/Journal.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr char kJournalName[] = "journal";
constexpr char kJournalNext[] = "journal.new";
constexpr char kJournalGone[] = "journal.discarded";
constexpr char kHomeCopy[] = "home\\";
constexpr char kPatchCopy[] = "patches\\";
// A file put back from another drive is copied under this name beside its
// place first, so that the file itself changes in one rename.
constexpr char kRestoringSuffix[] = ".tovrin-restoring";
// The same for a patch kept from another drive.
constexpr char kPartSuffix[] = ".tovrin-part";

// What the steps of one save, restore or removal share.
using Work = CopyWork;

std::string WithSlash(std::string Path);
// Without its final backslashes, except a drive's root ("C:\").
std::string WithoutSlash(std::string Path);
// Full, upper-case and ending with "\": one spelling per folder.
std::string Comparable(const std::string& Path);
// Whether Inner is Outer or lies below it.
bool IsWithin(const std::string& Inner, const std::string& Outer);
std::string Join(const std::string& Rel, const std::string& Name);
std::string ParentOf(const std::string& Path);
bool EndsWithNoCase(const std::string& Name, const std::string& Suffix);

std::string Reason(const std::string& Path, DWORD Error);
bool IsDirectory(DWORD Attributes);
bool IsLink(DWORD Attributes);
DWORD AttributesOf(const std::string& Path);

// An entry of a folder as a listing finds it.
struct ListedItem {
    std::string Name;
    DWORD Attr = 0;
    FILETIME Created{};
    FILETIME Accessed{};
    FILETIME Written{};
    std::uint64_t Size = 0;
};

// The entries of Folder (ending with "\"), "." and ".." left out, read
// whole before the caller changes anything in it. A folder that is not
// there is empty.
std::vector<ListedItem> ListFolder(const std::string& Folder, DWORD& Error);

// Removes whatever Path names (a file, a link, a folder with all it holds,
// hidden ones too), never following a link; each path that resisted goes
// to Problems.
void RemoveNoting(const std::string& Path, std::vector<std::string>& Problems, Work& Job);

// How the moves of one series reach their places: by rename, or, once a
// move has met another drive, straight by copy, as no rename can reach there.
enum class MoveRoute { TryRename, CopyAcross };

// Moves From (with Attributes) over To. Where no rename reaches, on another
// drive, From is copied beside To under a temporary name that then
// replaces To in one rename, and From goes last, so a kill at any moment
// leaves it to be copied again. Route is the series' and learns the drive.
DWORD PutOver(const std::string& From, const std::string& To, DWORD Attributes, const char* Suffix,
              MoveRoute& Route, Work& Job);

// The journal of the saved state in Folder; nothing when there is none, or
// when it cannot be believed (Problem says why, empty when there is none).
std::optional<Journal> ReadJournal(const std::string& Folder, std::string& Problem);
// Written beside its place, flushed, and moved over it in one
// write-through move: whoever reads it finds the old text or the new one.
DWORD WriteJournal(const std::string& Folder, const Journal& Saved);
