// Program entry of the Tamsel Self-Updater.
#include "base/SystemDll.h"
#include "dialogs/MessageShortcuts.h"
#include "forms/Application.h"
#include "framework/ParamStr.h"
#include "updater/RunRecord.h"
#include "updater/UPMain.h"
#include "updater/UnattendedQuestions.h"
#include "updater/UpdateArgs.h"

#include <windows.h>

#include <cstdlib>
#include <exception>

// An exception that escapes everything ends the program at once, as the
// library's default handler does after printing the exception's type. This
// GUI program has no console to print to, and that handler's type-name
// demangler is about a sixth of the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything loads a DLL: Tovrin often runs from a folder that
    // others can write to, and a DLL planted there must never be loaded.
    SearchDllsInSystemFolderOnly();
    // What Windows' and Wine's own DLLs load by name after start-up, for
    // Tovrin's windows, printing and patch signatures (measured: the
    // modules of an update with a signed patch and a print, the usage error
    // and an uninstall, less the known DLLs), and cryptsp.dll, to which
    // Windows forwards the CryptoAPI calls. Left out: comctl32.dll, which
    // comes from the side-by-side store Tovrin's manifest names;
    // winspool.drv and crypt32.dll, which Tovrin loads by full path itself
    // on first use; and Wine's own drivers and print spooler (winex11.drv,
    // wineps.drv, localspl.dll, spoolss.dll), which Wine loads with the
    // restricted search and which on Windows do not run in the program.
    LoadSystemDllsEarly({"uxtheme.dll", "msimg32.dll", "combase.dll", "compstui.dll", "cryptsp.dll",
                         "rsaenh.dll", "bcrypt.dll"});
    Application().Initialize();
    Application().SetTitle("Tamsel Self-Updater");
    // Who answers is known before the first window or message: a run that
    // nobody attends shows no message, the framework's own included, and
    // the record keeps each one.
    const Attendance Attended = ParseUpdateArgs(ParamList()).Attended;
    if (Attended != Attendance::Attended) {
        DivertMessages([](const std::string& Kind, const std::string& Message) {
            RunRecord(DefaultRecordFolder()).AddEntry(Kind + ": " + Unattended(Message));
        });
        // An error that reaches the message loop, in place of its box.
        Application().SetOnException([](TComponent*, const std::exception& Error) {
            RunRecord(DefaultRecordFolder()).AddError(Unattended(Error.what()));
        });
    }
    try {
        Application().CreateForm<TMainForm>(Attended);
    } catch (...) {
        // The main window could not be made (the system refused a window):
        // the user is told why instead of the program vanishing, and no
        // file has been touched yet.
        Application().HandleCurrentException();
        return 1;
    }
    Application().Run();
    return Application().ExitCode();
}
