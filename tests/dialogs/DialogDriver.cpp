/*
 * Works a message dialog from a helper thread while the test thread is held in the modal call, and
 * takes snapshots of what the dialog shows. The helper finds the window by class and process,
 * waits until it can take input, runs the test's callback and then waits for the dialog to close,
 * closing it itself if need be. The helper writes FSeen and FClosed and Finish reads them after
 * the join, so they need no lock.
 */
#include "dialogs/DialogDriver.h"

#include "forms/Control.h"
#include "forms/Handles.h"
#include "support/WinDriver.h"

#include <algorithm>

namespace {

RECT ClientBounds(HWND Control, HWND Dialog) {
    RECT Bounds{};
    GetWindowRect(Control, &Bounds);
    MapWindowPoints(HWND_DESKTOP, Dialog, reinterpret_cast<POINT*>(&Bounds), 2);
    return Bounds;
}

// Asks the window how it behaves instead of going by its class name. The timeout keeps a hung
// window from blocking the helper, and Code starts at 0, so no answer means no push button.
bool IsPushButton(HWND Window) {
    DWORD_PTR Code = 0;
    SendMessageTimeoutA(Window, WM_GETDLGCODE, 0, 0, SMTO_ABORTIFHUNG, 5000, &Code);
    return (Code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

} // namespace

DialogView ViewOf(HWND Dialog) {
    DialogView View;
    View.Window = Dialog;
    View.Caption = WinDriver::TextOf(Dialog);
    GetWindowRect(Dialog, &View.Frame);
    GetClientRect(Dialog, &View.Client);
    MapWindowPoints(Dialog, HWND_DESKTOP, reinterpret_cast<POINT*>(&View.Client), 2);
    View.Focus = WinDriver::FocusOf(Dialog);
    for (const WinDriver::ControlInfo& Info : WinDriver::Controls(Dialog)) {
        if (!Info.Visible)
            continue;
        if (Info.ClassName == "TLabel") {
            View.Message = Info.Text;
            View.MessageBounds = ClientBounds(Info.Window, Dialog);
        } else if (IsPushButton(Info.Window)) {
            ButtonView Button;
            Button.Window = Info.Window;
            Button.Caption = Info.Text;
            // A window without a control object leaves Name empty.
            if (TControl* Control = FindControl(Info.Window))
                Button.Name = Control->Name();
            Button.Bounds = ClientBounds(Info.Window, Dialog);
            Button.TextWidth = TextWidthIn(Info.Window, Info.Text);
            Button.Default =
                (GetWindowLongPtrA(Info.Window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            View.Buttons.push_back(Button);
        }
    }
    // Must come before the search below, because FocusedButton is an index in left-to-right order.
    // It stays -1 when the focus is on something else, such as a check box.
    std::stable_sort(
        View.Buttons.begin(), View.Buttons.end(),
        [](const ButtonView& A, const ButtonView& B) { return A.Bounds.left < B.Bounds.left; });
    for (size_t I = 0; I < View.Buttons.size(); ++I)
        if (View.Buttons[I].Window == View.Focus)
            View.FocusedButton = static_cast<int>(I);
    return View;
}

DialogDriver::DialogDriver(std::function<void(HWND Dialog)> Drive, DWORD TimeoutMs) {
    // Started in the body, not the initializer list: FThread is declared before the flags the
    // thread writes, so there they would not be set yet.
    FThread = std::thread([this, Drive, TimeoutMs] {
        WinDriver::WindowFilter Filter;
        Filter.ClassName = "TMessageForm";
        Filter.ProcessId = GetCurrentProcessId();
        HWND Dialog = WinDriver::WaitForWindow(Filter, TimeoutMs);
        // Both flags stay false, so Finish reports failure.
        if (!Dialog)
            return;
        // Ready for the user: in front, with the focus inside.
        FSeen = WinDriver::WaitFor(
            [Dialog] {
                HWND Focus = WinDriver::FocusOf(Dialog);
                return GetForegroundWindow() == Dialog && Focus && IsChild(Dialog, Focus) &&
                       WinDriver::IsPainted(Dialog);
            },
            TimeoutMs);
        if (FSeen)
            Drive(Dialog);
        // Recorded before the fallback, so a dialog that had to be forced shut does not count as
        // closed. The loop then frees the test thread from the modal call.
        FClosed = WinDriver::WaitFor([Dialog] { return !IsWindowVisible(Dialog); }, TimeoutMs);
        while (IsWindow(Dialog) && IsWindowVisible(Dialog)) {
            WinDriver::PostClose(Dialog);
            WinDriver::WaitFor([Dialog] { return !IsWindowVisible(Dialog); }, 1000);
        }
    });
}

DialogDriver::~DialogDriver() {
    // Destroying a thread that is still joinable would end the program.
    if (FThread.joinable())
        FThread.join();
}

bool DialogDriver::Finish() {
    if (FThread.joinable())
        FThread.join();
    return FSeen && FClosed;
}

void PressKeyIn(HWND Dialog, WORD Key) {
    WinDriver::WaitFor([Dialog] { return GetForegroundWindow() == Dialog; }, 5000);
    WinDriver::PressKey(Key);
}

// Caption must match exactly, "&" included. Without a match nothing is clicked.
void ClickButton(HWND Dialog, const std::string& Caption) {
    for (const WinDriver::ControlInfo& Info : WinDriver::Controls(Dialog))
        if (Info.Text == Caption && IsPushButton(Info.Window)) {
            WinDriver::PostClick(Info.Window);
            return;
        }
}

void ClickCloseBox(HWND Dialog) {
    PostMessageA(Dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool WaitForFocusOn(HWND Dialog, const std::string& Caption) {
    return WinDriver::WaitFor(
        [&] {
            HWND Focus = WinDriver::FocusOf(Dialog);
            return Focus && WinDriver::TextOf(Focus) == Caption;
        },
        5000);
}

HWND ChildOfClass(HWND Dialog, const std::string& ClassName) {
    for (const WinDriver::ControlInfo& Info : WinDriver::Controls(Dialog))
        if (Info.ClassName == ClassName)
            return Info.Window;
    return nullptr;
}

std::string ClipboardText() {
    std::string Text = "<none>";
    // A clipboard that is busy and one without text give the same answer, so callers can poll
    // until it changes.
    if (!OpenClipboard(nullptr))
        return Text;
    if (HANDLE Data = GetClipboardData(CF_TEXT))
        if (auto* Chars = static_cast<const char*>(GlobalLock(Data))) {
            Text = Chars;
            GlobalUnlock(Data);
        }
    CloseClipboard();
    return Text;
}

int TextWidthIn(HWND Control, const std::string& Text) {
    WindowDC DC(nullptr);
    auto Font = reinterpret_cast<HFONT>(SendMessageA(Control, WM_GETFONT, 0, 0));
    // No font handle means the control uses the system font; -1 cannot be mistaken for a width.
    if (!Font)
        return -1;
    SelectScope Select(DC.Get(), Font);
    SIZE Size{};
    GetTextExtentPoint32A(DC.Get(), Text.c_str(), static_cast<int>(Text.size()), &Size);
    return Size.cx;
}
