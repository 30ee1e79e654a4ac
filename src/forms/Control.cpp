/*
 * Ties C++ objects to Windows windows: a constructor calls CreateHandle, which registers the class
 * and passes the object to WindowProc, and from then on each message runs through the virtual
 * WndProc and, if not answered there, DefaultHandler. Two trees exist side by side: owners free
 * their components, while parents hold plain pointers to child controls in tab order and lay them
 * out on resize. Position, size, text and visibility are not stored but read from the window, so
 * without one the getters give 0, false or empty text and the setters leave the window part out.
 */
#include "forms/Control.h"

#include "base/WideText.h"
#include "forms/Application.h"
#include "forms/Screen.h"

#include <algorithm>
#include <stdexcept>

TComponent::TComponent(TComponent* Owner) : FOwner(Owner) {}

TComponent::~TComponent() {
    DestroyComponents();
}

// Looks only at the components owned directly, not at what those own in turn; with duplicate names
// the oldest one wins.
TComponent* TComponent::FindComponent(const std::string& Name) const {
    for (const auto& Item : FComponents)
        if (lstrcmpiA(Item->Name().c_str(), Name.c_str()) == 0)
            return Item.get();
    return nullptr;
}

void TComponent::DestroyComponents() {
    // The list is read afresh on each turn, so a destructor that changes it leaves no stale
    // iterator. A second call finds it empty, as when ~TComponent follows ~TControl.
    while (!FComponents.empty()) {
        // Taken out first, so a component that looks for its siblings while
        // it goes does not find itself half destroyed.
        std::unique_ptr<TComponent> Item = std::move(FComponents.back());
        FComponents.pop_back();
        Item.reset();
    }
}

// With a BaseClass, the system class's own settings, such as extra bytes and cursor, are taken
// over and ClassStyle is ignored. Only the procedure, the instance and the name are replaced.
bool RegisterControlClass(const std::string& ClassName, const char* BaseClass, UINT ClassStyle) {
    HINSTANCE Instance = GetModuleHandleA(nullptr);
    const std::wstring Name = Wide(ClassName);
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    if (GetClassInfoExW(Instance, Name.c_str(), &Class))
        return true;
    Class = WNDCLASSEXW{};
    Class.cbSize = sizeof(Class);
    if (BaseClass) {
        // A null instance looks the name up among the system's classes.
        if (!GetClassInfoExW(nullptr, Wide(BaseClass).c_str(), &Class))
            return false;
        Class.cbSize = sizeof(Class);
        // The copy belongs to this module alone, where the lookup above finds it by Instance.
        Class.style &= ~CS_GLOBALCLASS;
    } else {
        Class.style = ClassStyle;
        Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    }
    Class.lpfnWndProc = TControl::WindowProc;
    Class.hInstance = Instance;
    Class.lpszClassName = Name.c_str();
    // A class registered by someone else since the lookup counts as success.
    return RegisterClassExW(&Class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

TControl* FindControl(HWND Window) {
    if (!Window || !IsWindow(Window))
        return nullptr;
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    // User data of another process's window would be a pointer that means nothing here.
    if (Process != GetCurrentProcessId())
        return nullptr;
    auto Proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Window, GWLP_WNDPROC));
    // Other windows of this process may keep something else in their user data, so only our
    // procedure proves that it holds a TControl. A window whose procedure was replaced later
    // therefore gives null too.
    if (Proc != TControl::WindowProc)
        return nullptr;
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
}

TControl::TControl(TComponent* Owner, TControl* Parent) : TComponent(Owner), FParent(Parent) {
    // A new control goes last in the tab order. Identifiers count up from 100 and are not reused:
    // the first child gets 100, the second 101, even if the first is gone. The colour is copied
    // once, so later changes to the parent's do not reach the child.
    if (FParent) {
        FParent->FControls.push_back(this);
        FControlId = FParent->FNextChildId++;
        FColor = FParent->FColor;
    }
    FBrush.Reset(CreateSolidBrush(ColorToRGB(FColor)));
}

TControl::~TControl() {
    // Owned controls go first, while this window still exists as their parent.
    DestroyComponents();
    // Children left here are owned by someone else and may outlive this control, so they must not
    // keep a pointer to it.
    for (TControl* Child : FControls)
        Child->FParent = nullptr;
    if (FParent) {
        auto& Siblings = FParent->FControls;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    // Windows destroys the child windows along with this one, and WM_NCDESTROY clears each
    // control's FHandle. The derived parts of this object are already gone, so these last messages
    // reach TControl's own WndProc, not an override.
    if (FHandle)
        DestroyWindow(FHandle);
}

void TControl::CreateHandle(TCreateParams Params) {
    if (!RegisterControlClass(Params.ClassName, Params.BaseClass, Params.ClassStyle))
        throw std::runtime_error("Error creating window class " + Params.ClassName);
    // Set before the window is created, because CreateWindowExW already sends messages that end in
    // DefaultHandler.
    FBaseProc = DefWindowProcW;
    if (Params.BaseClass) {
        WNDCLASSEXW Base{};
        Base.cbSize = sizeof(Base);
        if (GetClassInfoExW(nullptr, Wide(Params.BaseClass).c_str(), &Base))
            FBaseProc = Base.lpfnWndProc;
    }
    HMENU Menu = nullptr;
    if (FParent) {
        Params.Style |= WS_CHILD | WS_CLIPSIBLINGS;
        Params.Parent = FParent->Handle();
        // For a child window the menu argument carries its identifier.
        Menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(FControlId));
    }
    // The last argument, this, comes back in WM_NCCREATE, where WindowProc links window and
    // object. Messages sent during the call see only the overrides of the class whose constructor
    // is running, and members of classes derived from it are not yet built.
    HWND Window = CreateWindowExW(Params.ExStyle, Wide(Params.ClassName).c_str(),
                                  Wide(Params.Caption).c_str(), Params.Style, Params.X, Params.Y,
                                  Params.Width, Params.Height, Params.Parent, Menu,
                                  GetModuleHandleA(nullptr), this);
    if (!Window)
        throw std::runtime_error("Error creating window");
    if (FParent) {
        if (const TControl* Form = FormControl(); Form && Form != this && Form->FontForControls())
            ApplyFont(Form->FontForControls());
        // The margins need both windows, so they are first measured here.
        RememberAnchors();
    }
}

LRESULT CALLBACK TControl::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    TControl* Self = nullptr;
    if (Message == WM_NCCREATE) {
        auto* Create = reinterpret_cast<CREATESTRUCTW*>(LParam);
        Self = static_cast<TControl*>(Create->lpCreateParams);
        if (Self) {
            Self->FHandle = Window;
            SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
        }
    } else {
        Self = reinterpret_cast<TControl*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    }
    // Top-level windows get a message or two before WM_NCCREATE.
    if (!Self)
        return DefWindowProcW(Window, Message, WParam, LParam);
    // The answer stays 0 when a handler throws. For WM_NCCREATE that refuses the window, and
    // CreateHandle then throws in turn.
    LRESULT Result = 0;
    try {
        Result = Self->WndProc(Message, WParam, LParam);
    } catch (...) {
        Application().HandleCurrentException();
    }
    // The last message a window gets. The link is cut only after WndProc has run, since the
    // handler still needs FHandle.
    if (Message == WM_NCDESTROY) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        Self->FHandle = nullptr;
    }
    return Result;
}

// A superclass must end in the system class's procedure, or an edit box or button would lose its
// built-in behaviour.
LRESULT TControl::DefaultHandler(UINT Message, WPARAM WParam, LPARAM LParam) {
    if (FBaseProc && FBaseProc != DefWindowProcW)
        return CallWindowProcW(FBaseProc, FHandle, Message, WParam, LParam);
    return DefWindowProcW(FHandle, Message, WParam, LParam);
}

LRESULT TControl::WndProc(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_ERASEBKGND:
        // Claims the erase as done: Paint covers the whole client area, and filling it twice would
        // flicker.
        if (PaintsItself())
            return 1;
        break;
    case WM_PAINT:
        if (PaintsItself()) {
            PaintScope Scope(FHandle);
            Paint(Scope.Get());
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (PaintsItself()) {
            Paint(reinterpret_cast<HDC>(WParam));
            return 0;
        }
        break;
    case WM_SIZE: {
        // The system class adapts to the new size first; the children are then laid out in the
        // final client area.
        LRESULT Result = DefaultHandler(Message, WParam, LParam);
        // A minimized window has no useful client area, and aligning to it would squash the
        // anchored children.
        if (WParam != SIZE_MINIMIZED)
            Resize();
        return Result;
    }
    case WM_COMMAND:
        // LParam is the control's window for notifications and 0 for menus and accelerators, which
        // go on to the default. Windows tells the parent, but the child's object handles it.
        if (LParam) {
            TControl* Child = FindControl(reinterpret_cast<HWND>(LParam));
            if (Child && Child != this && Child->Command(HIWORD(WParam)))
                return 0;
        }
        break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // The child picks its own colours; a null brush leaves the choice to the default.
        if (TControl* Child = FindControl(reinterpret_cast<HWND>(LParam)))
            if (HBRUSH Brush = Child->CtlColor(reinterpret_cast<HDC>(WParam)))
                return reinterpret_cast<LRESULT>(Brush);
        break;
    case WM_SETCURSOR:
        // Limited to the client area, so borders keep their sizing cursors. TRUE stops further
        // processing, which would set the class cursor again.
        if (Screen().Cursor() != crDefault && LOWORD(LParam) == HTCLIENT) {
            ::SetCursor(Screen().CursorHandle());
            return TRUE;
        }
        break;
    }
    return DefaultHandler(Message, WParam, LParam);
}

// The owners are searched before the parents, so a control owned by one form but placed on another
// belongs to its owner. The parents serve controls made without an owner.
const TControl* TControl::FormControl() const {
    // A form is a control: what answers AsForm among the owners is one.
    for (const TComponent* Item = this; Item; Item = Item->Owner())
        if (Item->AsForm())
            return static_cast<const TControl*>(Item);
    for (const TControl* Item = this; Item; Item = Item->FParent)
        if (Item->AsForm())
            return Item;
    return nullptr;
}

TForm* TControl::OwnerForm() const {
    const TControl* Form = FormControl();
    return Form ? Form->AsForm() : nullptr;
}

namespace {
RECT BoundsOf(HWND Window, HWND Parent) {
    RECT Bounds{};
    GetWindowRect(Window, &Bounds);
    // Maps the rectangle as two points, from the screen to Parent's client area; without a Parent
    // it stays in screen coordinates.
    if (Parent)
        MapWindowPoints(HWND_DESKTOP, Parent, reinterpret_cast<POINT*>(&Bounds), 2);
    return Bounds;
}
} // namespace

int TControl::Left() const {
    return FHandle ? BoundsOf(FHandle, FParent ? FParent->FHandle : nullptr).left : 0;
}
int TControl::Top() const {
    return FHandle ? BoundsOf(FHandle, FParent ? FParent->FHandle : nullptr).top : 0;
}
int TControl::Width() const {
    RECT Bounds{};
    if (FHandle)
        GetWindowRect(FHandle, &Bounds);
    return Bounds.right - Bounds.left;
}
int TControl::Height() const {
    RECT Bounds{};
    if (FHandle)
        GetWindowRect(FHandle, &Bounds);
    return Bounds.bottom - Bounds.top;
}
int TControl::ClientWidth() const {
    RECT Client{};
    if (FHandle)
        GetClientRect(FHandle, &Client);
    // A client rectangle starts at 0, 0, so its right edge is the width.
    return Client.right;
}
int TControl::ClientHeight() const {
    RECT Client{};
    if (FHandle)
        GetClientRect(FHandle, &Client);
    return Client.bottom;
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
    if (FHandle)
        SetWindowPos(FHandle, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
    // While the parent aligns this control, the margins must stay as they are: they are the rule
    // the new bounds come from.
    if (!FAligning)
        RememberAnchors();
}

void TControl::SetDesignBounds(int Left, int Top, int Width, int Height) {
    const TControl* Form = FormControl();
    // The form itself, and a control without a form, take the numbers unscaled.
    if (!Form || Form == this) {
        SetBounds(Left, Top, Width, Height);
        return;
    }
    SetBounds(Form->ScaleForControls(Left), Form->ScaleForControls(Top),
              Form->ScaleForControls(Width), Form->ScaleForControls(Height));
}

// Keeps the gaps from the control's right and bottom edges to the parent's client edges, for
// AlignControls to restore.
void TControl::RememberAnchors() {
    if (!FParent || !FHandle)
        return;
    FRightMargin = FParent->ClientWidth() - (Left() + Width());
    FBottomMargin = FParent->ClientHeight() - (Top() + Height());
}

void TControl::SetAlign(TAlign Value) {
    FAlign = Value;
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetAnchors(TAnchors Value) {
    // The current place becomes the one the new anchors hold on to.
    FAnchors = Value;
    RememberAnchors();
}

void TControl::Resize() {
    AlignControls();
}

// Runs from WM_SIZE and SetAlign. A child resized here gets its own WM_SIZE, so the layout works
// its way down the tree.
void TControl::AlignControls() {
    int Width = ClientWidth();
    int Height = ClientHeight();
    for (TControl* Child : FControls) {
        int L = Child->Left(), T = Child->Top(), W = Child->Width(), H = Child->Height();
        int NewL = L, NewT = T, NewW = W, NewH = H;
        // Each alClient child gets the whole client area, so several of them cover one another.
        if (Child->FAlign == alClient) {
            NewL = 0;
            NewT = 0;
            NewW = Width;
            NewH = Height;
        } else {
            // With a client width of 300, a child at 10 that is 100 wide has a right margin of
            // 190. When the parent grows to 400, akLeft with akRight stretches it to 400 - 190 -
            // 10 = 200, while akRight alone moves it to 400 - 190 - 100 = 110. Height works alike.
            if (Child->FAnchors & akRight) {
                if (Child->FAnchors & akLeft)
                    NewW = Width - Child->FRightMargin - L;
                else
                    NewL = Width - Child->FRightMargin - W;
            }
            if (Child->FAnchors & akBottom) {
                if (Child->FAnchors & akTop)
                    NewH = Height - Child->FBottomMargin - T;
                else
                    NewT = Height - Child->FBottomMargin - H;
            }
        }
        // Unchanged children are left alone, which spares them needless window messages.
        if (NewL != L || NewT != T || NewW != W || NewH != H) {
            Child->FAligning = true;
            Child->SetBounds(NewL, NewT, NewW, NewH);
            Child->FAligning = false;
        }
    }
}

// Reads the control's own style bit, so a shown control on a hidden parent still counts as
// visible; IsWindowVisible would say no.
bool TControl::Visible() const {
    return FHandle && (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool Value) {
    if (FHandle && Value != Visible())
        ShowWindow(FHandle, Value ? SW_SHOW : SW_HIDE);
}

bool TControl::Enabled() const {
    return FHandle && IsWindowEnabled(FHandle);
}

void TControl::SetEnabled(bool Value) {
    if (FHandle)
        EnableWindow(FHandle, Value ? TRUE : FALSE);
}

std::string TControl::Text() const {
    if (!FHandle)
        return {};
    const int Length = GetWindowTextLengthW(FHandle);
    // Room for the closing null, which Copied does not count: "abc" takes a buffer of 4 and is cut
    // back to 3.
    std::wstring Result(static_cast<size_t>(Length) + 1, L'\0');
    const int Copied = GetWindowTextW(FHandle, &Result[0], Length + 1);
    Result.resize(static_cast<size_t>(std::max(Copied, 0)));
    return Utf8(Result);
}

void TControl::SetText(const std::string& Value) {
    if (FHandle)
        SetWindowTextW(FHandle, Wide(Value).c_str());
}

void TControl::SetColor(TColor Value) {
    FColor = Value;
    FBrush.Reset(CreateSolidBrush(ColorToRGB(Value)));
    Invalidate();
}

int TControl::TabOrder() const {
    if (!FParent)
        return -1;
    const auto& Siblings = FParent->FControls;
    return static_cast<int>(std::find(Siblings.begin(), Siblings.end(), this) - Siblings.begin());
}

void TControl::SetTabOrder(int Value) {
    if (!FParent)
        return;
    auto& Siblings = FParent->FControls;
    // Taken out before clamping, so the limit is the number of the others. In A, B, C, moving A to
    // 5 clamps to 2 and gives B, C, A.
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    Value = std::clamp(Value, 0, static_cast<int>(Siblings.size()));
    Siblings.insert(Siblings.begin() + Value, this);
    FParent->ApplyTabOrder();
}

// Keyboard navigation follows the windows' z-order, so it is kept in tab order.
void TControl::ApplyTabOrder() {
    // The first child goes to the top and each next one right behind the one before. Children
    // without a window are skipped and do not break the chain.
    HWND After = HWND_TOP;
    for (TControl* Child : FControls) {
        if (!Child->FHandle)
            continue;
        SetWindowPos(Child->FHandle, After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        After = Child->FHandle;
    }
}

bool TControl::TabStop() const {
    return FHandle && (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_TABSTOP) != 0;
}

void TControl::SetTabStop(bool Value) {
    if (!FHandle)
        return;
    LONG_PTR Style = GetWindowLongPtrW(FHandle, GWL_STYLE);
    // Changes the one bit and keeps the rest of the style.
    Style = Value ? (Style | WS_TABSTOP) : (Style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(FHandle, GWL_STYLE, Style);
}

void TControl::SetFocus() {
    if (FHandle)
        ::SetFocus(FHandle);
}

void TControl::Invalidate() {
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TControl::Update() {
    if (FHandle)
        UpdateWindow(FHandle);
}

void TControl::Repaint() {
    if (FHandle)
        RedrawWindow(FHandle, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TControl::PaintTo(HDC DC, int X, int Y) {
    if (!FHandle)
        return;
    {
        // The origin and clipping set here end with this block, so the children below start from
        // the caller's origin again.
        SavedDC Saved(DC);
        OffsetViewportOrgEx(DC, X, Y, nullptr);
        IntersectClipRect(DC, 0, 0, ClientWidth(), ClientHeight());
        if (PaintsItself()) {
            Paint(DC);
        } else {
            // A system class draws itself in its own procedure, so it is asked by message to erase
            // and then draw into DC.
            SendMessageW(FHandle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
            SendMessageW(FHandle, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC),
                         PRF_CLIENT | PRF_ERASEBKGND);
        }
    }
    // Children from the bottom of the z-order up, each with its frame.
    for (auto Child = FControls.rbegin(); Child != FControls.rend(); ++Child) {
        TControl* Item = *Child;
        if (!Item->Visible())
            continue;
        RECT Bounds = BoundsOf(Item->FHandle, FHandle);
        POINT ClientOrigin{0, 0};
        ClientToScreen(Item->FHandle, &ClientOrigin);
        RECT Window{};
        GetWindowRect(Item->FHandle, &Window);
        // The distance from the window's corner to its client area is the frame's thickness, 0 for
        // a control without a border.
        int FrameX = ClientOrigin.x - Window.left;
        int FrameY = ClientOrigin.y - Window.top;
        // The calls above draw client areas only, so the frame is drawn here, in this control's
        // coordinates.
        if (FrameX > 0 || FrameY > 0) {
            SavedDC Saved(DC);
            OffsetViewportOrgEx(DC, X, Y, nullptr);
            DrawEdge(DC, &Bounds, EDGE_SUNKEN, BF_RECT);
        }
        // X and Y name the child's client corner: with X = 5, a child at 10 with a frame of 2 is
        // painted at 5 + 10 + 2 = 17.
        Item->PaintTo(DC, X + Bounds.left + FrameX, Y + Bounds.top + FrameY);
    }
}

void TControl::Paint(HDC DC) {
    RECT Client{};
    GetClientRect(FHandle, &Client);
    FillRect(DC, &Client, Brush());
}

// Null makes the parent's WndProc fall back to the default colours.
HBRUSH TControl::CtlColor(HDC) {
    return nullptr;
}

// False sends the notification on to the parent's default handling.
bool TControl::Command(WORD) {
    return false;
}

void TControl::ApplyFont(HFONT Font) {
    if (FHandle)
        SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
}
