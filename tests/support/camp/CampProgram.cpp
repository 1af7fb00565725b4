#include "tests/support/camp/CampProgram.h"

#include "app/Startup.h"
#include "camp/camp_entries.h"
#include "tests/support/battle/BattleProgram.h"

namespace camprun {

void InstallCampRunServices() {
    battlerun::InstallDemoRunServices();
    quillon::camp::install_camp_services();
}

void InstallGameRunServices() {
    battlerun::InstallBattleRunServices();
    quillon::camp::install_camp_services();
}

void GameProgramTest::SetUp() {
    ASSERT_TRUE(battlerun::PrepareDemoRun(home));
    InstallGameRunServices();
}

void CampProgramTest::SetUp() {
    ASSERT_TRUE(battlerun::PrepareDemoRun(home));
    InstallCampRunServices();
}

void CampProgramTest::TearDown() {
    SetStartupServices(nullptr);
}

void CampProgramTest::WritePak(const std::string& trial) {
    battlerun::WriteDemoPak(home, trial);
}

} // namespace camprun
