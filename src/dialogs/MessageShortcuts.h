#pragma once
// The five ways the program shows a message, each with its own sound. All
// messages of the program go through these.

#include <functional>
#include <string>

// Where ShowInformation, ShowError and ShowSevereError send their message
// instead of showing it, without a sound, with the kind of message
// ("Information", "Error", "Severe error"): for runs that nobody attends,
// where a message would wait on an empty screen. Empty: shown as ever.
using MessageDiversion = std::function<void(const std::string& Kind, const std::string& Msg)>;
void DivertMessages(MessageDiversion Diversion);

bool ShowInformation(const std::string& Msg, bool KeepWrapping, int X, int Y);
void ShowError(const std::string& Msg);
void ShowSevereError(const std::string& Msg);
bool ConfirmStop(const std::string& Msg);
int AskChoice(const std::string& Msg, const std::string& ButtonList, int X, int Y);
