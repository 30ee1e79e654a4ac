#include "forms/Application.h"

#include "forms/Screen.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The Windows headers leave this message out; the system's own timers, such as the one behind the
// caret's blink, use it.
constexpr UINT WM_SYSTIMER = 0x0118;

// Gives the application its idle and error handlers back when a test ends:
// a test's handlers refer to its own locals, and must not outlive them.
class HandlersKept {
  public:
    // Reads the handlers as they are now, so a test must create this object before it installs its
    // own.
    HandlersKept() : FIdle(Application().OnIdle()), FException(Application().OnException()) {}
    HandlersKept(const HandlersKept&) = delete;
    HandlersKept& operator=(const HandlersKept&) = delete;
    // Runs on an early return too, so a failed ASSERT in the middle of a test still puts the
    // handlers back.
    ~HandlersKept() {
        Application().SetOnIdle(FIdle);
        Application().SetOnException(FException);
    }

  private:
    TIdleEvent FIdle;
    TExceptionEvent FException;
};

// Installs Handler and lets the next empty queue run it: an earlier test may
// have used the last idle moment up, and the pump's mouse moves give no new
// one.
void OnNextIdle(TIdleEvent Handler) {
    // The handler goes in before the idle moment is armed, so that the armed moment finds the new
    // handler and not the old one.
    Application().SetOnIdle(std::move(Handler));
    Application().ArmIdle();
}

// A hidden form that counts the messages posted to it.
class CountingForm : public TForm {
  public:
    CountingForm() : TForm(nullptr, TestFormDesign("Counting Form")) {}
    std::map<UINT, int> Seen;

  protected:
    // Counts first and then hands the message on, so the form still behaves as a form. A message
    // not met before starts at 0, because the map creates its entry on first use.
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override {
        ++Seen[Message];
        return TForm::WndProc(Message, WParam, LParam);
    }
};

// Services of the application window's chain that record what they see;
// each handles one message of its own (WM_APP + its number) and answers it
// with 100 + its number.
constexpr int kServiceCount = 3;
// A service is a plain function with no data of its own, so its records live out here, and N picks
// the slot. Tests must clear them before they measure.
std::vector<UINT> SeenBy[kServiceCount];
std::vector<int> Order; // which service saw a message, in turn

// Takes part only from WM_APP to WM_APP + 10, so ordinary window traffic never gets into the
// records. With N = 1, WM_APP + 1 is recorded and answered with 101, while WM_APP + 9 is recorded
// and passed along, since no service has that number.
template <int N> bool RecordingService(TChainMessage& Message) {
    if (Message.Message < WM_APP || Message.Message > WM_APP + 10)
        return false; // the window's own business
    SeenBy[N].push_back(Message.Message);
    Order.push_back(N);
    if (Message.Message != WM_APP + N)
        return false;
    Message.Result = 100 + N;
    return true;
}

const TWindowService kServices[kServiceCount] = {RecordingService<0>, RecordingService<1>,
                                                 RecordingService<2>};

} // namespace

TEST(Application, HasAHiddenApplicationWindowCarryingTheTitle) {
    Application().SetTitle("Window Title Test");
    // Looks the window up from outside, by class and title, so the match with Handle() also proves
    // that the title reached Windows.
    HWND Window = FindWindowA("TApplication", "Window Title Test");
    EXPECT_EQ(Window, Application().Handle());
    EXPECT_FALSE(IsWindowVisible(Window));
    Application().SetTitle("Renamed");
    EXPECT_EQ(WinDriver::TextOf(Window), "Renamed");
}

TEST(Application, MouseMovesPaintsAndCaretBlinksGiveNoNewIdleMoment) {
    const HandlersKept Kept;
    auto Form = NewForm<CountingForm>();
    int Idles = 0;
    // This handler leaves its bool argument alone, and the test relies on that counting as done:
    // otherwise Idles would climb without any message.
    OnNextIdle([&](TComponent*, bool&) { ++Idles; });
    ASSERT_TRUE(PumpUntil([&] { return Idles >= 1; }));

    for (UINT Message : {UINT(WM_MOUSEMOVE), UINT(WM_NCMOUSEMOVE), UINT(WM_PAINT), WM_SYSTIMER}) {
        SCOPED_TRACE(Message);
        const int Before = Idles;
        // The form may have had this message before, so the wait counts from here: with 2 already
        // seen it ends at 7. Waiting for the form's count, not for time to pass, makes sure all
        // five were dispatched before Idles is compared.
        const int Seen = Form->Seen[Message];
        for (int I = 0; I < 5; ++I)
            PostMessageA(Form->Handle(), Message, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return Form->Seen[Message] == Seen + 5; }));
        EXPECT_EQ(Idles, Before);
    }
}

TEST(Application, EveryOtherMessageGivesANewIdleMoment) {
    const HandlersKept Kept;
    auto Form = NewForm<CountingForm>();
    int Idles = 0;
    OnNextIdle([&](TComponent*, bool&) { ++Idles; });
    ASSERT_TRUE(PumpUntil([&] { return Idles >= 1; }));

    // WM_NULL does nothing in the form and still has to bring an idle moment: what counts is that
    // a message came, not what it did.
    for (UINT Message : {UINT(WM_NULL), UINT(WM_TIMER), UINT(WM_USER + 7), UINT(WM_KEYUP)}) {
        SCOPED_TRACE(Message);
        const int Before = Idles;
        PostMessageA(Form->Handle(), Message, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return Idles == Before + 1; }));
    }
}

TEST(Application, IdleHandlerThatIsNotDoneIsCalledAgainWithoutAMessage) {
    const HandlersKept Kept;
    int Idles = 0;
    // Calls one to three leave Done false and so ask for another call; the fourth sets it to true.
    OnNextIdle([&](TComponent*, bool& Done) { Done = ++Idles >= 4; });
    // The pump posts only mouse moves, which give no idle moment of their own.
    EXPECT_TRUE(PumpUntil([&] { return Idles >= 4; }));
}

// Idle moments counted by the application's idle event, and the calls of
// the event and of idle handlers in them, each as "<moment> <name>". The
// event is given back at the end.
class IdleMoments {
  public:
    void Record(const char* Name) { FCalls.push_back(std::to_string(FMoment) + " " + Name); }
    // Runs two idle moments; Between runs after the first.
    void RunTwo(const std::function<void()>& Between) {
        OnNextIdle([this](TComponent*, bool&) {
            ++FMoment;
            Record("event");
        });
        ASSERT_TRUE(PumpUntil([&] { return FMoment >= 1; }));
        Between();
        Application().ArmIdle();
        ASSERT_TRUE(PumpUntil([&] { return FMoment >= 2; }));
    }
    // The calls of those two moments, in order.
    std::vector<std::string> Calls() const {
        std::vector<std::string> Kept;
        for (const std::string& Call : FCalls)
            if (std::stoi(Call) <= 2)
                Kept.push_back(Call);
        return Kept;
    }

  private:
    const HandlersKept FKept;
    int FMoment = 0;
    std::vector<std::string> FCalls;
};

TEST(Application, IdleHandlersRunAfterTheIdleEventInTheOrderTheyJoined) {
    IdleMoments Idle;
    auto Record = [&](const char* Name) { Idle.Record(Name); };
    IdleWork First([&](bool&) { Record("first"); });
    IdleWork Second([&](bool&) { Record("second"); });
    EXPECT_TRUE(Application().AddIdleHandler(&First));
    EXPECT_TRUE(Application().AddIdleHandler(&Second));
    // Once only.
    EXPECT_FALSE(Application().AddIdleHandler(&First));
    EXPECT_TRUE(Application().HasIdleHandler(&First));
    ASSERT_NO_FATAL_FAILURE(Idle.RunTwo([&] {
        Application().RemoveIdleHandler(&First);
        EXPECT_FALSE(Application().HasIdleHandler(&First));
    }));

    const std::vector<std::string> Expected = {"1 event", "1 first", "1 second", "2 event",
                                               "2 second"};
    EXPECT_EQ(Idle.Calls(), Expected);
}

// A handler leaves from inside its own call, another takes out one that
// joined after it: neither is called again, not even in that moment, and
// the rest go on.
TEST(Application, AnIdleHandlerMayLeaveInsideItsOwnCallOrTakeAnotherOut) {
    IdleMoments Idle;
    auto Record = [&](const char* Name) { Idle.Record(Name); };
    IdleWork Taken([&](bool&) { Record("taken"); });
    IdleWork Once([&](bool&) {
        Record("once");
        Application().RemoveIdleHandler(&Once);
    });
    IdleWork Taker([&](bool&) {
        Record("taker");
        Application().RemoveIdleHandler(&Taken);
    });
    IdleWork Last([&](bool&) { Record("last"); });
    for (TIdleHandler* Handler : std::vector<TIdleHandler*>{&Once, &Taker, &Taken, &Last})
        ASSERT_TRUE(Application().AddIdleHandler(Handler));
    ASSERT_NO_FATAL_FAILURE(Idle.RunTwo([] {}));

    const std::vector<std::string> Expected = {"1 event", "1 once",  "1 taker", "1 last",
                                               "2 event", "2 taker", "2 last"};
    EXPECT_EQ(Idle.Calls(), Expected);
    EXPECT_FALSE(Application().HasIdleHandler(&Once));
    EXPECT_FALSE(Application().HasIdleHandler(&Taken));
}

TEST(Application, IdleHandlerThatIsNotDoneIsCalledAgainWithoutAMessageToo) {
    const HandlersKept Kept;
    int Idles = 0;
    IdleWork NotDone([&](bool& Done) { Done = ++Idles >= 4; });
    ASSERT_TRUE(Application().AddIdleHandler(&NotDone));
    Application().ArmIdle();
    EXPECT_TRUE(PumpUntil([&] { return Idles >= 4; }));
}

TEST(Application, ErrorInIdleHandlerGoesToTheErrorBoxAndTheLoopGoesOn) {
    const HandlersKept Kept;
    Application().SetTitle("Error Box Test");
    int Calls = 0;
    // Only the first call throws. The count can reach five only if the loop outlives that error
    // and keeps giving idle moments.
    OnNextIdle([&](TComponent*, bool&) {
        if (++Calls == 1)
            throw std::runtime_error("Disk not ready");
    });
    // Must exist before the loop runs, because the error box holds this thread until it is
    // answered. It finds the box by its title, which is why the application's title is set first.
    WinDriver::DialogAnswerer Box("Error Box Test", "OK");
    ASSERT_TRUE(PumpUntil([&] { return Calls >= 5; }, 20000, true));
    ASSERT_TRUE(Box.Wait());
    EXPECT_EQ(Box.Message(), "Disk not ready.");
}

TEST(Application, ErrorBoxAddsAFullStopOnlyAfterOtherCharacters) {
    // One case for each outcome: a letter at the end gets a full stop, while a full stop or an
    // exclamation mark at the end stays as it is.
    const struct {
        const char* Raised;
        const char* Shown;
    } Cases[] = {
        {"Disk not ready", "Disk not ready."},
        {"Disk not ready.", "Disk not ready."},
        {"Data drive X: does not exist!", "Data drive X: does not exist!"},
    };
    Application().SetTitle("Full Stop Test");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Raised);
        WinDriver::DialogAnswerer Box("Full Stop Test", "OK");
        // Called directly, without the loop, and returns once the box is answered. An OnException
        // handler left by another test would take the error, and no box would appear.
        Application().HandleException(std::runtime_error(Case.Raised));
        ASSERT_TRUE(Box.Wait());
        EXPECT_EQ(Box.Message(), Case.Shown);
    }
}

TEST(Application, OnExceptionTakesErrorsInsteadOfTheBox) {
    const HandlersKept Kept;
    std::string Caught;
    // Copies the text into a string, because the exception is gone once the handler has returned.
    Application().SetOnException(
        [&](TComponent*, const std::exception& Error) { Caught = Error.what(); });
    OnNextIdle([](TComponent*, bool&) { throw std::runtime_error("Quietly"); });
    ASSERT_TRUE(PumpUntil([&] { return !Caught.empty(); }));
    EXPECT_EQ(Caught, "Quietly");
}

TEST(Application, ClosingTheMainFormEndsRun) {
    const HandlersKept Kept;
    TForm& Main = Application().CreateForm<TForm>(TestFormDesign("Main Form Test"));
    EXPECT_EQ(Application().MainForm(), &Main);
    // Run does not return while the loop is going, so the closing has to come from inside it, at
    // the first idle moment.
    OnNextIdle([&](TComponent*, bool&) { Main.Close(); });
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
}

TEST(Application, TerminateEndsTheLoopYetAnErrorBoxStillWaitsForTheUser) {
    Application().SetTitle("Terminate Test");
    Application().CreateForm<TForm>(TestFormDesign("Terminated Main Form"));
    Application().Terminate();
    EXPECT_TRUE(Application().Terminated());
    {
        WinDriver::DialogAnswerer Box("Terminate Test", "OK");
        // A quit message waiting in the queue makes a Windows message box close at once, unread.
        // Raising the error after Terminate checks that the box still stays up for its answer.
        Application().HandleException(std::runtime_error("Data drive Q: does not exist!"));
        ASSERT_TRUE(Box.Wait());
        EXPECT_EQ(Box.Message(), "Data drive Q: does not exist!");
    }
    // Has to return at once, as the application is already terminated; a loop that missed this
    // would hang the test.
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
}

TEST(Screen, HourGlassShowsAtOnceAndOverOurWindows) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Cursor Test"));
    Form->Show();
    HCURSOR Wait = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    HCURSOR Arrow = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));

    Screen().SetCursor(crHourGlass);
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    // No message is pumped between setting and reading, so the cursor must have changed inside
    // SetCursor itself.
    EXPECT_EQ(GetCursor(), Wait);

    // Puts the arrow back behind the screen object's back, so that only the form's answer to
    // WM_SETCURSOR can bring the hourglass again.
    SetCursor(Arrow);
    SendMessageA(Form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Wait);

    Screen().SetCursor(crDefault);
    SendMessageA(Form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Arrow);
}

TEST(Screen, KnowsTheFormsAndTheActiveOne) {
    auto First = NewForm<TForm>(nullptr, TestFormDesign("First Form"));
    auto Second = NewForm<TForm>(nullptr, TestFormDesign("Second Form"));
    EXPECT_EQ(Screen().Forms(), (std::vector<TForm*>{First.get(), Second.get()}));
    EXPECT_EQ(Screen().Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GT(Screen().PixelsPerInch(), 0);

    Second->Show();
    // Activation is waited for through the queue, and ActiveForm is read only after the form
    // itself reports it.
    ASSERT_TRUE(PumpUntil([&] { return Second->Active(); }));
    EXPECT_EQ(Screen().ActiveForm(), Second.get());
    // Destroying the form must remove it from the list and from ActiveForm, or both would keep a
    // dangling pointer. First was never shown, so no other form becomes active.
    Second.reset();
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
    EXPECT_EQ(Screen().Forms(), (std::vector<TForm*>{First.get()}));
}

TEST(Application, ServicesJoinAndLeaveTheWindowChainInAnyOrder) {
    HWND Window = Application().Handle();
    const std::string Title = Application().Title();
    struct Case {
        std::vector<int> Joins;  // in this order
        std::vector<int> Leaves; // then these, in this order, one at a time
    };
    // Covers leaving from the top, from the bottom and from the middle. Joins {2, 0, 1} are called
    // as 1, 0, 2; when 0 leaves from the middle, 1 and 2 must still be linked.
    const Case Cases[] = {
        {{0, 1, 2}, {2, 1, 0}},
        {{0, 1, 2}, {0, 1, 2}},
        {{2, 0, 1}, {0, 2, 1}},
        {{1, 2, 0}, {2, 0, 1}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::PrintToString(C.Joins) + " " + ::testing::PrintToString(C.Leaves));
        for (int N : C.Joins)
            ASSERT_TRUE(Application().JoinChain(kServices[N]));
        // Joining twice changes nothing.
        EXPECT_FALSE(Application().JoinChain(kServices[C.Joins[0]]));
        std::vector<int> Joined = C.Joins;
        // Runs once more than there are leavers: with three services it checks chains of 3, 2, 1
        // and 0, and the last round breaks off before it would read past the end of Leaves.
        for (size_t Step = 0; Step <= C.Leaves.size(); ++Step) {
            // The last joined sees a message first.
            const std::vector<int> Expected(Joined.rbegin(), Joined.rend());
            for (std::vector<UINT>& Seen : SeenBy)
                Seen.clear();
            Order.clear();
            // A message nobody handles goes along the whole chain, and the
            // window's own procedure answers last (the text's length).
            EXPECT_EQ(SendMessageA(Window, WM_APP + 9, 0, 0), 0);
            EXPECT_EQ(Order, Expected);
            EXPECT_EQ(SendMessageA(Window, WM_GETTEXTLENGTH, 0, 0),
                      static_cast<LRESULT>(Title.size()));
            // A handled message stops at the service that handled it.
            for (int N = 0; N < kServiceCount; ++N) {
                Order.clear();
                const bool In = std::find(Joined.begin(), Joined.end(), N) != Joined.end();
                EXPECT_EQ(SendMessageA(Window, WM_APP + N, 0, 0), In ? 100 + N : 0) << N;
                // With Expected {2, 1, 0} and N = 1 this becomes {2, 1}. If N has left, nothing
                // stops the loop and the whole chain is expected.
                std::vector<int> Reached;
                for (int Seen : Expected) {
                    Reached.push_back(Seen);
                    if (Seen == N)
                        break;
                }
                EXPECT_EQ(Order, Reached) << N;
            }
            // SeenBy, unlike Order, was not cleared in the loop above, so it still holds WM_APP +
            // 9: once for a joined service, not at all for one that has left.
            for (int N = 0; N < kServiceCount; ++N)
                EXPECT_EQ(
                    std::count(SeenBy[N].begin(), SeenBy[N].end(), static_cast<UINT>(WM_APP + 9)),
                    std::count(Joined.begin(), Joined.end(), N))
                    << N;
            if (Step == C.Leaves.size())
                break;
            const int Leaving = C.Leaves[Step];
            Application().LeaveChain(kServices[Leaving]);
            EXPECT_FALSE(Application().InChain(kServices[Leaving]));
            Joined.erase(std::find(Joined.begin(), Joined.end(), Leaving));
        }
    }
    // The window's procedure itself was never replaced.
    EXPECT_EQ(GetWindowLongPtrA(Window, GWLP_WNDPROC),
              static_cast<LONG_PTR>(GetClassLongPtrA(Window, GCLP_WNDPROC)));
}

// A service passing a message on from itself: only those that joined before
// it see it, then the window's own procedure.
TEST(Application, PassingOnFromAServiceSkipsThoseAboveIt) {
    // Joined as 0, 1, 2, so service 2 is on top and sees a sent message first.
    for (TWindowService Service : kServices)
        ASSERT_TRUE(Application().JoinChain(Service));
    Order.clear();
    TChainMessage Message{Application().Handle(), WM_APP + 9, 0, 0};
    EXPECT_EQ(Application().PassOn(kServices[1], Message), 0);
    EXPECT_EQ(Order, std::vector<int>{0});
    Order.clear();
    Application().LeaveChain(kServices[1]);
    // From one that is not in the chain, the whole chain gets it.
    EXPECT_EQ(Application().PassOn(kServices[1], Message), 0);
    EXPECT_EQ(Order, (std::vector<int>{2, 0}));
    // Outside the services' range, so service 0 lets it through and the window's own procedure
    // returns the title's length.
    Message.Message = WM_GETTEXTLENGTH;
    EXPECT_EQ(Application().PassOn(kServices[2], Message),
              static_cast<LRESULT>(Application().Title().size()));
    // Service 1 has left already, so LeaveChain must accept one that is not in the chain.
    for (TWindowService Service : kServices)
        Application().LeaveChain(Service);
}
