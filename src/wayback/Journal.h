#pragma once
// The journal of a saved state: what was kept of the home folder, each
// file's size and SHA-256, and how far the run that kept it has gone. It is
// text, so support can read it, and it is read as outside input: a journal
// is believed only when every line is in its place and every path it names
// stays inside the home folder.
//
//   Tovrin saved state 2
//   Phase      saved | relaunched | restoring
//   Home       the home folder, ending with "\"
//   Patches    the run's patch folder, ending with "\", or nothing
//   Scope      folder | files
//   Saved      when the save was complete (UTC, as 100 ns ticks in hex)
//   D ...      a folder (the home folder itself first, with no path)
//   F ...      a file, with its size and SHA-256
//   A ...      a named file that did not exist
//   P ...      the patch folder, where it lies inside the home folder
//   R ...      what a restore removes, fixed when it began: a file (with
//              its last-write time and size), a folder or a link
//   End
//
// Fields are separated by tabs (no file name holds one), the path last;
// lines end with CR LF. Portable: no system call here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class SavedPhase {
    Saved,      // complete; the run has not started the new version yet
    Relaunched, // the run started the new version: a way back for that run alone
    Restoring,  // a restore began and has not finished
};

enum class EntryKind {
    Folder,
    File,
    Absent,      // a named file that did not exist: putting back removes it
    PatchFolder, // the run's patch folder inside the home folder: its patches are kept one by one
};

struct JournalEntry {
    EntryKind Kind = EntryKind::File;
    // Relative to the home folder, parts separated by "\"; empty for the
    // home folder itself.
    std::string Rel;
    std::uint32_t Attributes = 0;
    // The system's file times, 100 ns ticks since 1601 (UTC).
    std::uint64_t Created = 0;
    std::uint64_t Accessed = 0;
    std::uint64_t Written = 0;
    std::uint64_t Size = 0; // files only
    std::string Sha256;     // files only: 64 lower-case hex digits
};

enum class RemovalKind { File, Folder, Link };

// Something in the home folder that the saved state does not have, as it
// was when the restore began: a restore removes it only while it is still
// the same (a file with the same last-write time and size, a folder that
// has become empty, a link), so that nothing made since is removed.
struct JournalRemoval {
    RemovalKind Kind = RemovalKind::File;
    std::uint64_t Written = 0; // files only
    std::uint64_t Size = 0;    // files only
    std::string Rel;
};

struct Journal {
    SavedPhase Phase = SavedPhase::Saved;
    std::string HomeDir;  // ends with "\"
    std::string PatchDir; // ends with "\"; empty for none
    bool WholeFolder = true;
    std::uint64_t SavedAt = 0; // 100 ns ticks since 1601 (UTC)
    // In the restoring phase: what is in the home folder that the saved
    // state does not have, listed when the restore began, each folder
    // before what it holds. The restore removes these, deepest first, and
    // nothing else that it does not put back.
    std::vector<JournalRemoval> Removals;
    std::vector<JournalEntry> Entries;
};

std::string JournalText(const Journal& Saved);

// The journal in Text, or nothing with Problem saying why (for the run's
// record: "line 7: the path leaves the home folder"). Beyond the form of
// each line it requires:
// - every path (entries and removals) to pass IsPlainRelativePath;
// - each path once among the entries and once among the removals, letters
//   compared without case (ASCII): a removal may name an entry's path, as
//   what the saved state has as a file may be a folder now;
// - with Scope "folder": the home folder's own entry first, every other
//   entry below a folder entry listed before it, no "A" entry; with Scope
//   "files": only "F" and "A" entries;
// - "R" lines only in the restoring phase;
// - Home ending with "\", Patches empty or ending with "\".
std::optional<Journal> ParseJournal(const std::string& Text, std::string& Problem);

// Whether Rel, joined to a folder, names a file or folder inside it and
// nothing else: well-formed UTF-8, parts separated by "\" or "/", none of
// them empty, none
// ending with a dot or a blank (so neither "." nor ".."), no character
// below 32 and none of ':' (drive or stream), '*', '?', '"', '<', '>' and
// '|', and no part that the system takes for a device ("CON", "nul.txt",
// "COM1" and the like).
bool IsPlainRelativePath(const std::string& Rel);
