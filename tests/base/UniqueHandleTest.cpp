// The one owner every handle owner is made of, on a handle type that records
// what it closes.
#include "base/UniqueHandle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<int> Closed;

struct CountedTraits {
    using Handle = int;
    static Handle Empty() { return -1; }
    static void Close(Handle Value) { Closed.push_back(Value); }
};
using Counted = UniqueHandle<CountedTraits>;

class UniqueHandleTest : public ::testing::Test {
  protected:
    void SetUp() override { Closed.clear(); }
};

TEST_F(UniqueHandleTest, ClosesWhatItHoldsOnceWhenItGoes) {
    {
        const Counted Owner(0); // 0 is a handle here, not the empty value
        EXPECT_TRUE(Owner);
        EXPECT_EQ(Owner.Get(), 0);
    }
    EXPECT_EQ(Closed, std::vector<int>{0});
}

TEST_F(UniqueHandleTest, AnEmptyOwnerClosesNothing) {
    {
        const Counted Owner;
        EXPECT_FALSE(Owner);
        EXPECT_EQ(Owner.Get(), -1);
        const Counted Explicit(-1);
        EXPECT_FALSE(Explicit);
    }
    EXPECT_TRUE(Closed.empty());
}

TEST_F(UniqueHandleTest, MovingHandsTheHandleOverAndClosesItOnce) {
    {
        // The sources go at the end of the scope too: a source that still
        // held 7 would close it a second time.
        Counted First(7);
        Counted Second(std::move(First));
        EXPECT_EQ(Second.Get(), 7);
        Counted Third(8);
        Third = std::move(Second); // 8 goes now, 7 with Third
        EXPECT_EQ(Closed, std::vector<int>{8});
        Counted& Same = Third;
        Third = std::move(Same); // moving onto itself keeps the handle
        EXPECT_EQ(Third.Get(), 7);
    }
    EXPECT_EQ(Closed, (std::vector<int>{8, 7}));
}

TEST_F(UniqueHandleTest, ResetClosesTheOldHandleAndHoldsTheNewOne) {
    Counted Owner(1);
    Owner.Reset(2);
    EXPECT_EQ(Closed, std::vector<int>{1});
    Owner.Reset();
    EXPECT_EQ(Closed, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Owner);
}

TEST_F(UniqueHandleTest, ReleaseHandsOverWithoutClosing) {
    {
        Counted Owner(3);
        EXPECT_EQ(Owner.Release(), 3);
        EXPECT_FALSE(Owner);
    }
    EXPECT_TRUE(Closed.empty());
}

TEST_F(UniqueHandleTest, ReceiveClosesWhatWasHeldAndTakesWhatTheCallWrites) {
    {
        Counted Owner(4);
        *Owner.Receive() = 5;
        EXPECT_EQ(Closed, std::vector<int>{4});
        EXPECT_EQ(Owner.Get(), 5);
    }
    EXPECT_EQ(Closed, (std::vector<int>{4, 5}));
}

#ifdef _WIN32
// A close that fails on its own (a handle closed twice, say) or succeeds
// sets the last error; the caller's reason for giving up must survive it.
TEST_F(UniqueHandleTest, LettingGoKeepsTheCallersLastError) {
    struct FailingCloseTraits {
        using Handle = int;
        static Handle Empty() { return -1; }
        static void Close(Handle) { SetLastError(ERROR_INVALID_HANDLE); }
    };
    {
        const UniqueHandle<FailingCloseTraits> Owner(7);
        SetLastError(ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}
#endif

} // namespace
