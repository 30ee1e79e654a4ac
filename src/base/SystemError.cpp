#include "base/SystemError.h"

#include "base/KernelHandles.h"

#include <windows.h>

std::string SystemErrorText(unsigned long Code) {
    LocalMemory message;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<char*>(message.Receive()), 0, nullptr);
    std::string text = length > 0 && message
                           ? std::string(static_cast<const char*>(message.Get()), length)
                           : std::string();
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text.empty() ? "Error " + std::to_string(Code) + "." : text;
}
