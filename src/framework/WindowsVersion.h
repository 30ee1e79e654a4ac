#pragma once
// The Windows version as a descriptive text and as a kind from a fixed list,
// worked out from the system's version record alone.

#include <cstdint>
#include <string>

// In the order of the releases.
enum TWindowsKind { wkUnknown, wk95, wkNT, wk98, wk2000, wkME, wkXP };

struct WindowsVersionRecord {
    std::uint32_t PlatformId = 0; // 2 for the NT family; anything else is the 95 family
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    std::uint32_t BuildNumber = 0; // on the 95 family only its low 16 bits count
    std::string ServicePack;
};

// For instance "Windows NT 5.1 (WindowsXP) Service Pack 2".
std::string WindowsVersionText(const WindowsVersionRecord& Version);

// The kind a version text names; the first rule that fits decides, so a
// service-pack text holding "(WindowsXP)" makes an NT 4 system wkXP.
TWindowsKind WindowsKindOf(const std::string& VersionText);
