#include "framework/WindowsVersion.h"

#include "text/StringHelpers.h"

namespace {

constexpr std::uint32_t kPlatformNT = 2;

} // namespace

std::string WindowsVersionText(const WindowsVersionRecord& Version) {
    std::string name = "Windows ";
    std::string edition;
    if (Version.PlatformId == kPlatformNT) {
        name += "NT";
        if (Version.MajorVersion >= 5)
            edition = Version.MinorVersion >= 1 ? "(WindowsXP) " : "(Windows2000) ";
    } else if (Version.MinorVersion < 10) {
        name += "95";
    } else if (Version.MinorVersion >= 90) {
        name += "ME";
    } else {
        name += "98";
        switch (Version.BuildNumber & 0xFFFF) {
        case 1998:
            edition = "(First edition) ";
            break;
        case 2222:
            edition = "(Second edition) ";
            break;
        default:
            edition = "(unknown edition) ";
            break;
        }
    }
    return name + " " + std::to_string(Version.MajorVersion) + "." +
           std::to_string(Version.MinorVersion) + " " + edition + Version.ServicePack;
}

TWindowsKind WindowsKindOf(const std::string& VersionText) {
    const std::string head = LeftChars(VersionText, 10);
    if (head == "Windows 95")
        return wk95;
    if (head == "Windows 98")
        return wk98;
    if (head == "Windows ME")
        return wkME;
    if (VersionText.find("(Windows2000)") != std::string::npos)
        return wk2000;
    if (VersionText.find("(WindowsXP)") != std::string::npos)
        return wkXP;
    if (head == "Windows NT")
        return wkNT;
    return wkUnknown;
}
