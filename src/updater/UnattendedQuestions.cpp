/*
 * Answers questions from their button lists alone and sends to the record what a dialog would have
 * shown. Only the last question's entry is kept between calls, so that AskChoice can leave out
 * immediate repeats.
 */
#include "updater/UnattendedQuestions.h"

#include "updater/RecordText.h"

#include <utility>
#include <vector>

namespace {

// The captions of a button list in order, the default's "*" kept.
std::vector<std::string> Buttons(const std::string& ButtonList) {
    // Starting with one empty caption keeps back() valid; an empty list yields one empty caption.
    std::vector<std::string> Captions(1);
    for (const char C : ButtonList) {
        if (C == ',')
            Captions.emplace_back();
        else
            Captions.back() += C;
    }
    return Captions;
}

} // namespace

int UnattendedAnswer(const std::string& ButtonList) {
    const std::vector<std::string> Captions = Buttons(ButtonList);
    // The order of these names decides, not that of the buttons: "*Cancel,Put Back" gives 2,
    // although Cancel is the default.
    for (const char* WayBack : {"Undo Update", "Put Back", "Finish Undo"}) {
        for (size_t I = 0; I < Captions.size(); ++I) {
            const std::string& Caption = Captions[I];
            if (Caption == WayBack || Caption == std::string("*") + WayBack)
                return static_cast<int>(I) + 1;
        }
    }
    for (size_t I = 0; I < Captions.size(); ++I) {
        if (!Captions[I].empty() && Captions[I][0] == '*')
            return static_cast<int>(I) + 1;
    }
    // Without a starred caption the first button is the answer, also for an empty list.
    return 1;
}

std::string Unattended(const std::string& Text) {
    return Text + " (unattended)";
}

UnattendedQuestions::UnattendedQuestions(RunRecord Record) : FRecord(std::move(Record)) {}

int UnattendedQuestions::AskChoice(const std::string& Message, const std::string& Buttons) {
    const int Answer = UnattendedAnswer(Buttons);
    const std::string Entry = Unattended(QuestionText(Message, Buttons, Answer));
    // The whole entry is compared, buttons and answer included. Questions A, A, B, A leave three
    // entries, as B replaces the remembered one.
    if (Entry != FLastQuestion)
        FRecord.AddEntry(Entry);
    FLastQuestion = Entry;
    return Answer;
}

bool UnattendedQuestions::ConfirmStop(const std::string& Message) {
    FRecord.AddEntry(Unattended(QuestionText(Message, kConfirmStopButtons, 1)));
    return true;
}

void UnattendedQuestions::ShowError(const std::string& Message) {
    FRecord.AddError(Unattended(Message));
}

void UnattendedQuestions::ShowInformation(const std::string& Message) {
    FRecord.AddInformation(Unattended(Message));
}
