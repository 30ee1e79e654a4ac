// The baseline of bench/startup_bench.sh: a bare Win32 program that makes
// one window and ends on its first paint, signalling the event named on its
// command line at that moment.
#include <windows.h>

namespace {

HANDLE gPainted = nullptr;

LRESULT CALLBACK BareProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(Window, &paint);
        EndPaint(Window, &paint);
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
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = BareProc;
    windowClass.hInstance = Instance;
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = "StartupBare";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("StartupBare", "Startup Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 300, 200, nullptr, nullptr, Instance, nullptr);
    ShowWindow(window, ShowCommand);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (gPainted)
        CloseHandle(gPainted);
    return 0;
}
