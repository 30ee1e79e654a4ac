// The wait for the running version's window, against real windows of other
// processes that change in the ways the system reports (or does not).
#include "updater/WindowWait.h"

#include "forms/Application.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

using namespace WinDriver;

namespace {

// A window with a caption of its own, shown by a program that keeps running
// after the window has gone.
struct ProbeWindow {
    Process App;
    HWND Window = nullptr;
};

class WindowWaitTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            std::string(info->name()) + " " + std::to_string(GetCurrentProcessId());
        title_ = "Window Wait " + name;
        log_ = temp_.Path() + "window-wait.log";
        // The wait's loop handles this thread's messages through the
        // application object, which must belong to this thread.
        Application();
    }

    ProbeWindow Show() {
        ProbeWindow probe;
        probe.App = Process::Start(BesideProgram("probe_child.exe"), Quote("--window=" + title_) +
                                                                         " --linger=60000 " +
                                                                         Quote("--out=" + log_));
        probe.Window = WaitForWindow({title_, "", probe.App.Id(), false}, 20000);
        return probe;
    }

    // Answered only from inside a message loop of this thread: once it
    // returns, the wait is running and has looked at the caption since.
    static bool WaitIsRunning() {
        DWORD_PTR result = 0;
        return SendMessageTimeoutA(Application().Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 5000,
                                   &result) != 0;
    }

    // Runs the wait on this thread while Act works on another. A watchdog
    // closes every window with the caption if the wait has not ended 30 s
    // after Act. Returns the owner the wait gave, and Ended false when the
    // watchdog had to step in.
    ProcessHandle WaitWhile(const std::function<void(const std::atomic<bool>& Ended)>& Act,
                            bool& Ended) {
        std::atomic<bool> ended{false};
        std::atomic<bool> rescued{false};
        std::string failure;
        std::thread actor([&] {
            // An exception must not end the test program here: the probe
            // programs it started would outlive it.
            try {
                Act(ended);
            } catch (const std::exception& Error) {
                failure = Error.what();
            }
            if (!WaitFor([&] { return ended.load(); }, 30000)) {
                rescued = true;
                for (HWND window : TopWindows({title_, "", 0, false}))
                    PostClose(window);
            }
        });
        ProcessHandle owner = WaitWhileWindowOpen(title_);
        ended = true;
        actor.join();
        EXPECT_EQ(failure, "");
        Ended = !rescued;
        return owner;
    }

    std::string title_;
    fixture::TempFolder temp_;
    std::string log_;
};

struct EndingCase {
    const char* Name;
    // What happens to the window while the wait runs.
    std::function<void(ProbeWindow& Probe, const std::string& Title)> Change;
    bool WindowRemains;
    bool ProgramRuns;
};

const EndingCase kEndings[] = {
    {"destroyed while its program runs on",
     [](ProbeWindow& Probe, const std::string&) { PostClose(Probe.Window); }, false, true},
    {"caption changed",
     [](ProbeWindow& Probe, const std::string& Title) {
         SetTextOf(Probe.Window, Title + " (closing)");
     },
     true, true},
    {"its program ended", [](ProbeWindow& Probe, const std::string&) { Probe.App.Terminate(); },
     false, false},
};

TEST_F(WindowWaitTest, EachWayTheWindowGoesEndsTheWait) {
    for (const EndingCase& ending : kEndings) {
        SCOPED_TRACE(ending.Name);
        ProbeWindow probe = Show();
        ASSERT_NE(probe.Window, nullptr);
        bool ended = false;
        const ProcessHandle owner = WaitWhile(
            [&](const std::atomic<bool>&) {
                if (WaitIsRunning())
                    ending.Change(probe, title_);
            },
            ended);
        EXPECT_TRUE(ended);
        EXPECT_EQ(FindWindowA(nullptr, title_.c_str()), nullptr);
        EXPECT_EQ(IsWindow(probe.Window) != FALSE, ending.WindowRemains);
        EXPECT_EQ(probe.App.Running(), ending.ProgramRuns);
        // The owner given back is the program that showed the window.
        ASSERT_TRUE(owner);
        EXPECT_EQ(WaitForSingleObject(owner.Get(), 0),
                  ending.ProgramRuns ? DWORD(WAIT_TIMEOUT) : DWORD(WAIT_OBJECT_0));
        probe.App.Terminate();
        EXPECT_EQ(WaitForSingleObject(owner.Get(), 5000), DWORD(WAIT_OBJECT_0));
    }
}

TEST_F(WindowWaitTest, HiddenWindowKeepsTheWaitGoing) {
    ProbeWindow probe = Show();
    ASSERT_NE(probe.Window, nullptr);
    bool stillWaitingWhileHidden = false;
    bool ended = false;
    WaitWhile(
        [&](const std::atomic<bool>& Ended) {
            if (!WaitIsRunning())
                return;
            ShowWindowAsync(probe.Window, SW_HIDE);
            if (!WaitFor([&] { return !IsWindowVisible(probe.Window); }, 10000))
                return;
            // Two answers: the wait has woken and looked again since the hide.
            stillWaitingWhileHidden = WaitIsRunning() && WaitIsRunning() && !Ended;
            PostClose(probe.Window);
        },
        ended);
    EXPECT_TRUE(stillWaitingWhileHidden);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(IsWindow(probe.Window));
}

TEST_F(WindowWaitTest, AnotherProgramsWindowWithTheCaptionIsWaitedForToo) {
    ProbeWindow first = Show();
    ASSERT_NE(first.Window, nullptr);
    ProbeWindow second;
    bool stillWaitingForTheSecond = false;
    bool ended = false;
    const ProcessHandle owner = WaitWhile(
        [&](const std::atomic<bool>& Ended) {
            if (!WaitIsRunning())
                return;
            // The wait watches the first program; a second one takes over
            // the caption before the first ends.
            second = Show();
            if (!second.Window)
                return;
            first.App.Terminate();
            stillWaitingForTheSecond = WaitIsRunning() && WaitIsRunning() && !Ended;
            PostClose(second.Window);
        },
        ended);
    EXPECT_TRUE(stillWaitingForTheSecond);
    EXPECT_TRUE(ended);
    // The owner given back is the second program: it runs on, the first has ended.
    ASSERT_TRUE(owner);
    EXPECT_EQ(WaitForSingleObject(owner.Get(), 0), DWORD(WAIT_TIMEOUT));
    second.App.Terminate();
    EXPECT_EQ(WaitForSingleObject(owner.Get(), 5000), DWORD(WAIT_OBJECT_0));
}

TEST_F(WindowWaitTest, NoWindowNoWaitAndNoOwner) {
    EXPECT_FALSE(WaitWhileWindowOpen(title_));
}

} // namespace
