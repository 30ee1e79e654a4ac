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
