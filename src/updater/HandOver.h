#pragma once
// The file steps of a hand-over. Every step keeps at least one whole copy of
// the executable under a name the next run recognises, so a run stopped at
// any moment never loses the application.

#include "files/DurableMove.h"
#include "updater/ExeNames.h"
#include "updater/PatchSignature.h"
#include "updater/RunPump.h"

#include <windows.h>

#include <functional>
#include <string>

// A stale previous executable goes; when the executable itself is missing,
// an earlier run was stopped after moving it aside and the previous one is
// the only copy: it is put back instead.
void ClearStalePrevious(const HandOverFiles& Files);

// Why the executable could not be moved aside.
struct MoveRefusal {
    std::string Exe;
    unsigned long Error = 0;    // the system's error code of the failed move
    bool HeldByAnother = false; // sharing or lock violation: the old version may still let go
};

// Moves the executable aside. While another process holds it the move is
// tried again, and KeepTrying is asked after each Patience milliseconds of
// that; any other refusal asks KeepTrying at once, as waiting cannot help.
// While OldVersion (the old version's process, when known) runs, the next
// try waits for its end; otherwise, or once it has ended, the tries come
// after pauses that grow from 20 to 500 ms; the messages are handled
// through Pump throughout. False when KeepTrying gave up: nothing was
// moved. True when the executable is aside or was not there.
bool MoveExecutableAside(const HandOverFiles& Files, unsigned Patience,
                         const std::function<bool(const MoveRefusal&)>& KeepTrying,
                         const RunPump& Pump, HANDLE OldVersion = nullptr);

// Waits until OldVersion, the old version's process, has ended: a running
// executable can be moved, so a move that succeeds proves nothing. KeepTrying
// is asked, as for a held file, after each Patience milliseconds; GoOn (when
// given) each time the wait has handled the application's messages through
// Pump. False when either said no. No process (null) has nothing to wait
// for.
bool WaitForOldVersionToEnd(HANDLE OldVersion, const std::string& Exe, unsigned Patience,
                            const std::function<bool(const MoveRefusal&)>& KeepTrying,
                            const RunPump& Pump, const std::function<bool()>& GoOn = {});

// How putting an executable back went.
struct PutBackResult {
    // False when the previous executable could not be put back under its
    // own name; it stays as the previous one, where the next run finds it.
    bool InPlace = true;
    unsigned long Error = 0; // the system's error code of that move
    // Why a replacement that would have been used was refused; it stays.
    std::string Refusal;
};

// Puts an executable back: a replacement written the same day as the
// previous one when MayUseReplacement (and, with the maker's Key, signed by
// it), else the previous one. Key is null only where the home folder holds
// no maker's key: the caller says so, as it decides what is trusted.
PutBackResult PutExecutableBack(const HandOverFiles& Files, bool MayUseReplacement,
                                const TPatchKey* Key);

// How activating the «POKED» build went.
struct PokedResult {
    bool Activated = false;
    std::string Refusal; // why the maker's Key refused the build; empty otherwise
};

// Replaces the executable by the «POKED» build in one move; with the
// maker's Key only a build it signed. Not activated when there is no such
// build, it was refused or the move failed; the executable is then
// unchanged. Key is null only where the home folder holds no maker's key.
PokedResult ActivatePoked(const HandOverFiles& Files, const TPatchKey* Key);
