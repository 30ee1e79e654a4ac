#include "updater/WindowWait.h"

#include "base/UniqueHandle.h"
#include "base/WideText.h"

#include <windows.h>

#include <utility>

namespace {

// Covers what the system does not report, such as a window of another
// program taking the caption.
constexpr DWORD kSafetyRecheckMs = 1000;

// A hook on the system's window events, unhooked when its owner goes.
using WinEventHook = UniqueHandle<NullHandleTraits<HWINEVENTHOOK, UnhookWinEvent>>;

// Out of context, an event arrives as a message: that alone wakes the wait,
// which then checks the caption itself.
void CALLBACK WakeOnly(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

// True while Window still has exactly this caption: a window with the
// caption is then certainly open, and the search through every top-level
// window (a round trip to the system per window under Wine) can wait.
bool StillHasCaption(HWND Window, const std::wstring& Title) {
    // Room for one character more, so a longer caption is not cut to fit.
    std::wstring Text(Title.size() + 2, L'\0');
    const int Length = GetWindowTextW(Window, &Text[0], static_cast<int>(Text.size()));
    return Length == static_cast<int>(Title.size()) && Text.compare(0, Title.size(), Title) == 0;
}

// What can end the wait, for the process that owns the window.
struct OwnerWatch {
    HWND Window = nullptr;
    DWORD ProcessId = 0;
    ProcessHandle Process;
    bool Ended = false;
    WinEventHook Destroyed;
    WinEventHook Hidden;
    WinEventHook Renamed;
};

WinEventHook HookEvent(DWORD Event, DWORD ProcessId) {
    return WinEventHook(
        SetWinEventHook(Event, Event, nullptr, WakeOnly, ProcessId, 0, WINEVENT_OUTOFCONTEXT));
}

ProcessHandle OpenOwner(HWND Window, DWORD& ProcessId) {
    ProcessId = 0;
    GetWindowThreadProcessId(Window, &ProcessId);
    return ProcessHandle(ProcessId ? OpenProcess(SYNCHRONIZE, FALSE, ProcessId) : nullptr);
}

} // namespace

HWND FindApplicationWindow(const std::string& Title) {
    const std::wstring Caption = Wide(Title);
    const DWORD Own = GetCurrentProcessId();
    HWND Window = nullptr;
    while ((Window = FindWindowExW(nullptr, Window, nullptr, Caption.c_str())) != nullptr) {
        DWORD ProcessId = 0;
        GetWindowThreadProcessId(Window, &ProcessId);
        if (ProcessId != Own)
            return Window;
    }
    return nullptr;
}

WindowWaitEnd WaitWhileWindowOpen(const std::string& Title, const RunPump& Pump,
                                  const std::function<bool()>& GoOn) {
    OwnerWatch Watch;
    const std::wstring Caption = Wide(Title);
    for (;;) {
        const HWND Window = Watch.Window && StillHasCaption(Watch.Window, Caption)
                                ? Watch.Window
                                : FindApplicationWindow(Title);
        if (!Window)
            return {std::move(Watch.Process), false};
        if (Window != Watch.Window) {
            DWORD ProcessId = 0;
            if (!GetWindowThreadProcessId(Window, &ProcessId))
                continue; // it went just now
            if (ProcessId != Watch.ProcessId) {
                // Another program's window has the caption now.
                Watch = OwnerWatch{};
                Watch.Process = OpenOwner(Window, Watch.ProcessId);
                Watch.Destroyed = HookEvent(EVENT_OBJECT_DESTROY, Watch.ProcessId);
                Watch.Hidden = HookEvent(EVENT_OBJECT_HIDE, Watch.ProcessId);
                Watch.Renamed = HookEvent(EVENT_OBJECT_NAMECHANGE, Watch.ProcessId);
            }
            Watch.Window = Window;
        }
        // An ended process stays signalled: waiting on it again would spin.
        const HANDLE Process = Watch.Ended ? nullptr : Watch.Process.Get();
        const DWORD Woke =
            MsgWaitForMultipleObjectsEx(Process ? 1 : 0, Process ? &Process : nullptr,
                                        kSafetyRecheckMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (Process && Woke == WAIT_OBJECT_0)
            Watch.Ended = true;
        Pump();
        if (GoOn && !GoOn())
            return {std::move(Watch.Process), true};
    }
}
