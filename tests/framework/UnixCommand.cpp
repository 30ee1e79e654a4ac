#include "UnixCommand.h"

#include "support/WinDriver.h"

#include <fstream>
#include <vector>

bool UnderWine() {
    HMODULE Ntdll = GetModuleHandleA("ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

std::string UnixPath(const std::string& WindowsPath) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto Convert = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!Convert)
        return {};
    std::vector<wchar_t> Wide(WindowsPath.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, WindowsPath.c_str(), -1, Wide.data(),
                        static_cast<int>(Wide.size()));
    char* Name = Convert(Wide.data());
    std::string Result = Name ? Name : "";
    HeapFree(GetProcessHeap(), 0, Name);
    return Result;
}

std::string XDisplay() {
    char Value[256] = {};
    DWORD Length = GetEnvironmentVariableA("DISPLAY", Value, sizeof(Value));
    return Length > 0 && Length < sizeof(Value) ? std::string(Value, Length) : std::string();
}

namespace {

std::string NewStatusFile() {
    char Folder[MAX_PATH] = {};
    char Name[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, Folder);
    // Creates the file, so its name is ours alone; the shell replaces it.
    if (!GetTempFileNameA(Folder, "unx", 0, Name))
        return {};
    DeleteFileA(Name);
    return Name;
}

} // namespace

UnixCommand::UnixCommand(const std::string& ShellCommand) : FStatusFile(NewStatusFile()) {
    std::string Status = UnixPath(FStatusFile);
    if (FStatusFile.empty() || Status.empty() || ShellCommand.find('"') != std::string::npos)
        return;
    // The status appears in one rename, never half written.
    std::string Script = "( " + ShellCommand + " ); echo $? > '" + Status + ".part' && mv '" +
                         Status + ".part' '" + Status + "'";
    std::string CommandLine = "Z:\\bin\\sh -c \"" + Script + "\"";
    STARTUPINFOA Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Info{};
    FStarted = CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &Startup, &Info) != 0;
    // Wine gives no handles for a Linux process; close whatever came.
    if (Info.hThread)
        CloseHandle(Info.hThread);
    if (Info.hProcess)
        CloseHandle(Info.hProcess);
}

UnixCommand::~UnixCommand() {
    if (!FStatusFile.empty())
        DeleteFileA(FStatusFile.c_str());
}

bool UnixCommand::Ended(int& Status) const {
    if (!FStarted)
        return false;
    std::ifstream File(FStatusFile);
    return static_cast<bool>(File >> Status);
}

int RunUnixCommand(const std::string& ShellCommand, DWORD TimeoutMs) {
    UnixCommand Command(ShellCommand);
    int Status = -1;
    if (!Command.Started() ||
        !WinDriver::WaitFor([&] { return Command.Ended(Status); }, TimeoutMs, 20))
        return -1;
    return Status;
}
