/*
 * Puts real message dialogs on screen and checks what each call returned, what its dialog showed
 * and which sounds came first. One loop serves the whole case table: SoundRecorder takes over the
 * sound calls, DialogCreation hooks window creation, and a DialogDriver callback reads the dialog
 * and then answers it so that the call can return. Recorder and hook read the same steady clock,
 * so tone starts can be compared with the dialog's creation. Both must be in place before the call
 * and undo themselves when destroyed. Two more tests cover diverted messages and the real length
 * of the beep patterns.
 */
#include "dialogs/MessageShortcuts.h"

#include "dialogs/Sounds.h"
#include "forms/Application.h"
#include "forms/Handles.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using WinDriver::ButtonView;
using WinDriver::ChildOfClass;
using WinDriver::DialogDriver;
using WinDriver::DialogView;
using WinDriver::ViewOf;

using Clock = std::chrono::steady_clock;

struct Tone {
    DWORD Frequency;
    DWORD Duration;
    // EXPECT_EQ on two vectors of tones compares them element by element through this operator.
    bool operator==(const Tone& Other) const {
        return Frequency == Other.Frequency && Duration == Other.Duration;
    }
};

// GoogleTest finds this through Tone's namespace, so a failed comparison prints "800 Hz 52 ms" and
// not the bytes of the struct.
std::ostream& operator<<(std::ostream& Out, const Tone& T) {
    return Out << T.Frequency << " Hz " << T.Duration << " ms";
}

const std::vector<Tone> kInfo = {{800, 156}};
const std::vector<Tone> kError = {{800, 52}, {32767, 40}, {400, 104}};
// The first three tones are those of kError; two more follow. The lengths add up to 52 + 40 + 104
// + 40 + 400 = 636 ms, the figure the last test expects of SevereBeep.
const std::vector<Tone> kSevere = {{800, 52}, {32767, 40}, {400, 104}, {32767, 40}, {80, 400}};

// Records the sounds in place of the system's calls: when each tone started
// and whether a message dialog existed then.
class SoundRecorder {
  public:
    SoundRecorder() {
        // The lambdas hold this, so the recorder has to stay where it is until the destructor puts
        // the old functions back. They return at once: any time between two recorded starts is
        // spent by the code under test, not by a sound.
        FOldTone = ReplaceToneFunction([this](DWORD Frequency, DWORD Duration) {
            Tones.push_back({Frequency, Duration});
            Starts.push_back(Clock::now());
            // The |= keeps a true from an earlier sound even if no dialog exists at a later one.
            DialogDuringSound |= DialogExists();
        });
        FOldSound = ReplaceSystemSoundFunction([this](UINT Type) {
            SystemSounds.push_back(Type);
            DialogDuringSound |= DialogExists();
        });
    }
    ~SoundRecorder() {
        ReplaceToneFunction(FOldTone);
        ReplaceSystemSoundFunction(FOldSound);
    }
    // Looks among the top-level windows by class name alone; the null title matches whatever
    // caption the dialog has.
    static bool DialogExists() { return FindWindowA("TMessageForm", nullptr) != nullptr; }

    std::vector<Tone> Tones;
    std::vector<Clock::time_point> Starts;
    std::vector<UINT> SystemSounds;
    bool DialogDuringSound = false;

  private:
    ToneFunction FOldTone;
    SystemSoundFunction FOldSound;
};

// Notes when this thread creates the message dialog's window.
class DialogCreation {
  public:
    DialogCreation() {
        // A hook procedure gets no pointer of its own from Windows, so Hook reaches the object
        // through this static. Only one DialogCreation can therefore be active at a time.
        Instance = this;
        // Limited to the current thread, so the message call must create its dialog on the thread
        // that made this object.
        FHook = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    ~DialogCreation() {
        if (FHook)
            UnhookWindowsHookEx(FHook);
        Instance = nullptr;
    }
    DialogCreation(const DialogCreation&) = delete;
    DialogCreation& operator=(const DialogCreation&) = delete;

    bool Seen = false;
    // Holds a real time only once Seen is true.
    Clock::time_point When;

  private:
    static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) {
        // Windows reports HCBT_CREATEWND before the new window gets its first messages, so the
        // time is taken before anything can be visible. Seen keeps the first dialog's time if
        // another one follows.
        if (Code == HCBT_CREATEWND && Instance && !Instance->Seen &&
            WinDriver::ClassOf(reinterpret_cast<HWND>(WParam)) == "TMessageForm") {
            Instance->Seen = true;
            Instance->When = Clock::now();
        }
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    static DialogCreation* Instance;
    HHOOK FHook = nullptr;
};
DialogCreation* DialogCreation::Instance = nullptr;

using Action = WinDriver::DialogAction;
using WinDriver::Click;
using WinDriver::kCloseBox;
using WinDriver::Key;

// The icon as the user sees it, against the dialog's face colour.
std::vector<COLORREF> IconPixels(HWND Icon, int IconId) {
    WindowDC Screen(nullptr);
    // Made from the screen DC because a fresh memory DC holds a one-pixel monochrome bitmap, and a
    // bitmap compatible with that would lose the colours.
    UniqueBitmap Bitmap(CreateCompatibleBitmap(Screen.Get(), 32, 32));
    MemoryDC DC(Screen.Get());
    // Declared after the bitmap and the DC, so it is destroyed before both of them.
    SelectScope Select(DC.Get(), Bitmap.Get());
    if (Icon) {
        // The control draws itself into the bitmap, so windows that cover the dialog do not affect
        // the pixels. With a null handle the other branch draws the reference picture for IconId.
        SendMessageA(Icon, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC.Get()), PRF_CLIENT);
    } else {
        RECT All{0, 0, 32, 32};
        FillRect(DC.Get(), &All, GetSysColorBrush(COLOR_BTNFACE));
        DrawIconEx(DC.Get(), 0, 0, LoadIconA(nullptr, MAKEINTRESOURCEA(IconId)), 32, 32, 0, nullptr,
                   DI_NORMAL);
    }
    std::vector<COLORREF> Pixels;
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 32; ++X)
            Pixels.push_back(GetPixel(DC.Get(), X, Y));
    return Pixels;
}

const char kMessage[] = "The patch to version 03/05/2004 failed with error code 3.";

struct Case {
    const char* Name;
    // Brings every shortcut to one signature: a bool answer becomes 1 or 0, and a button number
    // passes through unchanged.
    std::function<int()> Call;
    Action Do;
    int Result;
    std::string Caption;
    int IconId;
    std::vector<std::string> Buttons;
    // Index into Buttons, from 0. ConfirmStop expects 1, its Cancel button, which is why Enter
    // gives 0 there just as Esc does.
    int Focused;
    std::vector<Tone> Tones;
    bool Exclamation;
};

class MessageShortcutsTest : public ::testing::Test {
  protected:
    // The title becomes the first part of each expected caption, as in "Tamsel Self-Updater -
    // Error".
    void SetUp() override { Application().SetTitle("Tamsel Self-Updater"); }
};

TEST_F(MessageShortcutsTest, EachShortcutSoundsThenShowsItsDialog) {
    const std::string InfoCaption = "Tamsel Self-Updater - Information";
    const std::string ErrorCaption = "Tamsel Self-Updater - Error";
    const std::string Stop = "Tamsel Self-Updater - Stop!";
    const std::string Confirm = "Tamsel Self-Updater - Confirm";
    auto Information = [] { return ShowInformation(kMessage, true, -1, -1) ? 1 : 0; };
    // The comma drops what the call gives and yields 1, so for the two error shortcuts Result only
    // tells that the call came back.
    auto Err = [] { return ShowError(kMessage), 1; };
    auto SevereErr = [] { return ShowSevereError(kMessage), 1; };
    auto Confirmation = [] { return ConfirmStop(kMessage) ? 1 : 0; };
    // The asterisk does not reach the button's caption: the rows expect "Cancel" and "Show Me",
    // with the focus on Cancel. Buttons count from 1, so Show Me gives 2, and the close box gives
    // 0.
    auto Choice = [] { return AskChoice(kMessage, "*Cancel,Show Me", -1, -1); };
    const Case Cases[] = {
        {"ShowInformation: OK",
         Information,
         Click("OK"),
         1,
         InfoCaption,
         32516,
         {"OK"},
         0,
         kInfo,
         false},
        {"ShowInformation: Esc",
         Information,
         Key(VK_ESCAPE),
         1,
         InfoCaption,
         32516,
         {"OK"},
         0,
         kInfo,
         false},
        {"ShowInformation: close box",
         Information,
         kCloseBox,
         0,
         InfoCaption,
         32516,
         {"OK"},
         0,
         kInfo,
         false},
        {"ShowError", Err, Click("OK"), 1, ErrorCaption, 32513, {"OK"}, 0, kError, false},
        {"ShowSevereError",
         SevereErr,
         Key(VK_RETURN),
         1,
         ErrorCaption,
         32513,
         {"OK"},
         0,
         kSevere,
         false},
        {"ConfirmStop: Ok",
         Confirmation,
         Click("Ok"),
         1,
         Stop,
         32513,
         {"Ok", "Cancel"},
         1,
         {},
         true},
        {"ConfirmStop: Cancel",
         Confirmation,
         Click("Cancel"),
         0,
         Stop,
         32513,
         {"Ok", "Cancel"},
         1,
         {},
         true},
        {"ConfirmStop: Esc",
         Confirmation,
         Key(VK_ESCAPE),
         0,
         Stop,
         32513,
         {"Ok", "Cancel"},
         1,
         {},
         true},
        {"ConfirmStop: Enter",
         Confirmation,
         Key(VK_RETURN),
         0,
         Stop,
         32513,
         {"Ok", "Cancel"},
         1,
         {},
         true},
        {"ConfirmStop: close box",
         Confirmation,
         kCloseBox,
         0,
         Stop,
         32513,
         {"Ok", "Cancel"},
         1,
         {},
         true},
        {"AskChoice: Enter",
         Choice,
         Key(VK_RETURN),
         1,
         Confirm,
         32514,
         {"Cancel", "Show Me"},
         0,
         {},
         false},
        {"AskChoice: Esc",
         Choice,
         Key(VK_ESCAPE),
         1,
         Confirm,
         32514,
         {"Cancel", "Show Me"},
         0,
         {},
         false},
        {"AskChoice: Show Me",
         Choice,
         Click("Show Me"),
         2,
         Confirm,
         32514,
         {"Cancel", "Show Me"},
         0,
         {},
         false},
        {"AskChoice: close box",
         Choice,
         kCloseBox,
         0,
         Confirm,
         32514,
         {"Cancel", "Show Me"},
         0,
         {},
         false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SoundRecorder Sounds;
        DialogCreation Created;
        DialogView View;
        std::vector<COLORREF> Icon;
        // Must exist before C.Call(), which does not return until the dialog is answered. The
        // callback writes to the locals above it by reference.
        DialogDriver Driver([&](HWND Dialog) {
            View = ViewOf(Dialog);
            // Taken before C.Do, since the answer closes the dialog and its icon window goes with
            // it.
            Icon = IconPixels(ChildOfClass(Dialog, "TMessageIcon"), C.IconId);
            C.Do(Dialog);
        });
        const int Result = C.Call();
        // Comes before View and Icon are read, because the callback fills them. If it fails, the
        // remaining checks would only compare empty values, so the test stops.
        ASSERT_TRUE(Driver.Finish());
        EXPECT_EQ(Result, C.Result);

        EXPECT_EQ(View.Caption, C.Caption);
        EXPECT_EQ(View.Message, kMessage);
        std::vector<std::string> Buttons;
        for (const ButtonView& Button : View.Buttons)
            Buttons.push_back(Button.Caption);
        EXPECT_EQ(Buttons, C.Buttons);
        EXPECT_EQ(View.FocusedButton, C.Focused);
        // Compared inside EXPECT_TRUE so that a failure names the icon instead of listing pixel
        // values.
        EXPECT_TRUE(Icon == IconPixels(nullptr, C.IconId)) << "not the icon " << C.IconId;

        EXPECT_EQ(Sounds.Tones, C.Tones);
        EXPECT_EQ(Sounds.SystemSounds,
                  C.Exclamation ? std::vector<UINT>{MB_ICONEXCLAMATION} : std::vector<UINT>{});
        EXPECT_FALSE(Sounds.DialogDuringSound);
        // The loop below measures the last tone against Created.When, which is unset without a
        // dialog.
        ASSERT_TRUE(Created.Seen);
        // Each tone lasts its time, and the last one ends before the dialog opens.
        for (size_t I = 0; I < Sounds.Tones.size(); ++I) {
            // For ShowError, the second tone must start at least 52 ms after the first, the third
            // at least 40 ms after the second, and the dialog at least 104 ms after the third.
            // Rows without tones skip the loop.
            const auto End = I + 1 < Sounds.Tones.size() ? Sounds.Starts[I + 1] : Created.When;
            EXPECT_GE(End - Sounds.Starts[I], std::chrono::milliseconds(Sounds.Tones[I].Duration))
                << "tone " << I;
        }
    }
}

// A program that nobody attends diverts its messages: none is shown, none
// sounds, and the diversion gets each with its kind.
TEST_F(MessageShortcutsTest, DivertedMessagesNeitherShowNorSound) {
    std::vector<std::string> Diverted;
    DivertMessages([&Diverted](const std::string& Kind, const std::string& Msg) {
        Diverted.push_back(Kind + ": " + Msg);
    });
    SoundRecorder Sounds;
    DialogCreation Dialog;
    // No driver is set up here, so a dialog that did appear would wait for an answer. The diverted
    // call still has to return true, as if it had been acknowledged.
    EXPECT_TRUE(ShowInformation(kMessage, true, -1, -1));
    ShowError(kMessage);
    ShowSevereError("Programmer Error: Multiple IdleFire events!");
    // Replaces the handler that refers to the local Diverted before that vector goes away. The
    // checks above use EXPECT and not ASSERT, so a failure cannot skip this line.
    DivertMessages({});
    EXPECT_EQ(Diverted, (std::vector<std::string>{
                            std::string("Information: ") + kMessage,
                            std::string("Error: ") + kMessage,
                            "Severe error: Programmer Error: Multiple IdleFire events!",
                        }));
    EXPECT_FALSE(Dialog.Seen);
    EXPECT_TRUE(Sounds.Tones.empty());
    EXPECT_TRUE(Sounds.SystemSounds.empty());
}

TEST(Sounds, PatternsLastTheSumOfTheirTones) {
    const struct {
        const char* Name;
        void (*Play)();
        int Milliseconds;
    } Cases[] = {{"InfoBeep", InfoBeep, 156},
                 {"ErrorBeep", ErrorBeep, 196},
                 {"SevereBeep", SevereBeep, 636}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The system's own call, which under Wine returns at once.
        const auto Start = Clock::now();
        // No SoundRecorder is active, so this goes through the normal tone function. Only a lower
        // limit is checked, because a busy machine may take longer.
        Case.Play();
        const auto Spent = Clock::now() - Start;
        EXPECT_GE(Spent, std::chrono::milliseconds(Case.Milliseconds));
    }
}

} // namespace
