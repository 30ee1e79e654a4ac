#pragma once
// The file steps of a hand-over. Every step keeps at least one whole copy of
// the executable under a name the next run recognises, so a run stopped at
// any moment never loses the application.

#include "updater/ExeNames.h"

#include <functional>

// A stale previous executable goes; when the executable itself is missing,
// an earlier run was stopped after moving it aside and the previous one is
// the only copy: it is put back instead.
void ClearStalePrevious(const HandOverFiles& Files);

// Moves the executable aside, retrying while the old version still holds
// it. After each Patience milliseconds of failures KeepWaiting is asked;
// false gives up with nothing moved. True when the executable is aside or
// was not there at all.
bool MoveExecutableAside(const HandOverFiles& Files, unsigned Patience,
                         const std::function<bool()>& KeepWaiting);

// Puts an executable back: a replacement written the same day as the
// previous one when MayUseReplacement, else the previous one.
void PutExecutableBack(const HandOverFiles& Files, bool MayUseReplacement);

// Replaces the executable by the «POKED» build in one move. False when there
// is no such build or the move failed; the executable is then unchanged.
bool ActivatePoked(const HandOverFiles& Files);

bool FileExists(const std::string& Path);

// Lets the windows work for up to Milliseconds, returning early when a
// message arrives; never spins.
void PumpMessagesFor(unsigned Milliseconds);
