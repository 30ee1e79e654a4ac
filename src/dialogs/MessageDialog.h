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

// Shows the dialog modally and returns the pressed button's result: with a
// ButtonList the button's position from 1 (999 for "Abort", 888 for
// "Transmit", 0 for the close box), else the standard button's result (2 for
// the close box). With ShowCheckBox the box's state goes to the settings
// file as "Y" or "N" after every close.
int ShowMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                      const std::string& ButtonList, const std::string& Title, int HelpCtx, int X,
                      int Y, bool KeepWrapping, bool ShowCheckBox, const std::string& IniSection,
                      const std::string& IniKey, const std::string& CheckCaption,
                      bool CheckDefault);

// Left and top of a window of that size centred over the active form (or
// the screen) and kept inside the work area.
POINT DialogPosition(int Width, int Height);

enum TWorkAreaAxis { waHorizontal, waVertical };
// Position moved inside the desktop work area on one axis: at least its near
// edge, then at most its far edge minus Size (which wins when the window is
// larger than the work area).
int ClampToWorkArea(int Size, int Position, TWorkAreaAxis Axis);
