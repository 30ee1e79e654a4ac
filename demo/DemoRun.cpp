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
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

int CountOf(const std::string& Text, const std::string& Word) {
    int Count = 0;
    for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + 1))
        ++Count;
    return Count;
}

// The whole screen as a 24-bit bottom-up BMP.
bool SaveScreen(const std::string& Path) {
    const WindowDC Screen(nullptr);
    const int Width = GetDeviceCaps(Screen.Get(), HORZRES);
    const int Height = GetDeviceCaps(Screen.Get(), VERTRES);
    const MemoryDC Memory(Screen.Get());
    BITMAPINFO Info = {};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 24;
    void* Bits = nullptr;
    const UniqueBitmap Bitmap(
        CreateDIBSection(Screen.Get(), &Info, DIB_RGB_COLORS, &Bits, nullptr, 0));
    const SelectScope Selected(Memory.Get(), Bitmap.Get());
    BitBlt(Memory.Get(), 0, 0, Width, Height, Screen.Get(), 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD Stride = ((Width * 3) + 3) & ~3;
    const DWORD Size = Stride * Height;
    BITMAPFILEHEADER File = {};
    File.bfType = 0x4D42;
    File.bfOffBits = sizeof File + sizeof Info.bmiHeader;
    File.bfSize = File.bfOffBits + Size;
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(&File), sizeof File);
    Out.write(reinterpret_cast<const char*>(&Info.bmiHeader), sizeof Info.bmiHeader);
    Out.write(static_cast<const char*>(Bits), Size);
    return static_cast<bool>(Out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: DemoRun HOME MODE\n");
        return 2;
    }
    const std::string Home = argv[1];
    const std::string Mode = argv[2];
    const std::string Starts = Home + "starts.log";
    const std::string Title = "Tamsel Sample Application";
    const bool Patches = Mode != "RESTART" && Mode != "POKED";

    // The sample application opens its window, asks Tovrin to update it
    // and closes, as a real calling application does.
    std::printf("Starting the sample application (%sApp.exe).\n", Home.c_str());
    if (Patches)
        std::printf("It asks Tovrin to run the patches of %s and closes.\n", Mode.c_str());
    else
        std::printf("It asks Tovrin for a %s run and closes.\n", Mode.c_str());
    // The sample application reads its options without escape characters.
    Process Updater = Process::Start(Home + "App.exe", "--update=\"" + Mode + "\" --linger=500");

    // The window may be on screen before its memo is.
    HWND Status = nullptr;
    HWND Memo = nullptr;
    WaitFor(
        [&] {
            Status = FindWindowByCaption("Self-Update Status");
            Memo = Status ? FindWindowExA(Status, nullptr, "TMemo", nullptr) : nullptr;
            return Memo != nullptr;
        },
        30000, 2);
    if (!Memo) {
        std::fprintf(stderr, "Tovrin's status window did not appear\n");
        return 1;
    }
    // The log as last seen: the window may close before it is read again.
    std::string Log;
    const auto LogHas = [&](const std::string& Text) {
        const std::string Now = IsWindow(Memo) ? TextOf(Memo) : std::string();
        if (!Now.empty())
            Log = Now;
        return Log.find(Text) != std::string::npos;
    };
    // Alt keeps the log on screen; it is pressed on the status window, whose
    // queue the run reads it from, once no patch can see it: in patch mode
    // after the patches, else at once.
    const std::string HoldAfter = Patches ? "Cleaning up...Done." : "";
    // Reading the log sends the window a message, which waits out the pause.
    const bool Reached = HoldAfter.empty() || WaitFor([&] { return LogHas(HoldAfter); }, 120000);
    SetForegroundWindow(Status);
    WaitFor([&] { return GetForegroundWindow() == Status || !IsWindow(Status); }, 5000);
    KeyDown(VK_MENU);
    const bool Ended =
        Reached && WaitFor([&] { return LogHas("Launching new version..."); }, 60000);
    // Step 13 reads the key right after the launch; give the relaunch time to start.
    WaitFor([&] { return CountOf(ReadFile(Starts), "start App.exe") >= 2; }, 20000);
    WaitFor([] { return false; }, 300);
    LogHas({});

    std::printf("\n--- Self-Update Status ---\n%s--------------------------\n", Log.c_str());
    SaveScreen(Home + "screen.bmp");
    KeyUp(VK_MENU);
    PostClose(Status);
    DWORD Code = 0;
    Updater.WaitForExit(20000, Code);

    std::printf("\n--- %sstarts.log ---\n%s", Home.c_str(), ReadFile(Starts).c_str());
    for (HWND Window : TopWindows({Title, "", 0, false}))
        PostClose(Window);
    if (!Ended)
        std::fprintf(stderr, "Tovrin's run did not reach \"Launching new version...\"\n");
    return Ended ? 0 : 1;
}
