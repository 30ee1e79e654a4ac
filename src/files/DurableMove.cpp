/*
 * Renames a file with write-through and reports the outcome as an error code. A target that blocks
 * the move by being read-only gets a second attempt with that attribute cleared, if the caller
 * chose so.
 */
#include "files/DurableMove.h"

#include "base/WideText.h"

#include <windows.h>

namespace {

DWORD Move(const std::wstring& From, const std::wstring& To, DWORD Flags) {
    return MoveFileExW(From.c_str(), To.c_str(), Flags) ? ERROR_SUCCESS : GetLastError();
}

} // namespace

unsigned long MoveDurably(const std::string& From, const std::string& To, MoveTarget Target) {
    const std::wstring Source = Wide(From);
    const std::wstring Destination = Wide(To);
    const DWORD Flags =
        MOVEFILE_WRITE_THROUGH | (Target == MoveTarget::MustBeFree ? 0 : MOVEFILE_REPLACE_EXISTING);
    DWORD Error = Move(Source, Destination, Flags);
    if (Error != ERROR_ACCESS_DENIED || Target != MoveTarget::ReplaceEvenReadOnly)
        return Error;
    // The system refuses to replace a read-only file; a folder of that name
    // is never replaced.
    const DWORD Attributes = GetFileAttributesW(Destination.c_str());
    // The first move's error is returned here, so the caller learns why the move failed, not how
    // the attribute query went.
    if (Attributes == INVALID_FILE_ATTRIBUTES || !(Attributes & FILE_ATTRIBUTE_READONLY) ||
        (Attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error;
    SetFileAttributesW(Destination.c_str(), Attributes & ~FILE_ATTRIBUTE_READONLY);
    Error = Move(Source, Destination, Flags);
    // Error already holds the second move's code, so restoring the attributes cannot overwrite it.
    if (Error != ERROR_SUCCESS)
        SetFileAttributesW(Destination.c_str(), Attributes);
    return Error;
}
