#include "framework/HandOff.h"

#include "base/KernelHandles.h"
#include "forms/Application.h"
#include "framework/ParamsBlock.h"
#include "support/AppPump.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

// The receiving side in this test process: the hand-off is installed on the
// application window, and the test plays the second copy of the program.

namespace {

class HandOff : public testing::Test {
  protected:
    void SetUp() override {
        FSavedTitle = Application().Title();
        NewTitle();
    }
    void TearDown() override {
        RemoveHandOff();
        Application().SetTitle(FSavedTitle);
    }

    // A title of its own for each case, so no block or message is shared.
    void NewTitle() {
        RemoveHandOff();
        static int Count = 0;
        FTitle = "Hand-off Test " + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++Count);
        Application().SetTitle(FTitle);
    }

    void Install(bool WithCallback) {
        if (WithCallback)
            InstallHandOff([this](const std::string& Params) { FReceived = Params; });
        else
            InstallHandOff(nullptr);
    }

    // Writes the block as another copy of the program would, Size bytes long.
    MappingHandle WriteBlock(const std::string& Bytes, DWORD Size) {
        MappingHandle Block(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               Size, ("ParamsFor" + FTitle).c_str()));
        EXPECT_TRUE(Block);
        MappedView View(MapViewOfFile(Block.Get(), FILE_MAP_WRITE, 0, 0, Size));
        EXPECT_TRUE(View);
        if (View)
            Bytes.copy(static_cast<char*>(const_cast<void*>(View.Get())), Size);
        return Block;
    }

    LRESULT Send(WPARAM WParam) {
        return SendMessageA(Application().Handle(), RegisterWindowMessageA(FTitle.c_str()), WParam,
                            0);
    }

    std::string FSavedTitle;
    std::string FTitle;
    std::optional<std::string> FReceived;
};

TEST_F(HandOff, MessageIsRegisteredUnderTheTitleAndOthersPassThrough) {
    Install(true);
    EXPECT_NE(HandOffMessage(), 0u);
    EXPECT_EQ(HandOffMessage(), RegisterWindowMessageA(FTitle.c_str()));
    EXPECT_TRUE(Application().InChain(HandOffService));
    char Text[128] = {};
    GetWindowTextA(Application().Handle(), Text, sizeof Text);
    EXPECT_EQ(std::string(Text), FTitle);
    // Another message reaches the window's own procedure, through the chain
    // and through the hand-off called as a window procedure.
    EXPECT_EQ(SendMessageA(Application().Handle(), WM_GETTEXTLENGTH, 0, 0),
              static_cast<LRESULT>(FTitle.size()));
    EXPECT_EQ(HandOffWindowProc(Application().Handle(), WM_GETTEXTLENGTH, 0, 0),
              static_cast<LRESULT>(FTitle.size()));
    EXPECT_FALSE(FReceived);
}

TEST_F(HandOff, ParametersArriveThroughTheBlock) {
    const std::string Long(kParamsBlockSize, 'x');
    const struct {
        std::string Bytes; // written to the block; empty: the block is not written
        DWORD Size;
        std::string Text;
    } Cases[] = {
        {std::string("-open C:\\Data\\Jobs.dat\0rest", 27), 255, "-open C:\\Data\\Jobs.dat"},
        {"", 0, ""},
        {Long, 255, Long},
        // A larger block full of non-zero bytes is still read for 255 only.
        {std::string(8192, 'y'), 8192, std::string(kParamsBlockSize, 'y')},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Size);
        NewTitle();
        Install(true);
        {
            MappingHandle Block;
            if (Case.Size)
                Block = WriteBlock(Case.Bytes, Case.Size);
            FReceived.reset();
            EXPECT_EQ(Send(1), 0);
            ASSERT_TRUE(FReceived);
            EXPECT_EQ(*FReceived, Case.Text);
        }
        // Nothing of the block stays open once the sender has let go.
        MappingHandle Left(OpenFileMappingA(FILE_MAP_READ, FALSE, ("ParamsFor" + FTitle).c_str()));
        EXPECT_FALSE(Left);
    }
}

TEST_F(HandOff, WParamZeroOrNoCallbackOnlyRestoresAndRaises) {
    TForm* Main = Application().MainForm();
    if (!Main)
        Main = &Application().CreateForm<TForm>(TestFormDesign("Hand-off Receiver"));
    const struct {
        bool WithCallback;
        WPARAM WParam;
    } Cases[] = {{true, 0}, {false, 1}, {false, 0}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.WParam);
        NewTitle();
        Install(Case.WithCallback);
        MappingHandle Block = WriteBlock("params", 255);
        Main->Show();
        ShowWindow(Main->Handle(), SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(Main->Handle()));
        FReceived.reset();
        EXPECT_EQ(Send(Case.WParam), 0);
        EXPECT_FALSE(FReceived);
        EXPECT_FALSE(IsIconic(Main->Handle()));
        EXPECT_EQ(GetForegroundWindow(), Main->Handle());
    }
    Main->Hide();
}

TEST_F(HandOff, RemovalTakesItOutOfTheChain) {
    const LONG_PTR Before = GetWindowLongPtrA(Application().Handle(), GWLP_WNDPROC);
    Install(true);
    EXPECT_TRUE(HandOffInstalled());
    RemoveHandOff();
    EXPECT_FALSE(HandOffInstalled());
    EXPECT_FALSE(Application().InChain(HandOffService));
    EXPECT_EQ(GetWindowLongPtrA(Application().Handle(), GWLP_WNDPROC), Before);
    FReceived.reset();
    Send(1);
    EXPECT_FALSE(FReceived);
    // A second removal changes nothing.
    RemoveHandOff();
    EXPECT_EQ(GetWindowLongPtrA(Application().Handle(), GWLP_WNDPROC), Before);
}

} // namespace
