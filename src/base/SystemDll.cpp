#include "base/SystemDll.h"
#include "base/WideText.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// The DLL at Path, loaded unless it already is, or null with the system's
// error. What it imports in turn comes from the system folder alone. The
// flag is unknown before Windows 7 and XP's update (invalid parameter):
// there the DLL's own folder, the system folder, is at least searched
// first.
HMODULE LoadByFullPath(const std::string& Path) {
    const std::wstring Name = Wide(Path);
    if (HMODULE Loaded = GetModuleHandleW(Name.c_str()))
        return Loaded;
    HMODULE Module = LoadLibraryExW(Name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!Module && GetLastError() == ERROR_INVALID_PARAMETER)
        Module = LoadLibraryExW(Name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return Module;
}

} // namespace

void SearchDllsInSystemFolderOnly() {
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    using SetDllDirectoryCall = BOOL(WINAPI*)(LPCSTR);
    if (auto SetDefault = KernelFunction<SetDefaultDllDirectoriesCall>("SetDefaultDllDirectories"))
        if (SetDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
            return;
    // XP SP1 and later without the update: the program's folder stays in
    // the search, but the current folder (often a download folder) goes.
    if (auto SetDirectory = KernelFunction<SetDllDirectoryCall>("SetDllDirectoryA"))
        SetDirectory("");
}

std::string SystemFolder() {
    wchar_t Buffer[MAX_PATH];
    const UINT Length = GetSystemDirectoryW(Buffer, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return "\\";
    return Utf8(Buffer, Length) + "\\";
}

void LoadSystemDllsEarly(std::initializer_list<const char*> Dlls) {
    const std::string Folder = SystemFolder();
    if (Folder == "\\")
        return;
    // A DLL this system lacks is no DLL its own DLLs load; the handles are
    // kept, so that the DLLs stay loaded until the program ends.
    for (const char* Dll : Dlls)
        LoadByFullPath(Folder + Dll);
}

FARPROC SystemFunction(const char* Dll, const char* Name) {
    const std::string Path = SystemFolder() + Dll;
    HMODULE Module = LoadByFullPath(Path);
    if (!Module) {
        const DWORD Error = GetLastError();
        throw ESystemDll("The system file \"" + Path + "\" cannot be loaded (error " +
                         std::to_string(Error) + ").");
    }
    FARPROC Function = GetProcAddress(Module, Name);
    if (!Function)
        throw ESystemDll("The system file \"" + Path + "\" has no function " + Name + ".");
    return Function;
}

HWND WINAPI ShowHtmlHelp(HWND Caller, LPCSTR File, UINT Command, DWORD_PTR Data) {
    using HtmlHelpCall = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    return SystemFunction<HtmlHelpCall>("hhctrl.ocx", "HtmlHelpA")(Caller, File, Command, Data);
}
