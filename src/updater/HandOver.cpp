#include "updater/HandOver.h"

#include "base/FileSystem.h"
#include "files/FileStamp.h"
#include "forms/Application.h"

#include <windows.h>

unsigned long MoveDurably(const std::string& From, const std::string& To, MoveTarget Target) {
    const DWORD Flags =
        MOVEFILE_WRITE_THROUGH | (Target == MoveTarget::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExA(From.c_str(), To.c_str(), Flags) ? ERROR_SUCCESS : GetLastError();
}

void ClearStalePrevious(const HandOverFiles& Files) {
    if (!FileExists(Files.Prv))
        return;
    if (FileExists(Files.Exe))
        DeleteFileA(Files.Prv.c_str());
    else
        MoveDurably(Files.Prv, Files.Exe, MoveTarget::MustBeFree);
}

namespace {

// Handles the windows' messages until Deadline (a tick count) or until
// Object, when given, is signalled; true in the latter case.
bool PumpMessagesUntil(DWORD Deadline, HANDLE Object) {
    for (;;) {
        const DWORD Left = Deadline - GetTickCount();
        if (static_cast<LONG>(Left) <= 0)
            return false;
        const DWORD Woke = MsgWaitForMultipleObjectsEx(Object ? 1 : 0, Object ? &Object : nullptr,
                                                       Left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (Object && Woke == WAIT_OBJECT_0)
            return true;
        Application().ProcessMessages();
    }
}

constexpr DWORD kFirstPause = 20;
constexpr DWORD kLongestPause = 500;

} // namespace

bool MoveExecutableAside(const HandOverFiles& Files, unsigned Patience,
                         const std::function<bool(const MoveRefusal&)>& KeepTrying,
                         HANDLE OldVersion) {
    DWORD WaitingSince = GetTickCount();
    DWORD Pause = kFirstPause;
    for (;;) {
        // A stale previous executable that could not be deleted is only an
        // older copy: the executable takes its name in one step.
        const DWORD Error = MoveDurably(Files.Exe, Files.Prv, MoveTarget::Replace);
        Application().ProcessMessages();
        if (Error == ERROR_SUCCESS || Error == ERROR_FILE_NOT_FOUND ||
            Error == ERROR_PATH_NOT_FOUND)
            return true;
        const bool Held = Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION;
        if (!Held || GetTickCount() - WaitingSince >= Patience) {
            if (!KeepTrying({Files.Exe, Error, Held}))
                return false;
            WaitingSince = GetTickCount();
            Pause = kFirstPause;
        }
        if (Held && OldVersion) {
            // Nothing else is likely to let go of the file: the next try
            // comes when the old version ends, or when patience runs out.
            if (PumpMessagesUntil(WaitingSince + Patience, OldVersion))
                OldVersion = nullptr; // it stays signalled: waiting again would spin
            continue;
        }
        PumpMessagesUntil(GetTickCount() + Pause, nullptr);
        Pause = Pause * 2 < kLongestPause ? Pause * 2 : kLongestPause;
    }
}

void PutExecutableBack(const HandOverFiles& Files, bool MayUseReplacement) {
    // The previous executable goes only once the replacement is in place.
    if (MayUseReplacement && FileExists(Files.Ppk) &&
        LastWriteDay(Files.Prv) == LastWriteDay(Files.Ppk) &&
        MoveDurably(Files.Ppk, Files.Exe, MoveTarget::MustBeFree) == ERROR_SUCCESS) {
        DeleteFileA(Files.Prv.c_str());
        return;
    }
    MoveDurably(Files.Prv, Files.Exe, MoveTarget::MustBeFree);
}

bool ActivatePoked(const HandOverFiles& Files) {
    if (!FileExists(Files.Pkd))
        return false;
    return MoveDurably(Files.Pkd, Files.Exe, MoveTarget::Replace) == ERROR_SUCCESS;
}
