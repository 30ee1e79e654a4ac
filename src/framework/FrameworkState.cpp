/*
 * Holds the one shared state and cuts the program path into its parts.
 */
#include "framework/FrameworkState.h"

#include "text/StringHelpers.h"

FrameworkState& Framework() {
    static FrameworkState State;
    return State;
}

std::string PositionFileName() {
    return Framework().PositionFile;
}

std::string SettingsFileName() {
    return Framework().SettingsFile;
}

void SplitProgramPath(const std::string& ProgramPath, std::string& Drive, std::string& Folder) {
    Drive = UpperAscii(LeftChars(ProgramPath, 2));
    // The folder part ends at the last backslash or drive colon.
    const size_t End = ProgramPath.find_last_of("\\:");
    // For "C:\Apps\Tool.exe" this is "C:\Apps\", and Folder becomes "\Apps\"; a path without a
    // backslash or colon gives an empty folder.
    const std::string FullFolder =
        End == std::string::npos ? std::string() : ProgramPath.substr(0, End + 1);
    Folder = CharsFrom(FullFolder, 3);
}
