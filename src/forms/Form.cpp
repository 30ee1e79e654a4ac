/*
 * Builds a top-level window from design values, then runs its showing, closing, focus and dialog
 * keys. The constructor scales the design to the screen, creates the window and only then applies
 * font and icons, since those need the handle; DoCreate runs the creation handler afterwards.
 * Window messages enter through WndProc, which routes them to the closing, focus and
 * default-button helpers. ShowModal runs a nested message loop steered by FModalResult: a nonzero
 * value asks CloseModal to end it, and a refusal resets the value so the loop goes on.
 */
#include "forms/Form.h"

#include "base/WideText.h"
#include "forms/Application.h"
#include "forms/Screen.h"

#include <cstring>
#include <stdexcept>

namespace {

// Adds bits to Style and ExStyle without clearing what the caller put there. For example,
// bsSizeable with all three icons gives a caption, a thick frame, a system menu and both size
// buttons, while bsNone gives a bare popup whatever Icons holds.
void BorderStyles(TFormBorderStyle Border, TBorderIcons Icons, DWORD& Style, DWORD& ExStyle) {
    switch (Border) {
    case bsNone:
        Style |= WS_POPUP;
        break;
    case bsSingle:
        Style |= WS_CAPTION;
        break;
    case bsSizeable:
        Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        Style |= WS_CAPTION;
        ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        Style |= WS_CAPTION;
        ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Style |= WS_CAPTION | WS_THICKFRAME;
        ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // The system menu bit also carries the close button, and Windows shows the minimise and
    // maximise buttons only together with it.
    if (Border != bsNone && (Icons & biSystemMenu))
        Style |= WS_SYSMENU;
    // Dialogs and tool windows have no minimise or maximise buttons.
    if (Border == bsSingle || Border == bsSizeable) {
        if (Icons & biMinimize)
            Style |= WS_MINIMIZEBOX;
        if (Icons & biMaximize)
            Style |= WS_MAXIMIZEBOX;
    }
}

// The window a new form stays above: its owner's top-level window, else
// the main form.
HWND OwnerWindowFor(TComponent* Owner) {
    // The owner may be a control deep inside a form, so its root window is taken; an owner that is
    // no control, or has no window yet, falls through to the main form.
    if (auto* Control = dynamic_cast<TControl*>(Owner); Control && Control->Handle())
        return GetAncestor(Control->Handle(), GA_ROOT);
    if (TForm* Main = Application().MainForm())
        return Main->Handle();
    return nullptr;
}

} // namespace

// A design resolution of zero or less falls back to 96, which keeps Scale from dividing by zero.
TForm::TForm(TComponent* Owner, const TFormDesign& Design)
    : TControl(Owner, nullptr), FPixelsPerInch(Screen().PixelsPerInch()),
      FDesignPixelsPerInch(Design.DesignPixelsPerInch > 0 ? Design.DesignPixelsPerInch : 96),
      FBorderStyle(Design.BorderStyle), FPosition(Design.Position) {
    SetName(Design.Name);
    SetColor(Design.Color);
    Screen().AddForm(this);

    TCreateParams Params;
    Params.ClassName = Design.ClassName;
    Params.Caption = Design.Caption;
    Params.Style = WS_CLIPCHILDREN;
    BorderStyles(Design.BorderStyle, Design.BorderIcons, Params.Style, Params.ExStyle);
    // The design gives the client size, but window creation wants the outer size.
    // AdjustWindowRectEx grows the rectangle by the frame, so the styles must be settled first;
    // FALSE means there is no menu bar.
    RECT Bounds{0, 0, Scale(Design.ClientWidth), Scale(Design.ClientHeight)};
    AdjustWindowRectEx(&Bounds, Params.Style, FALSE, Params.ExStyle);
    Params.X = Design.Left;
    Params.Y = Design.Top;
    Params.Width = Bounds.right - Bounds.left;
    Params.Height = Bounds.bottom - Bounds.top;
    Params.Parent = OwnerWindowFor(Owner);
    try {
        CreateHandle(Params);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the entry made by AddForm has
        // to be taken back here or the screen would keep a dangling pointer.
        Screen().RemoveForm(this);
        throw;
    }

    LOGFONTW Font{};
    // A negative height asks for character height rather than cell height. A FontHeight of 13
    // designed at 120 becomes 10 on a 96 screen, passed as -10.
    Font.lfHeight = -Scale(Design.FontHeight);
    Font.lfWeight = FW_NORMAL;
    Font.lfCharSet = DEFAULT_CHARSET;
    Font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    Font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    Font.lfQuality = DEFAULT_QUALITY;
    Font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring FaceName = Wide(Design.FontName);
    // At most 31 characters are copied, and the zeroed structure supplies the terminator.
    FaceName.copy(Font.lfFaceName, LF_FACESIZE - 1);
    SetFont(Font);

    if (Design.IconResource) {
        HINSTANCE Instance = GetModuleHandleA(nullptr);
        auto Load = [Instance, &Design](int Width, int Height, UINT Flags) {
            return static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(Design.IconResource),
                                                 IMAGE_ICON, Width, Height, Flags));
        };
        // Zero sizes with LR_DEFAULTSIZE mean the system's large icon size. The icons are loaded
        // unshared, so the form owns and destroys them; WM_SETICON does not hand them to the
        // window.
        FIcon.Reset(Load(0, 0, LR_DEFAULTSIZE));
        FSmallIcon.Reset(Load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FIcon.Get()));
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FSmallIcon.Get()));
    }
}

TForm::~TForm() {
    // Cleared first, so nothing that runs during the teardown can reach a control already
    // destroyed.
    FActiveControl = nullptr;
    // The controls go while the form is still a form to them.
    DestroyComponents();
    if (Screen().ActiveForm() == this)
        Screen().SetActiveForm(nullptr);
    Screen().RemoveForm(this);
}

void TForm::DoCreate() {
    if (FCreated)
        return;
    // Set before the handler runs, so a nested call or a throwing handler cannot make it run
    // twice. It also lets Resize start raising OnResize, even from within OnCreate.
    FCreated = true;
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (...) {
        Application().HandleCurrentException();
    }
}

int TForm::Scale(int DesignValue) const {
    return MulDiv(DesignValue, FPixelsPerInch, FDesignPixelsPerInch);
}

// While the form is visible the window itself is asked, because the user can maximise or minimise
// it without FWindowState being told. Otherwise the stored state is returned.
TWindowState TForm::WindowState() const {
    if (Handle() && Visible()) {
        if (IsZoomed(Handle()))
            return wsMaximized;
        if (IsIconic(Handle()))
            return wsMinimized;
        return wsNormal;
    }
    return FWindowState;
}

void TForm::SetWindowState(TWindowState Value) {
    FWindowState = Value;
    if (!Handle() || !Visible())
        return;
    // Indexed by TWindowState, so the order must match that enum.
    static const int kCommands[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
    ShowWindow(Handle(), kCommands[Value]);
}

void TForm::SetClientWidth(int Value) {
    // Width less client width is the frame, which is added to the wanted value: 416 outside and
    // 400 inside with a Value of 500 gives 516.
    SetWidth(Width() - ClientWidth() + Value);
}

void TForm::SetClientHeight(int Value) {
    SetHeight(Height() - ClientHeight() + Value);
}

void TForm::SetIcon(HICON Icon) {
    // Both sizes are copies, so the caller keeps ownership of Icon.
    FIcon.Reset(Icon ? CopyIcon(Icon) : nullptr);
    FSmallIcon.Reset(
        Icon ? static_cast<HICON>(CopyImage(Icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                            GetSystemMetrics(SM_CYSMICON), 0))
             : nullptr);
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FIcon.Get()));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FSmallIcon.Get()));
}

void TForm::SetFont(const LOGFONTW& Font) {
    UniqueFont Created(CreateFontIndirectW(&Font));
    // If the font cannot be created, the form and its controls keep the old one.
    if (!Created)
        return;
    FFont = std::move(Created);
    ApplyFont(FFont.Get());
    // Components that are not controls are skipped by the cast.
    for (int I = 0; I < ComponentCount(); ++I)
        if (auto* Control = dynamic_cast<TControl*>(Component(I)))
            Control->ApplyFont(FFont.Get());
}

namespace {
// Measures on the screen's device context, with the system font when Font is null. Select is
// declared after Screen, so the font is deselected before the context is released. Size stays zero
// if measuring fails.
SIZE TextExtent(HFONT Font, const std::string& Text) {
    SIZE Size{};
    WindowDC Screen(nullptr);
    SelectScope Select(Screen.Get(),
                       Font ? static_cast<HGDIOBJ>(Font) : GetStockObject(SYSTEM_FONT));
    const std::wstring Characters = Wide(Text);
    GetTextExtentPoint32W(Screen.Get(), Characters.c_str(), static_cast<int>(Characters.size()),
                          &Size);
    return Size;
}
} // namespace

int TForm::TextWidth(const std::string& Text) const {
    return TextExtent(Font(), Text).cx;
}

int TForm::TextHeight(const std::string& Text) const {
    return TextExtent(Font(), Text).cy;
}

// On an inactive form the control is only remembered, and FocusFirst uses it when the form next
// receives the focus. On an active form, null focuses the form window, whose WM_SETFOCUS then
// looks for the first tab stop.
void TForm::SetActiveControl(TControl* Control) {
    FActiveControl = Control;
    if (!Active())
        return;
    if (Control)
        Control->SetFocus();
    else
        ::SetFocus(Handle());
}

bool TForm::Active() const {
    return Handle() && GetActiveWindow() == Handle();
}

void TForm::SetPopupParent(HWND Window) {
    // For a top-level window this index sets the owner, which PlaceForShow centres on and
    // ShowModal disables.
    SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Window));
}

void TForm::PlaceForShow() {
    if (FPosition == poScreenCenter) {
        SetBounds((Screen().Width() - Width()) / 2, (Screen().Height() - Height()) / 2, Width(),
                  Height());
    } else if (FPosition == poOwnerFormCenter) {
        HWND Owner = GetWindow(Handle(), GW_OWNER);
        // The screen is the fallback area when there is no owner. With an owner from 100 to 900
        // and a form 400 wide, Left becomes 100 + (800 - 400) / 2 = 300.
        RECT Area{0, 0, Screen().Width(), Screen().Height()};
        if (Owner)
            GetWindowRect(Owner, &Area);
        SetBounds(Area.left + (Area.right - Area.left - Width()) / 2,
                  Area.top + (Area.bottom - Area.top - Height()) / 2, Width(), Height());
    }
}

void TForm::SetVisible(bool Value) {
    if (!Handle() || Value == Visible())
        return;
    if (!Value) {
        ShowWindow(Handle(), SW_HIDE);
        return;
    }
    // Leaves before FShown is set, so a form that later stops being unseen still gets its first
    // placement.
    if (FUnseen)
        return;
    // Placed only once, so later showings keep the position the user left.
    if (!FShown) {
        FShown = true;
        PlaceForShow();
    }
    static const int kCommands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ShowWindow(Handle(), kCommands[FWindowState]);
}

void TForm::Close() {
    // Only the result is set here; the loop in ShowModal notices it and lets CloseModal ask
    // OnClose.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    TCloseAction Action = caHide;
    if (OnClose)
        OnClose(this, Action);
    if (Action == caNone)
        return;
    // Tested before the action, so the main form ends the application even for caMinimize.
    if (Application().MainForm() == this)
        Application().Terminate();
    else if (Action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Hide(); // caFree too: forms are freed by whoever made them
}

// The end of a modal showing: OnClose may refuse it with caNone.
bool TForm::CloseModal() {
    // If OnClose throws, Action keeps its last value, so the form closes unless the handler had
    // already chosen caNone.
    TCloseAction Action = caHide;
    try {
        if (OnClose)
            OnClose(this, Action);
    } catch (...) {
        Application().HandleCurrentException();
    }
    if (Action == caNone) {
        FModalResult = mrNone;
        return false;
    }
    return true;
}

int TForm::ShowModal() {
    if (FModal || Visible())
        throw std::runtime_error("Cannot make a visible window modal");
    // A window still holding the mouse would go on receiving its input during the modal loop, so
    // it is told to cancel first.
    if (HWND Capture = GetCapture()) {
        SendMessageW(Capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    HWND PreviousActive = GetActiveWindow();
    HWND Owner = GetWindow(Handle(), GW_OWNER);
    if (!Owner)
        Owner = PreviousActive;
    if (Owner)
        Owner = GetAncestor(Owner, GA_ROOT);
    // Never the desktop: disabling it would lock the whole session.
    if (Owner == GetDesktopWindow() || Owner == Handle())
        Owner = nullptr;
    // Remembers whether this call does the disabling. An owner already disabled, say by an outer
    // modal form, is left that way at the end.
    bool Disabled = Owner && IsWindowEnabled(Owner);

    // The owner is enabled again before this window hides, or the system
    // would activate some other program's window in between.
    auto Finish = [&] {
        if (Disabled)
            EnableWindow(Owner, TRUE);
        Disabled = false;
        Hide();
        FModal = false;
        if (PreviousActive && IsWindow(PreviousActive))
            SetActiveWindow(PreviousActive);
    };

    FModal = true;
    FModalResult = mrNone;
    try {
        if (Disabled)
            EnableWindow(Owner, FALSE);
        Show();
        Application().ArmIdle();
        // Termination is tested first and ends the loop without asking OnClose. Otherwise a result
        // such as mrOk goes to CloseModal, and a refusal puts back mrNone, which keeps the loop
        // running.
        do {
            Application().HandleMessage();
            if (Application().Terminated())
                FModalResult = mrCancel;
            else if (FModalResult != mrNone)
                CloseModal();
        } while (FModalResult == mrNone);
    } catch (...) {
        // The owner must be usable again before the exception leaves, or its window would stay
        // disabled.
        Finish();
        throw;
    }
    Finish();
    return FModalResult;
}

void TForm::FocusFirst() {
    TControl* Target = FActiveControl;
    // A remembered control that is hidden or disabled cannot take the focus, so the first usable
    // tab stop among the direct children replaces it. With none, the focus stays on the form.
    if (!Target || !Target->Visible() || !Target->Enabled()) {
        Target = nullptr;
        for (int I = 0; I < ControlCount() && !Target; ++I) {
            TControl* Child = Controls(I);
            if (Child->TabStop() && Child->Visible() && Child->Enabled())
                Target = Child;
        }
    }
    if (Target)
        Target->SetFocus();
}

// Answers DM_GETDEFID: the control id in the low word and DC_HASDEFID in the high word, or 0 for
// no default button.
LRESULT TForm::DefaultButtonId() {
    // A focused push button is the one Enter presses, else the default one.
    if (TControl* Focused = FindControl(GetFocus());
        Focused && Focused->IsPushButton() && Focused->Parent() == this)
        return MAKELONG(Focused->ControlId(), DC_HASDEFID);
    for (int I = 0; I < ControlCount(); ++I)
        if (TControl* Button = Controls(I);
            Button->PressedByEnter() && Button->Visible() && Button->Enabled())
            return MAKELONG(Button->ControlId(), DC_HASDEFID);
    return 0;
}

void TForm::PressCancelButton() {
    for (int I = 0; I < ControlCount(); ++I)
        if (TControl* Button = Controls(I);
            Button->PressedByEsc() && Button->Visible() && Button->Enabled()) {
            Button->Press();
            return;
        }
}

void TForm::Resize() {
    TControl::Resize();
    // Size changes during construction raise no event, as the handler may use controls that do not
    // exist yet.
    if (FCreated && OnResize)
        OnResize(this);
}

LRESULT TForm::WndProc(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_CLOSE:
        Close();
        // Not passed on, because the default handling of WM_CLOSE would destroy the window even if
        // OnClose refused.
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(WParam) != WA_INACTIVE) {
            Screen().SetActiveForm(this);
        } else if (HWND Focus = GetFocus(); Focus && IsChild(Handle(), Focus)) {
            // Remembered, so the focus comes back to it on reactivation.
            for (HWND Window = Focus; Window && Window != Handle(); Window = GetParent(Window))
                if (TControl* Control = FindControl(Window);
                    Control && Control->OwnerForm() == this) {
                    // The focus may sit in an inner window of a composite control, so the walk
                    // climbs to the nearest window that belongs to a control of this form.
                    FActiveControl = Control;
                    break;
                }
        }
        break;
    case WM_SETFOCUS:
        FocusFirst();
        return 0;
    case DM_GETDEFID:
        return DefaultButtonId();
    case WM_COMMAND:
        // Esc and Enter from the dialog keyboard handling, with no control.
        if (!FindControl(reinterpret_cast<HWND>(LParam))) {
            if (LOWORD(WParam) == IDCANCEL)
                PressCancelButton();
            // Both commands stop here even when no button took them, so Enter without a default
            // button does nothing.
            if (LOWORD(WParam) == IDCANCEL || LOWORD(WParam) == IDOK)
                return 0;
        }
        break;
    }
    return TControl::WndProc(Message, WParam, LParam);
}
