/*
 * Settles which drive the application's data lives on and stores it in the shared FrameworkState.
 * CheckDataDrive starts from the program's own drive, lets the setting file override it, and tests
 * the override against the drives Windows reports. ProgramDrive and ProgramFolder must be filled
 * first, since the setting file's path is built from them.
 */
#include "framework/DataDrive.h"

#include "base/FileSystem.h"
#include "base/GrowingBuffer.h"
#include "base/WideText.h"
#include "dialogs/MessageShortcuts.h"
#include "forms/Application.h"
#include "framework/FrameworkState.h"
#include "text/StringHelpers.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace {

const char kSettingFile[] = "DATADRV.INI";

} // namespace

void CheckDataDrive() {
    FrameworkState& State = Framework();
    State.DataDrive = State.ProgramDrive;
    const std::string Folder = State.DataDrive + State.ProgramFolder;
    if (!FileExists(Folder + kSettingFile))
        return;
    const std::string Drive = ReadDataDriveSetting(Folder);
    // A file without a usable value names no other drive.
    if (Drive.empty())
        return;
    // Stored before the test, so DataDrive already holds the missing drive when the exception
    // leaves.
    State.DataDrive = Drive;
    if (!DriveExists(Drive[0])) {
        ShowSevereError("Data drive " + Drive + " does not exist!");
        Application().Terminate();
        throw std::runtime_error("Data drive " + Drive + " does not exist!");
    }
}

std::string ReadDataDriveSetting(const std::string& Folder) {
    const std::string Path = Folder + kSettingFile;
    // GetPrivateProfileStringW looks in the Windows folder for a name without a path, so Folder
    // has to supply one.
    const std::wstring File = Wide(Path);
    return Utf8(TextOfGrowingBuffer<wchar_t>([&File](wchar_t* Buffer, std::size_t Size) {
        return GetPrivateProfileStringW(L"ApplicationData", L"Drive", L"", Buffer,
                                        static_cast<DWORD>(Size), File.c_str());
    }));
}

bool DriveExists(char Letter) {
    // Room for all 26 roots of four characters each.
    char Roots[121] = {};
    const DWORD Length = GetLogicalDriveStringsA(sizeof Roots - 1, Roots);
    if (Length == 0 || Length >= sizeof Roots)
        return false;
    std::string Letters;
    // The roots lie end to end, each closed by a zero, with an empty one last: "C:\" and "D:\"
    // give "CD".
    for (const char* Root = Roots; *Root; Root += std::strlen(Root) + 1)
        Letters += UpperAscii(*Root);
    // "d:" names drive D: as much as "D:" does.
    return Letters.find(UpperAscii(Letter)) != std::string::npos;
}
