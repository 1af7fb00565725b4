// Steps that weigh the units that could strike them. The ambush rule of an enemy's step (passive 166): in its
// room it turns aside from a cell a party unit can strike to one no party unit reaches and no farther from
// the player; in a corridor, or for a valet, the step goes where it was headed. The approach's ranking: among
// steps equally near the target a valet first shuns the cells its foes strike, an enemy first takes the
// shorter four-way way; the threat count's written order, in which a later foe aims at the unit where the
// earlier foe's count left it. Demo units and ranges: every unit strikes the eight cells around it.
#include "battle/act/moves.h"
#include "battle/logic/area_approach.h"
#include "battle/logic/range_table.h"
#include "battle/logic/targets.h"
#include "battle/logic/unit_step.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace StepThreats_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
using quillon::stratum::grid_point;

constexpr int32_t party_row = 0x20000001, rat = 0x20001001;
constexpr int32_t north_east = 1, east = 2, west = 6, south_west = 5;

class StepThreats : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables({{u"btUnit", "unit"},
                       {u"btMaster", "master"},
                       {u"btSkill", "skill"},
                       {u"btCondition", "condition"},
                       {u"btGrow", "grow"}});
        // The rat keeps out of reach (passive 166).
        SetTable(u"btPassive", "passive", R"([{"source_id": 536875009, "passive_id": 1, "kind": 166}])");
        UseDemoRanges();
        data::status().get().hp = 30.0;
        //   x 0123456789AB
        //     ############   room 1: x 1..7, y 1..5; its door at (8, 3), the passage beyond it
        //     #1111111####
        //     #1111111####
        //     #1111111+..#
        //     #1111111####
        //     #1111111####
        //     ############
        UsePictureFloor({"############", "#1111111####", "#1111111####", "#1111111+..#", "#1111111####",
                         "#1111111####", "############"});
        data::add_valet(party_row, 1);
    }
    void TearDown() override {
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    // The direction the step took (the move order's), after a step headed west.
    int32_t StepWest(quillon::battle::unit::unit_t& unit) {
        order_list_t orders;
        EXPECT_TRUE(take_step(orders, unit, 1, 0, west, false));
        auto* move = orders.empty() ? nullptr : dynamic_cast<act::move_t*>(orders.front().get());
        return move ? move->direction : -1;
    }
};

TEST_F(StepThreats, AnEnemyInItsRoomTurnsAsideFromAStruckCell) {
    // Headed west the rat would stand beside the valet. Turning north-west keeps it beside the valet and
    // takes it farther from the player; south-west no party unit reaches and the player is as near.
    AddPlayer(party_row, 3, 5);
    auto valet = AddValet(party_row, 4, 2);
    Battle().register_object(valet);
    auto enemy = AddEnemy(rat, 6, 3);
    EXPECT_EQ(StepWest(*enemy), south_west);
    EXPECT_EQ(enemy->area.low, (grid_point{5, 4}));
}

TEST_F(StepThreats, NoTurnInAPassageOrForAValet) {
    struct Case {
        const char* what;
        bool valet;
        grid_point from;
        grid_point guard; // the valet standing by
        grid_point to;
    };
    for (const Case c : {Case{"an enemy in the passage", false, {9, 3}, {7, 2}, {8, 3}},
                         Case{"a valet in the room", true, {6, 3}, {4, 2}, {5, 3}}}) {
        SCOPED_TRACE(c.what);
        Battle().units.clear();
        AddPlayer(party_row, 3, 5);
        auto guard = AddValet(party_row, c.guard.x, c.guard.y);
        Battle().register_object(guard);
        std::shared_ptr<quillon::battle::unit::unit_t> walker;
        if (c.valet)
            walker = AddUnit(rat, c.from.x, c.from.y, 0x02);
        else
            walker = AddEnemy(rat, c.from.x, c.from.y);
        EXPECT_EQ(StepWest(*walker), west);
        EXPECT_EQ(walker->area.low, c.to);
    }
}

TEST_F(StepThreats, AValetShunsStruckCellsWhereAnEnemyTakesTheShorterWay) {
    // Headed for (7, 3) from (4, 3): east and north-east are both two steps away; east is the shorter
    // four-way way, but the foe at (6, 4) strikes it, not north-east.
    struct Case {
        const char* what;
        bool valet;
        int32_t direction;
    };
    for (const Case c : {Case{"a valet", true, north_east}, Case{"an enemy", false, east}}) {
        SCOPED_TRACE(c.what);
        Battle().units.clear();
        std::shared_ptr<quillon::battle::unit::unit_t> walker;
        if (c.valet) {
            AddPlayer(party_row, 1, 5);
            walker = AddValet(party_row, 4, 3);
            AddEnemy(rat, 6, 4); // the valet's foe
        } else {
            walker = AddEnemy(rat, 4, 3);
            AddPlayer(party_row, 6, 4); // the enemy's foe
        }
        walker->ai = std::make_shared<ai_t>(*walker);
        order_list_t orders;
        const int32_t room = quillon::stratum::cell_link_at(walker->area.low);
        EXPECT_EQ(
            approach_area(orders, *walker, 1, false, false, true, room, {{7, 3}, {8, 4}}, nullptr, nullptr),
            1);
        auto* move = orders.empty() ? nullptr : dynamic_cast<act::move_t*>(orders.front().get());
        ASSERT_TRUE(move);
        EXPECT_EQ(move->direction, c.direction);
    }
}

TEST_F(StepThreats, TheThreatCountKeepsItsWrittenOrder) {
    // An inactive valet may be aimed at only on its own cell (4, 3). The first foe, far off, counts its
    // threats and leaves the valet's area on the last step tried (north-west); the second foe's aim then
    // misses it there, so the cells that foe strikes count for nothing and the shorter way east is taken.
    Battle().units.clear();
    auto valet = AddValet(party_row, 4, 3);
    valet->inactive = true;
    valet->ai = std::make_shared<ai_t>(*valet);
    AddEnemy(rat, 1, 1); // the first foe in the unit map's order
    AddEnemy(rat, 6, 4); // strikes east and south-east, not north-east
    const auto aim = push_meddling_cells({quillon::stratum::cell_index({4, 3})});
    order_list_t orders;
    const int32_t room = quillon::stratum::cell_link_at(valet->area.low);
    EXPECT_EQ(approach_area(orders, *valet, 1, false, false, true, room, {{7, 3}, {8, 4}}, nullptr, nullptr),
              1);
    auto* move = orders.empty() ? nullptr : dynamic_cast<act::move_t*>(orders.front().get());
    ASSERT_TRUE(move);
    EXPECT_EQ(move->direction, east);
    EXPECT_EQ(valet->area.low, (grid_point{5, 3}));
}

} // namespace

} // namespace StepThreats_test
