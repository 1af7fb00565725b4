#include "tests/support/camp/CampProgram.h"

#include "app/Startup.h"
#include "camp/camp_entries.h"
#include "data/SaveImage.h"
#include "qlib/HookRegistry.h"
#include "tests/support/battle/BattleProgram.h"

namespace camprun {

void InstallGameRunServices() {
    battlerun::InstallBattleRunServices();
    quillon::camp::install();
}

void CampProgramTest::SetUp() {
    ASSERT_TRUE(battlerun::PrepareDemoRun(home));
    // The saves' state lives for the process; each run starts without the images and slot list of the last.
    quillon::data::reset_save_state_for_testing();
    InstallGameRunServices();
}

void CampProgramTest::TearDown() {
    SetStartupServices(nullptr);
    battlerun::UninstallSceneEffectServices();
    quillon::hooks::reset_all_hooks_for_testing();
}

void CampProgramTest::WritePak(const std::string& trial) {
    battlerun::WriteDemoPak(home, trial);
}

} // namespace camprun
