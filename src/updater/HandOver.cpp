#include "updater/HandOver.h"

#include "base/FileSystem.h"
#include "base/WideText.h"
#include "files/FileStamp.h"

#include <windows.h>

#include <algorithm>
#include <vector>

void ClearStalePrevious(const HandOverFiles& Files) {
    if (!FileExists(Files.Prv))
        return;
    if (FileExists(Files.Exe))
        DeleteFileW(Wide(Files.Prv).c_str());
    else
        MoveDurably(Files.Prv, Files.Exe, MoveTarget::MustBeFree);
}

namespace {

// How a pump ended.
enum class PumpEnd {
    Deadline,
    Signalled, // Object was signalled
    Stopped,   // GoOn said no
};

// Handles the windows' messages through Pump until Deadline (a tick count),
// until Object, when given, is signalled, or until GoOn, when given and
// asked after the messages, says no.
PumpEnd PumpMessagesUntil(DWORD Deadline, HANDLE Object, const RunPump& Pump,
                          const std::function<bool()>& GoOn = {}) {
    for (;;) {
        const DWORD Left = Deadline - GetTickCount();
        if (static_cast<LONG>(Left) <= 0)
            return PumpEnd::Deadline;
        const DWORD Woke = MsgWaitForMultipleObjectsEx(Object ? 1 : 0, Object ? &Object : nullptr,
                                                       Left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (Object && Woke == WAIT_OBJECT_0)
            return PumpEnd::Signalled;
        Pump();
        if (GoOn && !GoOn())
            return PumpEnd::Stopped;
    }
}

constexpr DWORD kFirstPause = 20;
constexpr DWORD kLongestPause = 500;

// NtSetInformationFile's rename, which the Windows headers of this target
// do not declare.
struct RenameInformation {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    ULONG FileNameLength; // in bytes
    WCHAR FileName[1];
};
struct IoStatus {
    union {
        LONG Status;
        void* Pointer;
    };
    ULONG_PTR Information;
};
constexpr int kFileRenameInformation = 10;

// Path as the native calls name it: "\??\C:\..." or "\??\UNC\server\...".
std::wstring NativePath(const std::string& Path) {
    wchar_t Full[MAX_PATH];
    const DWORD Length = GetFullPathNameW(Wide(Path).c_str(), MAX_PATH, Full, nullptr);
    if (Length == 0 || Length >= MAX_PATH)
        return {};
    const std::wstring Native(Full, Length);
    return Native.compare(0, 2, L"\\\\") == 0 ? L"\\??\\UNC\\" + Native.substr(2)
                                              : L"\\??\\" + Native;
}

// Renames the file that Held has open (with the right to delete) to To,
// replacing what is there when Target says so: the file that arrives is the
// one held, whatever happened to its name meanwhile. The system's error
// code; systems without the native call rename by name once Held is closed.
DWORD RenameHeld(FileHandle& Held, const std::string& From, const std::string& To,
                 MoveTarget Target) {
    using SetInformationCall = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    HMODULE Ntdll = GetModuleHandleA("ntdll.dll");
    const auto SetInformation =
        Ntdll ? reinterpret_cast<SetInformationCall>(
                    reinterpret_cast<void (*)()>(GetProcAddress(Ntdll, "NtSetInformationFile")))
              : nullptr;
    const std::wstring Name = NativePath(To);
    if (!SetInformation || Name.empty()) {
        Held = FileHandle();
        return MoveDurably(From, To, Target);
    }
    std::vector<char> Buffer(sizeof(RenameInformation) + Name.size() * sizeof(WCHAR));
    auto* Info = reinterpret_cast<RenameInformation*>(Buffer.data());
    Info->ReplaceIfExists = Target == MoveTarget::Replace;
    Info->RootDirectory = nullptr;
    Info->FileNameLength = static_cast<ULONG>(Name.size() * sizeof(WCHAR));
    std::copy(Name.begin(), Name.end(), Info->FileName);
    IoStatus Status = {};
    const LONG Result = SetInformation(Held.Get(), &Status, Info, static_cast<ULONG>(Buffer.size()),
                                       kFileRenameInformation);
    if (Result < 0) {
        using ToDosErrorCall = ULONG(WINAPI*)(LONG);
        const auto ToDosError = reinterpret_cast<ToDosErrorCall>(
            reinterpret_cast<void (*)()>(GetProcAddress(Ntdll, "RtlNtStatusToDosError")));
        return ToDosError ? ToDosError(Result) : ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Moves From to To: with the maker's Key only a file it signed, and then
// the very file that was checked. Refusal tells why it was refused.
DWORD MoveSigned(const TPatchKey* Key, const std::string& From, const std::string& To,
                 MoveTarget Target, std::string& Refusal) {
    if (!Key)
        return MoveDurably(From, To, Target);
    FileHandle Held;
    const TPatchCheck Check = CheckSignedFile(*Key, From, SignedFileUse::Move, Held);
    if (!Check.Trusted) {
        Refusal = Check.Reason;
        return ERROR_ACCESS_DENIED;
    }
    return RenameHeld(Held, From, To, Target);
}

} // namespace

bool WaitForOldVersionToEnd(HANDLE OldVersion, const std::string& Exe, unsigned Patience,
                            const std::function<bool(const MoveRefusal&)>& KeepTrying,
                            const RunPump& Pump, const std::function<bool()>& GoOn) {
    if (!OldVersion)
        return true;
    for (;;) {
        const PumpEnd End = PumpMessagesUntil(GetTickCount() + Patience, OldVersion, Pump, GoOn);
        if (End == PumpEnd::Signalled)
            return true;
        if (End == PumpEnd::Stopped)
            return false;
        // To the user this is the same as a file still held.
        if (!KeepTrying({Exe, ERROR_SHARING_VIOLATION, true}))
            return false;
    }
}

bool MoveExecutableAside(const HandOverFiles& Files, unsigned Patience,
                         const std::function<bool(const MoveRefusal&)>& KeepTrying,
                         const RunPump& Pump, HANDLE OldVersion) {
    DWORD WaitingSince = GetTickCount();
    DWORD Pause = kFirstPause;
    for (;;) {
        // A stale previous executable that could not be deleted is only an
        // older copy: the executable takes its name in one step.
        const DWORD Error = MoveDurably(Files.Exe, Files.Prv, MoveTarget::Replace);
        Pump();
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
            if (PumpMessagesUntil(WaitingSince + Patience, OldVersion, Pump) == PumpEnd::Signalled)
                OldVersion = nullptr; // it stays signalled: waiting again would spin
            continue;
        }
        PumpMessagesUntil(GetTickCount() + Pause, nullptr, Pump);
        Pause = Pause * 2 < kLongestPause ? Pause * 2 : kLongestPause;
    }
}

PutBackResult PutExecutableBack(const HandOverFiles& Files, bool MayUseReplacement,
                                const TPatchKey* Key) {
    PutBackResult Result;
    // The previous executable goes only once the replacement is in place.
    if (MayUseReplacement && FileExists(Files.Ppk) &&
        LastWriteDay(Files.Prv) == LastWriteDay(Files.Ppk) &&
        MoveSigned(Key, Files.Ppk, Files.Exe, MoveTarget::MustBeFree, Result.Refusal) ==
            ERROR_SUCCESS) {
        DeleteFileW(Wide(Files.Prv).c_str());
        return Result;
    }
    // Nothing was moved aside when there was no executable to move.
    if (!FileExists(Files.Prv))
        return Result;
    Result.Error = MoveDurably(Files.Prv, Files.Exe, MoveTarget::MustBeFree);
    Result.InPlace = Result.Error == ERROR_SUCCESS;
    return Result;
}

PokedResult ActivatePoked(const HandOverFiles& Files, const TPatchKey* Key) {
    PokedResult Result;
    if (!FileExists(Files.Pkd))
        return Result;
    Result.Activated =
        MoveSigned(Key, Files.Pkd, Files.Exe, MoveTarget::Replace, Result.Refusal) == ERROR_SUCCESS;
    return Result;
}
