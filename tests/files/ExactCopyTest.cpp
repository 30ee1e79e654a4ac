#include "files/ExactCopy.h"

#include "base/Sha256.h"
#include "files/MakeFolders.h"
#include "files/TreeRemoval.h"
#include "support/Fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using fixture::ContentOf;
using fixture::Exists;
using fixture::MakeFile;
using fixture::MakeFolder;
using fixture::TempFolder;

FILETIME TimeOf(std::uint64_t Ticks) {
    return FileTimeOf(Ticks);
}

// A copy is the file as it was: contents, times, attributes, and the size
// and digest that a later check compares it with. (Wine keeps no creation
// time of its own on these file systems, so that one is not looked at.)
TEST(ExactCopy, TheCopyKeepsContentsTimesAndAttributesAndNamesItsDigest) {
    const TempFolder Temp;
    const std::string From = Temp.Path() + "data.bin";
    const std::string Content(3 << 20 | 12345, 'q'); // more than one piece
    MakeFile(From, Content);
    const FILETIME Created = TimeOf(130000000000000000ULL);
    const FILETIME Accessed = TimeOf(131000000000000000ULL);
    const FILETIME Written = TimeOf(132000000000000000ULL);
    {
        const FileHandle File(CreateFileA(From.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(File);
        ASSERT_TRUE(SetFileTime(File.Get(), &Created, &Accessed, &Written));
    }
    const std::function<void()> Pump;
    CopyWork Job(Pump);
    const std::string To = Temp.Path() + "copy.bin";
    const CopiedFile Copied =
        CopyExactly(From, To, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, Job);

    ASSERT_EQ(Copied.Error, DWORD{ERROR_SUCCESS}) << Copied.FailedPath;
    EXPECT_EQ(ContentOf(To), Content);
    Sha256 Expected;
    Expected.Add(Content.data(), Content.size());
    EXPECT_EQ(Copied.Sha256, Expected.HexDigest());
    EXPECT_EQ(Copied.Size, Content.size());
    EXPECT_EQ(Copied.Accessed, Ticks(Accessed));
    EXPECT_EQ(Copied.Written, Ticks(Written));
    WIN32_FILE_ATTRIBUTE_DATA Data;
    ASSERT_TRUE(GetFileAttributesExA(To.c_str(), GetFileExInfoStandard, &Data));
    EXPECT_EQ(Ticks(Data.ftLastWriteTime), Ticks(Written));
    EXPECT_EQ(Data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});

    // The digest of the copy, read later, is the digest of what was copied.
    std::string Digest;
    std::uint64_t Size = 0;
    EXPECT_EQ(DigestOf(To, Digest, Size, Job), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(Digest, Copied.Sha256);
    EXPECT_EQ(Size, Copied.Size);
    SetFileAttributesA(To.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A copy never overwrites: the copy's name must be free, and what has it stays.
TEST(ExactCopy, ACopyNeverReplacesAFileAndNamesTheSideThatFailed) {
    const TempFolder Temp;
    MakeFile(Temp.Path() + "a", "new");
    MakeFile(Temp.Path() + "b", "old");
    const std::function<void()> Pump;
    CopyWork Job(Pump);
    const CopiedFile Taken = CopyExactly(Temp.Path() + "a", Temp.Path() + "b", 0, Job);
    EXPECT_EQ(Taken.Error, DWORD{ERROR_FILE_EXISTS});
    EXPECT_EQ(Taken.FailedPath, Temp.Path() + "b");
    EXPECT_EQ(ContentOf(Temp.Path() + "b"), "old");
    const CopiedFile Missing = CopyExactly(Temp.Path() + "none", Temp.Path() + "c", 0, Job);
    EXPECT_EQ(Missing.Error, DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(Missing.FailedPath, Temp.Path() + "none");
    EXPECT_FALSE(Exists(Temp.Path() + "c"));
}

// A folder or a link is never read as if it were the file it may point to.
TEST(ExactCopy, OnlyAFileOfItsOwnIsOpenedOrDigested) {
    const TempFolder Temp;
    MakeFolder(Temp.Path() + "real");
    MakeFile(Temp.Path() + "real\\f", "x");
    fixture::MakeFolderLink(Temp.Path() + "real", Temp.Path() + "link");
    const std::function<void()> Pump;
    CopyWork Job(Pump);
    for (const std::string Name : {"real", "link"}) {
        SetLastError(0);
        EXPECT_FALSE(OpenPlainFileToRead(Temp.Path() + Name, FILE_SHARE_READ)) << Name;
        std::string Digest;
        std::uint64_t Size = 0;
        EXPECT_NE(DigestOf(Temp.Path() + Name, Digest, Size, Job), DWORD{ERROR_SUCCESS}) << Name;
    }
    EXPECT_TRUE(OpenPlainFileToRead(Temp.Path() + "real\\f", FILE_SHARE_READ));
    fixture::RemoveFolderLink(Temp.Path() + "link");
    EXPECT_TRUE(Exists(Temp.Path() + "real\\f"));
}

TEST(MakeFolders, MakesEveryMissingLevelAndSaysWhenAFileIsInTheWay) {
    const TempFolder Temp;
    EXPECT_EQ(MakeFolders(Temp.Path() + "a\\b\\c\\"), DWORD{ERROR_SUCCESS});
    EXPECT_TRUE(GetFileAttributesA((Temp.Path() + "a\\b\\c").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(MakeFolders(Temp.Path() + "a\\b"), DWORD{ERROR_SUCCESS}); // there already
    MakeFile(Temp.Path() + "a\\file");
    EXPECT_EQ(MakeFolders(Temp.Path() + "a\\file\\"), DWORD{ERROR_ALREADY_EXISTS});
    EXPECT_EQ(MakeFolders(Temp.Path() + "a\\file\\deeper\\"), DWORD{ERROR_PATH_NOT_FOUND});
    EXPECT_EQ(ContentOf(Temp.Path() + "a\\file"), "x");
}

// A read-only file goes; one that cannot go keeps its attributes.
TEST(DeleteEvenReadOnly, ClearsTheAttributeOnlyToDeleteAndPutsItBackOtherwise) {
    const TempFolder Temp;
    const std::string Path = Temp.Path() + "ro.txt";
    MakeFile(Path);
    fixture::SetAttributes(Path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(DeleteEvenReadOnly(Path), DWORD{ERROR_SUCCESS});
    EXPECT_FALSE(Exists(Path));
    EXPECT_EQ(DeleteEvenReadOnly(Path), DWORD{ERROR_SUCCESS}); // not there: nothing to do

    MakeFile(Path);
    fixture::SetAttributes(Path, FILE_ATTRIBUTE_READONLY);
    {
        // Held open without delete sharing by another user of the file.
        const FileHandle Held(CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(Held);
        EXPECT_EQ(DeleteEvenReadOnly(Path), DWORD{ERROR_SHARING_VIOLATION});
        EXPECT_TRUE(Exists(Path));
        EXPECT_NE(GetFileAttributesA(Path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    EXPECT_EQ(DeleteEvenReadOnly(Path), DWORD{ERROR_SUCCESS});
    EXPECT_FALSE(Exists(Path));
}

} // namespace
