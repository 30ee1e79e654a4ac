#pragma once
// Runs a message dialog on the test thread while a helper thread works it as
// a user would: it waits until the dialog is on screen with the keyboard
// focus, then presses keys (real input) and clicks buttons.

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

// One push button of a dialog, as the user sees it.
struct ButtonView {
    HWND Window = nullptr;
    std::string Caption;
    std::string Name; // the component name
    RECT Bounds{};    // in the dialog's client area
    bool Default = false;
    int TextWidth = 0; // of the caption, in the button's font ("&" counted)
};

// What the user sees of an open dialog.
struct DialogView {
    HWND Window = nullptr;
    std::string Caption;
    RECT Frame{};  // on the screen
    RECT Client{}; // the client area, on the screen
    std::string Message;
    RECT MessageBounds{};            // the message label, in the client area
    std::vector<ButtonView> Buttons; // left to right
    int FocusedButton = -1;          // index in Buttons
    HWND Focus = nullptr;
};

DialogView ViewOf(HWND Dialog);

// Drive runs on a helper thread with the first visible message dialog of
// this process, once it is the foreground window and has the focus. A dialog
// that Drive leaves open is closed after a while, so a failing test ends.
class DialogDriver {
  public:
    explicit DialogDriver(std::function<void(HWND Dialog)> Drive, DWORD TimeoutMs = 15000);
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;
    ~DialogDriver();
    // Waits for the helper: true when it saw the dialog and the dialog closed
    // without the fallback.
    bool Finish();

  private:
    std::thread FThread;
    bool FSeen = false;
    bool FClosed = false;
};

// Actions, run on the helper thread.
void PressKeyIn(HWND Dialog, WORD Key);
void ClickButton(HWND Dialog, const std::string& Caption);
void ClickCloseBox(HWND Dialog);
// Waits until the focus is on the button with that caption.
bool WaitForFocusOn(HWND Dialog, const std::string& Caption);
HWND ChildOfClass(HWND Dialog, const std::string& ClassName);
// The width of Text in the font of the control (it must still exist).
int TextWidthIn(HWND Control, const std::string& Text);

// The text of the clipboard (CF_TEXT), or "<none>".
std::string ClipboardText();
