/*
 * Starts programs for tests, finds and reads windows, and works them with posted messages or
 * simulated keys. Searches for top-level windows end in TopWindows, which applies a WindowFilter,
 * and a window's children are read through Controls. WaitFor polls a condition and by default
 * dispatches the calling thread's messages meanwhile, so that thread's own windows keep working.
 * DialogAnswerer and DialogDriver act from a thread of their own, because the thread that shows a
 * modal dialog is busy until it closes; their results count once that thread has been joined.
 */
#include "support/WinDriver.h"

#include "base/WideText.h"
#include "forms/Control.h"
#include "forms/Handles.h"
#include "launch/ProgramLauncher.h"

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace WinDriver {

// The source is left with id 0, so it no longer names the process that this object has taken over.
Process::Process(Process&& Other) noexcept
    : FProcess(std::move(Other.FProcess)), FId(std::exchange(Other.FId, 0)) {}

Process& Process::operator=(Process&& Other) noexcept {
    if (this != &Other) {
        // The process held so far is ended before its handle is replaced, or it would run on with
        // no object to end it. The test for self-assignment keeps an object from ending its own
        // process here.
        Terminate();
        FProcess = std::move(Other.FProcess);
        FId = std::exchange(Other.FId, 0);
    }
    return *this;
}

// A program lives no longer than its Process object, so a test that leaves early does not leave it
// running. Keep the object for as long as the program is needed.
Process::~Process() {
    Terminate();
}

namespace {

// Wine's CreateProcess fails now and then with ERROR_INTERNAL_ERROR (1359);
// the program is then started again, as Tovrin's launcher does. Any other
// error, or failing every time, ends the test.
template <class Call>
PROCESS_INFORMATION StartedBy(const Call& CreateProcessCall, const std::string& Program) {
    PROCESS_INFORMATION Info{};
    // The lambda turns the call's yes or no into an error code for the retrying function;
    // GetLastError is read straight after the failed call, before another call can replace it.
    const unsigned long Error = StartTryingAgainAfterInternalError([&]() -> unsigned long {
        return CreateProcessCall(Info) ? ERROR_SUCCESS : GetLastError();
    });
    if (Error != ERROR_SUCCESS)
        throw std::runtime_error("cannot start " + Program + ": error " + std::to_string(Error));
    return Info;
}

} // namespace

// Takes over both handles in Info, so the caller must not close them. The process handle goes to
// the result, the thread handle to a local, as nothing here uses it later.
Process Process::Adopted(const PROCESS_INFORMATION& Info) {
    const ThreadHandle Thread(Info.hThread);
    Process Result;
    Result.FProcess.Reset(Info.hProcess);
    Result.FId = Info.dwProcessId;
    return Result;
}

Process Process::Start(const std::string& Program, const std::string& Arguments) {
    // Only the program's path is quoted here. Arguments is added as it stands, so a caller passes
    // each argument with a blank in it through Quote first.
    std::string CommandLine = Quote(Program);
    if (!Arguments.empty())
        CommandLine += " " + Arguments;
    const PROCESS_INFORMATION Info = StartedBy(
        [&](PROCESS_INFORMATION& Started) {
            STARTUPINFOA Startup{};
            Startup.cb = sizeof(Startup);
            return CreateProcessA(Program.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &Startup, &Started);
        },
        Program);
    return Adopted(Info);
}

// The same as Start, but through CreateProcessW, so that characters outside the ANSI code page
// reach the program.
Process Process::StartUtf8(const std::string& Program, const std::string& Arguments) {
    const std::wstring Image = Wide(Program);
    std::wstring CommandLine = Wide(Quote(Program) + (Arguments.empty() ? "" : " " + Arguments));
    const PROCESS_INFORMATION Info = StartedBy(
        [&](PROCESS_INFORMATION& Started) {
            STARTUPINFOW Startup{};
            Startup.cb = sizeof(Startup);
            return CreateProcessW(Image.c_str(), &CommandLine[0], nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &Startup, &Started);
        },
        Program);
    return Adopted(Info);
}

// A wait of 0 ms only asks for the state: a process handle is signalled once the process has
// ended, so a time-out means it still runs. Without a process the answer is false.
bool Process::Running() const {
    return FProcess && WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT;
}

// Returns false on a time-out as well as without a process, and ExitCode then keeps the caller's
// value.
bool Process::WaitForExit(DWORD TimeoutMs, DWORD& ExitCode) {
    if (!FProcess || WaitForSingleObject(FProcess.Get(), TimeoutMs) != WAIT_OBJECT_0)
        return false;
    return GetExitCodeProcess(FProcess.Get(), &ExitCode) != 0;
}

void Process::Terminate() {
    if (Running()) {
        TerminateProcess(FProcess.Get(), 1);
        // TerminateProcess only starts the ending. The wait gives the process up to 5 seconds to
        // be gone before the caller goes on, for instance to delete files it had open. The handle
        // is kept, so WaitForExit can still read the exit code, 1.
        WaitForSingleObject(FProcess.Get(), 5000);
    }
}

std::string ProgramFolder() {
    char Path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    std::string Folder = Path;
    // The separator stays at the end, so a file name can be added directly.
    return Folder.substr(0, Folder.find_last_of("\\/") + 1);
}

std::string BesideProgram(const std::string& Name) {
    return ProgramFolder() + Name;
}

// Quotes one argument so that the usual Windows command line parsing gives it back unchanged. Text
// without blanks, tabs or quotes stays as it is, even with backslashes in it; an empty argument
// becomes a pair of quotes, or it would vanish from the line.
std::string Quote(const std::string& Argument) {
    if (!Argument.empty() && Argument.find_first_of(" \t\"") == std::string::npos)
        return Argument;
    std::string Result = "\"";
    size_t Backslashes = 0;
    for (char C : Argument) {
        if (C == '\\') {
            ++Backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote. There a run of N becomes 2N + 1, the
        // last one escaping the quote: one backslash and a quote become three backslashes and a
        // quote. In front of any other character the run is copied as it is.
        Result.append(C == '"' ? Backslashes * 2 + 1 : Backslashes, '\\');
        Backslashes = 0;
        Result += C;
    }
    Result.append(Backslashes * 2, '\\');
    return Result + "\"";
}

namespace {
void DispatchOwnMessages() {
    MSG Message;
    while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Message);
        DispatchMessageA(&Message);
    }
}
} // namespace

// The condition is asked before the clock, so one that already holds succeeds even with a
// TimeoutMs of 0. It runs on the calling thread, between rounds of message handling. A Pump that
// is given replaces the default dispatching.
bool WaitFor(const std::function<bool()>& Condition, DWORD TimeoutMs, DWORD PollMs,
             const std::function<void()>& Pump) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        if (Condition())
            return true;
        // Asked once more, as the condition may have come true since the test above.
        if (std::chrono::steady_clock::now() >= Deadline)
            return Condition();
        // Sleeps for at most PollMs but wakes early for messages, including those other threads
        // send to this thread's windows; a plain Sleep would keep such senders waiting.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, PollMs, QS_ALLINPUT);
        if (Pump)
            Pump();
        else
            DispatchOwnMessages();
    }
}

std::string ClassOf(HWND Window) {
    char Name[256] = {};
    GetClassNameA(Window, Name, sizeof(Name));
    return Name;
}

// Asks by message, because GetWindowText does not read the text of a control in another process.
// Each of the two messages gives up after 5 seconds, or sooner when the window's thread hangs, and
// the result is then empty.
std::string TextOf(HWND Window) {
    DWORD_PTR Length = 0;
    if (!SendMessageTimeoutA(Window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &Length))
        return {};
    // WM_GETTEXT counts the closing zero in the buffer's size but not in its answer: for "Hello"
    // the length is 5, the buffer 6 and Copied 5 again. The text is then cut to what really came,
    // since it may have changed between the messages.
    std::string Text(Length + 1, '\0');
    DWORD_PTR Copied = 0;
    SendMessageTimeoutA(Window, WM_GETTEXT, Text.size(), reinterpret_cast<LPARAM>(Text.data()),
                        SMTO_ABORTIFHUNG, 5000, &Copied);
    Text.resize(Copied);
    return Text;
}

std::string CaptionOf(HWND Window) {
    // The system keeps each window's caption: read for a window of another
    // process, it is copied from there, and the window's thread is not asked
    // (it may be busy or asleep).
    if (ProcessOf(Window) != GetCurrentProcessId()) {
        // A longer caption is cut to 511 characters; a failed call leaves the empty text.
        char Text[512] = {};
        GetWindowTextA(Window, Text, sizeof Text);
        return Text;
    }
    // For a window of our own process GetWindowTextA would send a message and wait without a
    // limit, while TextOf gives up in time.
    return TextOf(Window);
}

void SetTextOf(HWND Window, const std::string& Text) {
    DWORD_PTR Result = 0;
    SendMessageTimeoutA(Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &Result);
}

DWORD ProcessOf(HWND Window) {
    DWORD Id = 0;
    GetWindowThreadProcessId(Window, &Id);
    return Id;
}

namespace {
// EnumWindows hands its callback a single value, so the filter and the list of finds travel
// together. Filter is only borrowed and must outlive the enumeration.
struct TopSearch {
    const WindowFilter* Filter;
    std::vector<HWND> Found;
};

// Returns TRUE for windows that do not match too, since FALSE would end the enumeration. An empty
// text or a process id of 0 in the filter matches everything. Class names are compared exactly,
// captions without regard to case. The caption comes last because reading it may mean sending
// messages.
BOOL CALLBACK CollectTop(HWND Window, LPARAM Data) {
    auto* Search = reinterpret_cast<TopSearch*>(Data);
    const WindowFilter& Filter = *Search->Filter;
    if (Filter.VisibleOnly && !IsWindowVisible(Window))
        return TRUE;
    if (Filter.ProcessId && ProcessOf(Window) != Filter.ProcessId)
        return TRUE;
    if (!Filter.ClassName.empty() && ClassOf(Window) != Filter.ClassName)
        return TRUE;
    if (!Filter.Caption.empty() &&
        lstrcmpiA(CaptionOf(Window).c_str(), Filter.Caption.c_str()) != 0)
        return TRUE;
    Search->Found.push_back(Window);
    return TRUE;
}
} // namespace

std::vector<HWND> TopWindows(const WindowFilter& Filter) {
    TopSearch Search{&Filter, {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&Search));
    return Search.Found;
}

// With several matches the first one enumerated wins; callers that need a certain window must
// narrow the filter.
HWND FindTopWindow(const WindowFilter& Filter) {
    auto Found = TopWindows(Filter);
    return Found.empty() ? nullptr : Found.front();
}

HWND WaitForWindow(const WindowFilter& Filter, DWORD TimeoutMs) {
    HWND Found = nullptr;
    // The condition itself stores the window, so the one returned is the one that ended the wait,
    // and after a time-out it is null.
    WaitFor([&] { return (Found = FindTopWindow(Filter)) != nullptr; }, TimeoutMs);
    return Found;
}

HWND FindWindowByCaption(const std::string& Caption, DWORD ProcessId) {
    WindowFilter Filter;
    Filter.Caption = Caption;
    Filter.ProcessId = ProcessId;
    return FindTopWindow(Filter);
}

HWND WaitForWindowByCaption(const std::string& Caption, DWORD TimeoutMs, DWORD ProcessId) {
    WindowFilter Filter;
    Filter.Caption = Caption;
    Filter.ProcessId = ProcessId;
    return WaitForWindow(Filter, TimeoutMs);
}

std::vector<HWND> WindowsOfProcess(DWORD ProcessId) {
    WindowFilter Filter;
    Filter.ProcessId = ProcessId;
    // Hidden windows are wanted here as well.
    Filter.VisibleOnly = false;
    return TopWindows(Filter);
}

namespace {
// Reading the text sends messages to each control, so a program that does not answer can hold this
// up for seconds per control. Visible is false also for a control whose parent is hidden.
BOOL CALLBACK CollectChild(HWND Window, LPARAM Data) {
    auto* Found = reinterpret_cast<std::vector<ControlInfo>*>(Data);
    ControlInfo Info;
    Info.Window = Window;
    Info.Parent = GetParent(Window);
    Info.ClassName = ClassOf(Window);
    Info.Text = TextOf(Window);
    Info.Id = GetDlgCtrlID(Window);
    Info.Visible = IsWindowVisible(Window) != FALSE;
    Info.Enabled = IsWindowEnabled(Window) != FALSE;
    Found->push_back(std::move(Info));
    return TRUE;
}
} // namespace

// The enumeration goes down through all levels, so controls inside panels are listed too; Parent
// tells the levels apart.
std::vector<ControlInfo> Controls(HWND Window) {
    std::vector<ControlInfo> Found;
    EnumChildWindows(Window, CollectChild, reinterpret_cast<LPARAM>(&Found));
    return Found;
}

// The class is compared without regard to case, the text exactly, with any "&" in it. An empty
// Text takes the first control of the class.
HWND FindControl(HWND Window, const std::string& ClassName, const std::string& Text) {
    for (const ControlInfo& Info : Controls(Window))
        if (lstrcmpiA(Info.ClassName.c_str(), ClassName.c_str()) == 0 &&
            (Text.empty() || Info.Text == Text))
            return Info.Window;
    return nullptr;
}

// A window with a part still to be repainted has an update region, which GetUpdateRect reports;
// FALSE keeps the question from erasing the background. Hidden controls are passed over.
bool IsPainted(HWND Window) {
    if (GetUpdateRect(Window, nullptr, FALSE))
        return false;
    for (const ControlInfo& Info : Controls(Window))
        if (Info.Visible && GetUpdateRect(Info.Window, nullptr, FALSE))
            return false;
    return true;
}

// A process without visible windows counts as painted at once, so wait for its window first.
bool WaitForPainted(DWORD ProcessId, DWORD TimeoutMs) {
    return WaitFor(
        [ProcessId] {
            WindowFilter Filter;
            Filter.ProcessId = ProcessId;
            for (HWND Window : TopWindows(Filter))
                if (!IsPainted(Window))
                    return false;
            return true;
        },
        TimeoutMs);
}

namespace {
// GetFocus only knows the calling thread's windows; this asks the thread that owns Window, even in
// another process. If the call fails the fields stay null.
GUITHREADINFO ThreadInfoOf(HWND Window) {
    GUITHREADINFO Info{};
    Info.cbSize = sizeof(Info);
    GetGUIThreadInfo(GetWindowThreadProcessId(Window, nullptr), &Info);
    return Info;
}
} // namespace

// The focus belongs to the thread, so the answer may lie outside Window when its thread has
// several windows. DialogDriver therefore checks with IsChild.
HWND FocusOf(HWND Window) {
    return ThreadInfoOf(Window).hwndFocus;
}

HWND CaretOf(HWND Window) {
    return ThreadInfoOf(Window).hwndCaret;
}

// Posted, not sent: a click that opens a modal dialog would hold a sender until that dialog
// closes.
void PostClick(HWND Button) {
    PostMessageA(Button, BM_CLICK, 0, 0);
}

void PostClose(HWND Window) {
    PostMessageA(Window, WM_CLOSE, 0, 0);
}

namespace {
// The key enters the system's input as if typed and goes to the window that has the keyboard at
// that moment, so the target must be in front first. PostKeys addresses a window instead.
void SendKey(WORD VirtualKey, bool Up) {
    INPUT Input{};
    Input.type = INPUT_KEYBOARD;
    Input.ki.wVk = VirtualKey;
    Input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(VirtualKey, MAPVK_VK_TO_VSC));
    Input.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &Input, sizeof(Input));
}
} // namespace

void KeyDown(WORD VirtualKey) {
    SendKey(VirtualKey, false);
}

void KeyUp(WORD VirtualKey) {
    SendKey(VirtualKey, true);
}

void PressKey(WORD VirtualKey) {
    KeyDown(VirtualKey);
    KeyUp(VirtualKey);
}

// The modifier goes down first and up last, so that the key's press and release both fall while it
// is held.
void PressKeyWith(WORD Modifier, WORD VirtualKey) {
    KeyDown(Modifier);
    PressKey(VirtualKey);
    KeyUp(Modifier);
}

namespace {
// Our own controls are superclasses with class names of their own ("TButton",
// "TLabel"); what they answer to WM_GETDLGCODE tells what they are.
UINT DialogCodeOf(HWND Window) {
    // Stays 0 when the window gives no answer in time, and the control then counts as neither a
    // text nor a button, unless its class name says so.
    DWORD_PTR Code = 0;
    SendMessageTimeoutA(Window, WM_GETDLGCODE, 0, 0, SMTO_ABORTIFHUNG, 5000, &Code);
    return static_cast<UINT>(Code);
}

bool IsStaticText(const ControlInfo& Info) {
    return lstrcmpiA(Info.ClassName.c_str(), "Static") == 0 ||
           (DialogCodeOf(Info.Window) & DLGC_STATIC) != 0;
}

bool IsPushButton(const ControlInfo& Info) {
    return lstrcmpiA(Info.ClassName.c_str(), "Button") == 0 ||
           (DialogCodeOf(Info.Window) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// "&Yes" is found as "Yes" too.
std::string WithoutAccelMarks(const std::string& Text) {
    std::string Result;
    for (size_t I = 0; I < Text.size(); ++I) {
        // The mark is skipped and the character after it is kept, so "A && B" becomes "A & B". A
        // lone "&" at the very end stays.
        if (Text[I] == '&' && I + 1 < Text.size())
            ++I;
        Result += Text[I];
    }
    return Result;
}
} // namespace

// Create this before the call that opens the dialog. The thread looks in this process only,
// collects the dialog's texts, answers it and waits until it is gone, each wait taking up to
// TimeoutMs.
DialogAnswerer::DialogAnswerer(const std::string& Caption, const std::string& ButtonText,
                               const std::string& ClassName, DWORD TimeoutMs) {
    const DWORD Self = GetCurrentProcessId();
    FThread.Start([this, Caption, ButtonText, ClassName, TimeoutMs, Self] {
        WindowFilter Filter;
        Filter.Caption = Caption;
        Filter.ClassName = ClassName;
        Filter.ProcessId = Self;
        HWND Dialog = nullptr;
        // FStopped ends the wait early. Dialog is then null, as after a time-out, and FAnswered is
        // not set here.
        WaitFor([&] { return FStopped || (Dialog = FindTopWindow(Filter)) != nullptr; }, TimeoutMs);
        if (!Dialog)
            return;
        std::string Message;
        HWND Button = nullptr;
        for (const ControlInfo& Info : Controls(Dialog)) {
            if (IsStaticText(Info) && !Info.Text.empty())
                Message += (Message.empty() ? "" : "\r\n") + Info.Text;
            // The first button that fits is taken, with or without its accelerator mark. If none
            // fits, or ButtonText is empty, the dialog is sent a close message below.
            if (!Button && !ButtonText.empty() && IsPushButton(Info) &&
                (Info.Text == ButtonText || WithoutAccelMarks(Info.Text) == ButtonText))
                Button = Info.Window;
        }
        FMessage = Message;
        if (Button)
            PostClick(Button);
        else
            PostClose(Dialog);
        FAnswered = WaitFor([Dialog] { return !IsWindow(Dialog); }, TimeoutMs);
    });
}

bool DialogAnswerer::Wait() {
    // The join comes first, so that the thread has finished with its results before they are read.
    FThread.Join();
    return FAnswered;
}

// Compares the parent's id and the file name without its folder, in any case. Returns 0 when there
// is no such child.
DWORD ChildProcess(DWORD Parent, const std::string& ExeName) {
    // Empty, like a file's handle, when INVALID_HANDLE_VALUE.
    const FileHandle Snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!Snapshot)
        return 0;
    DWORD Found = 0;
    PROCESSENTRY32 Entry{};
    // Process32First fails unless the structure's size is set.
    Entry.dwSize = sizeof Entry;
    for (BOOL More = Process32First(Snapshot.Get(), &Entry); More && !Found;
         More = Process32Next(Snapshot.Get(), &Entry))
        if (Entry.th32ParentProcessID == Parent && lstrcmpiA(Entry.szExeFile, ExeName.c_str()) == 0)
            Found = Entry.th32ProcessID;
    return Found;
}

// Returns the full path in lower case, so compare it with lower-case text; empty when the process
// cannot be opened or asked.
std::string ProcessImage(DWORD ProcessId) {
    const ProcessHandle Process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId));
    char Path[MAX_PATH];
    // Goes in as the buffer's size and comes back as the path's length without the closing zero.
    DWORD Size = MAX_PATH;
    if (!Process || !QueryFullProcessImageNameA(Process.Get(), 0, Path, &Size))
        return {};
    std::string Image(Path, Size);
    CharLowerBuffA(Image.data(), static_cast<DWORD>(Image.size()));
    return Image;
}

// The console's window is looked for in a conhost.exe child when there is one, else in the process
// itself.
HWND ConsoleWindowOf(DWORD ProcessId) {
    WindowFilter Filter;
    Filter.ProcessId = ChildProcess(ProcessId, "conhost.exe");
    if (Filter.ProcessId == 0)
        Filter.ProcessId = ProcessId;
    return FindTopWindow(Filter);
}

void PostKeys(HWND Window, const std::string& Text) {
    for (char C : Text) {
        // The low byte is the virtual key; the high byte, the shift state, is dropped, so "a" and
        // "A" post the same key.
        const WORD Key = C == '\r' ? VK_RETURN : LOBYTE(VkKeyScanA(C));
        const LPARAM Scan = static_cast<LPARAM>(MapVirtualKeyA(Key, MAPVK_VK_TO_VSC)) << 16;
        // The low word is the repeat count, 1, and bits 16 to 23 hold the scan code. Bits 30 and
        // 31 mark a release: Enter, scan code 0x1C, goes down with 0x001C0001 and up with
        // 0xC01C0001.
        PostMessageA(Window, WM_KEYDOWN, Key, Scan | 1);
        PostMessageA(Window, WM_KEYUP, Key, Scan | 1 | (3u << 30));
    }
}

namespace {
RECT ClientBounds(HWND Control, HWND Dialog) {
    RECT Bounds{};
    GetWindowRect(Control, &Bounds);
    // The rectangle is converted as its two corner points, hence the 2, from the screen to the
    // dialog's client area.
    MapWindowPoints(HWND_DESKTOP, Dialog, reinterpret_cast<POINT*>(&Bounds), 2);
    return Bounds;
}
} // namespace

DialogView ViewOf(HWND Dialog) {
    DialogView View;
    View.Window = Dialog;
    View.Caption = TextOf(Dialog);
    GetWindowRect(Dialog, &View.Frame);
    GetClientRect(Dialog, &View.Client);
    // Frame and Client are both in screen coordinates, so they can be compared, while the bounds
    // of the message and the buttons are relative to the client area.
    MapWindowPoints(Dialog, HWND_DESKTOP, reinterpret_cast<POINT*>(&View.Client), 2);
    View.Focus = FocusOf(Dialog);
    for (const ControlInfo& Info : Controls(Dialog)) {
        if (!Info.Visible)
            continue;
        if (Info.ClassName == "TLabel") {
            View.Message = Info.Text;
            View.MessageBounds = ClientBounds(Info.Window, Dialog);
        } else if (IsPushButton(Info)) {
            ButtonView Button;
            Button.Window = Info.Window;
            Button.Caption = Info.Text;
            // The leading :: picks the forms' function over the FindControl of this namespace.
            // Name stays as it was when no control object is found.
            if (TControl* Control = ::FindControl(Info.Window))
                Button.Name = Control->Name();
            Button.Bounds = ClientBounds(Info.Window, Dialog);
            Button.TextWidth = TextWidthIn(Info.Window, Info.Text);
            // The button types are values in a shared field, not separate flags, so the whole
            // field is compared.
            Button.Default =
                (GetWindowLongPtrA(Info.Window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            View.Buttons.push_back(Button);
        }
    }
    // The enumeration need not follow the screen, so the buttons are put in order from left to
    // right. FocusedButton is an index into this order and is therefore set only afterwards.
    std::stable_sort(
        View.Buttons.begin(), View.Buttons.end(),
        [](const ButtonView& A, const ButtonView& B) { return A.Bounds.left < B.Bounds.left; });
    for (size_t I = 0; I < View.Buttons.size(); ++I)
        if (View.Buttons[I].Window == View.Focus)
            View.FocusedButton = static_cast<int>(I);
    return View;
}

// Create this before the call that shows the dialog: Drive runs on this object's thread while the
// caller is inside that call.
DialogDriver::DialogDriver(std::function<void(HWND Dialog)> Drive, DWORD TimeoutMs) {
    FThread.Start([this, Drive, TimeoutMs] {
        WindowFilter Filter;
        Filter.ClassName = "TMessageForm";
        Filter.ProcessId = GetCurrentProcessId();
        HWND Dialog = WaitForWindow(Filter, TimeoutMs);
        if (!Dialog)
            return;
        // Ready for the user: in front, with the focus inside.
        FSeen = WaitFor(
            [Dialog] {
                HWND Focus = FocusOf(Dialog);
                return GetForegroundWindow() == Dialog && Focus && IsChild(Dialog, Focus) &&
                       IsPainted(Dialog);
            },
            TimeoutMs);
        // A dialog that never got ready is not driven, as simulated keys could land in another
        // window.
        if (FSeen)
            Drive(Dialog);
        // Taken before the forced closing below, so FClosed tells whether the dialog went away by
        // itself or through Drive.
        FClosed = WaitFor([Dialog] { return !IsWindowVisible(Dialog); }, TimeoutMs);
        // Without this a dialog still open would keep the caller inside its modal call, and the
        // test would never end. The request is repeated, as a single one may be ignored.
        while (IsWindow(Dialog) && IsWindowVisible(Dialog)) {
            PostClose(Dialog);
            WaitFor([Dialog] { return !IsWindowVisible(Dialog); }, 1000);
        }
    });
}

// Call this after the dialog's call has returned; joining earlier on that thread would keep the
// dialog from being shown.
bool DialogDriver::Finish() {
    FThread.Join();
    return FSeen && FClosed;
}

void PressKeyIn(HWND Dialog, WORD Key) {
    WaitFor([Dialog] { return GetForegroundWindow() == Dialog; }, 5000);
    PressKey(Key);
}

// The caption must match exactly, accelerator mark included, unlike in DialogAnswerer. Without a
// match nothing is posted.
void ClickButton(HWND Dialog, const std::string& Caption) {
    for (const ControlInfo& Info : Controls(Dialog))
        if (Info.Text == Caption && IsPushButton(Info)) {
            PostClick(Info.Window);
            return;
        }
}

// Takes the route of the window's own close box, which sends this command before any WM_CLOSE.
void ClickCloseBox(HWND Dialog) {
    PostMessageA(Dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

DialogAction Key(WORD VirtualKey) {
    // The key is captured by value because the action runs later, after this function has
    // returned.
    return [VirtualKey](HWND Dialog) { PressKeyIn(Dialog, VirtualKey); };
}

DialogAction Click(const std::string& Caption) {
    return [Caption](HWND Dialog) { ClickButton(Dialog, Caption); };
}

// The caption is compared as the control holds it, with its "&".
bool WaitForFocusOn(HWND Dialog, const std::string& Caption) {
    return WaitFor(
        [&] {
            HWND Focus = FocusOf(Dialog);
            return Focus && TextOf(Focus) == Caption;
        },
        5000);
}

HWND ChildOfClass(HWND Dialog, const std::string& ClassName) {
    for (const ControlInfo& Info : Controls(Dialog))
        if (Info.ClassName == ClassName)
            return Info.Window;
    return nullptr;
}

std::string ClipboardText() {
    // Also the answer when the clipboard cannot be opened or holds no text, so that it differs
    // from an empty text.
    std::string Text = "<none>";
    if (!OpenClipboard(nullptr))
        return Text;
    if (HANDLE Data = GetClipboardData(CF_TEXT))
        if (auto* Chars = static_cast<const char*>(GlobalLock(Data))) {
            Text = Chars;
            // The clipboard owns the memory, so it is unlocked here but not freed, and Chars is
            // copied before that.
            GlobalUnlock(Data);
        }
    CloseClipboard();
    return Text;
}

// Measures with the control's own font, in pixels; -1 means that the control names no font.
int TextWidthIn(HWND Control, const std::string& Text) {
    WindowDC DC(nullptr);
    auto Font = reinterpret_cast<HFONT>(SendMessageA(Control, WM_GETFONT, 0, 0));
    if (!Font)
        return -1;
    // Declared after DC, so it is destroyed first, while the device context still exists.
    SelectScope Select(DC.Get(), Font);
    SIZE Size{};
    GetTextExtentPoint32A(DC.Get(), Text.c_str(), static_cast<int>(Text.size()), &Size);
    return Size.cx;
}

} // namespace WinDriver
