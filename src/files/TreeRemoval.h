#pragma once
// Removal of files and of whole folder trees, as far as the system lets it.
// Nothing is reported; links to folders are never followed.

#include <functional>
#include <string>
#include <vector>

// Deletes the files of Folder (ending with "\") that fit Mask: every file,
// read-only, hidden and system ones included, clearing a file's attributes
// and trying once more when the first try fails. OlderThan 0 means no limit;
// otherwise only files last written strictly before that date-time value
// go, oldest first. A file that resists stays and the others are still
// tried. True when nothing resisted.
bool DeleteFiles(const std::string& Folder, const std::string& Mask, double OlderThan);

// Deletes the file Path, clearing a read-only, hidden or system attribute
// and trying once more when the first try fails; a file that still stays
// keeps its attributes. The system's error code of the last try, read at
// once; ERROR_SUCCESS when deleted or not there.
unsigned long DeleteEvenReadOnly(const std::string& Path);

// Why a folder may not be given to RemoveTree.
enum class HomeFolderVerdict {
    Removable,
    Empty,
    Relative,   // not a full path with a drive or a server and share
    Wildcards,  // "*", "?" and the like would make it name several folders
    DevicePath, // "\\?\" and "\\.\" forms
    Unresolved, // the system cannot make a full path of it
    DriveRoot,
    NetworkRoot,       // "\\server\share" itself
    SystemFolder,      // Windows, system, a user profile or a shell folder itself
    HoldsSystemFolder, // one of those lies inside it
};

// Whether Folder can be an application's home folder. Paths are compared in
// full form: case, forward slashes, "." and "..", trailing backslashes and
// short names do not matter.
HomeFolderVerdict CheckHomeFolder(const std::string& Folder);
bool IsRemovableHomeFolder(const std::string& Folder);

// The verdict as a phrase for a message, such as "it is the root folder of
// a drive"; empty for Removable.
std::string VerdictText(HomeFolderVerdict Verdict);

// A file or folder that resisted removal, with the system's error code.
struct RemovalLeftover {
    std::string Path;
    unsigned long Error = 0;
};

// What a removal has to tell beyond its result, for a message to the user.
struct RemovalReport {
    std::string Refusal; // why Folder was not touched at all; empty when it was
    // Every file inside Folder that resisted, in the order met, and every
    // folder inside it that stayed with nothing in it named here.
    std::vector<RemovalLeftover> Left;
    unsigned long Error = 0; // the system's error code for Folder itself; 0 when it went
};

// Whether hidden and system subfolders go with the rest. An uninstall
// leaves them, as they may be the system's own; a program's own working
// folders hold nothing of the system's.
enum class HiddenFolders { Stay, Go };

struct RemovalOptions {
    // Called with the path of each folder inside Folder once it has been
    // opened and found to be a folder of its own, before anything in it is
    // touched: a test changes the tree at that moment.
    std::function<void(const std::string& Path)> FolderOpened;
    // Called now and then (at most every 10 ms) during a long removal, so
    // the caller's windows stay responsive; may be empty.
    std::function<void()> Pump;
    HiddenFolders Hidden = HiddenFolders::Stay;
};

// Removes Folder (a final "\" is added when missing: only what is inside
// the folder is ever touched) with its files and subfolders, subfolders
// first, and the folder itself once it is empty. Hidden and system
// subfolders stay, and with them the folders above. Of a folder that is a
// link at most the link goes, never what it points to; each folder is
// opened once, and what is in it is listed and deleted through that opened
// folder, so a folder swapped for a link meanwhile does not redirect the
// removal. False when Folder cannot be an application's home folder: then
// nothing was touched, and the refusal says why. A file or folder that is
// not there is no failure.
bool RemoveTree(const std::string& Folder, RemovalReport& Report,
                const RemovalOptions& Options = {});
bool RemoveTree(const std::string& Folder, std::string& Refusal);
bool RemoveTree(const std::string& Folder);

// Removes Link (no final "\"), a link to a folder, never what it points to.
// The link must open as itself and show itself as a link first: a system
// that opens the target instead (Wine does) would remove an empty target,
// so there the link stays. The system's error code; ERROR_SUCCESS when gone.
unsigned long RemoveFolderLink(const std::string& Link);

// Removes whatever Path (no final "\\") names: a file, a link (only the
// link), or a folder with everything in it, by the same walk through opened
// folders as RemoveTree, but without its checks of a home folder: for
// entries of a folder the program keeps itself, and entries inside a home
// folder. What is not there is no failure. False, with Report.Error, when
// Path itself stays; Report.Left names what stayed inside it.
bool RemoveEntry(const std::string& Path, RemovalReport& Report, const RemovalOptions& Options);
