#pragma once
// What the update run asks of its surroundings: its arguments, the running
// version's window and the keyboard.

#include <string>

// Every argument from FirstIndex to the last, each followed by Separator.
std::string JoinParams(const std::string& Separator, int FirstIndex);

// A top-level window of any class with this caption (case ignored, hidden
// windows included).
bool IsWindowOpen(const std::string& Title);

// The key is held down as the message queue sees it now.
bool KeyIsDown(int VirtualKey);
