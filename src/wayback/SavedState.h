#pragma once
// A way back from an update run: the home folder's state, kept once the old
// version has closed and before the first file changes, and put back exactly
// (contents, times, attributes, folders) when the run is to be undone.
//
// It lives beside the home folder, in a hidden sibling ("C:\Apps\Sample\" is
// kept in "C:\Apps\Sample.tovrin-saved\"), so that neither the application
// nor its patches see it and putting it back is a row of renames on the same
// drive; where that cannot be written, under the user's local application
// data ("Tamsel\Tovrin\Saved\Sample-<hash of the home path>\"). Inside:
//
//   journal       what was kept and in which phase, replaced whole by one
//                 write-through move, so it is always either old or new
//   home\         the copies of the home folder's files, times and
//                 attributes as the originals had them
//   patches\      the patches the run kept, with their ".sig" files
//
// Only a saved state that this program made is ever used: each place is
// made with its own protected security descriptor (FolderOwner.h) and
// checked again before its journal is read; its journal is believed only
// when every path in it stays inside the home folder (Journal.h); and every
// saved copy is checked against its size and SHA-256 before the first file
// of the home folder changes. Anything else is never used, never restored
// from and never removed through; the search says why.
//
// A run may be killed at any moment. A folder of ours without a journal is
// a save that did not finish, or a removal that did not: it is removed when
// next found. A journal in the saved phase is a complete way back; in the
// relaunched phase its run started the new version, so it is the way back
// of that run alone and the next run removes it; in the restoring phase a
// restore was under way, with what it removes fixed when it began, so that
// finishing it later removes nothing made since. Putting back moves each
// file in one step, so a file is always either as before the run or as the
// run left it.
//
// Paths are UTF-8; folders end with "\".

#include "wayback/FolderOwner.h"
#include "wayback/Journal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The end of the sibling folder's name.
constexpr char kSavedSiblingSuffix[] = ".tovrin-saved";

// What is kept: the whole home folder, or only some of its files (in
// «POKED» mode only the previous executable changes).
struct SaveScope {
    bool WholeFolder = true;
    std::vector<std::string> Files; // relative to the home folder, when not WholeFolder
};
SaveScope WholeHomeFolder();
SaveScope OnlyFile(const std::string& Name);

// Bytes free to the caller on the drive that holds Folder; nothing when the
// system cannot tell.
using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::string& Folder)>;

struct SaveOptions {
    SaveScope Scope;
    // The run's patch folder, or empty (a mode keyword is no folder). The
    // saved state is never put inside it; when it lies inside the home
    // folder it is left out of the copy, as its patches are kept one by one
    // with KeepPatch; kept patches go back to it.
    std::string PatchDir;
    // Called between files and between pieces of large files, at most
    // every 10 ms, so the caller's windows stay responsive; may be empty.
    std::function<void()> Pump;
    // The room on a drive; empty: the system's own figure. Tests give less.
    FreeSpaceQuery FreeSpace;
};

// A complete saved state as found or made; Folder holds the rest.
struct SavedState {
    std::string Folder; // where it lives, ending with "\"
    std::string HomeDir;
    std::string PatchDir; // as given to the save; empty for none
    SavedPhase Phase = SavedPhase::Saved;
    std::uint64_t SavedAt = 0; // when the save was complete: 100 ns ticks since 1601 (UTC)
    // Kept by an earlier run that was cut off: it may go further back than
    // this run, so every question that offers it names its time.
    bool FromEarlierRun = false;
};

// The time a state was saved, in local time as the user reads it
// ("12/18/2026 09:12").
std::string SavedAtText(const SavedState& State);

struct SaveOutcome {
    bool Saved = false;
    std::string Problem; // why not, for the user and the log
    SavedState State;
};

// Keeps the home folder's state. Every place that can hold it is tried in
// turn (sibling first); one is chosen only when its drive has room for a
// copy of everything, and a copy that fails half-way is removed again, so a
// failure leaves nothing behind and the run can go on without a way back.
// Refused while a complete saved state of an earlier run exists for this
// home folder: that one is never replaced (FindSavedState finds it). A link
// in the home folder, or two names in one folder that differ only in case,
// mean no way back: one copy could not put either back as it was.
SaveOutcome SaveHomeFolder(const std::string& HomeDir, const SaveOptions& Options);

// Whether a patch's ".sig" file belongs to it. Without the maker's key a
// signature is one more file of the patch folder and stays there.
enum class PatchSignatureFile { StaysInFolder, GoesWithPatch };

// Moves a patch that has run (and its ".sig", when there is one and it goes
// with the patch) into the saved state instead of deleting it, so that
// undoing the run can give it back. PatchPath names a file of the patch
// folder given to the save. The system's error code, read at once;
// ERROR_SUCCESS when kept.
unsigned long KeepPatch(const SavedState& State, const std::string& PatchPath,
                        PatchSignatureFile Signature);

// The names of the patches kept so far (".sig" files among them).
std::vector<std::string> KeptPatches(const SavedState& State);

struct RestoreOutcome {
    bool Restored = false;
    // What could not be put back: each a path and the system's reason.
    std::vector<std::string> Problems;
};

// Puts the home folder back as it was saved: files changed, added or
// removed, times and attributes, folders that existed (empty ones too);
// what the run added goes. Before anything changes the saved state's folder
// must still be ours and every copy must have the size and SHA-256 it had
// when it was made: otherwise nothing changes and Problems names why. What
// is to be removed is then fixed in the journal, so that a restore finished
// later removes nothing made since (a file changed since, or a folder with
// something new in it, stays). Kept patches return to the patch folder, and
// only to the run's own (Options.PatchDir). Files move back by renames on
// the same drive, else by a copy under a temporary name and one rename. A
// file that cannot be replaced but is identical to the saved one (the
// running Tovrin.exe) is left as it is. When everything is back the saved
// state is removed; otherwise Problems names what is not, and all of the
// saved state stays, in the restoring phase, so that a later call can
// finish. Calling it again after a kill at any moment completes the
// restore. Nothing is put back or removed through a link.
struct RestoreOptions {
    // The run's patch folder: kept patches go back only when it is the very
    // folder they were kept from, or when that folder lies inside the home
    // folder; otherwise they go with the saved state.
    std::string PatchDir;
    std::function<void()> Pump;
    FolderTrust Trust;
};
RestoreOutcome RestoreHomeFolder(const SavedState& State, const RestoreOptions& Options = {});

struct SearchOptions {
    std::function<void()> Pump;
    FolderTrust Trust;
};

struct SavedStateSearch {
    std::optional<SavedState> Found;
    // The places that held something not used, each with why, for the
    // run's record: another account's folder, a journal not believed.
    std::vector<std::string> Passed;
};

// The complete saved state kept for HomeDir, in any phase. What an
// interrupted save of ours left (or a saved state of ours whose copies are
// no longer whole) can never be used and is removed here; a place of ours
// whose journal cannot be believed is not used and stays for support to
// look at; a place that is not ours is never used and left as it is.
SavedStateSearch SearchSavedState(const std::string& HomeDir, const SearchOptions& Options = {});
std::optional<SavedState> FindSavedState(const std::string& HomeDir,
                                         const std::function<void()>& Pump = {});

// Notes in the journal, in one write-through move, that the run is about
// to start the new version: from then on the state is the way back of this
// run alone. The system's error code.
unsigned long MarkRelaunched(SavedState& State);

// Removes the saved state with its kept patches, once the run has ended well
// or the restore is done. Its journal goes first, in one write-through move,
// so a removal that is cut off leaves a folder that the next FindSavedState
// removes. True when nothing of it is left.
bool DiscardSavedState(const SavedState& State, const std::function<void()>& Pump = {});

// For an uninstall: removes every saved state of HomeDir that is ours, in
// each place; what stays (a place that is not ours among it) is named in
// Left with the system's reason.
void DiscardAllSavedStates(const std::string& HomeDir, std::vector<std::string>& Left,
                           const std::function<void()>& Pump = {});

// The places where HomeDir's state may be kept, in the order they are
// tried: the hidden sibling (not for a drive's or share's root), then the
// user's local application data.
std::vector<std::string> SavedStatePlaces(const std::string& HomeDir);
