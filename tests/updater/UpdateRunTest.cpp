// The update run through Tovrin.exe, with the sample application as the
// real calling application.
#include "support/WinDriver.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using namespace WinDriver;

namespace {

const std::string kPoked = "\xABPOKED\xBB";
const std::string kRestart = "\xABRESTART\xBB";
const std::string kUninstall = "\xABUNINSTALL\xBB";

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& Path, const std::string& Content) {
    std::ofstream(Path, std::ios::binary) << Content;
}

bool Exists(const std::string& Path) { return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A home folder holding the sample application as App.exe, with versions of
// it told apart by a trailer.
class UpdateRunTest : public testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        home_ = std::string(temp) + "tovrin-run-" + info->name() + "-" +
                std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(home_.c_str(), nullptr);
        title_ = "Sample " + std::to_string(GetCurrentProcessId()) + " " + info->name();
        WritePrivateProfileStringA("Sample", "Title", title_.c_str(), (home_ + "Sample.ini").c_str());
        sample_ = ReadFile(BesideProgram("SampleApp.exe"));
        ASSERT_NE(sample_, "<missing>");
        WriteFile(Exe(), Version("1"));
    }

    void TearDown() override {
        // The relaunched application ends with the test; its start is
        // recorded before its window opens.
        if (Starts().find("args=\r\n") != std::string::npos)
            WaitFor([&] { return !TopWindows({title_, "", 0, false}).empty(); }, 5000);
        for (HWND window : TopWindows({title_, "", 0, false}))
            PostMessageA(window, WM_CLOSE, 0, 0);
        WaitFor([&] { return TopWindows({title_, "", 0, false}).empty(); }, 5000);
        RemoveAll(home_);
    }

    static void RemoveAll(const std::string& Folder) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((Folder + "*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..")
                    continue;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveAll(Folder + name + "\\");
                else
                    DeleteFileA((Folder + name).c_str());
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
        RemoveDirectoryA(Folder.c_str());
    }

    std::string Version(const std::string& V) const { return sample_ + "\nSAMPLE-VERSION:" + V + "\n"; }
    std::string Exe() const { return home_ + "App.exe"; }
    std::string Companion(const std::string& Ext) const { return home_ + "App" + Ext; }
    std::string Starts() const { return ReadFile(home_ + "starts.log"); }

    Process StartTovrin(const std::string& Mode, const std::string& TitleWords) {
        return Process::Start(BesideProgram("Tovrin.exe"),
                              Quote("App.exe") + " " + Quote(Mode) + " " + Quote(home_) + " " + TitleWords);
    }

    static HWND StatusMemo(const Process& Tovrin) {
        WindowFilter filter{"Self-Update Status", "", Tovrin.Id(), true};
        HWND status = WaitForWindow(filter, 30000);
        return status ? FindControl(status, "TMemo") : nullptr;
    }

    // Follows the log until the program ends; returns the last text seen.
    // The window closes right after the last line, so only lines written
    // before a pause are sure to be seen: use FinalLog for the whole log.
    static std::string LogToTheEnd(Process& Tovrin) {
        HWND memo = StatusMemo(Tovrin);
        std::string last;
        WaitFor(
            [&] {
                if (IsWindow(memo)) {
                    const std::string text = TextOf(memo);
                    if (!text.empty())
                        last = text;
                }
                return !Tovrin.Running();
            },
            60000, 2);
        return last;
    }

    // The whole log, read as a user reads it: Alt held down (from the moment
    // HoldAfter appears in the log) keeps the window open at the end. Then
    // the user closes it.
    static std::string FinalLog(Process& Tovrin, const std::string& HoldAfter = {}) {
        HWND memo = StatusMemo(Tovrin);
        if (!memo)
            return "<no status window>";
        if (!HoldAfter.empty())
            WaitFor([&] { return TextOf(memo).find(HoldAfter) != std::string::npos; }, 60000, 2);
        KeyDown(VK_MENU);
        std::string text;
        // The run is over once the log stops growing for a while.
        DWORD stableSince = GetTickCount();
        WaitFor(
            [&] {
                if (!IsWindow(memo))
                    return true;
                const std::string now = TextOf(memo);
                if (now != text) {
                    text = now;
                    stableSince = GetTickCount();
                }
                const bool ended = text.find("Launching new version...\r\n") != std::string::npos ||
                                   text.find("Failed.\r\n") == text.size() - 9;
                return ended && GetTickCount() - stableSince > 700;
            },
            90000, 5);
        KeyUp(VK_MENU);
        if (IsWindow(memo))
            PostClose(GetAncestor(memo, GA_ROOT));
        return text;
    }

    // Answers a dialog of Tovrin's: presses the button with ButtonText (or
    // closes the dialog when it is empty) and gives the dialog's texts.
    static std::string AnswerDialog(const Process& Tovrin, const std::string& Caption,
                                    const std::string& ButtonText) {
        HWND dialog = WaitForWindow({Caption, "", Tovrin.Id(), true}, 30000);
        if (!dialog)
            return "<no dialog " + Caption + ">";
        std::string texts;
        HWND button = nullptr;
        for (const ControlInfo& info : Controls(dialog)) {
            std::string plain = info.Text;
            plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
            if (!button && !ButtonText.empty() && plain == ButtonText && info.ClassName.find("utton") != std::string::npos)
                button = info.Window;
            texts += info.Text + "\n";
        }
        if (button)
            PostClick(button);
        else
            PostClose(dialog);
        WaitFor([&] { return !IsWindow(dialog); }, 10000);
        return texts;
    }

    static void ExpectExitCode0(Process& Tovrin) {
        DWORD code = 99;
        ASSERT_TRUE(Tovrin.WaitForExit(60000, code));
        EXPECT_EQ(code, 0u);
    }

    // Waits for the relaunched application's start to be recorded.
    bool RelaunchedCount(int Count) {
        return WaitFor(
            [&] {
                const std::string starts = Starts();
                int lines = 0;
                for (size_t at = starts.find("start "); at != std::string::npos; at = starts.find("start ", at + 1))
                    ++lines;
                return lines >= Count;
            },
            20000);
    }

    std::string home_;
    std::string title_;
    std::string sample_;
};

const char kRestartLog[] = "Waiting for running version to close...Done.\r\n"
                           "Waiting for running version to terminate...Done.\r\n"
                           "Launching new version...\r\n";

TEST_F(UpdateRunTest, ThreeArgumentsShowTheUsageAndTouchNothing) {
    Process tovrin = Process::Start(BesideProgram("Tovrin.exe"),
                                    Quote("App.exe") + " " + Quote(kRestart) + " " + Quote(home_));
    const std::string message = AnswerDialog(tovrin, "Tamsel Self-Updater - Error", "OK");
    EXPECT_NE(message.find("Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}"),
              std::string::npos) << message;
    ExpectExitCode0(tovrin);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

TEST_F(UpdateRunTest, RestartWaitsForTheHiddenWindowThenRelaunches) {
    Process app = Process::Start(Exe(), "--hidden");
    ASSERT_TRUE(WaitFor([&] { return !TopWindows({title_, "", app.Id(), false}).empty(); }, 20000));

    // The title comes as several unquoted words with extra blanks.
    std::string words = title_;
    for (size_t at = words.find(' '); at != std::string::npos; at = words.find(' ', at + 3))
        words.replace(at, 1, "   ");
    Process tovrin = StartTovrin(kRestart, words);
    HWND memo = StatusMemo(tovrin);
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(WaitFor([&] { return TextOf(memo) == "Waiting for running version to close..."; }, 20000));
    // Still waiting while the window is there.
    EXPECT_FALSE(WaitFor([&] { return TextOf(memo) != "Waiting for running version to close..."; }, 500));

    for (HWND window : TopWindows({title_, "", app.Id(), false}))
        PostClose(window);
    EXPECT_EQ(FinalLog(tovrin, "Waiting for running version to terminate..."), kRestartLog);
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(2));
    const std::string starts = Starts();
    EXPECT_NE(starts.find("start App.exe version=1 args=\r\n"), std::string::npos) << starts;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

TEST_F(UpdateRunTest, SampleApplicationAsksForTheUpdateItself) {
    // The calling application starts Tovrin and closes, as a real one does.
    SetEnvironmentVariableA("TOVRIN_EXE", BesideProgram("Tovrin.exe").c_str());
    Process app = Process::Start(Exe(), "--update=RESTART --linger=700");
    SetEnvironmentVariableA("TOVRIN_EXE", nullptr);
    ASSERT_TRUE(RelaunchedCount(2));
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
}

struct ReplacementCase {
    const char* name;
    std::string mode;
    bool sameDay;
    const char* expectedExe;
    bool ppkLeft;
};

TEST_F(UpdateRunTest, ReplacementIsUsedOnlyInPatchModeAndOnlyFromTheSameDay) {
    const std::string patchDir = home_ + "patches\\";
    const ReplacementCase cases[] = {
        {"patch, same day", patchDir, true, "2", false},
        {"patch, other day", patchDir, false, "1", true},
        {"restart, same day", kRestart, true, "1", true},
        {"poked, same day", kPoked, true, "1", true},
    };
    int runs = 0;
    for (const ReplacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Exe(), Version("1"));
        WriteFile(Companion(".ppk"), Version("2"));
        DeleteFileA(Companion(".pkd").c_str());
        CreateDirectoryA(patchDir.c_str(), nullptr);
        if (!c.sameDay) {
            HANDLE h = CreateFileA(Companion(".ppk").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            FILETIME old = {0, 0x01C00000}; // a day long gone
            SetFileTime(h, nullptr, nullptr, &old);
            CloseHandle(h);
        }
        Process tovrin = StartTovrin(c.mode, title_);
        LogToTheEnd(tovrin);
        ExpectExitCode0(tovrin);
        EXPECT_EQ(ReadFile(Exe()), Version(c.expectedExe));
        EXPECT_EQ(Exists(Companion(".ppk")), c.ppkLeft);
        EXPECT_FALSE(Exists(Companion(".prv")));
        // The relaunched copy must be gone before the next run waits for it.
        ASSERT_TRUE(RelaunchedCount(++runs));
        ASSERT_TRUE(WaitFor([&] { return !TopWindows({title_, "", 0, false}).empty(); }, 10000));
        for (HWND window : TopWindows({title_, "", 0, false}))
            PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return TopWindows({title_, "", 0, false}).empty(); }, 10000));
        DeleteFileA(Companion(".ppk").c_str());
    }
}

TEST_F(UpdateRunTest, StalePreviousIsRemovedBeforeTheHandOver) {
    WriteFile(Companion(".prv"), Version("0"));
    Process tovrin = StartTovrin(kRestart, title_);
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, AnEarlierRunStoppedAfterTheMoveIsRepaired) {
    DeleteFileA(Exe().c_str());
    WriteFile(Companion(".prv"), Version("1"));
    Process tovrin = StartTovrin(kRestart, title_);
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, PokedPutsTheBuildInPlace) {
    WriteFile(Companion(".pkd"), Version("P"));
    Process tovrin = StartTovrin(kPoked, title_);
    const std::string log = FinalLog(tovrin);
    EXPECT_NE(log.find("Activating POKED version...Done.\r\nLaunching new version...\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Exe()), Version("P"));
    EXPECT_FALSE(Exists(Companion(".pkd")));
    ASSERT_TRUE(RelaunchedCount(1));
    EXPECT_NE(Starts().find("version=P"), std::string::npos);
}

TEST_F(UpdateRunTest, PokedWithoutBuildKeepsTheExecutableAndSaysFailed) {
    Process tovrin = StartTovrin(kPoked, title_);
    const std::string log = FinalLog(tovrin);
    EXPECT_NE(log.find("Activating POKED version...Failed.\r\nLaunching new version...\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, UninstallKeywordAsPatchFolderAloneIsAnUpdate) {
    Process tovrin = StartTovrin(kUninstall, title_);
    const std::string log = FinalLog(tovrin, "Cleaning up...Done.");
    EXPECT_EQ(log.rfind("Waiting for running version to close...Done.\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Launching new version...\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, AltHeldAtTheEndKeepsTheLogOpen) {
    Process tovrin = StartTovrin(kRestart, title_);
    HWND memo = StatusMemo(tovrin);
    ASSERT_NE(memo, nullptr);
    KeyDown(VK_MENU);
    const bool launched = WaitFor([&] { return TextOf(memo) == kRestartLog; }, 30000);
    // Still open a while later, with the whole log.
    const bool closed = WaitFor([&] { return !tovrin.Running(); }, 1000);
    KeyUp(VK_MENU);
    ASSERT_TRUE(launched) << TextOf(memo);
    EXPECT_FALSE(closed);
    EXPECT_EQ(TextOf(memo), kRestartLog);

    PostClose(GetAncestor(memo, GA_ROOT));
    ExpectExitCode0(tovrin);
}

TEST_F(UpdateRunTest, BlankTitleDoesNotWaitForCaptionlessWindows) {
    Process tovrin = StartTovrin(kRestart, Quote("   "));
    EXPECT_EQ(FinalLog(tovrin), kRestartLog);
    ExpectExitCode0(tovrin);
    ASSERT_TRUE(RelaunchedCount(1));
}

TEST_F(UpdateRunTest, GivingUpOnAHeldExecutableLeavesEveryFileAsItWas) {
    WriteFile(Companion(".ppk"), Version("2"));
    HANDLE held = CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", "300");
    Process tovrin = StartTovrin(home_ + "patches\\", title_);
    SetEnvironmentVariableA("TOVRIN_MOVE_PATIENCE_MS", nullptr);
    const std::string question = AnswerDialog(tovrin, "Tamsel Self-Updater - Confirm", "Give Up");
    EXPECT_NE(question.find("Keep Waiting"), std::string::npos) << question;
    // The window closes right after the last word, which the log reader
    // may miss; what it saw must be the start of this log.
    const std::string log = LogToTheEnd(tovrin);
    CloseHandle(held);
    const std::string expected = "Waiting for running version to close...Done.\r\n"
                                 "Waiting for running version to terminate...Failed.\r\n";
    EXPECT_EQ(expected.compare(0, log.size(), log), 0) << log;
    EXPECT_GE(log.size(), expected.size() - 9) << log;
    ExpectExitCode0(tovrin);
    EXPECT_EQ(ReadFile(Exe()), Version("1"));
    EXPECT_EQ(ReadFile(Companion(".ppk")), Version("2"));
    EXPECT_FALSE(Exists(Companion(".prv")));
    EXPECT_EQ(Starts(), "<missing>");
}

} // namespace
