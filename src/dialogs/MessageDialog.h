#pragma once
// The message dialog builder: the stock message dialog, reworked with a free
// list of button captions, the application's title in the caption, placement
// over the active form inside the work area, a width fitted to the message
// and an optional "do not show again" check box.

#include "dialogs/MessageDialogRules.h"
#include "forms/MessageForm.h"

#include <windows.h>

#include <string>

// The file in which a dialog's check box keeps its state is the program's
// settings file, which only the layers above know: the start-up registers
// the function that names it. Without one, the state is not written.
using SettingsFileSource = std::string (*)();
void SetCheckBoxSettingsFile(SettingsFileSource Source);

// One message dialog. Callers set the fields they need by name; the defaults
// give the stock buttons' dialog placed automatically, with the stock width
// and no check box.
struct MessageDialogRequest {
    std::string Msg; // may hold line breaks and tabs
    TMsgDlgType DlgType = mtInformation;
    TMsgDlgButtons Buttons = 0; // standard buttons; empty with a ButtonList
    // Captions separated by commas, a leading "*" marking the default
    // button; blank for the standard buttons.
    std::string ButtonList;
    std::string Title; // after the application's title; blank for the kind's caption
    int HelpCtx = -1;  // negative for none
    int X = -1;        // left edge on the screen; negative for automatic placement
    int Y = -1;        // top edge; negative for automatic placement
    // True keeps the stock width (message wrapped at half the screen); false
    // fits the width to the message's longest line.
    bool KeepWrapping = true;
    // A box for not showing the message again; its state goes to the
    // settings file under IniSection and IniKey.
    bool ShowCheckBox = false;
    std::string IniSection;
    std::string IniKey;
    std::string CheckCaption;
    bool CheckDefault = false;
};

// Shows the dialog modally and returns the pressed button's result: with a
// ButtonList the button's position from 1 (999 for "Abort", 888 for
// "Transmit", 0 for the close box), else the standard button's result (2 for
// the close box). With ShowCheckBox the box's state goes to the settings
// file as "Y" or "N" after every close.
int ShowMessageDialog(const MessageDialogRequest& Request);

// Left and top of a window of that size centred over the active form (or
// the screen) and kept inside the work area.
POINT DialogPosition(int Width, int Height);

enum TWorkAreaAxis { waHorizontal, waVertical };
// Position moved inside the desktop work area on one axis: at least its near
// edge, then at most its far edge minus Size (which wins when the window is
// larger than the work area).
int ClampToWorkArea(int Size, int Position, TWorkAreaAxis Axis);
