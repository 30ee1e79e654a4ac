#include "updater/RunQueries.h"

#include "framework/ParamStr.h"

#include <windows.h>

std::string JoinParams(const std::string& Separator, int FirstIndex) {
    std::string joined;
    for (int i = FirstIndex; i <= ParamCount(); ++i)
        joined += ParamStr(i) + Separator;
    return joined;
}

bool KeyIsDown(int VirtualKey) {
    return (GetKeyState(VirtualKey) & 0x8000) != 0;
}
