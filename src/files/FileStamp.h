#pragma once
// File dates as the file search reports them, in local time.

#include <windows.h>

#include <cstdint>
#include <string>

// A last-write time (UTC, as the system stores it) turned into local time and
// packed into the MS-DOS date and time form; false when it does not fit that
// form (years before 1980 or after 2107).
bool PackedLocalTime(const FILETIME& Utc, std::int32_t& Packed);

// The local calendar day of FileName's last write, as a whole day count since
// 30 December 1899; 0 for a missing file, a folder or an unreadable path.
double LastWriteDay(const std::string& FileName);
