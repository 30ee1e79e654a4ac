/*
 * Registers one-shot callbacks with IdleFire and pumps the message loop to see when they run and
 * who holds the application's idle event before, during and after. Most tests first install a
 * CountingIdleHandler, whose Calls serves as a clock: waiting for a number of idle rounds gives a
 * callback time to fire, or to fire once too often. The callbacks write into locals of the test,
 * which are read after the pump returns.
 */
#include "framework/IdleFire.h"

#include "forms/Application.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

namespace {

// Counts the idle events that reach the application's own handler, and
// gives the application back the handler it had: a handler left behind
// would count into an object that is gone.
struct CountingIdleHandler {
    int Calls = 0;
    // Empty until Install fills it, so Install has to run for the destructor to give back the
    // handler that was there.
    TIdleEvent Before;
    CountingIdleHandler() = default;
    CountingIdleHandler(const CountingIdleHandler&) = delete;
    CountingIdleHandler& operator=(const CountingIdleHandler&) = delete;
    ~CountingIdleHandler() {
        // Cancelled before anything pumps again: after a failed ASSERT a callback may still be
        // pending, and it refers to locals of the test that no longer exist.
        CancelIdleFire();
        Application().SetOnIdle(Before);
    }
    void Install() {
        Before = Application().OnIdle();
        Application().SetOnIdle([this](TComponent*, bool&) { ++Calls; });
    }
};

// Whether the application's idle handler now is the counting one.
bool InstalledIs(CountingIdleHandler& Handler) {
    // Calling the handler is itself a count, so the check is relative: from 7, the counting
    // handler goes to 8, while another handler or none leaves it at 7.
    int Before = Handler.Calls;
    bool Done = true;
    if (Application().OnIdle())
        Application().OnIdle()(nullptr, Done);
    return Handler.Calls == Before + 1;
}

} // namespace

TEST(IdleFire, FiresOnceThoughTheLoopGoesIdleManyTimes) {
    CountingIdleHandler Previous;
    Previous.Install();
    int Fired = 0;
    // Starts as a non-null value that is never dereferenced, so the null found later must have
    // come from the callback.
    TComponent* Sender = reinterpret_cast<TComponent*>(1);
    IdleFire(PendingCallback::IsAnError, [&](TComponent* S) {
        ++Fired;
        Sender = S;
    });

    // Twenty idle rounds rather than the first firing end the wait, which leaves room for a wrong
    // second firing to show.
    ASSERT_TRUE(PumpUntil([&] { return Previous.Calls >= 20; }, 10000, true));
    EXPECT_EQ(Fired, 1);
    EXPECT_EQ(Sender, nullptr);
}

TEST(IdleFire, PutsThePreviousHandlerBackBeforeTheCallbackRuns) {
    CountingIdleHandler Previous;
    Previous.Install();
    bool BackWhenFired = false;
    // No count is negative, so -1 means "not fired yet" even if the callback runs while Calls is
    // 0.
    int CallsWhenFired = -1;
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) {
        CallsWhenFired = Previous.Calls;
        BackWhenFired = InstalledIs(Previous);
    });

    ASSERT_TRUE(PumpUntil([&] { return CallsWhenFired >= 0; }, 10000, true));
    EXPECT_TRUE(BackWhenFired);
    // ... and it receives the later idle events.
    int After = Previous.Calls;
    EXPECT_TRUE(PumpUntil([&] { return Previous.Calls >= After + 5; }, 10000, true));
}

// While a callback is pending, the application's own idle event stays in
// place and the other idle handlers go on, in the very moment the callback
// fires too: nothing is borrowed from them.
TEST(IdleFire, OtherIdleWorkGoesOnWhileACallbackIsPending) {
    CountingIdleHandler Previous;
    Previous.Install();
    int Others = 0, OthersWhenFired = -1, Fired = 0;
    IdleWork Other([&](bool&) { ++Others; });
    ASSERT_TRUE(Application().AddIdleHandler(&Other));
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) {
        ++Fired;
        // Taken at the moment of firing; a value of at least 1 shows that the other handler ran
        // while the callback was still pending.
        OthersWhenFired = Others;
    });
    EXPECT_TRUE(InstalledIs(Previous));

    ASSERT_TRUE(PumpUntil([&] { return Fired == 1 && Others >= 10; }, 10000, true));
    EXPECT_EQ(Fired, 1);
    EXPECT_GE(OthersWhenFired, 1);
    EXPECT_TRUE(Application().HasIdleHandler(&Other));
    EXPECT_GE(Previous.Calls, 10);
}

TEST(IdleFire, SecondRegistrationWithoutReplaceIsReportedAndDropped) {
    Application().SetTitle("IdleFire Test");
    CountingIdleHandler Previous;
    Previous.Install();
    int First = 0, Second = 0;
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) { ++First; });
    {
        // Waits for the message box before the call that raises it. The caption it looks for
        // begins with the title set above.
        WinDriver::DialogAnswerer Box("IdleFire Test - Error", "OK", "");
        IdleFire(PendingCallback::IsAnError, [&](TComponent*) { ++Second; });
        ASSERT_TRUE(Box.Wait());
        EXPECT_EQ(Box.Message(), "Programmer Error: Multiple IdleFire events!");
    }

    ASSERT_TRUE(PumpUntil([&] { return Previous.Calls >= 10; }, 10000, true));
    EXPECT_EQ(First, 1);
    EXPECT_EQ(Second, 0);
}

TEST(IdleFire, CancelDropsTheCallbackAndGivesTheIdleEventBack) {
    Application().SetTitle("IdleFire Test");
    CountingIdleHandler Previous;
    Previous.Install();
    int Dropped = 0, Next = 0;
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) { ++Dropped; });
    CancelIdleFire();
    EXPECT_TRUE(InstalledIs(Previous));
    // Nothing is pending any more, so a new registration is no error.
    {
        WinDriver::DialogAnswerer Box("IdleFire Test - Error", "OK", "");
        IdleFire(PendingCallback::IsAnError, [&](TComponent*) { ++Next; });
        Box.StopLooking();
        // False means that no box came up; if one did, its text goes into the failure message.
        EXPECT_FALSE(Box.Wait()) << Box.Message();
    }
    ASSERT_TRUE(PumpUntil([&] { return Previous.Calls >= 10; }, 10000, true));
    EXPECT_EQ(Dropped, 0);
    EXPECT_EQ(Next, 1);
    // With nothing pending it does nothing.
    CancelIdleFire();
    EXPECT_TRUE(InstalledIs(Previous));
}

TEST(IdleFire, ReplaceFiresOnlyTheSecondAndRestoresTheOriginalHandler) {
    CountingIdleHandler Original;
    Original.Install();
    int First = 0, Second = 0;
    bool OriginalBack = false;
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) { ++First; });
    // IsReplaced drops the first callback. The handler checked inside the second must still be
    // Original, not something the first registration put in place.
    IdleFire(PendingCallback::IsReplaced, [&](TComponent*) {
        ++Second;
        OriginalBack = InstalledIs(Original);
    });

    ASSERT_TRUE(PumpUntil([&] { return Original.Calls >= 10; }, 10000, true));
    EXPECT_EQ(First, 0);
    EXPECT_EQ(Second, 1);
    EXPECT_TRUE(OriginalBack);
}

TEST(IdleFire, ACallbackRegisteredInsideACallbackFiresInTheModalLoop) {
    int Result = -1;
    bool InnerFired = false, InnerWhileModal = false;
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) {
        auto Form = NewForm<TForm>(nullptr, TestFormDesign("Nested Modal"));
        // IsAnError works here because the outer callback no longer counts as pending once it
        // runs. ShowModal then runs its own loop, whose idle event fires this callback; setting
        // the modal result ends that loop, and only then does Result change from -1.
        IdleFire(PendingCallback::IsAnError, [&](TComponent*) {
            InnerFired = true;
            InnerWhileModal = Form->Modal() && IsWindowVisible(Form->Handle());
            Form->SetModalResult(mrOk);
        });
        Result = Form->ShowModal();
    });

    ASSERT_TRUE(PumpUntil([&] { return Result != -1; }));
    EXPECT_TRUE(InnerFired);
    EXPECT_TRUE(InnerWhileModal);
    EXPECT_EQ(Result, mrOk);
}
