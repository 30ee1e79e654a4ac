#pragma once
// The framework's start-up and shutdown, called from the main window's
// creation and close handlers.

#include "forms/Form.h"
#include "framework/HandOff.h"

#include <string>

// Title is the caller's application title and is not used here.
void StartUpApplication(TForm& MainForm, const std::string& Title, const std::string& Code,
                        bool SingleInstance, TParamsEvent OnParams, const std::string& HomeFile,
                        const std::string& WindowKey, bool NoScreenWarning);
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
