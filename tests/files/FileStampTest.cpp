#include "files/FileStamp.h"

#include "support/Fixture.h"

#include <gtest/gtest.h>

namespace {

using fixture::TempFolder;

struct StampCase {
    WORD hour, minute, second;
};

TEST(LastWriteDay, WholeLocalDayOfTheLastWrite) {
    const StampCase cases[] = {{14, 30, 0}, {23, 59, 59}, {0, 0, 0}, {12, 0, 1}};
    for (const StampCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                     std::to_string(c.second));
        const TempFolder folder;
        const std::string file = folder.Path() + "stamped.txt";
        fixture::MakeFile(file);
        fixture::StampLocal(file, 2004, 3, 15, c.hour, c.minute, c.second);
        EXPECT_EQ(LastWriteDay(file), 38061.0);
    }
}

TEST(LastWriteDay, FolderAndMissingFileGiveZero) {
    const TempFolder folder;
    fixture::MakeFolder(folder.Path() + "sub");
    fixture::StampLocal(folder.Path() + "sub", 2004, 3, 15, 14, 30, 0);
    EXPECT_EQ(LastWriteDay(folder.Path() + "sub"), 0.0);
    EXPECT_EQ(LastWriteDay(folder.Path() + "missing.txt"), 0.0);
    EXPECT_EQ(LastWriteDay(folder.Path() + "nowhere\\missing.txt"), 0.0);
}

TEST(PackedLocalTime, MsDosFieldsOfTheLocalTime) {
    const TempFolder folder;
    const std::string file = folder.Path() + "stamped.txt";
    fixture::MakeFile(file);
    fixture::StampLocal(file, 2004, 3, 15, 14, 30, 17);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
    std::int32_t packed = 0;
    ASSERT_TRUE(PackedLocalTime(data.ftLastWriteTime, packed));
    const std::int32_t date = ((2004 - 1980) << 9) | (3 << 5) | 15;
    const std::int32_t time = (14 << 11) | (30 << 5) | (17 / 2);
    EXPECT_EQ(packed, (date << 16) | time);
}

} // namespace
