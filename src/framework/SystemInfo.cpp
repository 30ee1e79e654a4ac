/*
 * Answers questions about the system from two sources: the version record, fetched once and then
 * shared through WindowsVersion(), and the registry, read again on each call. The kind of Windows
 * is derived from the version text, not from the record directly. Registry reads all pass through
 * QueryRegistryText, which reports error codes; ReadRegistryText turns one of them into an
 * exception and the others into an empty text.
 */
#include "framework/SystemInfo.h"

#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "text/StringHelpers.h"

#include <algorithm>
#include <vector>

namespace {

const char kShellFoldersKey[] =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

WindowsVersionRecord ReadWindowsVersion() {
    WindowsVersionRecord Record;
    OSVERSIONINFOW Info{};
    // GetVersionExW needs the structure's size filled in beforehand and fails without it.
    Info.dwOSVersionInfoSize = sizeof(Info);
    if (!GetVersionExW(&Info))
        return Record;
    Record.PlatformId = Info.dwPlatformId;
    Record.MajorVersion = Info.dwMajorVersion;
    Record.MinorVersion = Info.dwMinorVersion;
    // The 95 family keeps the version in the high word of the build number.
    Record.BuildNumber = Info.dwPlatformId == VER_PLATFORM_WIN32_NT ? Info.dwBuildNumber
                                                                    : Info.dwBuildNumber & 0xFFFF;
    Record.ServicePack = Utf8(Info.szCSDVersion);
    return Record;
}

// REG_MULTI_SZ does not count as text here.
bool IsTextType(DWORD Type) {
    return Type == REG_SZ || Type == REG_EXPAND_SZ;
}

} // namespace

WindowsVersionRecord& WindowsVersion() {
    // Callers get a reference to this one record, so a change made through it shows in every later
    // version text and kind.
    static WindowsVersionRecord Record = ReadWindowsVersion();
    return Record;
}

std::string WindowsVersionText() {
    return WindowsVersionText(WindowsVersion());
}

TWindowsKind GetWindowsKind() {
    return WindowsKindOf(WindowsVersionText());
}

long QueryRegistryText(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                       std::string& Text) {
    // Cleared first, so each failure leaves it empty. Text must not be the same object as KeyPath
    // or ValueName, which are read afterwards.
    Text.clear();
    const std::string Path = KeyPath.empty() || KeyPath[0] != '\\' ? KeyPath : KeyPath.substr(1);
    // Read access only: asking for more is refused to users without
    // administrator rights on machine-wide keys.
    RegistryKey Key;
    const LONG Opened =
        RegOpenKeyExW(RootKey, Wide(Path).c_str(), 0, KEY_QUERY_VALUE, Key.Receive());
    if (Opened != ERROR_SUCCESS)
        return Opened;

    const std::wstring Name = Wide(ValueName);
    std::vector<wchar_t> Buffer(64);
    // Repeats because the value may grow between two reads.
    for (;;) {
        DWORD Type = REG_NONE;
        DWORD Size = static_cast<DWORD>(Buffer.size() * sizeof(wchar_t));
        const LONG Result = RegQueryValueExW(Key.Get(), Name.c_str(), nullptr, &Type,
                                             reinterpret_cast<BYTE*>(Buffer.data()), &Size);
        if (Result == ERROR_MORE_DATA) {
            // Size is now the needed byte count: 200 bytes give 101 characters, or 202 bytes. The
            // extra one also covers an odd count.
            Buffer.assign(Size / sizeof(wchar_t) + 1, L'\0');
            continue;
        }
        if (Result != ERROR_SUCCESS)
            return Result;
        if (!IsTextType(Type))
            return ERROR_DATATYPE_MISMATCH;
        // A stored text need not end with its terminating zero.
        std::wstring Stored(Buffer.data(), Size / sizeof(wchar_t));
        // Without a zero, find gives npos, on which erase would throw; the minimum makes it the
        // length, so nothing is removed.
        Stored.erase(std::min(Stored.find(L'\0'), Stored.size()));
        Text = Utf8(Stored);
        return ERROR_SUCCESS;
    }
}

std::string ReadRegistryText(HKEY RootKey, const std::string& KeyPath,
                             const std::string& ValueName) {
    std::string Text;
    // Other errors, a refused key among them, come back as the empty text.
    if (QueryRegistryText(RootKey, KeyPath, ValueName, Text) == ERROR_DATATYPE_MISMATCH)
        throw RegistryError("Invalid data type for '" + ValueName + "'");
    return Text;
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
