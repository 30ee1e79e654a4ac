#include "base/SystemError.h"

#include "base/KernelHandles.h"
#include "base/WideText.h"

#include <windows.h>

std::string SystemErrorText(unsigned long Code) {
    LocalMemory Message;
    const DWORD Length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<wchar_t*>(Message.Receive()), 0, nullptr);
    std::string Text =
        Length > 0 && Message ? Utf8(static_cast<const wchar_t*>(Message.Get()), Length) : "";
    Text.erase(Text.find_last_not_of(" \t\r\n") + 1);
    return Text.empty() ? "Error " + std::to_string(Code) + "." : Text;
}
