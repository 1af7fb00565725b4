#include "launcher/LauncherServices.h"

#include "app/ShellServices.h"
#include "launcher/DialogTemplates.h"
#include "launcher/disguise/Disguise.h"
#include "launcher/SafetyDialog.h"
#include "launcher/VersionDialogs.h"
#include "launcher/online/ScreenshotPost.h"
#include "launcher/settings/DisplayControls.h"
#include "launcher/settings/LauncherSettingsPage.h"
#include "platform/user/shellapi.h"
#include "qlib/VersionBlock.h"
#include "platform/dialog/dialogtest.h"
#include "qlib/LocalText.h"
#include "launcher/settings/LanguageDialog.h"
#include "launcher/settings/SettingsSheet.h"
#include "qlib/RegistrySettings.h"

namespace launcher {

void InstallLauncherServices() {
    RegisterLauncherTemplates();
    InstallLauncherDisplaySettings();
    LauncherShellServices services;
    services.showVersionDialog = [](HWND owner) { ShowVersionDialog(owner); };
    services.showModeFailedDialog = [](HWND owner, bool windowFailed) {
        return ShowModeFailedDialog(owner, windowFailed) == 7 ? IDNO : IDOK;
    };
    services.sendSupportMail = [](HWND owner) { SendSupportMail(owner); };
    services.openPostingDialog = [](HWND owner, const char16_t* path) { OpenScreenshotPost(owner, path); };
    services.openSettingsSheet = [](int command) { OpenSettingsSheet(command); };
    services.disguiseActive = [] { return ActiveDisguise() != nullptr; };
    services.disguiseFilter = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        TDISGUISE* d = ActiveDisguise();
        return d ? d->FilterMessage(hwnd, msg, wParam, lParam) : 1;
    };
    services.disguiseAskQuit = [] {
        TDISGUISE* d = ActiveDisguise();
        return d ? d->AskQuit(nullptr, nullptr, 0, false) : 2;
    };
    services.disguisePassValue = [](int offered) {
        TDISGUISE* d = ActiveDisguise();
        return d ? (int)d->PassValue(offered) : offered;
    };
    services.disguiseWindowMoved = [] {
        if (TDISGUISE* d = ActiveDisguise())
            d->OnWindowMoved();
    };
    services.disguiseAvailable = [] { return IsDisguiseAvailable(); };
    services.toggleDisguise = [] { ToggleDisguise(); };
    services.disguiseDrawCover = [] {
        TDISGUISE* d = ActiveDisguise();
        return !d || d->DrawCover();
    };
    SetLauncherShellServices(std::move(services));
}

bool AskNetworkConsent() {
    int answer = 0;
    if (FindDialogAnswer("consent", &answer))
        return answer == IDYES;
    return MessageBoxW(nullptr, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_NETWORK_CONSENT),
                       INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void RestartIfRequested() {
    if (!RestartRequested())
        return;
    ClearRestartRequest();
    RestartProgram();
    MessageBoxW(nullptr, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_LANGUAGE_RESTART),
                GetAppTitle().c_str(), MB_OK | MB_ICONWARNING);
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
