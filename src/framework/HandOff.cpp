/*
 * Answers the message by which another copy of the program hands over its parameters.
 * InstallHandOff registers the message and joins the application window's chain; HandOffService
 * then raises the window and passes the block's text to the callback. All of them share one static
 * state, which RemoveHandOff partly resets.
 */
#include "framework/HandOff.h"

#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "forms/Application.h"
#include "framework/ParamsBlock.h"

namespace {

struct HandOffState {
    UINT Message = 0;
    bool Installed = false;
    TParamsEvent Callback;
};

HandOffState& State() {
    static HandOffState State;
    return State;
}

std::string ReadParams() {
    const std::string Name = "ParamsFor" + Application().Title();
    // Creating it when missing gives the empty text for an unwritten block.
    MappingHandle Mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0,
                                             kParamsBlockSize, Wide(Name).c_str()));
    if (!Mapping)
        return {};
    MappedView View(MapViewOfFile(Mapping.Get(), FILE_MAP_READ, 0, 0, kParamsBlockSize));
    if (!View)
        return {};
    // The text is copied into a string before View and then Mapping are released.
    return ReadParamsBlock(static_cast<const char*>(View.Get()), kParamsBlockSize);
}

void BringToFront(HWND Window) {
    TForm* Main = Application().MainForm();
    // Falls back to the window that got the message while there is no main form or it has no
    // handle yet.
    HWND Front = Main && Main->Handle() ? Main->Handle() : Window;
    if (IsIconic(Front))
        ShowWindow(Front, SW_RESTORE);
    SetForegroundWindow(Front);
}

} // namespace

void InstallHandOff(TParamsEvent OnParams) {
    HandOffState& Hand = State();
    // Registered before joining the chain, so that the service knows its number from the first
    // message on.
    Hand.Message = RegisterWindowMessageW(Wide(Application().Title()).c_str());
    Hand.Installed = true;
    Application().JoinChain(HandOffService);
    // An empty OnParams leaves a callback from an earlier installation in place.
    if (OnParams)
        Hand.Callback = std::move(OnParams);
}

bool HandOffService(TChainMessage& Message) {
    HandOffState& Hand = State();
    // Zero is also the number of WM_NULL, which would otherwise match while nothing is registered.
    if (Message.Message != Hand.Message || Hand.Message == 0)
        return false;
    // No error may cross back into Windows.
    try {
        BringToFront(Message.Window);
        // A WParam of zero only raises the window; the block is then not read.
        if (Hand.Callback && Message.WParam > 0)
            Hand.Callback(ReadParams());
    } catch (...) {
        Application().HandleCurrentException();
    }
    Message.Result = 0;
    return true;
}

LRESULT CALLBACK HandOffWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    return Application().ServeFirst(HandOffService, Window, Message, WParam, LParam);
}

void RemoveHandOff() {
    HandOffState& Hand = State();
    if (!Hand.Installed)
        return;
    Application().LeaveChain(HandOffService);
    Hand.Installed = false;
    // Nothing calls it any more; a later installation starts without one.
    Hand.Callback = nullptr;
}

bool HandOffInstalled() {
    return State().Installed;
}

UINT HandOffMessage() {
    return State().Message;
}
