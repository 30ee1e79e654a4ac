#pragma once
// The five ways the program shows a message, each with its own sound. All
// messages of the program go through these.

#include <string>

bool ShowInformation(const std::string& Msg, bool KeepWrapping, int X, int Y);
void ShowError(const std::string& Msg);
void ShowSevereError(const std::string& Msg);
bool ConfirmStop(const std::string& Msg);
int AskChoice(const std::string& Msg, const std::string& ButtonList, int X, int Y);
