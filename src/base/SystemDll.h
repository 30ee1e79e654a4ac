#pragma once
// System DLLs that Windows does not map from its own list of known DLLs are
// loaded by their full path in the system folder, never through the search
// path: a DLL of the same name in the program's folder, the current folder or
// a folder on PATH would otherwise run with the program's rights.

#include <windows.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

// Makes every later DLL load search the system folder only, where the system
// can (SetDefaultDllDirectories, Windows 7 and XP with KB2533623 onwards);
// elsewhere takes at least the current folder out of the search. The first
// call of every program's entry, before anything loads a DLL.
void SearchDllsInSystemFolderOnly();

// Loads each of Dlls (file names such as "uxtheme.dll") by its full path in
// the system folder, where the system has it, and keeps it loaded until the
// program ends. Windows' own DLLs load some DLLs by their bare name long
// after start-up; such a load then finds the copy already loaded, wherever
// the search would have looked: for the systems and loads that
// SearchDllsInSystemFolderOnly cannot reach (Windows XP, Vista and 7
// without the update that brought SetDefaultDllDirectories, and the
// delay-loads of Wine's DLLs). Called after it, before any window exists.
void LoadSystemDllsEarly(std::initializer_list<const char*> Dlls);

// The system folder ending with "\", or "\" when the system cannot tell.
std::string SystemFolder();

// A system DLL that is missing from the system folder, or lacks a function.
class ESystemDll : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The function Name of the system DLL Dll (a file name such as
// "winspool.drv"), loaded from the system folder on first use. The DLL stays
// loaded until the program ends: help windows and printer drivers still run
// its code after the call returns. Throws ESystemDll naming the file.
FARPROC SystemFunction(const char* Dll, const char* Name);

template <class Function> Function SystemFunction(const char* Dll, const char* Name) {
    // Through the generic function type: a direct cast between unrelated
    // function types draws a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(SystemFunction(Dll, Name)));
}

// The function Name of kernel32.dll, for calls newer than the Windows the
// program targets: looked up, never imported, so that the program still
// starts where they are missing. Null there.
template <class Function> Function KernelFunction(const char* Name) {
    HMODULE Kernel = GetModuleHandleA("kernel32.dll");
    FARPROC Found = Kernel ? GetProcAddress(Kernel, Name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(Found));
}

// HtmlHelpA of the system's HTML Help (hhctrl.ocx), with one signature for
// the 32- and 64-bit builds. Throws ESystemDll when the system has none.
HWND WINAPI ShowHtmlHelp(HWND Caller, LPCSTR File, UINT Command, DWORD_PTR Data);
