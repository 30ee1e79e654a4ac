#pragma once
// The framework's start-up and shutdown, called from the main window's
// creation and close handlers.

#include "forms/Form.h"
#include "framework/HandOff.h"

#include <string>

// How a program starts up.
struct StartUpOptions {
    // The program's short code: its settings live in <Code>HOME.ini.
    std::string Code;
    // A second start hands its parameters to the first (OnParams) and ends.
    bool SingleInstance = false;
    TParamsEvent OnParams;
    // The settings file's name instead of <Code>HOME.ini; blank: that one.
    std::string HomeFile;
    // The section of the settings file that holds the main window's place.
    std::string WindowKey;
    // No warning on a screen narrower than 800 pixels.
    bool NoScreenWarning = false;
};

void StartUpApplication(TForm& MainForm, const StartUpOptions& Options);
void ShutDownApplication();

// Sets WindowKey, PositionFile and SettingsFile from the drives and folder
// already in the framework state.
void SetHomeFiles(const std::string& Code, const std::string& HomeFile,
                  const std::string& WindowKey);
// Moves MainForm to the position stored in PositionFile, if one is stored.
void RestoreWindowPosition(TForm& MainForm, const std::string& PositionFile,
                           const std::string& WindowKey);
// Stores MainForm's position when it is in its normal state.
void StoreWindowPosition(TForm* MainForm, const std::string& PositionFile,
                         const std::string& WindowKey);
