#pragma once
// What the update run asks of its surroundings: the keyboard.

// The key is held down as the message queue sees it now.
bool KeyIsDown(int VirtualKey);
