#include "files/DirectoryList.h"

#include "base/KernelHandles.h"
#include "files/FileStamp.h"
#include "forms/Application.h"
#include "forms/Screen.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using fixture::MakeFile;
using fixture::MakeFolder;
using fixture::TempFolder;

std::vector<std::string> Names(const DirectoryRec* First) {
    std::vector<std::string> names;
    for (const DirectoryRec* entry = First; entry != nullptr; entry = entry->Next)
        names.push_back(entry->Name);
    return names;
}

std::vector<std::string> ListNames(const std::string& Path, int Options, bool IncludePath,
                                   std::uint32_t Attr) {
    const DirectoryChain chain(ListDirectory(Path, Options, IncludePath, false, Attr));
    return Names(chain.get());
}

std::vector<std::string> Sorted(std::vector<std::string> Names) {
    std::sort(Names.begin(), Names.end());
    return Names;
}

bool IsDir(const WIN32_FIND_DATAA& Found) {
    return (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(ListDirectory, TrailingBackslashListsTheContentsElseTheFolderItself) {
    const TempFolder temp;
    const std::string folder = temp.Path() + "d";
    MakeFolder(folder);
    MakeFolder(folder + "2");
    MakeFile(folder + "\\a.txt");
    MakeFile(folder + "\\a.txt.bak");
    MakeFolder(folder + "\\sub");

    EXPECT_EQ(Sorted(ListNames(folder + "\\", 0, false, 16)),
              (std::vector<std::string>{"a.txt", "a.txt.bak", "sub"}));
    EXPECT_EQ(ListNames(folder, 0, false, 16), (std::vector<std::string>{"d"}));
    EXPECT_EQ(
        Sorted(ListNames(folder + "\\", 0, true, 16)),
        (std::vector<std::string>{folder + "\\a.txt", folder + "\\a.txt.bak", folder + "\\sub"}));
    EXPECT_EQ(ListNames(folder, 0, true, 16), (std::vector<std::string>{folder}));
    // Without the folder bit the folder's own entry is not listed.
    EXPECT_TRUE(ListNames(folder, 0, false, 0).empty());
    EXPECT_EQ(ListNames(folder + "\\a.txt", 0, true, 16),
              (std::vector<std::string>{folder + "\\a.txt"}));
}

struct MaskCase {
    std::uint32_t mask;
    std::vector<std::string> listed; // in name order
};

TEST(ListDirectory, SearchAttributeMaskDecidesHiddenSystemAndFolders) {
    const TempFolder temp;
    const std::string& d = temp.Path();
    MakeFile(d + "plain.txt");
    MakeFile(d + "ro.txt");
    MakeFile(d + "hid.txt");
    MakeFile(d + "sys.txt");
    MakeFile(d + "hs.txt");
    MakeFolder(d + "sub");
    MakeFolder(d + "hsub");
    fixture::SetAttributes(d + "ro.txt", FILE_ATTRIBUTE_READONLY);
    fixture::SetAttributes(d + "hid.txt", FILE_ATTRIBUTE_HIDDEN);
    fixture::SetAttributes(d + "sys.txt", FILE_ATTRIBUTE_SYSTEM);
    fixture::SetAttributes(d + "hs.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    fixture::SetAttributes(d + "hsub", FILE_ATTRIBUTE_HIDDEN);

    const MaskCase cases[] = {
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
    for (const MaskCase& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        EXPECT_EQ(Sorted(ListNames(d, 0, false, c.mask)), c.listed);
    }
}

TEST(ListDirectory, DirsOnlyLeavesHiddenAndSystemFoldersOut) {
    const TempFolder temp;
    const std::string& d = temp.Path();
    MakeFolder(d + "a");
    MakeFolder(d + "b");
    MakeFolder(d + "hidden");
    MakeFolder(d + "system");
    MakeFile(d + "file.txt");
    fixture::SetAttributes(d + "hidden", FILE_ATTRIBUTE_HIDDEN);
    fixture::SetAttributes(d + "system", FILE_ATTRIBUTE_SYSTEM);
    // The mask given is replaced by the folder bit alone.
    EXPECT_EQ(Sorted(ListNames(d, ldDirsOnly, false, 0xFF)), (std::vector<std::string>{"a", "b"}));
}

TEST(ListDirectory, ByDateOrdersOneTwoSecondStepByUpperCasedName) {
    const TempFolder temp;
    const std::string& d = temp.Path();
    for (const char* name : {"d.txt", "C.EXE", "b.exe", "a.txt"})
        MakeFile(d + name);
    fixture::StampLocal(d + "a.txt", 2004, 3, 14, 9, 0, 0);
    fixture::StampLocal(d + "C.EXE", 2004, 3, 15, 10, 0, 0);
    fixture::StampLocal(d + "b.exe", 2004, 3, 15, 10, 0, 1);
    fixture::StampLocal(d + "d.txt", 2004, 3, 16, 8, 0, 0);
    EXPECT_EQ(ListNames(d, ldByDate, false, 0),
              (std::vector<std::string>{"a.txt", "b.exe", "C.EXE", "d.txt"}));
    EXPECT_EQ(ListNames(d, ldByDate | ldDescending, false, 0),
              (std::vector<std::string>{"d.txt", "C.EXE", "b.exe", "a.txt"}));
}

struct FolderOrderCase {
    int options;
    std::vector<std::string> listed;
};

TEST(ListDirectory, FolderOptions) {
    const TempFolder temp;
    const std::string& d = temp.Path();
    for (const char* name : {"b", "A", "c", "a2"})
        MakeFolder(d + name);
    MakeFile(d + "x.txt");
    const std::vector<std::string> systemOrder = fixture::SystemOrder(d + "*.*", IsDir);

    const FolderOrderCase cases[] = {
        {ldDirsOnly, systemOrder},
        {ldDirsOnly | ldByDate, {"A", "a2", "b", "c"}},
        {ldDirsOnly | ldByName, {"A", "a2", "b", "c"}},
        {ldDirsOnly | ldDescending, {"c", "b", "a2", "A"}},
    };
    for (const FolderOrderCase& c : cases) {
        SCOPED_TRACE("options " + std::to_string(c.options));
        EXPECT_EQ(ListNames(d, c.options, false, 0), c.listed);
    }
}

TEST(ListDirectory, DirsFirstAloneGivesFoldersByNameThenTheRestInTheSystemsOrder) {
    const TempFolder temp;
    const std::string& d = temp.Path();
    for (const char* name : {"b", "A", "c"})
        MakeFolder(d + name);
    for (const char* name : {"z.txt", "y.txt", "m.txt", "hidden.txt"})
        MakeFile(d + name);
    fixture::SetAttributes(d + "hidden.txt", FILE_ATTRIBUTE_HIDDEN);

    std::vector<std::string> expected = {"A", "b", "c"};
    for (const std::string& name : fixture::SystemOrder(d + "*.*", [](const WIN32_FIND_DATAA& f) {
             return (f.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) == 0;
         }))
        expected.push_back(name);
    EXPECT_EQ(ListNames(d, ldDirsFirst, false, 0), expected);
}

TEST(ListDirectory, EmptyFolderAndUnmatchedMaskGiveNone) {
    const TempFolder temp;
    const std::string& d = temp.Path();
    MakeFolder(d + "empty");
    MakeFile(d + "a.txt");
    const int options[] = {0, ldByDate, ldDirsOnly, ldDirsFirst | ldDescending};
    for (int option : options) {
        SCOPED_TRACE("options " + std::to_string(option));
        EXPECT_EQ(ListDirectory(d + "empty\\", option, true, true, 0xFF), nullptr);
        EXPECT_EQ(ListDirectory(d + "*.none", option, true, true, 0xFF), nullptr);
        EXPECT_EQ(ListDirectory(d + "missing\\", option, true, true, 0xFF), nullptr);
    }
    FreeDirectoryList(nullptr);
}

TEST(ListDirectory, RecordFields) {
    const TempFolder temp;
    const std::string& d = temp.Path();
    MakeFile(d + "small.txt", "12345");
    fixture::SetAttributes(d + "small.txt", FILE_ATTRIBUTE_READONLY);
    fixture::StampLocal(d + "small.txt", 2004, 3, 15, 14, 30, 17);
    {
        // 4 GiB and 7 bytes, sparse: only the low 32 bits reach Size.
        const FileHandle big(CreateFileA((d + "big.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(big);
        LARGE_INTEGER size;
        size.QuadPart = 0x100000007LL;
        ASSERT_TRUE(SetFilePointerEx(big.Get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(big.Get()));
    }

    const DirectoryChain chain(ListDirectory(d, ldByName, true, false, 0));
    ASSERT_EQ(Names(chain.get()), (std::vector<std::string>{d + "big.bin", d + "small.txt"}));
    const DirectoryRec& big = *chain;
    const DirectoryRec& small = *chain->Next;
    EXPECT_EQ(big.Size, 7u);
    EXPECT_EQ(small.Size, 5u);
    const std::int32_t date = ((2004 - 1980) << 9) | (3 << 5) | 15;
    const std::int32_t time = (14 << 11) | (30 << 5) | (17 / 2);
    EXPECT_EQ(small.Time, (date << 16) | time);
    EXPECT_NE(small.Attr & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(big.Attr & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(big.Extra.empty());
    EXPECT_TRUE(small.Extra.empty());
    EXPECT_EQ(big.Prev, nullptr);
    EXPECT_EQ(small.Prev, &big);
    EXPECT_EQ(small.Next, nullptr);
}

TEST(FreeDirectoryList, FreesAChainOfAMillionRecords) {
    DirectoryRec* first = nullptr;
    DirectoryRec* last = nullptr;
    for (int i = 0; i < 1000000; ++i) {
        auto record = new DirectoryRec;
        record->Name = "entry";
        record->Prev = last;
        (last != nullptr ? last->Next : first) = record;
        last = record;
    }
    FreeDirectoryList(first);
}

// Counts the messages it gets and notes the cursor shown at the time.
struct MessageProbe {
    int received = 0;
    int cursorSeen = crDefault;
};

LRESULT CALLBACK ProbeProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_APP) {
        auto probe = reinterpret_cast<MessageProbe*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
        ++probe->received;
        probe->cursorSeen = Screen().Cursor();
        return 0;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}

class ListingWhileAlive : public ::testing::Test {
  protected:
    void SetUp() override {
        Application();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ProbeProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TovrinListingProbe";
        RegisterClassA(&windowClass);
        window_.Reset(CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, windowClass.hInstance, nullptr));
        ASSERT_NE(window_.Get(), nullptr);
        SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&probe_));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            MakeFile(temp_.Path() + name);
        Screen().SetCursor(crArrow);
    }
    void TearDown() override { Screen().SetCursor(crDefault); }

    void Post() { ASSERT_TRUE(PostMessageA(window_.Get(), WM_APP, 0, 0)); }

    TempFolder temp_;
    UniqueWindow window_;
    MessageProbe probe_;
};

TEST_F(ListingWhileAlive, KeepAliveHandlesMessagesUnderTheHourGlass) {
    Post();
    const DirectoryChain chain(ListDirectory(temp_.Path(), 0, false, true, 0));
    EXPECT_EQ(Names(chain.get()).size(), 3u);
    EXPECT_EQ(probe_.received, 1);
    EXPECT_EQ(probe_.cursorSeen, crHourGlass);
    EXPECT_EQ(Screen().Cursor(), crArrow);
}

TEST_F(ListingWhileAlive, WithoutKeepAliveMessagesWait) {
    Post();
    const DirectoryChain chain(ListDirectory(temp_.Path(), ldByName, false, false, 0));
    EXPECT_EQ(Names(chain.get()).size(), 3u);
    EXPECT_EQ(probe_.received, 0);
    EXPECT_EQ(Screen().Cursor(), crArrow);
}

TEST_F(ListingWhileAlive, NothingFoundLeavesTheCursorAlone) {
    Post();
    EXPECT_EQ(ListDirectory(temp_.Path() + "*.none", 0, false, true, 0), nullptr);
    EXPECT_EQ(probe_.received, 0);
    EXPECT_EQ(Screen().Cursor(), crArrow);
}

} // namespace
