// The saved state's journal read from arbitrary bytes: no crash, no
// sanitizer report; a journal that is read writes out as a text that reads
// back the same; and every path it believes, joined to a home folder and
// resolved here as the system would, stays inside that folder, names no
// device, is named once and, when the whole folder was kept, lies below a
// folder listed before it. The bytes are also read as the entries of a
// journal whose first lines are right, so that most runs reach the entries.
#include "wayback/Journal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Upper(std::string Text) {
    for (char& C : Text)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return Text;
}

// The names the system takes for a device in any folder, also with an
// extension and with blanks before its dot ("nul .txt").
bool IsDevice(const std::string& Name) {
    std::string Stem = Upper(Name.substr(0, Name.find('.')));
    while (!Stem.empty() && Stem.back() == ' ')
        Stem.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* Device : kDevices)
        if (Stem == Device)
            return true;
    if (Stem.compare(0, 3, "COM") != 0 && Stem.compare(0, 3, "LPT") != 0)
        return false;
    const std::string Number = Stem.substr(3);
    return (Number.size() == 1 && Number[0] >= '1' && Number[0] <= '9') || Number == "\xC2\xB9" ||
           Number == "\xC2\xB2" || Number == "\xC2\xB3";
}

// Rel joined to C:\Home\ and resolved: "\" and "/" separate names, empty
// names vanish, each name loses its trailing dots and blanks, "." stays
// where it is and ".." (or "...", as older systems read it) goes up.
// Nothing when the path leaves the folder: a drive or stream (':'), a
// leading root, a step above the folder, a device, or the folder itself.
bool ResolveInside(const std::string& Rel, std::string& Resolved) {
    if (Rel.empty() || Rel[0] == '\\' || Rel[0] == '/' || Rel.find(':') != std::string::npos)
        return false;
    std::vector<std::string> Names;
    std::size_t From = 0;
    while (From <= Rel.size()) {
        std::size_t To = Rel.find_first_of("\\/", From);
        if (To == std::string::npos)
            To = Rel.size();
        std::string Name = Rel.substr(From, To - From);
        From = To + 1;
        const bool OnlyDots = !Name.empty() && Name.find_first_not_of(". ") == std::string::npos;
        const std::size_t Dots =
            static_cast<std::size_t>(std::count(Name.begin(), Name.end(), '.'));
        while (!Name.empty() && (Name.back() == '.' || Name.back() == ' '))
            Name.pop_back();
        if (OnlyDots && Dots >= 2) {
            if (Names.empty())
                return false;
            Names.pop_back();
        } else if (!Name.empty()) {
            if (IsDevice(Name))
                return false;
            Names.push_back(Name);
        }
    }
    if (Names.empty())
        return false;
    Resolved.clear();
    for (const std::string& Name : Names)
        Resolved += (Resolved.empty() ? "" : "\\") + Upper(Name);
    return true;
}

void Check(const std::string& Text) {
    std::string Problem;
    const std::optional<Journal> Read = ParseJournal(Text, Problem);
    if (!Read) {
        if (Problem.empty())
            abort();
        return;
    }
    if (!Problem.empty())
        abort();

    const std::string Written = JournalText(*Read);
    std::string Again;
    const std::optional<Journal> Reread = ParseJournal(Written, Again);
    if (!Reread || JournalText(*Reread) != Written)
        abort();

    std::set<std::string> Named;
    std::set<std::string> Folders;
    for (std::size_t I = 0; I < Read->Entries.size(); ++I) {
        const JournalEntry& Item = Read->Entries[I];
        if (Read->WholeFolder && I == 0) {
            if (Item.Kind != EntryKind::Folder || !Item.Rel.empty())
                abort();
            continue;
        }
        std::string Resolved;
        if (!ResolveInside(Item.Rel, Resolved) || !Named.insert(Resolved).second)
            abort();
        if (Read->WholeFolder) {
            if (Item.Kind == EntryKind::Absent)
                abort();
            const std::size_t Slash = Resolved.rfind('\\');
            if (Slash != std::string::npos && Folders.count(Resolved.substr(0, Slash)) == 0)
                abort();
            if (Item.Kind == EntryKind::Folder)
                Folders.insert(Resolved);
        } else if (Item.Kind != EntryKind::File && Item.Kind != EntryKind::Absent) {
            abort();
        }
    }
    if (Read->WholeFolder && Read->Entries.empty())
        abort();
    if (!Read->Removals.empty() && Read->Phase != SavedPhase::Restoring)
        abort();
    // A removal may name what an entry keeps as another kind; removals
    // among themselves are each named once.
    std::set<std::string> Removed;
    for (const JournalRemoval& Removal : Read->Removals) {
        std::string Resolved;
        if (!ResolveInside(Removal.Rel, Resolved) || !Removed.insert(Resolved).second)
            abort();
    }
}

// The bytes after the first as entries: control bytes, which no name may
// hold, stand for the starts of lines and for the names most likely to slip
// through, so that the fuzzer builds whole entries from a few bytes.
std::string Entries(const uint8_t* Data, size_t Size) {
    static const std::string kDigest(64, 'a');
    static const char* const kExpansions[] = {nullptr,   "\r\nD\t10\t1\t2\t3\t",
                                              nullptr,   "\r\nA\t",
                                              "\r\nP\t", "\r\nR\tf\t3\t5\t",
                                              "..",      "NUL",
                                              "COM1",    nullptr,
                                              nullptr,   "CONIN$",
                                              " .",      nullptr};
    std::string Text;
    for (size_t I = 0; I < Size; ++I) {
        const uint8_t Byte = Data[I];
        if (Byte == 2)
            Text += "\r\nF\t20\t1\t2\t3\t5\t" + kDigest + "\t";
        else if (Byte < sizeof kExpansions / sizeof kExpansions[0] && kExpansions[Byte])
            Text += kExpansions[Byte];
        else
            Text += static_cast<char>(Byte);
    }
    return Text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    Check(std::string(reinterpret_cast<const char*>(Data), Size));
    if (Size < 1)
        return 0;

    // The first byte picks the phase, the scope and whether the home
    // folder's own entry is given.
    static const char* const kPhases[] = {"saved", "relaunched", "restoring"};
    const unsigned Pick = Data[0];
    const bool WholeFolder = (Pick / 3) % 2 == 0;
    std::string Text = std::string("Tovrin saved state 2\r\nPhase\t") + kPhases[Pick % 3] +
                       "\r\nHome\tC:\\Home\\\r\nPatches\tC:\\Home\\Patches\\\r\nScope\t" +
                       (WholeFolder ? "folder" : "files") + "\r\nSaved\t1dc0ffee0000000";
    if (WholeFolder && (Pick / 6) % 2 == 0)
        Text += "\r\nD\t10\t1\t2\t3\t";
    Check(Text + Entries(Data + 1, Size - 1) + "\r\nEnd\r\n");
    return 0;
}
