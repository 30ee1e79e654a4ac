#include "framework/IdleFire.h"

#include "dialogs/MessageShortcuts.h"

#include <utility>

namespace {

// The pending callback. It is pending exactly while this handler is one of
// the application's idle handlers.
class TIdleFire : public TIdleHandler {
  public:
    void OnIdle(bool& Done) override { IdleFireHandler(nullptr, Done); }

    TNotifyEvent Callback;
};

TIdleFire& Fire() {
    static TIdleFire Instance;
    return Instance;
}

} // namespace

void ReportProgrammerError(const std::string& Message) {
    ShowSevereError(Message);
}

void IdleFire(PendingCallback Replace, TNotifyEvent Callback) {
    TIdleFire& Pending = Fire();
    if (Application().HasIdleHandler(&Pending) && Replace == PendingCallback::IsAnError) {
        ReportProgrammerError("Programmer Error: Multiple IdleFire events!");
        return;
    }
    Pending.Callback = std::move(Callback);
    Application().AddIdleHandler(&Pending);
}

void CancelIdleFire() {
    TIdleFire& Pending = Fire();
    Application().RemoveIdleHandler(&Pending);
    Pending.Callback = nullptr;
}

void IdleFireHandler(TComponent*, bool& Done) {
    TIdleFire& Pending = Fire();
    Application().RemoveIdleHandler(&Pending);
    // Taken out first, so that the callback may register the next one.
    TNotifyEvent Callback = std::exchange(Pending.Callback, nullptr);
    if (Callback)
        Callback(nullptr);
    Done = false;
}
