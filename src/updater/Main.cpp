// Program entry of the Tamsel Self-Updater.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(nullptr, "Tamsel Self-Updater", "Tamsel Self-Updater", MB_OK);
    return 0;
}
