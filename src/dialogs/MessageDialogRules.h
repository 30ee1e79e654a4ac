#pragma once
// The window-free rules of the message dialog builder: how a button list
// becomes buttons, how their results come back, and the small arithmetic
// the layout uses. Kept apart from the dialog so they build and test
// everywhere.

#include <cstdint>
#include <string>
#include <vector>

// A button list's entries, in order (empty for a blank list).
std::vector<std::string> ButtonListEntries(const std::string& ButtonList);

// What the button at Position (from 1) gets from its list entry.
struct ListButton {
    std::string Caption; // the button's text; "&" marks its access key
    std::string Name;    // the caption without " &.$#-()/", then "Button"
    bool Default = false;
    bool Cancel = false;
    int Result = 0; // modal result: 999, 888 or 100 + Position
};
ListButton ListButtonFor(const std::string& Entry, int Position);

// The builder's result for the modal result R of a dialog with a list:
// the close box's 2 becomes 0, a button's 100 + k becomes k.
int ListDialogResult(int ModalResult);

// The integral part of X plus that of twice its fraction: halves go away
// from zero.
std::int64_t RoundHalfAway(long double X);
// Length, designed at 120 pixels per inch, at PixelsPerInch.
int ScaleForPpi(int Length, int PixelsPerInch);

std::string YesNoText(bool Value);
