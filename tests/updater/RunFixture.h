#pragma once
// A home folder holding the sample application as App.exe, and the ways a
// test starts Tovrin.exe on it and reads what the user sees.
#include "base/KernelHandles.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using namespace WinDriver;

inline const std::string kPoked = "\xABPOKED\xBB";
inline const std::string kRestart = "\xABRESTART\xBB";
inline const std::string kUninstall = "\xABUNINSTALL\xBB";

inline std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& Path, const std::string& Content) {
    std::ofstream(Path, std::ios::binary) << Content;
}

// Ends every process started from Folder: a relaunched copy that outlived
// its test would keep the test runner's output pipe open.
inline void EndProcessesIn(const std::string& Folder) {
    const FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.Get(), &entry); more;
         more = Process32Next(snapshot.Get(), &entry)) {
        const ProcessHandle process(OpenProcess(
            PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
        if (!process)
            continue;
        char path[MAX_PATH];
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameA(process.Get(), 0, path, &size) &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, static_cast<int>(Folder.size()),
                           Folder.c_str(), static_cast<int>(Folder.size())) == CSTR_EQUAL) {
            TerminateProcess(process.Get(), 0);
            WaitForSingleObject(process.Get(), 5000);
        }
    }
}

inline bool Exists(const std::string& Path) {
    return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A home folder holding the sample application as App.exe, with versions of
// it told apart by a trailer.
class RunFixture : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // A folder inside the test's own, so a test may rename it.
        home_ = temp_.Path() + info->name() + "\\";
        CreateDirectoryA(home_.c_str(), nullptr);
        title_ = "Sample " + std::to_string(GetCurrentProcessId()) + " " + info->name();
        WritePrivateProfileStringA("Sample", "Title", title_.c_str(),
                                   (home_ + "Sample.ini").c_str());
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
        // Everything started from the test's folder, which goes after this.
        EndProcessesIn(temp_.Path());
    }

    static void RemoveAll(const std::string& Folder) { fixture::RemoveAll(Folder); }

    std::string Version(const std::string& V) const {
        return sample_ + "\nSAMPLE-VERSION:" + V + "\n";
    }
    std::string Exe() const { return home_ + "App.exe"; }
    std::string Companion(const std::string& Ext) const { return home_ + "App" + Ext; }
    std::string Starts() const { return ReadFile(home_ + "starts.log"); }

    Process StartTovrin(const std::string& Mode, const std::string& TitleWords) {
        return Process::Start(BesideProgram("Tovrin.exe"), Quote("App.exe") + " " + Quote(Mode) +
                                                               " " + Quote(home_) + " " +
                                                               TitleWords);
    }

    // The status window and its memo, found without sending them a message:
    // the run sleeps for two seconds during the hand-over, and a test that
    // waited on the window then would miss what happens next.
    static HWND MemoOf(HWND Status) {
        return Status ? FindWindowExA(Status, nullptr, "TMemo", nullptr) : nullptr;
    }
    static HWND StatusWindow(const Process& Tovrin) {
        HWND status = nullptr;
        // Shown with its memo: the window may appear before its children.
        WaitFor(
            [&] {
                status = FindTopWindow({"Self-Update Status", "", Tovrin.Id(), true});
                return MemoOf(status) != nullptr;
            },
            30000, 2);
        return status;
    }
    static HWND StatusMemo(const Process& Tovrin) { return MemoOf(StatusWindow(Tovrin)); }

    // Holds Alt down for the status window. A key goes to the foreground
    // window's queue, and the run sees it once it has taken it from there.
    static void HoldAlt(HWND Status) {
        SetForegroundWindow(Status);
        WaitFor([&] { return GetForegroundWindow() == Status || !IsWindow(Status); }, 5000);
        KeyDown(VK_MENU);
    }
    // Another key pressed before Alt comes up, so releasing it opens no menu.
    static void ReleaseAlt() {
        PressKey(VK_SHIFT);
        KeyUp(VK_MENU);
    }

    // Follows the log until the program ends; returns the last text seen.
    // The window closes right after the last line, so only lines written
    // before a pause are sure to be seen: use FinalLog for the whole log.
    static std::string LogToTheEnd(Process& Tovrin) {
        return LogToTheEnd(Tovrin, StatusMemo(Tovrin), {});
    }

    // The same on a memo found earlier, starting from what was read of it.
    static std::string LogToTheEnd(Process& Tovrin, HWND memo, std::string last) {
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
    // HoldAfter appears in the log, or from the start) keeps the window open
    // at the end. Then the user closes it.
    static std::string FinalLog(Process& Tovrin, const std::string& HoldAfter = {}) {
        HWND status = StatusWindow(Tovrin);
        HWND memo = MemoOf(status);
        if (!memo)
            return "<no status window>";
        // What was read while waiting counts too: the run may end while Alt
        // is being pressed, and the log read then is what the user saw.
        std::string text;
        if (!HoldAfter.empty())
            WaitFor(
                [&] {
                    if (!IsWindow(memo))
                        return true;
                    const std::string now = TextOf(memo);
                    if (!now.empty())
                        text = now;
                    return now.find(HoldAfter) != std::string::npos;
                },
                60000, 2);
        HoldAlt(status);
        // The run is over once the log stops growing for a while.
        DWORD stableSince = GetTickCount();
        WaitFor(
            [&] {
                if (!IsWindow(memo))
                    return true;
                const std::string now = TextOf(memo);
                // A window on its way out reads as empty: the log only grows.
                if (!now.empty() && now != text) {
                    text = now;
                    stableSince = GetTickCount();
                }
                const bool ended = text.find("Launching new version...\r\n") != std::string::npos ||
                                   text.find("Failed.\r\n") == text.size() - 9;
                return ended && GetTickCount() - stableSince > 700;
            },
            90000, 5);
        ReleaseAlt();
        if (IsWindow(memo))
            PostClose(status);
        return text.empty() ? "<status window gone before it was read>" : text;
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
            if (!button && !ButtonText.empty() && plain == ButtonText &&
                info.ClassName.find("utton") != std::string::npos)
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
                for (size_t at = starts.find("start "); at != std::string::npos;
                     at = starts.find("start ", at + 1))
                    ++lines;
                return lines >= Count;
            },
            20000);
    }

    fixture::TempFolder temp_; // holds the home folder
    std::string home_;
    std::string title_;
    std::string sample_;
};
