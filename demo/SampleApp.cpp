// A sample calling application for Tovrin: the program a real Tamsel
// application stands for in the demo and the tests.
//
//   SampleApp.exe [--title=Caption] [--update=Mode] [--linger=ms] [--hidden]
//
// It shows a main window with its caption (from --title, else Title= in
// Sample.ini beside it, else "Tamsel Sample Application") and records every
// start in starts.log beside it: which copy of the executable ran, its
// version and its arguments. With --update (RESTART, POKED, UNINSTALL or a
// patch folder) it starts Tovrin.exe (the file TOVRIN_EXE names, else the
// one beside itself) through include/tovrin/StartTovrin.h, as a calling
// application does, and closes itself; --linger keeps the process (and so
// its executable) alive that long after its window has gone.
//
// Versions are told apart by a trailer appended to copies of the file:
// "\nSAMPLE-VERSION:<text>\n" at its end. Without one the version is "1".
//
// Copies of it also serve as the application's patch programs and its
// conversion program: started as "SampleApp.exe HomeDir -MV" it patches the
// application (copies itself over HomeDir + the Exe= name of Sample.ini,
// "App.exe" by default) and records that; started as "SampleApp.exe /Q" it
// records a data conversion. Both end at once with exit code 0.
#include "forms/Handles.h"
#include "forms/SystemDll.h"
#include "tovrin/StartTovrin.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const char kDefaultTitle[] = "Tamsel Sample Application";
const char kClassName[] = "TamselSampleApp";

std::string ModulePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

std::string ReadVersion(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "?";
    std::string tail(256, '\0');
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    const long start = size > 256 ? size - 256 : 0;
    std::fseek(f, start, SEEK_SET);
    tail.resize(std::fread(&tail[0], 1, tail.size(), f));
    std::fclose(f);
    const std::string marker = "SAMPLE-VERSION:";
    const size_t at = tail.rfind(marker);
    if (at == std::string::npos)
        return "1";
    const size_t end = tail.find('\n', at);
    return tail.substr(at + marker.size(),
                       end == std::string::npos ? std::string::npos : end - at - marker.size());
}

// The raw argument text after the program name.
std::string ArgumentText() {
    const char* p = GetCommandLineA();
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
        if (*p == '"')
            quoted = !quoted;
        ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

std::string Option(const std::string& args, const std::string& name) {
    const std::string key = "--" + name + "=";
    size_t at = args.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    if (at < args.size() && args[at] == '"') {
        const size_t end = args.find('"', at + 1);
        return args.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    return args.substr(at, args.find(' ', at) - at);
}

bool Flag(const std::string& args, const std::string& name) {
    return args.find("--" + name) != std::string::npos;
}

void AppendLine(const std::string& file, const std::string& line) {
    FILE* f = std::fopen(file.c_str(), "ab");
    if (!f)
        return;
    std::fputs((line + "\r\n").c_str(), f);
    std::fclose(f);
}

std::string TitleFrom(const std::string& args, const std::string& home) {
    std::string title = Option(args, "title");
    if (!title.empty())
        return title;
    char value[256] = {};
    GetPrivateProfileStringA("Sample", "Title", kDefaultTitle, value, sizeof value,
                             (home + "Sample.ini").c_str());
    return value;
}

// Asks Tovrin to update this application, as a real calling application
// does: Mode is RESTART, POKED, UNINSTALL or a patch folder. Gives 0 once
// Tovrin runs, else the reason it could not be started.
DWORD AskTovrin(const std::string& home, const std::string& exeName, const std::string& mode,
                const std::string& title) {
    char tovrinExe[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("TOVRIN_EXE", tovrinExe, MAX_PATH))
        lstrcpynA(tovrinExe, (home + "Tovrin.exe").c_str(), MAX_PATH);
    tovrin::StartRequest request;
    request.TovrinExe = tovrinExe;
    request.RunMode = mode == "RESTART"     ? tovrin::Mode::Restart
                      : mode == "POKED"     ? tovrin::Mode::Poked
                      : mode == "UNINSTALL" ? tovrin::Mode::Uninstall
                                            : tovrin::Mode::Patches;
    request.MainExeName = exeName;
    request.PatchDir = mode;
    request.HomeDir = home;
    request.MainWinTitle = title;
    return tovrin::StartTovrin(request).Error;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The patch program's job: this copy's bytes become the application.
int Patch(const std::string& exe, const std::string& args) {
    const std::string home = args.substr(0, args.rfind(" -MV"));
    char name[MAX_PATH] = {};
    GetPrivateProfileStringA("Sample", "Exe", "App.exe", name, sizeof name,
                             (home + "Sample.ini").c_str());
    const bool copied = CopyFileA(exe.c_str(), (home + name).c_str(), FALSE) != FALSE;
    AppendLine(home + "starts.log", "patch " + NameOf(exe) + " to version=" + ReadVersion(exe) +
                                        (copied ? "" : " FAILED"));
    return copied ? 0 : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // As every Tamsel program starts: no DLL from its own or the current folder.
    SearchDllsInSystemFolderOnly();
    const std::string exe = ModulePath();
    const std::string home = FolderOf(exe);
    const std::string args = ArgumentText();
    if (args.size() > 4 && args.compare(args.size() - 4, 4, " -MV") == 0)
        return Patch(exe, args);
    if (args == "/Q") {
        AppendLine(home + "starts.log", "conversion " + NameOf(exe) + " ran");
        return 0;
    }
    const std::string title = TitleFrom(args, home);
    const std::string version = ReadVersion(exe);
    AppendLine(home + "starts.log",
               "start " + NameOf(exe) + " version=" + version + " args=" + args);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    const std::string caption = title;
    UniqueWindow window(CreateWindowA(kClassName, caption.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 480,
                                      200, nullptr, nullptr, instance, nullptr));
    if (!Flag(args, "hidden"))
        ShowWindow(window.Get(), SW_SHOWNORMAL);

    const std::string mode = Option(args, "update");
    if (!mode.empty()) {
        const DWORD error = AskTovrin(home, NameOf(exe), mode, title);
        if (error != ERROR_SUCCESS)
            AppendLine(home + "starts.log",
                       "could not start Tovrin: error " + std::to_string(error));
        window.Reset();
        const int linger = atoi(Option(args, "linger").c_str());
        if (linger > 0)
            Sleep(static_cast<DWORD>(linger));
        return 0;
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
