#include "updater/HandOver.h"

#include "files/FileStamp.h"
#include "forms/Application.h"

#include <windows.h>

bool FileExists(const std::string& Path) {
    const DWORD attributes = GetFileAttributesA(Path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void PumpMessagesFor(unsigned Milliseconds) {
    MsgWaitForMultipleObjectsEx(0, nullptr, Milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    Application().ProcessMessages();
}

void ClearStalePrevious(const HandOverFiles& Files) {
    if (!FileExists(Files.Prv))
        return;
    if (FileExists(Files.Exe))
        DeleteFileA(Files.Prv.c_str());
    else
        MoveFileA(Files.Prv.c_str(), Files.Exe.c_str());
}

bool MoveExecutableAside(const HandOverFiles& Files, unsigned Patience,
                         const std::function<bool()>& KeepWaiting) {
    DWORD waitingSince = GetTickCount();
    for (;;) {
        MoveFileA(Files.Exe.c_str(), Files.Prv.c_str());
        Application().ProcessMessages();
        if (!FileExists(Files.Exe))
            return true;
        if (GetTickCount() - waitingSince >= Patience) {
            if (!KeepWaiting())
                return false;
            waitingSince = GetTickCount();
        }
        PumpMessagesFor(20);
    }
}

void PutExecutableBack(const HandOverFiles& Files, bool MayUseReplacement) {
    if (MayUseReplacement && FileExists(Files.Ppk) &&
        LastWriteDay(Files.Prv) == LastWriteDay(Files.Ppk)) {
        // The previous executable goes only once the replacement is in place.
        if (MoveFileA(Files.Ppk.c_str(), Files.Exe.c_str()))
            DeleteFileA(Files.Prv.c_str());
        else
            MoveFileA(Files.Prv.c_str(), Files.Exe.c_str());
        return;
    }
    MoveFileA(Files.Prv.c_str(), Files.Exe.c_str());
}

bool ActivatePoked(const HandOverFiles& Files) {
    if (!FileExists(Files.Pkd))
        return false;
    return MoveFileExA(Files.Pkd.c_str(), Files.Exe.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}
