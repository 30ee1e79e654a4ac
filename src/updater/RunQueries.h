#pragma once
// What the update run asks of its surroundings: its arguments and the
// keyboard.

#include <string>

// Every argument from FirstIndex to the last, each followed by Separator.
std::string JoinParams(const std::string& Separator, int FirstIndex);

// The key is held down as the message queue sees it now.
bool KeyIsDown(int VirtualKey);
