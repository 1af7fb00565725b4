#include "tests/support/battle/BattleProgram.h"

#include "app/Startup.h"
#include "battle/api/BattleServices.h"
#include "battle/control/btController.h"
#include "battle/logic/hit_tests.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/range_table.h"
#include "battle/logic/unit_presenters.h"
#include "battle/stratum/floor_t.h"
#include "data/SaveSlots.h"
#include "effects/EffectGraphics.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/EffectCatalog.h"
#include "graphics/FrameServices.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/field/FieldServices.h"
#include "graphics/mesh/D3DObject.h"
#include "menus/SystemMenu.h"
#include "qlib/HookRegistry.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "scene/field_services.h"
#include "scene/graphic_scopes.h"
#include "script/SceneEffectServices.h"
#include "script/ScriptServices.h"
#include "script/api/ScriptApi.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/Live2DServices.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "ui/FrameServices.h"

#include <cstdlib>
#include <fstream>

namespace battlerun {

namespace fs = std::filesystem;

namespace {

class DemoRunStartup : public IStartupServices {
  public:
    void ReadMessageFontSetting() override { script::ReadMessageFontSetting(); }
    void SetupScripts() override { script::SetupScripts(); }
    bool StartScripts() override { return script::StartScripts(); }
    void ShutdownGame() override { script::ShutdownGame(); }
    void CloseScripts() override { script::CloseScripts(); }
    void StartLive2D() override { live2d::StartLive2D(); }
    void StopLive2D() override { live2d::StopLive2D(); }
    void ReadSaveSlotList() override { quillon::data::RestoreInterruptSave(); }
};

DemoRunStartup g_startup;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

void InstallDemoRunServices() {
    graphics::InstallFrameServices();
    InstallMeshServices();
    ui::InstallFrameServices();
    menus::InstallSystemMenus();
    quillon::graphic::install_shader_switch();
    script::InstallSceneEffectServices();
    InstallEffectCatalog();
    InstallScriptApi();
    script::InstallScriptServices();
    live2d::InstallSceneModelServices();
    SetStartupServices(&g_startup);
    graphics::InstallFieldServices();
}

void InstallBattleRunServices() {
    InstallDemoRunServices();
    quillon::battle::install();
}

void UninstallSceneEffectServices() {
    quillon::core::SetEffectServices(nullptr);
    SetFieldRandomReal(nullptr);
}

void UninstallEffectCatalog() {
    SetEffectCatalog(nullptr);
    SetApplyEffectLights(nullptr);
    SetFieldFadeCreator(nullptr);
}

void WriteDemoPak(testsupport::TempDir& home, const std::string& trial) {
    testsupport::PakWriter pak;
    const fs::path scripts = fs::path(std::getenv("VELMORRA_TEST_SOURCE")) / "demo" / "script";
    for (const auto& entry : fs::directory_iterator(scripts)) {
        const std::string name = entry.path().filename().string();
        pak.add_file("script/" + name,
                     name == "trial.lua" && !trial.empty() ? trial : ReadFile(entry.path()));
    }
    home.write("game/demo.pak", pak.build());
}

bool PrepareDemoRun(testsupport::TempDir& home) {
    if (!steppedrun::PrepareGameHome(home, VELMORRA_GAME_DIR))
        return false;
    WriteDemoPak(home);
    quillon::StaticInitialise();
    RegWriteDword(12, u"main", u"TextSpeed");
    RegWriteDword(0, u"main", u"AdvEffectEnable");
    return true;
}

void BattleProgramTest::SetUp() {
    ASSERT_TRUE(PrepareDemoRun(home));
    InstallBattleRunServices();
}

void BattleProgramTest::TearDown() {
    SetStartupServices(nullptr);
    UninstallSceneEffectServices();
    UninstallEffectCatalog();
    quillon::hooks::reset_all_hooks_for_testing();
}

} // namespace battlerun
