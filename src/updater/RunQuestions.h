#pragma once
// What a run asks or tells the user, apart from the dialogs that do it, so
// that a test can answer in the run's own process and a record can keep
// every question with its answer. The real answers come from the message
// dialogs (DialogQuestions).

#include <string>

// The buttons of ConfirmStop's dialog, "Ok" first, as a record names them.
constexpr char kConfirmStopButtons[] = "Ok,*Cancel";

class RunQuestions {
  public:
    virtual ~RunQuestions() = default;
    // Buttons is a button list ("*Cancel,Show Me"); the chosen button,
    // counted from 1 in list order, or 0 when the dialog was closed
    // otherwise.
    virtual int AskChoice(const std::string& Message, const std::string& Buttons) = 0;
    // True only when the user chose "Ok" (of kConfirmStopButtons).
    virtual bool ConfirmStop(const std::string& Message) = 0;
    virtual void ShowError(const std::string& Message) = 0;
    virtual void ShowInformation(const std::string& Message) = 0;
};

// AskChoice's answer as Answer, an enum that names the buttons of Buttons
// where they are written: its values count them from 1 in list order, as
// AskChoice does, and 0 is a dialog closed otherwise.
template <class Answer>
Answer AskFor(RunQuestions& Questions, const std::string& Message, const std::string& Buttons) {
    return static_cast<Answer>(Questions.AskChoice(Message, Buttons));
}

// The message dialogs with their sounds, placed as the system places them.
class DialogQuestions : public RunQuestions {
  public:
    int AskChoice(const std::string& Message, const std::string& Buttons) override;
    bool ConfirmStop(const std::string& Message) override;
    void ShowError(const std::string& Message) override;
    void ShowInformation(const std::string& Message) override;
};
