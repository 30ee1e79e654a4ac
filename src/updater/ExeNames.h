#pragma once
// The names of the executable's companions during a hand-over.

#include <string>

struct HandOverFiles {
    std::string Exe; // the application's executable
    std::string Prv; // the previous executable, held aside during the hand-over
    std::string Ppk; // a replacement delivered beside it
    std::string Pkd; // the build that «POKED» puts in place
};

HandOverFiles HandOverFilesFor(const std::string& HomeDir, const std::string& MainExeName);

// Whether MainExeName, joined to the home folder, names a file inside it: a
// plain file name, or one below subfolders. Refused: an empty name, a drive
// or stream (any ":"), a leading or trailing "\" or "/" (which also covers
// "\\server"), a part that is empty or only dots and blanks (".."), and
// wildcards or other characters no file name may hold.
bool StaysInHomeFolder(const std::string& MainExeName);
