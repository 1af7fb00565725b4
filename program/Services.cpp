#include "program/Services.h"

#include "app/Startup.h"
#include "battle/api/BattleServices.h"
#include "battle/control/btController.h"
#include "battle/interface/hud/sound_mute.h"
#include "camp/camp_entries.h"
#include "data/SaveSlots.h"
#include "effects/catalog/CatalogEffects.h"
#include "graphics/FrameServices.h"
#include "graphics/field/FieldServices.h"
#include "graphics/mesh/D3DObject.h"
#include "launcher/LauncherDialog.h"
#include "launcher/LauncherScript.h"
#include "launcher/LauncherServices.h"
#include "launcher/SafetyDialog.h"
#include "launcher/VersionDialogs.h"
#include "launcher/online/UpdateCheck.h"
#include "launcher/settings/MessagePage.h"
#include "launcher/settings/PadControls.h"
#include "menus/SystemMenu.h"
#include "program/EffectGraphicsServices.h"
#include "scene/graphic_scopes.h"
#include "script/SceneEffectServices.h"
#include "script/ScriptServices.h"
#include "script/api/ScriptApi.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/Live2DServices.h"
#include "tools/efftest/ApiEffTest.h"
#include "ui/FrameServices.h"

namespace program {

namespace {

// The start-up steps that modules above the shell provide.
class ProgramStartup : public IStartupServices {
  public:
    void ReadMessageFontSetting() override {
        script::ReadMessageFontSetting();
        launcher::LoadMessageFont();
    }
    void SetupScripts() override { script::SetupScripts(); }
    bool StartScripts() override { return script::StartScripts(); }
    void ShutdownGame() override { script::ShutdownGame(); }
    void CloseScripts() override { script::CloseScripts(); }
    void ReleaseProgramObjects() override { quillon::Interface::deferred_release_shutdown(); }
    // The character layer starts once the device exists; without it the characters stay away.
    void StartLive2D() override { live2d::StartLive2D(); }
    void StopLive2D() override { live2d::StopLive2D(); }
    // A consumed interrupt save comes back before anything lists the slots.
    void ReadSaveSlotList() override { quillon::data::RestoreInterruptSave(); }
    // The launcher's dialogs; one that cannot be shown keeps start-up's own answer.
    int ShowSafetyDialog() override { return launcher::ShowSafetyDialog() == 2 ? IDCANCEL : IDOK; }
    int ShowLanguageDialog(LANGID* chosen) override {
        int r = launcher::ChooseLanguageAtStart(chosen);
        return r == 1 ? IDOK : r == 2 ? IDCANCEL : IStartupServices::ShowLanguageDialog(chosen);
    }
    bool ShaderCompilerPresent() override { return launcher::CheckDirectXRuntime(); }
    bool AskNetworkConsent() override { return launcher::AskNetworkConsent(); }
    bool UpdateEndsProgram() override { return launcher::RunUpdateCheck(nullptr) != 0; }
    HRESULT OpenPad(DIApplication* input) override { return launcher::OpenStoredPad(input); }
    int ShowLauncher() override { return launcher::ShowLauncher() == 2 ? IDCANCEL : IDOK; }
};

ProgramStartup g_startup;

} // namespace

void InstallServices() {
    graphics::InstallFrameServices();
    InstallMeshServices();
    ui::InstallFrameServices();
    menus::InstallSystemMenus();
    quillon::graphic::install_shader_switch();
    script::InstallSceneEffectServices();
    InstallEffectCatalog();
    InstallEffectGraphicsServices();
    InstallScriptApi();
    // The effect test bench's script functions.
    AddScriptApiPackage(&lumenta::OpenEffTestPackage);
    // The launcher's login state.
    AddScriptApiPackage(&launcher::OpenLauncherPackage);
    script::InstallScriptServices();
    live2d::InstallSceneModelServices();
    launcher::InstallLauncherServices();
    SetStartupServices(&g_startup);
    graphics::InstallFieldServices();
    quillon::battle::install();
    quillon::camp::install();
}

} // namespace program
