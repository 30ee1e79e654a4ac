#include "updater/WindowWait.h"

#include "forms/Application.h"

#include <windows.h>

#include <utility>

namespace {

// Covers what the system does not report, such as a window of another
// program taking the caption.
constexpr DWORD kSafetyRecheckMs = 1000;

class WinEventHook {
  public:
    WinEventHook() = default;
    explicit WinEventHook(HWINEVENTHOOK Hook) : FHook(Hook) {}
    WinEventHook(WinEventHook&& Other) noexcept : FHook(std::exchange(Other.FHook, nullptr)) {}
    WinEventHook& operator=(WinEventHook&& Other) noexcept {
        if (this != &Other) {
            Reset();
            FHook = std::exchange(Other.FHook, nullptr);
        }
        return *this;
    }
    WinEventHook(const WinEventHook&) = delete;
    WinEventHook& operator=(const WinEventHook&) = delete;
    ~WinEventHook() { Reset(); }

  private:
    void Reset() {
        if (FHook)
            UnhookWinEvent(std::exchange(FHook, nullptr));
    }

    HWINEVENTHOOK FHook = nullptr;
};

// Out of context, an event arrives as a message: that alone wakes the wait,
// which then checks the caption itself.
void CALLBACK WakeOnly(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

// True while Window still has exactly this caption: a window with the
// caption is then certainly open, and the search through every top-level
// window (a round trip to the system per window under Wine) can wait.
bool StillHasCaption(HWND Window, const std::string& Title) {
    // Room for one character more, so a longer caption is not cut to fit.
    std::string text(Title.size() + 2, '\0');
    const int length = GetWindowTextA(Window, text.data(), static_cast<int>(text.size()));
    return length == static_cast<int>(Title.size()) && text.compare(0, Title.size(), Title) == 0;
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

ProcessHandle WaitWhileWindowOpen(const std::string& Title) {
    OwnerWatch watch;
    for (;;) {
        const HWND window = watch.Window && StillHasCaption(watch.Window, Title)
                                ? watch.Window
                                : FindWindowA(nullptr, Title.c_str());
        if (!window)
            return std::move(watch.Process);
        if (window != watch.Window) {
            DWORD processId = 0;
            if (!GetWindowThreadProcessId(window, &processId))
                continue; // it went just now
            if (processId != watch.ProcessId) {
                // Another program's window has the caption now.
                watch = OwnerWatch{};
                watch.Process = OpenOwner(window, watch.ProcessId);
                watch.Destroyed = HookEvent(EVENT_OBJECT_DESTROY, watch.ProcessId);
                watch.Hidden = HookEvent(EVENT_OBJECT_HIDE, watch.ProcessId);
                watch.Renamed = HookEvent(EVENT_OBJECT_NAMECHANGE, watch.ProcessId);
            }
            watch.Window = window;
        }
        // An ended process stays signalled: waiting on it again would spin.
        const HANDLE process = watch.Ended ? nullptr : watch.Process.Get();
        const DWORD woke =
            MsgWaitForMultipleObjectsEx(process ? 1 : 0, process ? &process : nullptr,
                                        kSafetyRecheckMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (process && woke == WAIT_OBJECT_0)
            watch.Ended = true;
        Application().ProcessMessages();
    }
}
