/*
 * Passes each question or message to the free dialog function of the same name; the leading :: is
 * needed, since the bare name would find the method itself.
 */
#include "updater/RunQuestions.h"

#include "dialogs/MessageShortcuts.h"

int DialogQuestions::AskChoice(const std::string& Message, const std::string& Buttons) {
    return ::AskChoice(Message, Buttons, -1, -1);
}

bool DialogQuestions::ConfirmStop(const std::string& Message) {
    return ::ConfirmStop(Message);
}

void DialogQuestions::ShowError(const std::string& Message) {
    ::ShowError(Message);
}

void DialogQuestions::ShowInformation(const std::string& Message) {
    ::ShowInformation(Message, true, -1, -1);
}
