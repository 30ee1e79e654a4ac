/*
 * Reads last-write times and converts them to local MS-DOS stamps or day counts.
 */
#include "files/FileStamp.h"

#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "text/DateText.h"

bool PackedLocalTime(const FILETIME& Utc, std::int32_t& Packed) {
    FILETIME Local;
    WORD Date = 0;
    WORD Time = 0;
    if (!FileTimeToLocalFileTime(&Utc, &Local) || !FileTimeToDosDateTime(&Local, &Date, &Time))
        return false;
    // The date fills the high 16 bits and the time the low ones: midnight on 1 January 1980 is
    // date 0x0021, time 0, packed as 0x00210000.
    Packed = static_cast<std::int32_t>((static_cast<std::uint32_t>(Date) << 16) | Time);
    return true;
}

double LastWriteDay(const std::string& FileName) {
    WIN32_FIND_DATAW Found;
    const FindHandle Search(FindFirstFileW(Wide(FileName).c_str(), &Found));
    if (!Search || (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return 0;
    std::int32_t Packed = 0;
    if (!PackedLocalTime(Found.ftLastWriteTime, Packed))
        return 0;
    return PackedDosTimeToDay(Packed);
}
