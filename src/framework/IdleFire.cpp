#include "framework/IdleFire.h"

#include "dialogs/MessageShortcuts.h"

#include <utility>

namespace {

struct IdleFireState {
    bool Pending = false;
    TIdleEvent SavedIdleHandler;
    TNotifyEvent Callback;
};

IdleFireState& State() {
    static IdleFireState Instance;
    return Instance;
}

} // namespace

void ReportProgrammerError(const std::string& Message) {
    ShowSevereError(Message);
}

void IdleFire(PendingCallback Replace, TNotifyEvent Callback) {
    IdleFireState& Fire = State();
    if (Fire.Pending) {
        if (Replace == PendingCallback::IsAnError) {
            ReportProgrammerError("Programmer Error: Multiple IdleFire events!");
            return;
        }
        Application().SetOnIdle(Fire.SavedIdleHandler);
    }
    Fire.Pending = true;
    Fire.Callback = std::move(Callback);
    Fire.SavedIdleHandler = Application().OnIdle();
    Application().SetOnIdle(IdleFireHandler);
}

void CancelIdleFire() {
    IdleFireState& Fire = State();
    if (!Fire.Pending)
        return;
    Application().SetOnIdle(std::exchange(Fire.SavedIdleHandler, nullptr));
    Fire.Pending = false;
    Fire.Callback = nullptr;
}

void IdleFireHandler(TComponent*, bool& Done) {
    IdleFireState& Fire = State();
    Application().SetOnIdle(std::exchange(Fire.SavedIdleHandler, nullptr));
    Fire.Pending = false;
    // Taken out first, so that the callback may register the next one.
    TNotifyEvent Callback = std::exchange(Fire.Callback, nullptr);
    if (Callback)
        Callback(nullptr);
    Done = false;
}
