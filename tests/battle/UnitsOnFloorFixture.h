// The battle bench of the units-on-the-floor tests: a floor of two rooms, the unit rows of a player, valets,
// enemies, a trap and a plain object, with the script bindings on a real Lua state.
#pragma once

#include "battle/act/action_t.h"
#include "battle/api/BattleServices.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/fader.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/logic/defeat.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/logic/disguise.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/markers.h"
#include "battle/logic/members.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btGlobals.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSaving.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/controllers.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "scene/driver.h"
#include "scene/nodes.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/battle/TraceRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <set>
#include <string>
#include <vector>

namespace UnitsOnFloor_test {

using namespace quillon;
using namespace quillon::battle;
using stratum::grid_point;

// Two rooms joined by a corridor.
inline const std::vector<std::string> kTwoRooms = {
    "############", //
    "#11111#2222#", //
    "#11111#2222#", //
    "#11111#2222#", //
    "#11111#2222#", //
    "#11111#2222#", //
    "###+#####+##", //
    "#..........#", //
    "############", //
};

inline constexpr int32_t kSelf = 0x21FFFFFF;

class UnitsOnFloor : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        Script::SetBattleDataBinder(&bind_battle_script);
        SetVariables(std::vector<int32_t>(40, 0));
        // The player 10, valets 30 and 31, enemies 50 to 53 (51 and 52 replace each other, 53 names a row
        // that does not exist), a trap row and a plain object row.
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "group": 570425343, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 30, "group": 570425343, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
            {"id": 31, "group": 570425343, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
            {"id": 50, "group": 570425343, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]},
            {"id": 51, "group": 570425343, "type": 12, "placement": 1, "unit_flags": 2},
            {"id": 52, "group": 570425343, "type": 12, "placement": 1, "unit_flags": 2},
            {"id": 53, "group": 570425343, "type": 12, "placement": 1, "unit_flags": 2},
            {"id": 60, "group": 570425343, "type": 3, "flags71": 1},
            {"id": 61, "group": 570425343, "type": 6}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 51, "kind": 49, "target": 52},
            {"source_id": 52, "kind": 49, "target": 51},
            {"source_id": 53, "kind": 49, "target": 99}])");
        SetTable(u"btRaceNo", "raceno", R"([
            {"kind": 131104, "unit_id": 10, "value": 1},
            {"kind": 131104, "unit_id": 30, "value": 1},
            {"kind": 131104, "unit_id": 50, "value": 1}])");
        files.set(u"btActor",
                  testsupport::fld_from_json(
                      battletest::kActorLayout,
                      R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4}])"));
        info::invalidate_master_table(u"btActor");
        SetConfig({{119, "3"}});
        data::status().edit().hp = 25.0;
    }
    void TearDown() override {
        release_battle_process();
        battle.reset();
        info::invalidate_master_table(u"btActor");
        Script::SetBattleDataBinder(nullptr);
        BattleBench::TearDown();
    }
    // One step of the battle's advance list (the presentation's containers).
    void Step(double dt = 0.1) {
        inputter::state_t step;
        step.running = true;
        step.accepts_input = true;
        step.dt = dt;
        step.running_dt = dt;
        Battle().advancers->sort_if_stale();
        Battle().advancers->for_each(step);
    }
    bool HasActor(int32_t id) { return Battle().presentation->implement->find_actor(id) != nullptr; }
    void EndSetUp() { Battle().setup_token.reset(); }
    info::unitinf_t Row(int32_t id) { return *info::unit_row(id); }
};

} // namespace UnitsOnFloor_test
