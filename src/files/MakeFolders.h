#pragma once
// Folders made with every missing folder above them.

#include <string>

// Makes Folder and the folders above it that are missing, outermost first,
// past its root ("C:\" or "\\server\share\"). ERROR_SUCCESS when Folder is a
// folder then; ERROR_ALREADY_EXISTS when a file has its name.
unsigned long MakeFolders(const std::string& Folder);
