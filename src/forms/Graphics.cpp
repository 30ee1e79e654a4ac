/*
 * Resolves a stored colour to RGB, reading system colours at call time.
 */
#include "forms/Graphics.h"

COLORREF ColorToRGB(TColor Color) {
    if (Color & clSystemColor)
        return GetSysColor(static_cast<int>(Color & 0xFF));
    return Color;
}
