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
#include <optional>
#include <string>
#include <vector>

namespace {

// These tests are of a home folder without the maker's key: nothing is
// checked for a signature.
const TPatchKey* const kNoMakersKey = nullptr;

// Another process's hold on Path that shares nothing.
FileHandle HoldWithoutSharing(const std::string& Path) {
    return FileHandle(
        CreateFileA(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

class HandOverTest : public testing::Test {
  protected:
    void SetUp() override {
        FHome = FTemp.Path();
        FFiles = HandOverFilesFor(FHome, "App.exe");
    }

    static void SetDay(const std::string& Path, WORD Year, WORD Month, WORD Day) {
        SYSTEMTIME Local = {Year, Month, 0, Day, 12, 0, 0, 0};
        SYSTEMTIME Utc;
        TzSpecificLocalTimeToSystemTime(nullptr, &Local, &Utc);
        FILETIME Ft;
        SystemTimeToFileTime(&Utc, &Ft);
        const FileHandle H(CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(H);
        SetFileTime(H.Get(), nullptr, nullptr, &Ft);
    }

    fixture::TempFolder FTemp;
    std::string FHome;
    HandOverFiles FFiles;
    const RunPump FPump = ApplicationPump();
};

TEST(ExeNames, ChangeFileExt) {
    EXPECT_EQ(ChangeFileExt("App.exe", ".prv"), "App.prv");
    EXPECT_EQ(ChangeFileExt("App", ".prv"), "App.prv");
    EXPECT_EQ(ChangeFileExt("My.App.exe", ".ppk"), "My.App.ppk");
    EXPECT_EQ(ChangeFileExt("C:\\v1.2\\App", ".pkd"), "C:\\v1.2\\App.pkd");
    EXPECT_EQ(ChangeFileExt("App.", ".prv"), "App.prv");
    const HandOverFiles Files = HandOverFilesFor("C:\\Home\\", "App.exe");
    EXPECT_EQ(Files.Exe, "C:\\Home\\App.exe");
    EXPECT_EQ(Files.Prv, "C:\\Home\\App.prv");
    EXPECT_EQ(Files.Ppk, "C:\\Home\\App.ppk");
    EXPECT_EQ(Files.Pkd, "C:\\Home\\App.pkd");
}

TEST_F(HandOverTest, StalePreviousIsDeletedBesideTheExecutable) {
    WriteFile(FFiles.Exe, "current");
    WriteFile(FFiles.Prv, "stale");
    ClearStalePrevious(FFiles);
    EXPECT_EQ(ReadFile(FFiles.Exe), "current");
    EXPECT_FALSE(FileExists(FFiles.Prv));
}

TEST_F(HandOverTest, PreviousIsTheOnlyCopyWhenTheExecutableIsMissing) {
    WriteFile(FFiles.Prv, "only copy");
    ClearStalePrevious(FFiles);
    EXPECT_EQ(ReadFile(FFiles.Exe), "only copy");
    EXPECT_FALSE(FileExists(FFiles.Prv));
}

TEST_F(HandOverTest, MovesTheExecutableAside) {
    WriteFile(FFiles.Exe, "v1");
    EXPECT_TRUE(MoveExecutableAside(
        FFiles, 60000, [](const MoveRefusal&) { return false; }, FPump));
    EXPECT_FALSE(FileExists(FFiles.Exe));
    EXPECT_EQ(ReadFile(FFiles.Prv), "v1");
}

TEST_F(HandOverTest, MissingExecutableEndsTheMoveAtOnce) {
    int Asked = 0;
    EXPECT_TRUE(MoveExecutableAside(
        FFiles, 0, [&](const MoveRefusal&) { return ++Asked, false; }, FPump));
    EXPECT_EQ(Asked, 0);
    EXPECT_FALSE(FileExists(FFiles.Prv));
}

// What keeps the executable from moving: another process that holds it
// (waiting may help), or the system's refusal (waiting cannot help).
enum class Blocker { HeldByAnother, MayNotMove };

struct BlockedMove {
    const char* Name;
    Blocker Kind;
    unsigned Patience;  // ms before the question while the file is held
    std::size_t Asks;   // questions before the user gives up, or before the cause goes
    DWORD Error;        // the system's error each question reports
    bool HeldByAnother; // as the question reports it
};

// The executable blocked as a case says, until released.
class BlockedExecutable {
  public:
    BlockedExecutable(Blocker Kind, const std::string& Path) {
        if (Kind == Blocker::HeldByAnother)
            FHeld = HoldWithoutSharing(Path);
        else
            FLocked.emplace(Path);
    }
    bool Made() const { return FLocked ? FLocked->Made() : static_cast<bool>(FHeld); }
    void Release() {
        FHeld.Reset();
        if (FLocked)
            FLocked->Release();
    }

  private:
    FileHandle FHeld;
    std::optional<ImmutableFile> FLocked;
};

class BlockedMoveTest : public HandOverTest, public testing::WithParamInterface<BlockedMove> {};

// A held file is asked about after each Patience; a file the system refuses
// to move is asked about at once, however long the patience, as waiting
// cannot help. Each question has the system's error. Giving up leaves the
// executable in place.
TEST_P(BlockedMoveTest, GivingUpLeavesTheExecutableInPlace) {
    const BlockedMove& Case = GetParam();
    WriteFile(FFiles.Exe, "v1");
    BlockedExecutable Blocked(Case.Kind, FFiles.Exe);
    ASSERT_TRUE(Blocked.Made());
    std::vector<MoveRefusal> Refusals;
    EXPECT_FALSE(MoveExecutableAside(
        FFiles, Case.Patience,
        [&](const MoveRefusal& Refusal) {
            Refusals.push_back(Refusal);
            return Refusals.size() < Case.Asks;
        },
        FPump));
    Blocked.Release();
    ASSERT_EQ(Refusals.size(), Case.Asks);
    for (const MoveRefusal& Reported : Refusals) {
        EXPECT_EQ(Reported.Exe, FFiles.Exe);
        EXPECT_EQ(Reported.Error, Case.Error);
        EXPECT_EQ(Reported.HeldByAnother, Case.HeldByAnother);
    }
    EXPECT_EQ(ReadFile(FFiles.Exe), "v1");
    EXPECT_FALSE(FileExists(FFiles.Prv));
}

// Choosing to go on waiting moves the executable once the cause is gone.
TEST_P(BlockedMoveTest, KeepingOnMovesOnceTheCauseIsGone) {
    const BlockedMove& Case = GetParam();
    WriteFile(FFiles.Exe, "v1");
    BlockedExecutable Blocked(Case.Kind, FFiles.Exe);
    ASSERT_TRUE(Blocked.Made());
    std::size_t Asked = 0;
    EXPECT_TRUE(MoveExecutableAside(
        FFiles, Case.Patience,
        [&](const MoveRefusal&) {
            if (++Asked == Case.Asks)
                Blocked.Release();
            return true;
        },
        FPump));
    EXPECT_EQ(Asked, Case.Asks);
    EXPECT_FALSE(FileExists(FFiles.Exe));
    EXPECT_EQ(ReadFile(FFiles.Prv), "v1");
}

INSTANTIATE_TEST_SUITE_P(Blockers, BlockedMoveTest,
                         testing::Values(BlockedMove{"HeldByAnother", Blocker::HeldByAnother, 100,
                                                     2, ERROR_SHARING_VIOLATION, true},
                                         BlockedMove{"MayNotMove", Blocker::MayNotMove, 600000, 3,
                                                     ERROR_ACCESS_DENIED, false}),
                         [](const testing::TestParamInfo<BlockedMove>& Info) {
                             return std::string(Info.param.Name);
                         });

// The old version holds its executable until it ends: the move goes as soon
// as it has, without asking, whether or not the process given is the one
// that holds the file.
TEST_F(HandOverTest, MoveGoesOnceTheHolderHasEnded) {
    const struct {
        const char* Name;
        bool HolderIsOldVersion;
    } Cases[] = {{"the old version holds it", true}, {"another program holds it", false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(FFiles.Exe, "v1");
        DeleteFileA(FFiles.Prv.c_str());
        Process Holder = Process::Start(BesideProgram("probe_child.exe"),
                                        "--hold=" + Quote(FFiles.Exe) +
                                            " --sleep=3000 --out=" + Quote(FHome + "probe.log"));
        // The holder says whether it holds the file; a test that opened the
        // file to find out could keep the holder from it.
        ASSERT_TRUE(WaitFor(
            [&] { return ReadFile(FHome + "probe.log").find("hold=") != std::string::npos; },
            10000));
        ASSERT_NE(ReadFile(FHome + "probe.log").find("hold=ok"), std::string::npos)
            << ReadFile(FHome + "probe.log");
        Process Ended =
            Process::Start(BesideProgram("probe_child.exe"), "--out=" + Quote(FHome + "probe.log"));
        DWORD Code = 0;
        ASSERT_TRUE(Ended.WaitForExit(10000, Code));
        ASSERT_TRUE(Holder.Running()) << "the holder ended before the move was tried";
        int Asked = 0;
        EXPECT_TRUE(MoveExecutableAside(
            FFiles, 600000, [&](const MoveRefusal&) { return ++Asked, false; }, FPump,
            C.HolderIsOldVersion ? Holder.Handle() : Ended.Handle()));
        EXPECT_EQ(Asked, 0);
        EXPECT_EQ(WaitForSingleObject(Holder.Handle(), 0), WAIT_OBJECT_0);
        EXPECT_FALSE(FileExists(FFiles.Exe));
        EXPECT_EQ(ReadFile(FFiles.Prv), "v1");
        DeleteFileA((FHome + "probe.log").c_str());
    }
}

// Only a move that may replace takes the place of a file already there, and
// the file it replaces is gone in the same step.
TEST_F(HandOverTest, MoveReplacesOnlyWhenAskedTo) {
    WriteFile(FFiles.Pkd, "new");
    WriteFile(FFiles.Exe, "old");
    EXPECT_EQ(MoveDurably(FFiles.Pkd, FFiles.Exe, MoveTarget::MustBeFree),
              DWORD{ERROR_ALREADY_EXISTS});
    EXPECT_EQ(ReadFile(FFiles.Exe), "old");
    EXPECT_EQ(ReadFile(FFiles.Pkd), "new");

    EXPECT_EQ(MoveDurably(FFiles.Pkd, FFiles.Exe, MoveTarget::Replace), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(ReadFile(FFiles.Exe), "new");
    EXPECT_FALSE(FileExists(FFiles.Pkd));

    EXPECT_EQ(MoveDurably(FFiles.Pkd, FFiles.Exe, MoveTarget::Replace),
              DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(ReadFile(FFiles.Exe), "new");
}

// A stale previous executable that was not deleted is only an older copy:
// the executable still goes aside, in one step.
TEST_F(HandOverTest, StalePreviousThatStaysIsReplacedByTheMove) {
    WriteFile(FFiles.Exe, "current");
    WriteFile(FFiles.Prv, "stale");
    int Asked = 0;
    EXPECT_TRUE(MoveExecutableAside(
        FFiles, 0, [&](const MoveRefusal&) { return ++Asked, false; }, FPump));
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(ReadFile(FFiles.Prv), "current");
    EXPECT_FALSE(FileExists(FFiles.Exe));
}

// The replacement takes the executable's place only in a mode that allows
// it, only from the same day as the previous version, and only when it can
// move; else the previous version comes back and the replacement stays.
TEST_F(HandOverTest, ReplacementIsUsedOnlyWhenAllowedFromTheSameDayAndMovable) {
    const struct {
        const char* Name;
        bool ModeAllows;
        WORD PpkDay; // of March 2026; the previous version is of the 1st
        bool Held;   // the replacement is open without sharing
        const char* ExpectedExe;
    } Cases[] = {
        {"same day", true, 1, false, "new"},
        {"another day", true, 2, false, "old"},
        {"mode forbids it", false, 1, false, "old"},
        {"cannot move", true, 1, true, "old"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        DeleteFileA(FFiles.Exe.c_str());
        WriteFile(FFiles.Prv, "old");
        WriteFile(FFiles.Ppk, "new");
        SetDay(FFiles.Prv, 2026, 3, 1);
        SetDay(FFiles.Ppk, 2026, 3, C.PpkDay);
        FileHandle Held = C.Held ? HoldWithoutSharing(FFiles.Ppk) : FileHandle();
        ASSERT_EQ(static_cast<bool>(Held), C.Held);
        PutExecutableBack(FFiles, C.ModeAllows, kNoMakersKey);
        Held.Reset();
        EXPECT_EQ(ReadFile(FFiles.Exe), C.ExpectedExe);
        EXPECT_FALSE(FileExists(FFiles.Prv));
        const bool Used = std::string(C.ExpectedExe) == "new";
        EXPECT_EQ(FileExists(FFiles.Ppk), !Used);
        if (!Used) {
            EXPECT_EQ(ReadFile(FFiles.Ppk), "new");
        }
        DeleteFileA(FFiles.Ppk.c_str());
    }
}

// Something in the executable's place: the previous one stays aside, where
// the next run finds it, and the caller hears why.
TEST_F(HandOverTest, PreviousThatCannotGoBackIsReported) {
    WriteFile(FFiles.Prv, "old");
    ASSERT_TRUE(CreateDirectoryA(FFiles.Exe.c_str(), nullptr));
    const PutBackResult Result = PutExecutableBack(FFiles, false, kNoMakersKey);
    EXPECT_FALSE(Result.InPlace);
    EXPECT_NE(Result.Error, 0u);
    EXPECT_EQ(ReadFile(FFiles.Prv), "old");
    RemoveDirectoryA(FFiles.Exe.c_str());
}

TEST_F(HandOverTest, NothingToPutBackWhenNothingWasMovedAside) {
    const PutBackResult Result = PutExecutableBack(FFiles, true, kNoMakersKey);
    EXPECT_TRUE(Result.InPlace);
    EXPECT_TRUE(Result.Refusal.empty());
    EXPECT_FALSE(FileExists(FFiles.Exe));
}

TEST_F(HandOverTest, PokedBuildReplacesTheExecutable) {
    WriteFile(FFiles.Exe, "old");
    WriteFile(FFiles.Pkd, "poked");
    EXPECT_TRUE(ActivatePoked(FFiles, kNoMakersKey).Activated);
    EXPECT_EQ(ReadFile(FFiles.Exe), "poked");
    EXPECT_FALSE(FileExists(FFiles.Pkd));
}

TEST_F(HandOverTest, PokedWithoutBuildKeepsTheExecutable) {
    WriteFile(FFiles.Exe, "old");
    EXPECT_FALSE(ActivatePoked(FFiles, kNoMakersKey).Activated);
    EXPECT_EQ(ReadFile(FFiles.Exe), "old");
}

} // namespace
