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
    for (char& c : Text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

std::string NameOf(const std::string& Path) {
    return Path.substr(Path.find_last_of("\\/") + 1);
}

// The DLLs Windows maps from the system folder whatever the search order
// (its known DLLs, as scripts/check-imports.sh lists them), and the two that
// every process has before its first instruction.
bool AlwaysFromSystemFolder(const std::string& Name) {
    static const std::set<std::string> Known = {
        "kernel32.dll", "user32.dll", "gdi32.dll",    "advapi32.dll", "shell32.dll",
        "shlwapi.dll",  "msvcrt.dll", "comdlg32.dll", "ole32.dll",    "oleaut32.dll",
        "imm32.dll",    "rpcrt4.dll", "ws2_32.dll",   "ntdll.dll",    "kernelbase.dll"};
    return Known.count(Lower(Name)) != 0;
}

// Wine's loader looks up the DLLs that its own DLLs delay-load (and what
// those import) with its built-in search path, which keeps the program's
// folder whatever the program asked for; Windows follows the program's
// setting there. Measured with WINEDEBUG=+module: msimg32.dll, which Wine's
// uxtheme.dll delay-loads for the themed controls, and combase.dll, which
// Wine's ole32.dll imports when shell32.dll delay-loads it. No program can
// keep these two out under Wine; Tovrin loads neither itself.
bool LoadedByWineItself(const std::string& Name) {
    return Lower(Name) == "msimg32.dll" || Lower(Name) == "combase.dll";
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
        for (DWORD i = 0; i < Count; ++i) {
            char Path[MAX_PATH];
            const DWORD Length = GetModuleFileNameExA(Process, Modules[i], Path, MAX_PATH);
            if (Length > 0 && Length < MAX_PATH)
                FPaths.insert(Lower(std::string(Path, Length)));
        }
    }

    std::mutex FMutex;
    std::set<std::string> FPaths;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The DLLs the system maps for Program's import table, before its first line
// runs: started under the debugging interface, up to the loader's first
// break. Windows takes these with its known DLLs, from the system folder
// alone; Wine honours no such list, so planting them would break every
// program there, Wine's own included.
std::set<std::string> MappedForImports(const std::string& Program, const std::string& Arguments) {
    std::string commandLine = Quote(Program) + " " + Arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::set<std::string> names;
    if (!CreateProcessA(Program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &info))
        return names;
    const ProcessHandle process(info.hProcess);
    const ThreadHandle thread(info.hThread);
    bool atFirstLine = false;
    for (bool ended = false; !ended;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, 30000))
            break;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            // The image file's handle (null when the debugger got none) is
            // not needed: closed at once.
            const KernelObject image{event.u.CreateProcessInfo.hFile};
            break;
        }
        case LOAD_DLL_DEBUG_EVENT:
            if (const KernelObject file{event.u.LoadDll.hFile}) {
                char path[MAX_PATH];
                const DWORD length = GetFinalPathNameByHandleA(file.Get(), path, MAX_PATH, 0);
                if (!atFirstLine && length > 0 && length < MAX_PATH)
                    names.insert(Lower(NameOf(path)));
            }
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT &&
                !atFirstLine) {
                atFirstLine = true;
                TerminateProcess(process.Get(), 0);
            } else {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            ended = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    return names;
}

class DllPlantingTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        // Tovrin in a folder of its own, as an installation puts it.
        tovrinFolder_ = home_ + "Tovrin\\";
        tovrin_ = tovrinFolder_ + "Tovrin.exe";
        patches_ = home_ + "patches\\";
        codes_ = home_ + "codes\\";
        removed_ = home_ + "Removed\\";
        plantLog_ = home_ + "planted.log";
        for (const std::string& folder : {tovrinFolder_, codes_})
            CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(BesideProgram("Tovrin.exe").c_str(), tovrin_.c_str(), FALSE));
        char overrides[1024] = {};
        GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof(overrides));
        savedOverrides_ = overrides;
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", codes_.c_str());
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (home_ + "probe.log").c_str());
        SetEnvironmentVariableA("TOVRIN_PLANT_LOG", plantLog_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("WINEDLLOVERRIDES",
                                savedOverrides_.empty() ? nullptr : savedOverrides_.c_str());
        for (const char* name : {"TOVRIN_PROBE_CODES", "TOVRIN_PROBE_OUT", "TOVRIN_PLANT_LOG"})
            SetEnvironmentVariableA(name, nullptr);
        RunFixture::TearDown();
    }

    Process Start(const std::string& Arguments) { return Process::Start(tovrin_, Arguments); }

    void Watch(Process& Tovrin, const std::function<void()>& Run) {
        ModuleWatch watch(Tovrin.Handle());
        Run();
        DWORD code = 99;
        EXPECT_TRUE(Tovrin.WaitForExit(60000, code));
        for (const std::string& path : watch.Paths())
            loaded_.insert(path);
    }

    // An update with one patch program; while it runs, the user prints the
    // status window with PrintScreen.
    void UpdateWithPatchAndPrint(const std::set<std::string>& Planted) {
        // The run removes the folder when it is left empty.
        CreateDirectoryA(patches_.c_str(), nullptr);
        Plant(patches_, Planted);
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(),
                              (patches_ + "01Patch1.exe").c_str(), FALSE));
        WriteFile(codes_ + "01Patch1.exe.code", "0 4000\r\n");
        DeleteFileA(OutputFile);
        Process tovrin = Start(Quote("App.exe") + " " + Quote(patches_) + " " + Quote(home_) +
                               " No Window " + title_);
        Watch(tovrin, [&] {
            HWND status = StatusWindow(tovrin);
            ASSERT_NE(status, nullptr);
            HWND memo = MemoOf(status);
            ASSERT_TRUE(WaitFor(
                [&] {
                    return TextOf(memo).find("Executing patch 01Patch1...") != std::string::npos;
                },
                30000));
            SetForegroundWindow(status);
            const HWND application = FindTopWindow({"", "TApplication", tovrin.Id(), false});
            ASSERT_NE(application, nullptr);
            PostMessageA(application, WM_HOTKEY, 44, MAKELPARAM(0, VK_SNAPSHOT));
            EXPECT_TRUE(WaitFor([] { return ReadFile(OutputFile).rfind("%!PS", 0) == 0; }, 30000))
                << "nothing printed";
            const std::string log = FinalLog(tovrin, "Executing patch 01Patch1...");
            EXPECT_NE(log.find("Executing patch 01Patch1...(code 0)...Done.\r\n"),
                      std::string::npos)
                << log;
        });
        ASSERT_TRUE(RelaunchedCount(++relaunches_));
    }

    void UsageError() {
        Process tovrin = Start(Quote("App.exe") + " " + Quote(kRestart) + " " + Quote(home_));
        Watch(tovrin, [&] {
            const std::string message = AnswerDialog(tovrin, "Tamsel Self-Updater - Error", "OK");
            EXPECT_NE(message.find("Usage:  Tovrin"), std::string::npos) << message;
        });
    }

    // Removes a home folder of its own, which holds the planted copies too.
    void Uninstall(const std::set<std::string>& Planted) {
        CreateDirectoryA(removed_.c_str(), nullptr);
        WriteFile(removed_ + "records.dat", "data");
        Plant(removed_, Planted);
        const std::string title = "Planting Check " + std::to_string(GetCurrentProcessId());
        Process tovrin = Start(Quote(kUninstall) + " " + Quote(kUninstall) + " " + Quote(removed_) +
                               " " + title);
        Watch(tovrin, [&] {
            AnswerDialog(tovrin, "Tamsel Self-Updater - Stop!", "Ok");
            const std::string closing =
                AnswerDialog(tovrin, "Tamsel Self-Updater - Information", "OK");
            EXPECT_NE(closing.find("has been removed from your computer."), std::string::npos)
                << closing;
        });
        EXPECT_FALSE(Exists(removed_));
    }

    void RunEverything(const std::set<std::string>& Planted) {
        UpdateWithPatchAndPrint(Planted);
        UsageError();
        Uninstall(Planted);
    }

    void Plant(const std::string& Folder, const std::set<std::string>& Names) {
        for (const std::string& name : Names)
            ASSERT_TRUE(
                CopyFileA(BesideProgram("planted.dll").c_str(), (Folder + name).c_str(), FALSE))
                << Folder + name;
    }

    // Wine's own DLLs come first unless told otherwise; a copy found on the
    // search path must be preferred, as Windows prefers it.
    void PreferPlantedCopies(const std::set<std::string>& Names) {
        std::string list;
        for (const std::string& name : Names) {
            // "uxtheme" for uxtheme.dll, but "winspool.drv" in full.
            const bool dll = name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".dll";
            list += (list.empty() ? "" : ",") + (dll ? name.substr(0, name.size() - 4) : name);
        }
        const std::string overrides =
            (savedOverrides_.empty() ? "" : savedOverrides_ + ";") + list + "=n,b";
        SetEnvironmentVariableA("WINEDLLOVERRIDES", overrides.c_str());
    }

    std::string tovrinFolder_, tovrin_, patches_, codes_, removed_, plantLog_, savedOverrides_;
    std::set<std::string> loaded_;
    int relaunches_ = 0;
};

TEST_F(DllPlantingTest, TovrinLoadsNoPlantedDll) {
    if (!UnderWine())
        GTEST_SKIP() << "tells Wine to prefer planted DLLs, and adds a printer to its prefix";
    ASSERT_TRUE(AddFilePrinter());

    // What Tovrin really loads, not a guess: every module it has at some
    // moment of these runs, but for those mapped with its import table.
    const std::set<std::string> imports = MappedForImports(tovrin_, "");
    ASSERT_FALSE(imports.empty());
    RunEverything({});
    ASSERT_FALSE(HasFatalFailure());
    std::set<std::string> names;
    for (const std::string& path : loaded_) {
        const std::string name = NameOf(path);
        if (path != Lower(tovrin_) && !AlwaysFromSystemFolder(name) && !imports.count(name))
            names.insert(name);
    }
    std::string list, importList;
    for (const std::string& name : names)
        list += name + " ";
    for (const std::string& name : imports)
        importList += name + " ";
    std::cout << "Mapped with the import table: " << importList << "\n"
              << "Loaded later, planted: " << list << "\n";
    RecordProperty("MappedWithImports", importList);
    RecordProperty("Planted", list);
    ASSERT_FALSE(names.empty());

    // The planting works: a program that loads a DLL by its bare name gets
    // the planted copy beside it. One name at a time: a planted copy of a
    // DLL that every window needs would stop it before it asks.
    const std::string carelessFolder = home_ + "Careless\\";
    CreateDirectoryA(carelessFolder.c_str(), nullptr);
    const std::string careless = carelessFolder + "careless.exe";
    ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(), careless.c_str(), FALSE));
    std::string taken;
    for (const std::string& name : names) {
        Plant(carelessFolder, {name});
        PreferPlantedCopies({name});
        Process probe = Process::Start(careless, "--exit=0 --load=" + name);
        DWORD code = 99;
        ASSERT_TRUE(probe.WaitForExit(30000, code));
        if (Lower(ReadFile(plantLog_)).find(Lower(careless + "|" + carelessFolder + name)) !=
            std::string::npos)
            taken += name + " ";
        DeleteFileA((carelessFolder + name).c_str());
    }
    std::cout << "Planted copies a careless program took: " << taken << "\n";
    EXPECT_FALSE(taken.empty()) << "the planted copies are never loaded: this test proves nothing";
    DeleteFileA(plantLog_.c_str());

    for (const std::string& folder : {tovrinFolder_, home_})
        Plant(folder, names);
    PreferPlantedCopies(names);
    loaded_.clear();
    RunEverything(names);
    const std::string planted = Lower(ReadFile(plantLog_));
    char windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryA(windowsFolder, MAX_PATH);
    const std::string windows = Lower(std::string(windowsFolder) + "\\");
    for (const std::string& name : names) {
        if (LoadedByWineItself(name))
            continue;
        for (const std::string& folder : {tovrinFolder_, home_, patches_, removed_})
            EXPECT_EQ(planted.find(Lower(tovrin_ + "|" + folder + name)), std::string::npos)
                << planted;
    }
    // Nor did any module come from anywhere but the system's folders.
    for (const std::string& path : loaded_) {
        if (path != Lower(tovrin_) && !LoadedByWineItself(NameOf(path))) {
            EXPECT_EQ(path.rfind(windows, 0), 0u) << path;
        }
    }
}

} // namespace
