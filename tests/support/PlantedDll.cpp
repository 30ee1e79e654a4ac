// A stand-in for a system DLL, planted under that DLL's name where a program
// must not load it from. Every process that loads it appends one line to the
// file named by TOVRIN_PLANT_LOG:
//   <the process's executable>|<this DLL's path>|<how>
// where how is "import" when the loader mapped it for an import table before
// the program's first line ran, and "load" when it was loaded later, on
// request.
// It exports nothing: a program that loaded it would fail soon after, but
// the line is written first.
#include "base/KernelHandles.h"

#include <windows.h>

#include <string>

namespace {

std::string ModulePath(HMODULE Module) {
    char Path[MAX_PATH];
    const DWORD Length = GetModuleFileNameA(Module, Path, MAX_PATH);
    return std::string(Path, Length < MAX_PATH ? Length : 0);
}

void Record(HMODULE Self, bool ForImport) {
    char Log[MAX_PATH];
    const DWORD Length = GetEnvironmentVariableA("TOVRIN_PLANT_LOG", Log, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return;
    const std::string Line = ModulePath(nullptr) + "|" + ModulePath(Self) + "|" +
                             (ForImport ? "import" : "load") + "\r\n";
    // One appending write, so lines of processes that load it at the same
    // time do not mix.
    const FileHandle File(CreateFileA(Log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File)
        return;
    DWORD Written = 0;
    WriteFile(File.Get(), Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE Self, DWORD Reason, LPVOID Reserved) {
    // The system passes a non-null Reserved for the DLLs it loads with the
    // process, a null one for LoadLibrary.
    if (Reason == DLL_PROCESS_ATTACH)
        Record(Self, Reserved != nullptr);
    return TRUE;
}
