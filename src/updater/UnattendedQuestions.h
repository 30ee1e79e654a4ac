#pragma once
// The answers of a run that nobody attends (/SILENT, /VERYSILENT): each
// question gets its safe answer at once, no message is shown, and the
// record keeps every question, its buttons and the answer, and every
// message, marked "(unattended)" so support can tell them from the user's.

#include "updater/RunQuestions.h"
#include "updater/RunRecord.h"

#include <string>

// The safe answer to a question with this button list, counted from 1: the
// way back where one is offered ("Undo Update", "Put Back", "Finish Undo"),
// otherwise the default button, which never gives anything up ("Cancel",
// "Keep Waiting", "Try Again"); the run's wait limit ends what waits.
int UnattendedAnswer(const std::string& ButtonList);

// "<text> (unattended)": how the record marks what nobody was shown.
std::string Unattended(const std::string& Text);

class UnattendedQuestions : public RunQuestions {
  public:
    explicit UnattendedQuestions(RunRecord Record);

    int AskChoice(const std::string& Message, const std::string& Buttons) override;
    // Yes: the switch is the consent, as for silent uninstallers.
    bool ConfirmStop(const std::string& Message) override;
    void ShowError(const std::string& Message) override;
    void ShowInformation(const std::string& Message) override;

  private:
    RunRecord FRecord;
    // The last question recorded: a wait asks the same one again and again
    // (a file that cannot be moved, twice a second), and once is enough.
    std::string FLastQuestion;
};
