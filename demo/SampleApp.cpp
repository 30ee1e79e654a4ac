// A sample calling application for Tovrin: the program a real Tamsel
// application stands for in the demo and the tests.
//
//   SampleApp.exe [--title=Caption] [--update=Mode] [--quiet=SILENT|VERYSILENT]
//                 [--linger=ms] [--hidden]
//
// It shows a main window with its caption (from --title, else Title= in
// Sample.ini beside it, else "Tamsel Sample Application") and records every
// start in starts.log beside it: which copy of the executable ran, its
// version and its arguments. With --update (RESTART, POKED, UNINSTALL or a
// patch folder) it starts Tovrin.exe (the file TOVRIN_EXE names, else the
// one beside itself) through include/tovrin/StartTovrin.h, as a calling
// application does, and closes itself; --linger keeps the process (and so
// its executable) alive that long after its window has gone, whether it
// closed itself or the user closed it, as an application that goes on
// saving does. --quiet asks for a run that nobody attends.
//
// Versions are told apart by a trailer appended to copies of the file:
// "\nSAMPLE-VERSION:<text>\n" at its end. Without one the version is "1". A
// version whose text holds "broken" ends with code 3 at start, before it
// shows its window.
//
// Copies of it also serve as the application's patch programs and its
// conversion program: started as "SampleApp.exe HomeDir -MV" it patches the
// application (copies itself over HomeDir + the Exe= name of Sample.ini,
// "App.exe" by default) and records that; started as "SampleApp.exe /Q" it
// records a data conversion. Both end at once with exit code 0. A patch
// whose version text holds "failing" stops half-way, as a patch that meets
// a file it cannot handle does: it adds "notes.txt" to the home folder and
// ends with code 2 without touching the application.
#include "base/SystemDll.h"
#include "base/WideText.h"
#include "forms/Handles.h"
#include "tovrin/StartTovrin.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const char kDefaultTitle[] = "Tamsel Sample Application";
const wchar_t kClassName[] = L"TamselSampleApp";

// Text is UTF-8 inside, as StartTovrin.h takes it; the system is asked
// through its "W" calls, so that a home folder in any script works.
std::string ModulePath() {
    wchar_t Path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, Path, MAX_PATH);
    return Utf8(Path);
}

FILE* OpenFile(const std::string& Path, const wchar_t* Mode) {
    return _wfopen(Wide(Path).c_str(), Mode);
}

std::string FolderOf(const std::string& Path) {
    return Path.substr(0, Path.find_last_of("\\/") + 1);
}

std::string NameOf(const std::string& Path) {
    return Path.substr(Path.find_last_of("\\/") + 1);
}

std::string ReadVersion(const std::string& Path) {
    FILE* F = OpenFile(Path, L"rb");
    if (!F)
        return "?";
    std::string Tail(256, '\0');
    std::fseek(F, 0, SEEK_END);
    const long Size = std::ftell(F);
    const long Start = Size > 256 ? Size - 256 : 0;
    std::fseek(F, Start, SEEK_SET);
    Tail.resize(std::fread(&Tail[0], 1, Tail.size(), F));
    std::fclose(F);
    const std::string Marker = "SAMPLE-VERSION:";
    const size_t At = Tail.rfind(Marker);
    if (At == std::string::npos)
        return "1";
    const size_t End = Tail.find('\n', At);
    return Tail.substr(At + Marker.size(),
                       End == std::string::npos ? std::string::npos : End - At - Marker.size());
}

// The raw argument text after the program name.
std::string ArgumentText() {
    const std::string Line = Utf8(GetCommandLineW());
    const char* P = Line.c_str();
    bool Quoted = false;
    while (*P && (Quoted || (*P != ' ' && *P != '\t'))) {
        if (*P == '"')
            Quoted = !Quoted;
        ++P;
    }
    while (*P == ' ' || *P == '\t')
        ++P;
    return P;
}

std::string Option(const std::string& Args, const std::string& Name) {
    const std::string Key = "--" + Name + "=";
    size_t At = Args.find(Key);
    if (At == std::string::npos)
        return {};
    At += Key.size();
    if (At < Args.size() && Args[At] == '"') {
        const size_t End = Args.find('"', At + 1);
        return Args.substr(At + 1, End == std::string::npos ? std::string::npos : End - At - 1);
    }
    return Args.substr(At, Args.find(' ', At) - At);
}

bool Flag(const std::string& Args, const std::string& Name) {
    return Args.find("--" + Name) != std::string::npos;
}

void AppendLine(const std::string& File, const std::string& Line) {
    FILE* F = OpenFile(File, L"ab");
    if (!F)
        return;
    std::fputs((Line + "\r\n").c_str(), F);
    std::fclose(F);
}

std::string TitleFrom(const std::string& Args, const std::string& Home) {
    std::string Title = Option(Args, "title");
    if (!Title.empty())
        return Title;
    wchar_t Value[256] = {};
    GetPrivateProfileStringW(L"Sample", L"Title", Wide(kDefaultTitle).c_str(), Value, 256,
                             Wide(Home + "Sample.ini").c_str());
    return Utf8(Value);
}

// Asks Tovrin to update this application, as a real calling application
// does: Mode is RESTART, POKED, UNINSTALL or a patch folder. Gives 0 once
// Tovrin runs, else the reason it could not be started.
DWORD AskTovrin(const std::string& Home, const std::string& ExeName, const std::string& Mode,
                const std::string& Title, const std::string& Quiet) {
    wchar_t Named[MAX_PATH] = {};
    const DWORD Length = GetEnvironmentVariableW(L"TOVRIN_EXE", Named, MAX_PATH);
    tovrin::StartRequest Request;
    Request.TovrinExe = Length > 0 && Length < MAX_PATH ? Utf8(Named) : Home + "Tovrin.exe";
    Request.RunMode = Mode == "RESTART"     ? tovrin::Mode::Restart
                      : Mode == "POKED"     ? tovrin::Mode::Poked
                      : Mode == "UNINSTALL" ? tovrin::Mode::Uninstall
                                            : tovrin::Mode::Patches;
    Request.MainExeName = ExeName;
    Request.PatchDir = Mode;
    Request.HomeDir = Home;
    Request.MainWinTitle = Title;
    Request.Unattended = Quiet == "SILENT"       ? tovrin::Quiet::Silent
                         : Quiet == "VERYSILENT" ? tovrin::Quiet::VerySilent
                                                 : tovrin::Quiet::None;
    return tovrin::StartTovrin(Request).Error;
}

LRESULT CALLBACK WindowProc(HWND Hwnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Hwnd, Msg, WParam, LParam);
}

// The patch program's job: this copy's bytes become the application.
int Patch(const std::string& Exe, const std::string& Args) {
    const std::string Home = Args.substr(0, Args.rfind(" -MV"));
    const std::string Version = ReadVersion(Exe);
    if (Version.find("failing") != std::string::npos) {
        AppendLine(Home + "notes.txt", "left by " + NameOf(Exe) + ", which stopped half-way");
        AppendLine(Home + "starts.log", "patch " + NameOf(Exe) + " to version=" + Version +
                                            " stopped half-way (code 2)");
        return 2;
    }
    wchar_t Name[MAX_PATH] = {};
    GetPrivateProfileStringW(L"Sample", L"Exe", L"App.exe", Name, MAX_PATH,
                             Wide(Home + "Sample.ini").c_str());
    const bool Copied =
        CopyFileW(Wide(Exe).c_str(), Wide(Home + Utf8(Name)).c_str(), FALSE) != FALSE;
    AppendLine(Home + "starts.log",
               "patch " + NameOf(Exe) + " to version=" + Version + (Copied ? "" : " FAILED"));
    return Copied ? 0 : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int) {
    // As every Tamsel program starts: no DLL from its own or the current folder.
    SearchDllsInSystemFolderOnly();
    const std::string Exe = ModulePath();
    const std::string Home = FolderOf(Exe);
    const std::string Args = ArgumentText();
    if (Args.size() > 4 && Args.compare(Args.size() - 4, 4, " -MV") == 0)
        return Patch(Exe, Args);
    if (Args == "/Q") {
        AppendLine(Home + "starts.log", "conversion " + NameOf(Exe) + " ran");
        return 0;
    }
    const std::string Title = TitleFrom(Args, Home);
    const std::string Version = ReadVersion(Exe);
    AppendLine(Home + "starts.log",
               "start " + NameOf(Exe) + " version=" + Version + " args=" + Args);
    // A version whose name says it is broken fails at start, before its
    // window, as a build that crashes on the user's machine does.
    if (Version.find("broken") != std::string::npos)
        return 3;

    WNDCLASSW Wc = {};
    Wc.lpfnWndProc = WindowProc;
    Wc.hInstance = Instance;
    Wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    Wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    Wc.lpszClassName = kClassName;
    RegisterClassW(&Wc);
    UniqueWindow Window(CreateWindowW(kClassName, Wide(Title).c_str(), WS_OVERLAPPEDWINDOW, 40, 40,
                                      480, 200, nullptr, nullptr, Instance, nullptr));
    if (!Flag(Args, "hidden"))
        ShowWindow(Window.Get(), SW_SHOWNORMAL);

    const int Linger = atoi(Option(Args, "linger").c_str());
    const std::string Mode = Option(Args, "update");
    if (!Mode.empty()) {
        const DWORD Error = AskTovrin(Home, NameOf(Exe), Mode, Title, Option(Args, "quiet"));
        if (Error != ERROR_SUCCESS)
            AppendLine(Home + "starts.log",
                       "could not start Tovrin: error " + std::to_string(Error));
        Window.Reset();
    } else {
        MSG Msg;
        while (GetMessageW(&Msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&Msg);
            DispatchMessageW(&Msg);
        }
    }
    if (Linger > 0)
        Sleep(static_cast<DWORD>(Linger));
    return 0;
}
