// Command-line access to the test driver, for scripts:
//   windrive wait CAPTION [TIMEOUT_MS]   exit 0 once a visible window has it
//                                        and its program's windows are painted
//   windrive wait-text CAPTION CLASS TEXT [TIMEOUT_MS]
//                                        exit 0 once that window's first control
//                                        of CLASS has a text ending in TEXT
//   windrive close CAPTION               post WM_CLOSE to it (a visible one
//                                        first); exit 1 if none
//   windrive activate CAPTION            make it the foreground window
//   windrive hold CAPTION                keep a hidden window with that caption
//                                        until it is closed
//   windrive keydown|keyup|key KEY       real keyboard input; KEY is ALT, SHIFT,
//                                        CTRL, ESC, ENTER, F4 or a number
#include "support/WinDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DWORD TimeoutArg(int Argc, char** Argv, int Index) {
    return Argc > Index ? static_cast<DWORD>(std::strtoul(Argv[Index], nullptr, 10)) : 20000;
}

WORD KeyCode(const std::string& Name) {
    const struct {
        const char* Name;
        WORD Key;
    } Keys[] = {{"ALT", VK_MENU},   {"SHIFT", VK_SHIFT},  {"CTRL", VK_CONTROL},
                {"ESC", VK_ESCAPE}, {"ENTER", VK_RETURN}, {"F4", VK_F4}};
    for (const auto& Item : Keys)
        if (Name == Item.Name)
            return Item.Key;
    return static_cast<WORD>(std::strtoul(Name.c_str(), nullptr, 0));
}

bool EndsWith(const std::string& Text, const std::string& End) {
    return Text.size() >= End.size() &&
           Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

LRESULT CALLBACK HoldProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(Window, Message, WParam, LParam);
}

int Hold(const std::string& Caption) {
    WNDCLASSA Class{};
    Class.lpfnWndProc = HoldProc;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.lpszClassName = "WindriveHold";
    RegisterClassA(&Class);
    if (!CreateWindowA("WindriveHold", Caption.c_str(), WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                       nullptr, Class.hInstance, nullptr))
        return 1;
    MSG Message;
    while (GetMessageA(&Message, nullptr, 0, 0) > 0)
        DispatchMessageA(&Message);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: windrive COMMAND ARGUMENT... (see WindriveTool.cpp)\n");
        return 2;
    }
    const std::string Command = argv[1];
    const std::string Argument = argv[2];
    using namespace WinDriver;
    if (Command == "wait") {
        HWND Window = WaitForWindowByCaption(Argument, TimeoutArg(argc, argv, 3));
        return Window && WaitForPainted(ProcessOf(Window), TimeoutArg(argc, argv, 3)) ? 0 : 1;
    }
    if (Command == "wait-text" && argc >= 5) {
        const DWORD Timeout = TimeoutArg(argc, argv, 5);
        HWND Window = WaitForWindowByCaption(Argument, Timeout);
        HWND Control = Window ? FindControl(Window, argv[3]) : nullptr;
        return Control && WaitFor([&] { return EndsWith(TextOf(Control), argv[4]); }, Timeout) ? 0
                                                                                               : 1;
    }
    if (Command == "close" || Command == "activate") {
        // A visible window first; else a hidden one, such as a held window.
        WindowFilter Hidden;
        Hidden.Caption = Argument;
        Hidden.VisibleOnly = false;
        HWND Window = FindWindowByCaption(Argument);
        if (!Window)
            Window = FindTopWindow(Hidden);
        if (!Window)
            return 1;
        if (Command == "close")
            PostClose(Window);
        else
            SetForegroundWindow(Window);
        return 0;
    }
    if (Command == "hold")
        return Hold(Argument);
    if (Command == "keydown" || Command == "keyup" || Command == "key") {
        const WORD Key = KeyCode(Argument);
        if (Command == "keydown")
            KeyDown(Key);
        else if (Command == "keyup")
            KeyUp(Key);
        else
            PressKey(Key);
        return 0;
    }
    std::fprintf(stderr, "windrive: unknown command %s\n", Command.c_str());
    return 2;
}
