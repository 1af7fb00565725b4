// Hugs between units: making one ends older hugs, the holder's return point, facing, ending a hug whose
// holder is gone, relinking after a restore, and the nearest free cell.
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <set>

namespace Hugs_test {

namespace {

using namespace quillon::battle::unit;
using quillon::stratum::grid_point;

class Hugs : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                                        {"id": 536870930, "type": 1, "placement": 2, "stats": [10, 1, 1, 1]}])");
    }
};

TEST_F(Hugs, MakingEndsOlderHugsAndFacesTheHeldUnit) {
    auto a = AddUnit(0x20000011, 4, 4, 0x100);
    auto b = AddUnit(0x20000011, 4, 5, 0x100); // below a
    auto c = AddUnit(0x20000011, 6, 6, 0x100);
    auto [first, facing] = make_hug_facing(*a, *b);
    EXPECT_EQ(first->dir, 0); // from b up toward a
    EXPECT_EQ(facing, 4);
    EXPECT_EQ(hug_state(*a), 1);
    EXPECT_EQ(hug_state(*b), -1);
    EXPECT_EQ(chained_object(*a), b);
    EXPECT_EQ(holder_of_held(*b), a);
    // c takes hold of a's held unit: the older hug ends silently.
    first.reset();
    make_hug(*c, *b);
    EXPECT_EQ(hug_state(*a), 0);
    EXPECT_FALSE(in_hug(*a));
    EXPECT_EQ(holder_of_held(*b), c);
    // Same centre: direction 0, facing 4.
    auto d = AddUnit(0x20000011, 6, 6, 0x100);
    EXPECT_EQ(make_hug_facing(*d, *c).second, 4);
}

TEST_F(Hugs, WhereTheHolderReturns) {
    auto holder = AddUnit(0x20000012, 2, 2, 0x100); // two by two
    auto held = AddUnit(0x20000011, 5, 2, 0x100);
    std::shared_ptr<hug_t> record = make_hug(*holder, *held);
    EXPECT_EQ(record->holder_start, (grid_point{2, 2}));
    EXPECT_EQ(record->dir, 6); // toward the holder on the left
    EXPECT_EQ(hug_return_point(*record), (grid_point{2, 2}));
    record->pos_now = {7, 7}; // the held unit moved
    EXPECT_EQ(hug_return_point(*record), (grid_point{6, 7}));
    EXPECT_EQ(chained_area(*record), (area_t{{6, 7}, {8, 9}}));
    record->dir = 9; // no offset outside 0..7
    EXPECT_EQ(hug_return_point(*record), (grid_point{7, 7}));
    // An anchor places the holder while it lives.
    auto anchor = std::make_shared<grid_point>(grid_point{10, 1});
    holder->anchors.push_back(anchor);
    EXPECT_EQ(make_hug(*holder, *held)->holder_start, (grid_point{10, 1}));
    anchor.reset();
    EXPECT_EQ(effective_area(*holder).low, (grid_point{2, 2}));
    EXPECT_TRUE(holder->anchors.empty());

    hug_end_t ended = end_hug(held->hug);
    EXPECT_EQ(ended.holder, holder);
    EXPECT_EQ(ended.held, held);
    EXPECT_EQ(ended.point, (grid_point{10, 1})); // where the anchor stood when the hug was made
    EXPECT_FALSE(in_hug(*holder));
    EXPECT_TRUE(end_hug(held->hug).holder == nullptr);
}

TEST_F(Hugs, EndingAHugWhoseHolderIsGone) {
    auto held = AddUnit(0x20000011, 5, 2, 0x100);
    {
        auto holder = AddUnit(0x20000011, 4, 2, 0x100);
        make_hug(*holder, *held);
        Battle().units.erase(holder->id);
    }
    ASSERT_TRUE(held->hug);
    EXPECT_EQ(chained_area(*held->hug), (area_t{{4, 2}, {5, 3}}));
    const hug_end_t ended = end_hug(held->hug);
    EXPECT_FALSE(held->hug);
    EXPECT_FALSE(ended.holder);
    EXPECT_FALSE(ended.held);
}

TEST_F(Hugs, RelinkingAfterARestore) {
    auto holder = AddUnit(0x20000011, 4, 2, 0x100);
    auto held = AddUnit(0x20000011, 5, 2, 0x100);
    auto record = std::make_shared<hug_t>();
    *record = {7, {}, 8, {}, {5, 2}, {5, 3}, {4, 2}, 6};
    held->hug = record;
    EXPECT_TRUE(held->relink({{7, held->id}, {8, holder->id}}));
    ASSERT_TRUE(held->hug);
    EXPECT_EQ(held->hug->holder_id, holder->id);
    EXPECT_EQ(held->hug->pos_start, (grid_point{5, 3})); // the saved geometry stands
    EXPECT_EQ(chained_object(*holder), held);
    // The holder keeps everything; a partner that cannot be found drops the hug.
    EXPECT_FALSE(holder->relink({}));
    auto lone = AddUnit(0x20000011, 9, 9, 0x100);
    lone->hug = std::make_shared<hug_t>(*record);
    EXPECT_FALSE(lone->relink({{7, lone->id}, {8, 0x2FFFFFFF}}));
    EXPECT_FALSE(lone->hug);
}

TEST_F(Hugs, NearestFreeCell) {
    auto unit = AddUnit(0x20000011, 5, 5, 0x100);
    std::set<std::pair<int32_t, int32_t>> open;
    int tests = 0;
    may_enter_t may_enter = [&](const unit_t&, grid_point p) {
        ++tests;
        return open.count({p.x, p.y}) != 0;
    };
    open = {{8, 5}};
    EXPECT_EQ(nearest_free_cell(may_enter, *unit, {8, 5}).point, (grid_point{8, 5}));
    // The first ring's cells nearest the goal (just past the wanted point, one degree round) come first.
    open = {{6, 4}, {6, 6}, {4, 5}};
    free_point_t near = nearest_free_cell(may_enter, *unit, {7, 5});
    EXPECT_TRUE(near.found);
    EXPECT_EQ(near.point, (grid_point{6, 6}));
    open = {{13, 5}}; // ring 8
    EXPECT_EQ(nearest_free_cell(may_enter, *unit, {5, 5}).point, (grid_point{13, 5}));
    open.clear();
    tests = 0;
    near = nearest_free_cell(may_enter, *unit, {2, 2});
    EXPECT_FALSE(near.found);
    EXPECT_EQ(near.point, (grid_point{2, 2}));
    EXPECT_EQ(tests, 1 + 8 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8)); // eight rings, then the wanted point
}

} // namespace

} // namespace Hugs_test
