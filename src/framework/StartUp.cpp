/*
 * Prepares the application around its main form at start-up and keeps the form's place on screen
 * between runs. The steps share the record behind Framework(): the program's path is split into it
 * first, SetHomeFiles then builds the two settings paths from its drives and folder, and only
 * after that can the window position be read. Shutdown writes the position under the same path and
 * section. The order in StartUpApplication therefore matters, as later steps read what earlier
 * ones stored.
 */
#include "framework/StartUp.h"

#include "base/FileSystem.h"
#include "base/WideText.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/MessageShortcuts.h"
#include "forms/Application.h"
#include "forms/Screen.h"
#include "framework/ApplicationHook.h"
#include "framework/DataDrive.h"
#include "framework/FrameworkState.h"
#include "text/FileNames.h"
#include "text/LocaleDate.h"
#include "text/StringHelpers.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Stands for "no Top stored"; a stored Top at or below it is treated the same way.
constexpr int kNoPosition = -1000;
// Hot key identifiers, which WM_HOTKEY carries in wParam; they must differ for the two
// combinations to be told apart.
constexpr int kPrintScreenKey = 44;
constexpr int kShiftPrintScreenKey = 48;

// A missing file, section or key gives the empty text. The buffer holds 63 characters and the
// terminating zero, so longer values are cut.
std::string ReadIniText(const std::string& File, const std::string& Section,
                        const std::string& Key) {
    wchar_t Buffer[64] = {};
    GetPrivateProfileStringW(Wide(Section).c_str(), Wide(Key).c_str(), L"", Buffer, 64,
                             Wide(File).c_str());
    return Utf8(Buffer);
}

// A signed decimal integer, else Default, as a missing or non-numeric value.
int ReadIniInteger(const std::string& File, const std::string& Section, const std::string& Key,
                   int Default) {
    const std::string Text = ReadIniText(File, Section, Key);
    if (Text.empty())
        return Default;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* End = nullptr;
    const long Value = std::strtol(Text.c_str(), &End, 10);
    // The whole text must be the number: "120" gives 120, while "120px" stops at the "p" and gives
    // Default.
    if (End == Text.c_str() || *End != '\0' || errno == ERANGE || Value < INT_MIN ||
        Value > INT_MAX)
        return Default;
    return static_cast<int>(Value);
}

} // namespace

void StartUpApplication(TForm& MainForm, const StartUpOptions& Options) {
    TApplication& App = Application();
    App.SetUpdateFormatSettings(false);

    if (!MainForm.Icon())
        ShowSevereError("Programmer Error!  Main form has no Icon assigned");
    App.SetIcon(MainForm.Icon());
    // The dialogs' check boxes keep their state in the settings file.
    SetCheckBoxSettingsFile(SettingsFileName);

    const std::string ProgramPath = RunningProgramPath();
    // The split below must precede the help file path and SetHomeFiles, which both join these
    // parts without adding a separator.
    FrameworkState& State = Framework();
    SplitProgramPath(ProgramPath, State.ProgramDrive, State.ProgramFolder);

    // Throws when the named data drive does not exist; start-up ends there.
    CheckDataDrive();

    if (!IsBlank(App.HelpFile()))
        App.SetHelpFile(State.ProgramDrive + State.ProgramFolder + App.HelpFile());

    ShortDateFormat() = "mm/dd/yyyy";
    LongTimeFormat() = "hh:mm:ss";

    if (Options.SingleInstance)
        InstallHandOff(Options.OnParams);

    SetUpHelp();

    // For C:\Apps\Prog.exe this removes C:\Apps\Prog.log. The result is ignored, so a log that is
    // absent or in use does not stop the start.
    DeleteFileW(Wide(ChangeFileExt(ProgramPath, ".log")).c_str());

    // Joined after the hand-off, so the hook sees each message first; a
    // second start-up in one process leaves it where it is.
    App.JoinChain(ApplicationHookService);

    // Another program may hold the keys; printing by key is then unavailable.
    RegisterHotKey(App.Handle(), kPrintScreenKey, 0, VK_SNAPSHOT);
    RegisterHotKey(App.Handle(), kShiftPrintScreenKey, MOD_SHIFT, VK_SNAPSHOT);

    if (Screen().Width() < 800 && !Options.NoScreenWarning)
        ShowError(App.Title() + " requires a desktop area of at least 800x600 to be fully visible");

    // Fills PositionFile and WindowKey, which the next call reads.
    SetHomeFiles(Options.Code, Options.HomeFile, Options.WindowKey);
    RestoreWindowPosition(MainForm, State.PositionFile, State.WindowKey);
}

void ShutDownApplication() {
    // The hand-off's removal has always taken the hook out with it.
    if (HandOffInstalled()) {
        RemoveHandOff();
        Application().LeaveChain(ApplicationHookService);
    }
    // Storing the position is a convenience: no failure of it is reported.
    try {
        // The arguments are worked out inside the try as well, so a failure in fetching them is
        // also swallowed.
        StoreWindowPosition(Application().MainForm(), Framework().PositionFile,
                            Framework().WindowKey);
    } catch (...) {
    }
}

void SetHomeFiles(const std::string& Code, const std::string& HomeFile,
                  const std::string& WindowKey) {
    FrameworkState& State = Framework();
    State.WindowKey = WindowKey;
    // With Code "ABC", folder "\Apps\", program drive "C:" and data drive "D:", the files are
    // C:\Apps\ABCHOME.ini and D:\Apps\ABCHOME.ini. A HomeFile that is given follows the drive
    // directly, so it has to bring its own folder.
    const std::string HomeName =
        ChooseText(IsBlank(HomeFile), State.ProgramFolder + Code + "HOME.ini", HomeFile);
    State.PositionFile = State.ProgramDrive + HomeName;
    State.SettingsFile = State.DataDrive + HomeName;
}

void RestoreWindowPosition(TForm& MainForm, const std::string& PositionFile,
                           const std::string& WindowKey) {
    const std::string Section = "WINDOW" + WindowKey;
    const int Top = ReadIniInteger(PositionFile, Section, "Top", kNoPosition);
    if (Top <= kNoPosition)
        return;
    MainForm.SetTop(Top);
    // Without a usable Left the form keeps the one it has; Top alone decides whether a position is
    // stored.
    MainForm.SetLeft(ReadIniInteger(PositionFile, Section, "Left", MainForm.Left()));
    MainForm.SetPosition(poDesigned);
}

void StoreWindowPosition(TForm* MainForm, const std::string& PositionFile,
                         const std::string& WindowKey) {
    // A minimised or maximised window leaves the position stored earlier untouched.
    if (IsBlank(PositionFile) || !MainForm || MainForm->WindowState() != wsNormal)
        return;
    const std::string Section = "WINDOW" + WindowKey;
    const std::wstring Name = Wide(Section);
    const std::wstring File = Wide(PositionFile);
    WritePrivateProfileStringW(Name.c_str(), L"Top", std::to_wstring(MainForm->Top()).c_str(),
                               File.c_str());
    WritePrivateProfileStringW(Name.c_str(), L"Left", std::to_wstring(MainForm->Left()).c_str(),
                               File.c_str());
}
