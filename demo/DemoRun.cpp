// Runs the demo update inside Wine and reports what the user saw:
//
//   DemoRun HOME MODE
//
// HOME holds the sample application as App.exe (prepared by
// scripts/demo-run.sh); MODE is RESTART, POKED or a patch folder. The sample
// application is started and asked to update itself; Alt is held down (once
// the run's last patch is done, or at once when there are none) so that the
// status window stays open, its log is printed and the screen saved to
// HOME\screen.bmp; then Alt is let go, the status window closed, and the
// relaunch awaited.
#include "forms/Handles.h"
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
    const WindowDC screen(nullptr);
    const int width = GetDeviceCaps(screen.Get(), HORZRES);
    const int height = GetDeviceCaps(screen.Get(), VERTRES);
    const MemoryDC memory(screen.Get());
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    const UniqueBitmap bitmap(
        CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const SelectScope selected(memory.Get(), bitmap.Get());
    BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), 0, 0, SRCCOPY);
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
    std::printf("Starting the sample application (%sApp.exe).\n", home.c_str());
    if (patches)
        std::printf("It asks Tovrin to run the patches of %s and closes.\n", mode.c_str());
    else
        std::printf("It asks Tovrin for a %s run and closes.\n", mode.c_str());
    // The sample application reads its options without escape characters.
    Process updater = Process::Start(home + "App.exe", "--update=\"" + mode + "\" --linger=500");

    // The window may be on screen before its memo is.
    HWND status = nullptr;
    HWND memo = nullptr;
    WaitFor(
        [&] {
            status = FindWindowByCaption("Self-Update Status");
            memo = status ? FindWindowExA(status, nullptr, "TMemo", nullptr) : nullptr;
            return memo != nullptr;
        },
        30000, 2);
    if (!memo) {
        std::fprintf(stderr, "Tovrin's status window did not appear\n");
        return 1;
    }
    // The log as last seen: the window may close before it is read again.
    std::string log;
    const auto logHas = [&](const std::string& Text) {
        const std::string now = IsWindow(memo) ? TextOf(memo) : std::string();
        if (!now.empty())
            log = now;
        return log.find(Text) != std::string::npos;
    };
    // Alt keeps the log on screen; it is pressed on the status window, whose
    // queue the run reads it from, once no patch can see it: in patch mode
    // after the patches, else at once.
    const std::string holdAfter = patches ? "Cleaning up...Done." : "";
    // Reading the log sends the window a message, which waits out the pause.
    const bool reached = holdAfter.empty() || WaitFor([&] { return logHas(holdAfter); }, 120000);
    SetForegroundWindow(status);
    WaitFor([&] { return GetForegroundWindow() == status || !IsWindow(status); }, 5000);
    KeyDown(VK_MENU);
    const bool ended =
        reached && WaitFor([&] { return logHas("Launching new version..."); }, 60000);
    // Step 13 reads the key right after the launch; give the relaunch time to start.
    WaitFor([&] { return CountOf(ReadFile(starts), "start App.exe") >= 2; }, 20000);
    WaitFor([] { return false; }, 300);
    logHas({});

    std::printf("\n--- Self-Update Status ---\n%s--------------------------\n", log.c_str());
    SaveScreen(home + "screen.bmp");
    KeyUp(VK_MENU);
    PostClose(status);
    DWORD code = 0;
    updater.WaitForExit(20000, code);

    std::printf("\n--- %sstarts.log ---\n%s", home.c_str(), ReadFile(starts).c_str());
    for (HWND window : TopWindows({title, "", 0, false}))
        PostClose(window);
    if (!ended)
        std::fprintf(stderr, "Tovrin's run did not reach \"Launching new version...\"\n");
    return ended ? 0 : 1;
}
