#pragma once
// The text the user reads for a system error code.

#include <string>

// The system's own sentence for an error code (FormatMessage), without its
// line end, such as "Access is denied."; "Error N." when it has none.
std::string SystemErrorText(unsigned long Code);
