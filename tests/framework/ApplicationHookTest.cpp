/*
 * Drives the application's hook, context help, printing and hint functions, with recorders in
 * place of the printer and HTML Help. The recorders append to vectors shared by the whole file,
 * and the tests read them to see what a message led to. Messages arrive by direct calls to
 * ApplicationWindowHook, through window messages, or from real key presses. The fixture empties
 * the vectors, saves the call table, help file name and chain membership before each test, and
 * restores them afterwards; other application settings are restored by the tests that change them.
 */
#include "framework/ApplicationHook.h"

#include "base/SystemDll.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Panel.h"
#include "forms/Screen.h"
#include "support/AppPump.h"

#include "PrintKeys.h"
#include "UnixCommand.h"

#include <gtest/gtest.h>

#include <htmlhelp.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct HelpCall {
    // A copy of the name, so it stays readable after the caller's string is gone.
    std::string File;
    UINT Command;
    DWORD_PTR Context;
};
std::vector<HelpCall> HelpCalls;
struct PrintCall {
    TForm* Form;
    bool White;
};
std::vector<PrintCall> PrintCalls;
// Message numbers in the order in which RecordPassedOn saw them.
std::vector<UINT> PassedOn;

HWND WINAPI RecordHelp(HWND, LPCSTR File, UINT Command, DWORD_PTR Data) {
    // A std::string must not be built from a null pointer, so a null file name is recorded as an
    // empty one.
    HelpCalls.push_back({File ? File : "", Command, Data});
    return nullptr;
}

void RecordPrint(TForm* Form, bool White) {
    PrintCalls.push_back({Form, White});
}

// A service below the hook in the chain: sees what the hook passes on.
bool RecordPassedOn(TChainMessage& Message) {
    PassedOn.push_back(Message.Message);
    // Claims no message, so recording does not change what becomes of it.
    return false;
}

// Puts the hook in the application window's chain for one test, with
// recorders instead of printing and HTML Help, and takes it all out after.
class ApplicationHookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The whole table is copied before any entry is replaced, so a test may swap further
        // entries and TearDown still brings them all back.
        FSavedCalls = HookCalls();
        HookCalls().PrintForm = RecordPrint;
        HookCalls().OpenHelp = RecordHelp;
        HelpCalls.clear();
        PrintCalls.clear();
        PassedOn.clear();
        FSavedFile = HtmlHelpFile;
        // An earlier start-up in this process left the hook in the chain;
        // each test puts it where it wants it.
        FWasInChain = Application().InChain(ApplicationHookService);
        Application().LeaveChain(ApplicationHookService);
    }
    void TearDown() override {
        // Both are taken out whether or not the test put them in, and the hook rejoins only if it
        // was there before SetUp.
        Application().LeaveChain(ApplicationHookService);
        Application().LeaveChain(RecordPassedOn);
        if (FWasInChain)
            Application().JoinChain(ApplicationHookService);
        HookCalls() = FSavedCalls;
        HtmlHelpFile = FSavedFile;
    }
    void Hook() { ASSERT_TRUE(Application().JoinChain(ApplicationHookService)); }
    // What the hook passes on is recorded on its way along the chain.
    void RecordPassedOnMessages() { ASSERT_TRUE(Application().JoinChain(RecordPassedOn)); }
    void HookAndRecordPassedOn() {
        // The recorder joins first so that the hook ends up ahead of it; in the other order it
        // would also see messages that the hook keeps.
        RecordPassedOnMessages();
        Hook();
    }

  private:
    THookCalls FSavedCalls{};
    std::string FSavedFile;
    bool FWasInChain = false;
};

// A form with a panel (help context 200) holding a button (context 0), and
// a second button straight on the form.
class HelpForm : public TForm {
  public:
    explicit HelpForm(TComponent* Owner) : TForm(Owner, TestFormDesign("Help Form", 300, 120)) {
        Panel = Own<TCustomPanel>(this);
        Panel->SetBounds(10, 10, 200, 60);
        Panel->SetHelpContext(200);
        // Owned by the panel, so a search upwards from Inner meets the panel's 200 before it
        // reaches the form.
        Inner = Own<TButton>(Panel);
        Inner->SetCaption("Inner");
        Inner->SetBounds(10, 10, 80, 25);
        Outer = Own<TButton>(this);
        Outer->SetCaption("Outer");
        Outer->SetBounds(10, 80, 80, 25);
    }
    TCustomPanel* Panel;
    TButton* Inner;
    TButton* Outer;
};

bool ShowActive(TForm& Form) {
    Form.Show();
    SetForegroundWindow(Form.Handle());
    SetActiveWindow(Form.Handle());
    // Activation is only complete once messages have been handled, so the loop runs until the form
    // and the screen agree. False means they did not within the limit; help and printing both
    // depend on the active form.
    return PumpUntil([&] { return Form.Active() && Screen().ActiveForm() == &Form; }, 3000);
}

TEST_F(ApplicationHookTest, HelpContextComesFromTheNearestControlThatHasOne) {
    auto Form = NewForm<HelpForm>(nullptr);
    EXPECT_EQ(HelpContextOf(Form->Inner), 200);
    EXPECT_EQ(HelpContextOf(Form->Panel), 200);
    // Neither Outer nor the form has a context of its own, and 1 is the result when the search
    // finds none.
    EXPECT_EQ(HelpContextOf(Form->Outer), 1);
    EXPECT_EQ(HelpContextOf(Form.get()), 1);
    Form->Outer->SetHelpContext(7);
    EXPECT_EQ(HelpContextOf(Form->Outer), 7);
    Form->SetHelpContext(30);
    // The form's new 30 does not reach Inner, because the panel's 200 is nearer. The panel's
    // parent is the form, so asking there gives 30.
    EXPECT_EQ(HelpContextOf(Form->Inner), 200);
    EXPECT_EQ(HelpContextOf(Form->Panel->Parent()), 30);
    EXPECT_EQ(HelpContextOf(nullptr), 1);
}

TEST_F(ApplicationHookTest, F1OnAControlOpensTheContextOfItsPanel) {
    auto Form = NewForm<HelpForm>(nullptr);
    ASSERT_TRUE(ShowActive(*Form));
    Hook();
    HtmlHelpFile = "C:\\Help\\Guide.chm";
    struct Case {
        TButton* Control;
        DWORD_PTR Context;
    };
    for (Case C : {Case{Form->Inner, 200}, Case{Form->Outer, 1}}) {
        HelpCalls.clear();
        C.Control->SetFocus();
        // The expected context depends on which button has the focus: Inner leads to the panel's
        // 200, Outer to the fallback 1.
        ASSERT_EQ(GetFocus(), C.Control->Handle());
        // A real key-down through the application's loop.
        PostMessageA(C.Control->Handle(), WM_KEYDOWN, VK_F1, 0x003B0001);
        PumpUntil([] { return !HelpCalls.empty(); }, 3000);
        ASSERT_EQ(HelpCalls.size(), 1u);
        EXPECT_EQ(HelpCalls[0].File, "C:\\Help\\Guide.chm");
        EXPECT_EQ(HelpCalls[0].Command, static_cast<UINT>(HH_HELP_CONTEXT));
        EXPECT_EQ(HelpCalls[0].Context, C.Context);
    }
    // Other keys are not help: of F2 and then F1, only F1 opens it, and
    // once it has, F2 has been handled too.
    HelpCalls.clear();
    PostMessageA(Form->Outer->Handle(), WM_KEYDOWN, VK_F2, 0x003C0001);
    PostMessageA(Form->Outer->Handle(), WM_KEYDOWN, VK_F1, 0x003B0001);
    ASSERT_TRUE(PumpUntil([] { return !HelpCalls.empty(); }, 3000));
    EXPECT_EQ(HelpCalls.size(), 1u);
}

TEST_F(ApplicationHookTest, HtmlHelpWithAMissingFileReturnsWithoutHarm) {
    auto Form = NewForm<HelpForm>(nullptr);
    ASSERT_TRUE(ShowActive(*Form));
    Form->Inner->SetFocus();
    // Takes the place of the recorder from SetUp for this test only; TearDown puts the saved table
    // back.
    HookCalls().OpenHelp = ShowHtmlHelp; // the real HTML Help, from the system folder
    HtmlHelpFile = "C:\\nowhere\\Missing.chm";
    // Called once with a path that does not exist and once with an empty name. The test passes if
    // both calls return and the form's window is still there.
    ShowContextHelp();
    HtmlHelpFile.clear();
    ShowContextHelp();
    EXPECT_TRUE(IsWindow(Form->Handle()));
}

TEST_F(ApplicationHookTest, SetUpHelpLeavesOldHelpToThePlatform) {
    struct Case {
        const char* HelpFile;
        const char* HtmlFile;
        const char* LeftWithPlatform;
    };
    // Names ending in "hlp", in either case and even without a dot, stay in the application's
    // HelpFile and leave HtmlHelpFile empty. Any other name moves to HtmlHelpFile and the
    // application's own is cleared: "Guide.hl" lacks the last letter and so moves.
    const Case Cases[] = {
        {"Guide.hlp", "", "Guide.hlp"},
        {"C:\\Docs\\GUIDE.HLP", "", "C:\\Docs\\GUIDE.HLP"},
        {"Guide.chm", "Guide.chm", ""},
        {"", "", ""},
        {"hlp", "", "hlp"},
        {"Guide.hl", "Guide.hl", ""},
    };
    std::string SavedHelpFile = Application().HelpFile();
    for (const Case& C : Cases) {
        HtmlHelpFile.clear();
        Application().SetHelpFile(C.HelpFile);
        // Cleared in each round, so a handler found afterwards was set by this call of SetUpHelp
        // and not by an earlier one.
        Application().SetOnShowHint(nullptr);
        SetUpHelp();
        EXPECT_EQ(HtmlHelpFile, C.HtmlFile) << C.HelpFile;
        EXPECT_EQ(Application().HelpFile(), C.LeftWithPlatform) << C.HelpFile;
        EXPECT_TRUE(Application().OnShowHint()) << C.HelpFile;
    }
    // The application object outlives the test and the fixture does not save these two settings,
    // so they are put back here.
    Application().SetHelpFile(SavedHelpFile);
    Application().SetOnShowHint(nullptr);
}

TEST_F(ApplicationHookTest, OldHelpFileMakesF1UseAnEmptyFileName) {
    auto Form = NewForm<HelpForm>(nullptr);
    ASSERT_TRUE(ShowActive(*Form));
    Hook();
    std::string SavedHelpFile = Application().HelpFile();
    Application().SetHelpFile("Guide.hlp");
    SetUpHelp();
    Form->Inner->SetFocus();
    // SendMessage returns only after the message has been handled, so the recorded call can be
    // read without pumping.
    EXPECT_EQ(SendMessageA(Application().Handle(), CM_APPKEYDOWN, VK_F1, 0), 0);
    ASSERT_EQ(HelpCalls.size(), 1u);
    EXPECT_EQ(HelpCalls[0].File, "");
    // The context is still looked up from the focused button, giving the panel's 200, although
    // SetUpHelp left the old file name with the application.
    EXPECT_EQ(HelpCalls[0].Context, 200u);
    Application().SetHelpFile(SavedHelpFile);
    Application().SetOnShowHint(nullptr);
}

TEST_F(ApplicationHookTest, PrintScreenPrintsTheActiveFormAndStopsThere) {
    auto Form = NewForm<HelpForm>(nullptr);
    ASSERT_TRUE(ShowActive(*Form));
    RecordPassedOnMessages();
    struct Case {
        UINT Modifiers;
        bool White;
    };
    for (Case C : {Case{0, false}, Case{MOD_SHIFT, true}}) {
        PrintCalls.clear();
        PassedOn.clear();
        // Laid out as Windows sends a hot key: modifiers in the low word, the key in the high
        // word, so Shift with Print Screen is 0x002C0004. Both cases use the same id, so White can
        // only follow from the modifiers.
        LRESULT Result = ApplicationWindowHook(Application().Handle(), WM_HOTKEY, 48,
                                               MAKELPARAM(C.Modifiers, VK_SNAPSHOT));
        EXPECT_EQ(Result, 0);
        ASSERT_EQ(PrintCalls.size(), 1u);
        EXPECT_EQ(PrintCalls[0].Form, Form.get());
        EXPECT_EQ(PrintCalls[0].White, C.White);
        EXPECT_TRUE(PassedOn.empty());
    }
    // Another hot key is passed on untouched.
    PrintCalls.clear();
    // Only the key differs in kind here: F5 in the high word prints nothing and reaches the
    // recorder once.
    ApplicationWindowHook(Application().Handle(), WM_HOTKEY, 50, MAKELPARAM(0, VK_F5));
    EXPECT_TRUE(PrintCalls.empty());
    ASSERT_EQ(PassedOn.size(), 1u);
}

// The keys pressed for real: Wine turns them into the hot key messages of
// the application window, through the loop as in the program.
TEST_F(ApplicationHookTest, PrintScreenKeysOnTheDisplayPrintTheActiveForm) {
    if (!UnderWine())
        GTEST_SKIP() << "presses keys with xdotool on Wine's X display";
    ASSERT_FALSE(XDisplay().empty()) << "no DISPLAY in the environment";
    ASSERT_EQ(RunUnixCommand("command -v xdotool >/dev/null"), 0)
        << "xdotool missing: run scripts/setup.sh";
    auto Form = NewForm<HelpForm>(nullptr);
    ASSERT_TRUE(ShowActive(*Form));
    PrintScreenHotKeys Keys;
    HookAndRecordPassedOn();
    struct Case {
        const char* Keys;
        bool White;
    };
    for (Case C : {Case{"Print", false}, Case{"shift+Print", true}}) {
        SCOPED_TRACE(C.Keys);
        PrintCalls.clear();
        PassedOn.clear();
        EXPECT_EQ(PressOnDisplay(C.Keys, [] { return !PrintCalls.empty(); }), 0);
        // Nothing more may follow: no second print, nothing handed on.
        PumpUntil([] { return PrintCalls.size() > 1; }, 300);
        ASSERT_EQ(PrintCalls.size(), 1u);
        EXPECT_EQ(PrintCalls[0].Form, Form.get());
        EXPECT_EQ(PrintCalls[0].White, C.White);
        // Only hot key messages are counted, because the running loop may send other messages down
        // the chain as well.
        EXPECT_EQ(std::count(PassedOn.begin(), PassedOn.end(), static_cast<UINT>(WM_HOTKEY)), 0);
    }
}

TEST_F(ApplicationHookTest, PrintScreenWithoutActiveFormGoesToAnotherApplication) {
    HWND Own = Application().Handle(); // registers the class too
    // Nothing of ours is active.
    if (TForm* Active = Screen().ActiveForm()) {
        // The screen may still name a form that has lost activation, so the form itself is asked.
        ASSERT_FALSE(Active->Active()) << "a form of the test program is still active";
    }
    // Another application window, right below ours in the z-order, so ours
    // is the first "TApplication" window found and this one the next, even
    // where another program's application window is still open.
    UniqueWindow Other(CreateWindowExA(0, "TApplication", "Other", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, GetModuleHandleA(nullptr), nullptr));
    ASSERT_TRUE(Other.Get());
    // Position and size are left alone, so the zeros passed below have no effect and only the
    // z-order changes. Nothing is activated either, which keeps the test's premise that no form is
    // active.
    const UINT Keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(Own, HWND_TOP, 0, 0, 0, 0, Keep);
    SetWindowPos(Other.Get(), Own, 0, 0, 0, 0, Keep);
    RecordPassedOnMessages();
    MSG Stale;
    // Empties the thread's queue of hot key messages left from before, so the one found at the end
    // must come from the call below.
    while (PeekMessageA(&Stale, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
    }

    // Makes sure of the window order first: a search from the top finds our window, and one
    // continuing after it finds Other. Without that, the checks on where the message went would
    // prove nothing.
    ASSERT_EQ(FindWindowExA(nullptr, nullptr, "TApplication", nullptr), Own);
    ASSERT_EQ(FindWindowExA(nullptr, Own, "TApplication", nullptr), Other.Get());
    ApplicationWindowHook(Own, WM_HOTKEY, 44, MAKELPARAM(0, VK_SNAPSHOT));

    EXPECT_TRUE(PrintCalls.empty());
    // With no form to print, the message goes two ways: down our own chain once, and as a posted
    // copy to the other application window.
    ASSERT_EQ(PassedOn.size(), 1u);
    EXPECT_EQ(PassedOn[0], static_cast<UINT>(WM_HOTKEY));
    MSG Message;
    EXPECT_FALSE(PeekMessageA(&Message, Own, WM_HOTKEY, WM_HOTKEY, PM_REMOVE))
        << "posted back to our own application window";
    // Other was created by this thread, so its posted messages can be read from the same queue.
    // The id and the key must arrive unchanged.
    ASSERT_TRUE(PeekMessageA(&Message, Other.Get(), WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    EXPECT_EQ(Message.wParam, 44u);
    EXPECT_EQ(HIWORD(Message.lParam), VK_SNAPSHOT);
}

TEST_F(ApplicationHookTest, HintStaysASecondForEveryTenCharacters) {
    auto Form = NewForm<HelpForm>(nullptr);
    int SavedPause = Application().HintHidePause();
    struct Case {
        int Length, Pause, Timeout;
    };
    // The time is 1000 for each full ten characters, but never less than the pause. 35 characters
    // give 3000, not 3500, which beats 2500; 9 characters give 0, so the pause of 2500 stands;
    // with a pause of 5000, 35 characters stay at 5000.
    const Case Cases[] = {{35, 2500, 3000}, {9, 2500, 2500},  {0, 2500, 2500},
                          {40, 2500, 4000}, {35, 5000, 5000}, {30, 3000, 3000}};
    for (const Case& C : Cases) {
        Application().SetHintHidePause(C.Pause);
        std::string Text(C.Length, 'x');
        bool CanShow = true;
        THintInfo Info;
        // The handler takes the width limit from the form this control is on: half of the form's
        // width.
        Info.HintControl = Form->Inner;
        ShowHintHandler(Text, CanShow, Info);
        EXPECT_EQ(Info.HideTimeout, C.Timeout) << C.Length << " characters";
        EXPECT_EQ(Info.HintMaxWidth, Form->Width() / 2);
        // The handler only adjusts Info; the text and the permission to show come back as they
        // went in.
        EXPECT_EQ(Text, std::string(C.Length, 'x'));
        EXPECT_TRUE(CanShow);
    }
    // The pause belongs to the shared application object and would otherwise carry over into later
    // tests.
    Application().SetHintHidePause(SavedPause);
}

} // namespace
