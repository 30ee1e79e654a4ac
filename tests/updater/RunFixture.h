#pragma once
// A home folder holding the sample application as App.exe, and the ways a
// test starts Tovrin.exe on it and reads what the user sees.
#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "framework/SystemInfo.h"
#include "framework/UnixCommand.h"
#include "support/FileTree.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"
#include "tovrin/StartTovrin.h"
#include "updater/RunRecord.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace WinDriver;

// The keywords as a caller on a Windows-1252 system writes them on the
// command line it starts Tovrin with.
inline const std::string kPoked = "\xABPOKED\xBB";
inline const std::string kRestart = "\xABRESTART\xBB";
inline const std::string kUninstall = "\xABUNINSTALL\xBB";
// The same keywords as the program holds them once read, in UTF-8.
inline const std::string kPokedUtf8 = "\xC2\xABPOKED\xC2\xBB";
inline const std::string kRestartUtf8 = "\xC2\xABRESTART\xC2\xBB";
inline const std::string kUninstallUtf8 = "\xC2\xABUNINSTALL\xC2\xBB";

// Paths in UTF-8, as the program holds them (ASCII paths are the same in
// every code page).
inline std::string ReadFile(const std::string& Path) {
    FILE* In = _wfopen(Wide(Path).c_str(), L"rb");
    if (!In)
        return "<missing>";
    std::string Content;
    char Piece[65536];
    for (std::size_t Read; (Read = std::fread(Piece, 1, sizeof Piece, In)) > 0;)
        Content.append(Piece, Read);
    std::fclose(In);
    return Content;
}

inline void WriteFile(const std::string& Path, const std::string& Content) {
    if (FILE* Out = _wfopen(Wide(Path).c_str(), L"wb")) {
        std::fwrite(Content.data(), 1, Content.size(), Out);
        std::fclose(Out);
    }
}

// Ends every process started from Folder: a relaunched copy that outlived
// its test would keep the test runner's output pipe open.
inline void EndProcessesIn(const std::string& Folder) {
    const FileHandle Snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!Snapshot)
        return;
    PROCESSENTRY32 Entry = {};
    Entry.dwSize = sizeof Entry;
    for (BOOL More = Process32First(Snapshot.Get(), &Entry); More;
         More = Process32Next(Snapshot.Get(), &Entry)) {
        const ProcessHandle Process(OpenProcess(
            PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, Entry.th32ProcessID));
        if (!Process)
            continue;
        char Path[MAX_PATH];
        DWORD Size = MAX_PATH;
        if (QueryFullProcessImageNameA(Process.Get(), 0, Path, &Size) &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, Path, static_cast<int>(Folder.size()),
                           Folder.c_str(), static_cast<int>(Folder.size())) == CSTR_EQUAL) {
            TerminateProcess(Process.Get(), 0);
            WaitForSingleObject(Process.Get(), 5000);
        }
    }
}

using fixture::utf8::Exists;

// Every file of Folder and below with its content, by relative path
// (a folder's ending with "\" and holding ""), but for Skip and what is in
// it: what a run leaves, whatever the times say.
inline std::map<std::string, std::string> Snapshot(const std::string& Folder,
                                                   const std::string& Skip) {
    std::map<std::string, std::string> Files;
    for (const auto& [Rel, Seen] : fixture::Snapshot(Folder)) {
        if (Rel.empty() || Rel == Skip || (!Skip.empty() && Rel.rfind(Skip + "\\", 0) == 0))
            continue;
        Files[Seen.Folder ? Rel + "\\" : Rel] = Seen.Content;
    }
    return Files;
}

// The three shortcuts the uninstall removes for NickName; none without one.
inline std::vector<std::string> ShortcutsOf(const std::string& NickName) {
    if (NickName.empty())
        return {};
    return {CommonProgramsFolder() + "Tamsel Programs\\" + NickName + ".lnk",
            SystemDrive() + "\\Tamsel\\WIN\\" + NickName + ".lnk",
            CommonDesktopFolder() + NickName + ".lnk"};
}

// The hidden folder beside the home folder that keeps its state.
inline std::string SavedFolder(const std::string& Home) {
    return Home.substr(0, Home.size() - 1) + ".tovrin-saved";
}

// The two ways of running unattended, and whether any window of Tovrin's
// may show (ExitCodeOfUnattendedRun).
struct UnattendedSwitch {
    const char* Option;
    bool NoWindowAtAll;
};
inline constexpr UnattendedSwitch kUnattendedSwitches[] = {{"/SILENT", false},
                                                           {"/VERYSILENT", true}};

// Closes every top-level window captioned Title as its user would, once one
// has appeared when Coming says one is on its way (a relaunch records its
// start before its window opens). False when the awaited window never came
// or a window stayed.
inline bool CloseTitledWindows(const std::string& Title, bool Coming) {
    const auto Shown = [&] { return !TopWindows({Title, "", 0, false}).empty(); };
    if (Coming && !WaitFor(Shown, 10000))
        return false;
    for (HWND Window : TopWindows({Title, "", 0, false}))
        PostMessageA(Window, WM_CLOSE, 0, 0);
    return WaitFor([&] { return !Shown(); }, 10000);
}

// A home folder holding the sample application as App.exe, with versions of
// it told apart by a trailer.
class RunFixture : public testing::Test {
  protected:
    void SetUp() override {
        const auto* Info = testing::UnitTest::GetInstance()->current_test_info();
        // A folder inside the test's own, so a test may rename it.
        FHome = FTemp.Path() + Info->name() + "\\";
        CreateDirectoryA(FHome.c_str(), nullptr);
        FTitle = "Sample " + std::to_string(GetCurrentProcessId()) + " " + Info->name();
        WritePrivateProfileStringA("Sample", "Title", FTitle.c_str(),
                                   (FHome + "Sample.ini").c_str());
        FSample = ReadFile(BesideProgram("SampleApp.exe"));
        ASSERT_NE(FSample, "<missing>");
        WriteFile(Exe(), Version("1"));
    }

    void TearDown() override {
        if (FRunningApp.Running())
            FRunningApp.Terminate();
        CloseRelaunched();
        // Everything started from the test's folder, which goes after this.
        EndProcessesIn(FTemp.Path());
    }

    // Closes the relaunched application as its user would; its start is
    // recorded before its window opens.
    void CloseRelaunched() {
        CloseTitledWindows(FTitle, Starts().find("args=\r\n") != std::string::npos);
    }

    static void RemoveAll(const std::string& Folder) { fixture::RemoveAll(Folder); }

    std::string Version(const std::string& V) const {
        return FSample + "\nSAMPLE-VERSION:" + V + "\n";
    }
    std::string Exe() const { return FHome + "App.exe"; }
    std::string Companion(const std::string& Ext) const { return FHome + "App" + Ext; }
    std::string Starts() const { return ReadFile(FHome + "starts.log"); }

    Process StartTovrin(const std::string& Mode, const std::string& TitleWords,
                        const std::string& ExeName = "App.exe") {
        return Process::Start(BesideProgram("Tovrin.exe"), Quote(ExeName) + " " + Quote(Mode) +
                                                               " " + Quote(FHome) + " " +
                                                               TitleWords);
    }

    // Starts Tovrin while the running application, a program of its own,
    // shows its window with the title: the run waits for it, so the status
    // window stays until LetTheRunGoOn, however fast the test or the machine.
    Process StartTovrinHeldOpen(const std::string& Mode, const std::string& ExeName = "App.exe") {
        FRunningApp = Process::Start(BesideProgram("probe_child.exe"),
                                     "--window=" + Quote(FTitle) +
                                         " --out=" + Quote(FTemp.Path() + "running.log"));
        EXPECT_TRUE(WaitFor(
            [&] {
                return !TopWindows({FTitle, "", FRunningApp.Id(), false}).empty();
            },
            20000));
        return StartTovrin(Mode, FTitle, ExeName);
    }
    // The running application closes and ends, and the run goes on. A key
    // pressed before it has ended may be lost as the focus moves.
    void LetTheRunGoOn() {
        for (HWND Window : TopWindows({FTitle, "", FRunningApp.Id(), false}))
            PostClose(Window);
        DWORD Code = 0;
        EXPECT_TRUE(FRunningApp.WaitForExit(20000, Code)) << "the running application did not end";
    }
    // The whole log of a run started with StartTovrinHeldOpen: the running
    // application closes once the status window is found, and Alt is held
    // once it has ended, while the run moves on.
    std::string HeldFinalLog(Process& Tovrin) {
        return FinalLog(Tovrin, {}, [this] { LetTheRunGoOn(); });
    }

    // The status window and its memo, found without sending them a message
    // (by class and process; a caption of another process is read without
    // one too): the run sleeps during the hand-over, and a message would wait
    // for the pause to end.
    static HWND MemoOf(HWND Status) {
        return Status ? FindWindowExA(Status, nullptr, "TMemo", nullptr) : nullptr;
    }
    static HWND StatusWindow(const Process& Tovrin) {
        HWND Status = nullptr;
        // Shown with its memo: the window may appear before its children.
        WaitFor(
            [&] {
                Status = FindTopWindow({"", "TStatusForm", Tovrin.Id(), true});
                return MemoOf(Status) != nullptr;
            },
            30000, 2);
        return Status;
    }
    static HWND StatusMemo(const Process& Tovrin) { return MemoOf(StatusWindow(Tovrin)); }

    // Holds Alt down for the status window. A key goes to the foreground
    // window's queue, and the run sees it once it has taken it from there.
    // Under Wine the key goes down on the X display itself: Wine takes the
    // keyboard's state from the display whenever one of its windows gets the
    // focus (the relaunched application's, say), and a key pressed only
    // inside Wine would come up then.
    static void HoldAlt(HWND Status) {
        SetForegroundWindow(Status);
        WaitFor([&] { return GetForegroundWindow() == Status || !IsWindow(Status); }, 5000);
        if (!UnderWine() || RunUnixCommand(OnDisplay("keydown Alt_L")) != 0)
            KeyDown(VK_MENU);
    }
    // Another key pressed before Alt comes up, so releasing it opens no menu.
    static void ReleaseAlt() {
        if (UnderWine() && RunUnixCommand(OnDisplay("key Shift_L keyup Alt_L")) == 0)
            return;
        PressKey(VK_SHIFT);
        KeyUp(VK_MENU);
    }
    static std::string OnDisplay(const std::string& Keys) {
        return "DISPLAY='" + XDisplay() + "' xdotool " + Keys;
    }

    // Follows the log until the program ends; returns the last text seen.
    // The window closes right after the last line, so only lines written
    // before a pause are sure to be seen: use FinalLog for the whole log.
    static std::string LogToTheEnd(Process& Tovrin) {
        return LogToTheEnd(Tovrin, StatusMemo(Tovrin), {});
    }

    // The same on a memo found earlier, starting from what was read of it.
    static std::string LogToTheEnd(Process& Tovrin, HWND Memo, std::string Last) {
        WaitFor(
            [&] {
                if (IsWindow(Memo)) {
                    const std::string Text = TextOf(Memo);
                    if (!Text.empty())
                        Last = Text;
                }
                return !Tovrin.Running();
            },
            60000, 2);
        return Last;
    }

    // The whole log, read as a user reads it: Alt held down (from the moment
    // HoldAfter appears in the log, or from the start) keeps the window open
    // at the end; BeforeAltHeld runs just before Alt goes down. Then the user
    // closes it.
    static std::string FinalLog(Process& Tovrin, const std::string& HoldAfter = {},
                                const std::function<void()>& BeforeAltHeld = {}) {
        HWND Status = StatusWindow(Tovrin);
        HWND Memo = MemoOf(Status);
        if (!Memo)
            return "<no status window>";
        // What was read while waiting counts too: the run may end while Alt
        // is being pressed, and the log read then is what the user saw.
        std::string Text;
        if (!HoldAfter.empty())
            WaitFor(
                [&] {
                    if (!IsWindow(Memo))
                        return true;
                    const std::string Now = TextOf(Memo);
                    if (!Now.empty())
                        Text = Now;
                    return Now.find(HoldAfter) != std::string::npos;
                },
                60000, 2);
        if (BeforeAltHeld)
            BeforeAltHeld();
        HoldAlt(Status);
        // The run is over once the log stops growing for a while.
        DWORD StableSince = GetTickCount();
        WaitFor(
            [&] {
                if (!IsWindow(Memo))
                    return true;
                const std::string Now = TextOf(Memo);
                // A window on its way out reads as empty: the log only grows.
                if (!Now.empty() && Now != Text) {
                    Text = Now;
                    StableSince = GetTickCount();
                }
                const bool Ended =
                    Text.find("Launching new version...\r\n") != std::string::npos ||
                    (Text.size() >= 9 && Text.compare(Text.size() - 9, 9, "Failed.\r\n") == 0);
                return Ended && GetTickCount() - StableSince > 700;
            },
            90000, 5);
        ReleaseAlt();
        if (IsWindow(Memo))
            PostClose(Status);
        return Text.empty() ? "<status window gone before it was read>" : Text;
    }

    // Answers a dialog of Tovrin's: presses the button with ButtonText (or
    // closes the dialog when it is empty) and gives the dialog's texts.
    static std::string AnswerDialog(const Process& Tovrin, const std::string& Caption,
                                    const std::string& ButtonText) {
        HWND Dialog = WaitForWindow({Caption, "", Tovrin.Id(), true}, 30000);
        if (!Dialog)
            return "<no dialog " + Caption + ">";
        std::string Texts;
        HWND Button = nullptr;
        for (const ControlInfo& Info : Controls(Dialog)) {
            std::string Plain = Info.Text;
            Plain.erase(std::remove(Plain.begin(), Plain.end(), '&'), Plain.end());
            if (!Button && !ButtonText.empty() && Plain == ButtonText &&
                Info.ClassName.find("utton") != std::string::npos)
                Button = Info.Window;
            Texts += Info.Text + "\n";
        }
        if (Button)
            PostClick(Button);
        else
            PostClose(Dialog);
        WaitFor([&] { return !IsWindow(Dialog); }, 10000);
        return Texts;
    }

    // The entries of the record that Tovrin's run wrote, each without its
    // stamp and ended by "\n", from its command line on: a process id may
    // have served an earlier run too.
    static std::string RecordOfRun(const Process& Tovrin) {
        const std::string Tag = "[" + std::to_string(Tovrin.Id()) + "] ";
        const std::string Record = ReadFile(DefaultRecordFolder() + "Tovrin.log");
        std::string Entries;
        for (size_t At = Record.rfind(Tag + "Command line: "); At != std::string::npos;
             At = Record.find(Tag, At)) {
            At += Tag.size();
            Entries += Record.substr(At, Record.find("\r\n", At) - At) + "\n";
        }
        return Entries;
    }

    // Waits for the end of a run that nobody attends and gives its exit
    // code. The moment a window that would wait for someone appears (a
    // message or question of Tovrin's, or with NoWindowAtAll any visible
    // top-level window of Tovrin's), the test fails and Tovrin is ended:
    // nobody would answer it.
    static DWORD ExitCodeOfUnattendedRun(Process& Tovrin, bool NoWindowAtAll) {
        DWORD Code = 99;
        std::string Seen;
        const bool Ended = WaitFor(
            [&] {
                if (Tovrin.WaitForExit(0, Code))
                    return true;
                for (HWND Window : TopWindows({"", "", Tovrin.Id(), true})) {
                    const std::string Class = ClassOf(Window);
                    if (NoWindowAtAll || Class == "TMessageForm" || Class == "#32770") {
                        Seen = Class + " \"" + CaptionOf(Window) + "\"";
                        return true;
                    }
                }
                return false;
            },
            60000);
        if (!Seen.empty()) {
            ADD_FAILURE() << "Tovrin showed " << Seen;
            Tovrin.Terminate();
        }
        EXPECT_TRUE(Ended) << "the run did not end";
        return Code;
    }

    // Tovrin's exit code tells how the run ended (tovrin::ExitCode).
    static void ExpectExitCode(Process& Tovrin, int Expected) {
        DWORD Code = 99;
        ASSERT_TRUE(Tovrin.WaitForExit(60000, Code));
        EXPECT_EQ(Code, static_cast<DWORD>(Expected));
    }

    // Waits for the relaunched application's start to be recorded.
    bool RelaunchedCount(int Count) {
        return WaitFor(
            [&] {
                const std::string StartLog = Starts();
                int Lines = 0;
                for (size_t At = StartLog.find("start "); At != std::string::npos;
                     At = StartLog.find("start ", At + 1))
                    ++Lines;
                return Lines >= Count;
            },
            20000);
    }

    fixture::TempFolder FTemp; // holds the home folder
    Process FRunningApp;       // of StartTovrinHeldOpen
    std::string FHome;
    std::string FTitle;
    std::string FSample;
};
