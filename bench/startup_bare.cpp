// The baseline of bench/startup_bench.sh: a bare Win32 program that makes
// one window and ends on its first paint, signalling the event named on its
// command line at that moment.
#include <windows.h>

namespace {

HANDLE gPainted = nullptr;

LRESULT CALLBACK BareProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_PAINT) {
        PAINTSTRUCT Paint;
        BeginPaint(Window, &Paint);
        EndPaint(Window, &Paint);
        if (gPainted)
            SetEvent(gPainted);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR CommandLine, int ShowCommand) {
    gPainted = OpenEventA(EVENT_MODIFY_STATE, FALSE, CommandLine);
    WNDCLASSA WindowClass{};
    WindowClass.lpfnWndProc = BareProc;
    WindowClass.hInstance = Instance;
    WindowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    WindowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    WindowClass.lpszClassName = "StartupBare";
    RegisterClassA(&WindowClass);
    HWND Window = CreateWindowA("StartupBare", "Startup Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 300, 200, nullptr, nullptr, Instance, nullptr);
    ShowWindow(Window, ShowCommand);
    MSG Message;
    while (GetMessageA(&Message, nullptr, 0, 0) > 0) {
        TranslateMessage(&Message);
        DispatchMessageA(&Message);
    }
    if (gPainted)
        CloseHandle(gPainted);
    return 0;
}
