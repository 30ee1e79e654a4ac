// Program entry of the Tamsel Self-Updater.
#include "forms/Application.h"
#include "updater/UPMain.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application().Initialize();
    Application().SetTitle("Tamsel Self-Updater");
    Application().CreateForm<TMainForm>();
    Application().Run();
    return 0;
}
