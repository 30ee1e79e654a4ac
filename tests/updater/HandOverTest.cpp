#include "updater/HandOver.h"

#include "base/FileSystem.h"
#include "base/KernelHandles.h"
#include "framework/UnixCommand.h"
#include "text/FileNames.h"
#include "updater/RunFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class HandOverTest : public testing::Test {
  protected:
    void SetUp() override {
        home_ = temp_.Path();
        files_ = HandOverFilesFor(home_, "App.exe");
    }

    static void SetDay(const std::string& path, WORD year, WORD month, WORD day) {
        SYSTEMTIME local = {year, month, 0, day, 12, 0, 0, 0};
        SYSTEMTIME utc;
        TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
        FILETIME ft;
        SystemTimeToFileTime(&utc, &ft);
        const FileHandle h(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(h);
        SetFileTime(h.Get(), nullptr, nullptr, &ft);
    }
    static FileHandle HoldWithoutSharing(const std::string& path) {
        return FileHandle(
            CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    fixture::TempFolder temp_;
    std::string home_;
    HandOverFiles files_;
};

TEST(ExeNames, ChangeFileExt) {
    EXPECT_EQ(ChangeFileExt("App.exe", ".prv"), "App.prv");
    EXPECT_EQ(ChangeFileExt("App", ".prv"), "App.prv");
    EXPECT_EQ(ChangeFileExt("My.App.exe", ".ppk"), "My.App.ppk");
    EXPECT_EQ(ChangeFileExt("C:\\v1.2\\App", ".pkd"), "C:\\v1.2\\App.pkd");
    EXPECT_EQ(ChangeFileExt("App.", ".prv"), "App.prv");
    const HandOverFiles files = HandOverFilesFor("C:\\Home\\", "App.exe");
    EXPECT_EQ(files.Exe, "C:\\Home\\App.exe");
    EXPECT_EQ(files.Prv, "C:\\Home\\App.prv");
    EXPECT_EQ(files.Ppk, "C:\\Home\\App.ppk");
    EXPECT_EQ(files.Pkd, "C:\\Home\\App.pkd");
}

TEST_F(HandOverTest, StalePreviousIsDeletedBesideTheExecutable) {
    WriteFile(files_.Exe, "current");
    WriteFile(files_.Prv, "stale");
    ClearStalePrevious(files_);
    EXPECT_EQ(ReadFile(files_.Exe), "current");
    EXPECT_FALSE(FileExists(files_.Prv));
}

TEST_F(HandOverTest, PreviousIsTheOnlyCopyWhenTheExecutableIsMissing) {
    WriteFile(files_.Prv, "only copy");
    ClearStalePrevious(files_);
    EXPECT_EQ(ReadFile(files_.Exe), "only copy");
    EXPECT_FALSE(FileExists(files_.Prv));
}

TEST_F(HandOverTest, MovesTheExecutableAside) {
    WriteFile(files_.Exe, "v1");
    EXPECT_TRUE(MoveExecutableAside(files_, 60000, [](const MoveRefusal&) { return false; }));
    EXPECT_FALSE(FileExists(files_.Exe));
    EXPECT_EQ(ReadFile(files_.Prv), "v1");
}

TEST_F(HandOverTest, MissingExecutableEndsTheMoveAtOnce) {
    int asked = 0;
    EXPECT_TRUE(MoveExecutableAside(files_, 0, [&](const MoveRefusal&) { return ++asked, false; }));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(FileExists(files_.Prv));
}

TEST_F(HandOverTest, GivingUpOnAHeldExecutableLeavesItInPlace) {
    WriteFile(files_.Exe, "v1");
    FileHandle held = HoldWithoutSharing(files_.Exe);
    ASSERT_TRUE(held);
    int asked = 0;
    MoveRefusal refusal;
    EXPECT_FALSE(MoveExecutableAside(files_, 100, [&](const MoveRefusal& Refusal) {
        refusal = Refusal;
        return ++asked, false;
    }));
    held.Reset();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(refusal.Exe, files_.Exe);
    EXPECT_EQ(refusal.Error, DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_TRUE(refusal.HeldByAnother);
    EXPECT_EQ(ReadFile(files_.Exe), "v1");
    EXPECT_FALSE(FileExists(files_.Prv));
}

TEST_F(HandOverTest, KeepingOnWaitingMovesOnceTheExecutableIsFree) {
    WriteFile(files_.Exe, "v1");
    FileHandle held = HoldWithoutSharing(files_.Exe);
    ASSERT_TRUE(held);
    int asked = 0;
    EXPECT_TRUE(MoveExecutableAside(files_, 50, [&](const MoveRefusal&) {
        if (++asked == 2)
            held.Reset();
        return true;
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadFile(files_.Prv), "v1");
}

// Waiting cannot help a file the system refuses to move for another reason:
// the question comes at once, however long the patience, with the
// system's error, and again after each try.
TEST_F(HandOverTest, ExecutableThatMayNotMoveIsAskedAboutAtOnce) {
    WriteFile(files_.Exe, "v1");
    ImmutableFile locked(files_.Exe);
    ASSERT_TRUE(locked.Made());
    std::vector<MoveRefusal> refusals;
    EXPECT_FALSE(MoveExecutableAside(files_, 600000, [&](const MoveRefusal& Refusal) {
        refusals.push_back(Refusal);
        return refusals.size() < 3;
    }));
    locked.Release();
    ASSERT_EQ(refusals.size(), 3u);
    for (const MoveRefusal& refusal : refusals) {
        EXPECT_EQ(refusal.Exe, files_.Exe);
        EXPECT_EQ(refusal.Error, DWORD{ERROR_ACCESS_DENIED});
        EXPECT_FALSE(refusal.HeldByAnother);
    }
    EXPECT_EQ(ReadFile(files_.Exe), "v1");
    EXPECT_FALSE(FileExists(files_.Prv));
}

TEST_F(HandOverTest, TryingAgainMovesOnceTheCauseIsGone) {
    WriteFile(files_.Exe, "v1");
    ImmutableFile locked(files_.Exe);
    ASSERT_TRUE(locked.Made());
    int asked = 0;
    EXPECT_TRUE(MoveExecutableAside(files_, 600000, [&](const MoveRefusal&) {
        ++asked;
        locked.Release();
        return true;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(FileExists(files_.Exe));
    EXPECT_EQ(ReadFile(files_.Prv), "v1");
}

// The old version holds its executable until it ends: the move goes as soon
// as it has, without asking, whether or not the process given is the one
// that holds the file.
TEST_F(HandOverTest, MoveGoesOnceTheHolderHasEnded) {
    const struct {
        const char* Name;
        bool HolderIsOldVersion;
    } cases[] = {{"the old version holds it", true}, {"another program holds it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(files_.Exe, "v1");
        DeleteFileA(files_.Prv.c_str());
        Process holder = Process::Start(BesideProgram("probe_child.exe"),
                                        "--hold=" + Quote(files_.Exe) +
                                            " --sleep=1500 --out=" + Quote(home_ + "probe.log"));
        ASSERT_TRUE(WaitFor(
            [&] {
                const FileHandle probe(HoldWithoutSharing(files_.Exe));
                return !probe;
            },
            10000));
        Process ended =
            Process::Start(BesideProgram("probe_child.exe"), "--out=" + Quote(home_ + "probe.log"));
        DWORD code = 0;
        ASSERT_TRUE(ended.WaitForExit(10000, code));
        int asked = 0;
        EXPECT_TRUE(MoveExecutableAside(
            files_, 600000, [&](const MoveRefusal&) { return ++asked, false; },
            c.HolderIsOldVersion ? holder.Handle() : ended.Handle()));
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(WaitForSingleObject(holder.Handle(), 0), WAIT_OBJECT_0);
        EXPECT_FALSE(FileExists(files_.Exe));
        EXPECT_EQ(ReadFile(files_.Prv), "v1");
    }
    DeleteFileA((home_ + "probe.log").c_str());
}

// Only a move that may replace takes the place of a file already there, and
// the file it replaces is gone in the same step.
TEST_F(HandOverTest, MoveReplacesOnlyWhenAskedTo) {
    WriteFile(files_.Pkd, "new");
    WriteFile(files_.Exe, "old");
    EXPECT_EQ(MoveDurably(files_.Pkd, files_.Exe, MoveTarget::MustBeFree),
              DWORD{ERROR_ALREADY_EXISTS});
    EXPECT_EQ(ReadFile(files_.Exe), "old");
    EXPECT_EQ(ReadFile(files_.Pkd), "new");

    EXPECT_EQ(MoveDurably(files_.Pkd, files_.Exe, MoveTarget::Replace), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(ReadFile(files_.Exe), "new");
    EXPECT_FALSE(FileExists(files_.Pkd));

    EXPECT_EQ(MoveDurably(files_.Pkd, files_.Exe, MoveTarget::Replace),
              DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(ReadFile(files_.Exe), "new");
}

// A stale previous executable that was not deleted is only an older copy:
// the executable still goes aside, in one step.
TEST_F(HandOverTest, StalePreviousThatStaysIsReplacedByTheMove) {
    WriteFile(files_.Exe, "current");
    WriteFile(files_.Prv, "stale");
    int asked = 0;
    EXPECT_TRUE(MoveExecutableAside(files_, 0, [&](const MoveRefusal&) { return ++asked, false; }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ReadFile(files_.Prv), "current");
    EXPECT_FALSE(FileExists(files_.Exe));
}

TEST_F(HandOverTest, SameDayReplacementTakesThePlace) {
    WriteFile(files_.Prv, "old");
    WriteFile(files_.Ppk, "new");
    SetDay(files_.Prv, 2026, 3, 1);
    SetDay(files_.Ppk, 2026, 3, 1);
    PutExecutableBack(files_, true);
    EXPECT_EQ(ReadFile(files_.Exe), "new");
    EXPECT_FALSE(FileExists(files_.Prv));
    EXPECT_FALSE(FileExists(files_.Ppk));
}

TEST_F(HandOverTest, ReplacementOfAnotherDayStaysAndThePreviousComesBack) {
    WriteFile(files_.Prv, "old");
    WriteFile(files_.Ppk, "new");
    SetDay(files_.Prv, 2026, 3, 1);
    SetDay(files_.Ppk, 2026, 3, 2);
    PutExecutableBack(files_, true);
    EXPECT_EQ(ReadFile(files_.Exe), "old");
    EXPECT_EQ(ReadFile(files_.Ppk), "new");
}

TEST_F(HandOverTest, ReplacementIsNotUsedWhenTheModeForbidsIt) {
    WriteFile(files_.Prv, "old");
    WriteFile(files_.Ppk, "new");
    PutExecutableBack(files_, false);
    EXPECT_EQ(ReadFile(files_.Exe), "old");
    EXPECT_EQ(ReadFile(files_.Ppk), "new");
}

TEST_F(HandOverTest, ReplacementThatCannotMoveLeavesThePreviousInPlace) {
    WriteFile(files_.Prv, "old");
    WriteFile(files_.Ppk, "new");
    FileHandle held = HoldWithoutSharing(files_.Ppk);
    ASSERT_TRUE(held);
    PutExecutableBack(files_, true);
    held.Reset();
    EXPECT_EQ(ReadFile(files_.Exe), "old");
    EXPECT_EQ(ReadFile(files_.Ppk), "new");
}

TEST_F(HandOverTest, PokedBuildReplacesTheExecutable) {
    WriteFile(files_.Exe, "old");
    WriteFile(files_.Pkd, "poked");
    EXPECT_TRUE(ActivatePoked(files_));
    EXPECT_EQ(ReadFile(files_.Exe), "poked");
    EXPECT_FALSE(FileExists(files_.Pkd));
}

TEST_F(HandOverTest, PokedWithoutBuildKeepsTheExecutable) {
    WriteFile(files_.Exe, "old");
    EXPECT_FALSE(ActivatePoked(files_));
    EXPECT_EQ(ReadFile(files_.Exe), "old");
}

} // namespace
