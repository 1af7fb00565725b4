#include "tests/support/camp/CampProgram.h"

#include "app/Startup.h"
#include "camp/camp_entries.h"
#include "qlib/HookRegistry.h"
#include "tests/support/battle/BattleProgram.h"

namespace camprun {

void InstallGameRunServices() {
    battlerun::InstallBattleRunServices();
    quillon::camp::install();
}

void CampProgramTest::SetUp() {
    ASSERT_TRUE(battlerun::PrepareDemoRun(home));
    InstallGameRunServices();
}

void CampProgramTest::TearDown() {
    SetStartupServices(nullptr);
    quillon::hooks::reset_all_hooks_for_testing();
}

void CampProgramTest::WritePak(const std::string& trial) {
    battlerun::WriteDemoPak(home, trial);
}

} // namespace camprun
