#pragma once
// Real files, folders and registry keys for tests: a fresh folder under the
// temporary folder, removed with everything in it afterwards, helpers to fill
// it, and a registry key of the test's own. The removal here is the test's
// own, independent of the code under test, and never follows links.

#include "base/KernelHandles.h"
#include "files/DirectoryList.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixture {

inline bool Exists(const std::string& Path) {
    return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void MakeFolder(const std::string& Path) {
    ASSERT_TRUE(CreateDirectoryA(Path.c_str(), nullptr)) << Path << " " << GetLastError();
}

inline void MakeFile(const std::string& Path, const std::string& Content = "x") {
    const FileHandle file(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << Path << " " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), Content.data(), static_cast<DWORD>(Content.size()), &written,
                          nullptr));
}

inline void SetAttributes(const std::string& Path, DWORD Attributes) {
    ASSERT_TRUE(SetFileAttributesA(Path.c_str(), Attributes)) << Path << " " << GetLastError();
}

// Sets the last-write time to a moment given in local time.
inline void StampLocal(const std::string& Path, WORD Year, WORD Month, WORD Day, WORD Hour,
                       WORD Minute, WORD Second) {
    SYSTEMTIME local{};
    local.wYear = Year;
    local.wMonth = Month;
    local.wDay = Day;
    local.wHour = Hour;
    local.wMinute = Minute;
    local.wSecond = Second;
    FILETIME localTime;
    FILETIME utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    const FileHandle file(CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file) << Path << " " << GetLastError();
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &utc));
}

// The names FindFirstFile reports for SearchPath, in its order, without "."
// and "..", filtered by Keep.
template <class Filter>
std::vector<std::string> SystemOrder(const std::string& SearchPath, Filter Keep) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA(SearchPath.c_str(), &found));
    if (!search)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != ".." && Keep(found))
            names.push_back(name);
    } while (FindNextFileA(search.Get(), &found));
    return names;
}

// The Unix path of a Windows path, through Wine's own export.
inline std::string UnixPath(const std::string& WindowsPath) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto toUnix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr)
        return {};
    std::wstring wide(WindowsPath.size(), L'\0');
    for (std::size_t i = 0; i < WindowsPath.size(); ++i)
        wide[i] = static_cast<unsigned char>(WindowsPath[i]);
    char* unix = toUnix(wide.c_str());
    if (unix == nullptr)
        return {};
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Runs a Linux program (Wine starts ELF files as Unix processes) and waits.
inline void RunUnix(const std::string& Program, const std::string& Arguments) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + Program + "\" " + Arguments;
    const std::string image = "Z:" + Program;
    ASSERT_TRUE(CreateProcessA(image.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    const ProcessHandle owned(process.hProcess);
    const ProcessHandle thread(process.hThread);
    WaitForSingleObject(owned.Get(), 10000);
}

// Waits until Path's existence is as wanted; a Unix process may still be
// at work when its Windows handle reports it done.
inline bool AwaitExists(const std::string& Path, bool Wanted) {
    for (int i = 0; i < 200; ++i) {
        if (Exists(Path) == Wanted)
            return true;
        Sleep(25);
    }
    return false;
}

// A Unix symbolic link at Link to the folder Target (both Windows paths);
// Wine reports it as a folder that is a reparse point.
inline void MakeFolderLink(const std::string& Target, const std::string& Link) {
    const std::string target = UnixPath(Target);
    const std::string parent = UnixPath(Link.substr(0, Link.find_last_of('\\')));
    ASSERT_FALSE(target.empty() || parent.empty()) << "not running under Wine";
    const std::string link = parent + "/" + Link.substr(Link.find_last_of('\\') + 1);
    RunUnix("/bin/ln", "-s \"" + target + "\" \"" + link + "\"");
    ASSERT_TRUE(AwaitExists(Link, true)) << Link;
}

// Removes a link made by MakeFolderLink, leaving its target alone.
inline void RemoveFolderLink(const std::string& Link) {
    const std::string link = UnixPath(Link);
    if (!link.empty())
        RunUnix("/bin/rm", "-f \"" + link + "\"");
}

// Removes Folder with everything in it; links are removed, never followed.
inline void RemoveAll(const std::string& Folder) {
    const std::string path = Folder.back() == '\\' ? Folder.substr(0, Folder.size() - 1) : Folder;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        RemoveFolderLink(path);
        AwaitExists(path, false);
        return;
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileA(path.c_str());
        return;
    }
    const std::vector<std::string> names =
        SystemOrder(path + "\\*", [](const WIN32_FIND_DATAA&) { return true; });
    for (const std::string& name : names)
        RemoveAll(path + "\\" + name);
    RemoveDirectoryA(path.c_str());
}

// A fresh, empty folder under the temporary folder; Path() ends with "\".
// Every test that needs files of its own makes one.
class TempFolder {
  public:
    TempFolder() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        path_ = std::string(temp) + "tovrin-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter) + "\\";
        RemoveAll(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        RemoveAll(path_);
        // A link whose target a faulty removal took is no longer listed;
        // Unix rm removes it without following it.
        if (Exists(path_)) {
            const std::string unix = UnixPath(path_);
            if (unix.find("tovrin-") != std::string::npos)
                RunUnix("/bin/rm", "-rf \"" + unix + "\"");
        }
    }

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A registry key of the test's own, deleted with everything below it before
// the test and after it. It holds no handle, so the code under test may
// delete or secure the key itself.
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
        const std::string path = SubKey.empty() ? FPath : FPath + "\\" + SubKey;
        RegistryKey key;
        const LONG created = RegCreateKeyExA(FRoot, path.c_str(), 0, nullptr, 0, Access, nullptr,
                                             key.Receive(), nullptr);
        EXPECT_EQ(created, ERROR_SUCCESS) << path;
        return key;
    }

  private:
    HKEY FRoot;
    std::string FPath;
};

} // namespace fixture
