// DLL planting: Tovrin often runs from folders that others can write to. A
// stand-in DLL that records every process loading it is planted, under the
// name of each DLL Tovrin really loads that Windows does not always map from
// the system folder, in Tovrin's own folder, the home folder and the patch
// folder; Wine is told to prefer such a "native" copy to its own. Tovrin must
// load none of them through an update with a patch and a print, the usage
// error and an uninstall.
#include "updater/RunFixture.h"

#include "framework/FilePrinter.h"
#include "framework/UnixCommand.h"

#include <psapi.h>

#include <atomic>
#include <cctype>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace {

std::string Lower(std::string Text) {
    for (char& C : Text)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

std::string NameOf(const std::string& Path) {
    return Path.substr(Path.find_last_of("\\/") + 1);
}

// The DLLs Windows maps from the system folder whatever the search order:
// its known DLLs (the list common to Windows XP to 11, as
// scripts/check-imports.sh has it; Wine's prefix keeps no such list), and
// the two that every process has before its first instruction.
bool AlwaysFromSystemFolder(const std::string& Name) {
    static const std::set<std::string> kKnown = {
        "kernel32.dll", "user32.dll", "gdi32.dll",    "advapi32.dll", "shell32.dll",
        "shlwapi.dll",  "msvcrt.dll", "comdlg32.dll", "ole32.dll",    "oleaut32.dll",
        "imm32.dll",    "rpcrt4.dll", "ws2_32.dll",   "ntdll.dll",    "kernelbase.dll"};
    return kKnown.count(Lower(Name)) != 0;
}

// Wine's loader maps these for the import tables of Wine's own DLLs before
// Tovrin's first instruction, searching the program's folder first: no
// program can keep a planted copy out there (measured: each, planted alone
// beside Tovrin, is taken as an import). version.dll and zlib1.dll are
// imported by Wine's user32, which on Windows imports neither. sechost.dll,
// shcore.dll, ucrtbase.dll and win32u.dll are imported by Wine's advapi32,
// shell32, msvcrt and user32; on Windows each is a known DLL, or mapped from
// the system folder with the known DLL that imports it, or not loaded at
// all. Each is let pass only when it really was mapped that early.
bool ImportedByWineBeforeTheFirstInstruction(const std::string& Name) {
    static const std::set<std::string> kImported = {"version.dll", "zlib1.dll",    "sechost.dll",
                                                    "shcore.dll",  "ucrtbase.dll", "win32u.dll"};
    return kImported.count(Lower(Name)) != 0;
}

// Every module a process has had loaded at some moment of its life, by full
// path in lower case, sampled until it ends.
class ModuleWatch {
  public:
    explicit ModuleWatch(HANDLE Process) : FThread([this, Process] { Run(Process); }) {}
    ModuleWatch(const ModuleWatch&) = delete;
    ModuleWatch& operator=(const ModuleWatch&) = delete;
    ~ModuleWatch() {
        FStop = true;
        FThread.join();
    }
    std::set<std::string> Paths() {
        std::lock_guard<std::mutex> Lock(FMutex);
        return FPaths;
    }

  private:
    void Run(HANDLE Process) {
        do
            Sample(Process);
        while (!FStop && WaitForSingleObject(Process, 15) == WAIT_TIMEOUT);
    }
    void Sample(HANDLE Process) {
        HMODULE Modules[512];
        DWORD Needed = 0;
        if (!EnumProcessModules(Process, Modules, sizeof(Modules), &Needed))
            return;
        const DWORD Count = std::min<DWORD>(Needed / sizeof(HMODULE), 512);
        std::lock_guard<std::mutex> Lock(FMutex);
        for (DWORD I = 0; I < Count; ++I) {
            char Path[MAX_PATH];
            const DWORD Length = GetModuleFileNameExA(Process, Modules[I], Path, MAX_PATH);
            if (Length > 0 && Length < MAX_PATH)
                FPaths.insert(Lower(std::string(Path, Length)));
        }
    }

    std::mutex FMutex;
    std::set<std::string> FPaths;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The DLLs the system maps for Program's import table, and for those of the
// DLLs it imports, before its first line runs: started under the debugging
// interface, up to the loader's first break.
std::set<std::string> MappedForImports(const std::string& Program, const std::string& Arguments) {
    std::string CommandLine = Quote(Program) + " " + Arguments;
    STARTUPINFOA Startup = {};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Info = {};
    std::set<std::string> Names;
    if (!CreateProcessA(Program.c_str(), CommandLine.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &Startup, &Info))
        return Names;
    const ProcessHandle Process(Info.hProcess);
    const ThreadHandle Thread(Info.hThread);
    bool AtFirstLine = false;
    for (bool Ended = false; !Ended;) {
        DEBUG_EVENT Event = {};
        if (!WaitForDebugEvent(&Event, 30000))
            break;
        DWORD Status = DBG_CONTINUE;
        switch (Event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            // The image file's handle (null when the debugger got none) is
            // not needed: closed at once.
            const KernelObject Image{Event.u.CreateProcessInfo.hFile};
            break;
        }
        case LOAD_DLL_DEBUG_EVENT:
            if (const KernelObject File{Event.u.LoadDll.hFile}) {
                char Path[MAX_PATH];
                const DWORD Length = GetFinalPathNameByHandleA(File.Get(), Path, MAX_PATH, 0);
                if (!AtFirstLine && Length > 0 && Length < MAX_PATH)
                    Names.insert(Lower(NameOf(Path)));
            }
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (Event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT &&
                !AtFirstLine) {
                AtFirstLine = true;
                TerminateProcess(Process.Get(), 0);
            } else {
                Status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            Ended = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(Event.dwProcessId, Event.dwThreadId, Status);
    }
    return Names;
}

class DllPlantingTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        // Tovrin in a folder of its own, as an installation puts it.
        FTovrinFolder = FHome + "Tovrin\\";
        FTovrin = FTovrinFolder + "Tovrin.exe";
        FPatches = FHome + "patches\\";
        FCodes = FHome + "codes\\";
        FRemoved = FHome + "Removed\\";
        FPlantLog = FHome + "planted.log";
        for (const std::string& Folder : {FTovrinFolder, FCodes})
            CreateDirectoryA(Folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(BesideProgram("Tovrin.exe").c_str(), FTovrin.c_str(), FALSE));
        char Overrides[1024] = {};
        GetEnvironmentVariableA("WINEDLLOVERRIDES", Overrides, sizeof(Overrides));
        FSavedOverrides = Overrides;
        FOverrides = FSavedOverrides;
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", FCodes.c_str());
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (FHome + "probe.log").c_str());
        SetEnvironmentVariableA("TOVRIN_PLANT_LOG", FPlantLog.c_str());
    }
    void TearDown() override {
        for (const char* Name : {"TOVRIN_PROBE_CODES", "TOVRIN_PROBE_OUT", "TOVRIN_PLANT_LOG"})
            SetEnvironmentVariableA(Name, nullptr);
        RunFixture::TearDown();
    }

    Process Start(const std::string& Arguments) { return StartPreferring(FTovrin, Arguments); }

    // Program started with Wine told to prefer the planted copies, as
    // Windows prefers a DLL found on the search path; nothing else the test
    // starts is told so.
    Process StartPreferring(const std::string& Program, const std::string& Arguments) {
        SetEnvironmentVariableA("WINEDLLOVERRIDES",
                                FOverrides.empty() ? nullptr : FOverrides.c_str());
        Process Started = Process::Start(Program, Arguments);
        SetEnvironmentVariableA("WINEDLLOVERRIDES",
                                FSavedOverrides.empty() ? nullptr : FSavedOverrides.c_str());
        return Started;
    }

    // The maker's key pair, made with openssl as the maker makes it; its
    // public key is the home folder's key file, so every patch is checked.
    int FPatchRounds = 0; // patches delivered so far

    void UseMakersKey() {
        const std::string Key = UnixPath(FCodes + "maker");
        ASSERT_EQ(RunUnixCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "
                                 "-out '" +
                                 Key + ".pem' 2>/dev/null && openssl pkey -in '" + Key +
                                 ".pem' -pubout -out '" + UnixPath(FHome + "PatchKey.pem") + "'"),
                  0);
    }

    void Watch(Process& Tovrin, const std::function<void()>& Run) {
        ModuleWatch Watch(Tovrin.Handle());
        Run();
        DWORD Code = 99;
        EXPECT_TRUE(Tovrin.WaitForExit(60000, Code));
        for (const std::string& Path : Watch.Paths())
            FLoaded.insert(Path);
    }

    // An update with one signed patch program; while it runs, the user
    // prints the status window with PrintScreen.
    void UpdateWithPatchAndPrint(const std::set<std::string>& Planted) {
        // The run removes the folder when it is left empty.
        CreateDirectoryA(FPatches.c_str(), nullptr);
        Plant(FPatches, Planted);
        const std::string Patch = FPatches + "01Patch1.exe";
        // A new patch each round: one applied here already would be refused.
        WriteFile(Patch, ReadFile(BesideProgram("probe_child.exe")) +
                             "\nPATCH-ROUND:" + std::to_string(++FPatchRounds) + "\n");
        ASSERT_EQ(RunUnixCommand("openssl dgst -sha256 -sign '" + UnixPath(FCodes + "maker") +
                                 ".pem' -out '" + UnixPath(Patch) + ".sig' '" + UnixPath(Patch) +
                                 "'"),
                  0);
        WriteFile(FCodes + "01Patch1.exe.code", "0 4000\r\n");
        DeleteFileA(kOutputFile);
        Process Tovrin = Start(Quote("App.exe") + " " + Quote(FPatches) + " " + Quote(FHome) +
                               " No Window " + FTitle);
        Watch(Tovrin, [&] {
            HWND Status = StatusWindow(Tovrin);
            ASSERT_NE(Status, nullptr);
            HWND Memo = MemoOf(Status);
            ASSERT_TRUE(WaitFor(
                [&] {
                    return TextOf(Memo).find("Executing patch 01Patch1...") != std::string::npos;
                },
                30000));
            SetForegroundWindow(Status);
            const HWND Application = FindTopWindow({"", "TApplication", Tovrin.Id(), false});
            ASSERT_NE(Application, nullptr);
            PostMessageA(Application, WM_HOTKEY, 44, MAKELPARAM(0, VK_SNAPSHOT));
            EXPECT_TRUE(WaitFor([] { return ReadFile(kOutputFile).rfind("%!PS", 0) == 0; }, 30000))
                << "nothing printed";
            const std::string Log = FinalLog(Tovrin, "Executing patch 01Patch1...");
            EXPECT_NE(Log.find("Checking patch 01Patch1...Done.\r\n"
                               "Executing patch 01Patch1...(code 0)...Done.\r\n"),
                      std::string::npos)
                << Log;
        });
        ASSERT_TRUE(RelaunchedCount(++FRelaunches));
    }

    void UsageError() {
        Process Tovrin = Start(Quote("App.exe") + " " + Quote(kRestart) + " " + Quote(FHome));
        Watch(Tovrin, [&] {
            const std::string Message = AnswerDialog(Tovrin, "Tamsel Self-Updater - Error", "OK");
            EXPECT_NE(Message.find("Usage:  Tovrin"), std::string::npos) << Message;
        });
    }

    // Removes a home folder of its own, which holds the planted copies too.
    void Uninstall(const std::set<std::string>& Planted) {
        CreateDirectoryA(FRemoved.c_str(), nullptr);
        WriteFile(FRemoved + "records.dat", "data");
        Plant(FRemoved, Planted);
        const std::string Title = "Planting Check " + std::to_string(GetCurrentProcessId());
        Process Tovrin = Start(Quote(kUninstall) + " " + Quote(kUninstall) + " " + Quote(FRemoved) +
                               " " + Title);
        Watch(Tovrin, [&] {
            AnswerDialog(Tovrin, "Tamsel Self-Updater - Stop!", "Ok");
            const std::string Closing =
                AnswerDialog(Tovrin, "Tamsel Self-Updater - Information", "OK");
            EXPECT_NE(Closing.find("has been removed from your computer."), std::string::npos)
                << Closing;
        });
        EXPECT_FALSE(Exists(FRemoved));
    }

    void RunEverything(const std::set<std::string>& Planted) {
        UpdateWithPatchAndPrint(Planted);
        UsageError();
        Uninstall(Planted);
    }

    void Plant(const std::string& Folder, const std::set<std::string>& Names) {
        for (const std::string& Name : Names)
            ASSERT_TRUE(
                CopyFileA(BesideProgram("planted.dll").c_str(), (Folder + Name).c_str(), FALSE))
                << Folder + Name;
    }

    // Wine's own DLLs come first unless told otherwise; a copy found on the
    // search path must be preferred, as Windows prefers it.
    void PreferPlantedCopies(const std::set<std::string>& Names) {
        std::string List;
        for (const std::string& Name : Names) {
            // "uxtheme" for uxtheme.dll, but "winspool.drv" in full.
            const bool Dll = Name.size() > 4 && Lower(Name.substr(Name.size() - 4)) == ".dll";
            List += (List.empty() ? "" : ",") + (Dll ? Name.substr(0, Name.size() - 4) : Name);
        }
        FOverrides = (FSavedOverrides.empty() ? "" : FSavedOverrides + ";") + List + "=n,b";
    }

    std::string FTovrinFolder, FTovrin, FPatches, FCodes, FRemoved, FPlantLog;
    std::string FSavedOverrides, FOverrides;
    std::set<std::string> FLoaded;
    int FRelaunches = 0;
};

TEST_F(DllPlantingTest, TovrinLoadsNoPlantedDll) {
    if (!UnderWine())
        GTEST_SKIP() << "tells Wine to prefer planted DLLs, and adds a printer to its prefix";
    ASSERT_TRUE(AddFilePrinter());
    UseMakersKey();
    ASSERT_FALSE(HasFatalFailure());

    // What Tovrin really loads, not a guess: every module it has at some
    // moment of these runs, but for the known DLLs and what Wine's own DLLs
    // import before Tovrin's first instruction.
    const std::set<std::string> Imports = MappedForImports(FTovrin, "");
    ASSERT_FALSE(Imports.empty());
    RunEverything({});
    ASSERT_FALSE(HasFatalFailure());
    std::set<std::string> Names;
    std::string Passed;
    for (const std::string& Path : FLoaded) {
        const std::string Name = NameOf(Path);
        if (Path == Lower(FTovrin) || AlwaysFromSystemFolder(Name))
            continue;
        if (ImportedByWineBeforeTheFirstInstruction(Name) && Imports.count(Name))
            Passed += Name + " ";
        else
            Names.insert(Name);
    }
    std::string List, ImportList;
    for (const std::string& Name : Names)
        List += Name + " ";
    for (const std::string& Name : Imports)
        ImportList += Name + " ";
    std::cout << "Mapped before the first instruction: " << ImportList << "\n"
              << "Not planted, imported by Wine's own DLLs that early: " << Passed << "\n"
              << "Planted: " << List << "\n";
    RecordProperty("MappedWithImports", ImportList);
    RecordProperty("Planted", List);
    ASSERT_FALSE(Names.empty());

    // The planting works: a program that loads a DLL by its bare name gets
    // the planted copy beside it. One name at a time: a planted copy of a
    // DLL that every window needs would stop it before it asks.
    const std::string CarelessFolder = FHome + "Careless\\";
    CreateDirectoryA(CarelessFolder.c_str(), nullptr);
    const std::string Careless = CarelessFolder + "careless.exe";
    ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(), Careless.c_str(), FALSE));
    std::string Taken;
    for (const std::string& Name : Names) {
        Plant(CarelessFolder, {Name});
        PreferPlantedCopies({Name});
        Process Probe = StartPreferring(Careless, "--exit=0 --load=" + Name);
        DWORD Code = 99;
        ASSERT_TRUE(Probe.WaitForExit(30000, Code));
        if (Lower(ReadFile(FPlantLog)).find(Lower(Careless + "|" + CarelessFolder + Name)) !=
            std::string::npos)
            Taken += Name + " ";
        DeleteFileA((CarelessFolder + Name).c_str());
    }
    std::cout << "Planted copies a careless program took: " << Taken << "\n";
    EXPECT_FALSE(Taken.empty()) << "the planted copies are never loaded: this test proves nothing";
    DeleteFileA(FPlantLog.c_str());

    for (const std::string& Folder : {FTovrinFolder, FHome})
        Plant(Folder, Names);
    PreferPlantedCopies(Names);
    FLoaded.clear();
    RunEverything(Names);
    const std::string Planted = Lower(ReadFile(FPlantLog));
    char WindowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryA(WindowsFolder, MAX_PATH);
    const std::string Windows = Lower(std::string(WindowsFolder) + "\\");
    for (const std::string& Name : Names) {
        for (const std::string& Folder : {FTovrinFolder, FHome, FPatches, FRemoved})
            EXPECT_EQ(Planted.find(Lower(FTovrin + "|" + Folder + Name)), std::string::npos)
                << Planted;
    }
    // Nor did any module come from anywhere but the system's folders.
    for (const std::string& Path : FLoaded) {
        if (Path != Lower(FTovrin)) {
            EXPECT_EQ(Path.rfind(Windows, 0), 0u) << Path;
        }
    }
}

} // namespace
