#pragma once
// Drives Windows programs from a test, as a user would: starts processes,
// finds their windows by caption, reads and sets control texts, clicks,
// types and closes. Nothing here sleeps a fixed time: waits poll with short
// pauses until their condition holds or their time-out ends.

#include "base/KernelHandles.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace WinDriver {

// A started process, terminated on destruction if it still runs.
class Process {
  public:
    Process() = default;
    Process(Process&& Other) noexcept;
    Process& operator=(Process&& Other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // Starts Program with Arguments (a command-line tail, already quoted).
    // Throws std::runtime_error when the process cannot be started.
    static Process Start(const std::string& Program, const std::string& Arguments = {});
    // The same with Program and Arguments in UTF-8, started through the
    // system's Unicode call: names in any script.
    static Process StartUtf8(const std::string& Program, const std::string& Arguments = {});

    HANDLE Handle() const { return FProcess.Get(); }
    DWORD Id() const { return FId; }
    bool Running() const;
    // True with the exit code once the process has ended within Timeout.
    bool WaitForExit(DWORD TimeoutMs, DWORD& ExitCode);
    void Terminate();

  private:
    // Takes the process of a successful CreateProcess; its thread handle goes.
    static Process Adopted(const PROCESS_INFORMATION& Info);

    ProcessHandle FProcess;
    DWORD FId = 0;
};

// The folder of the running test program, with a final backslash.
std::string ProgramFolder();
// A file beside the running test program.
std::string BesideProgram(const std::string& Name);
// Quotes one argument for a command line.
std::string Quote(const std::string& Argument);

// Waits until Condition is true, polling every PollMs; between polls the
// calling thread's own messages are dispatched (or Pump is called).
bool WaitFor(const std::function<bool()>& Condition, DWORD TimeoutMs, DWORD PollMs = 10,
             const std::function<void()>& Pump = {});

struct WindowFilter {
    std::string Caption;   // exact, case-insensitive; empty: any
    std::string ClassName; // exact; empty: any
    DWORD ProcessId = 0;   // 0: any process
    bool VisibleOnly = true;
};

// Top-level windows that pass the filter, in z-order.
std::vector<HWND> TopWindows(const WindowFilter& Filter);
HWND FindTopWindow(const WindowFilter& Filter);
HWND WaitForWindow(const WindowFilter& Filter, DWORD TimeoutMs);
// A top-level window by caption, a dialog (class #32770) or one of ours.
HWND FindWindowByCaption(const std::string& Caption, DWORD ProcessId = 0);
HWND WaitForWindowByCaption(const std::string& Caption, DWORD TimeoutMs, DWORD ProcessId = 0);
// All top-level windows of a process, hidden ones included.
std::vector<HWND> WindowsOfProcess(DWORD ProcessId);

// A process that Parent started, by its file name; 0 when there is none.
DWORD ChildProcess(DWORD Parent, const std::string& ExeName);
// The full path of the file a running process was started from, in lower
// case; empty when it cannot be read.
std::string ProcessImage(DWORD ProcessId);
// The window of the console that a console program runs in: under Wine it
// belongs to conhost.exe, the program's child. Null when there is none.
HWND ConsoleWindowOf(DWORD ProcessId);

struct ControlInfo {
    HWND Window = nullptr;
    HWND Parent = nullptr;
    std::string ClassName;
    std::string Text;
    int Id = 0;
    bool Visible = false;
    bool Enabled = false;
};

// Every child control of Window (all levels), in z-order per level.
std::vector<ControlInfo> Controls(HWND Window);
// The first child of that class (and text, when given), or null.
HWND FindControl(HWND Window, const std::string& ClassName, const std::string& Text = {});

std::string ClassOf(HWND Window);
// The window text, read with WM_GETTEXT (works across processes).
std::string TextOf(HWND Window);
// A top-level window's caption; for a window of another process read
// without sending it a message.
std::string CaptionOf(HWND Window);
void SetTextOf(HWND Window, const std::string& Text);
DWORD ProcessOf(HWND Window);

// True when the window and all its child windows have nothing left to paint.
bool IsPainted(HWND Window);
// Waits until every window of the process is painted.
bool WaitForPainted(DWORD ProcessId, DWORD TimeoutMs);

// The window with the keyboard focus and the caret in Window's thread.
HWND FocusOf(HWND Window);
HWND CaretOf(HWND Window);

// Posts BM_CLICK: a sent one would block on a button that opens a modal window.
void PostClick(HWND Button);
void PostClose(HWND Window);
// Real keyboard input (SendInput), seen by the foreground window.
void KeyDown(WORD VirtualKey);
void KeyUp(WORD VirtualKey);
void PressKey(WORD VirtualKey);
// Presses Key while Modifier (VK_MENU, VK_SHIFT, VK_CONTROL) is held.
void PressKeyWith(WORD Modifier, WORD VirtualKey);
// Text typed into a window as it gets it from the keyboard ('\r' is Enter),
// posted, so it reaches a window of any process whatever has the focus.
void PostKeys(HWND Window, const std::string& Text);

// A helper thread that is joined before its owner's other members go: an
// owner declares it last.
class HelperThread {
  public:
    HelperThread() = default;
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;
    ~HelperThread() { Join(); }
    void Start(std::function<void()> Work) { FThread = std::thread(std::move(Work)); }
    void Join() {
        if (FThread.joinable())
            FThread.join();
    }

  private:
    std::thread FThread;
};

// Waits on another thread for a window of this process with the caption
// (and class, when given), reads its message text, then presses the button
// with ButtonText or, when that is empty, closes it.
class DialogAnswerer {
  public:
    DialogAnswerer(const std::string& Caption, const std::string& ButtonText,
                   const std::string& ClassName = "#32770", DWORD TimeoutMs = 20000);
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // Waits for the answer; true if the dialog was seen and answered.
    bool Wait();
    // Stops looking for the dialog, for a test that knows by now whether
    // it came (a modal dialog is answered before the call that showed it
    // returns).
    void StopLooking() { FStopped = true; }
    // The texts of the dialog's static controls, joined by line ends.
    const std::string& Message() const { return FMessage; }

  private:
    std::atomic<bool> FAnswered{false};
    std::atomic<bool> FStopped{false};
    std::string FMessage;
    HelperThread FThread;
};

// One push button of a dialog, as the user sees it.
struct ButtonView {
    HWND Window = nullptr;
    std::string Caption;
    std::string Name; // the component name
    RECT Bounds{};    // in the dialog's client area
    bool Default = false;
    int TextWidth = 0; // of the caption, in the button's font ("&" counted)
};

// What the user sees of an open dialog.
struct DialogView {
    HWND Window = nullptr;
    std::string Caption;
    RECT Frame{};  // on the screen
    RECT Client{}; // the client area, on the screen
    std::string Message;
    RECT MessageBounds{};            // the message label, in the client area
    std::vector<ButtonView> Buttons; // left to right
    int FocusedButton = -1;          // index in Buttons
    HWND Focus = nullptr;
};

DialogView ViewOf(HWND Dialog);

// Runs a message dialog on the test thread while a helper thread works it as
// a user would: Drive runs on the helper thread with the first visible
// message dialog of this process, once it is the foreground window and has the focus. A dialog
// that Drive leaves open is closed after a while, so a failing test ends.
class DialogDriver {
  public:
    explicit DialogDriver(std::function<void(HWND Dialog)> Drive, DWORD TimeoutMs = 15000);
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;
    // Waits for the helper: true when it saw the dialog and the dialog closed
    // without the fallback.
    bool Finish();

  private:
    bool FSeen = false;
    bool FClosed = false;
    HelperThread FThread;
};

// Actions on a dialog, run on the helper thread.
void PressKeyIn(HWND Dialog, WORD Key);
void ClickButton(HWND Dialog, const std::string& Caption);
void ClickCloseBox(HWND Dialog);
// The same as values, for tables of cases.
using DialogAction = std::function<void(HWND Dialog)>;
DialogAction Key(WORD VirtualKey);
DialogAction Click(const std::string& Caption);
inline const DialogAction kCloseBox = ClickCloseBox;
// Waits until the focus is on the button with that caption.
bool WaitForFocusOn(HWND Dialog, const std::string& Caption);
HWND ChildOfClass(HWND Dialog, const std::string& ClassName);
// The width of Text in the font of the control (it must still exist).
int TextWidthIn(HWND Control, const std::string& Text);

// The text of the clipboard (CF_TEXT), or "<none>".
std::string ClipboardText();

} // namespace WinDriver
