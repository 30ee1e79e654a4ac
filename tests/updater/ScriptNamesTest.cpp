// A home folder, executable, patch folder, patch, title and shortcuts named
// in a script the system's ANSI code page lacks: Chinese on a Western
// system, Ukrainian on a Chinese one. Such names are common under user
// profiles; the "A" calls cannot even name them.
#include "updater/RunFixture.h"

#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "framework/SystemInfo.h"

#include <shlwapi.h>

#include <string>
#include <vector>

using namespace WinDriver;

namespace {

const char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Whether the system's ANSI code page holds every character of Text, with
// no look-alike standing in.
bool AnsiCodePageHolds(const std::wstring& Text) {
    BOOL Lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Text.c_str(), static_cast<int>(Text.size()),
                        nullptr, 0, nullptr, &Lost);
    return !Lost;
}

// Words, in UTF-8, that the system's ANSI code page cannot hold; empty when
// it holds both candidates (Ukrainian's "Ґ" and "ї" are beyond code page
// 936's Cyrillic, which has Russian's letters alone).
std::string WordsOutsideTheCodePage() {
    for (const wchar_t* Words :
         {L"\u5E94\u7528\u7A0B\u5E8F", L"\u0490\u0430\u0437\u0434\u0430 \u0457"})
        if (!AnsiCodePageHolds(Words))
            return Utf8(Words);
    return {};
}

class ScriptNamesTest : public RunFixture {
  protected:
    void SetUp() override {
        FWords = WordsOutsideTheCodePage();
        ASSERT_FALSE(FWords.empty()) << "the code page holds every candidate";
        FHome = fixture::Utf8FromAnsi(FTemp.Path()) + "Sample " + FWords + "\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(FHome).c_str(), nullptr))
            << GetLastError() << " " << FHome;
        FTitle = "Sample " + std::to_string(GetCurrentProcessId()) + " " + FWords;
        // The executable named in the script too.
        FExeName = FWords + ".exe";
        // UTF-8 with its mark, so that the sample application's Unicode read
        // of the file gets the title and the name whole.
        WriteFile(FHome + "Sample.ini",
                  "\xEF\xBB\xBF[Sample]\r\nTitle=" + FTitle + "\r\nExe=" + FExeName + "\r\n");
        FSample = ReadFile(BesideProgram("SampleApp.exe"));
        ASSERT_NE(FSample, "<missing>");
        WriteFile(Executable(), Version("1"));
    }

    void TearDown() override {
        CloseApplication();
        for (const std::string& Link : Shortcuts())
            DeleteFileW(Wide(Link).c_str());
        if (!FProductKey.empty())
            SHDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(kUninstallRoot + FProductKey).c_str());
        RunFixture::TearDown();
    }

    std::string Executable() const { return FHome + FExeName; }

    HWND ApplicationWindow() const { return FindWindowW(nullptr, Wide(FTitle).c_str()); }

    // Closes the relaunched application as its user would.
    void CloseApplication() {
        if (const HWND Window = ApplicationWindow())
            PostMessageW(Window, WM_CLOSE, 0, 0);
        WaitFor([&] { return ApplicationWindow() == nullptr; }, 10000);
    }

    // The application asks Tovrin for Update through StartTovrin.h and
    // closes, as a real one does.
    void AskTovrin(const std::string& Update) {
        SetEnvironmentVariableA("TOVRIN_EXE", BesideProgram("Tovrin.exe").c_str());
        Process App = Process::StartUtf8(Executable(), "--update=" + Update + " --linger=700");
        SetEnvironmentVariableA("TOVRIN_EXE", nullptr);
        DWORD Code = 99;
        ASSERT_TRUE(App.WaitForExit(30000, Code));
        EXPECT_EQ(Code, 0u);
    }

    std::vector<std::string> Shortcuts() const { return ShortcutsOf(FNickName); }

    // The uninstall registration under the title, and the three shortcuts.
    void Register() {
        FProductKey = FTitle;
        FNickName = "Nick " + std::to_string(GetCurrentProcessId()) + " " + FWords;
        RegistryKey Key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallRoot + FProductKey).c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, Key.Receive(), nullptr),
                  ERROR_SUCCESS);
        const std::wstring Nick = Wide(FNickName);
        ASSERT_EQ(RegSetValueExW(Key.Get(), L"NickName", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(Nick.c_str()),
                                 static_cast<DWORD>((Nick.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        CreateDirectoryW(Wide(CommonProgramsFolder() + "Tamsel Programs").c_str(), nullptr);
        CreateDirectoryW(Wide(SystemDrive() + "\\Tamsel").c_str(), nullptr);
        CreateDirectoryW(Wide(SystemDrive() + "\\Tamsel\\WIN").c_str(), nullptr);
        for (const std::string& Link : Shortcuts()) {
            WriteFile(Link, "shortcut");
            ASSERT_TRUE(Exists(Link)) << Link;
        }
    }

    bool KeyExists() const {
        RegistryKey Key;
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallRoot + FProductKey).c_str(), 0,
                             KEY_READ, Key.Receive()) == ERROR_SUCCESS;
    }

    std::string FWords;
    std::string FExeName;
    std::string FProductKey;
    std::string FNickName;
};

// Restart and patches through the sample application, then the uninstall:
// each finds, moves, runs and removes what its names name.
TEST_F(ScriptNamesTest, RestartPatchesAndUninstallReachTheFolder) {
    // Restart: the application comes back as it was.
    AskTovrin("RESTART");
    ASSERT_TRUE(RelaunchedCount(2)) << Starts();
    EXPECT_EQ(Starts().find("could not start Tovrin"), std::string::npos) << Starts();
    ASSERT_TRUE(WaitFor([&] { return ApplicationWindow() != nullptr; }, 10000));
    EXPECT_EQ(ReadFile(Executable()), Version("1"));
    CloseApplication();

    // Patches from a folder of the same script: the patch runs from it and
    // the application comes back patched.
    const std::string PatchDir = FHome + FWords + " patches\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(PatchDir).c_str(), nullptr));
    const std::string PatchName = "01Patch" + FWords + ".exe";
    WriteFile(PatchDir + PatchName, Version("2"));
    AskTovrin("\"" + PatchDir + "\"");
    ASSERT_TRUE(RelaunchedCount(4)) << Starts();
    EXPECT_NE(Starts().find("patch " + PatchName + " to version=2\r\n"), std::string::npos)
        << Starts();
    EXPECT_NE(Starts().find("start " + FExeName + " version=2 args=\r\n"), std::string::npos)
        << Starts();
    EXPECT_EQ(ReadFile(Executable()), Version("2"));
    EXPECT_FALSE(Exists(PatchDir));
    ASSERT_TRUE(WaitFor([&] { return ApplicationWindow() != nullptr; }, 10000));
    CloseApplication();

    // Uninstall: the folder, the shortcuts and the registration go.
    Register();
    Process Tovrin = Process::StartUtf8(BesideProgram("Tovrin.exe"),
                                        Quote(kUninstallUtf8) + " " + Quote(kUninstallUtf8) + " " +
                                            Quote(FHome) + " " + FTitle);
    AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    AnswerDialog(Tovrin, "Tamsel Self-Updater - Information", "OK");
    ExpectExitCode(Tovrin, tovrin::exitDone);
    EXPECT_FALSE(Exists(FHome));
    for (const std::string& Link : Shortcuts())
        EXPECT_FALSE(Exists(Link)) << Link;
    EXPECT_FALSE(KeyExists());
}

} // namespace
