// Putting the home folder back as it was saved: every copy checked first,
// what the restore removes fixed in the journal, then one move per file.
#include "wayback/SavedState.h"

#include "base/FileSystem.h"
#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "wayback/StateFolder.h"

#include <map>

namespace {

using SavedIndex = std::map<std::string, const JournalEntry*>;

// Whether every saved copy that is still there is the copy that was made:
// its size and SHA-256 as the journal has them. Nothing of the home folder
// changes before this holds, so a copy changed since the save means no
// restore at all. In the restoring phase a copy that is gone was put back.
bool CopiesMatch(const std::string& Folder, const Journal& Saved,
                 std::vector<std::string>& Problems, Work& Job) {
    for (const JournalEntry& Item : Saved.Entries) {
        if (Item.Kind != EntryKind::File)
            continue;
        const std::string Copy = Folder + kHomeCopy + Item.Rel;
        std::string Digest;
        std::uint64_t Size = 0;
        const DWORD Error = DigestOf(Copy, Digest, Size, Job, Item.Accessed);
        if (Error == ERROR_FILE_NOT_FOUND && Saved.Phase == SavedPhase::Restoring)
            continue;
        if (Error != ERROR_SUCCESS) {
            Problems.push_back(Reason(Copy, Error));
            return false;
        }
        if (Size != Item.Size || Digest != Item.Sha256) {
            Problems.push_back(Copy + ": the saved copy of " + Saved.HomeDir + Item.Rel +
                               " has changed since it was saved.");
            return false;
        }
    }
    return true;
}

JournalRemoval RemovalOf(const ListedItem& Item, const std::string& Rel) {
    JournalRemoval Removal;
    Removal.Rel = Rel;
    if (IsLink(Item.Attr)) {
        Removal.Kind = RemovalKind::Link;
    } else if (Item.Attr & FILE_ATTRIBUTE_DIRECTORY) {
        Removal.Kind = RemovalKind::Folder;
    } else {
        Removal.Kind = RemovalKind::File;
        Removal.Written = Ticks(Item.Written);
        Removal.Size = Item.Size;
    }
    return Removal;
}

// Lists everything below the folder Rel of the home folder, each folder
// before what it holds; links are listed, never entered. Saved, when
// given, has what the saved state keeps there: that is left out, and its
// folders are entered.
void ListAdded(const std::string& Home, const std::string& Rel, const SavedIndex* Saved,
               std::vector<JournalRemoval>& Added, std::vector<std::string>& Problems, Work& Job) {
    const std::string Folder = Rel.empty() ? Home : Home + Rel + "\\";
    DWORD Error = ERROR_SUCCESS;
    const std::vector<ListedItem> Found = ListFolder(Folder, Error);
    if (Error != ERROR_SUCCESS) {
        Problems.push_back(Reason(Folder, Error));
        return;
    }
    for (const ListedItem& Item : Found) {
        Job.KeepAlive();
        const std::string ItemRel = Join(Rel, Item.Name);
        const bool Folderish = (Item.Attr & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(Item.Attr);
        const auto Known =
            Saved ? Saved->find(UpperAsSystem(ItemRel)) : SavedIndex::const_iterator();
        if (Saved && Known != Saved->end()) {
            const EntryKind Kind = Known->second->Kind;
            if (Kind == EntryKind::PatchFolder)
                continue;
            if (Kind == EntryKind::File && !Folderish && !IsLink(Item.Attr))
                continue;
            if (Kind == EntryKind::Folder && Folderish) {
                ListAdded(Home, ItemRel, Saved, Added, Problems, Job);
                continue;
            }
        }
        Added.push_back(RemovalOf(Item, ItemRel));
        if (Folderish)
            ListAdded(Home, ItemRel, nullptr, Added, Problems, Job);
    }
}

// What the restore is to remove, as the home folder is now.
std::vector<JournalRemoval> FixRemovals(const std::string& Home, const Journal& Saved,
                                        std::vector<std::string>& Problems, Work& Job) {
    std::vector<JournalRemoval> Removals;
    if (Saved.WholeFolder) {
        SavedIndex Index;
        for (const JournalEntry& Item : Saved.Entries)
            Index[UpperAsSystem(Item.Rel)] = &Item;
        ListAdded(Home, "", &Index, Removals, Problems, Job);
        return Removals;
    }
    for (const JournalEntry& Item : Saved.Entries) {
        if (Item.Kind != EntryKind::Absent)
            continue;
        WIN32_FIND_DATAW Found;
        const FindHandle Search(FindFirstFileW(Wide(Home + Item.Rel).c_str(), &Found));
        if (!Search)
            continue;
        ListedItem Listed;
        Listed.Attr = Found.dwFileAttributes;
        Listed.Written = Found.ftLastWriteTime;
        Listed.Size = (static_cast<std::uint64_t>(Found.nFileSizeHigh) << 32) | Found.nFileSizeLow;
        Removals.push_back(RemovalOf(Listed, Item.Rel));
        if ((Listed.Attr & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(Listed.Attr))
            ListAdded(Home, Item.Rel, nullptr, Removals, Problems, Job);
    }
    return Removals;
}

// Removes one listed entry while it is still what was listed: a file
// changed since, or a folder that holds something new, is somebody's later
// work and stays. Nothing is removed through a folder that is a link.
void RemoveListed(const std::string& Home, const JournalRemoval& Removal,
                  std::vector<std::string>& Problems, Work& Job) {
    const std::string Path = Home + Removal.Rel;
    if (IsLink(AttributesOf(ParentOf(Path))))
        return;
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(Wide(Path).c_str(), GetFileExInfoStandard, &Data))
        return;
    const bool Link = IsLink(Data.dwFileAttributes);
    const bool Folder = IsDirectory(Data.dwFileAttributes) && !Link;
    switch (Removal.Kind) {
    case RemovalKind::Link:
        if (Link)
            RemoveNoting(Path, Problems, Job);
        return;
    case RemovalKind::Folder:
        if (Folder && !RemoveDirectoryW(Wide(Path).c_str())) {
            const DWORD Error = GetLastError();
            SetFileAttributesW(Wide(Path).c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!RemoveDirectoryW(Wide(Path).c_str())) {
                SetFileAttributesW(Wide(Path).c_str(), Data.dwFileAttributes);
                // Something made since is in it: it stays with it.
                if (Error != ERROR_DIR_NOT_EMPTY)
                    Problems.push_back(Reason(Path, Error));
            }
        }
        return;
    case RemovalKind::File:
        if (Folder || Link || Ticks(Data.ftLastWriteTime) != Removal.Written ||
            ((static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow) !=
                Removal.Size)
            return;
        if (const DWORD Error = DeleteEvenReadOnly(Path))
            Problems.push_back(Reason(Path, Error));
        return;
    }
}

// Whether the file at Target is already what was saved: the same size,
// SHA-256, last-write time and attributes. The running Tovrin.exe cannot be
// replaced, and need not be when it is unchanged.
bool AlreadyBack(const JournalEntry& Item, const std::string& Target, Work& Job) {
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(Wide(Target).c_str(), GetFileExInfoStandard, &Data) ||
        Ticks(Data.ftLastWriteTime) != Item.Written ||
        SettableOf(Data.dwFileAttributes) != SettableOf(Item.Attributes))
        return false;
    std::string Digest;
    std::uint64_t Size = 0;
    return DigestOf(Target, Digest, Size, Job) == ERROR_SUCCESS && Size == Item.Size &&
           Digest == Item.Sha256;
}

// Puts one saved file back in its place. A saved copy that is gone was put
// back by an earlier try that was cut off.
void PutFileBack(const std::string& Copies, const std::string& Home, const JournalEntry& Item,
                 MoveRoute& Route, std::vector<std::string>& Problems, Work& Job) {
    const std::string Saved = Copies + Item.Rel;
    const std::string Target = Home + Item.Rel;
    // Tried first: nearly always it is all there is to do.
    const DWORD Error = PutOver(Saved, Target, Item.Attributes, kRestoringSuffix, Route, Job);
    if (Error == ERROR_SUCCESS)
        return;
    if (GetFileAttributesW(Wide(Saved).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!FileExists(Target))
            Problems.push_back(Target + ": it is missing, and so is its saved copy.");
        return;
    }
    if (!AlreadyBack(Item, Target, Job))
        Problems.push_back(Reason(Target, Error));
}

void StampFolder(const std::string& Path, const JournalEntry& Item,
                 std::vector<std::string>& Problems) {
    {
        const FileHandle Folder(CreateFileW(
            Wide(WithoutSlash(Path)).c_str(), FILE_WRITE_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        const FILETIME Created = FileTimeOf(Item.Created);
        const FILETIME Accessed = FileTimeOf(Item.Accessed);
        const FILETIME Written = FileTimeOf(Item.Written);
        if (!Folder || !SetFileTime(Folder.Get(), &Created, &Accessed, &Written)) {
            Problems.push_back(Reason(Path, GetLastError()));
            return;
        }
    }
    if (!SetFileAttributesW(Wide(WithoutSlash(Path)).c_str(), SettableOf(Item.Attributes)))
        Problems.push_back(Reason(Path, GetLastError()));
}

// Makes every saved folder that is missing. A folder of the saved state
// that is a link now (the run may have made one) was listed for removal;
// one that is still a link is never written through.
void MakeSavedFolders(const std::string& Home, const Journal& Saved,
                      std::vector<std::string>& Problems) {
    for (const JournalEntry& Item : Saved.Entries) {
        if (Item.Kind != EntryKind::Folder || Item.Rel.empty())
            continue;
        const std::string Path = Home + Item.Rel;
        const DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
        if (IsLink(Attributes))
            Problems.push_back(Path + ": it is a link now, and nothing is put back through it.");
        else if (!IsDirectory(Attributes) && !CreateDirectoryW(Wide(Path).c_str(), nullptr))
            Problems.push_back(Reason(Path, GetLastError()));
    }
}

void PutPatchesBack(const std::string& Place, const std::string& PatchDir,
                    std::vector<std::string>& Problems, Work& Job) {
    const std::string Kept = Place + kPatchCopy;
    DWORD Error = ERROR_SUCCESS;
    const std::vector<ListedItem> Found = ListFolder(Kept, Error);
    if (Error != ERROR_SUCCESS) {
        Problems.push_back(Reason(Kept, Error));
        return;
    }
    if (Found.empty())
        return;
    if (const DWORD Failed = MakeFolders(PatchDir)) {
        Problems.push_back(Reason(PatchDir, Failed));
        return;
    }
    MoveRoute Route = MoveRoute::TryRename;
    for (const ListedItem& Item : Found) {
        Job.KeepAlive();
        if (Item.Attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        // A piece of a patch whose keeping was cut off; the patch stayed.
        if (EndsWithNoCase(Item.Name, kPartSuffix)) {
            DeleteEvenReadOnly(Kept + Item.Name);
            continue;
        }
        const std::string Target = WithSlash(PatchDir) + Item.Name;
        const DWORD Moved =
            PutOver(Kept + Item.Name, Target, Item.Attr, kRestoringSuffix, Route, Job);
        if (Moved != ERROR_SUCCESS)
            Problems.push_back(Reason(Target, Moved));
    }
}

} // namespace

RestoreOutcome RestoreHomeFolder(const SavedState& State, const RestoreOptions& Options) {
    RestoreOutcome Outcome;
    std::vector<std::string>& Problems = Outcome.Problems;
    Work Job{Options.Pump};
    // Checked again right before it is used: what is put in place comes
    // from a folder nobody else can have changed.
    if (const std::string Foreign = WhyNotOurs(WithoutSlash(State.Folder), Options.Trust);
        !Foreign.empty()) {
        Problems.push_back(State.Folder + ": not used, as " + Foreign + ".");
        return Outcome;
    }
    std::string Unbelieved;
    std::optional<Journal> Saved = ReadJournal(State.Folder, Unbelieved);
    if (!Saved) {
        Problems.push_back(Unbelieved.empty() ? State.Folder + ": there is no saved state here."
                                              : Unbelieved);
        return Outcome;
    }
    if (Comparable(Saved->HomeDir) != Comparable(State.HomeDir)) {
        Problems.push_back(State.Folder + ": it was kept for another folder.");
        return Outcome;
    }
    if (!CopiesMatch(State.Folder, *Saved, Problems, Job))
        return Outcome;
    const std::string Home = WithSlash(State.HomeDir);
    // What the restore removes is fixed before the first change: a restore
    // that is cut off and finished later removes nothing made since.
    if (Saved->Phase != SavedPhase::Restoring) {
        Saved->Removals = FixRemovals(Home, *Saved, Problems, Job);
        if (!Problems.empty())
            return Outcome;
        Saved->Phase = SavedPhase::Restoring;
        if (const DWORD Error = WriteJournal(State.Folder, *Saved)) {
            Problems.push_back(Reason(State.Folder + kJournalName, Error));
            return Outcome;
        }
    }
    if (const DWORD Error = MakeFolders(Home)) {
        Problems.push_back(Reason(Home, Error));
        return Outcome;
    }
    // Deepest first: a folder goes once what it held has gone.
    for (auto Removal = Saved->Removals.rbegin(); Removal != Saved->Removals.rend(); ++Removal) {
        Job.KeepAlive();
        RemoveListed(Home, *Removal, Problems, Job);
    }
    if (!Saved->WholeFolder)
        for (const JournalEntry& Item : Saved->Entries)
            if (Item.Kind == EntryKind::File) {
                DeleteEvenReadOnly(Home + Item.Rel + kRestoringSuffix);
                MakeFolders(ParentOf(Home + Item.Rel));
            }
    MakeSavedFolders(Home, *Saved, Problems);
    const std::string Copies = State.Folder + kHomeCopy;
    MoveRoute Route = MoveRoute::TryRename;
    for (const JournalEntry& Item : Saved->Entries) {
        if (Item.Kind != EntryKind::File)
            continue;
        Job.KeepAlive();
        if (IsLink(AttributesOf(ParentOf(Home + Item.Rel))))
            continue; // named by MakeSavedFolders
        PutFileBack(Copies, Home, Item, Route, Problems, Job);
    }
    // Before the folders' times: the patch folder may lie inside the home
    // folder, and making it again changes the times of the one above. Kept
    // patches go back only to the run's own patch folder, or to one inside
    // the home folder (a run that finishes an undo may have none): never
    // to a folder elsewhere that the journal names.
    if (!Saved->PatchDir.empty() &&
        ((!Options.PatchDir.empty() &&
          Comparable(Saved->PatchDir) == Comparable(Options.PatchDir)) ||
         IsWithin(Saved->PatchDir, Home)))
        PutPatchesBack(State.Folder, Saved->PatchDir, Problems, Job);
    // Last, deepest first: putting files in a folder changes its times.
    for (auto Item = Saved->Entries.rbegin(); Item != Saved->Entries.rend(); ++Item)
        if (Item->Kind == EntryKind::Folder && !IsLink(AttributesOf(Home + Item->Rel)))
            StampFolder(Home + Item->Rel, *Item, Problems);

    if (Problems.empty()) {
        DiscardSavedState(State, Options.Pump);
        Outcome.Restored = true;
    }
    return Outcome;
}
