/*
 * Builds small folder trees in a temporary folder, lists them with ListDirectory and compares the
 * names, their order and the record fields. List packs its arguments into a ListingRequest, and
 * Names and ListNames reduce the result to names in the order given. Where the options promise no
 * order, a test either sorts the result or asks the fixture for the system's own order. The last
 * tests post a message to a hidden window to see whether the caller's pump runs during a listing.
 */
#include "files/DirectoryList.h"

#include "base/KernelHandles.h"
#include "files/FileStamp.h"
#include "forms/Handles.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using fixture::MakeFile;
using fixture::MakeFolder;
using fixture::TempFolder;

std::vector<std::string> Names(const std::vector<ListingEntry>& Entries) {
    std::vector<std::string> Names;
    for (const ListingEntry& Entry : Entries)
        Names.push_back(Entry.Name);
    return Names;
}

// Pump is empty by default, so a test that does not name one lists without handling any messages.
std::vector<ListingEntry> List(const std::string& Path, int Options, bool IncludePath,
                               std::uint32_t Attr, std::function<void()> Pump = {}) {
    ListingRequest Request;
    Request.Path = Path;
    Request.Options = Options;
    Request.IncludePath = IncludePath;
    Request.Attr = Attr;
    Request.Pump = std::move(Pump);
    return ListDirectory(Request);
}

std::vector<std::string> ListNames(const std::string& Path, int Options, bool IncludePath,
                                   std::uint32_t Attr) {
    return Names(List(Path, Options, IncludePath, Attr));
}

// Takes a copy, so the caller's list keeps its order. The comparison is by byte, with capitals
// before small letters, and expected lists have to be written in that order.
std::vector<std::string> Sorted(std::vector<std::string> Names) {
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Filter for fixture::SystemOrder that keeps folders only.
bool IsDir(const WIN32_FIND_DATAA& Found) {
    return (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(ListDirectory, TrailingBackslashListsTheContentsElseTheFolderItself) {
    const TempFolder Temp;
    const std::string Folder = Temp.Path() + "d";
    MakeFolder(Folder);
    // The names d2 and a.txt.bak begin like d and a.txt. They would turn up in the exact lists
    // below if a path were matched as a prefix.
    MakeFolder(Folder + "2");
    MakeFile(Folder + "\\a.txt");
    MakeFile(Folder + "\\a.txt.bak");
    MakeFolder(Folder + "\\sub");

    EXPECT_EQ(Sorted(ListNames(Folder + "\\", 0, false, 16)),
              (std::vector<std::string>{"a.txt", "a.txt.bak", "sub"}));
    // Without the backslash the last part of the path is itself the thing looked for, so the
    // answer is the single entry d and not what lies in it.
    EXPECT_EQ(ListNames(Folder, 0, false, 16), (std::vector<std::string>{"d"}));
    EXPECT_EQ(
        Sorted(ListNames(Folder + "\\", 0, true, 16)),
        (std::vector<std::string>{Folder + "\\a.txt", Folder + "\\a.txt.bak", Folder + "\\sub"}));
    // The path put in front is that of the parent, so the result is the folder's full path and not
    // the folder followed by its own name.
    EXPECT_EQ(ListNames(Folder, 0, true, 16), (std::vector<std::string>{Folder}));
    // Without the folder bit the folder's own entry is not listed.
    EXPECT_TRUE(ListNames(Folder, 0, false, 0).empty());
    EXPECT_EQ(ListNames(Folder + "\\a.txt", 0, true, 16),
              (std::vector<std::string>{Folder + "\\a.txt"}));
}

struct MaskCase {
    // Hidden (2), system (4) and folder (16) must each be allowed here before an entry that has
    // them is listed. The read-only bit makes no difference: ro.txt appears even with mask 0.
    std::uint32_t Mask;
    std::vector<std::string> Listed; // in name order
};

TEST(ListDirectory, SearchAttributeMaskDecidesHiddenSystemAndFolders) {
    const TempFolder Temp;
    const std::string& D = Temp.Path();
    MakeFile(D + "plain.txt");
    MakeFile(D + "ro.txt");
    MakeFile(D + "hid.txt");
    MakeFile(D + "sys.txt");
    MakeFile(D + "hs.txt");
    MakeFolder(D + "sub");
    MakeFolder(D + "hsub");
    fixture::SetAttributes(D + "ro.txt", FILE_ATTRIBUTE_READONLY);
    fixture::SetAttributes(D + "hid.txt", FILE_ATTRIBUTE_HIDDEN);
    fixture::SetAttributes(D + "sys.txt", FILE_ATTRIBUTE_SYSTEM);
    // Needs both bits at once: with 2 or 4 alone hs.txt stays out, and with 7 it is listed. In the
    // same way hsub is missing at 16 and present at 18.
    fixture::SetAttributes(D + "hs.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    fixture::SetAttributes(D + "hsub", FILE_ATTRIBUTE_HIDDEN);

    const MaskCase Cases[] = {
        {0, {"plain.txt", "ro.txt"}},
        {1, {"plain.txt", "ro.txt"}},
        {32, {"plain.txt", "ro.txt"}},
        {2, {"hid.txt", "plain.txt", "ro.txt"}},
        {4, {"plain.txt", "ro.txt", "sys.txt"}},
        {7, {"hid.txt", "hs.txt", "plain.txt", "ro.txt", "sys.txt"}},
        {16, {"plain.txt", "ro.txt", "sub"}},
        {18, {"hid.txt", "hsub", "plain.txt", "ro.txt", "sub"}},
        {23, {"hid.txt", "hs.txt", "hsub", "plain.txt", "ro.txt", "sub", "sys.txt"}},
    };
    for (const MaskCase& C : Cases) {
        SCOPED_TRACE("mask " + std::to_string(C.Mask));
        // Sorted because option 0 asks for no order, and the system's order depends on the file
        // system.
        EXPECT_EQ(Sorted(ListNames(D, 0, false, C.Mask)), C.Listed);
    }
}

TEST(ListDirectory, DirsOnlyLeavesHiddenAndSystemFoldersOut) {
    const TempFolder Temp;
    const std::string& D = Temp.Path();
    MakeFolder(D + "a");
    MakeFolder(D + "b");
    MakeFolder(D + "hidden");
    MakeFolder(D + "system");
    MakeFile(D + "file.txt");
    // The mask 0xFF used below includes the hidden and system bits, so these two folders would be
    // listed if it were honoured.
    fixture::SetAttributes(D + "hidden", FILE_ATTRIBUTE_HIDDEN);
    fixture::SetAttributes(D + "system", FILE_ATTRIBUTE_SYSTEM);
    // The mask given is replaced by the folder bit alone.
    EXPECT_EQ(Sorted(ListNames(D, ldDirsOnly, false, 0xFF)), (std::vector<std::string>{"a", "b"}));
}

TEST(ListDirectory, ByDateOrdersOneTwoSecondStepByUpperCasedName) {
    const TempFolder Temp;
    const std::string& D = Temp.Path();
    for (const char* Name : {"d.txt", "C.EXE", "b.exe", "a.txt"})
        MakeFile(D + Name);
    fixture::StampLocal(D + "a.txt", 2004, 3, 14, 9, 0, 0);
    // C.EXE is stamped at second 0 and b.exe at second 1. File times in this format count steps of
    // two seconds, so both fall into step 0 and tie.
    fixture::StampLocal(D + "C.EXE", 2004, 3, 15, 10, 0, 0);
    fixture::StampLocal(D + "b.exe", 2004, 3, 15, 10, 0, 1);
    fixture::StampLocal(D + "d.txt", 2004, 3, 16, 8, 0, 0);
    // The tie is settled by B.EXE coming before C.EXE. Comparing the exact seconds, or the names
    // without changing case, would put C.EXE first.
    EXPECT_EQ(ListNames(D, ldByDate, false, 0),
              (std::vector<std::string>{"a.txt", "b.exe", "C.EXE", "d.txt"}));
    // Descending turns the tie round as well, so the list is the exact reverse of the one above.
    EXPECT_EQ(ListNames(D, ldByDate | ldDescending, false, 0),
              (std::vector<std::string>{"d.txt", "C.EXE", "b.exe", "a.txt"}));
}

struct FolderOrderCase {
    int Options;
    std::vector<std::string> Listed;
};

TEST(ListDirectory, FolderOptions) {
    const TempFolder Temp;
    const std::string& D = Temp.Path();
    for (const char* Name : {"b", "A", "c", "a2"})
        MakeFolder(D + Name);
    MakeFile(D + "x.txt");
    // Asked of the system at run time, since different file systems return the same folders in
    // different orders.
    const std::vector<std::string> SystemOrder = fixture::SystemOrder(D + "*.*", IsDir);

    // With ldDirsOnly alone the system's order stays. Descending without a sort option still sorts
    // by name, and the date option gives name order here too. Case is ignored: A, A2, B, C. The
    // file x.txt must not appear in any row.
    const FolderOrderCase Cases[] = {
        {ldDirsOnly, SystemOrder},
        {ldDirsOnly | ldByDate, {"A", "a2", "b", "c"}},
        {ldDirsOnly | ldByName, {"A", "a2", "b", "c"}},
        {ldDirsOnly | ldDescending, {"c", "b", "a2", "A"}},
    };
    for (const FolderOrderCase& C : Cases) {
        SCOPED_TRACE("options " + std::to_string(C.Options));
        EXPECT_EQ(ListNames(D, C.Options, false, 0), C.Listed);
    }
}

TEST(ListDirectory, DirsFirstAloneGivesFoldersByNameThenTheRestInTheSystemsOrder) {
    const TempFolder Temp;
    const std::string& D = Temp.Path();
    for (const char* Name : {"b", "A", "c"})
        MakeFolder(D + Name);
    for (const char* Name : {"z.txt", "y.txt", "m.txt", "hidden.txt"})
        MakeFile(D + Name);
    fixture::SetAttributes(D + "hidden.txt", FILE_ATTRIBUTE_HIDDEN);

    // Folders are expected although the mask passed below is 0, so ldDirsFirst brings them in
    // without the folder bit.
    std::vector<std::string> Expected = {"A", "b", "c"};
    // Leaves out hidden.txt, which mask 0 does not admit, and the folders, which already stand at
    // the front.
    for (const std::string& Name : fixture::SystemOrder(D + "*.*", [](const WIN32_FIND_DATAA& F) {
             return (F.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) == 0;
         }))
        Expected.push_back(Name);
    EXPECT_EQ(ListNames(D, ldDirsFirst, false, 0), Expected);
}

TEST(ListDirectory, EmptyFolderAndUnmatchedMaskGiveNone) {
    const TempFolder Temp;
    const std::string& D = Temp.Path();
    MakeFolder(D + "empty");
    MakeFile(D + "a.txt");
    // Covers the plain, sorted, folders-only and folders-first listings, since each has to cope
    // with having nothing to return.
    const int Options[] = {0, ldByDate, ldDirsOnly, ldDirsFirst | ldDescending};
    for (int Option : Options) {
        SCOPED_TRACE("options " + std::to_string(Option));
        EXPECT_TRUE(List(D + "empty\\", Option, true, 0xFF).empty());
        EXPECT_TRUE(List(D + "*.none", Option, true, 0xFF).empty());
        // A folder that does not exist gives an empty list just like an empty one, so the result
        // alone does not tell a caller which it was.
        EXPECT_TRUE(List(D + "missing\\", Option, true, 0xFF).empty());
    }
}

TEST(ListDirectory, RecordFields) {
    const TempFolder Temp;
    const std::string& D = Temp.Path();
    MakeFile(D + "small.txt", "12345");
    fixture::SetAttributes(D + "small.txt", FILE_ATTRIBUTE_READONLY);
    fixture::StampLocal(D + "small.txt", 2004, 3, 15, 14, 30, 17);
    {
        // 4 GiB and 7 bytes, sparse: only the low 32 bits reach Size.
        const FileHandle Big(CreateFileA((D + "big.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(Big);
        LARGE_INTEGER Size;
        Size.QuadPart = 0x100000007LL;
        ASSERT_TRUE(SetFilePointerEx(Big.Get(), Size, nullptr, FILE_BEGIN));
        // Sets the length at the current file pointer, which the call before moved, so nothing has
        // to be written to reach this size.
        ASSERT_TRUE(SetEndOfFile(Big.Get()));
    }

    // The block above has ended, so its handle is gone before the listing. While a file is open,
    // its directory entry may still show an old size.
    const std::vector<ListingEntry> Entries = List(D, ldByName, true, 0);
    // Stops the test on a mismatch, because the next lines index the list. Sorting by name is what
    // puts big.bin at 0 and small.txt at 1.
    ASSERT_EQ(Names(Entries), (std::vector<std::string>{D + "big.bin", D + "small.txt"}));
    const ListingEntry& Big = Entries[0];
    const ListingEntry& Small = Entries[1];
    EXPECT_EQ(Big.Size, 7u);
    EXPECT_EQ(Small.Size, 5u);
    // The packed DOS date: years since 1980 from bit 9, the month from bit 5, then the day. Here
    // 24, 3 and 15 give 12288 + 96 + 15 = 12399, or 0x306F.
    const std::int32_t Date = ((2004 - 1980) << 9) | (3 << 5) | 15;
    // Hours from bit 11, minutes from bit 5, then seconds halved: 28672 + 960 + 8 = 29640, or
    // 0x73C8. The odd second is lost, so 17 is stored as 8 and reads back as 16. With the date in
    // the high half, Time is 0x306F73C8.
    const std::int32_t Time = (14 << 11) | (30 << 5) | (17 / 2);
    EXPECT_EQ(Small.Time, (Date << 16) | Time);
    EXPECT_NE(Small.Attr & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(Big.Attr & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(Big.Extra.empty());
    EXPECT_TRUE(Small.Extra.empty());
}

// Counts the messages it gets.
struct MessageProbe {
    int Received = 0;
};

LRESULT CALLBACK ProbeProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    // Only WM_APP touches the window's user data. Messages sent while the window is being created
    // arrive before SetUp stores the probe there, and they go to DefWindowProcA.
    if (Message == WM_APP) {
        ++reinterpret_cast<MessageProbe*>(GetWindowLongPtrA(Window, GWLP_USERDATA))->Received;
        return 0;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}

class ListingWhileAlive : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA WindowClass{};
        WindowClass.lpfnWndProc = ProbeProc;
        WindowClass.hInstance = GetModuleHandleA(nullptr);
        WindowClass.lpszClassName = "TovrinListingProbe";
        // The class stays registered for the life of the process. When the fixture is set up again
        // this call fails, and the window is created from the class already there.
        RegisterClassA(&WindowClass);
        // A message-only window: it is never shown, but messages posted to it wait in this
        // thread's queue like those of a visible one.
        FWindow.Reset(CreateWindowExA(0, WindowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, WindowClass.hInstance, nullptr));
        ASSERT_NE(FWindow.Get(), nullptr);
        SetWindowLongPtrA(FWindow.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&FProbe));
        for (const char* Name : {"a.txt", "b.txt", "c.txt"})
            MakeFile(FTemp.Path() + Name);
    }

    // Only queues the message. ProbeProc sees it when this thread next takes messages, which is
    // what the tests watch for.
    void Post() { ASSERT_TRUE(PostMessageA(FWindow.Get(), WM_APP, 0, 0)); }
    // The caller's pump: this thread's messages, as a program's loop takes them.
    static void Pump() {
        MSG Message;
        // PeekMessageA returns at once when the queue is empty, so the pump ends. GetMessageA
        // would wait there and hold up the listing.
        while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&Message);
    }

    TempFolder FTemp;
    UniqueWindow FWindow;
    // Destroyed before FWindow, as members go in reverse order. The messages of the window's
    // destruction do not read it, since they are not WM_APP.
    MessageProbe FProbe;
};

// The caller's pump runs while the listing does, sorted or not.
TEST_F(ListingWhileAlive, TheCallersPumpKeepsItsWindowsResponsive) {
    for (const int Options : {0, static_cast<int>(ldByName)}) {
        SCOPED_TRACE("options " + std::to_string(Options));
        // Both rounds use the same window and probe, so the count from the first must not carry
        // over into the second.
        FProbe.Received = 0;
        // Posted before the listing, which runs on this same thread, so the message can be counted
        // by the next check only if List itself calls the pump.
        Post();
        EXPECT_EQ(List(FTemp.Path(), Options, false, 0, Pump).size(), 3u);
        EXPECT_EQ(FProbe.Received, 1);
    }
}

TEST_F(ListingWhileAlive, WithoutAPumpMessagesWait) {
    Post();
    EXPECT_EQ(List(FTemp.Path(), ldByName, false, 0).size(), 3u);
    EXPECT_EQ(FProbe.Received, 0);
    // Shows that the message was waiting all along and had not been lost, which a count of 0 alone
    // would not prove.
    Pump();
    EXPECT_EQ(FProbe.Received, 1);
}

} // namespace
