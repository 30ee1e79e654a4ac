// Keeps or puts back a home folder's state in a process of its own, so that
// a test can kill it at any moment of the work (see SavedStateTest.cpp).
//
//   saved_state_child EVENT save HOME [PATCHDIR]
//   saved_state_child EVENT restore HOME [PATCHDIR]
//
// EVENT names an event the test made; it is set just before the work starts,
// so the test's clock for the kill starts there and not at process start.
// Exit code 0 when the work was done, 1 when it was refused or failed, 2 for
// wrong arguments.
#include "base/KernelHandles.h"
#include "wayback/SavedState.h"

#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::string Command = argv[2];
    const std::string Home = argv[3];
    const KernelObject Started(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]));
    if (!Started)
        return 2;
    if (Command == "save") {
        SaveOptions Options;
        Options.PatchDir = argc > 4 ? argv[4] : "";
        SetEvent(Started.Get());
        return SaveHomeFolder(Home, Options).Saved ? 0 : 1;
    }
    if (Command == "restore") {
        const std::optional<SavedState> Found = FindSavedState(Home);
        SetEvent(Started.Get());
        RestoreOptions Options;
        Options.PatchDir = argc > 4 ? argv[4] : "";
        return Found && RestoreHomeFolder(*Found, Options).Restored ? 0 : 1;
    }
    return 2;
}
