// Keeping the home folder's state: the survey of what is there, the copies
// with their SHA-256, and the kept patches.
#include "wayback/SavedState.h"

#include "base/FileSystem.h"
#include "base/SystemError.h"
#include "base/WideText.h"
#include "wayback/StateFolder.h"

#include <set>

namespace {

// Room beyond the files' own bytes: each file and folder may take a cluster
// more than its size, and the journal needs a little.
constexpr std::uint64_t kSlackPerEntry = 4096;
constexpr std::uint64_t kSlackTotal = 1 << 20;

JournalEntry EntryOf(EntryKind Kind, const std::string& Rel, const ListedItem& Found) {
    JournalEntry Item;
    Item.Kind = Kind;
    Item.Rel = Rel;
    Item.Attributes = Found.Attr;
    Item.Created = Ticks(Found.Created);
    Item.Accessed = Ticks(Found.Accessed);
    Item.Written = Ticks(Found.Written);
    Item.Size = Found.Size;
    return Item;
}

// What one survey of the home folder gathers, and why it stopped.
struct Survey {
    std::string Home;        // ending with "\"
    std::string PatchFolder; // comparable; empty when it is not inside the home folder
    std::vector<JournalEntry> Entries;
    std::string Problem;
};

// Lists the folder Rel of the home folder into the survey, folders before
// what they hold; the patch folder is noted and not entered. A link is
// neither copied as a file (it would put its target's content in its
// place) nor followed, and two names that differ only in case would become
// one copy: the save stops at either, so no way back is offered that would
// not put the folder back as it was.
bool SurveyFolder(Survey& Found, const std::string& Rel, Work& Job) {
    const std::string Folder = Rel.empty() ? Found.Home : Found.Home + Rel + "\\";
    DWORD Error = ERROR_SUCCESS;
    const std::vector<ListedItem> Items = ListFolder(Folder, Error);
    if (Error != ERROR_SUCCESS) {
        Found.Problem = Reason(Folder, Error);
        return false;
    }
    std::set<std::string> Names;
    for (const ListedItem& Item : Items) {
        if (!Names.insert(UpperAsSystem(Item.Name)).second) {
            Found.Problem = Folder + Item.Name +
                            ": two names in this folder differ only in case, and one copy "
                            "cannot keep both.";
            return false;
        }
    }
    for (const ListedItem& Item : Items) {
        Job.KeepAlive();
        const std::string ItemRel = Join(Rel, Item.Name);
        if (IsLink(Item.Attr)) {
            Found.Problem = Found.Home + ItemRel +
                            ": it is a link, which is kept neither as a "
                            "copy of what it points to nor followed.";
            return false;
        }
        if (!IsPlainRelativePath(ItemRel)) {
            Found.Problem = Found.Home + ItemRel + ": the name cannot be kept.";
            return false;
        }
        if (!(Item.Attr & FILE_ATTRIBUTE_DIRECTORY)) {
            Found.Entries.push_back(EntryOf(EntryKind::File, ItemRel, Item));
        } else if (!Found.PatchFolder.empty() &&
                   Comparable(Found.Home + ItemRel) == Found.PatchFolder) {
            Found.Entries.push_back(EntryOf(EntryKind::PatchFolder, ItemRel, Item));
        } else {
            Found.Entries.push_back(EntryOf(EntryKind::Folder, ItemRel, Item));
            if (!SurveyFolder(Found, ItemRel, Job))
                return false;
        }
    }
    return true;
}

// What is to be kept into Saved, or why it cannot be.
std::string SurveyScope(const std::string& HomeDir, const SaveOptions& Options, Journal& Saved,
                        Work& Job) {
    const std::string Home = WithSlash(HomeDir);
    if (!Options.Scope.WholeFolder) {
        for (const std::string& Name : Options.Scope.Files) {
            if (!IsPlainRelativePath(Name))
                return "\"" + Name + "\" does not name a file in the home folder.";
            JournalEntry Item;
            Item.Rel = Name;
            WIN32_FILE_ATTRIBUTE_DATA Data;
            if (GetFileAttributesExW(Wide(Home + Name).c_str(), GetFileExInfoStandard, &Data)) {
                if (IsLink(Data.dwFileAttributes))
                    return Home + Name + ": it is a link.";
                if (IsDirectory(Data.dwFileAttributes))
                    return Home + Name + " is a folder, not a file.";
                Item.Kind = EntryKind::File;
                Item.Attributes = Data.dwFileAttributes;
                Item.Size =
                    (static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
            } else {
                const DWORD Error = GetLastError();
                if (Error != ERROR_FILE_NOT_FOUND && Error != ERROR_PATH_NOT_FOUND)
                    return Reason(Home + Name, Error);
                Item.Kind = EntryKind::Absent;
            }
            Saved.Entries.push_back(std::move(Item));
        }
        return {};
    }
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(Wide(WithoutSlash(Home)).c_str(), GetFileExInfoStandard, &Data))
        return Reason(Home, GetLastError());
    ListedItem Root;
    Root.Attr = Data.dwFileAttributes;
    Root.Created = Data.ftCreationTime;
    Root.Accessed = Data.ftLastAccessTime;
    Root.Written = Data.ftLastWriteTime;
    Survey Found;
    Found.Home = Home;
    Found.Entries.push_back(EntryOf(EntryKind::Folder, "", Root));
    // A patch folder inside the home folder keeps its patches one by one.
    if (!Options.PatchDir.empty() && IsWithin(Options.PatchDir, Home) &&
        Comparable(Options.PatchDir) != Comparable(Home))
        Found.PatchFolder = Comparable(Options.PatchDir);
    if (!SurveyFolder(Found, "", Job))
        return Found.Problem;
    Saved.Entries = std::move(Found.Entries);
    return {};
}

std::optional<std::uint64_t> SystemFreeSpace(const std::string& Folder) {
    ULARGE_INTEGER Free;
    if (!GetDiskFreeSpaceExW(Wide(Folder).c_str(), &Free, nullptr, nullptr))
        return std::nullopt;
    return Free.QuadPart;
}

std::string Megabytes(std::uint64_t Bytes) {
    return std::to_string((Bytes + (1 << 20) - 1) >> 20) + " MB";
}

// Copies every file of the survey into Place, each with the size and
// SHA-256 of what was read; the first failure, for the user.
std::string CopyAll(const std::string& Home, const std::string& Place, Journal& Saved, Work& Job) {
    const std::string Copies = Place + kHomeCopy;
    if (!CreateDirectoryW(Wide(Copies).c_str(), nullptr))
        return Reason(Copies, GetLastError());
    for (JournalEntry& Item : Saved.Entries) {
        Job.KeepAlive();
        const std::string Copy = Copies + Item.Rel;
        if (Item.Kind == EntryKind::Folder && !Item.Rel.empty()) {
            if (!CreateDirectoryW(Wide(Copy).c_str(), nullptr))
                return Reason(Copy, GetLastError());
        } else if (Item.Kind == EntryKind::File) {
            if (!Saved.WholeFolder)
                if (const DWORD Error = MakeFolders(ParentOf(Copy)))
                    return Reason(ParentOf(Copy), Error);
            const CopiedFile Copied = CopyExactly(Home + Item.Rel, Copy, Item.Attributes, Job);
            if (Copied.Error != ERROR_SUCCESS)
                return Reason(Copied.FailedPath, Copied.Error);
            Item.Created = Copied.Created;
            Item.Accessed = Copied.Accessed;
            Item.Written = Copied.Written;
            Item.Size = Copied.Size;
            Item.Sha256 = Copied.Sha256;
        }
    }
    return {};
}

std::uint64_t Now() {
    FILETIME Time;
    GetSystemTimeAsFileTime(&Time);
    return Ticks(Time);
}

// The nearest folder at or above Place's parent that exists: the room is
// asked of it, so that nothing is made where there is no room.
std::string NearestFolder(const std::string& Place) {
    std::string Nearest = ParentOf(Place);
    while (!IsDirectory(AttributesOf(Nearest))) {
        const std::string Above = ParentOf(Nearest);
        if (Above.empty() || Above == Nearest)
            break;
        Nearest = Above;
    }
    return Nearest;
}

} // namespace

SaveScope WholeHomeFolder() {
    return {};
}

SaveScope OnlyFile(const std::string& Name) {
    SaveScope Scope;
    Scope.WholeFolder = false;
    Scope.Files.push_back(Name);
    return Scope;
}

SaveOutcome SaveHomeFolder(const std::string& HomeDir, const SaveOptions& Options) {
    SaveOutcome Outcome;
    const std::string Lead = "No way back could be kept: ";
    if (!IsDirectory(AttributesOf(HomeDir))) {
        Outcome.Problem = Lead + Reason(HomeDir, ERROR_PATH_NOT_FOUND);
        return Outcome;
    }
    if (const std::optional<SavedState> Earlier = FindSavedState(HomeDir)) {
        Outcome.Problem =
            Lead + "the way back kept by an earlier run is still in " + Earlier->Folder + ".";
        return Outcome;
    }
    Work Job{Options.Pump};
    Journal Saved;
    Saved.HomeDir = WithSlash(HomeDir);
    Saved.PatchDir = Options.PatchDir.empty() ? std::string() : WithSlash(Options.PatchDir);
    Saved.WholeFolder = Options.Scope.WholeFolder;
    if (const std::string Problem = SurveyScope(HomeDir, Options, Saved, Job); !Problem.empty()) {
        Outcome.Problem = Lead + Problem;
        return Outcome;
    }
    std::uint64_t Needed = kSlackTotal;
    for (const JournalEntry& Item : Saved.Entries)
        Needed += Item.Size + kSlackPerEntry;

    std::string Refusals;
    auto Refuse = [&](const std::string& Place, const std::string& Why) {
        Refusals += (Refusals.empty() ? "" : "; ") + Place + ": " + Why;
    };
    for (const std::string& Place : SavedStatePlaces(HomeDir)) {
        if (IsWithin(Place, HomeDir) ||
            (!Options.PatchDir.empty() && IsWithin(Place, Options.PatchDir))) {
            Refuse(Place, "it lies inside the home or the patch folder");
            continue;
        }
        const DWORD Existing = AttributesOf(Place);
        if (Existing != INVALID_FILE_ATTRIBUTES) {
            Refuse(Place, IsDirectory(Existing) ? "a folder of another owner has its name"
                                                : "a file has its name");
            continue;
        }
        const std::string Nearest = NearestFolder(Place);
        const std::optional<std::uint64_t> Free =
            Options.FreeSpace ? Options.FreeSpace(Nearest) : SystemFreeSpace(Nearest);
        if (Free && *Free < Needed) {
            Refuse(Place, "not enough room (" + Megabytes(Needed) + " needed, " + Megabytes(*Free) +
                              " free)");
            continue;
        }
        if (const DWORD Error = MakeFolders(ParentOf(Place))) {
            Refuse(Place, SystemErrorText(Error));
            continue;
        }
        // Ours alone from its first moment: nobody else can put anything in
        // it, and it is checked again before it is believed.
        if (const DWORD Error = MakeOwnFolder(WithoutSlash(Place))) {
            Refuse(Place, SystemErrorText(Error));
            continue;
        }
        // Out of the user's sight in the folder beside the application's.
        SetFileAttributesW(Wide(WithoutSlash(Place)).c_str(), FILE_ATTRIBUTE_HIDDEN);
        std::string Problem = CopyAll(WithSlash(HomeDir), Place, Saved, Job);
        if (Problem.empty()) {
            Saved.SavedAt = Now();
            if (const DWORD Error = WriteJournal(Place, Saved))
                Problem = Reason(Place + kJournalName, Error);
        }
        if (!Problem.empty()) {
            std::vector<std::string> Ignored;
            RemoveNoting(Place, Ignored, Job);
            Outcome.Problem = Lead + Problem;
            return Outcome;
        }
        Outcome.Saved = true;
        Outcome.State = {Place, Saved.HomeDir, Saved.PatchDir, SavedPhase::Saved, Saved.SavedAt};
        return Outcome;
    }
    Outcome.Problem = Lead + (Refusals.empty() ? "there is no place for it." : Refusals + ".");
    return Outcome;
}

unsigned long KeepPatch(const SavedState& State, const std::string& PatchPath,
                        PatchSignatureFile Signature) {
    const std::string Kept = State.Folder + kPatchCopy;
    if (!CreateDirectoryW(Wide(Kept).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    const std::string Name = PatchPath.substr(PatchPath.find_last_of('\\') + 1);
    const std::function<void()> NoPump;
    Work Job{NoPump};
    MoveRoute Route = MoveRoute::TryRename;
    auto KeepOne = [&](const std::string& From, const std::string& To) {
        const DWORD Attributes = GetFileAttributesW(Wide(From).c_str());
        if (Attributes == INVALID_FILE_ATTRIBUTES)
            return GetLastError();
        return PutOver(From, To, Attributes, kPartSuffix, Route, Job);
    };
    if (const DWORD Error = KeepOne(PatchPath, Kept + Name))
        return Error;
    const std::string SignaturePath = PatchPath + ".sig";
    if (Signature == PatchSignatureFile::StaysInFolder || !FileExists(SignaturePath))
        return ERROR_SUCCESS;
    return KeepOne(SignaturePath, Kept + Name + ".sig");
}

std::vector<std::string> KeptPatches(const SavedState& State) {
    std::vector<std::string> Names;
    DWORD Error = ERROR_SUCCESS;
    for (const ListedItem& Found : ListFolder(State.Folder + kPatchCopy, Error))
        if (!(Found.Attr & FILE_ATTRIBUTE_DIRECTORY) && !EndsWithNoCase(Found.Name, kPartSuffix))
            Names.push_back(Found.Name);
    return Names;
}
