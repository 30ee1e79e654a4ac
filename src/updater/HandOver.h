#pragma once
// The file steps of a hand-over. Every step keeps at least one whole copy of
// the executable under a name the next run recognises, so a run stopped at
// any moment never loses the application.

#include "updater/ExeNames.h"

#include <windows.h>

#include <functional>
#include <string>

// How a move treats a file that already has the new name.
enum class MoveTarget {
    MustBeFree, // that file stays and the move fails
    Replace,    // that file goes in the same step as the new one arrives
};

// Every move of the hand-over goes through here, so one place keeps its
// rules: the new name is on disk before the call returns (a move still in
// the cache could be lost when the application is relaunched or the power
// fails), and nothing is deleted before its replacement is in place. The
// system's error code, read at once; ERROR_SUCCESS when moved.
unsigned long MoveDurably(const std::string& From, const std::string& To, MoveTarget Target);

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
// after pauses that grow from 20 to 500 ms. False when KeepTrying gave up:
// nothing was moved. True when the executable is aside or was not there.
bool MoveExecutableAside(const HandOverFiles& Files, unsigned Patience,
                         const std::function<bool(const MoveRefusal&)>& KeepTrying,
                         HANDLE OldVersion = nullptr);

// Puts an executable back: a replacement written the same day as the
// previous one when MayUseReplacement, else the previous one.
void PutExecutableBack(const HandOverFiles& Files, bool MayUseReplacement);

// Replaces the executable by the «POKED» build in one move. False when there
// is no such build or the move failed; the executable is then unchanged.
bool ActivatePoked(const HandOverFiles& Files);
