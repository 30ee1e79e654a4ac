#include "updater/UPStat.h"

#include "forms/Application.h"
#include "forms/Memo.h"
#include "forms/Screen.h"
#include "framework/IdleFire.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

TEST(StatusForm, IsBuiltFromItsDesignAndKnownWhileItExists) {
    auto Status = NewForm<TStatusForm>(nullptr);
    EXPECT_EQ(StatusForm, Status.get());
    EXPECT_EQ(Status->Caption(), "Self-Update Status");
    EXPECT_EQ(Status->BorderStyle(), bsToolWindow);
    const int Ppi = Screen().PixelsPerInch();
    EXPECT_EQ(Status->ClientWidth(), MulDiv(355, Ppi, 120));
    EXPECT_EQ(Status->ClientHeight(), MulDiv(309, Ppi, 120));
    EXPECT_EQ(Status->ActiveControl(), nullptr);

    TMemo* Memo = Status->StatusMemo;
    EXPECT_EQ(Status->FindComponent("StatusMemo"), Memo);
    EXPECT_EQ(Memo->Width(), Status->ClientWidth());
    EXPECT_EQ(Memo->Height(), Status->ClientHeight());
    EXPECT_EQ(Memo->Color(), clBtnFace);
    // A vertical scroll bar and no horizontal one, as the user sees it.
    const auto Style = GetWindowLongPtrA(Memo->Handle(), GWL_STYLE);
    EXPECT_TRUE(Style & WS_VSCROLL);
    EXPECT_FALSE(Style & WS_HSCROLL);
    // What the user types does not change the log, and Tab passes it by.
    Status->WriteStatus("Reading patch list...", LineEnd::Open);
    SendMessageA(Memo->Handle(), WM_CHAR, 'x', 0);
    EXPECT_EQ(Memo->Text(), "Reading patch list...");
    EXPECT_FALSE(Style & WS_TABSTOP);
    // A line wider than the window stays one line: nothing is wrapped.
    Status->WriteStatus(std::string(400, 'w'), LineEnd::End);
    EXPECT_EQ(SendMessageA(Memo->Handle(), EM_GETLINECOUNT, 0, 0), 2);

    Status.reset();
    EXPECT_EQ(StatusForm, nullptr);
}

TEST(StatusForm, WriteStatusAppendsPiecesAndLineEnds) {
    using Piece = std::pair<const char*, LineEnd>;
    const struct {
        std::vector<Piece> Pieces;
        const char* Log;
    } Cases[] = {
        {{{"Reading patch list...", LineEnd::Open}, {"Done.", LineEnd::End}},
         "Reading patch list...Done.\r\n"},
        {{{"Starting", LineEnd::End}}, "Starting\r\n"},
        {{{"", LineEnd::End}}, "\r\n"},
        {{{"", LineEnd::Open}}, ""},
        {{{"Waiting...", LineEnd::Open},
          {"Done.", LineEnd::End},
          {"Running 01Patch1.exe...", LineEnd::Open},
          {"0", LineEnd::End}},
         "Waiting...Done.\r\nRunning 01Patch1.exe...0\r\n"},
        {{{"A long line that runs past the right edge of the status window", LineEnd::End}},
         "A long line that runs past the right edge of the status window\r\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Log);
        // Without its creation handler: one run may be scheduled per process.
        auto Status = std::make_unique<TStatusForm>(nullptr);
        for (const Piece& Item : Case.Pieces)
            Status->WriteStatus(Item.first, Item.second);
        EXPECT_EQ(Status->StatusMemo->Text(), Case.Log);
    }
}

TEST(StatusForm, OneStepReadsAsOneLine) {
    auto Status = NewForm<TStatusForm>(nullptr);
    Status->WriteStatus("Reading patch list...", LineEnd::Open);
    Status->WriteStatus("Done.", LineEnd::End);
    HWND Memo = Status->StatusMemo->Handle();
    // The text's final line end opens an empty second line.
    EXPECT_EQ(SendMessageA(Memo, EM_GETLINECOUNT, 0, 0), 2);
    char Line[64] = {};
    *reinterpret_cast<WORD*>(Line) = sizeof(Line) - 1;
    LRESULT Length = SendMessageA(Memo, EM_GETLINE, 0, reinterpret_cast<LPARAM>(Line));
    EXPECT_EQ(std::string(Line, Length), "Reading patch list...Done.");
}

TEST(StatusForm, WriteStatusLetsPendingMessagesThrough) {
    auto Status = NewForm<TStatusForm>(nullptr);
    bool Handled = false;
    auto Other = NewForm<TForm>(nullptr, TestFormDesign("Other Window"));
    Other->OnResize = [&](TComponent*) { Handled = true; };
    PostMessageA(Other->Handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10));
    Status->WriteStatus("Waiting...", LineEnd::Open);
    EXPECT_TRUE(Handled);
}

TEST(StatusForm, EscAndEnterLeaveItOpen) {
    // Without its creation handler, so no run is scheduled.
    auto Status = std::make_unique<TStatusForm>(nullptr);
    bool OpenAfterKeys = false;
    int Result = -1;
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) {
        IdleFire(PendingCallback::IsAnError, [&](TComponent*) {
            for (WPARAM Key : {VK_ESCAPE, VK_RETURN})
                PostMessageA(GetFocus(), WM_KEYDOWN, Key, 0);
            Application().ProcessMessages();
            OpenAfterKeys = Status->Visible() && Status->ModalResult() == mrNone;
            Status->Close();
        });
        Result = Status->ShowModal();
    });
    ASSERT_TRUE(PumpUntil([&] { return Result != -1; }));
    EXPECT_TRUE(OpenAfterKeys);
    EXPECT_EQ(Result, mrCancel);
}

TEST(StatusForm, ALongLogShowsItsNewestLine) {
    // Without its creation handler, so no run is scheduled.
    auto Status = std::make_unique<TStatusForm>(nullptr);
    Status->Show();
    const int Lines = 60;
    for (int Line = 1; Line <= Lines; ++Line) {
        Status->WriteStatus("Running patch " + std::to_string(Line) + "...", LineEnd::Open);
        Status->WriteStatus("Done.", LineEnd::End);
    }
    HWND Memo = Status->StatusMemo->Handle();
    RECT Client{};
    GetClientRect(Memo, &Client);
    // The line under the bottom edge of the log is the empty one after the
    // last line end; the one above it is the newest entry.
    const LRESULT Below = SendMessageA(Memo, EM_CHARFROMPOS, 0, MAKELPARAM(2, Client.bottom - 2));
    EXPECT_EQ(HIWORD(Below), Lines);
    EXPECT_GT(SendMessageA(Memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST(StatusForm, ClosedBeforeItsRunStartsItNeverRunsIt) {
    Application().SetTitle("StatusForm Test");
    const bool IdleHandlerBefore = static_cast<bool>(Application().OnIdle());
    auto First = NewForm<TStatusForm>(nullptr);
    First.reset();
    // Were the first window's run still scheduled, this one's would be a
    // second, reported as a programming error; and the first one's would
    // run on a window that is gone.
    WinDriver::DialogAnswerer Box("StatusForm Test - Error", "OK", "");
    auto Second = NewForm<TStatusForm>(nullptr);
    Box.StopLooking();
    EXPECT_FALSE(Box.Wait()) << Box.Message();
    Second.reset();
    EXPECT_EQ(static_cast<bool>(Application().OnIdle()), IdleHandlerBefore);
}
