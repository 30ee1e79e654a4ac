// Runs the demo update inside Wine and reports what the user saw:
//
//   DemoRun HOME MODE [ANSWER]
//
// HOME holds the sample application as App.exe (prepared by
// scripts/demo-run.sh); MODE is RESTART, POKED or a patch folder. The sample
// application is started and asked to update itself; Alt is held down (once
// the run's last patch is done, or at once when there are none) so that the
// status window stays open, its log is printed and the screen saved to
// HOME\screen.bmp; then Alt is let go, the status window closed, and the
// relaunch awaited. When Tovrin asks a question (a patch failed, or the new
// version did not start), its text is printed and the button ANSWER pressed
// ("Undo Update", "Put Back"); without ANSWER a question ends the demo.
// Last, Tovrin's record of the run is printed.
#include "base/KernelHandles.h"
#include "forms/Handles.h"
#include "support/WinDriver.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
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

// Tovrin's record of its runs: the part the last run wrote.
std::string LastRunOfRecord() {
    char Folder[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Folder) != S_OK)
        return {};
    const std::string Record = ReadFile(std::string(Folder) + "\\Tamsel\\Tovrin\\Tovrin.log");
    const size_t Start = Record.rfind("Command line: ");
    if (Start == std::string::npos)
        return {};
    return Record.substr(
        Record.rfind('\n', Start) == std::string::npos ? 0 : Record.rfind('\n', Start) + 1);
}

// A question of Tovrin's, answered as the user would: its text printed and
// the button pressed. Nothing when Tovrin asks nothing.
struct Questioner {
    DWORD TovrinId = 0;
    std::string Answer;
    int Asked = 0;

    // True once a question was seen and answered (or, without an answer,
    // seen: the demo cannot go on).
    bool AnswerIfAsked() {
        HWND Dialog = FindTopWindow({"Tamsel Self-Updater - Confirm", "", TovrinId, true});
        if (!Dialog)
            return false;
        std::string Texts;
        HWND Button = nullptr;
        for (const ControlInfo& Info : Controls(Dialog)) {
            std::string Plain = Info.Text;
            Plain.erase(std::remove(Plain.begin(), Plain.end(), '&'), Plain.end());
            if (Info.ClassName.find("utton") != std::string::npos) {
                if (Plain == Answer)
                    Button = Info.Window;
                continue;
            }
            for (size_t At = Plain.find('\r'); At != std::string::npos; At = Plain.find('\r'))
                Plain.replace(At, 1, "\n  ");
            if (!Plain.empty())
                Texts += "  " + Plain + "\n";
        }
        ++Asked;
        std::printf("\nTovrin asks:\n%s", Texts.c_str());
        if (!Button) {
            std::printf("The demo has no answer to this question.\n");
            return true;
        }
        std::printf("The user presses \"%s\".\n", Answer.c_str());
        PostClick(Button);
        WaitFor([&] { return !IsWindow(Dialog); }, 10000);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: DemoRun HOME MODE [ANSWER | /SILENT]\n");
        return 2;
    }
    // /SILENT: nobody answers; Tovrin answers its questions itself.
    const bool Silent = argc > 3 && std::string(argv[3]) == "/SILENT";
    const std::string Home = argv[1];
    const std::string Mode = argv[2];
    const std::string Starts = Home + "starts.log";
    const std::string Title = "Tamsel Sample Application";
    const bool Patches = Mode != "RESTART" && Mode != "POKED";
    Questioner Questions;
    Questions.Answer = argc > 3 && !Silent ? argv[3] : "";

    // The sample application opens its window, asks Tovrin to update it
    // and closes, as a real calling application does.
    std::printf("Starting the sample application (%sApp.exe).\n", Home.c_str());
    if (Patches)
        std::printf("It asks Tovrin to run the patches of %s and closes.\n", Mode.c_str());
    else
        std::printf("It asks Tovrin for a %s run and closes.\n", Mode.c_str());
    if (Silent)
        std::printf("Nobody is there to answer: it asks for a /SILENT run.\n");
    // The sample application reads its options without escape characters.
    Process Updater =
        Process::Start(Home + "App.exe", "--update=\"" + Mode + "\" --linger=500" +
                                             std::string(Silent ? " --quiet=SILENT" : ""));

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
    Questions.TovrinId = ProcessOf(Status);
    // Held from now, so its exit code can be read once it has ended.
    const ProcessHandle Tovrin(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, Questions.TovrinId));
    // The log as last seen: the window may close before it is read again. A
    // question Tovrin asks meanwhile is answered.
    std::string Log;
    const auto LogHas = [&](const std::string& Text) {
        Questions.AnswerIfAsked();
        const std::string Now = IsWindow(Memo) ? TextOf(Memo) : std::string();
        if (!Now.empty())
            Log = Now;
        return Log.find(Text) != std::string::npos;
    };
    const auto RunEnded = [&] {
        LogHas({});
        return LastRunOfRecord().find("Run ended: ") != std::string::npos;
    };
    bool Ended = false;
    if (Silent) {
        // Nothing to hold or answer: Alt keeps no log of an unattended run
        // on screen, so the log is followed while it shows, and the record
        // tells the rest.
        Ended = WaitFor(RunEnded, 180000);
    } else {
        // Alt keeps the log on screen; it is pressed on the status window,
        // whose queue the run reads it from, once no patch can see it: in
        // patch mode after the patches, else at once.
        const std::string HoldAfter = Patches ? "Cleaning up...Done." : "";
        // Reading the log sends the window a message, which waits out the
        // pause.
        const bool Reached =
            HoldAfter.empty() || WaitFor([&] { return LogHas(HoldAfter); }, 120000);
        SetForegroundWindow(Status);
        WaitFor([&] { return GetForegroundWindow() == Status || !IsWindow(Status); }, 5000);
        KeyDown(VK_MENU);
        // The new version, or after an undo the previous one.
        Ended = Reached && WaitFor([&] { return LogHas("Launching "); }, 60000);
        // Tovrin reads the key right after the launch, then watches the new
        // version start (and puts the previous one back when it fails and
        // the user says so) before its record says how the run ended.
        WaitFor(RunEnded, 60000);
    }
    WaitFor([] { return false; }, 300);
    LogHas({});

    std::printf("\n--- Self-Update Status ---\n%s--------------------------\n", Log.c_str());
    SaveScreen(Home + "screen.bmp");
    if (!Silent) {
        KeyUp(VK_MENU);
        PostClose(Status);
    }
    DWORD Code = 0;
    Updater.WaitForExit(20000, Code);
    DWORD TovrinCode = 0;
    if (Tovrin && WaitForSingleObject(Tovrin.Get(), 20000) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(Tovrin.Get(), &TovrinCode))
        std::printf("\nTovrin ended with exit code %lu.\n", TovrinCode);

    std::printf("\n--- %sstarts.log ---\n%s", Home.c_str(), ReadFile(Starts).c_str());
    std::printf("\n--- Tovrin's record of the run (Tamsel\\Tovrin\\Tovrin.log in the local "
                "application data) ---\n%s",
                LastRunOfRecord().c_str());
    for (HWND Window : TopWindows({Title, "", 0, false}))
        PostClose(Window);
    if (Silent && Questions.Asked > 0)
        std::fprintf(stderr, "Tovrin asked a question in a /SILENT run\n");
    if (!Ended)
        std::fprintf(stderr, "Tovrin's run did not reach \"Launching new version...\"\n");
    return Ended && !(Silent && Questions.Asked > 0) ? 0 : 1;
}
