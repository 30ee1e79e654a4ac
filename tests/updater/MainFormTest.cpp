#include "updater/UPMain.h"

#include "components/BackDrop.h"
#include "forms/Application.h"
#include "forms/Image.h"
#include "forms/Screen.h"
#include "updater/UPStat.h"

#include <gtest/gtest.h>

#include <memory>

// The forms are made without running their creation handlers, so no
// status window opens at the first idle moment.

TEST(MainForm, IsBuiltFromItsDesign) {
    auto Main = std::make_unique<TMainForm>(nullptr);
    const int Ppi = Screen().PixelsPerInch();
    EXPECT_EQ(Main->Caption(), "Tamsel Self-Updater");
    EXPECT_EQ(Main->Name(), "MainForm");
    EXPECT_EQ(Main->ClientWidth(), MulDiv(393, Ppi, 120));
    EXPECT_EQ(Main->ClientHeight(), MulDiv(343, Ppi, 120));
    EXPECT_EQ(Main->BorderStyle(), bsDialog);
    EXPECT_EQ(Main->Position(), poScreenCenter);
    EXPECT_NE(Main->Icon(), nullptr);
    auto Style = GetWindowLongPtrA(Main->Handle(), GWL_STYLE);
    EXPECT_TRUE(Style & WS_SYSMENU);
    EXPECT_FALSE(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

    ASSERT_NE(Main->Backdrop, nullptr);
    EXPECT_EQ(Main->FindComponent("Backdrop"), Main->Backdrop);
    EXPECT_EQ(Main->Backdrop->Width(), Main->ClientWidth());
    EXPECT_EQ(Main->Backdrop->Height(), Main->ClientHeight());
    EXPECT_EQ(Main->Backdrop->Direction(), gdUp);
    EXPECT_EQ(Main->TamselImage->Parent(), Main->Backdrop);
    EXPECT_TRUE(Main->TamselImage->Transparent());
    EXPECT_EQ(Main->TamselImage->PictureWidth(), 100);
    EXPECT_EQ(Main->TamselImage->PictureHeight(), 38);
}

TEST(MainForm, LogoStaysTwoPixelsFromTheBottomRightCorner) {
    auto Main = std::make_unique<TMainForm>(nullptr);
    const struct { int Width, Height; } Sizes[] = {{314, 274}, {1024, 700}, {640, 480}, {150, 60}};
    StatusForm = nullptr;
    for (const auto& Size : Sizes) {
        SCOPED_TRACE(Size.Width);
        Main->SetClientWidth(Size.Width);
        Main->SetClientHeight(Size.Height);
        ASSERT_EQ(Main->ClientWidth(), Size.Width);
        Main->FormResize(Main.get());
        EXPECT_EQ(Main->TamselImage->Width(), 100);
        EXPECT_EQ(Main->TamselImage->Height(), 38);
        EXPECT_EQ(Main->TamselImage->Left(), Size.Width - 100 - 2);
        EXPECT_EQ(Main->TamselImage->Top(), Size.Height - 38 - 2);
    }
}

TEST(MainForm, StatusWindowIsCentredOnTheClientAreaNegativeWhenLarger) {
    auto Main = std::make_unique<TMainForm>(nullptr);
    auto Status = std::make_unique<TStatusForm>(Main.get());
    StatusForm = Status.get();
    const int W = Status->Width(), H = Status->Height();
    const struct {
        int Width, Height;
    } Sizes[] = {{1000, 700}, {W + 1, H + 3}, {W - 1, H - 3}, {200, 100}, {151, 51}};
    for (const auto& Size : Sizes) {
        SCOPED_TRACE(Size.Width);
        Main->SetClientWidth(Size.Width);
        Main->SetClientHeight(Size.Height);
        ASSERT_EQ(Main->ClientWidth(), Size.Width);
        ASSERT_EQ(Main->ClientHeight(), Size.Height);
        Main->FormResize(Main.get());
        // Division truncating toward zero, as C++ does.
        EXPECT_EQ(Status->Left(), (Size.Width - W) / 2);
        EXPECT_EQ(Status->Top(), (Size.Height - H) / 2);
        EXPECT_EQ(Status->Width(), W);
    }
    EXPECT_LT(Status->Left(), 0);
    Status.reset();
    EXPECT_EQ(StatusForm, nullptr);
}

TEST(MainForm, CreationMaximisesAndTheFirstResizePlacesOnlyTheLogo) {
    StatusForm = reinterpret_cast<TStatusForm*>(1);
    auto Main = NewForm<TMainForm>(nullptr);
    EXPECT_EQ(StatusForm, nullptr);
    EXPECT_EQ(Main->WindowState(), wsMaximized);
    Main->Show();
    EXPECT_TRUE(IsZoomed(Main->Handle()));
    EXPECT_EQ(Main->TamselImage->Left(), Main->ClientWidth() - 102);
    EXPECT_EQ(Main->TamselImage->Top(), Main->ClientHeight() - 40);
    EXPECT_EQ(Main->Backdrop->Width(), Main->ClientWidth());
}
