// Shows one of the program's messages, for a screenshot:
//   message_shots failure|uninstall GEOMETRY_FILE
// Once the dialog is on screen and painted, "LEFT TOP WIDTH HEIGHT" of its
// window goes to GEOMETRY_FILE; the program ends when the dialog is answered.
#include "dialogs/MessageShortcuts.h"
#include "forms/Application.h"
#include "support/WinDriver.h"

#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: message_shots failure|uninstall GEOMETRY_FILE\n");
        return 2;
    }
    const std::string Which = argv[1];
    const std::string GeometryFile = argv[2];
    Application().SetTitle("Tamsel Self-Updater");

    std::thread Reporter([GeometryFile] {
        WinDriver::WindowFilter Filter;
        Filter.ClassName = "TMessageForm";
        Filter.ProcessId = GetCurrentProcessId();
        HWND Dialog = WinDriver::WaitForWindow(Filter, 20000);
        if (!Dialog ||
            !WinDriver::WaitFor([Dialog] { return WinDriver::IsPainted(Dialog); }, 20000))
            return;
        RECT Frame{};
        GetWindowRect(Dialog, &Frame);
        if (FILE* Out = std::fopen(GeometryFile.c_str(), "wb")) {
            std::fprintf(Out, "%ld %ld %ld %ld\n", Frame.left, Frame.top, Frame.right - Frame.left,
                         Frame.bottom - Frame.top);
            std::fclose(Out);
        }
    });
    int Result = 0;
    if (Which == "failure")
        Result = AskChoice("The patch to version 03/05/2004 failed with error code 3.",
                           "*Cancel,Show Me", -1, -1);
    else
        Result = ConfirmStop("This will UN-INSTALL Sample App and ALL of the data entities "
                             "associtated with it.\r\rAre you sure you want to UN-INSTALL "
                             "Sample App?")
                     ? 1
                     : 0;
    Reporter.join();
    std::printf("%d\n", Result);
    return 0;
}
