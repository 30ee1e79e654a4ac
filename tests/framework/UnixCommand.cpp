#include "UnixCommand.h"

#include "base/KernelHandles.h"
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
    // Wine gives no handles for a Linux process, and what it leaves in
    // their place is not ours to close: closing it once closed the test's
    // own output.
    FStarted = CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &Startup, &Info) != 0;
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

namespace {

// Quoted for the shell; the path must hold no single quote.
std::string ShellQuoted(const std::string& Text) {
    return "'" + Text + "'";
}

bool DriveLetterInUse(char Letter) {
    return (GetLogicalDrives() >> (Letter - 'A')) & 1;
}

} // namespace

ImmutableFile::ImmutableFile(const std::string& WindowsPath) : FUnixPath(UnixPath(WindowsPath)) {
    FMade = !FUnixPath.empty() && FUnixPath.find('\'') == std::string::npos &&
            RunUnixCommand("chattr +i " + ShellQuoted(FUnixPath)) == 0;
}

ImmutableFile::~ImmutableFile() {
    Release();
}

void ImmutableFile::Release() {
    if (FMade && RunUnixCommand("chattr -i " + ShellQuoted(FUnixPath)) == 0)
        FMade = false;
}

MappedDrive::MappedDrive(char Letter, const std::string& WindowsFolder) {
    char Prefix[MAX_PATH] = {};
    const DWORD Length = GetEnvironmentVariableA("WINEPREFIX", Prefix, MAX_PATH);
    const std::string Target = UnixPath(WindowsFolder);
    if (Length == 0 || Length >= MAX_PATH || Target.empty() || DriveLetterInUse(Letter))
        return;
    const char Lower = static_cast<char>(Letter - 'A' + 'a');
    const std::string Link = std::string(Prefix) + "/dosdevices/" + Lower + ":";
    if (Link.find('\'') != std::string::npos || Target.find('\'') != std::string::npos)
        return;
    // The link is ours to remove only when this made it.
    if (RunUnixCommand("ln -s " + ShellQuoted(Target) + " " + ShellQuoted(Link)) != 0)
        return;
    FLink = Link;
    // Wine's files reach the drive through the link; its list of drives
    // comes from the mount manager, which reads the links only when the
    // prefix starts: the drive's device entry makes it listed at once.
    FDevice = std::string(1, Letter) + ":";
    FTarget = WindowsFolder;
    FDefined = DefineDosDeviceA(0, FDevice.c_str(), FTarget.c_str()) != 0;
    FMapped = FDefined && DriveLetterInUse(Letter) &&
              GetFileAttributesA((FDevice + "\\").c_str()) != INVALID_FILE_ATTRIBUTES;
}

MappedDrive::~MappedDrive() {
    if (FDefined)
        DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, FDevice.c_str(),
                         FTarget.c_str());
    if (!FLink.empty())
        RunUnixCommand("rm -f " + ShellQuoted(FLink));
}
