#include "updater/Uninstall.h"

#include "dialogs/MessageShortcuts.h"
#include "files/TreeRemoval.h"
#include "framework/SystemInfo.h"
#include "text/StringHelpers.h"

#include <windows.h>

#include <shlwapi.h>

namespace {

// The key with all its subkeys; XP has no RegDeleteTree.
void DeleteUninstallKey(const std::string& ProductKeyName) {
    // A blank name would make this the list of all installed programs.
    if (IsBlank(ProductKeyName))
        return;
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, (kUninstallRoot + ProductKeyName).c_str());
}

} // namespace

std::string UninstallConfirmation(const std::string& Title) {
    return "This will UN-INSTALL " + Title +
           " and ALL of the data entities associtated with it.\r\rAre you sure you want to "
           "UN-INSTALL " +
           Title + "?";
}

void RunUninstall(const std::string& HomeDir, const std::string& Title) {
    if (!ConfirmStop(UninstallConfirmation(Title)))
        return;

    std::string refusal;
    if (!RemoveTree(HomeDir, refusal))
        ShowInformation("The folder " + HomeDir + " was not removed: " + refusal +
                            ". Remove the application's files yourself.",
                        true, -1, -1);

    const std::string productKeyName = StripLeadingThe(Title);
    const std::string nickName =
        IsBlank(productKeyName)
            ? std::string()
            : ReadRegistryText(HKEY_LOCAL_MACHINE, kUninstallRoot + productKeyName, "NickName");
    if (!IsBlank(nickName)) {
        DeleteFileA((CommonProgramsFolder() + "Tamsel Programs\\" + nickName + ".lnk").c_str());
        DeleteFileA((SystemDrive() + "\\Tamsel\\WIN\\" + nickName + ".lnk").c_str());
        DeleteFileA((CommonDesktopFolder() + nickName + ".lnk").c_str());
    }
    DeleteUninstallKey(productKeyName);

    ShowInformation(Capitalize(Title, false) + " has been removed from your computer.", true, -1,
                    -1);
}
