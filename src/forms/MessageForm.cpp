#include "forms/MessageForm.h"

#include "base/KernelHandles.h"
#include "base/SystemDll.h"
#include "base/WideText.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Label.h"
#include "forms/Screen.h"

// For the command numbers only: the function is loaded from the system folder.
#include <htmlhelp.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

struct StockButton {
    const char* Name;
    const char* Caption;
    int Result;
};

// Indexed by TMsgDlgBtn, so the rows must stay in the order of that enum. An "&" marks the access
// key of a caption.
const StockButton kStockButtons[kMsgDlgButtonKinds] = {
    {"Yes", "&Yes", mrYes},
    {"No", "&No", mrNo},
    {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel},
    {"Abort", "&Abort", mrAbort},
    {"Retry", "&Retry", mrRetry},
    {"Ignore", "&Ignore", mrIgnore},
    {"All", "&All", mrAll},
    {"NoToAll", "N&o to All", mrNoToAll},
    {"YesToAll", "Yes to &All", mrYesToAll},
    {"Help", "&Help", mrNone},
};

// Some glyphs draw a pixel past their advance (the full stop of the message
// font under Wine does): a label exactly as wide as its text would clip it.
constexpr int kInkOverhang = 2;

// Returns the description of the font, not a handle, so the caller has nothing to free. If the
// system's metrics cannot be read, the stock GUI font stands in.
LOGFONTW MessageFont() {
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0))
        return Metrics.lfMessageFont;
    LOGFONTW Font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(Font), &Font);
    return Font;
}

TFormDesign MessageDesign() {
    TFormDesign Design;
    Design.ClassName = "TMessageForm";
    Design.BorderStyle = bsDialog;
    Design.BorderIcons = biSystemMenu;
    Design.Position = poDesigned;
    // Laid out in screen pixels: nothing to scale.
    Design.DesignPixelsPerInch = Screen().PixelsPerInch();
    // Just a starting size: the constructor of TMessageForm replaces both values once the text is
    // measured.
    Design.ClientWidth = 200;
    Design.ClientHeight = 100;
    return Design;
}

// The kind's icon, 32 by 32. The icon is the system's shared one: borrowed,
// never destroyed.
class TMessageIcon : public TControl {
  public:
    TMessageIcon(TComponent* Owner, TControl* Parent, int IconId) : TControl(Owner, Parent) {
        FIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(IconId));
        TCreateParams Params;
        Params.ClassName = "TMessageIcon";
        Params.Style = WS_VISIBLE;
        Params.Width = 32;
        Params.Height = 32;
        CreateHandle(Params);
    }

  protected:
    bool PaintsItself() const override { return true; }
    void Paint(HDC DC) override {
        TControl::Paint(DC);
        if (FIcon)
            DrawIconEx(DC, 0, 0, FIcon, 32, 32, 0, nullptr, DI_NORMAL);
    }

  private:
    HICON FIcon = nullptr;
};

// A push button of the dialog that passes Ctrl+C to its form.
class TMessageButton : public TButton {
  public:
    TMessageButton(TComponent* Owner, TMessageForm* Form) : TButton(Owner, Form), FForm(Form) {}

  protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override {
        // Key messages go to the window with the focus, which is a button here, so the form would
        // not see them by itself. A handled Ctrl+C ends here; other keys take the button's usual
        // path.
        if (Message == WM_KEYDOWN && FForm->CopyKey(static_cast<WORD>(WParam)))
            return 0;
        return TButton::WndProc(Message, WParam, LParam);
    }

  private:
    TMessageForm* FForm;
};

// OpenClipboard / CloseClipboard.
class ClipboardScope {
  public:
    // The result is remembered because the destructor may close the clipboard only if this object
    // opened it.
    explicit ClipboardScope(HWND Owner) : FOpen(OpenClipboard(Owner) != FALSE) {}
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    ~ClipboardScope() {
        if (FOpen)
            CloseClipboard();
    }
    explicit operator bool() const { return FOpen; }

  private:
    bool FOpen;
};

// Drops each "&" that has a character after it and keeps that character: "N&o to All" becomes "No
// to All" and "&&" becomes "&". A lone "&" at the end stays.
std::string WithoutAccelMarks(const std::string& Caption) {
    std::string Result;
    for (size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == '&' && I + 1 < Caption.size())
            ++I;
        Result += Caption[I];
    }
    return Result;
}

} // namespace

std::string StockCaption(TMsgDlgType DlgType) {
    switch (DlgType) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    default:
        return Application().Title();
    }
}

// The constructor takes 0 to mean no icon and then reserves no room for one.
int StockIconId(TMsgDlgType DlgType) {
    switch (DlgType) {
    case mtWarning:
        return 32515; // IDI_EXCLAMATION
    case mtError:
        return 32513; // IDI_HAND
    case mtInformation:
        return 32516; // IDI_ASTERISK
    case mtConfirmation:
        return 32514; // IDI_QUESTION
    default:
        return 0;
    }
}

TMessageForm::TMessageForm(TComponent* Owner, const std::string& Msg, TMsgDlgType DlgType,
                           TMsgDlgButtons Buttons)
    : TForm(Owner, MessageDesign()), FMessage(Msg) {
    // The font comes before the measuring below, since MeasureMessage selects the form's font.
    SetFont(MessageFont());
    SetCaption(StockCaption(DlgType));

    // Conventional dialog metrics, from the font's average character size.
    const int CharWidth =
        (TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int CharHeight = TextHeight("Ag");
    // Dialog units: a quarter of the character width across, an eighth of its height down. With
    // characters of 6 by 13 pixels the margins are 12 and 13, and a button starts at 75 by 23, as
    // MulDiv rounds to the nearest whole number.
    const int HorzMargin = MulDiv(8, CharWidth, 4);
    const int VertMargin = MulDiv(8, CharHeight, 8);
    const int HorzSpacing = MulDiv(10, CharWidth, 4);
    const int VertSpacing = MulDiv(10, CharHeight, 8);
    const int ButtonSpacing = MulDiv(4, CharWidth, 4);
    const int ButtonHeight = MulDiv(14, CharHeight, 8);
    int ButtonWidth = MulDiv(50, CharWidth, 4);
    int ButtonCount = 0;
    // A first pass over the buttons, since the client width depends on their number and on the
    // widest caption. They share one width, which can grow past the 50 units but not shrink.
    for (int Kind = 0; Kind < kMsgDlgButtonKinds; ++Kind)
        if (HasButton(Buttons, static_cast<TMsgDlgBtn>(Kind))) {
            ++ButtonCount;
            ButtonWidth =
                std::max(ButtonWidth, TextWidth(kStockButtons[Kind].Caption) + 2 * HorzMargin);
        }

    const SIZE Text = MeasureMessage(Msg, Screen().Width() / 2);
    const int IconId = StockIconId(DlgType);
    int IconTextWidth = Text.cx;
    int IconTextHeight = Text.cy;
    // The icon widens the row by its own 32 pixels and a gap, and makes it at least 32 high.
    // Without one the row is just the text.
    if (IconId) {
        IconTextWidth += 32 + HorzSpacing;
        IconTextHeight = std::max<int>(IconTextHeight, 32);
        FIcon = Own<TMessageIcon>(this, IconId);
        FIcon->SetName("Image");
        FIcon->SetBounds(HorzMargin, VertMargin, 32, 32);
    }
    // Gaps lie only between buttons: three of 75 with gaps of 6 take 225 + 12 = 237. The max keeps
    // the gap count from going to -1 when no button is selected.
    const int GroupWidth = ButtonWidth * ButtonCount + ButtonSpacing * std::max(ButtonCount - 1, 0);
    SetClientWidth(std::max(IconTextWidth, GroupWidth) + 2 * HorzMargin);
    SetClientHeight(IconTextHeight + VertSpacing + ButtonHeight + 2 * VertMargin);

    FMessageLabel = Own<TLabel>(this);
    FMessageLabel->SetName("Message");
    FMessageLabel->SetShowAccelChar(false);
    // A short message stands level with the middle of the icon.
    FMessageLabel->SetBounds(HorzMargin + IconTextWidth - Text.cx,
                             VertMargin + (IconTextHeight - Text.cy) / 2, Text.cx, Text.cy);
    // The order of these calls matters. Without wrapping, AdjustSize takes the width from the
    // text, so the bounds are set after SetShowAccelChar. Once wrapping is on, the width stays and
    // the caption sets only the height.
    FMessageLabel->SetWordWrap(true);
    FMessageLabel->SetCaption(Msg);

    const bool HasOk = HasButton(Buttons, mbOK);
    // The fallbacks need not be among the selected buttons; then no button gets the role. Yes, No
    // and Cancel give Yes as default and Cancel as cancel button. Abort, Retry and Ignore give
    // Retry as default and no cancel button. OK alone takes both roles.
    const TMsgDlgBtn DefaultKind = HasOk ? mbOK : HasButton(Buttons, mbYes) ? mbYes : mbRetry;
    const TMsgDlgBtn CancelKind = HasButton(Buttons, mbCancel) ? mbCancel
                                  : HasButton(Buttons, mbNo)   ? mbNo
                                                               : mbOK;
    int X = (ClientWidth() - GroupWidth) / 2;
    const int Y = VertMargin + IconTextHeight + VertSpacing;
    for (int Kind = 0; Kind < kMsgDlgButtonKinds; ++Kind) {
        if (!HasButton(Buttons, static_cast<TMsgDlgBtn>(Kind)))
            continue;
        const StockButton& Stock = kStockButtons[Kind];
        auto* Button = Own<TMessageButton>(this);
        // Kept twice: by kind, with null for kinds not selected, and in order of creation for
        // DialogText.
        FStockButtons[Kind] = Button;
        FPushButtons.push_back(Button);
        Button->SetName(Stock.Name);
        Button->SetCaption(Stock.Caption);
        Button->SetModalResult(Stock.Result);
        Button->SetBounds(X, Y, ButtonWidth, ButtonHeight);
        X += ButtonWidth + ButtonSpacing;
        if (Kind == DefaultKind) {
            Button->SetDefault(true);
            SetActiveControl(Button);
        }
        if (Kind == CancelKind)
            Button->SetCancel(true);
        if (Kind == mbHelp)
            Button->OnClick = [this](TComponent*) {
                // With no help file set, the click does nothing here.
                if (!Application().HelpFile().empty())
                    ShowHtmlHelp(Handle(), Application().HelpFile().c_str(), HH_HELP_CONTEXT,
                                 static_cast<DWORD_PTR>(HelpContext()));
            };
    }
}

SIZE TMessageForm::MeasureMessage(const std::string& Msg, int WrapWidth) const {
    WindowDC DC(nullptr);
    SelectScope Select(DC.Get(), Font());
    // The overhang is taken off the limit and added to the result, so a limit of 960 wraps at 958
    // and the label still fits in 960, unless a single word is wider. For a limit of 0 the width
    // comes from the longest line.
    RECT Bounds{0, 0, WrapWidth > 0 ? std::max(WrapWidth - kInkOverhang, 1) : 0, 0};
    UINT Format = DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX | (WrapWidth > 0 ? DT_WORDBREAK : 0);
    // An empty message still has the height of one line.
    const std::wstring Text = Wide(Msg.empty() ? " " : Msg);
    DrawTextW(DC.Get(), Text.c_str(), -1, &Bounds, Format);
    return SIZE{Bounds.right - Bounds.left + kInkOverhang, Bounds.bottom - Bounds.top};
}

void TMessageForm::UnwrapMessage() {
    FMessageLabel->SetWordWrap(false);
    // This must follow SetWordWrap, whose AdjustSize sets the bare text width; the measured width
    // adds the overhang again. The form keeps its size.
    FMessageLabel->SetWidth(MeasureMessage(FMessage, 0).cx);
}

std::string TMessageForm::DialogText() const {
    const std::string Line = "---------------------------\r\n";
    std::string Buttons;
    // The captions are read from the buttons at this moment, so changed ones appear as shown. Yes
    // and No give "Yes   No   ", with three spaces after each.
    for (const TButton* Button : FPushButtons)
        Buttons += WithoutAccelMarks(Button->Caption()) + "   ";
    return Line + Caption() + "\r\n" + Line + FMessage + "\r\n" + Line + Buttons + "\r\n" + Line;
}

void TMessageForm::CopyToClipboard() {
    const std::string Text = DialogText();
    // The clipboard requires movable memory. The extra byte is for the terminating zero, which
    // CF_TEXT needs to find the end.
    GlobalMemory Memory(GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1));
    if (!Memory.Get())
        return;
    if (void* Data = GlobalLock(Memory.Get())) {
        std::memcpy(Data, Text.c_str(), Text.size() + 1);
        GlobalUnlock(Memory.Get());
    } else {
        return;
    }
    // Opened only when the data is ready, so a failed allocation leaves the old contents alone.
    // Being declared after Memory, it closes the clipboard before memory that was not handed over
    // is freed.
    ClipboardScope Clipboard(Handle());
    if (!Clipboard)
        return;
    EmptyClipboard();
    // The clipboard owns the memory once it has taken it.
    if (SetClipboardData(CF_TEXT, Memory.Get()))
        Memory.Release();
}

bool TMessageForm::CopyKey(WORD Key) {
    // GetKeyState is negative while the key is down. 'C' is the key's code, the same with or
    // without Shift.
    if (Key != 'C' || GetKeyState(VK_CONTROL) >= 0)
        return false;
    CopyToClipboard();
    return true;
}
