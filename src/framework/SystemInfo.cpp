#include "framework/SystemInfo.h"

#include "base/KernelHandles.h"
#include "text/StringHelpers.h"

#include <algorithm>
#include <vector>

namespace {

const char kShellFoldersKey[] =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

WindowsVersionRecord ReadWindowsVersion() {
    WindowsVersionRecord record;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return record;
    record.PlatformId = info.dwPlatformId;
    record.MajorVersion = info.dwMajorVersion;
    record.MinorVersion = info.dwMinorVersion;
    // The 95 family keeps the version in the high word of the build number.
    record.BuildNumber = info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwBuildNumber
                                                                    : info.dwBuildNumber & 0xFFFF;
    record.ServicePack = info.szCSDVersion;
    return record;
}

bool IsTextType(DWORD Type) {
    return Type == REG_SZ || Type == REG_EXPAND_SZ;
}

} // namespace

WindowsVersionRecord& WindowsVersion() {
    static WindowsVersionRecord record = ReadWindowsVersion();
    return record;
}

std::string WindowsVersionText() {
    return WindowsVersionText(WindowsVersion());
}

TWindowsKind GetWindowsKind() {
    return WindowsKindOf(WindowsVersionText());
}

long QueryRegistryText(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                       std::string& Text) {
    Text.clear();
    const std::string path = KeyPath.empty() || KeyPath[0] != '\\' ? KeyPath : KeyPath.substr(1);
    // Read access only: asking for more is refused to users without
    // administrator rights on machine-wide keys.
    RegistryKey key;
    const LONG opened = RegOpenKeyExA(RootKey, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive());
    if (opened != ERROR_SUCCESS)
        return opened;

    std::vector<char> buffer(64);
    for (;;) {
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(buffer.size());
        const LONG result = RegQueryValueExA(key.Get(), ValueName.c_str(), nullptr, &type,
                                             reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (result == ERROR_MORE_DATA) {
            buffer.assign(size + 1, '\0');
            continue;
        }
        if (result != ERROR_SUCCESS)
            return result;
        if (!IsTextType(type))
            return ERROR_DATATYPE_MISMATCH;
        // A stored text need not end with its terminating zero.
        Text.assign(buffer.data(), size);
        Text.erase(std::min(Text.find('\0'), Text.size()));
        return ERROR_SUCCESS;
    }
}

std::string ReadRegistryText(HKEY RootKey, const std::string& KeyPath,
                             const std::string& ValueName) {
    std::string text;
    if (QueryRegistryText(RootKey, KeyPath, ValueName, text) == ERROR_DATATYPE_MISMATCH)
        throw RegistryError("Invalid data type for '" + ValueName + "'");
    return text;
}

std::string CommonDesktopFolder() {
    return ReadRegistryText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Desktop") + "\\";
}

std::string CommonProgramsFolder() {
    return ReadRegistryText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Programs") + "\\";
}

std::string SystemDrive() {
    return LeftChars(SystemFolder(), 2);
}
