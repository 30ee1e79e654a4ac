// Runs the demo update inside Wine and reports what the user saw:
//
//   DemoRun HOME MODE
//
// HOME holds the sample application as App.exe (prepared by
// scripts/demo-run.sh); MODE is RESTART, POKED or a patch folder. The sample
// application is started and asked to update itself; once the run's last
// patch is done, Alt is held down so that the status window stays open, its
// log is printed and the screen saved to HOME\screen.bmp; then Alt is let go,
// the status window closed, and the relaunch awaited.
#include "support/WinDriver.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace WinDriver;

namespace {

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int CountOf(const std::string& Text, const std::string& Word) {
    int count = 0;
    for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1))
        ++count;
    return count;
}

// The whole screen as a 24-bit bottom-up BMP.
bool SaveScreen(const std::string& Path) {
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD stride = ((width * 3) + 3) & ~3;
    const DWORD size = stride * height;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + size;
    std::ofstream out(Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), size);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: DemoRun HOME MODE\n");
        return 2;
    }
    const std::string home = argv[1];
    const std::string mode = argv[2];
    const std::string starts = home + "starts.log";
    const std::string title = "Tamsel Sample Application";
    const bool patches = mode != "RESTART" && mode != "POKED";

    // The sample application opens its window, asks Tovrin to update it
    // and closes, as a real calling application does.
    if (patches)
        std::printf("Starting the sample application (%sApp.exe); it asks Tovrin to run the\n"
                    "patches of %s and closes.\n",
                    home.c_str(), mode.c_str());
    else
        std::printf("Starting the sample application (%sApp.exe); it asks Tovrin for a %s\n"
                    "run and closes.\n",
                    home.c_str(), mode.c_str());
    // The sample application reads its options without escape characters.
    Process updater = Process::Start(home + "App.exe", "--update=\"" + mode + "\" --linger=500");

    HWND status = WaitForWindowByCaption("Self-Update Status", 30000);
    if (!status) {
        std::fprintf(stderr, "Tovrin's status window did not appear\n");
        return 1;
    }
    HWND memo = FindControl(status, "TMemo");
    // Alt keeps the log on screen; it is pressed once no patch can see it.
    const std::string holdAfter =
        patches ? "Cleaning up...Done." : "Waiting for running version to terminate...";
    const bool reached =
        WaitFor([&] { return TextOf(memo).find(holdAfter) != std::string::npos; }, 120000);
    KeyDown(VK_MENU);
    const bool ended =
        reached &&
        WaitFor([&] { return TextOf(memo).find("Launching new version...") != std::string::npos; },
                60000);
    // Step 13 reads the key right after the launch; give the relaunch time to start.
    WaitFor([&] { return CountOf(ReadFile(starts), "start App.exe") >= 2; }, 20000);
    WaitFor([] { return false; }, 300);

    std::printf("\n--- Self-Update Status ---\n%s--------------------------\n",
                TextOf(memo).c_str());
    SaveScreen(home + "screen.bmp");
    KeyUp(VK_MENU);
    PostClose(status);
    DWORD code = 0;
    updater.WaitForExit(20000, code);

    std::printf("\n--- %sstarts.log ---\n%s", home.c_str(), ReadFile(starts).c_str());
    for (HWND window : TopWindows({title, "", 0, false}))
        PostClose(window);
    return ended ? 0 : 1;
}
