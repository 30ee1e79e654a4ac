#pragma once
// Answers given in place of the user, for runs in the test's own process.
#include "updater/RunQuestions.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Answers each choice with the next of the given answers (counted from 1 in
// the button list, or named by a button's caption), and keeps every
// question as "Kind: message [buttons]".
class AnsweringQuestions : public RunQuestions {
  public:
    explicit AnsweringQuestions(std::vector<int> Answers) : FAnswers(std::move(Answers)) {}
    // Each choice answered with the button of the next caption ("Give Up");
    // a caption that the question does not offer closes it (0).
    static AnsweringQuestions Choosing(std::vector<std::string> Captions) {
        AnsweringQuestions Questions({});
        Questions.FCaptions = std::move(Captions);
        return Questions;
    }

    int AskChoice(const std::string& Message, const std::string& Buttons) override {
        Asked.push_back("Choice: " + Message + " [" + Buttons + "]");
        if (WhenAsked)
            WhenAsked(Message);
        if (FNext < FCaptions.size())
            return Position(Buttons, FCaptions[FNext++]);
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
    // Called with each choice's message before it is answered, on the run's
    // thread: what the user does while the question is on screen.
    std::function<void(const std::string& Message)> WhenAsked;

  private:
    // Caption's place in the button list, counted from 1; 0 when missing.
    static int Position(const std::string& Buttons, const std::string& Caption) {
        int Place = 1;
        std::string Button;
        for (size_t At = 0; At <= Buttons.size(); ++At) {
            if (At < Buttons.size() && Buttons[At] != ',') {
                if (Buttons[At] != '*')
                    Button += Buttons[At];
                continue;
            }
            if (Button == Caption)
                return Place;
            Button.clear();
            ++Place;
        }
        return 0;
    }

    std::vector<int> FAnswers;
    std::vector<std::string> FCaptions;
    size_t FNext = 0;
};
