#include "updater/StartCheck.h"

#include "text/StringHelpers.h"
#include "updater/WindowWait.h"

namespace {

// How often the window is looked for while the process runs: a program
// that shows its window and ends within this is taken as broken.
constexpr DWORD kLookEveryMs = 100;

bool HasShownAWindow(HANDLE Process, const std::string& Title) {
    return WaitForInputIdle(Process, 0) == 0 ||
           (!IsBlank(Title) && FindApplicationWindow(Title) != nullptr);
}

} // namespace

StartVerdict WatchNewVersion(HANDLE Process, const std::string& Title, unsigned CheckMs,
                             const RunPump& Pump) {
    const DWORD Start = GetTickCount();
    for (;;) {
        // A version that has shown its window has started, whatever follows.
        if (HasShownAWindow(Process, Title))
            return {};
        const DWORD Elapsed = GetTickCount() - Start;
        if (Elapsed >= CheckMs)
            return {};
        const DWORD Left = CheckMs - Elapsed;
        const DWORD Woke =
            MsgWaitForMultipleObjectsEx(1, &Process, Left < kLookEveryMs ? Left : kLookEveryMs,
                                        QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (Woke == WAIT_OBJECT_0) {
            DWORD Code = 0;
            GetExitCodeProcess(Process, &Code);
            if (Code == 0 || HasShownAWindow(Process, Title))
                return {};
            return {false, "it ended with code " + IntToText(static_cast<int>(Code), false)};
        }
        if (Woke == WAIT_FAILED)
            return {};
        Pump();
    }
}
