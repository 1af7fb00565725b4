// The game-state view's throws in a running battle: the skill row each manner and each kind of unit item
// throws through, which bag entries and floor items may be thrown, whether a throw spares the party and has a
// target, and the throw itself as the player's action, one piece of a stack at a time.
#include "battle/io/btIo.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/battle/ControllerBench.h"
#include "tests/support/battle/RecordingEngine.h"

#include <gtest/gtest.h>

namespace btThrowSlots_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using battletest::hero_row;
using battletest::RecordingEngine;

constexpr int32_t pebble = 0x02000003;   // a unit item of kind 6 that stacks
constexpr int32_t dart = 0x02000004;     // a unit item with the throw flag
constexpr int32_t herb = 0x02000001;     // no unit item
constexpr int32_t blade = 0x02000011;    // equipment of kind 7, a unit item
constexpr int32_t tome = 0x02000021;     // kind 10 of a class that throws its own skill
constexpr int32_t manner_0 = 0x10000020; // the plain throw's row

using battletest::Bag;
using battletest::Item;

class ThrowSlots : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 33554433, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 1},
            {"id": 33554435, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 129},
            {"id": 33554436, "type": 6, "stack_limit": 9, "initial_count": 1, "item_flags": 129, "flags71": 4},
            {"id": 33554449, "type": 7, "item_flags": 129},
            {"id": 33554465, "type": 10, "group": 553648224, "item_flags": 129}])");
        SetTable(u"btSkill", "skill", R"([
            {"id": 268435488, "kind": 1, "skill_word": 570425607}, {"id": 268435497, "kind": 2}, {"id": 268435498, "kind": 2},
            {"id": 268435499, "kind": 2}, {"id": 268435504, "kind": 2}, {"id": 268435508, "kind": 2},
            {"id": 33554465, "kind": 3}])");
        Bag() = data::item_list_t{};
        UseDemoRanges(); // the plain throw flies along the demo's line
    }
    std::vector<std::pair<int32_t, int32_t>> FloorItems(const stratum::grid_rect& area) {
        std::vector<std::pair<int32_t, int32_t>> out;
        Battle().lowers.refresh_index();
        for (const auto& object : Battle().lowers.collect_in_rect(area))
            if (auto* item = dynamic_cast<unit::litem_t*>(object.get()))
                out.emplace_back(item->item.id, item->item.count());
        return out;
    }
    // The items lying anywhere on the bench's floor.
    std::vector<std::pair<int32_t, int32_t>> AllFloorItems() {
        std::vector<std::pair<int32_t, int32_t>> out = FloorItems({{0, 0}, {10, 8}});
        std::sort(out.begin(), out.end());
        return out;
    }
    static int32_t RowId(const uint8_t* row) { return row ? info::skillinf_t(row).id() : 0; }

    RecordingEngine engine;
};

TEST_F(ThrowSlots, EachMannerAndEachKindOfItemThrowsThroughItsOwnRow) {
    AddPlayer(hero_row, 3, 3);
    io_t view(&Battle(), &Make());
    EXPECT_EQ(RowId(io_t::throw_row(-1)), 0x1000002B);
    EXPECT_EQ(RowId(io_t::throw_row(0)), manner_0);
    EXPECT_EQ(RowId(io_t::throw_row(1)), 0x10000029);
    EXPECT_EQ(RowId(io_t::throw_row(2)), 0x1000002A);
    EXPECT_EQ(io_t::throw_row(3), nullptr);

    struct case_t {
        int32_t item;
        int32_t row;
    };
    const case_t cases[] = {
        {pebble, 0x10000034},     // kind 6
        {blade, 0x10000030},      // kind 7 without its row: the common throw
        {tome, tome},             // a class that throws its own skill
        {0x02000099, 0x10000030}, // no row at all
    };
    for (const case_t& k : cases)
        EXPECT_EQ(RowId(view.unit_item_throw_row(k.item)), k.row) << std::hex << k.item;
}

TEST_F(ThrowSlots, OnlyUnitItemsMayBeThrownAndTheStrictTestAsksForTheThrowFlag) {
    auto player = AddPlayer(hero_row, 3, 3);
    io_t view(&Battle(), &Make());
    Bag().add(Item(pebble, 2));
    Bag().add(Item(dart, 2));
    Bag().add(Item(herb, 2));
    struct case_t {
        int32_t index;
        bool strict;
        bool answer;
    };
    for (const case_t& k : {case_t{0, false, true}, case_t{0, true, false}, case_t{1, true, true},
                            case_t{2, false, false}, case_t{3, false, false}, case_t{-1, false, false}})
        EXPECT_EQ(view.item_usable_at(k.index, k.strict), k.answer) << k.index << " " << k.strict;
    EXPECT_TRUE(view.item_effect_check(Item(pebble)));
    EXPECT_FALSE(view.item_effect_check(Item(herb)));

    // The units' own rule decides whether the player may throw now.
    set_throw_test_for_testing([](const unit::unit_t&) { return false; });
    EXPECT_FALSE(view.item_usable_at(0, false));
    EXPECT_FALSE(view.item_effect_check(Item(pebble)));
    set_throw_test_for_testing(nullptr);
    (void)player;
}

TEST_F(ThrowSlots, WithoutAnyTargetAThrowSparesThePartyAndHasNothingToHit) {
    AddPlayer(hero_row, 3, 3);
    io_t view(&Battle(), &Make());
    Bag().add(Item(pebble, 2));
    EXPECT_TRUE(view.can_throw_item(0, 0));
    EXPECT_TRUE(view.can_throw_item(0, 2));
    EXPECT_FALSE(view.can_use_item_on(0, 0));
    EXPECT_FALSE(view.can_throw_item(0, 7)) << "no row for that manner";
    EXPECT_FALSE(view.can_throw_item(1, 0)) << "no entry";
}

TEST_F(ThrowSlots, AThrowFromTheBagLaysOnePieceOnThePlayersCellAndRunsItNow) {
    UsePictureFloor({"##########", "#........#", "#........#", "#........#", "#........#", "#........#",
                     "#........#", "##########"});
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    Bag().add(Item(pebble, 3));
    const camp::action_context_t context{};
    EXPECT_EQ(view.use_item_on(0, context, 9), -1) << "no manner row";
    EXPECT_EQ(Bag().items[0].count(), 3);

    EXPECT_EQ(view.use_item_on(0, context, 0), 6);
    EXPECT_EQ(Bag().items[0].count(), 2);
    ASSERT_TRUE(PlayOut(c));
    // The piece was laid on the player's cell and the throw has carried it off; it lies on the floor.
    EXPECT_EQ(AllFloorItems(), (std::vector<std::pair<int32_t, int32_t>>{{pebble, 1}}));
    ASSERT_EQ(engine.requests.size(), 1u);
    EXPECT_EQ(engine.requests[0].first, manner_0);

    Bag().add(Item(herb, 1));
    EXPECT_EQ(view.use_item_on(1, context, 0), -1) << "not a unit item";
    EXPECT_EQ(engine.requests.size(), 1u);
}

TEST_F(ThrowSlots, AThrowFromTheFloorSplitsOnePieceOffAStack) {
    UsePictureFloor({"##########", "#........#", "#........#", "#........#", "#........#", "#........#",
                     "#........#", "##########"});
    auto player = AddPlayer(hero_row, 3, 3);
    main_t& c = Make();
    io_t view(&Battle(), &c);
    auto stack = AddItem(pebble, 3, 3);
    stack->item.stack() = 3;
    const camp::action_context_t context{};
    EXPECT_EQ(view.use_floor_item(herb, 0, context, 0), -1) << "nothing of that id";
    EXPECT_EQ(view.use_floor_item(pebble, 0, context, 0), 6);
    ASSERT_TRUE(PlayOut(c));
    EXPECT_EQ(FloorItems(player->area), (std::vector<std::pair<int32_t, int32_t>>{{pebble, 2}})) << "the rest stays";
    EXPECT_EQ(AllFloorItems(), (std::vector<std::pair<int32_t, int32_t>>{{pebble, 1}, {pebble, 2}}));
    ASSERT_EQ(engine.requests.size(), 1u);
    EXPECT_EQ(engine.requests[0].first, manner_0);

    // The last piece is thrown as it lies.
    ASSERT_TRUE(PlayOut(c));
    stack->item.stack() = 1;
    EXPECT_EQ(view.use_floor_item(pebble, 0, context, 1), 6);
    EXPECT_EQ(engine.requests.size(), 2u);
}

} // namespace

} // namespace btThrowSlots_test
