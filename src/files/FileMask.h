#pragma once

#include <string>

// Whether a file name (without folder) fits a mask of literal characters, "?"
// and "*", compared without regard to the case of a to z. Only the shapes the
// update run needs work: "?" for one character, one "*" before the first dot
// standing for the rest of the name up to its first dot, and an extension
// that is matched like the rest or is "*" alone.
bool NameFitsMask(const std::string& Name, const std::string& Mask);

// FileName without its last extension when that has at most three characters.
std::string StripShortExtension(const std::string& FileName);
