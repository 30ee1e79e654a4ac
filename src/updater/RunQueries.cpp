/*
 * Reads a key's held state from GetKeyState's high bit, not its toggle bit.
 */
#include "updater/RunQueries.h"

#include <windows.h>

bool KeyIsDown(int VirtualKey) {
    return (GetKeyState(VirtualKey) & 0x8000) != 0;
}
