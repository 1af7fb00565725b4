#include "launcher/LauncherServices.h"

#include "app/ShellServices.h"
#include "launcher/DialogTemplates.h"
#include "launcher/SafetyDialog.h"
#include "launcher/VersionDialogs.h"
#include "launcher/settings/LanguageDialog.h"
#include "qlib/RegistrySettings.h"

namespace launcher {

void InstallLauncherServices() {
    RegisterLauncherTemplates();
    LauncherShellServices services;
    services.showVersionDialog = [](HWND owner) { ShowVersionDialog(owner); };
    services.showModeFailedDialog = [](HWND owner, bool windowFailed) {
        return ShowModeFailedDialog(owner, windowFailed) == 7 ? IDNO : IDOK;
    };
    services.sendSupportMail = [](HWND owner) { SendSupportMail(owner); };
    SetLauncherShellServices(std::move(services));
}

int ChooseLanguageAtStart(LANGID* chosen) {
    switch (ShowLanguageDialog(nullptr, 1)) {
    case 1: {
        DWORD stored = 0;
        if (!RegReadValue(u"main", u"Language", &stored, sizeof stored))
            return 0;
        *chosen = (LANGID)stored;
        return 1;
    }
    case 2:
        return 2;
    default:
        return 0;
    }
}

} // namespace launcher
