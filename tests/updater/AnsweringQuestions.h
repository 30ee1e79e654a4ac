#pragma once
// Answers given in place of the user, for runs in the test's own process.
#include "updater/RunQuestions.h"

#include <string>
#include <utility>
#include <vector>

// Answers each choice with the next of the given answers (counted from 1 in
// the button list), and keeps every question as "Kind: message [buttons]".
class AnsweringQuestions : public RunQuestions {
  public:
    explicit AnsweringQuestions(std::vector<int> Answers) : FAnswers(std::move(Answers)) {}
    int AskChoice(const std::string& Message, const std::string& Buttons) override {
        Asked.push_back("Choice: " + Message + " [" + Buttons + "]");
        if (FNext >= FAnswers.size())
            return 0;
        return FAnswers[FNext++];
    }
    bool ConfirmStop(const std::string& Message) override {
        Asked.push_back("Confirm: " + Message);
        return Confirms;
    }
    void ShowError(const std::string& Message) override { Asked.push_back("Error: " + Message); }
    void ShowInformation(const std::string& Message) override {
        Asked.push_back("Information: " + Message);
    }

    std::vector<std::string> Asked;
    bool Confirms = false; // the answer to every confirmation

  private:
    std::vector<int> FAnswers;
    size_t FNext = 0;
};
