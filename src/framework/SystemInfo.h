#pragma once
// Small queries about the machine: the Windows version, registry texts, the
// all-users shell folders and the system folder. Every query asks afresh.

#include "base/SystemDll.h"
#include "framework/WindowsVersion.h"

#include <windows.h>

#include <stdexcept>
#include <string>

// The program-wide copy of the system's version record, read from the system
// on first use and unchanged after that (tests put other records in).
WindowsVersionRecord& WindowsVersion();

std::string WindowsVersionText();
TWindowsKind GetWindowsKind();

// A registry value that holds no text: "Invalid data type for 'Name'".
class RegistryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text stored in ValueName of RootKey\KeyPath (a leading backslash means
// the same key), unexpanded; the empty text when the key cannot be opened or
// the value does not exist. A value that is not text throws RegistryError.
std::string ReadRegistryText(HKEY RootKey, const std::string& KeyPath,
                             const std::string& ValueName);

// The same read for a caller that must tell why nothing came: the system's
// error code, ERROR_SUCCESS with the text in Text, ERROR_FILE_NOT_FOUND for a
// missing key or value, ERROR_DATATYPE_MISMATCH for a value that is not text,
// or what opening the key gave (ERROR_ACCESS_DENIED and the like).
long QueryRegistryText(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                       std::string& Text);

// The all-users desktop and start-menu programs folders, ending with "\"
// ("\" alone when the system does not name them).
std::string CommonDesktopFolder();
std::string CommonProgramsFolder();

// The system folder's drive, such as "C:" (SystemFolder: base/SystemDll.h).
std::string SystemDrive();
