// The saved state's journal as the next run reads it: whatever was written
// comes back field for field in every phase and scope, in the form on disk
// that support reads; and a journal that names anything outside the home
// folder, names a path twice or is not whole is refused, its problem
// naming the line.
#include "wayback/Journal.h"

#include "base/Sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

// Defined ahead of kHome and of the functions below, as F takes it as its default digest. Being a
// real digest, it has the 64 lower-case hex digits the parser asks for.
const std::string kDigest = Sha256Hex("App.exe 1.0");

// The three times differ from each other, so a writer or reader that swaps two of them is caught.
// 0x10 is the directory attribute.
JournalEntry Folder(const std::string& Rel, std::uint32_t Attributes = 0x10) {
    JournalEntry Item;
    Item.Kind = EntryKind::Folder;
    Item.Rel = Rel;
    Item.Attributes = Attributes;
    Item.Created = 0x1d9a3b2c4d5e6f7;
    Item.Accessed = 0x1dc1122334455aa;
    Item.Written = 0x1db0000000000001;
    return Item;
}

// Starts from Folder to get the same three times, then replaces the kind; 0x20 is the archive
// attribute.
JournalEntry File(const std::string& Rel, std::uint64_t Size, const std::string& Digest) {
    JournalEntry Item = Folder(Rel, 0x20);
    Item.Kind = EntryKind::File;
    Item.Size = Size;
    Item.Sha256 = Digest;
    return Item;
}

// For the kinds whose line holds nothing but a name, Absent and PatchFolder. The other fields keep
// their defaults, and ExpectSameJournal does not compare them for these kinds.
JournalEntry Named(EntryKind Kind, const std::string& Rel) {
    JournalEntry Item;
    Item.Kind = Kind;
    Item.Rel = Rel;
    return Item;
}

// A journal such as a run writes, with names in three scripts and the
// extremes of every number.
// A file the restore is to remove, as listed when it began.
JournalRemoval Removal(const std::string& Rel, std::uint64_t Written = 6, std::uint64_t Size = 5) {
    JournalRemoval Item;
    Item.Kind = RemovalKind::File;
    // The default time and size differ, so that exchanging them would show.
    Item.Written = Written;
    Item.Size = Size;
    Item.Rel = Rel;
    return Item;
}

// Builds a journal that the parser must accept, so it keeps the parser's rules: "A" entries only
// in the files scope, "D" and "P" only in the folder scope, and removals only while restoring. A
// change here that breaks one of them fails the round trip and not just the refusals.
Journal Sample(SavedPhase Phase, bool WholeFolder) {
    Journal Saved;
    Saved.Phase = Phase;
    Saved.HomeDir = "C:\\Users\\Ann\\Tamsel App\\";
    Saved.WholeFolder = WholeFolder;
    Saved.SavedAt = 0x1dc6f1a2b3c4d5e;
    if (WholeFolder) {
        Saved.PatchDir = Saved.HomeDir + "Patches\\";
        // The largest values that fit: 64 bits for size and times, 32 for attributes. One more hex
        // digit is refused, as the cases "beyond 64 bits" and "beyond 32 bits" show.
        JournalEntry Huge = File("App.exe", ~std::uint64_t(0), kDigest);
        Huge.Attributes = 0xFFFFFFFFu;
        Huge.Created = Huge.Accessed = Huge.Written = ~std::uint64_t(0);
        JournalEntry Zero = File("data\\empty.txt", 0, Sha256Hex(""));
        Zero.Attributes = 0;
        Zero.Created = Zero.Accessed = Zero.Written = 0;
        // The home entry comes first and each folder before what lies in it, or the parser refuses
        // the journal. One name is written with "/" on purpose: it must come back with that same
        // sign and still count as lying in "data".
        Saved.Entries = {Folder(""),
                         Huge,
                         Named(EntryKind::PatchFolder, "Patches"),
                         Folder("data"),
                         Zero,
                         File("data/settings.ini", 1234, Sha256Hex("[App]")),
                         Folder("Приложение"),
                         File("Приложение\\данные.txt", 77, Sha256Hex("данные")),
                         Folder("应用"),
                         File("应用\\a.exe", 4096, Sha256Hex("a.exe"))};
    } else {
        Saved.PatchDir = "D:\\Downloads\\Patches\\";
        // No folder is listed for the names with a backslash: in the files scope an entry needs
        // none.
        Saved.Entries = {File("App.exe", 5, kDigest), Named(EntryKind::Absent, "notes.txt"),
                         File("Приложение\\данные.txt", 77, Sha256Hex("данные")),
                         Named(EntryKind::Absent, "应用\\b.dll")};
    }
    // Removals in any other phase would make the parser refuse the journal.
    if (Phase == SavedPhase::Restoring)
        Saved.Removals = {Removal("data\\new.log"), Removal("Новое\\файл.txt", 0, 0),
                          Removal("新\\x.dat", ~std::uint64_t(0), ~std::uint64_t(0))};
    if (Phase == SavedPhase::Restoring) {
        // This variable hides the function Folder until the end of the block.
        JournalRemoval Folder = Removal("Новое", 0, 0);
        Folder.Kind = RemovalKind::Folder;
        JournalRemoval Link = Removal("data\\link", 0, 0);
        Link.Kind = RemovalKind::Link;
        Saved.Removals.push_back(Folder);
        Saved.Removals.push_back(Link);
    }
    return Saved;
}

void ExpectSameRemovals(const std::vector<JournalRemoval>& Got,
                        const std::vector<JournalRemoval>& Want) {
    // Ends this function when the counts differ, as the loop indexes both lists by Want's size.
    ASSERT_EQ(Got.size(), Want.size());
    for (std::size_t I = 0; I < Want.size(); ++I) {
        SCOPED_TRACE(Want[I].Rel);
        EXPECT_EQ(Got[I].Kind, Want[I].Kind);
        EXPECT_EQ(Got[I].Written, Want[I].Written);
        EXPECT_EQ(Got[I].Size, Want[I].Size);
        EXPECT_EQ(Got[I].Rel, Want[I].Rel);
    }
}

void ExpectSameJournal(const Journal& Got, const Journal& Want) {
    EXPECT_EQ(Got.Phase, Want.Phase);
    EXPECT_EQ(Got.HomeDir, Want.HomeDir);
    EXPECT_EQ(Got.PatchDir, Want.PatchDir);
    EXPECT_EQ(Got.WholeFolder, Want.WholeFolder);
    EXPECT_EQ(Got.SavedAt, Want.SavedAt);
    // A fatal failure in there returns only from that function, so the entries below are compared
    // all the same.
    ExpectSameRemovals(Got.Removals, Want.Removals);
    ASSERT_EQ(Got.Entries.size(), Want.Entries.size());
    for (std::size_t I = 0; I < Want.Entries.size(); ++I) {
        const JournalEntry& G = Got.Entries[I];
        const JournalEntry& W = Want.Entries[I];
        SCOPED_TRACE(W.Rel);
        EXPECT_EQ(G.Kind, W.Kind);
        EXPECT_EQ(G.Rel, W.Rel);
        // Only folders and files have attributes and times on their lines, and only files a size
        // and a digest. For the other kinds there is nothing that could have come back.
        if (W.Kind == EntryKind::Folder || W.Kind == EntryKind::File) {
            EXPECT_EQ(G.Attributes, W.Attributes);
            EXPECT_EQ(G.Created, W.Created);
            EXPECT_EQ(G.Accessed, W.Accessed);
            EXPECT_EQ(G.Written, W.Written);
        }
        if (W.Kind == EntryKind::File) {
            EXPECT_EQ(G.Size, W.Size);
            EXPECT_EQ(G.Sha256, W.Sha256);
        }
    }
}

TEST(Journal, EveryPhaseAndScopeComesBackAsWritten) {
    for (const SavedPhase Phase :
         {SavedPhase::Saved, SavedPhase::Relaunched, SavedPhase::Restoring}) {
        for (const bool WholeFolder : {true, false}) {
            SCOPED_TRACE(testing::Message() << "phase " << static_cast<int>(Phase)
                                            << (WholeFolder ? ", folder" : ", files"));
            const Journal Saved = Sample(Phase, WholeFolder);
            const std::string Text = JournalText(Saved);
            // Filled beforehand to show that a successful parse clears an older problem instead of
            // leaving it for the caller to report.
            std::string Problem = "left from before";
            const std::optional<Journal> Read = ParseJournal(Text, Problem);
            ASSERT_TRUE(Read) << Problem;
            EXPECT_EQ(Problem, "");
            ExpectSameJournal(*Read, Saved);
            // Writing what was read gives the same bytes, so nothing is lost or put in another
            // form on the way, even where ExpectSameJournal does not look.
            EXPECT_EQ(JournalText(*Read), Text);
        }
    }
}

// The form on disk, which support reads and a later build must still read.
TEST(Journal, TheTextIsTheDocumentedLines) {
    // Spelled out by hand, because a change made alike to writer and reader would pass the round
    // trip above. Numbers are hexadecimal without a prefix: "400" is 0x400, or 1024 bytes. An "F"
    // line holds attributes, created, accessed, written, size, digest and name, parted by tabs;
    // the home folder's "D" line ends in a tab, as its name is empty.
    const std::string Text = "Tovrin saved state 2\r\n"
                             "Phase\trestoring\r\n"
                             "Home\tC:\\Home\\\r\n"
                             "Patches\tC:\\Home\\Patches\\\r\n"
                             "Scope\tfolder\r\n"
                             "Saved\t1dc0ffee0000000\r\n"
                             "D\t10\t1d000000000000a\t1d000000000000b\t1d000000000000c\t\r\n"
                             "P\tPatches\r\n"
                             "D\t11\t1\t2\t3\tbin\r\n"
                             "F\t21\t4\t5\t6\t400\t" +
                             kDigest +
                             "\tbin\\App.exe\r\n"
                             "R\tf\t6\t400\tbin\\new.dll\r\n"
                             "End\r\n";
    std::string Problem;
    const std::optional<Journal> Read = ParseJournal(Text, Problem);
    ASSERT_TRUE(Read) << Problem;
    Journal Want;
    Want.Phase = SavedPhase::Restoring;
    Want.HomeDir = "C:\\Home\\";
    Want.PatchDir = "C:\\Home\\Patches\\";
    Want.WholeFolder = true;
    Want.SavedAt = 0x1dc0ffee0000000;
    JournalEntry Home = Folder("");
    Home.Created = 0x1d000000000000a;
    Home.Accessed = 0x1d000000000000b;
    Home.Written = 0x1d000000000000c;
    JournalEntry Bin = Folder("bin", 0x11);
    Bin.Created = 1;
    Bin.Accessed = 2;
    Bin.Written = 3;
    JournalEntry App = File("bin\\App.exe", 0x400, kDigest);
    App.Attributes = 0x21;
    App.Created = 4;
    App.Accessed = 5;
    App.Written = 6;
    Want.Entries = {Home, Named(EntryKind::PatchFolder, "Patches"), Bin, App};
    // In "R", "f", "6", "400" the time comes before the size, the same order as the arguments
    // here.
    Want.Removals = {Removal("bin\\new.dll", 6, 0x400)};
    ExpectSameJournal(*Read, Want);
    // Checks the writer against the fixed text, as the parse above checks the reader.
    EXPECT_EQ(JournalText(Want), Text);
}

// Lines of a journal in the form on disk, around the entries given.
std::string JournalOf(const std::string& Phase, const std::string& Scope,
                      const std::vector<std::string>& Entries) {
    std::string Text = "Tovrin saved state 2\r\nPhase\t" + Phase +
                       "\r\nHome\tC:\\Home\\\r\nPatches\t\r\nScope\t" + Scope +
                       "\r\nSaved\t1dc0ffee0000000\r\n";
    for (const std::string& Line : Entries)
        Text += Line + "\r\n";
    return Text + "End\r\n";
}

// Attributes 0x10 and the times 1, 2 and 3. An empty Rel gives the home folder's own entry.
std::string D(const std::string& Rel) {
    return "D\t10\t1\t2\t3\t" + Rel;
}
std::string F(const std::string& Rel, const std::string& Digest = kDigest) {
    return "F\t20\t1\t2\t3\t5\t" + Digest + "\t" + Rel;
}
std::string A(const std::string& Rel) {
    return "A\t" + Rel;
}
std::string P(const std::string& Rel) {
    return "P\t" + Rel;
}
// A file removal with time 3 and size 5; KeepsEveryPlainName expects these two numbers back.
std::string R(const std::string& Rel) {
    return "R\tf\t3\t5\t" + Rel;
}
// Has to be the first entry of every journal in the folder scope and may not appear in the files
// scope.
const std::string kHome = D("");

// Refused, and the problem names Line ("line 8: ..."); with Line 0 it names
// no line but still says why.
void ExpectRefused(const std::string& Text, int Line) {
    std::string Problem;
    const std::optional<Journal> Read = ParseJournal(Text, Problem);
    EXPECT_FALSE(Read);
    if (Line == 0) {
        EXPECT_NE(Problem, "");
        return;
    }
    const std::string Head = "line " + std::to_string(Line) + ": ";
    EXPECT_EQ(Problem.compare(0, Head.size(), Head), 0) << Problem;
    // The head alone is not enough: some reason has to follow it.
    EXPECT_GT(Problem.size(), Head.size()) << Problem;
}

TEST(Journal, RefusesAJournalThatIsNotAsItShouldBe) {
    // The cases about the first line and the end are cut from this text. "Tovrin saved state 2" is
    // 20 characters, so substr(20) keeps everything from the first line's ending on, and dropping
    // the last 2 characters takes away just the final CR and LF.
    const std::string Valid = JournalOf("saved", "folder", {kHome, F("App.exe")});
    const struct {
        const char* What;
        std::string Text;
        int Line;
    } Cases[] = {
        {"a name twice, in another case",
         JournalOf("saved", "folder", {kHome, F("App.exe"), F("APP.EXE")}), 9},
        {"a name twice, once with \"/\"",
         JournalOf("saved", "folder", {kHome, D("data"), F("data\\a.txt"), F("Data/A.txt")}), 10},
        {"a folder twice", JournalOf("saved", "folder", {kHome, D("data"), D("DATA")}), 9},
        {"a removal twice", JournalOf("restoring", "files", {R("a.txt"), R("A.TXT")}), 8},
        {"a missing file twice", JournalOf("saved", "files", {A("a.txt"), F("a.txt")}), 8},
        {"an entry below no listed folder", JournalOf("saved", "folder", {kHome, F("data\\a.txt")}),
         8},
        {"an entry below a file",
         JournalOf("saved", "folder", {kHome, F("data"), F("data\\a.txt")}), 9},
        {"an entry before its folder",
         JournalOf("saved", "folder", {kHome, F("data\\a.txt"), D("data")}), 8},
        {"a folder below no listed folder", JournalOf("saved", "folder", {kHome, D("a\\b")}), 8},
        {"the home entry missing", JournalOf("saved", "folder", {F("App.exe")}), 7},
        {"no entry at all", JournalOf("saved", "folder", {}), 7},
        {"the home entry not first", JournalOf("saved", "folder", {D("data"), kHome}), 7},
        {"the home entry twice", JournalOf("saved", "folder", {kHome, D("data"), kHome}), 9},
        {"the home folder as a file", JournalOf("saved", "folder", {F("")}), 7},
        {"\"A\" in a folder scope", JournalOf("saved", "folder", {kHome, A("notes.txt")}), 8},
        {"\"D\" in a files scope", JournalOf("saved", "files", {D("data")}), 7},
        {"the home entry in a files scope", JournalOf("saved", "files", {kHome}), 7},
        {"\"P\" in a files scope", JournalOf("saved", "files", {F("a"), P("Patches")}), 8},
        {"\"R\" when saved", JournalOf("saved", "folder", {kHome, R("new.txt")}), 8},
        {"\"R\" when relaunched", JournalOf("relaunched", "folder", {kHome, R("new.txt")}), 8},
        {"\"R\" when saved, single files", JournalOf("saved", "files", {R("new.txt")}), 7},
        {"a digest one digit short",
         JournalOf("saved", "folder", {kHome, F("App.exe", kDigest.substr(1))}), 8},
        {"a digest one digit long",
         JournalOf("saved", "folder", {kHome, F("App.exe", kDigest + "0")}), 8},
        {"a digest in capitals",
         JournalOf("saved", "folder", {kHome, F("App.exe", std::string(64, 'A'))}), 8},
        {"a digest with no hex digit",
         JournalOf("saved", "folder", {kHome, F("App.exe", std::string(63, '0') + "g")}), 8},
        {"no digest", JournalOf("saved", "folder", {kHome, "F\t20\t1\t2\t3\t5\tApp.exe"}), 8},
        {"an unknown entry", JournalOf("saved", "folder", {kHome, "X\tApp.exe"}), 8},
        {"an empty line among the entries", JournalOf("saved", "folder", {kHome, ""}), 8},
        {"a time that is no number",
         JournalOf("saved", "folder", {kHome, "D\t10\t1\tnoon\t3\tdata"}), 8},
        {"a time beyond 64 bits",
         JournalOf("saved", "folder", {kHome, "D\t10\t1\t10000000000000000\t3\tdata"}), 8},
        {"attributes beyond 32 bits",
         JournalOf("saved", "folder", {kHome, "D\t100000000\t1\t2\t3\tdata"}), 8},
        {"an entry with a field too many", JournalOf("saved", "folder", {kHome, "P\tx\ty"}), 8},
        {"no such phase", JournalOf("undone", "folder", {kHome}), 2},
        {"no such scope", JournalOf("saved", "everything", {kHome}), 5},
        {"the home folder without its backslash",
         "Tovrin saved state 2\r\nPhase\tsaved\r\nHome\tC:\\Home\r\nPatches\t\r\nScope\tfolder\r\n"
         "Saved\t1\r\n" +
             kHome + "\r\nEnd\r\n",
         3},
        {"no home folder",
         "Tovrin saved state 2\r\nPhase\tsaved\r\nHome\t\r\nPatches\t\r\nScope\tfolder\r\n"
         "Saved\t1\r\n" +
             kHome + "\r\nEnd\r\n",
         3},
        {"the patch folder without its backslash",
         "Tovrin saved state 2\r\nPhase\tsaved\r\nHome\tC:\\Home\\\r\nPatches\tC:\\P\r\n"
         "Scope\tfolder\r\nSaved\t1\r\n" +
             kHome + "\r\nEnd\r\n",
         4},
        {"no time of the save",
         "Tovrin saved state 2\r\nPhase\tsaved\r\nHome\tC:\\Home\\\r\nPatches\t\r\n"
         "Scope\tfolder\r\nSaved\t\r\n" +
             kHome + "\r\nEnd\r\n",
         6},
        {"a value out of its place",
         "Tovrin saved state 2\r\nHome\tC:\\Home\\\r\nPhase\tsaved\r\nPatches\t\r\n"
         "Scope\tfolder\r\nSaved\t1\r\n" +
             kHome + "\r\nEnd\r\n",
         2},
        {"the journal of another version", "Tovrin saved state 1" + Valid.substr(20), 0},
        {"a wrong first line", "tovrin saved state 2" + Valid.substr(20), 0},
        {"a byte-order mark first", "\xEF\xBB\xBF" + Valid, 0},
        {"lines ended by LF alone",
         "Tovrin saved state 2\nPhase\tsaved\nHome\tC:\\Home\\\n"
         "Patches\t\nScope\tfolder\nSaved\t1\n" +
             kHome + "\nEnd\n",
         0},
        {"more after the end", Valid + "F\t20\t1\t2\t3\t5\t" + kDigest + "\tlate.txt\r\n", 0},
        {"an empty line after the end", Valid + "\r\n", 0},
        {"the last line ending unfinished", Valid.substr(0, Valid.size() - 2), 0},
        {"nothing", "", 0},
    };
    std::string Problem;
    // If Valid itself were refused, the cases derived from it would pass for the wrong reason.
    ASSERT_TRUE(ParseJournal(Valid, Problem)) << Problem;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        ExpectRefused(Case.Text, Case.Line);
    }
}

// A journal cut off anywhere, as by a crash while it was written, is no
// journal at all.
TEST(Journal, ACutOffJournalIsRefusedWhereverItEnds) {
    // Restoring with the whole folder gives a text with folders, files, a patch folder and
    // removals, and names of several bytes a character, so cuts also fall inside a character and
    // between CR and LF.
    const std::string Text = JournalText(Sample(SavedPhase::Restoring, true));
    // Runs from the empty text to one byte short of the whole, so a missing final LF is a cut as
    // well.
    for (std::size_t Length = 0; Length < Text.size(); ++Length) {
        std::string Problem;
        // Fails when the cut text is accepted and also when it is refused without a reason. FAIL
        // leaves the test at the first bad length, which keeps one fault from being reported for
        // thousands of lengths.
        if (ParseJournal(Text.substr(0, Length), Problem) || Problem.empty())
            FAIL() << "cut after " << Length << " bytes: " << Problem;
    }
}

// Names that, joined to a folder, lead out of it, to a stream, to a device
// or to a different name than written; the system ends a name at trailing
// dots and blanks.
const char* const kEscapingNames[] = {
    "..",
    ".",
    "..\\x",
    "../x",
    "data\\..\\..\\x",
    "data\\.\\x",
    "x\\..",
    "...",
    "C:\\x",
    "C:x",
    "C:",
    "c:/x",
    "\\x",
    "/x",
    "\\",
    "\\\\server\\share\\x",
    "//server/share/x",
    "\\\\?\\C:\\x",
    "\\\\.\\COM1",
    "a:b",
    "App.exe::$DATA",
    "CON",
    "con",
    "nul.txt",
    "nul .txt",
    "COM1",
    "com9.dat",
    "lpt9.log",
    "LPT1",
    "AUX.tar.gz",
    "PRN",
    "CONIN$",
    "conout$",
    "COM\xC2\xB9",
    "lpt\xC2\xB3.txt",
    "data\\prn",
    "a.",
    "a ",
    "data.\\x",
    "x\\a ",
    "a\\\\b",
    "",
    "a\\",
    "a/",
    "*.exe",
    "a?b",
    "a\"b",
    "<a>",
    "a|b",
    "a\x01z",
    "a\x1f",
    "a\rb",
};

TEST(Journal, RefusesEveryPathThatLeavesTheHomeFolderWhereverItStands) {
    for (const char* Name : kEscapingNames) {
        SCOPED_TRACE(testing::Message() << "\"" << Name << "\"");
        ExpectRefused(JournalOf("saved", "folder", {kHome, F(Name)}), 8);
        // The empty name is refused here too, as a second home entry.
        ExpectRefused(JournalOf("saved", "folder", {kHome, D(Name)}), 8);
        ExpectRefused(JournalOf("saved", "folder", {kHome, P(Name)}), 8);
        // The same name below a folder that is listed, so that the missing folder cannot be the
        // cause. The empty name becomes "data\" here, which ends in a backslash.
        ExpectRefused(
            JournalOf("saved", "folder", {kHome, D("data"), F("data\\" + std::string(Name))}), 9);
        ExpectRefused(JournalOf("saved", "files", {F(Name)}), 7);
        ExpectRefused(JournalOf("saved", "files", {A(Name)}), 7);
        ExpectRefused(JournalOf("restoring", "folder", {kHome, R(Name)}), 8);
        // The removal follows a good entry, so the check has to reach the removals and not stop at
        // the entries.
        ExpectRefused(JournalOf("restoring", "files", {F("App.exe"), R(Name)}), 8);
    }
}

// Near neighbours of the refused names, so that the rule does not grow too wide. A device name
// counts only as the whole part before the first dot: "nul.txt" is refused, but "nul_.txt",
// "x.con" and "CONSOLE" are not, and "COM10" is not "COM1". Dots and blanks matter at the end of a
// name and not at its start, so "...a" is kept while "..." is refused.
const char* const kPlainNames[] = {
    "App.exe",
    "data\\settings.ini",
    "data/settings.ini",
    "Приложение\\данные.txt",
    "应用\\a.exe",
    "😀.txt",
    "Tamsel App\\bin\\Tamsel App.exe",
    ".hidden",
    "a..b",
    "...a",
    " leading blank",
    "a.b.c",
    "~$temp.doc",
    "CONSOLE",
    "CON-x",
    "x.con",
    "nul_.txt",
    "COM10",
    "LPT",
    "COMa",
    "AUX1",
    "x\\..a",
};

TEST(IsPlainRelativePath, KeepsNamesInsideTheFolder) {
    for (const char* Name : kPlainNames)
        EXPECT_TRUE(IsPlainRelativePath(Name)) << "\"" << Name << "\"";
}

// What the saved state has as a file may be a folder by the time a restore
// begins, or the other way round: that name is both kept and removed.
TEST(Journal, ARemovalMayNameWhatTheSavedStateKeepsAsAnotherKind) {
    std::string Problem;
    // "App.exe" is kept as a file and "app.exe" removed as a folder. Names are compared without
    // regard to case, but entries only with entries and removals only with removals, so this is no
    // duplicate.
    const std::optional<Journal> Read = ParseJournal(
        JournalOf("restoring", "folder", {kHome, F("App.exe"), "R\td\t0\t0\tapp.exe"}), Problem);
    ASSERT_TRUE(Read) << Problem;
    // Guards the index below.
    ASSERT_EQ(Read->Removals.size(), 1u);
    EXPECT_EQ(Read->Removals[0].Kind, RemovalKind::Folder);
    // Comes back in the case it was written in, not in that of the entry.
    EXPECT_EQ(Read->Removals[0].Rel, "app.exe");
}

TEST(Journal, ARemovalOfNoKnownKindIsRefused) {
    // The first has the right number of fields but an unknown kind, the second has no kind, time
    // or size at all.
    ExpectRefused(JournalOf("restoring", "folder", {kHome, "R\tx\t0\t0\tnew.txt"}), 8);
    ExpectRefused(JournalOf("restoring", "folder", {kHome, "R\tnew.txt"}), 8);
}

TEST(IsPlainRelativePath, RefusesNamesThatLeaveItOrNameADevice) {
    for (const char* Name : kEscapingNames)
        EXPECT_FALSE(IsPlainRelativePath(Name)) << "\"" << Name << "\"";
    // Kept out of the shared list because a line feed or tab would split the journal's line or
    // field, and the journal would be refused for that instead of for the name.
    EXPECT_FALSE(IsPlainRelativePath("a\nb"));
    EXPECT_FALSE(IsPlainRelativePath("a\tb"));
    // The length is given because a plain C string would end at the zero byte and leave the
    // harmless name "a".
    EXPECT_FALSE(IsPlainRelativePath(std::string("a\0b", 3)));
}

TEST(Journal, KeepsEveryPlainName) {
    for (const char* Name : kPlainNames) {
        SCOPED_TRACE(Name);
        const std::string Text =
            JournalOf("restoring", "files", {F(Name), R("old\\" + std::string(Name))});
        std::string Problem;
        const std::optional<Journal> Read = ParseJournal(Text, Problem);
        ASSERT_TRUE(Read) << Problem;
        ASSERT_EQ(Read->Entries.size(), 1u);
        // Compared as written: "data/settings.ini" must keep its "/".
        EXPECT_EQ(Read->Entries[0].Rel, Name);
        ExpectSameRemovals(Read->Removals, {Removal("old\\" + std::string(Name), 3, 5)});
    }
}

// Names reach the system through its UTF-16 calls. Windows XP drops each
// byte that begins no UTF-8 character ("..\xFF" becomes ".."); later
// versions put U+FFFD in its place ("a\xFF" and "a\xFE" name one file). A
// name that is not UTF-8 cannot be judged before it is converted.
TEST(IsPlainRelativePath, RefusesBytesThatAreNoUtf8Character) {
    // Only broken sequences are refused, not every byte above 0x7F: the Cyrillic and Chinese names
    // and the emoji in kPlainNames have to pass the same function.
    const char* const Names[] = {
        "..\xFF",                  // ".." on XP
        "\xC0..\xC0",              // ".." on XP
        "data\\..\xFF\\..\xFF\\x", // above the folder on XP
        "CON\xC0",                 // the console on XP
        "nul\x80.txt",             // the null device on XP
        "a.\xFF",                  // "a" on XP
        "a\xFF",                   // the same file as "a\xFE" after XP
        "\xC0\xAE\xC0\xAE",        // ".." written with two bytes a character
        "\xED\xA0\x80",            // a surrogate
        "a\xE5\xBA",               // cut off
        "\xF4\x90\x80\x80",        // beyond U+10FFFF
    };
    // PrintToString writes bytes that cannot be printed as escapes, so a failure shows which name
    // it was.
    for (const char* Name : Names)
        EXPECT_FALSE(IsPlainRelativePath(Name)) << testing::PrintToString(std::string(Name));
    ExpectRefused(JournalOf("saved", "folder", {kHome, F("..\xFF")}), 8);
    ExpectRefused(JournalOf("saved", "files", {F("a\xFF"), F("a\xFE")}), 7);
}

} // namespace
