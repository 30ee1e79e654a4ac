#pragma once
// Colour values as forms and components store them: an RGB value (red in
// the low byte) or, with the top bit set, a system colour index.

#include <windows.h>

#include <cstdint>

using TColor = std::uint32_t;

// Named colours: a system colour is its COLOR_ index with the top bit set.
enum TColorName : TColor {
    clSystemColor = 0x80000000u,
    clBtnFace = clSystemColor | COLOR_BTNFACE,
    clWindow = clSystemColor | COLOR_WINDOW,
    clWindowText = clSystemColor | COLOR_WINDOWTEXT,
    clBtnText = clSystemColor | COLOR_BTNTEXT,
    clHighlight = clSystemColor | COLOR_HIGHLIGHT,
    clBlack = 0x000000,
    clWhite = 0xFFFFFF
};

// The plain RGB value; a system colour becomes its current value.
COLORREF ColorToRGB(TColor Color);
