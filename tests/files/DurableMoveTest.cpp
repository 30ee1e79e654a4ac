#include "files/DurableMove.h"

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

// What already has the new name when the move is made.
enum class InTheWay { Nothing, File, ReadOnlyFile, Folder };

struct MoveCase {
    const char* Name;
    MoveTarget Target;
    InTheWay There;
    DWORD Error;  // what the move returns
    bool Arrived; // the new name holds the moved file, and the old name is gone
};

class DurableMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(DurableMove, ReplacesOnlyWhatTheTargetAllowsAndLosesNothing) {
    const MoveCase& Case = GetParam();
    const TempFolder Temp;
    const std::string From = Temp.Path() + "App.pkd";
    const std::string To = Temp.Path() + "App.exe";
    MakeFile(From, "new");
    switch (Case.There) {
    case InTheWay::Nothing:
        break;
    case InTheWay::File:
        MakeFile(To, "old");
        break;
    case InTheWay::ReadOnlyFile:
        MakeFile(To, "old");
        fixture::SetAttributes(To, FILE_ATTRIBUTE_READONLY);
        break;
    case InTheWay::Folder:
        MakeFolder(To);
        break;
    }

    EXPECT_EQ(MoveDurably(From, To, Case.Target), Case.Error);
    if (Case.Arrived) {
        EXPECT_EQ(ContentOf(To), "new");
        EXPECT_FALSE(Exists(From));
        EXPECT_EQ(GetFileAttributesA(To.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
        return;
    }
    // Nothing lost: the moved file and whatever was in the way stay as they were.
    EXPECT_EQ(ContentOf(From), "new");
    if (Case.There == InTheWay::File || Case.There == InTheWay::ReadOnlyFile) {
        EXPECT_EQ(ContentOf(To), "old");
    }
    if (Case.There == InTheWay::ReadOnlyFile) {
        EXPECT_NE(GetFileAttributesA(To.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    if (Case.There == InTheWay::Folder) {
        EXPECT_NE(GetFileAttributesA(To.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
    SetFileAttributesA(To.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Whether a plain Replace takes a read-only file's place is the system's
// choice: Windows refuses, Wine lets an administrator do it.
const MoveCase kMoves[] = {
    {"FreeNameTakesTheFile", MoveTarget::MustBeFree, InTheWay::Nothing, ERROR_SUCCESS, true},
    {"FreeNameRefusesAFile", MoveTarget::MustBeFree, InTheWay::File, ERROR_ALREADY_EXISTS, false},
    {"FreeNameRefusesAReadOnlyFile", MoveTarget::MustBeFree, InTheWay::ReadOnlyFile,
     ERROR_ALREADY_EXISTS, false},
    {"ReplaceTakesAFreeName", MoveTarget::Replace, InTheWay::Nothing, ERROR_SUCCESS, true},
    {"ReplaceReplacesAFile", MoveTarget::Replace, InTheWay::File, ERROR_SUCCESS, true},
    {"ReplaceNeverTakesAFolder", MoveTarget::Replace, InTheWay::Folder, ERROR_ACCESS_DENIED, false},
    {"EvenReadOnlyReplacesAFile", MoveTarget::ReplaceEvenReadOnly, InTheWay::File, ERROR_SUCCESS,
     true},
    {"EvenReadOnlyReplacesAReadOnlyFile", MoveTarget::ReplaceEvenReadOnly, InTheWay::ReadOnlyFile,
     ERROR_SUCCESS, true},
    {"EvenReadOnlyNeverTakesAFolder", MoveTarget::ReplaceEvenReadOnly, InTheWay::Folder,
     ERROR_ACCESS_DENIED, false},
};

INSTANTIATE_TEST_SUITE_P(Targets, DurableMove, ::testing::ValuesIn(kMoves),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A move whose source is gone changes nothing at the new name.
TEST(DurableMoveSource, AMissingSourceLeavesTheTargetAsItWas) {
    const TempFolder Temp;
    const std::string To = Temp.Path() + "App.exe";
    MakeFile(To, "old");
    for (MoveTarget Target :
         {MoveTarget::MustBeFree, MoveTarget::Replace, MoveTarget::ReplaceEvenReadOnly})
        EXPECT_EQ(MoveDurably(Temp.Path() + "App.pkd", To, Target), DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(ContentOf(To), "old");
}

} // namespace
