// The game data asks the running battle of the game's wiring: items decided while the battle's floor is laid
// out count as found in a dungeon, and equipment the scripts reroll draws on the battle's item generator.
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/ScriptCallbacks.h"
#include "tests/support/battle/BattleSimulation.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace BattleDataQueries_test {

namespace {

using namespace quillon;
namespace data = quillon::data;

constexpr int32_t demo_blade = 0x2000011; // a weapon of the demo's tables
constexpr int32_t demo_floor = 1;

class BattleDataQueries : public battletest::BattleSimulation {};

TEST_F(BattleDataQueries, TheGameDataAsksTheRunningBattle) {
    BuildDemoBattle("cave", {0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du});
    battle::system_t* running = battle::current_battle();
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(running->field_view && running->field_view->floor);

    EXPECT_TRUE(data::in_dungeon()) << "the battle's floor is a dungeon's";
    {
        std::unique_ptr<battle::field_view_t> view = std::move(running->field_view);
        EXPECT_FALSE(data::in_dungeon()) << "a battle without its floor is in no dungeon";
        running->field_view = std::move(view);
    }

    ASSERT_TRUE(info::floor_row(demo_floor));
    data::item_t blade;
    blade.id = demo_blade;
    blade.info = data::item_row_of(demo_blade);
    ASSERT_NE(blade.info, nullptr);
    blade.flags = data::item_flag::identified | data::item_flag::unique;
    std::vector<data::item_t>& items = PartyItems();
    items.push_back(blade);
    ASSERT_TRUE(data::select_item_at(data::item_list_id_t::items, int32_t(items.size())));
    const uint64_t before = running->rng_item.state();
    EXPECT_TRUE(data::reroll_selected_equipment(demo_floor));
    EXPECT_NE(running->rng_item.state(), before) << "the reroll drew on the battle's item generator";
}

} // namespace

} // namespace BattleDataQueries_test
