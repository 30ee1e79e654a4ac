#include "files/FileStamp.h"

#include "base/KernelHandles.h"
#include "text/DateText.h"

bool PackedLocalTime(const FILETIME& Utc, std::int32_t& Packed) {
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    if (!FileTimeToLocalFileTime(&Utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    Packed = static_cast<std::int32_t>((static_cast<std::uint32_t>(date) << 16) | time);
    return true;
}

double LastWriteDay(const std::string& FileName) {
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA(FileName.c_str(), &found));
    if (!search || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return 0;
    std::int32_t packed = 0;
    if (!PackedLocalTime(found.ftLastWriteTime, packed))
        return 0;
    return PackedDosTimeToDay(packed);
}
