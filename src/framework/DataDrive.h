#pragma once
// The data drive: "DATADRV.INI" beside the program may name another drive
// for the application's data; a drive that does not exist ends the program.

#include <string>

// Sets DataDrive from ProgramDrive and ProgramFolder. A named drive that
// does not exist is reported, the application is asked to terminate and a
// std::runtime_error is thrown.
void CheckDataDrive();

// The "Drive" value of [ApplicationData] in Folder + "DATADRV.INI"; empty
// when the file, section or key is missing.
std::string ReadDataDriveSetting(const std::string& Folder);

// Whether a drive with this letter exists, the letter in either case.
bool DriveExists(char Letter);
