// The uninstall run through Tovrin.exe: the prefix's real folders, shortcut
// folders and registry.
#include "updater/RunFixture.h"

#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "files/TreeRemoval.h"
#include "framework/SystemInfo.h"
#include "framework/UnixCommand.h"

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
        for (const std::string& Path : FSecured)
            SetSecurity(Path, "D:(A;;KA;;;WD)");
        FRegistration.reset();
        for (const std::string& Link : Shortcuts())
            DeleteFileA(Link.c_str());
        RunFixture::TearDown();
    }

    // The uninstall registration, with a subkey, and the three shortcuts.
    void Register(const std::string& ProductKey, const std::string& NickName) {
        FProductKey = ProductKey;
        FNickName = NickName;
        FRegistration.emplace(HKEY_LOCAL_MACHINE, kUninstallRoot + ProductKey);
        FRegistration->Open(KEY_READ, "Parts");
        if (!NickName.empty())
            RegSetValueExA(FRegistration->Open(KEY_SET_VALUE).Get(), "NickName", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(NickName.c_str()),
                           static_cast<DWORD>(NickName.size() + 1));
        if (NickName.empty())
            FNickName = "Sample Nick " + std::to_string(GetCurrentProcessId());
        CreateDirectoryA((CommonProgramsFolder() + "Tamsel Programs").c_str(), nullptr);
        CreateDirectoryA((SystemDrive() + "\\Tamsel").c_str(), nullptr);
        CreateDirectoryA((SystemDrive() + "\\Tamsel\\WIN").c_str(), nullptr);
        for (const std::string& Link : Shortcuts())
            WriteFile(Link, "shortcut");
    }

    std::vector<std::string> Shortcuts() const { return ShortcutsOf(FNickName); }

    // Read back with the prefix's own reg.exe.
    static bool KeyExists(const std::string& ProductKey) {
        Process Reg =
            Process::Start(SystemFolder() + "reg.exe",
                           "query " + Quote(std::string("HKLM\\") + kUninstallRoot + ProductKey));
        DWORD Code = 99;
        Reg.WaitForExit(30000, Code);
        return Code == 0;
    }

    Process StartUninstall(const std::string& Title) { return StartUninstall(FHome, Title); }
    static Process StartUninstall(const std::string& HomeDir, const std::string& Title) {
        return Process::Start(BesideProgram("Tovrin.exe"), Quote(kUninstall) + " " +
                                                               Quote(kUninstall) + " " +
                                                               Quote(HomeDir) + " " + Title);
    }

    // Confirms the uninstall of Title from HomeDir and gives the texts of the
    // closing message, which must come with the error icon and sound, and
    // no other closing message.
    static std::string FailedUninstall(const std::string& HomeDir, const std::string& Title) {
        Process Tovrin = StartUninstall(HomeDir, Title);
        AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", "Ok");
        const std::string Closing = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
        EXPECT_EQ(Closing.find("has been removed from your computer"), std::string::npos)
            << Closing;
        EXPECT_EQ(FindTopWindow({"Tamsel Self-Updater - Information", "", Tovrin.Id(), false}),
                  nullptr);
        ExpectExitCode(Tovrin, tovrin::exitUninstallIncomplete);
        return Closing;
    }

    // Sets the security of the registration (or of its subkey) to Sddl; the
    // test's end gives everyone full access again, so the key can go.
    void Secure(const std::string& SubKey, const char* Sddl) {
        const std::string Path = kUninstallRoot + FProductKey + SubKey;
        FSecured.push_back(Path);
        SetSecurity(Path, Sddl);
        RegistryKey Probe;
        ASSERT_NE(
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, Path.c_str(), 0, KEY_ALL_ACCESS, Probe.Receive()),
            ERROR_SUCCESS)
            << "the key still grants full access";
    }
    static void SetSecurity(const std::string& Path, const char* Sddl) {
        RegistryKey Key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, Path.c_str(), 0, WRITE_DAC, Key.Receive()),
                  ERROR_SUCCESS);
        ASSERT_EQ(fixture::SetKeySecurity(Key.Get(), Sddl), ERROR_SUCCESS);
    }

    static std::string AccessDenied() { return SystemErrorText(ERROR_ACCESS_DENIED); }

    // What the user finds on the machine afterwards.
    void ExpectLeft(const std::string& ProductKey, bool Folder, bool Entry, bool Links) {
        EXPECT_EQ(Exists(FHome), Folder);
        EXPECT_EQ(KeyExists(ProductKey), Entry);
        for (const std::string& Link : Shortcuts())
            EXPECT_EQ(Exists(Link), Links) << Link;
    }

    std::string FProductKey;
    std::optional<fixture::ScratchKey> FRegistration;
    std::string FNickName;
    std::vector<std::string> FSecured;
};

TEST_F(UninstallTest, OkRemovesFolderShortcutsAndRegistration) {
    const std::string Title = "Sample Product " + std::to_string(GetCurrentProcessId());
    Register(Title, "Sample Nick " + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA((FHome + "Data").c_str(), nullptr);
    WriteFile(FHome + "Data\\records.dat", "data");

    Process Tovrin = StartUninstall(Title);
    const std::string Confirmation = AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    EXPECT_NE(Confirmation.find(
                  "This will UN-INSTALL " + Title +
                  " and ALL of the data entities associtated with it.\r\rAre you sure you want "
                  "to UN-INSTALL " +
                  Title + "?"),
              std::string::npos)
        << Confirmation;
    const std::string Closing = AnswerDialog(Tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(Closing.find(Title + " has been removed from your computer."), std::string::npos)
        << Closing;
    ExpectExitCode(Tovrin, tovrin::exitDone);

    EXPECT_FALSE(Exists(FHome));
    for (const std::string& Link : Shortcuts())
        EXPECT_FALSE(Exists(Link)) << Link;
    EXPECT_FALSE(KeyExists(Title));
    EXPECT_TRUE(KeyExists("")); // the list of installed programs itself stays
}

// The switch is the consent: the uninstall goes through without a question
// or message on screen, and the record keeps both.
TEST_F(UninstallTest, UnattendedUninstallRemovesEverythingAndRecordsTheConsent) {
    for (const UnattendedSwitch& C : kUnattendedSwitches) {
        SCOPED_TRACE(C.Option);
        const std::string Title = "Sample Product " + std::to_string(GetCurrentProcessId());
        Register(Title, "Sample Nick " + std::to_string(GetCurrentProcessId()));
        CreateDirectoryA(FHome.c_str(), nullptr);
        WriteFile(FHome + "records.dat", "data");

        Process Tovrin = Process::Start(BesideProgram("Tovrin.exe"),
                                        std::string(C.Option) + " " + Quote(kUninstall) + " " +
                                            Quote(kUninstall) + " " + Quote(FHome) + " " + Title);
        EXPECT_EQ(ExitCodeOfUnattendedRun(Tovrin, C.NoWindowAtAll),
                  static_cast<DWORD>(tovrin::exitDone));
        ExpectLeft(Title, false, false, false);
        const std::string Record = RecordOfRun(Tovrin);
        EXPECT_NE(Record.find("Are you sure you want to UN-INSTALL " + Title +
                              "? [Ok, Cancel] -> Ok (unattended)\n"),
                  std::string::npos)
            << Record;
        EXPECT_NE(Record.find("Information: " + Title +
                              " has been removed from your computer. (unattended)\n"),
                  std::string::npos)
            << Record;
    }
}

TEST_F(UninstallTest, CancelAndTheCloseBoxRemoveNothing) {
    const std::string Title = "Kept Product " + std::to_string(GetCurrentProcessId());
    Register(Title, "Kept Nick " + std::to_string(GetCurrentProcessId()));
    for (const char* Button : {"Cancel", ""}) {
        SCOPED_TRACE(Button);
        Process Tovrin = StartUninstall(Title);
        AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", Button);
        ExpectExitCode(Tovrin, tovrin::exitCancelled);
        EXPECT_TRUE(Exists(Exe()));
        for (const std::string& Link : Shortcuts())
            EXPECT_TRUE(Exists(Link)) << Link;
        EXPECT_TRUE(KeyExists(Title));
    }
}

TEST_F(UninstallTest, LeadingTheIsNotPartOfTheKeyAndTheClosingMessageIsCapitalised) {
    const std::string Key = "Home Office " + std::to_string(GetCurrentProcessId());
    const std::string Title = "the " + Key;
    Register(Key, "");
    Process Tovrin = StartUninstall(Title);
    const std::string Confirmation = AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    EXPECT_NE(Confirmation.find("UN-INSTALL " + Title + " and"), std::string::npos) << Confirmation;
    const std::string Closing = AnswerDialog(Tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(Closing.find("The " + Key + " has been removed from your computer."),
              std::string::npos)
        << Closing;
    ExpectExitCode(Tovrin, tovrin::exitDone);
    EXPECT_FALSE(KeyExists(Key));
    // Without a nickname no shortcut is touched.
    for (const std::string& Link : Shortcuts())
        EXPECT_TRUE(Exists(Link)) << Link;
}

// A folder that may not be removed is not the application's own: nothing is
// removed, so the entry in the list of installed programs stays for the
// user to try again, and the message says why.
TEST_F(UninstallTest, RefusedHomeFolderRemovesNothingAndSaysWhy) {
    const std::string Title = "Refused Product " + std::to_string(GetCurrentProcessId());
    Register(Title, "Refused Nick " + std::to_string(GetCurrentProcessId()));
    const std::string Marker =
        CommonDesktopFolder() + "tovrin-marker-" + std::to_string(GetCurrentProcessId());
    WriteFile(Marker, "not the application's");
    const struct {
        std::string Folder;
        HomeFolderVerdict Verdict;
    } Cases[] = {
        {CommonDesktopFolder(), HomeFolderVerdict::SystemFolder},
        {"\\\\server\\share\\", HomeFolderVerdict::NetworkRoot},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Folder);
        const std::string Closing = FailedUninstall(C.Folder, Title);
        EXPECT_NE(Closing.find(Title + " was not removed from your computer: its folder " +
                               C.Folder + " cannot be removed, as " + VerdictText(C.Verdict) + "."),
                  std::string::npos)
            << Closing;
        EXPECT_TRUE(Exists(Marker));
        for (const std::string& Link : Shortcuts())
            EXPECT_TRUE(Exists(Link)) << Link;
        EXPECT_TRUE(KeyExists(Title));
    }
    DeleteFileA(Marker.c_str());
}

// A registration that cannot be read or removed whole: what it names stays,
// the rest goes, and the message gives the system's reason and, where rights
// are missing, the way out.
TEST_F(UninstallTest, RegistrationThatCannotBeReadOrRemovedIsReported) {
    struct Left {
        bool Folder, Entry, Shortcuts;
    };
    const struct {
        const char* Name;
        // Spoils the registration of Title.
        std::function<void(const std::string& Title)> Spoil;
        std::string After; // the message after the title's first line
        bool AsAdministrator;
        const char* NotSaid; // text the message must not hold
        Left Expected;
    } Cases[] = {
        // A broken installer wrote the nickname as a number: the shortcuts
        // cannot be named, everything else goes.
        {"nickname not text",
         [](const std::string& Title) {
             RegistryKey Key;
             ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kUninstallRoot + Title).c_str(), 0,
                                     KEY_SET_VALUE, Key.Receive()),
                       ERROR_SUCCESS);
             const DWORD Number = 7;
             ASSERT_EQ(RegSetValueExA(Key.Get(), "NickName", 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&Number), sizeof Number),
                       ERROR_SUCCESS);
         },
         "The shortcuts could not be looked for: their name, the value \"NickName\" of the "
         "entry in the list of installed programs, is not text.",
         false,
         "administrator",
         {false, false, true}},
        // Reading values and deleting are denied to everyone, the rest allowed.
        {"entry may not be read or deleted",
         [this](const std::string&) { Secure("", "D:P(D;;0x10001;;;WD)(A;;KA;;;WD)"); },
         "The shortcuts could not be looked for, as their name could not be read from the "
         "entry in the list of installed programs: " +
             AccessDenied() +
             "\r\rThe entry in the list of installed programs could not be removed: " +
             AccessDenied(),
         true,
         nullptr,
         {false, true, true}},
        // Deleting a subkey and listing what it holds are denied to everyone.
        // (Wine lets an administrator delete a key whose security denies
        // only that; the listing it does enforce.)
        {"subkey may not be deleted",
         [this](const std::string&) { Secure("\\Parts", "D:P(D;;0x10008;;;WD)(A;;KA;;;WD)"); },
         "The entry in the list of installed programs could not be removed: " + AccessDenied(),
         true,
         "shortcut",
         {false, true, false}},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Suffix =
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++Number);
        const std::string Title = "Spoilt Product " + Suffix;
        // A home folder as the application had it: the last case removed it.
        CreateDirectoryA(FHome.c_str(), nullptr);
        WriteFile(Exe(), Version("1"));
        Register(Title, "Spoilt Nick " + Suffix);
        C.Spoil(Title);

        const std::string Closing = FailedUninstall(FHome, Title);
        EXPECT_NE(Closing.find(
                      Title + " was not removed from your computer completely.\r\r" + C.After +
                      (C.AsAdministrator ? "\r\rThe uninstall needs to be run as an administrator."
                                         : "")),
                  std::string::npos)
            << Closing;
        if (C.NotSaid) {
            EXPECT_EQ(Closing.find(C.NotSaid), std::string::npos) << Closing;
        }
        // reg.exe may read it again.
        for (const std::string& Path : FSecured)
            SetSecurity(Path, "D:(A;;KA;;;WD)");
        FSecured.clear();
        ExpectLeft(Title, C.Expected.Folder, C.Expected.Entry, C.Expected.Shortcuts);
        FRegistration.reset();
        for (const std::string& Link : Shortcuts())
            DeleteFileA(Link.c_str());
    }
}

// A file still in use, as the application's own executable is when it runs
// on: the folder stays with it and the other files go; the entry and the
// shortcuts stay, so the uninstall can be run again, and the message says
// why.
TEST_F(UninstallTest, FileInUseIsReportedAndTheEntryStaysForAnotherTry) {
    const std::string Title = "Busy Product " + std::to_string(GetCurrentProcessId());
    Register(Title, "Busy Nick " + std::to_string(GetCurrentProcessId()));
    CreateDirectoryA((FHome + "Data").c_str(), nullptr);
    WriteFile(FHome + "Data\\records.dat", "data");
    FileHandle Held(
        CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Held);

    const std::string Closing = FailedUninstall(FHome, Title);
    Held = FileHandle();
    EXPECT_NE(Closing.find(Title +
                           " was not removed from your computer completely.\r\r"
                           "The folder " +
                           FHome + " could not be removed completely; " + Exe() +
                           " stays: " + SystemErrorText(ERROR_SHARING_VIOLATION) +
                           "\r\rIts shortcuts and its entry in the list of installed programs "
                           "are kept, so that the uninstall can be run again.\n"),
              std::string::npos)
        << Closing;
    EXPECT_EQ(Closing.find("administrator"), std::string::npos) << Closing;
    EXPECT_TRUE(ReadFile(Exe()) == Version("1")) << "the executable changed";
    EXPECT_FALSE(Exists(FHome + "Data"));
    EXPECT_FALSE(Exists(FHome + "Sample.ini"));
    ExpectLeft(Title, true, true, true);
}

// Windows' list of deletions and renames for its next start.
const char kPendingKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The names in that list, which is emptied: pairs of what goes and, empty
// for a deletion, where it goes to.
std::vector<std::string> TakePendingNames() {
    char Pending[4096] = {};
    DWORD Size = sizeof Pending - 2;
    std::vector<std::string> Names;
    if (SHGetValueA(HKEY_LOCAL_MACHINE, kPendingKey, "PendingFileRenameOperations", nullptr,
                    Pending, &Size) != ERROR_SUCCESS)
        return Names;
    for (const char* Entry = Pending; Entry < Pending + Size; Entry += std::strlen(Entry) + 1) {
        if (*Entry)
            Names.emplace_back(Entry);
    }
    SHDeleteValueA(HKEY_LOCAL_MACHINE, kPendingKey, "PendingFileRenameOperations");
    return Names;
}

// The home folder as the integration notes show it, Tovrin.exe inside, with
// files and folders whose names the system lists before it and after it.
void FillAroundTheUpdater(const std::string& Home) {
    CreateDirectoryA((Home + "Archive").c_str(), nullptr);
    WriteFile(Home + "Archive\\old.dat", "data");
    WriteFile(Home + "Alpha.dat", "data");
    WriteFile(Home + "Zeta.dat", "data");
    CreateDirectoryA((Home + "Zones").c_str(), nullptr);
    WriteFile(Home + "Zones\\zone.dat", "data");
    WriteFile(Home + "zz-last.txt", "data");
}

// Starts the copy of Tovrin.exe in the home folder, as the application does.
Process StartUpdaterInHome(const std::string& Home, const std::string& Title) {
    return Process::Start(Home + "Tovrin.exe", Quote(kUninstall) + " " + Quote(kUninstall) + " " +
                                                   Quote(Home) + " " + Title);
}

// The names the system lists in Home after Tovrin.exe, for a test to be
// sure that the layout it meant is there.
std::vector<std::string> ListedAfterTheUpdater(const std::string& Home) {
    std::vector<std::string> Names =
        fixture::SystemOrder(Home + "*", [](const WIN32_FIND_DATAA&) { return true; });
    const auto Self = std::find_if(Names.begin(), Names.end(), [](const std::string& Name) {
        return lstrcmpiA(Name.c_str(), "Tovrin.exe") == 0;
    });
    return Self == Names.end() ? std::vector<std::string>()
                               : std::vector<std::string>(Self + 1, Names.end());
}

// Run from the home folder, as an installed updater is, Tovrin cannot
// delete its own file: Windows is asked to, at its next start, and that is
// no failure. Everything else in the folder goes, whether the system lists
// it before Tovrin.exe or after it.
TEST_F(UninstallTest, UpdaterRunningFromTheHomeFolderGoesAtTheNextStart) {
    const std::string Title = "Home Product " + std::to_string(GetCurrentProcessId());
    Register(Title, "Home Nick " + std::to_string(GetCurrentProcessId()));
    const std::string Self = FHome + "Tovrin.exe";
    ASSERT_TRUE(CopyFileA(BesideProgram("Tovrin.exe").c_str(), Self.c_str(), FALSE));
    FillAroundTheUpdater(FHome);
    ASSERT_GE(ListedAfterTheUpdater(FHome).size(), 3u);
    TakePendingNames();

    Process Tovrin = StartUpdaterInHome(FHome, Title);
    AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", "Ok");
    const std::string Closing = AnswerDialog(Tovrin, "Tamsel Self-Updater - Information", "OK");
    EXPECT_NE(Closing.find(Title + " has been removed from your computer. The updater " + Self +
                           " goes when Windows next starts."),
              std::string::npos)
        << Closing;
    ExpectExitCode(Tovrin, tovrin::exitDone);

    // Tovrin.exe alone is left, until Windows next starts.
    EXPECT_EQ(fixture::SystemOrder(FHome + "*", [](const WIN32_FIND_DATAA&) { return true; }),
              std::vector<std::string>{"Tovrin.exe"});
    ExpectLeft(Title, true, false, false);
    // Windows' list of deletions for its next start names the file, then the
    // folder.
    const std::vector<std::string> Names = TakePendingNames();
    const auto Named = [&](const std::string& Path) {
        return std::find_if(Names.begin(), Names.end(),
                            [&](const std::string& Name) {
                                return Name.size() >= Path.size() &&
                                       lstrcmpiA(Name.substr(Name.size() - Path.size()).c_str(),
                                                 Path.c_str()) == 0;
                            }) -
               Names.begin();
    };
    const std::string Folder = FHome.substr(0, FHome.size() - 1);
    ASSERT_LT(Named(Self), static_cast<std::ptrdiff_t>(Names.size()));
    ASSERT_LT(Named(Folder), static_cast<std::ptrdiff_t>(Names.size()));
    EXPECT_LT(Named(Self), Named(Folder));
}

// Beside Tovrin.exe another file stays, one the system lists after it: that
// file is named with its reason; Tovrin.exe is no failure and no reason to
// ask for an administrator. What else was there goes, but the entry and the
// shortcuts stay, and so does Tovrin.exe, so the uninstall can run again.
TEST_F(UninstallTest, UpdaterInTheHomeFolderWithAnotherFileInUseKeepsTheEntryForAnotherTry) {
    const std::string Title = "Held Product " + std::to_string(GetCurrentProcessId());
    Register(Title, "Held Nick " + std::to_string(GetCurrentProcessId()));
    const std::string Self = FHome + "Tovrin.exe";
    ASSERT_TRUE(CopyFileA(BesideProgram("Tovrin.exe").c_str(), Self.c_str(), FALSE));
    FillAroundTheUpdater(FHome);
    const std::vector<std::string> After = ListedAfterTheUpdater(FHome);
    ASSERT_NE(std::find(After.begin(), After.end(), "Zeta.dat"), After.end());
    TakePendingNames();

    std::string Closing;
    {
        const FileHandle Held(CreateFileA((FHome + "Zeta.dat").c_str(), GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(Held);
        Process Tovrin = StartUpdaterInHome(FHome, Title);
        AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", "Ok");
        Closing = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
        ExpectExitCode(Tovrin, tovrin::exitUninstallIncomplete);
    }
    EXPECT_NE(Closing.find(Title +
                           " was not removed from your computer completely.\r\r"
                           "The folder " +
                           FHome + " could not be removed completely; " + FHome +
                           "Zeta.dat stays: " + SystemErrorText(ERROR_SHARING_VIOLATION) + "\r\r" +
                           Self +
                           " stays as well, as it is the updater that is running now.\r\r"
                           "Its shortcuts and its entry in the list of installed programs "
                           "are kept, so that the uninstall can be run again.\n"),
              std::string::npos)
        << Closing;
    EXPECT_EQ(Closing.find("administrator"), std::string::npos) << Closing;

    std::vector<std::string> Left =
        fixture::SystemOrder(FHome + "*", [](const WIN32_FIND_DATAA&) { return true; });
    std::sort(Left.begin(), Left.end());
    EXPECT_EQ(Left, (std::vector<std::string>{"Tovrin.exe", "Zeta.dat"}));
    ExpectLeft(Title, true, true, true);
    // Tovrin.exe is not handed to Windows: the next try needs it.
    for (const std::string& Name : TakePendingNames())
        EXPECT_EQ(Name.find("Tovrin.exe"), std::string::npos) << Name;
}

} // namespace
