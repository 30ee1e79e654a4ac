#pragma once
// The application object: title and icon, the hidden top-level application
// window (class "TApplication"), the main form, the message loop with its
// one idle event, and the standard error box.
//
// Idle: when the message queue is empty after a message that matters, the
// OnIdle handler runs, then each idle handler that has joined; any of them
// sets Done to false to be called again at once, else the loop blocks until
// the next message. Mouse moves, paints and the caret-blink timer do not
// matter, so they never make idle work run again.

#include "forms/Form.h"
#include "forms/HintInfo.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TIdleEvent = std::function<void(TComponent* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TComponent* Sender, const std::exception& Error)>;

// Work a service does when the message loop goes idle. A service keeps its
// own state and joins the application's idle handlers for as long as it has
// work (TApplication::AddIdleHandler), so several never compete for the one
// OnIdle event.
class TIdleHandler {
  public:
    TIdleHandler() = default;
    TIdleHandler(const TIdleHandler&) = delete;
    TIdleHandler& operator=(const TIdleHandler&) = delete;
    virtual ~TIdleHandler() = default;
    // Done as for OnIdle: set it to false to be called again at once.
    virtual void OnIdle(bool& Done) = 0;
};

// A key-down that the message loop hands to the application window before
// the form sees it (a hook on that window may act on it).
constexpr UINT CM_APPKEYDOWN = 0xB016;

// A message of the application window on its way along the chain of services.
struct TChainMessage {
    HWND Window = nullptr;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0; // the answer of the service that handled it
};

// A service on the application window: returns true when it handled the
// message (its answer in Result), which then goes no further.
using TWindowService = bool (*)(TChainMessage& Message);

class TApplication {
  public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates the application window; the first use of Application() does.
    void Initialize();
    HWND Handle() const { return FHandle.Get(); }

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    HICON Icon() const { return FIcon.Get(); }
    // Takes a copy of Icon.
    void SetIcon(HICON Icon);
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& Value) { FHelpFile = Value; }
    bool UpdateFormatSettings() const { return FUpdateFormatSettings; }
    void SetUpdateFormatSettings(bool Value) { FUpdateFormatSettings = Value; }
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }

    // The first form made with CreateForm; closing it ends the application.
    TForm* MainForm() const { return FMainForm; }
    // Makes a form that the application owns, runs its creation handler and
    // makes it the main form if there is none yet.
    template <class T, class... Args> T& CreateForm(Args&&... Arguments) {
        auto Form = std::make_unique<T>(nullptr, std::forward<Args>(Arguments)...);
        T& Result = *Form;
        FForms.push_back(std::move(Form));
        if (!FMainForm)
            FMainForm = &Result;
        Result.DoCreate();
        return Result;
    }

    // Shows the main form and runs the message loop until Terminated.
    void Run();
    // Handles one message, or runs the idle event and waits for a message.
    void HandleMessage();
    // Handles every message pending, without idle processing.
    void ProcessMessages();
    // Asks the message loops to end: Terminated is true at once, and each
    // loop ends at its next turn. No quit message is posted, so a message
    // box shown after the request still waits for the user.
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // What the program's process ends with; 0 unless set.
    int ExitCode() const { return FExitCode; }
    void SetExitCode(int Value) { FExitCode = Value; }

    const TIdleEvent& OnIdle() const { return FOnIdle; }
    void SetOnIdle(TIdleEvent Handler) { FOnIdle = std::move(Handler); }
    // The idle handlers, called after OnIdle in the order they joined. A
    // handler joins at most once (false when it already has) and may leave
    // at any time, also from inside its own call or another's: one that has
    // left is not called again, not even in the idle moment under way. One
    // that joins while the idle handlers are being called is first called
    // at the next idle moment. The caller owns the handler and removes it
    // before it goes.
    bool AddIdleHandler(TIdleHandler* Handler);
    void RemoveIdleHandler(TIdleHandler* Handler);
    bool HasIdleHandler(const TIdleHandler* Handler) const;
    // Replaces the error box for errors that reach the loop (null: the box).
    const TExceptionEvent& OnException() const { return FOnException; }
    void SetOnException(TExceptionEvent Handler) { FOnException = std::move(Handler); }
    // Runs before a tooltip shows: may change its text, width and time-out.
    const TShowHintEvent& OnShowHint() const { return FOnShowHint; }
    void SetOnShowHint(TShowHintEvent Handler) { FOnShowHint = std::move(Handler); }

    // An error that reached the message loop: OnException, else the box.
    void HandleException(const std::exception& Error) noexcept;
    // The same for the exception being handled in a catch block.
    void HandleCurrentException() noexcept;
    // The standard error box: the message (with a final full stop) under the
    // title, with the stop icon.
    void ShowException(const std::exception& Error);
    // A message box over the program's active window.
    int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);

    // The next empty queue runs the idle event; nested loops start so.
    void ArmIdle() { FIdleArmed = true; }

    // The chain of services on the application window, in place of
    // replacing its procedure: each message goes to the service that joined
    // last first, then to the one before, and to the window's own procedure
    // last, unless a service handles it. Services join and leave in any
    // order; a service joins at most once (false when it already has).
    bool JoinChain(TWindowService Service);
    void LeaveChain(TWindowService Service);
    bool InChain(TWindowService Service) const;
    // Passes a message on from Service: to the services that joined before
    // it and then to the window's own procedure. From a service that is not
    // in the chain, the whole chain gets it.
    LRESULT PassOn(TWindowService Service, TChainMessage& Message);
    // What the window does with a message that Service sees first: the
    // service as a window procedure.
    LRESULT ServeFirst(TWindowService Service, HWND Window, UINT Message, WPARAM WParam,
                       LPARAM LParam);

  private:
    bool ProcessMessage();
    void Idle();
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT OwnWindowProc(const TChainMessage& Message);

    UniqueWindow FHandle;
    std::string FTitle;
    UniqueIcon FIcon;
    std::string FHelpFile;
    bool FUpdateFormatSettings = true;
    int FHintHidePause = 2500;
    std::vector<std::unique_ptr<TForm>> FForms;
    TForm* FMainForm = nullptr;
    int FExitCode = 0;
    bool FTerminated = false;
    bool FIdleArmed = true;
    TIdleEvent FOnIdle;
    std::vector<TIdleHandler*> FIdleHandlers; // in the order they joined
    TExceptionEvent FOnException;
    TShowHintEvent FOnShowHint;
    std::vector<TWindowService> FChain; // in the order they joined
};

TApplication& Application();
