/*
 * Runs the program's message loop and the hidden application window behind it. Run shows the main
 * form and then repeats HandleMessage, which takes one message off the queue through
 * ProcessMessage or, when the queue is empty, lets Idle do its work and wait. Messages for the
 * application window go from WindowProc through PassOn along FChain, newest service first, and
 * reach OwnWindowProc when no service takes them. FIdleArmed joins the two halves of the loop:
 * ProcessMessage sets it and Idle uses it up. Exceptions caught on these paths go to
 * HandleCurrentException, so the loop survives a failing handler.
 */
#include "forms/Application.h"

#include "base/FileSystem.h"
#include "base/WideText.h"
#include "forms/Screen.h"
#include "text/FileNames.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr UINT WM_SYSTIMER = 0x0118; // the caret blink

// Messages after which the program is not busy: they must not make idle
// work run again.
bool IsIdleMessage(const MSG& Message) {
    // True arms the idle work in ProcessMessage: a key-down gives true, WM_PAINT false.
    switch (Message.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case WM_SYSTIMER:
        return false;
    default:
        return true;
    }
}

std::string ProgramName() {
    const std::string Path = RunningProgramPath();
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    return ChangeFileExt(Path.substr(Path.find_last_of("\\/") + 1), "");
}

} // namespace

TApplication& Application() {
    static TApplication Instance;
    return Instance;
}

TApplication::TApplication() : FTitle(ProgramName()) {
    // The screen object is made first so that it outlives the forms.
    Screen();
    // Runs in the body, when all members exist: messages sent during window creation already read
    // FChain.
    Initialize();
}

TApplication::~TApplication() {
    FMainForm = nullptr;
    while (!FForms.empty())
        FForms.pop_back();
    // Done here because FHandle is declared first and would otherwise be destroyed last, after
    // FChain, which PassOn reads for messages sent while the window goes.
    FHandle.Reset();
}

void TApplication::Initialize() {
    if (FHandle.Get())
        return;
    HINSTANCE Instance = GetModuleHandleA(nullptr);
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    // A second registration of the name would fail, so a class that is already there is used as it
    // stands.
    if (!GetClassInfoExW(Instance, L"TApplication", &Class)) {
        Class.lpfnWndProc = WindowProc;
        Class.hInstance = Instance;
        Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        Class.lpszClassName = L"TApplication";
        RegisterClassExW(&Class);
    }
    // Hidden for good: it carries the title and takes application messages.
    // The window keeps this object, which is still being made when the
    // first messages come: Application() cannot be asked for it then.
    FHandle.Reset(
        CreateWindowExW(0, L"TApplication", Wide(FTitle).c_str(),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, Instance, this));
}

LRESULT CALLBACK TApplication::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_NCCREATE) {
        auto* Create = reinterpret_cast<CREATESTRUCTW*>(LParam);
        SetWindowLongPtrW(Window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
    }
    // Still null for a message that comes before WM_NCCREATE, such as WM_GETMINMAXINFO; that one
    // gets the default handling too.
    auto* Self = reinterpret_cast<TApplication*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    // Another window of the class (made by a test) has no application.
    if (!Self)
        return DefWindowProcW(Window, Message, WParam, LParam);
    TChainMessage Chained{Window, Message, WParam, LParam};
    return Self->PassOn(nullptr, Chained);
}

LRESULT TApplication::OwnWindowProc(const TChainMessage& Message) {
    try {
        if (Message.Message == WM_CLOSE) {
            if (FMainForm)
                FMainForm->Close();
            // Answered here with or without a main form, as DefWindowProcW would destroy the
            // application window on WM_CLOSE.
            return 0;
        }
    } catch (...) {
        HandleCurrentException();
        return 0;
    }
    // The handle is taken from the message because FHandle is not set until CreateWindowExW has
    // returned.
    return DefWindowProcW(Message.Window, Message.Message, Message.WParam, Message.LParam);
}

bool TApplication::JoinChain(TWindowService Service) {
    if (!Service || InChain(Service))
        return false;
    FChain.push_back(Service);
    return true;
}

void TApplication::LeaveChain(TWindowService Service) {
    FChain.erase(std::remove(FChain.begin(), FChain.end(), Service), FChain.end());
}

bool TApplication::InChain(TWindowService Service) const {
    return std::find(FChain.begin(), FChain.end(), Service) != FChain.end();
}

LRESULT TApplication::ServeFirst(TWindowService Service, HWND Window, UINT Message, WPARAM WParam,
                                 LPARAM LParam) {
    // Service is called even when it has not joined. With A, B and C joined in that order,
    // ServeFirst for B asks B, then A, then the window's own procedure; C sees nothing.
    TChainMessage Chained{Window, Message, WParam, LParam};
    try {
        if (Service(Chained))
            return Chained.Result;
    } catch (...) {
        HandleCurrentException();
        return 0;
    }
    return PassOn(Service, Chained);
}

LRESULT TApplication::PassOn(TWindowService Service, TChainMessage& Message) {
    // A copy: a service may join or leave while it handles a message.
    const std::vector<TWindowService> Chain = FChain;
    // The reverse walk starts at the newest service. With A, B, C joined and Service B, the search
    // stops at B and the next step is A; a null or unjoined Service leaves the start at C.
    auto Below = Chain.rbegin();
    if (Service) {
        auto From = std::find(Chain.rbegin(), Chain.rend(), Service);
        if (From != Chain.rend())
            Below = std::next(From);
    }
    for (; Below != Chain.rend(); ++Below) {
        // One that left meanwhile no longer sees anything.
        if (!InChain(*Below))
            continue;
        try {
            if ((*Below)(Message))
                return Message.Result;
        } catch (...) {
            // No error may cross back into Windows.
            HandleCurrentException();
            return 0;
        }
    }
    return OwnWindowProc(Message);
}

void TApplication::SetTitle(const std::string& Value) {
    FTitle = Value;
    if (FHandle.Get())
        SetWindowTextW(FHandle.Get(), Wide(Value).c_str());
}

void TApplication::SetIcon(HICON Icon) {
    FIcon.Reset(Icon ? CopyIcon(Icon) : nullptr);
    if (FHandle.Get())
        SendMessageW(FHandle.Get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FIcon.Get()));
}

void TApplication::Run() {
    if (!FMainForm)
        return;
    try {
        FMainForm->Show();
    } catch (...) {
        // A main form that fails to show does not end the program: the loop below starts all the
        // same.
        HandleCurrentException();
    }
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleCurrentException();
        }
    }
}

void TApplication::HandleMessage() {
    if (!ProcessMessage())
        Idle();
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

bool TApplication::ProcessMessage() {
    MSG Message;
    if (!PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (Message.message == WM_QUIT) {
        // WM_QUIT counts as a handled message, so ProcessMessages goes on emptying the queue after
        // it.
        FTerminated = true;
        return true;
    }
    if (IsIdleMessage(Message))
        FIdleArmed = true;
    TControl* Target = FindControl(Message.hwnd);
    // A nonzero answer uses up the key before the dialog keys and before TranslateMessage, so no
    // character message follows. DefWindowProcW answers 0 to this message, so a key that no
    // service takes goes on to the form.
    if (Target && (Message.message == WM_KEYDOWN || Message.message == WM_SYSKEYDOWN) &&
        SendMessageW(Handle(), CM_APPKEYDOWN, Message.wParam, Message.lParam) != 0)
        return true;
    // Our forms get the dialog keys: Tab, Enter, Esc, arrows and mnemonics.
    if (Target) {
        // IsDialogMessageW needs the form's window, not the focused child's. When it returns true
        // it has already dispatched the message, which must not be dispatched again below.
        HWND Root = GetAncestor(Message.hwnd, GA_ROOT);
        if (dynamic_cast<TForm*>(FindControl(Root)) && IsDialogMessageW(Root, &Message))
            return true;
    }
    TranslateMessage(&Message);
    DispatchMessageW(&Message);
    return true;
}

void TApplication::Idle() {
    if (FIdleArmed) {
        // Cleared before the handlers run, so that a handler which calls ArmIdle or processes
        // messages can arm the next round.
        FIdleArmed = false;
        bool Done = true;
        if (FOnIdle) {
            // A copy: the handler may install another one while it runs.
            TIdleEvent Handler = FOnIdle;
            try {
                Handler(nullptr, Done);
            } catch (...) {
                HandleCurrentException();
            }
        }
        // Those that have joined by now, each only while it is still there:
        // a handler may leave, or make another leave, while it runs.
        const std::vector<TIdleHandler*> Handlers = FIdleHandlers;
        for (TIdleHandler* Handler : Handlers) {
            if (!HasIdleHandler(Handler))
                continue;
            try {
                Handler->OnIdle(Done);
            } catch (...) {
                HandleCurrentException();
            }
        }
        // Returns without waiting; the loop looks for messages before it comes back here, so
        // repeated idle work does not hold up input.
        if (!Done) {
            FIdleArmed = true;
            return;
        }
    }
    MSG Pending;
    // WaitMessage wakes only for input that is new since the queue was last examined. A message
    // left by a handler's own peek would not wake it, so the queue is checked first.
    if (!PeekMessageW(&Pending, nullptr, 0, 0, PM_NOREMOVE))
        WaitMessage();
}

bool TApplication::AddIdleHandler(TIdleHandler* Handler) {
    if (!Handler || HasIdleHandler(Handler))
        return false;
    FIdleHandlers.push_back(Handler);
    return true;
}

void TApplication::RemoveIdleHandler(TIdleHandler* Handler) {
    // Idle walks a copy of this list, so erasing during a handler's call does not disturb its
    // loop.
    FIdleHandlers.erase(std::remove(FIdleHandlers.begin(), FIdleHandlers.end(), Handler),
                        FIdleHandlers.end());
}

bool TApplication::HasIdleHandler(const TIdleHandler* Handler) const {
    return std::find(FIdleHandlers.begin(), FIdleHandlers.end(), Handler) != FIdleHandlers.end();
}

void TApplication::Terminate() {
    FTerminated = true;
    // Wakes a loop that waits for a message.
    if (FHandle.Get())
        PostMessageW(FHandle.Get(), WM_NULL, 0, 0);
}

void TApplication::HandleException(const std::exception& Error) noexcept {
    try {
        if (FOnException)
            FOnException(nullptr, Error);
        else
            ShowException(Error);
    } catch (...) {
        // Nothing may leave the error handling itself.
    }
}

void TApplication::HandleCurrentException() noexcept {
    try {
        // Rethrows the current exception to find its type. Call it only while one is being
        // handled: with none, a bare throw ends the program.
        throw;
    } catch (const std::exception& Error) {
        HandleException(Error);
    } catch (...) {
        HandleException(std::runtime_error("Unknown error"));
    }
}

void TApplication::ShowException(const std::exception& Error) {
    std::string Text = Error.what();
    // Compares character codes: letters and digits lie above the full stop (46), so "Disk full"
    // becomes "Disk full.", while "Done!" stays, as "!" is 33. The cast keeps bytes from 128 up
    // from counting as negative.
    if (!Text.empty() && static_cast<unsigned char>(Text.back()) > '.')
        Text += '.';
    MessageBox(Text, FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
    // Null when no window of this thread is active, for example while another program is in front;
    // the main form then owns the box.
    HWND Owner = GetActiveWindow();
    if (!Owner && FMainForm)
        Owner = FMainForm->Handle();
    return ::MessageBoxW(Owner, Wide(Text).c_str(), Wide(Caption).c_str(), Flags);
}
