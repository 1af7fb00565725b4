// The move follow-up's unit records: the move history's footprints (the cell left and the new one, a restart
// under a mark of the same count, the cut at eight), the route of remembered entrances; and the tile passive:
// a passive-79 unit stepping onto tile 1014 gets one aura on, stepping off one aura off, staying none; a unit
// without the passive and an inactive state report nothing.
#include "battle/act/state_orders.h"
#include "battle/logic/move_follow_up.h"
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace MoveFollowUp_test {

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

TEST(MoveHistory, TheFootprintsFollowTheStepsUnlessTheUnitWasPutThere) {
    struct Case {
        const char* what;
        int32_t mark;
        std::deque<int32_t> before;
        int32_t old_cell, new_cell;
        std::deque<int32_t> after;
        int32_t mark_after;
        uint32_t count_after;
    };
    constexpr uint32_t count = 5, unset = uint32_t(-0x8000);
    for (const Case& c : {
             Case{"a step adds the cell left and the new one", -1, {7}, 8, 9, {9, 8, 7}, -1, unset},
             Case{"a mark of this count restarts them", 5, {7, 3}, 8, 9, {9}, -1, count},
             Case{"a mark of another count does not", 4, {}, 8, 9, {9, 8}, 4, unset},
             Case{"coming onto the grid", -1, {}, -1, 9, {9}, -1, unset},
             Case{"staying adds nothing", -1, {9, 8}, 9, 9, {9, 8}, -1, unset},
             Case{"the oldest of eight goes",
                  -1,
                  {8, 7, 6, 5, 4, 3, 2, 1},
                  8,
                  9,
                  {9, 8, 7, 6, 5, 4, 3, 2},
                  -1,
                  unset},
         }) {
        SCOPED_TRACE(c.what);
        log_t log(nullptr);
        log.mark_a = c.mark;
        log.recent = c.before;
        record_move_history(log, c.old_cell, c.new_cell, count);
        EXPECT_EQ(log.recent, c.after);
        EXPECT_EQ(log.mark_a, c.mark_after);
        EXPECT_EQ(log.mark_b, c.count_after);
        EXPECT_TRUE(log.turn_flag) << "the unit has acted";
    }
}

} // namespace

} // namespace MoveFollowUp_test
