#include "tests/support/battle/BattleFixture.h"

#include "battle/state/btGlobals.h"
#include "battle/system/btProcess.h"
#include "data/GameState.h"
#include "scene/pre_shared.h"

namespace battletest {

void BattleFixture::SetUp() {
    ScriptFixture::SetUp();
    quillon::battle::battle_globals().reset();
    saved_variables_ = quillon::data::ivalues();
    installer_ = std::make_unique<PresentationInstaller>(presentation);
}

void BattleFixture::TearDown() {
    quillon::battle::release_battle_process();
    quillon::battle::set_battle_opening(nullptr);
    installer_.reset();
    quillon::battle::battle_globals().reset();
    quillon::data::ivalues() = saved_variables_;
    ScriptFixture::TearDown();
}

void BattleFixture::SetVariables(const std::vector<int32_t>& values) {
    quillon::data::ivalues() = values;
}

std::shared_ptr<quillon::battle::system_t> BattleFixture::MakeBattle(bool first, bool second) {
    return quillon::pre_shared::make_pre_shared<quillon::battle::system_t>(first, second);
}

} // namespace battletest
