#pragma once
// The stock message dialog: a dialog-bordered form with the kind's icon,
// the message in a word-wrapping label named "Message" (wrapped at half the
// screen width, in the system's message font) and one push button per
// selected standard button, left to right in bit order. Ctrl+C copies the
// dialog's text.

#include "forms/Form.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TButton;
class TLabel;

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Standard buttons: bit n of a TMsgDlgButtons selects kind n.
enum TMsgDlgBtn : std::uint8_t {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = std::uint16_t;
constexpr int kMsgDlgButtonKinds = 11;

constexpr TMsgDlgButtons ButtonSet(TMsgDlgBtn Kind) {
    return static_cast<TMsgDlgButtons>(1u << Kind);
}
constexpr bool HasButton(TMsgDlgButtons Buttons, TMsgDlgBtn Kind) {
    return (Buttons & ButtonSet(Kind)) != 0;
}

// "Warning", "Error", "Information", "Confirm", or for mtCustom (and any
// other value) the application's title.
std::string StockCaption(TMsgDlgType DlgType);
// The system's predefined icon of a kind (32515, 32513, 32516, 32514), or 0.
int StockIconId(TMsgDlgType DlgType);

class TMessageForm : public TForm {
  public:
    TMessageForm(TComponent* Owner, const std::string& Msg, TMsgDlgType DlgType,
                 TMsgDlgButtons Buttons);

    // The size the message label needs for Msg in the dialog's font: wrapped
    // to fit WrapWidth, or broken only at its own line breaks when WrapWidth
    // is 0.
    SIZE MeasureMessage(const std::string& Msg, int WrapWidth) const;
    // Turns the message label's word wrapping off; it takes the width of the
    // message's longest line.
    void UnwrapMessage();

    // The dialog as text: caption, message and button captions between
    // dashed lines, the format of the system's message boxes.
    std::string DialogText() const;
    // Puts DialogText on the clipboard; Ctrl+C on any of the buttons does.
    void CopyToClipboard();
    // Ctrl+C: copies and returns true.
    bool CopyKey(WORD Key);

    // The label that shows the message.
    TLabel& MessageLabel() const { return *FMessageLabel; }
    // The icon, or null for a kind that has none.
    TControl* Icon() const { return FIcon; }
    // The push button made for a standard kind, or null where the kind was
    // not selected. A caller that recaptions the buttons keeps the mapping.
    TButton* ButtonFor(TMsgDlgBtn Kind) const { return FStockButtons[Kind]; }
    // Every push button, left to right as made (the tab order).
    const std::vector<TButton*>& PushButtons() const { return FPushButtons; }

  private:
    std::string FMessage;
    TLabel* FMessageLabel = nullptr;
    TControl* FIcon = nullptr;
    std::array<TButton*, kMsgDlgButtonKinds> FStockButtons{};
    std::vector<TButton*> FPushButtons;
};
