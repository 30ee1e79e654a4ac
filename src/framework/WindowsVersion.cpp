/*
 * Turns a version record into a text and such a text into a kind. WindowsKindOf relies on the
 * exact names and bracketed editions that WindowsVersionText writes, so the wording of both must
 * change together.
 */
#include "framework/WindowsVersion.h"

#include "text/StringHelpers.h"

namespace {

constexpr std::uint32_t kPlatformNT = 2;

} // namespace

std::string WindowsVersionText(const WindowsVersionRecord& Version) {
    std::string Name = "Windows ";
    std::string Edition;
    if (Version.PlatformId == kPlatformNT) {
        // Below major version 5 no edition is added, and the kind then rests on "Windows NT"
        // alone.
        Name += "NT";
        if (Version.MajorVersion >= 5)
            Edition = Version.MinorVersion >= 1 ? "(WindowsXP) " : "(Windows2000) ";
    } else if (Version.MinorVersion < 10) {
        Name += "95";
    } else if (Version.MinorVersion >= 90) {
        Name += "ME";
    } else {
        Name += "98";
        // The low word holds the build: 0x040A08AE gives 0x08AE, which is 2222.
        switch (Version.BuildNumber & 0xFFFF) {
        case 1998:
            Edition = "(First edition) ";
            break;
        case 2222:
            Edition = "(Second edition) ";
            break;
        default:
            Edition = "(unknown edition) ";
            break;
        }
    }
    return Name + " " + std::to_string(Version.MajorVersion) + "." +
           std::to_string(Version.MinorVersion) + " " + Edition + Version.ServicePack;
}

TWindowsKind WindowsKindOf(const std::string& VersionText) {
    // Ten characters are exactly the length of "Windows 95".
    const std::string Head = LeftChars(VersionText, 10);
    if (Head == "Windows 95")
        return wk95;
    if (Head == "Windows 98")
        return wk98;
    if (Head == "Windows ME")
        return wkME;
    if (VersionText.find("(Windows2000)") != std::string::npos)
        return wk2000;
    if (VersionText.find("(WindowsXP)") != std::string::npos)
        return wkXP;
    // Tested after the editions, since 2000 and XP texts begin with "Windows NT" too.
    if (Head == "Windows NT")
        return wkNT;
    return wkUnknown;
}
