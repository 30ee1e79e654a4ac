/*
 * Answers for the one shared TScreen: system metrics are asked afresh on each call, while the form
 * list, the active form and the chosen cursor are state that callers set. SetCursor applies a
 * choice at once, and CursorHandle turns the stored number into a system cursor.
 */
#include "forms/Screen.h"

#include <algorithm>

#include "forms/Handles.h"

TScreen& Screen() {
    static TScreen Instance;
    return Instance;
}

int TScreen::Width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    return GetSystemMetrics(SM_CYSCREEN);
}

int TScreen::PixelsPerInch() const {
    WindowDC DC(nullptr);
    return DC ? GetDeviceCaps(DC.Get(), LOGPIXELSY) : 96;
}

HWND TScreen::ActiveControl() const {
    return GetFocus();
}

HCURSOR TScreen::CursorHandle() const {
    switch (FCursor) {
    case crDefault:
        return nullptr;
    case crHourGlass:
        return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
    default:
        return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    }
}

void TScreen::SetCursor(int Value) {
    FCursor = Value;
    if (Value != crDefault) {
        ::SetCursor(CursorHandle());
        return;
    }
    // Back to whatever the window under the mouse shows.
    POINT Point{};
    GetCursorPos(&Point);
    HWND Window = WindowFromPoint(Point);
    // Only a window of this thread is asked for its cursor, since a message to another thread's
    // window would wait for that thread. Elsewhere the arrow is set.
    if (Window && GetWindowThreadProcessId(Window, nullptr) == GetCurrentThreadId()) {
        LRESULT Hit = SendMessageW(Window, WM_NCHITTEST, 0, MAKELPARAM(Point.x, Point.y));
        // Imitates what the system sends on a mouse move, hit code included, so the window chooses
        // its own cursor without waiting for one.
        SendMessageW(Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(Window),
                     MAKELPARAM(Hit, WM_MOUSEMOVE));
    } else {
        ::SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    }
}

void TScreen::AddForm(TForm* Form) {
    FForms.push_back(Form);
}

void TScreen::RemoveForm(TForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    // Otherwise ActiveForm would go on returning a form that has left the list.
    if (FActiveForm == Form)
        FActiveForm = nullptr;
}
