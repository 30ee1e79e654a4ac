#include "dialogs/MessageDialogRules.h"

#include "text/CommaList.h"
#include "text/StringHelpers.h"
#include "text/TextReplace.h"

#include <cmath>

std::vector<std::string> ButtonListEntries(const std::string& ButtonList) {
    if (IsBlank(ButtonList))
        return {};
    return SplitCommaText(QuoteCommaList(ButtonList, false));
}

ListButton ListButtonFor(const std::string& Entry, int Position) {
    ListButton Button;
    Button.Caption = TrimBlanks(Entry);
    if (!Button.Caption.empty() && Button.Caption.front() == '*') {
        Button.Default = true;
        Button.Caption.erase(0, 1);
    }
    Button.Name = RemoveChars(" &.$#-()/", Button.Caption) + "Button";
    Button.Cancel =
        Button.Caption == "Abort" || Button.Caption == "Cancel" || Button.Caption == "No";
    if (Button.Caption == "Abort")
        Button.Result = 999;
    else if (Button.Caption == "Transmit")
        Button.Result = 888;
    else
        Button.Result = 100 + Position;
    return Button;
}

int ListDialogResult(int ModalResult) {
    if (ModalResult == 2)
        return 0;
    if (ModalResult > 100 && ModalResult < 200)
        return ModalResult - 100;
    return ModalResult;
}

std::int64_t RoundHalfAway(long double X) {
    const long double Whole = std::trunc(X);
    return static_cast<std::int64_t>(Whole) +
           static_cast<std::int64_t>(std::trunc((X - Whole) * 2));
}

int ScaleForPpi(int Length, int PixelsPerInch) {
    return static_cast<int>(
        RoundHalfAway(static_cast<long double>(Length) * PixelsPerInch / 120.0L));
}

std::string YesNoText(bool Value) {
    return Value ? "Y" : "N";
}
