#include "support/AppPump.h"

#include "forms/Application.h"

#include <atomic>
#include <chrono>
#include <thread>

bool PumpUntil(const std::function<bool()>& Condition, DWORD TimeoutMs, bool Busy) {
    const DWORD MainThread = GetCurrentThreadId();
    HANDLE Stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread Waker([=] {
        do
            PostThreadMessageA(MainThread, Busy ? WM_NULL : WM_MOUSEMOVE, 0, 0);
        while (WaitForSingleObject(Stop, 5) == WAIT_TIMEOUT);
    });
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    bool Reached = false;
    while (!(Reached = Condition()) && std::chrono::steady_clock::now() < Deadline)
        Application().HandleMessage();
    SetEvent(Stop);
    Waker.join();
    CloseHandle(Stop);
    return Reached;
}

TFormDesign TestFormDesign(const std::string& Caption, int ClientWidth, int ClientHeight) {
    TFormDesign Design;
    Design.Caption = Caption;
    Design.ClassName = "TTestForm";
    Design.ClientWidth = ClientWidth;
    Design.ClientHeight = ClientHeight;
    Design.BorderStyle = bsDialog;
    Design.BorderIcons = biSystemMenu;
    Design.Position = poScreenCenter;
    Design.DesignPixelsPerInch = 96;
    return Design;
}
