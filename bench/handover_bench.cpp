// The calling application's side of bench/handover_bench.sh: it keeps a
// window titled "Tovrin Bench App" open while Tovrin.exe waits for it, then
// destroys it and times how long the status log takes to say "Done.".
//   handover_bench SECONDS
// Prints "measure" and "measured" around the SECONDS of waiting (the script
// reads Tovrin's CPU time from /proc at those moments), then the delay from
// the window's end to the log's "Done.", against the baseline of one read
// of the log (the reading itself is part of every delay seen).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kDone[] = "Waiting for running version to close...Done.";

double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pump(DWORD Milliseconds) {
    const DWORD end = GetTickCount() + Milliseconds;
    for (DWORD now = GetTickCount(); static_cast<LONG>(end - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
}

HWND StatusMemo() {
    HWND status = FindWindowA(nullptr, "Self-Update Status");
    return status ? FindWindowExA(status, nullptr, "TMemo", nullptr) : nullptr;
}

std::string TextOf(HWND Window) {
    char text[4096] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(Window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    return std::string(text, copied);
}

bool WaitForLog(const char* Text, DWORD TimeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < TimeoutMs) {
        if (HWND memo = StatusMemo(); memo && TextOf(memo).find(Text) != std::string::npos)
            return true;
        Pump(5);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 10;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TovrinBenchApp";
    RegisterClassA(&windowClass);
    HWND app = CreateWindowA("TovrinBenchApp", "Tovrin Bench App", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                             100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!app) {
        std::fprintf(stderr, "handover_bench: no window\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (!WaitForLog("close...", 60000)) {
        std::fprintf(stderr, "handover_bench: Tovrin is not waiting\n");
        return 1;
    }
    std::printf("measure\n");
    std::fflush(stdout);
    Pump(seconds * 1000);
    std::printf("measured\n");
    std::fflush(stdout);

    HWND memo = StatusMemo();
    if (!memo || TextOf(memo).find(kDone) != std::string::npos) {
        std::fprintf(stderr, "handover_bench: Tovrin stopped waiting early\n");
        return 1;
    }
    double readMs = 1e9;
    for (int i = 0; i < 20; ++i) {
        const double before = NowMs();
        TextOf(memo);
        readMs = std::min(readMs, NowMs() - before);
    }

    const double closed = NowMs();
    DestroyWindow(app);
    while (TextOf(memo).find(kDone) == std::string::npos) {
        if (!IsWindow(memo) || NowMs() - closed > 10000) {
            std::fprintf(stderr, "handover_bench: no \"Done.\" after the window closed\n");
            return 1;
        }
    }
    const double delay = NowMs() - closed;
    std::printf("window closed to \"Done.\": %.1f ms (one read of the log: %.2f ms; ratio %.1f)\n",
                delay, readMs, delay / std::max(readMs, 0.01));
    std::printf("target under 50 ms: %s\n", delay < 50 ? "met" : "MISSED");
    return 0;
}
