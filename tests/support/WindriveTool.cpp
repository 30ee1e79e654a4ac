// Command-line access to the test driver, for scripts:
//   windrive wait CAPTION [TIMEOUT_MS]   exit 0 once a visible window has it
//                                        and its program's windows are painted
//   windrive close CAPTION               post WM_CLOSE to it; exit 1 if none
#include "support/WinDriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: windrive wait|close CAPTION [TIMEOUT_MS]\n");
        return 2;
    }
    const std::string Command = argv[1];
    const std::string Caption = argv[2];
    if (Command == "wait") {
        DWORD Timeout = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 20000;
        HWND Window = WinDriver::WaitForWindowByCaption(Caption, Timeout);
        if (!Window)
            return 1;
        return WinDriver::WaitForPainted(WinDriver::ProcessOf(Window), Timeout) ? 0 : 1;
    }
    if (Command == "close") {
        HWND Window = WinDriver::FindWindowByCaption(Caption);
        if (!Window)
            return 1;
        WinDriver::PostClose(Window);
        return 0;
    }
    std::fprintf(stderr, "windrive: unknown command %s\n", Command.c_str());
    return 2;
}
