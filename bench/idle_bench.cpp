// The idle benchmark's baseline (bench/idle_bench.sh): a window and a plain
// GetMessage loop, the least a program with a window can do while it idles.
#include <windows.h>

namespace {
LRESULT CALLBACK BaselineProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(Window, Message, WParam, LParam);
}
} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA Class{};
    Class.lpfnWndProc = BaselineProc;
    Class.hInstance = Instance;
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    Class.lpszClassName = "IdleBenchBaseline";
    RegisterClassA(&Class);
    CreateWindowA("IdleBenchBaseline", "Idle Bench Baseline", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                  10, 300, 200, nullptr, nullptr, Instance, nullptr);
    MSG Message;
    while (GetMessageA(&Message, nullptr, 0, 0) > 0) {
        TranslateMessage(&Message);
        DispatchMessageA(&Message);
    }
    return 0;
}
