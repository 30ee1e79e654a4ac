/*
 * Turns a saved state's record into tab-separated lines of text and reads such text back under
 * strict checks. JournalText writes the heading, five named values, the entries, the removals and
 * a closing line. ParseJournal splits the text again and hands the lines to one JournalReader,
 * which checks the frame first, then the values, then one entry after another, since what an entry
 * may be depends on the phase and scope read before it. The first breach ends the reading with a
 * reason, so a caller gets a complete journal or none. Writer and reader must change together.
 */
#include "wayback/Journal.h"

#include "text/Utf8Chars.h"

#include <cstddef>
#include <set>
#include <utility>

namespace {

// The reader compares this whole line, so changing any of it makes journals written with the
// earlier text unreadable.
constexpr char kFirstLine[] = "Tovrin saved state 2";
constexpr char kLastLine[] = "End";
constexpr char kLineEnd[] = "\r\n";

// Names the system takes for a device in every folder, with any extension.
constexpr const char* kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};

// printf's "%llx" is not in every system's C library this program runs on.
std::string Hex(std::uint64_t Value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string Text;
    // The body runs before the test so that 0 gives "0" and not an empty text, which ParseHex
    // refuses. For 26, the low four bits give "a", then the remaining 1 goes in front: "1a".
    do {
        Text.insert(Text.begin(), kDigits[Value & 15]);
        Value >>= 4;
    } while (Value != 0);
    return Text;
}

bool ParseHex(const std::string& Text, std::uint64_t& Value) {
    // Sixteen digits fill 64 bits exactly; a seventeenth would push the first one out unnoticed.
    if (Text.empty() || Text.size() > 16)
        return false;
    Value = 0;
    for (char C : Text) {
        int Digit = -1;
        if (C >= '0' && C <= '9')
            Digit = C - '0';
        else if (C >= 'a' && C <= 'f')
            Digit = C - 'a' + 10;
        // Upper-case digits end up here too: only the spelling that Hex writes is taken.
        if (Digit < 0)
            return false;
        Value = (Value << 4) | static_cast<std::uint64_t>(Digit);
    }
    return true;
}

bool IsDigest(const std::string& Text) {
    // SHA-256 has 32 bytes, two hex digits each.
    if (Text.size() != 64)
        return false;
    for (char C : Text)
        if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f')))
            return false;
    return true;
}

// Only a to z change. The bytes of longer UTF-8 characters all lie above 127, so they pass
// untouched and the result does not depend on a locale.
std::string AsciiUpper(std::string Text) {
    for (char& C : Text)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return Text;
}

// "COM1" to "COM9" and "LPT1" to "LPT9", with the superscript digits
// that Windows takes as well; "COM0" and "LPT0" too.
bool IsNumberedDevice(const std::string& Stem) {
    // Expects a stem that is already in upper case. Whatever follows the three letters must be one
    // digit, so "COM1" is a device and "COM10" is not; a superscript digit takes two bytes in
    // UTF-8, hence the comparison with whole strings.
    if (Stem.size() < 4)
        return false;
    const std::string Head = Stem.substr(0, 3);
    if (Head != "COM" && Head != "LPT")
        return false;
    const std::string Digit = Stem.substr(3);
    return (Digit.size() == 1 && Digit[0] >= '0' && Digit[0] <= '9') || Digit == "\xC2\xB9" ||
           Digit == "\xC2\xB2" || Digit == "\xC2\xB3";
}

bool IsDeviceName(const std::string& Part) {
    // The system looks at the name before the first dot, without the
    // blanks that end it ("nul .txt" is the device too).
    std::string Stem = AsciiUpper(Part.substr(0, Part.find('.')));
    while (!Stem.empty() && Stem.back() == ' ')
        Stem.pop_back();
    for (const char* Device : kDeviceNames)
        if (Stem == Device)
            return true;
    return IsNumberedDevice(Stem);
}

// Whether Part is well-formed UTF-8: a byte that begins no character would
// become the same replacement character as another, and two names the
// journal holds apart would meet in one file.
bool IsWellFormed(const std::string& Part) {
    // Low surrogates never occur in well-formed UTF-8. The test relies on CodePointsOf to show a
    // stray byte as one of them.
    for (char32_t C : CodePointsOf(Part))
        if (C >= 0xDC00 && C <= 0xDCFF)
            return false;
    return true;
}

bool IsPlainPart(const std::string& Part) {
    // Windows drops dots and blanks at the end of a name, so "a." and "a" would meet in one file.
    // The same test refuses "." and "..", which keeps a path from climbing out of its folder.
    if (Part.empty() || Part.back() == '.' || Part.back() == ' ' || !IsWellFormed(Part))
        return false;
    for (char C : Part)
        if (static_cast<unsigned char>(C) < 32 ||
            std::string(":*?\"<>|").find(C) != std::string::npos)
            return false;
    return !IsDeviceName(Part);
}

// Gives one part more than there are separators, empty ones included. Even an empty text gives one
// part, so the first may be read unchecked, and a text that ends with the separator has an empty
// last part.
std::vector<std::string> Split(const std::string& Text, const std::string& Separator) {
    std::vector<std::string> Parts;
    std::size_t From = 0;
    for (;;) {
        const std::size_t At = Text.find(Separator, From);
        Parts.push_back(Text.substr(From, At == std::string::npos ? std::string::npos : At - From));
        if (At == std::string::npos)
            return Parts;
        From = At + Separator.size();
    }
}

// JournalReader::Read compares with these same words, so a new phase needs its word in both
// places.
const char* PhaseName(SavedPhase Phase) {
    switch (Phase) {
    case SavedPhase::Saved:
        return "saved";
    case SavedPhase::Relaunched:
        return "relaunched";
    case SavedPhase::Restoring:
        return "restoring";
    }
    return "";
}

const char* RemovalKindName(RemovalKind Kind) {
    switch (Kind) {
    case RemovalKind::File:
        return "f";
    case RemovalKind::Folder:
        return "d";
    case RemovalKind::Link:
        return "l";
    }
    return "";
}

bool ParseRemovalKind(const std::string& Text, RemovalKind& Kind) {
    // Matching against RemovalKindName keeps the letters in one place; a further kind must be
    // added to this list to be readable.
    for (RemovalKind Each : {RemovalKind::File, RemovalKind::Folder, RemovalKind::Link})
        if (Text == RemovalKindName(Each)) {
            Kind = Each;
            return true;
        }
    return false;
}

// The order is fixed: ReadStamps takes these four as fields 1 to 4, right after the entry's
// letter.
std::string Stamps(const JournalEntry& Item) {
    return Hex(Item.Attributes) + "\t" + Hex(Item.Created) + "\t" + Hex(Item.Accessed) + "\t" +
           Hex(Item.Written);
}

// The parent of a relative path, "" for a name in the home folder itself.
std::string ParentOf(const std::string& Rel) {
    const std::size_t Slash = Rel.find_last_of("\\/");
    return Slash == std::string::npos ? std::string() : Rel.substr(0, Slash);
}

// The result serves only for comparison, while entries keep their own spelling. "Data/a.txt" and
// "DATA\A.TXT" both become "DATA\A.TXT" and so count as one path.
std::string Normalised(const std::string& Rel) {
    std::string Text = AsciiUpper(Rel);
    for (char& C : Text)
        if (C == '/')
            C = '\\';
    return Text;
}

// Reads the lines of one journal, each check in one place.
class JournalReader {
  public:
    JournalReader(const std::vector<std::string>& Lines, std::string& Problem)
        : FLines(Lines), FProblem(Problem) {}

    std::optional<Journal> Read();

  private:
    bool Fail(std::size_t Line, const std::string& Why) {
        FProblem = "line " + std::to_string(Line + 1) + ": " + Why;
        return false;
    }
    std::optional<Journal> Refuse(std::size_t Line, const std::string& Why) {
        Fail(Line, Why);
        return std::nullopt;
    }
    bool Value(std::size_t Line, const char* Name, std::string& Into);
    bool ReadEntry(std::size_t Line, Journal& Saved);
    bool ReadStamps(const std::vector<std::string>& Fields, JournalEntry& Item);
    bool TakePath(std::size_t Line, const std::string& Rel, std::set<std::string>& Names);

    const std::vector<std::string>& FLines;
    std::string& FProblem;
    std::set<std::string> FNames;    // every entry's path so far, as compared
    std::set<std::string> FRemovals; // every removal so far, as compared
    std::set<std::string> FFolders;  // the folder entries so far, as compared
};

bool JournalReader::Value(std::size_t Line, const char* Name, std::string& Into) {
    const std::string Prefix = std::string(Name) + "\t";
    // The tab belongs to the prefix, so a longer name does not match, yet an empty value after the
    // tab does; Patches may be empty that way.
    if (FLines[Line].compare(0, Prefix.size(), Prefix) != 0)
        return Fail(Line, std::string("\"") + Name + "\" expected");
    Into = FLines[Line].substr(Prefix.size());
    return true;
}

bool JournalReader::ReadStamps(const std::vector<std::string>& Fields, JournalEntry& Item) {
    std::uint64_t Attributes = 0;
    // Fields must hold at least five parts, which callers test beforehand. Attributes are parsed
    // as 64 bits and limited here, since the narrowing below would silently drop anything higher.
    if (!ParseHex(Fields[1], Attributes) || Attributes > 0xFFFFFFFFu ||
        !ParseHex(Fields[2], Item.Created) || !ParseHex(Fields[3], Item.Accessed) ||
        !ParseHex(Fields[4], Item.Written))
        return false;
    Item.Attributes = static_cast<std::uint32_t>(Attributes);
    return true;
}

bool JournalReader::TakePath(std::size_t Line, const std::string& Rel,
                             std::set<std::string>& Names) {
    if (!IsPlainRelativePath(Rel))
        return Fail(Line, "the path does not stay inside the home folder");
    if (!Names.insert(Normalised(Rel)).second)
        return Fail(Line, "the path is named twice");
    return true;
}

bool JournalReader::ReadEntry(std::size_t Line, Journal& Saved) {
    const std::vector<std::string> Fields = Split(FLines[Line], "\t");
    const std::string& Kind = Fields[0];
    JournalEntry Item;
    // The number of fields is tested before ReadStamps indexes them. Any test that fails falls
    // through to "not an entry".
    if (Kind == "D" && Fields.size() == 6 && ReadStamps(Fields, Item)) {
        Item.Kind = EntryKind::Folder;
        Item.Rel = Fields[5];
    } else if (Kind == "F" && Fields.size() == 8 && ReadStamps(Fields, Item) &&
               ParseHex(Fields[5], Item.Size) && IsDigest(Fields[6])) {
        Item.Kind = EntryKind::File;
        Item.Sha256 = Fields[6];
        Item.Rel = Fields[7];
    } else if ((Kind == "A" || Kind == "P") && Fields.size() == 2) {
        Item.Kind = Kind == "A" ? EntryKind::Absent : EntryKind::PatchFolder;
        Item.Rel = Fields[1];
    } else if (Kind == "R") {
        // Works only because Read has set the phase before the first entry is read.
        if (Saved.Phase != SavedPhase::Restoring)
            return Fail(Line, "a removal outside a restore");
        JournalRemoval Removal;
        if (Fields.size() != 5 || !ParseRemovalKind(Fields[1], Removal.Kind) ||
            !ParseHex(Fields[2], Removal.Written) || !ParseHex(Fields[3], Removal.Size))
            return Fail(Line, "not a removal");
        Removal.Rel = Fields[4];
        // A name the saved state has as a file may be a folder now: both.
        if (!TakePath(Line, Removal.Rel, FRemovals))
            return false;
        Saved.Removals.push_back(std::move(Removal));
        return true;
    } else {
        return Fail(Line, "not an entry");
    }

    const bool First = Saved.Entries.empty();
    if (Saved.WholeFolder) {
        // Refuses both a first entry that is not the home folder and a later one that is. Its
        // empty path would fail TakePath, which is why the first entry skips that check.
        if (First != (Item.Kind == EntryKind::Folder && Item.Rel.empty()))
            return Fail(Line, "the home folder's own entry must come first, once");
        if (Item.Kind == EntryKind::Absent)
            return Fail(Line, "a missing file in a copy of the whole folder");
        if (!First) {
            if (!TakePath(Line, Item.Rel, FNames))
                return false;
            const std::string Parent = ParentOf(Item.Rel);
            // Only folder entries enter FFolders, so parents must precede their contents, and
            // nothing may be listed below a patch folder.
            if (!Parent.empty() && FFolders.count(Normalised(Parent)) == 0)
                return Fail(Line, "the path lies below no folder listed before it");
        }
        if (Item.Kind == EntryKind::Folder)
            FFolders.insert(Normalised(Item.Rel));
    } else {
        if (Item.Kind != EntryKind::File && Item.Kind != EntryKind::Absent)
            return Fail(Line, "only files are named when single files are kept");
        if (!TakePath(Line, Item.Rel, FNames))
            return false;
    }
    Saved.Entries.push_back(std::move(Item));
    return true;
}

std::optional<Journal> JournalReader::Read() {
    // A journal is whole from its first line to its last, which ends its
    // line too; 7 lines at least: the heading, five values and the end.
    if (FLines.size() < 8 || FLines[0] != kFirstLine) {
        FProblem = "not a saved state's journal of this version";
        return std::nullopt;
    }
    if (FLines[FLines.size() - 2] != kLastLine || !FLines.back().empty()) {
        FProblem = "the journal does not end where it should";
        return std::nullopt;
    }
    Journal Saved;
    std::string Phase, Scope, SavedAt;
    if (!Value(1, "Phase", Phase) || !Value(2, "Home", Saved.HomeDir) ||
        !Value(3, "Patches", Saved.PatchDir) || !Value(4, "Scope", Scope) ||
        !Value(5, "Saved", SavedAt))
        return std::nullopt;
    if (Phase == "saved")
        Saved.Phase = SavedPhase::Saved;
    else if (Phase == "relaunched")
        Saved.Phase = SavedPhase::Relaunched;
    else if (Phase == "restoring")
        Saved.Phase = SavedPhase::Restoring;
    else
        return Refuse(1, "no such phase");
    if (Saved.HomeDir.empty() || Saved.HomeDir.back() != '\\')
        return Refuse(2, "the home folder does not end with \"\\\"");
    if (!Saved.PatchDir.empty() && Saved.PatchDir.back() != '\\')
        return Refuse(3, "the patch folder does not end with \"\\\"");
    if (Scope != "folder" && Scope != "files")
        return Refuse(4, "no such scope");
    Saved.WholeFolder = Scope == "folder";
    if (!ParseHex(SavedAt, Saved.SavedAt))
        return Refuse(5, "no time");
    // The last two parts are the end line and the empty one. With nine parts only index 6 is an
    // entry; with eight the loop does not run.
    for (std::size_t Line = 6; Line + 2 < FLines.size(); ++Line)
        if (!ReadEntry(Line, Saved))
            return std::nullopt;
    if (Saved.WholeFolder && Saved.Entries.empty())
        return Refuse(6, "the home folder's own entry is missing");
    return Saved;
}

} // namespace

bool IsPlainRelativePath(const std::string& Rel) {
    std::string Part;
    for (std::size_t At = 0; At <= Rel.size(); ++At) {
        // A separator is imagined after the last character so that the final part is checked like
        // the others. An empty path, a leading or trailing separator and a doubled one all yield
        // an empty part and are refused.
        const char C = At < Rel.size() ? Rel[At] : '\\';
        if (C == '\\' || C == '/') {
            if (!IsPlainPart(Part))
                return false;
            Part.clear();
        } else {
            Part += C;
        }
    }
    return true;
}

// Checks nothing itself: to be readable again, whole-folder entries must come with the home folder
// first and parents before their contents, and removals may be present only in the Restoring
// phase.
std::string JournalText(const Journal& Saved) {
    std::string Text = std::string(kFirstLine) + kLineEnd;
    Text += std::string("Phase\t") + PhaseName(Saved.Phase) + kLineEnd;
    Text += "Home\t" + Saved.HomeDir + kLineEnd;
    Text += "Patches\t" + Saved.PatchDir + kLineEnd;
    Text += std::string("Scope\t") + (Saved.WholeFolder ? "folder" : "files") + kLineEnd;
    Text += "Saved\t" + Hex(Saved.SavedAt) + kLineEnd;
    for (const JournalEntry& Item : Saved.Entries) {
        switch (Item.Kind) {
        case EntryKind::Folder:
            Text += "D\t" + Stamps(Item) + "\t" + Item.Rel + kLineEnd;
            break;
        case EntryKind::File:
            Text += "F\t" + Stamps(Item) + "\t" + Hex(Item.Size) + "\t" + Item.Sha256 + "\t" +
                    Item.Rel + kLineEnd;
            break;
        case EntryKind::Absent:
            Text += "A\t" + Item.Rel + kLineEnd;
            break;
        case EntryKind::PatchFolder:
            Text += "P\t" + Item.Rel + kLineEnd;
            break;
        }
    }
    for (const JournalRemoval& Removal : Saved.Removals)
        Text += std::string("R\t") + RemovalKindName(Removal.Kind) + "\t" + Hex(Removal.Written) +
                "\t" + Hex(Removal.Size) + "\t" + Removal.Rel + kLineEnd;
    // The end line comes last, so a text cut short anywhere lacks its proper ending and is
    // refused.
    return Text + kLastLine + kLineEnd;
}

std::optional<Journal> ParseJournal(const std::string& Text, std::string& Problem) {
    // Leaves no old reason behind, so Problem is empty after a successful reading.
    Problem.clear();
    const std::vector<std::string> Lines = Split(Text, kLineEnd);
    JournalReader Reader(Lines, Problem);
    return Reader.Read();
}
