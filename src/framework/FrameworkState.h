#pragma once
// The program-wide names of the program's drive and folder, the data drive,
// and the two home files derived from them. Filled once by the start-up and
// kept until the program ends.

#include <string>

struct FrameworkState {
    std::string ProgramDrive;  // "C:", or the two backslashes of a network path
    std::string ProgramFolder; // the program's folder without its first two characters
    std::string DataDrive;     // ProgramDrive, or the drive named in DATADRV.INI
    std::string WindowKey;     // suffix of the position section; empty for the updater
    std::string PositionFile;  // ProgramDrive + home name
    std::string SettingsFile;  // DataDrive + home name
};

// The one instance, empty until the start-up fills it.
FrameworkState& Framework();

std::string PositionFileName();
std::string SettingsFileName();

// Splits the program's own path into ProgramDrive (the first two characters,
// upper-cased) and ProgramFolder (the folder part up to and including the
// last backslash, without its first two characters).
void SplitProgramPath(const std::string& ProgramPath, std::string& Drive, std::string& Folder);
