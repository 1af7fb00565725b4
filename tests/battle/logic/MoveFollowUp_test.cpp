// The tile passive of the move follow-up: a passive-79 unit stepping onto tile 1014 gets one aura on,
// stepping off one aura off, staying none; a unit without the passive and an inactive state report nothing.
#include "battle/act/state_orders.h"
#include "battle/btSystem.h"
#include "battle/logic/controllers.h"
#include "battle/logic/move_follow_up.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;

constexpr int32_t walker = 0x20000011, tile = 1014, tile_source = 0x22000095;

class MoveFollowUp : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 1014, "type": 2, "placement": 1},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 570425493, "passive_id": 1, "kind": 79}])");
        UsePictureFloor({"######", "#1111#", "######"});
        AddLower(tile, 2, 1);
    }
};

TEST_F(MoveFollowUp, TheTilePassiveReportsEachChangeOnce) {
    auto unit = AddUnit(walker, 1, 1, 0x100);
    unit->GrantSource(tile_source);
    log_t& controller = unit->get_log();
    order_list_t orders;
    auto aura = [&](bool on) { push_change_aura(orders, *unit, on, true); };

    EXPECT_FALSE(try_counter_passive(*unit, controller, aura)) << "off the tile: still inactive";
    unit->area = {{2, 1}, {3, 2}};
    EXPECT_TRUE(try_counter_passive(*unit, controller, aura));
    EXPECT_FALSE(try_counter_passive(*unit, controller, aura)) << "staying changes nothing";
    unit->area = {{3, 1}, {4, 2}};
    EXPECT_TRUE(try_counter_passive(*unit, controller, aura));
    ASSERT_EQ(orders.size(), 2u);
    auto* on = dynamic_cast<act::change_aura_t*>(orders[0].get());
    auto* off = dynamic_cast<act::change_aura_t*>(orders[1].get());
    ASSERT_TRUE(on && off);
    EXPECT_TRUE(on->on);
    EXPECT_FALSE(off->on);
    EXPECT_EQ(on->aura.kind, 2);
    EXPECT_TRUE(on->chain) << "a waited aura joins the unit's chain";

    auto plain = AddUnit(walker, 2, 1, 0x100);
    EXPECT_FALSE(try_counter_passive(*plain, plain->get_log(), aura)) << "no passive, nothing stored";
}

} // namespace
