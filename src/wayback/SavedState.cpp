// Where saved states live, finding the one of a home folder, and removing
// it once it is no longer needed.
#include "wayback/SavedState.h"

#include "base/FileSystem.h"
#include "base/WideText.h"
#include "text/DateText.h"
#include "text/LocaleDate.h"
#include "wayback/StateFolder.h"

#include <shlobj.h>

#include <algorithm>

namespace {

// Whether Folder (a place of ours, without a journal) holds nothing but
// what a save or a removal of ours leaves, so that removing it takes
// nobody's files.
bool HoldsOnlyOurs(const std::string& Folder) {
    DWORD Error = ERROR_SUCCESS;
    for (const ListedItem& Found : ListFolder(Folder, Error)) {
        const std::string Name = UpperAsSystem(Found.Name);
        if (Name != UpperAsSystem(kJournalNext) && Name != UpperAsSystem(kJournalGone) &&
            Name != UpperAsSystem(WithoutSlash(kHomeCopy)) &&
            Name != UpperAsSystem(WithoutSlash(kPatchCopy)))
            return false;
    }
    return Error == ERROR_SUCCESS;
}

// Whether every saved copy is there with the size it had: a saved state
// whose copies are not whole is no way back. The contents are checked
// before a restore.
bool CopiesAreWhole(const std::string& Folder, const Journal& Saved, Work& Job) {
    for (const JournalEntry& Item : Saved.Entries) {
        if (Item.Kind != EntryKind::File)
            continue;
        Job.KeepAlive();
        WIN32_FILE_ATTRIBUTE_DATA Data;
        if (!GetFileAttributesExW(Wide(Folder + kHomeCopy + Item.Rel).c_str(),
                                  GetFileExInfoStandard, &Data) ||
            IsDirectory(Data.dwFileAttributes) || IsLink(Data.dwFileAttributes) ||
            ((static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow) !=
                Item.Size)
            return false;
    }
    return true;
}

void RemovePlace(const std::string& Place, Work& Job) {
    std::vector<std::string> Ignored;
    RemoveNoting(Place, Ignored, Job);
}

// printf's "%llx" is not in every system's C library this program runs on.
std::string Hex8(std::uint32_t Value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string Text(8, '0');
    for (int At = 7; At >= 0; --At, Value >>= 4)
        Text[static_cast<std::size_t>(At)] = kDigits[Value & 15];
    return Text;
}

} // namespace

std::string SavedAtText(const SavedState& State) {
    const FILETIME Utc = FileTimeOf(State.SavedAt);
    FILETIME Local;
    SYSTEMTIME Time;
    if (State.SavedAt == 0 || !FileTimeToLocalFileTime(&Utc, &Local) ||
        !FileTimeToSystemTime(&Local, &Time))
        return "an unknown time";
    const std::optional<double> Day = EncodeDate(Time.wYear, Time.wMonth, Time.wDay);
    return (Day ? DateToText(*Day, false) : std::string()) + " " + ZeroPadded(Time.wHour, 2) + ":" +
           ZeroPadded(Time.wMinute, 2);
}

std::vector<std::string> SavedStatePlaces(const std::string& HomeDir) {
    std::vector<std::string> Places;
    std::string Home = HomeDir;
    for (char& C : Home)
        if (C == '/')
            C = '\\';
    while (!Home.empty() && Home.back() == '\\')
        Home.pop_back();
    const std::size_t Slash = Home.find_last_of('\\');
    const std::string Name = Slash == std::string::npos ? std::string() : Home.substr(Slash + 1);
    // A drive's root ("C:") or a share's ("\\server\share") has no sibling.
    const bool Share = Home.compare(0, 2, "\\\\") == 0;
    const std::size_t Slashes =
        static_cast<std::size_t>(std::count(Home.begin(), Home.end(), '\\'));
    if (!Name.empty() && (Share ? Slashes > 3 : Slashes > 0))
        Places.push_back(Home + kSavedSiblingSuffix + "\\");

    const std::string Local = ShellFolderPath(CSIDL_LOCAL_APPDATA);
    // Reached through a link, the place would lie wherever the link points.
    if (!Local.empty() && !PassesThroughLink(WithSlash(Local), "Tamsel\\Tovrin\\Saved\\")) {
        // Named after the home folder, for whoever looks, and after a hash
        // of its full path, so that two homes of one name do not meet.
        std::uint32_t Hash = 2166136261u;
        for (unsigned char C : Comparable(HomeDir)) {
            Hash ^= C;
            Hash *= 16777619u;
        }
        Places.push_back(WithSlash(Local) + "Tamsel\\Tovrin\\Saved\\" +
                         (Name.empty() || Name.back() == ':' ? std::string("Home") : Name) + "-" +
                         Hex8(Hash) + "\\");
    }
    return Places;
}

SavedStateSearch SearchSavedState(const std::string& HomeDir, const SearchOptions& Options) {
    SavedStateSearch Search;
    Work Job{Options.Pump};
    for (const std::string& Place : SavedStatePlaces(HomeDir)) {
        if (AttributesOf(Place) == INVALID_FILE_ATTRIBUTES)
            continue;
        // Another account's folder, or one others may change, is not ours
        // to use or to remove: whatever it holds stays as it is.
        if (const std::string Foreign = WhyNotOurs(WithoutSlash(Place), Options.Trust);
            !Foreign.empty()) {
            Search.Passed.push_back(Place + ": not used, as " + Foreign + ".");
            continue;
        }
        std::string Unbelieved;
        const std::optional<Journal> Saved = ReadJournal(Place, Unbelieved);
        if (!Saved) {
            if (!Unbelieved.empty()) {
                // Ours, but no way back can be taken from it; it stays for
                // support to look at, and a save goes to the next place.
                Search.Passed.push_back(Unbelieved + "; not used.");
            } else if (HoldsOnlyOurs(Place)) {
                // A save or a removal that was cut off.
                RemovePlace(Place, Job);
            } else {
                Search.Passed.push_back(Place + ": not used, as it holds no journal.");
            }
            continue;
        }
        // The place of another home folder whose name met this one's.
        if (Comparable(Saved->HomeDir) != Comparable(HomeDir))
            continue;
        SavedState State{Place, Saved->HomeDir, Saved->PatchDir, Saved->Phase, Saved->SavedAt};
        if (Saved->Phase != SavedPhase::Restoring && !CopiesAreWhole(Place, *Saved, Job)) {
            Search.Passed.push_back(Place + ": its copies are not whole; removed.");
            DiscardSavedState(State, Options.Pump);
            continue;
        }
        Search.Found = State;
        return Search;
    }
    return Search;
}

std::optional<SavedState> FindSavedState(const std::string& HomeDir,
                                         const std::function<void()>& Pump) {
    SearchOptions Options;
    Options.Pump = Pump;
    return SearchSavedState(HomeDir, Options).Found;
}

unsigned long MarkRelaunched(SavedState& State) {
    std::string Unbelieved;
    std::optional<Journal> Saved = ReadJournal(State.Folder, Unbelieved);
    if (!Saved)
        return ERROR_INVALID_DATA;
    Saved->Phase = SavedPhase::Relaunched;
    if (const DWORD Error = WriteJournal(State.Folder, *Saved))
        return Error;
    State.Phase = SavedPhase::Relaunched;
    return ERROR_SUCCESS;
}

bool DiscardSavedState(const SavedState& State, const std::function<void()>& Pump) {
    const std::string Journal = State.Folder + kJournalName;
    if (FileExists(Journal) && MoveDurably(Journal, State.Folder + kJournalGone,
                                           MoveTarget::ReplaceEvenReadOnly) != ERROR_SUCCESS)
        return false;
    Work Job{Pump};
    std::vector<std::string> Problems;
    RemoveNoting(State.Folder, Problems, Job);
    return Problems.empty() && !PathExists(State.Folder);
}

void DiscardAllSavedStates(const std::string& HomeDir, std::vector<std::string>& Left,
                           const std::function<void()>& Pump) {
    Work Job{Pump};
    const FolderTrust Ours;
    for (const std::string& Place : SavedStatePlaces(HomeDir)) {
        if (AttributesOf(Place) == INVALID_FILE_ATTRIBUTES)
            continue;
        if (const std::string Foreign = WhyNotOurs(WithoutSlash(Place), Ours); !Foreign.empty()) {
            Left.push_back(Place + ": not removed, as " + Foreign + ".");
            continue;
        }
        std::string Unbelieved;
        const std::optional<Journal> Saved = ReadJournal(Place, Unbelieved);
        // The place of another home folder whose name met this one's.
        if (Saved && Comparable(Saved->HomeDir) != Comparable(HomeDir))
            continue;
        if (Saved) {
            if (const DWORD Error = MoveDurably(Place + kJournalName, Place + kJournalGone,
                                                MoveTarget::ReplaceEvenReadOnly)) {
                Left.push_back(Reason(Place + kJournalName, Error));
                continue;
            }
        }
        RemoveNoting(Place, Left, Job);
    }
}
