#pragma once
// Components (named, owned by another component) and windowed controls.
// Every control is a window of a class registered here; all of them share
// one window procedure, which finds the control object (passed at
// WM_NCCREATE) and never lets an exception out: an error raised while
// handling a message goes to the application's error box.

#include "forms/Graphics.h"
#include "forms/Handles.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TComponent;
class TControl;
class TForm;

// An event with the component that raised it (null when there is none).
using TNotifyEvent = std::function<void(TComponent* Sender)>;

class TComponent {
  public:
    explicit TComponent(TComponent* Owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The component this one belongs to; it frees it only if made with Own.
    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Name) { FName = Name; }

    // Creates a component owned and freed by this one:
    // Own<TButton>(Parent) runs TButton(this, Parent).
    template <class T, class... Args> T* Own(Args&&... Arguments) {
        auto Item = std::make_unique<T>(this, std::forward<Args>(Arguments)...);
        T* Result = Item.get();
        FComponents.push_back(std::move(Item));
        return Result;
    }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Component(int Index) const { return FComponents.at(Index).get(); }
    // The owned component of that name (case-insensitive), or null.
    TComponent* FindComponent(const std::string& Name) const;
    // A form answers with itself, every other component with null: the base
    // classes find their form so, without knowing the form's class.
    virtual TForm* AsForm() const { return nullptr; }

  protected:
    // Frees the owned components, newest first.
    void DestroyComponents();

  private:
    TComponent* FOwner;
    std::string FName;
    std::vector<std::unique_ptr<TComponent>> FComponents;
};

enum TAlign { alNone, alClient };

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

// What a control's window is made of.
struct TCreateParams {
    std::string ClassName;           // our class, registered on first use
    const char* BaseClass = nullptr; // a system class this one is a superclass of
    UINT ClassStyle = CS_DBLCLKS;
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND Parent = nullptr; // the owner window for top-level windows
};

// Registers one of our window classes, once; BaseClass (for example "EDIT")
// makes it a superclass of that system class. Returns false on failure.
bool RegisterControlClass(const std::string& ClassName, const char* BaseClass = nullptr,
                          UINT ClassStyle = CS_DBLCLKS);

// The control object behind one of our windows, or null for any other window.
TControl* FindControl(HWND Window);

class TControl : public TComponent {
  public:
    // Parent null makes a top-level window (a form).
    TControl(TComponent* Owner, TControl* Parent);
    ~TControl() override;

    HWND Handle() const { return FHandle; }
    TControl* Parent() const { return FParent; }
    // The form this control belongs to (itself for a form), or null.
    TForm* OwnerForm() const;

    // Child controls in tab order.
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(Index); }

    // Children: in the parent's client area; top-level windows: on the screen.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
    void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
    void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
    void SetBounds(int Left, int Top, int Width, int Height);
    // Bounds in design pixels, scaled to the screen as the owner form is.
    void SetDesignBounds(int Left, int Top, int Width, int Height);
    int ClientWidth() const;
    int ClientHeight() const;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);

    bool Visible() const;
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool Value);

    // The window text (a caption, or a text box's contents).
    std::string Text() const;
    void SetText(const std::string& Value);

    TColor Color() const { return FColor; }
    virtual void SetColor(TColor Value);
    // A brush of Color, owned by the control.
    HBRUSH Brush() const { return FBrush.Get(); }

    int TabOrder() const;
    void SetTabOrder(int Value);
    bool TabStop() const;
    void SetTabStop(bool Value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    // The dialog item identifier of a child control.
    int ControlId() const { return FControlId; }

    bool Focused() const { return FHandle && GetFocus() == FHandle; }
    virtual void SetFocus();
    void Invalidate();
    void Update();
    // Invalidates the control and its children and paints them at once.
    void Repaint();
    // Paints the control with its children, as on the screen, into DC with
    // the control's top-left corner at X, Y.
    void PaintTo(HDC DC, int X, int Y);
    // Sends the font to the window (WM_SETFONT).
    void ApplyFont(HFONT Font);

    // The form asks its controls which one Enter or Esc presses: a push
    // button answers for itself, other controls are never pressed so.
    virtual bool IsPushButton() const { return false; }
    virtual bool PressedByEnter() const { return false; }
    virtual bool PressedByEsc() const { return false; }
    virtual void Press() {}

  protected:
    // Makes the window; each concrete control's constructor calls it once.
    void CreateHandle(TCreateParams Params);
    // Every message of the window; pass the rest to DefaultHandler.
    virtual LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam);
    // The class's own procedure: the system class's for superclasses.
    LRESULT DefaultHandler(UINT Message, WPARAM WParam, LPARAM LParam);
    // The one paint path of self-painted controls (see PaintsItself): used
    // by WM_PAINT, WM_PRINTCLIENT and PaintTo. The default fills with Color.
    virtual void Paint(HDC DC);
    // True for controls that paint their whole client area in Paint.
    virtual bool PaintsItself() const { return false; }
    // After the client size changed: aligns and anchors the children.
    virtual void Resize();
    // A child's WM_CTLCOLOR*, passed to the child: null for the default.
    virtual HBRUSH CtlColor(HDC DC);
    // A child's WM_COMMAND notification, passed to the child; true if taken.
    virtual bool Command(WORD NotifyCode);
    void AlignControls();
    // What a form gives the controls on it, asked of the form OwnerForm
    // finds: its font (null: none) and a design length scaled to the screen.
    virtual HFONT FontForControls() const { return nullptr; }
    virtual int ScaleForControls(int DesignValue) const { return DesignValue; }

  private:
    // The control that OwnerForm returns as the form.
    const TControl* FormControl() const;

    friend bool RegisterControlClass(const std::string&, const char*, UINT);
    friend TControl* FindControl(HWND Window);
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    void RememberAnchors();
    void ApplyTabOrder();

    HWND FHandle = nullptr;
    WNDPROC FBaseProc = nullptr;
    TControl* FParent;
    std::vector<TControl*> FControls;
    int FNextChildId = 100;
    int FControlId = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors = akLeft | akTop;
    int FRightMargin = 0;
    int FBottomMargin = 0;
    bool FAligning = false;
    TColor FColor = clBtnFace;
    UniqueBrush FBrush;
    int FHelpContext = 0;
};
