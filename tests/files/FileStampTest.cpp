/*
 * Stamps files in temporary folders with a known local time and checks the day number and the
 * packed date and time read back from them.
 */
#include "files/FileStamp.h"

#include "support/Fixture.h"

#include <gtest/gtest.h>

namespace {

using fixture::TempFolder;

struct StampCase {
    WORD Hour, Minute, Second;
};

TEST(LastWriteDay, WholeLocalDayOfTheLastWrite) {
    const StampCase Cases[] = {{14, 30, 0}, {23, 59, 59}, {0, 0, 0}, {12, 0, 1}};
    for (const StampCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Hour) + ":" + std::to_string(C.Minute) + ":" +
                     std::to_string(C.Second));
        const TempFolder Folder;
        const std::string File = Folder.Path() + "stamped.txt";
        fixture::MakeFile(File);
        fixture::StampLocal(File, 2004, 3, 15, C.Hour, C.Minute, C.Second);
        // Day 38061 is 15 March 2004: 37987 for 1 January plus 31 + 29 + 14. The time of day is
        // cut off, as rounding would turn 14:30 into 38062.
        EXPECT_EQ(LastWriteDay(File), 38061.0);
    }
}

TEST(LastWriteDay, FolderAndMissingFileGiveZero) {
    const TempFolder Folder;
    fixture::MakeFolder(Folder.Path() + "sub");
    // The stamp would give a file 38061, so the 0 comes from the entry being a folder.
    fixture::StampLocal(Folder.Path() + "sub", 2004, 3, 15, 14, 30, 0);
    EXPECT_EQ(LastWriteDay(Folder.Path() + "sub"), 0.0);
    EXPECT_EQ(LastWriteDay(Folder.Path() + "missing.txt"), 0.0);
    EXPECT_EQ(LastWriteDay(Folder.Path() + "nowhere\\missing.txt"), 0.0);
}

TEST(PackedLocalTime, MsDosFieldsOfTheLocalTime) {
    const TempFolder Folder;
    const std::string File = Folder.Path() + "stamped.txt";
    fixture::MakeFile(File);
    fixture::StampLocal(File, 2004, 3, 15, 14, 30, 17);
    WIN32_FILE_ATTRIBUTE_DATA Data;
    ASSERT_TRUE(GetFileAttributesExA(File.c_str(), GetFileExInfoStandard, &Data));
    std::int32_t Packed = 0;
    ASSERT_TRUE(PackedLocalTime(Data.ftLastWriteTime, Packed));
    const std::int32_t Date = ((2004 - 1980) << 9) | (3 << 5) | 15;
    // Seconds are kept in steps of two: 17 / 2 gives 8, which reads back as 16.
    const std::int32_t Time = (14 << 11) | (30 << 5) | (17 / 2);
    EXPECT_EQ(Packed, (Date << 16) | Time);
}

} // namespace
