// The uninstall run through Tovrin.exe: the prefix's real folders, shortcut
// folders and registry.
#include "updater/RunFixture.h"

#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "files/TreeRemoval.h"
#include "framework/SystemInfo.h"
#include "framework/UnixCommand.h"

#include <sddl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class UninstallTest : public RunFixture {
  protected:
    void TearDown() override {
        for (const std::string& path : secured_)
            SetSecurity(path, "D:(A;;KA;;;WD)");
        registration_.reset();
        for (const std::string& link : Shortcuts())
            DeleteFileA(link.c_str());
        RunFixture::TearDown();
    }

    // The uninstall registration, with a subkey, and the three shortcuts.
    void Register(const std::string& ProductKey, const std::string& NickName) {
        productKey_ = ProductKey;
        nickName_ = NickName;
        registration_.emplace(HKEY_LOCAL_MACHINE, kUninstallRoot + ProductKey);
        registration_->Open(KEY_READ, "Parts");
        if (!NickName.empty())
            RegSetValueExA(registration_->Open(KEY_SET_VALUE).Get(), "NickName", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(NickName.c_str()),
                           static_cast<DWORD>(NickName.size() + 1));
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
        Process reg =
            Process::Start(SystemFolder() + "reg.exe",
                           "query " + Quote(std::string("HKLM\\") + kUninstallRoot + ProductKey));
        DWORD code = 99;
        reg.WaitForExit(30000, code);
        return code == 0;
    }

    Process StartUninstall(const std::string& Title) { return StartUninstall(home_, Title); }
    static Process StartUninstall(const std::string& HomeDir, const std::string& Title) {
        return Process::Start(BesideProgram("Tovrin.exe"), Quote(kUninstall) + " " +
                                                               Quote(kUninstall) + " " +
                                                               Quote(HomeDir) + " " + Title);
    }

    // Confirms the uninstall of Title from HomeDir and gives the texts of the
    // closing message, which must come with the error icon and sound, and
    // no other closing message.
    static std::string FailedUninstall(const std::string& HomeDir, const std::string& Title) {
        Process tovrin = StartUninstall(HomeDir, Title);
        AnswerDialog(tovrin, "Tamsel Self-Updater - Stop!", "Ok");
        const std::string closing = AnswerDialog(tovrin, "Tamsel Self-Updater - Error", "OK");
        EXPECT_EQ(closing.find("has been removed from your computer"), std::string::npos)
            << closing;
        EXPECT_EQ(FindTopWindow({"Tamsel Self-Updater - Information", "", tovrin.Id(), false}),
                  nullptr);
        ExpectExitCode0(tovrin);
        return closing;
    }

    // Sets the security of the registration (or of its subkey) to Sddl; the
    // test's end gives everyone full access again, so the key can go.
    void Secure(const std::string& SubKey, const char* Sddl) {
        const std::string path = kUninstallRoot + productKey_ + SubKey;
        secured_.push_back(path);
        SetSecurity(path, Sddl);
        RegistryKey probe;
        ASSERT_NE(
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, probe.Receive()),
            ERROR_SUCCESS)
            << "the key still grants full access";
    }
    static void SetSecurity(const std::string& Path, const char* Sddl) {
        RegistryKey key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, Path.c_str(), 0, WRITE_DAC, key.Receive()),
                  ERROR_SUCCESS);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(Sddl, SDDL_REVISION_1,
                                                                         &descriptor, nullptr));
        const LONG set = RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor);
        LocalFree(descriptor);
        ASSERT_EQ(set, ERROR_SUCCESS);
    }

    static std::string AccessDenied() { return SystemErrorText(ERROR_ACCESS_DENIED); }

    // What the user finds on the machine afterwards.
    void ExpectLeft(const std::string& ProductKey, bool Folder, bool Entry, bool Links) {
        EXPECT_EQ(Exists(home_), Folder);
        EXPECT_EQ(KeyExists(ProductKey), Entry);
        for (const std::string& link : Shortcuts())
            EXPECT_EQ(Exists(link), Links) << link;
    }

    std::string productKey_;
    std::optional<fixture::ScratchKey> registration_;
    std::string nickName_;
    std::vector<std::string> secured_;
};

TEST_F(UninstallTest, OkRemovesFolderShortcutsAndRegistration) {
    const std::string title = "Sample Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Sample Nick " + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA((home_ + "Data").c_str(), nullptr);
    WriteFile(home_ + "Data\\records.dat", "data");

    Process tovrin = StartUninstall(title);
    const std::string confirmation = AnswerDialog(tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    EXPECT_NE(confirmation.find(
                  "This will UN-INSTALL " + title +
                  " and ALL of the data entities associtated with it.\r\rAre you sure you want "
                  "to UN-INSTALL " +
                  title + "?"),
              std::string::npos)
        << confirmation;
    const std::string closing = AnswerDialog(tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(closing.find(title + " has been removed from your computer."), std::string::npos)
        << closing;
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
    EXPECT_NE(closing.find("The " + key + " has been removed from your computer."),
              std::string::npos)
        << closing;
    ExpectExitCode0(tovrin);
    EXPECT_FALSE(KeyExists(key));
    // Without a nickname no shortcut is touched.
    for (const std::string& link : Shortcuts())
        EXPECT_TRUE(Exists(link)) << link;
}

// A folder that may not be removed is not the application's own: nothing is
// removed, so the entry in the list of installed programs stays for the
// user to try again, and the message says why.
TEST_F(UninstallTest, RefusedHomeFolderRemovesNothingAndSaysWhy) {
    const std::string title = "Refused Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Refused Nick " + std::to_string(GetCurrentProcessId()));
    const std::string marker =
        CommonDesktopFolder() + "tovrin-marker-" + std::to_string(GetCurrentProcessId());
    WriteFile(marker, "not the application's");
    const struct {
        std::string folder;
        HomeFolderVerdict verdict;
    } cases[] = {
        {CommonDesktopFolder(), HomeFolderVerdict::SystemFolder},
        {"\\\\server\\share\\", HomeFolderVerdict::NetworkRoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string closing = FailedUninstall(c.folder, title);
        EXPECT_NE(closing.find(title + " was not removed from your computer: its folder " +
                               c.folder + " cannot be removed, as " + VerdictText(c.verdict) + "."),
                  std::string::npos)
            << closing;
        EXPECT_TRUE(Exists(marker));
        for (const std::string& link : Shortcuts())
            EXPECT_TRUE(Exists(link)) << link;
        EXPECT_TRUE(KeyExists(title));
    }
    DeleteFileA(marker.c_str());
}

// A broken installer wrote the nickname as a number: the shortcuts cannot
// be named, everything else goes, and the message says so.
TEST_F(UninstallTest, NickNameThatIsNotTextIsReportedAndTheRestIsRemoved) {
    const std::string title = "Number Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Number Nick " + std::to_string(GetCurrentProcessId()));
    RegistryKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kUninstallRoot + title).c_str(), 0, KEY_SET_VALUE,
                            key.Receive()),
              ERROR_SUCCESS);
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(key.Get(), "NickName", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    key = RegistryKey();

    const std::string closing = FailedUninstall(home_, title);
    EXPECT_NE(
        closing.find(title +
                     " was not removed from your computer completely.\r\r"
                     "The shortcuts could not be looked for: their name, the value \"NickName\" "
                     "of the entry in the list of installed programs, is not text."),
        std::string::npos)
        << closing;
    EXPECT_EQ(closing.find("administrator"), std::string::npos) << closing;
    ExpectLeft(title, false, false, true);
}

// The registration's security refuses this user: what it names stays, the
// rest goes, and the message gives the system's reason and the way out.
TEST_F(UninstallTest, EntryThatMayNotBeReadOrDeletedIsReported) {
    const std::string title = "Guarded Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Guarded Nick " + std::to_string(GetCurrentProcessId()));
    // Reading values and deleting are denied to everyone, the rest allowed.
    Secure("", "D:P(D;;0x10001;;;WD)(A;;KA;;;WD)");

    const std::string closing = FailedUninstall(home_, title);
    EXPECT_NE(
        closing.find(title +
                     " was not removed from your computer completely.\r\r"
                     "The shortcuts could not be looked for, as their name could not be read from "
                     "the entry in the list of installed programs: " +
                     AccessDenied() +
                     "\r\rThe entry in the list of installed programs could not be removed: " +
                     AccessDenied() + "\r\rThe uninstall needs to be run as an administrator."),
        std::string::npos)
        << closing;
    // reg.exe may read it again.
    SetSecurity(kUninstallRoot + title, "D:(A;;KA;;;WD)");
    ExpectLeft(title, false, true, true);
}

TEST_F(UninstallTest, EntryWithASubkeyThatMayNotBeDeletedIsReported) {
    const std::string title = "Rooted Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Rooted Nick " + std::to_string(GetCurrentProcessId()));
    // Deleting it and listing what it holds are denied to everyone. (Wine
    // lets an administrator delete a key whose security denies only that;
    // the listing it does enforce.)
    Secure("\\Parts", "D:P(D;;0x10008;;;WD)(A;;KA;;;WD)");

    const std::string closing = FailedUninstall(home_, title);
    EXPECT_NE(closing.find(title +
                           " was not removed from your computer completely.\r\r"
                           "The entry in the list of installed programs could not be removed: " +
                           AccessDenied() +
                           "\r\rThe uninstall needs to be run as an administrator."),
              std::string::npos)
        << closing;
    EXPECT_EQ(closing.find("shortcut"), std::string::npos) << closing;
    ExpectLeft(title, false, true, false);
}

// A file still in use, as the application's own executable is when it runs
// on: the folder stays with it, the rest goes, and the message says why.
TEST_F(UninstallTest, FileInUseIsReportedAndTheRestIsRemoved) {
    const std::string title = "Busy Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Busy Nick " + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA((home_ + "Data").c_str(), nullptr);
    WriteFile(home_ + "Data\\records.dat", "data");
    FileHandle held(
        CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    const std::string closing = FailedUninstall(home_, title);
    held = FileHandle();
    EXPECT_NE(closing.find(title +
                           " was not removed from your computer completely.\r\r"
                           "The folder " +
                           home_ + " could not be removed completely; " + Exe() +
                           " stays: " + SystemErrorText(ERROR_SHARING_VIOLATION) + "\n"),
              std::string::npos)
        << closing;
    EXPECT_EQ(closing.find("administrator"), std::string::npos) << closing;
    EXPECT_TRUE(ReadFile(Exe()) == Version("1")) << "the executable changed";
    EXPECT_FALSE(Exists(home_ + "Data"));
    ExpectLeft(title, true, false, false);
}

// Run from the home folder, as an installed updater is, Tovrin cannot
// delete its own file: Windows is asked to, at its next start, and that is
// no failure.
TEST_F(UninstallTest, UpdaterRunningFromTheHomeFolderGoesAtTheNextStart) {
    const std::string title = "Home Product " + std::to_string(GetCurrentProcessId());
    Register(title, "Home Nick " + std::to_string(GetCurrentProcessId()));
    const std::string self = home_ + "Tovrin.exe";
    ASSERT_TRUE(CopyFileA(BesideProgram("Tovrin.exe").c_str(), self.c_str(), FALSE));
    const char pendingKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    SHDeleteValueA(HKEY_LOCAL_MACHINE, pendingKey, "PendingFileRenameOperations");

    Process tovrin = Process::Start(self, Quote(kUninstall) + " " + Quote(kUninstall) + " " +
                                              Quote(home_) + " " + title);
    AnswerDialog(tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    const std::string closing = AnswerDialog(tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(closing.find(title + " has been removed from your computer. The updater " + self +
                           " goes when Windows next starts."),
              std::string::npos)
        << closing;
    ExpectExitCode0(tovrin);

    EXPECT_TRUE(Exists(self));
    EXPECT_FALSE(Exists(Exe()));
    ExpectLeft(title, true, false, false);
    // Windows' list of deletions for its next start names the file, then the
    // folder.
    char pending[4096] = {};
    DWORD size = sizeof pending - 2;
    ASSERT_EQ(SHGetValueA(HKEY_LOCAL_MACHINE, pendingKey, "PendingFileRenameOperations", nullptr,
                          pending, &size),
              ERROR_SUCCESS);
    // Pairs of names: what goes and, empty for a deletion, where it goes to.
    std::vector<std::string> names;
    for (const char* entry = pending; entry < pending + size; entry += std::strlen(entry) + 1) {
        if (*entry)
            names.emplace_back(entry);
    }
    SHDeleteValueA(HKEY_LOCAL_MACHINE, pendingKey, "PendingFileRenameOperations");
    const auto named = [&](const std::string& Path) {
        return std::find_if(names.begin(), names.end(),
                            [&](const std::string& Name) {
                                return Name.size() >= Path.size() &&
                                       lstrcmpiA(Name.substr(Name.size() - Path.size()).c_str(),
                                                 Path.c_str()) == 0;
                            }) -
               names.begin();
    };
    const std::string folder = home_.substr(0, home_.size() - 1);
    ASSERT_LT(named(self), static_cast<std::ptrdiff_t>(names.size()));
    ASSERT_LT(named(folder), static_cast<std::ptrdiff_t>(names.size()));
    EXPECT_LT(named(self), named(folder));
}

} // namespace
