// The uninstall run through Tovrin.exe: the prefix's real folders, shortcut
// folders and registry.
#include "updater/RunFixture.h"

#include "framework/SystemInfo.h"

#include <shlwapi.h>

namespace {

const char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class UninstallTest : public RunFixture {
  protected:
    void TearDown() override {
        if (!productKey_.empty())
            SHDeleteKeyA(HKEY_LOCAL_MACHINE, (kUninstallRoot + productKey_).c_str());
        for (const std::string& link : Shortcuts())
            DeleteFileA(link.c_str());
        RunFixture::TearDown();
    }

    // The uninstall registration, with a subkey, and the three shortcuts.
    void Register(const std::string& ProductKey, const std::string& NickName) {
        productKey_ = ProductKey;
        nickName_ = NickName;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kUninstallRoot + ProductKey + "\\Parts").c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kUninstallRoot + ProductKey).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (!NickName.empty())
            RegSetValueExA(key, "NickName", 0, REG_SZ, reinterpret_cast<const BYTE*>(NickName.c_str()),
                           static_cast<DWORD>(NickName.size() + 1));
        RegCloseKey(key);
        if (NickName.empty())
            nickName_ = "Sample Nick " + std::to_string(GetCurrentProcessId());
        CreateDirectoryA((CommonProgramsFolder() + "Tamsel Programs").c_str(), nullptr);
        CreateDirectoryA((SystemDrive() + "\\Tamsel").c_str(), nullptr);
        CreateDirectoryA((SystemDrive() + "\\Tamsel\\WIN").c_str(), nullptr);
        for (const std::string& link : Shortcuts())
            WriteFile(link, "shortcut");
    }

    std::vector<std::string> Shortcuts() const {
        if (nickName_.empty())
            return {};
        return {CommonProgramsFolder() + "Tamsel Programs\\" + nickName_ + ".lnk",
                SystemDrive() + "\\Tamsel\\WIN\\" + nickName_ + ".lnk",
                CommonDesktopFolder() + nickName_ + ".lnk"};
    }

    // Read back with the prefix's own reg.exe.
    static bool KeyExists(const std::string& ProductKey) {
        Process reg = Process::Start(SystemFolder() + "reg.exe",
                                     "query " + Quote(std::string("HKLM\\") + kUninstallRoot + ProductKey));
        DWORD code = 99;
        reg.WaitForExit(30000, code);
        return code == 0;
    }

    Process StartUninstall(const std::string& Title) {
        return Process::Start(BesideProgram("Tovrin.exe"),
                              Quote(kUninstall) + " " + Quote(kUninstall) + " " + Quote(home_) + " " + Title);
    }

    std::string productKey_;
    std::string nickName_;
};

TEST_F(UninstallTest, OkRemovesFolderShortcutsAndRegistration) {
    const std::string title = "Sample Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Sample Nick " + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA((home_ + "Data").c_str(), nullptr);
    WriteFile(home_ + "Data\\records.dat", "data");

    Process tovrin = StartUninstall(title);
    const std::string confirmation = AnswerDialog(tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    EXPECT_NE(confirmation.find("This will UN-INSTALL " + title +
                                " and ALL of the data entities associtated with it.\r\rAre you sure you want "
                                "to UN-INSTALL " +
                                title + "?"),
              std::string::npos)
        << confirmation;
    const std::string closing = AnswerDialog(tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(closing.find(title + " has been removed from your computer."), std::string::npos) << closing;
    ExpectExitCode0(tovrin);

    EXPECT_FALSE(Exists(home_));
    for (const std::string& link : Shortcuts())
        EXPECT_FALSE(Exists(link)) << link;
    EXPECT_FALSE(KeyExists(title));
    EXPECT_TRUE(KeyExists("")); // the list of installed programs itself stays
}

TEST_F(UninstallTest, CancelAndTheCloseBoxRemoveNothing) {
    const std::string title = "Kept Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Kept Nick " + std::to_string(GetCurrentProcessId()));
    for (const char* button : {"Cancel", ""}) {
        SCOPED_TRACE(button);
        Process tovrin = StartUninstall(title);
        AnswerDialog(tovrin, "Tamsel Self-Updater - Stop!", button);
        ExpectExitCode0(tovrin);
        EXPECT_TRUE(Exists(Exe()));
        for (const std::string& link : Shortcuts())
            EXPECT_TRUE(Exists(link)) << link;
        EXPECT_TRUE(KeyExists(title));
    }
}

TEST_F(UninstallTest, LeadingTheIsNotPartOfTheKeyAndTheClosingMessageIsCapitalised) {
    const std::string key = "Home Office " + std::to_string(GetCurrentProcessId());
    const std::string title = "the " + key;
    Register(key, "");
    Process tovrin = StartUninstall(title);
    const std::string confirmation = AnswerDialog(tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    EXPECT_NE(confirmation.find("UN-INSTALL " + title + " and"), std::string::npos) << confirmation;
    const std::string closing = AnswerDialog(tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(closing.find("The " + key + " has been removed from your computer."), std::string::npos) << closing;
    ExpectExitCode0(tovrin);
    EXPECT_FALSE(KeyExists(key));
    // Without a nickname no shortcut is touched.
    for (const std::string& link : Shortcuts())
        EXPECT_TRUE(Exists(link)) << link;
}

} // namespace
