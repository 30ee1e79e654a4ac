/*
 * Exercises the saving and restoring of a window's place in an INI file, and the composing of the
 * names of the position and settings files. The fixture gives each test a form and a file name in
 * a temporary folder; the tests call the function and then inspect the form or the file. No file
 * exists until a test or the tested code writes it. The last test works on the shared Framework()
 * state instead and puts it back at the end.
 */
#include "framework/StartUp.h"

#include "base/KernelHandles.h"
#include "forms/Application.h"
#include "framework/FrameworkState.h"
#include "support/AppPump.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

namespace {

class WindowPosition : public testing::Test {
  protected:
    void SetUp() override {
        FFile = FTemp.Path() + "UPHOME.ini";
        FForm = NewForm<TForm>(nullptr, TestFormDesign("Window Position Test"));
        FForm->SetBounds(100, 120, FForm->Width(), FForm->Height());
        FForm->SetPosition(poScreenCenter);
    }
    void TearDown() override { FForm.reset(); }
    // CREATE_ALWAYS drops the old contents, so no key of an earlier case survives. The handle
    // allows no sharing, so it has to be closed, at the end of this function, before the INI file
    // is read.
    void WriteFile(const std::string& Text) {
        const FileHandle Handle(CreateFileA(FFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(Handle);
        DWORD Written = 0;
        ::WriteFile(Handle.Get(), Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
    }
    std::string Read(const char* Section, const char* Key) {
        char Buffer[64] = {};
        GetPrivateProfileStringA(Section, Key, "<none>", Buffer, sizeof Buffer, FFile.c_str());
        return Buffer;
    }

    const fixture::TempFolder FTemp;
    std::string FFile;
    std::unique_ptr<TForm> FForm;
};

// A stored Top counts only above -1000, so -1000 is ignored and -999 is used; Left has no such
// limit at -2000. Without a usable Top nothing moves, whereas a missing or unreadable Left keeps
// the current 100. The key is appended to the section name: "Editor" reads [WINDOWEditor] and does
// not fall back to [WINDOW].
TEST_F(WindowPosition, StoredTopAboveMinus1000MovesTheWindow) {
    const struct {
        const char* Ini; // null: no file
        const char* Key;
        int Top, Left;
        bool Moved; // and kept where it was put when first shown
    } Cases[] = {
        {nullptr, "", 120, 100, false},
        {"[WINDOW]\r\nTop=-1000\r\nLeft=300\r\n", "", 120, 100, false},
        {"[WINDOW]\r\nTop=-5000\r\nLeft=300\r\n", "", 120, 100, false},
        {"[WINDOW]\r\nTop=-999\r\nLeft=300\r\n", "", -999, 300, true},
        {"[WINDOW]\r\nTop=50\r\nLeft=-2000\r\n", "", 50, -2000, true},
        {"[WINDOW]\r\nTop=50\r\n", "", 50, 100, true},
        {"[WINDOW]\r\nTop=abc\r\nLeft=300\r\n", "", 120, 100, false},
        {"[WINDOW]\r\nTop=\r\nLeft=300\r\n", "", 120, 100, false},
        {"[WINDOW]\r\nTop=50\r\nLeft=xyz\r\n", "", 50, 100, true},
        {"[WINDOW]\r\nLeft=300\r\n", "", 120, 100, false},
        {"[WINDOW]\r\nTop=50\r\nLeft=300\r\n", "Editor", 120, 100, false},
        {"[WINDOWEditor]\r\nTop=60\r\nLeft=70\r\n", "Editor", 60, 70, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Ini ? Case.Ini : "no file");
        // The previous case may have moved the form and set poDesigned, so place and mode are both
        // reset.
        FForm->SetBounds(100, 120, FForm->Width(), FForm->Height());
        FForm->SetPosition(poScreenCenter);
        DeleteFileA(FFile.c_str());
        if (Case.Ini)
            WriteFile(Case.Ini);
        RestoreWindowPosition(*FForm, FFile, Case.Key);
        EXPECT_EQ(FForm->Top(), Case.Top);
        EXPECT_EQ(FForm->Left(), Case.Left);
        EXPECT_EQ(FForm->Position(), Case.Moved ? poDesigned : poScreenCenter);
    }
}

// SetUp leaves the form at poScreenCenter, so the restore must come before Show and switch the
// mode for 33 and 44 to last.
TEST_F(WindowPosition, RestoredWindowIsNotCentredWhenShown) {
    WriteFile("[WINDOW]\r\nTop=33\r\nLeft=44\r\n");
    RestoreWindowPosition(*FForm, FFile, "");
    FForm->Show();
    EXPECT_EQ(FForm->Top(), 33);
    EXPECT_EQ(FForm->Left(), 44);
}

TEST_F(WindowPosition, OnlyANormalWindowIsStored) {
    const struct {
        TWindowState State;
        bool Stored;
    } Cases[] = {{wsNormal, true}, {wsMaximized, false}, {wsMinimized, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.State);
        // Old values 7 and 8 are put in first, so a skipped store shows as values left alone
        // rather than as missing keys.
        WriteFile("[WINDOW]\r\nTop=7\r\nLeft=8\r\n");
        FForm = NewForm<TForm>(nullptr, TestFormDesign("Window Position Test"));
        FForm->SetBounds(111, 122, FForm->Width(), FForm->Height());
        FForm->SetPosition(poDesigned);
        FForm->SetWindowState(Case.State);
        FForm->Show();
        ASSERT_EQ(FForm->WindowState(), Case.State);
        StoreWindowPosition(FForm.get(), FFile, "");
        EXPECT_EQ(Read("WINDOW", "Top"), Case.Stored ? "122" : "7");
        EXPECT_EQ(Read("WINDOW", "Left"), Case.Stored ? "111" : "8");
    }
}

TEST_F(WindowPosition, StoringWritesBothKeysInTheKeyedSectionAlsoWhenUnchanged) {
    FForm->Show();
    const std::string Top = std::to_string(FForm->Top()), Left = std::to_string(FForm->Left());
    // Top already holds the form's value and Left is absent, so a store that wrote only after
    // finding Top changed would leave Left out.
    WriteFile("[WINDOWEditor]\r\nTop=" + Top + "\r\n");
    StoreWindowPosition(FForm.get(), FFile, "Editor");
    EXPECT_EQ(Read("WINDOWEditor", "Top"), Top);
    EXPECT_EQ(Read("WINDOWEditor", "Left"), Left);
    EXPECT_EQ(Read("WINDOW", "Top"), "<none>");
}

TEST_F(WindowPosition, NothingIsStoredWithoutAFileNameOrAForm) {
    FForm->Show();
    StoreWindowPosition(nullptr, FFile, "");
    EXPECT_EQ(GetFileAttributesA(FFile.c_str()), INVALID_FILE_ATTRIBUTES);
    StoreWindowPosition(FForm.get(), "", "");
    EXPECT_EQ(GetFileAttributesA(FFile.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The position file takes the program drive and the settings file the data drive. A blank home
// file name, even one of spaces, falls back to folder, code and HOME.ini; any other replaces the
// folder as well, giving C:\Data\My.ini and D:\Data\My.ini.
TEST(HomeFiles, ComposedFromDrivesFolderAndCode) {
    FrameworkState Saved = Framework();
    const struct {
        const char *ProgramDrive, *Folder, *DataDrive, *Code, *HomeFile, *Position, *Settings;
    } Cases[] = {
        {"C:", "\\Apps\\", "C:", "UP", "", "C:\\Apps\\UPHOME.ini", "C:\\Apps\\UPHOME.ini"},
        {"C:", "\\Apps\\", "D:", "UP", "", "C:\\Apps\\UPHOME.ini", "D:\\Apps\\UPHOME.ini"},
        {"\\\\", "server\\share\\Apps\\", "\\\\", "UP", "  ", "\\\\server\\share\\Apps\\UPHOME.ini",
         "\\\\server\\share\\Apps\\UPHOME.ini"},
        {"C:", "\\Apps\\", "D:", "UP", "\\Data\\My.ini", "C:\\Data\\My.ini", "D:\\Data\\My.ini"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Position);
        Framework().ProgramDrive = Case.ProgramDrive;
        Framework().ProgramFolder = Case.Folder;
        Framework().DataDrive = Case.DataDrive;
        SetHomeFiles(Case.Code, Case.HomeFile, "Key");
        EXPECT_EQ(PositionFileName(), Case.Position);
        EXPECT_EQ(SettingsFileName(), Case.Settings);
        EXPECT_EQ(Framework().WindowKey, "Key");
    }
    Framework() = Saved;
}

} // namespace
