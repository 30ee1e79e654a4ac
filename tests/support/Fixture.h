#pragma once
// Real files, folders and registry keys for tests: a fresh folder under the
// temporary folder, removed with everything in it afterwards, helpers to fill
// it, and a registry key of the test's own. The removal here is the test's
// own, independent of the code under test, and never follows links.

#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "files/DirectoryList.h"
#include "framework/UnixCommand.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixture {

// The helpers below on paths in UTF-8, as the program holds them, through
// "W" calls: these also reach names outside the ANSI code page, which the
// "A" calls cannot spell.
namespace utf8 {

inline bool Exists(const std::string& Path) {
    return GetFileAttributesW(Wide(Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void MakeFolder(const std::string& Path) {
    ASSERT_TRUE(CreateDirectoryW(Wide(Path).c_str(), nullptr)) << Path << " " << GetLastError();
}

// Writes Content to Path, made new (Disposition CREATE_NEW) or replaced
// (CREATE_ALWAYS).
inline void WriteWhole(const std::string& Path, const std::string& Content, DWORD Disposition) {
    const FileHandle File(CreateFileW(Wide(Path).c_str(), GENERIC_WRITE, 0, nullptr, Disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(File) << Path << " " << GetLastError();
    DWORD Written = 0;
    ASSERT_TRUE(WriteFile(File.Get(), Content.data(), static_cast<DWORD>(Content.size()), &Written,
                          nullptr));
}

inline void MakeFile(const std::string& Path, const std::string& Content = "x") {
    WriteWhole(Path, Content, CREATE_NEW);
}

inline std::string ContentOf(const std::string& Path) {
    const FileHandle File(CreateFileW(Wide(Path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (!File)
        return "<unreadable " + std::to_string(GetLastError()) + ">";
    std::string Content;
    char Piece[65536];
    DWORD Read = 0;
    while (ReadFile(File.Get(), Piece, sizeof Piece, &Read, nullptr) && Read > 0)
        Content.append(Piece, Read);
    return Content;
}

inline void SetAttributes(const std::string& Path, DWORD Attributes) {
    ASSERT_TRUE(SetFileAttributesW(Wide(Path).c_str(), Attributes))
        << Path << " " << GetLastError();
}

inline void StampLocal(const std::string& Path, WORD Year, WORD Month, WORD Day, WORD Hour,
                       WORD Minute, WORD Second) {
    SYSTEMTIME Local{};
    Local.wYear = Year;
    Local.wMonth = Month;
    Local.wDay = Day;
    Local.wHour = Hour;
    Local.wMinute = Minute;
    Local.wSecond = Second;
    FILETIME LocalTime;
    FILETIME Utc;
    ASSERT_TRUE(SystemTimeToFileTime(&Local, &LocalTime));
    ASSERT_TRUE(LocalFileTimeToFileTime(&LocalTime, &Utc));
    const FileHandle File(CreateFileW(Wide(Path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(File) << Path << " " << GetLastError();
    ASSERT_TRUE(SetFileTime(File.Get(), nullptr, nullptr, &Utc));
}

// The entries FindFirstFile reports in Folder (ending with "\"), in its
// order, without "." and "..".
inline std::vector<WIN32_FIND_DATAW> Listed(const std::string& Folder) {
    std::vector<WIN32_FIND_DATAW> Entries;
    WIN32_FIND_DATAW Found;
    const FindHandle Search(FindFirstFileW(Wide(Folder + "*").c_str(), &Found));
    if (!Search)
        return Entries;
    do {
        const std::wstring Name = Found.cFileName;
        if (Name != L"." && Name != L"..")
            Entries.push_back(Found);
    } while (FindNextFileW(Search.Get(), &Found));
    return Entries;
}

} // namespace utf8

// A text in the system's ANSI code page, as the tests' "A" calls give and
// take it, in UTF-8, as the program holds and records text.
inline std::string Utf8FromAnsi(const std::string& Ansi) {
    const int Length = static_cast<int>(Ansi.size());
    std::wstring Text(static_cast<std::size_t>(Length), L'\0');
    const int Size = MultiByteToWideChar(CP_ACP, 0, Ansi.data(), Length, &Text[0], Length);
    Text.resize(static_cast<std::size_t>(Size > 0 ? Size : 0));
    return Utf8(Text);
}

// The same on paths in the ANSI code page, as the tests' "A" calls take
// them.
inline bool Exists(const std::string& Path) {
    return utf8::Exists(Utf8FromAnsi(Path));
}

inline void MakeFolder(const std::string& Path) {
    utf8::MakeFolder(Utf8FromAnsi(Path));
}

inline void MakeFile(const std::string& Path, const std::string& Content = "x") {
    utf8::MakeFile(Utf8FromAnsi(Path), Content);
}

// The whole content of Path, read while others may use it; a text in angle
// brackets with the system's error when it cannot be read.
inline std::string ContentOf(const std::string& Path) {
    return utf8::ContentOf(Utf8FromAnsi(Path));
}

inline void SetAttributes(const std::string& Path, DWORD Attributes) {
    utf8::SetAttributes(Utf8FromAnsi(Path), Attributes);
}

// Sets the last-write time to a moment given in local time.
inline void StampLocal(const std::string& Path, WORD Year, WORD Month, WORD Day, WORD Hour,
                       WORD Minute, WORD Second) {
    utf8::StampLocal(Utf8FromAnsi(Path), Year, Month, Day, Hour, Minute, Second);
}

// The names FindFirstFile reports for SearchPath, in its order, without "."
// and "..", filtered by Keep.
template <class Filter>
std::vector<std::string> SystemOrder(const std::string& SearchPath, Filter Keep) {
    std::vector<std::string> Names;
    WIN32_FIND_DATAA Found;
    const FindHandle Search(FindFirstFileA(SearchPath.c_str(), &Found));
    if (!Search)
        return Names;
    do {
        const std::string Name = Found.cFileName;
        if (Name != "." && Name != ".." && Keep(Found))
            Names.push_back(Name);
    } while (FindNextFileA(Search.Get(), &Found));
    return Names;
}

// The Unix path of a Windows path, through Wine's own export; empty when
// not under Wine.
inline std::string UnixPathOf(const std::wstring& WindowsPath) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto ToUnix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (ToUnix == nullptr)
        return {};
    char* Unix = ToUnix(WindowsPath.c_str());
    if (Unix == nullptr)
        return {};
    std::string Result = Unix;
    HeapFree(GetProcessHeap(), 0, Unix);
    return Result;
}

// The same for a path whose bytes are taken as characters one by one.
inline std::string UnixPath(const std::string& WindowsPath) {
    std::wstring Wide(WindowsPath.size(), L'\0');
    for (std::size_t I = 0; I < WindowsPath.size(); ++I)
        Wide[I] = static_cast<unsigned char>(WindowsPath[I]);
    return UnixPathOf(Wide);
}

// Runs a Linux program and waits for its end, through the host's shell,
// which reports the end in a file. Arguments are quoted for that shell.
inline void RunUnix(const std::string& Program, const std::string& Arguments) {
    ASSERT_EQ(RunUnixCommand(Program + " " + Arguments), 0) << Program << " " << Arguments;
}

// Waits until Path's existence is as wanted; a Unix process may still be
// at work when its Windows handle reports it done.
inline bool AwaitExists(const std::string& Path, bool Wanted) {
    for (int I = 0; I < 200; ++I) {
        if (Exists(Path) == Wanted)
            return true;
        Sleep(25);
    }
    return false;
}

// A Unix symbolic link at Link to the folder Target (both Windows paths);
// Wine reports it as a folder that is a reparse point.
inline void MakeFolderLink(const std::string& Target, const std::string& Link) {
    const std::string UnixTarget = UnixPath(Target);
    const std::string Parent = UnixPath(Link.substr(0, Link.find_last_of('\\')));
    ASSERT_FALSE(UnixTarget.empty() || Parent.empty()) << "not running under Wine";
    const std::string UnixLink = Parent + "/" + Link.substr(Link.find_last_of('\\') + 1);
    RunUnix("/bin/ln", "-s '" + UnixTarget + "' '" + UnixLink + "'");
    ASSERT_TRUE(AwaitExists(Link, true)) << Link;
}

// Removes a link made by MakeFolderLink, leaving its target alone.
inline void RemoveFolderLink(const std::string& Link) {
    const std::string UnixLink = UnixPath(Link);
    if (!UnixLink.empty())
        RunUnix("/bin/rm", "-f '" + UnixLink + "'");
}

namespace utf8 {

// Removes Folder with everything in it; links are removed, never followed.
inline void RemoveAll(const std::string& Folder) {
    const std::string Path = Folder.back() == '\\' ? Folder.substr(0, Folder.size() - 1) : Folder;
    const std::wstring WidePath = Wide(Path);
    const DWORD Attributes = GetFileAttributesW(WidePath.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const std::string UnixLink = UnixPathOf(WidePath);
        if (!UnixLink.empty())
            RunUnix("/bin/rm", "-f '" + UnixLink + "'");
        for (int I = 0; I < 200 && Exists(Path); ++I)
            Sleep(25);
        return;
    }
    SetFileAttributesW(WidePath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW(WidePath.c_str());
        return;
    }
    for (const WIN32_FIND_DATAW& Entry : Listed(Path + "\\"))
        RemoveAll(Path + "\\" + Utf8(Entry.cFileName));
    RemoveDirectoryW(WidePath.c_str());
}

} // namespace utf8

inline void RemoveAll(const std::string& Folder) {
    utf8::RemoveAll(Utf8FromAnsi(Folder));
}

// A fresh, empty folder under the temporary folder; Path() ends with "\".
// Every test that needs files of its own makes one.
class TempFolder {
  public:
    TempFolder() {
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        static int Counter = 0;
        FPath = std::string(Temp) + "tovrin-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++Counter) + "\\";
        RemoveAll(FPath);
        CreateDirectoryA(FPath.c_str(), nullptr);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        RemoveAll(FPath);
        // A link whose target a faulty removal took is no longer listed;
        // Unix rm removes it without following it.
        if (Exists(FPath)) {
            const std::string Unix = UnixPath(FPath);
            if (Unix.find("tovrin-") != std::string::npos)
                RunUnix("/bin/rm", "-rf '" + Unix + "'");
        }
    }

    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
};

// A registry key of the test's own, deleted with everything below it before
// the test and after it. It holds no handle, so the code under test may
// delete or secure the key itself.
// The test program's current folder, set to Folder for one scope.
class CurrentFolderScope {
  public:
    explicit CurrentFolderScope(const std::string& Folder) {
        char Saved[MAX_PATH];
        const DWORD Length = GetCurrentDirectoryA(MAX_PATH, Saved);
        FSaved.assign(Saved, Length < MAX_PATH ? Length : 0);
        SetCurrentDirectoryA(Folder.c_str());
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;
    ~CurrentFolderScope() { SetCurrentDirectoryA(FSaved.c_str()); }

  private:
    std::string FSaved;
};

class ScratchKey {
  public:
    ScratchKey(HKEY Root, const std::string& Path) : FRoot(Root), FPath(Path) {
        RegDeleteTreeA(FRoot, FPath.c_str());
        Open(KEY_READ);
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    ~ScratchKey() { RegDeleteTreeA(FRoot, FPath.c_str()); }

    const std::string& Path() const { return FPath; }
    // The key (made again if something deleted it), or below it SubKey,
    // opened with Access; a failure fails the test.
    RegistryKey Open(REGSAM Access, const std::string& SubKey = {}) const {
        const std::string Path = SubKey.empty() ? FPath : FPath + "\\" + SubKey;
        RegistryKey Key;
        const LONG Created = RegCreateKeyExA(FRoot, Path.c_str(), 0, nullptr, 0, Access, nullptr,
                                             Key.Receive(), nullptr);
        EXPECT_EQ(Created, ERROR_SUCCESS) << Path;
        return Key;
    }

  private:
    HKEY FRoot;
    std::string FPath;
};

// Gives Key the access list written in Sddl (security descriptor text, such
// as "D:P(A;;KR;;;WD)"); the error code of the setting, or of reading Sddl.
inline LONG SetKeySecurity(HKEY Key, const char* Sddl) {
    LocalMemory Descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(Sddl, SDDL_REVISION_1,
                                                              Descriptor.Receive(), nullptr))
        return static_cast<LONG>(GetLastError());
    return RegSetKeySecurity(Key, DACL_SECURITY_INFORMATION, Descriptor.Get());
}

} // namespace fixture
