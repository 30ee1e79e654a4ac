#include "support/AppPump.h"

#include "base/KernelHandles.h"
#include "forms/Application.h"

#include <chrono>
#include <thread>

namespace {

// Posts a message to a thread every few milliseconds until it goes.
class Waker {
  public:
    Waker(DWORD Thread, UINT Message) : FStop(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        FThread = std::thread([this, Thread, Message] {
            do
                PostThreadMessageA(Thread, Message, 0, 0);
            while (WaitForSingleObject(FStop.Get(), 5) == WAIT_TIMEOUT);
        });
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    ~Waker() {
        SetEvent(FStop.Get());
        FThread.join();
    }

  private:
    // Declared before the thread, so it is still open when the thread is
    // joined and closed only after.
    KernelObject FStop;
    std::thread FThread;
};

} // namespace

bool PumpUntil(const std::function<bool()>& Condition, DWORD TimeoutMs, bool Busy) {
    Waker Wake(GetCurrentThreadId(), Busy ? WM_NULL : WM_MOUSEMOVE);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    bool Reached = false;
    while (!(Reached = Condition()) && std::chrono::steady_clock::now() < Deadline)
        Application().HandleMessage();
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
