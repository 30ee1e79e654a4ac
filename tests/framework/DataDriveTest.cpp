#include "framework/DataDrive.h"

#include "base/KernelHandles.h"

#include "framework/FrameworkState.h"
#include "framework/StartUp.h"
#include "framework/UnixCommand.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

// The drives that fail here end the program (termination and a raised
// error); the end-to-end tests run those in Tovrin.exe.

namespace {

bool DrivePresent(char Letter) {
    return (GetLogicalDrives() >> (Letter - 'A')) & 1;
}

class DataDrive : public testing::Test {
  protected:
    void SetUp() override {
        FSaved = Framework();
        FFolder = FTemp.Path();
        CreateDirectoryA((FFolder + "Sub\\").c_str(), nullptr);
        // The framework state as the start-up leaves it for a program in Folder.
        SplitProgramPath(FFolder + "Tovrin.exe", Framework().ProgramDrive,
                         Framework().ProgramFolder);
    }
    void TearDown() override { Framework() = FSaved; }
    void WriteSetting(const std::string& In, const std::string& Text) {
        const FileHandle File(CreateFileA((In + "DATADRV.INI").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(File);
        DWORD Written = 0;
        WriteFile(File.Get(), Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
    }

    FrameworkState FSaved;
    const fixture::TempFolder FTemp;
    std::string FFolder;
};

TEST_F(DataDrive, NamedDriveThatExistsBecomesThePrefixOfTheSettingsFile) {
    ASSERT_TRUE(DrivePresent('Z'));
    const std::string ProgramDrive = Framework().ProgramDrive;
    const std::string Rest = Framework().ProgramFolder + "UPHOME.ini";
    const struct {
        const char* Ini;       // DATADRV.INI beside the program; null: none
        const char* DataDrive; // the prefix that results
    } Cases[] = {
        {nullptr, nullptr},
        {"[ApplicationData]\r\nDrive=Z:\r\n", "Z:"},
        {"[ApplicationData]\r\nDrive=Z:\\Data\r\n", "Z:\\Data"},
        // No usable value: the program's own drive, as without the file.
        {"[ApplicationData]\r\nDrive=\r\n", nullptr},
        {"[ApplicationData]\r\nOther=Z:\r\n", nullptr},
        {"[Elsewhere]\r\nDrive=Z:\r\n", nullptr},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Ini ? Case.Ini : "no file");
        DeleteFileA((FFolder + "DATADRV.INI").c_str());
        if (Case.Ini)
            WriteSetting(FFolder, Case.Ini);
        Framework().DataDrive = "unset";
        CheckDataDrive();
        const std::string Expected = Case.DataDrive ? Case.DataDrive : ProgramDrive;
        EXPECT_EQ(Framework().DataDrive, Expected);
        SetHomeFiles("UP", "", "");
        EXPECT_EQ(SettingsFileName(), Expected + Rest);
        EXPECT_EQ(PositionFileName(), ProgramDrive + Rest);
    }
}

// A drive the installer wrote in lower case is the same drive: the setting
// is kept as written and the program runs on.
TEST_F(DataDrive, DriveWrittenInLowerCaseExists) {
    const MappedDrive D('D', FFolder + "Sub\\");
    ASSERT_TRUE(D.Mapped());
    for (const char* Drive : {"d:", "D:", "d:\\Data"}) {
        SCOPED_TRACE(Drive);
        WriteSetting(FFolder, std::string("[ApplicationData]\r\nDrive=") + Drive + "\r\n");
        // A drive found missing would end the test program with a message.
        ASSERT_TRUE(DriveExists(Drive[0]));
        EXPECT_NO_THROW(CheckDataDrive());
        EXPECT_EQ(Framework().DataDrive, Drive);
    }
}

TEST_F(DataDrive, SettingInAnotherFolderIsNotSeen) {
    ASSERT_FALSE(DrivePresent('Q'));
    WriteSetting(FFolder + "Sub\\", "[ApplicationData]\r\nDrive=Q:\r\n");
    CheckDataDrive();
    EXPECT_EQ(Framework().DataDrive, Framework().ProgramDrive);
    EXPECT_EQ(ReadDataDriveSetting(FFolder + "Sub\\"), "Q:");
    EXPECT_EQ(ReadDataDriveSetting(FFolder), "");
}

TEST_F(DataDrive, LongValueIsReadWhole) {
    const std::string Long = "Z:" + std::string(600, 'd');
    WriteSetting(FFolder, "[ApplicationData]\r\nDrive=" + Long + "\r\n");
    EXPECT_EQ(ReadDataDriveSetting(FFolder), Long);
}

TEST(DriveExists, LettersAreComparedInEitherCase) {
    ASSERT_TRUE(DrivePresent('C'));
    ASSERT_TRUE(DrivePresent('Z'));
    ASSERT_FALSE(DrivePresent('Q'));
    const struct {
        char Letter;
        bool Exists;
    } Cases[] = {{'C', true},  {'Z', true},  {'z', true},   {'c', true},
                 {'Q', false}, {'q', false}, {'\\', false}, {':', false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Letter);
        EXPECT_EQ(DriveExists(Case.Letter), Case.Exists);
    }
}

} // namespace
