// The area approach and the corridor path: a straight corridor walked both ways, an avoided cell, too few
// cells between, a room cell; the route out of a room without the neighbour ranking, the stay candidate first
// among equals, a corridor with one way on, and a blocker the unit could strike.
#include "battle/act/moves.h"
#include "battle/logic/area_approach.h"
#include "battle/logic/step_routines.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace AreaApproach_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
using quillon::stratum::cell_index;
using quillon::stratum::grid_point;

constexpr int32_t walker = 0x20000011;

class AreaApproach : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        UsePictureFloor(
            {"###############", "#111+......+22#", "#111########22#", "#111########22#", "###############"});
    }
    std::shared_ptr<battletest::BenchUnit> Npc(int32_t x, int32_t y, uint32_t type = 0x100) {
        auto unit = AddUnit(walker, x, y, type);
        unit->ai = std::make_shared<ai_t>(*unit);
        return unit;
    }
    static act::move_t* Move(const order_list_t& orders, size_t i) {
        return i < orders.size() ? dynamic_cast<act::move_t*>(orders[i].get()) : nullptr;
    }
};

TEST_F(AreaApproach, CorridorPaths) {
    const auto at = [](int32_t x) { return cell_index({x, 1}); };
    corridor_path_t forward = corridor_path(at(5), at(9), {});
    ASSERT_TRUE(forward.valid);
    EXPECT_EQ(forward.between, (std::vector<int32_t>{at(6), at(7), at(8)}));
    EXPECT_FALSE(forward.target_first);
    EXPECT_EQ(forward.next, at(6));

    corridor_path_t back = corridor_path(at(9), at(5), {});
    ASSERT_TRUE(back.valid);
    EXPECT_TRUE(back.target_first);
    EXPECT_EQ(back.next, at(8));

    EXPECT_FALSE(corridor_path(at(5), at(9), {at(7)}).valid) << "an avoided cell between";
    EXPECT_TRUE(corridor_path(at(5), at(9), {at(4)}).valid) << "an avoided cell outside the stretch";
    for (int32_t other : {6, 7}) {
        corridor_path_t near = corridor_path(at(5), at(other), {});
        EXPECT_TRUE(near.valid);
        EXPECT_TRUE(near.between.empty()) << "one or no cell between";
        EXPECT_EQ(near.next, -1);
    }
    EXPECT_FALSE(corridor_path(at(2), at(7), {}).valid) << "a room cell";
}

TEST_F(AreaApproach, WithoutTheRankingTheRouteLeadsOutOfTheRoom) {
    auto unit = Npc(3, 1);
    const int32_t room = quillon::stratum::cell_link_at({3, 1});
    order_list_t orders;
    EXPECT_EQ(
        approach_area(orders, *unit, 1, false, false, false, room, {{12, 2}, {13, 3}}, nullptr, nullptr), 1);
    ASSERT_TRUE(Move(orders, 0));
    EXPECT_EQ(unit->area.low, (grid_point{4, 1})) << "onto the corridor toward the other room";
}

TEST_F(AreaApproach, StayingRanksFirstAmongEquals) {
    auto unit = Npc(2, 2);
    const int32_t room = quillon::stratum::cell_link_at({2, 2});
    order_list_t orders;
    EXPECT_EQ(approach_area(orders, *unit, 1, false, false, true, room, {{2, 2}, {3, 3}}, nullptr, nullptr),
              -1);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(wander_target(*unit), -1);
}

TEST_F(AreaApproach, ACorridorWithOneWayOnAndABlockerToStrike) {
    auto unit = Npc(7, 1);
    order_list_t orders;
    EXPECT_EQ(approach_area(orders, *unit, 1, true, false, true, -1, {{12, 1}, {13, 2}}, nullptr, nullptr),
              1);
    EXPECT_EQ(unit->area.low, (grid_point{8, 1}));

    bool blocked = true;
    orders.clear();
    EXPECT_EQ(approach_area(orders, *unit, 1, true, true, true, -1, {{12, 1}, {13, 2}}, &blocked, nullptr),
              1);
    EXPECT_FALSE(blocked) << "nothing stands in the way";
}

} // namespace

} // namespace AreaApproach_test
