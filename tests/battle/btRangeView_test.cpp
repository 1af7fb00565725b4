// What the pointer points the player at: the range view the controller refreshes every input step (the unit
// the cursor cell picks out, passing over units that refuse being targeted or are hidden, a holder shown at
// its chained place), the player facing it with the pointer's pointing and turning shapes, and the notice's
// exclamation that pops only while the player stands in a corridor.
#include "battle/control/btMain.h"

#include "battle/control/btCursor.h"
#include "app/MainWindow.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/range_table.h"
#include "battle/state/btControlState.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "qlib/SystemTimer.h"
#include "scene/core.h"
#include "scene/pointer_keeper.h"
#include "tests/support/battle/ControllerBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace btRangeView_test {

namespace {

using namespace quillon;
using namespace quillon::battle;

using battletest::hero_row;
using battletest::rat_row;

// A player whose normal attack is a melee one or a ranged one, whatever its rows say.
class ArmedPlayer : public unit::player_unit_t {
  public:
    using player_unit_t::player_unit_t;
    void attack_profile(unit::attack_profile_t& profile, int32_t& area_id) override {
        player_unit_t::attack_profile(profile, area_id);
        profile.line = ranged;
        if (ranged)
            profile.skill_id = 7;
    }
    bool ranged = false;
};

// A unit that may refuse being targeted or be hidden from the player.
class Target : public unit::unit_t {
  public:
    using unit_t::unit_t;
    double life() const override { return 10.0; }
    bool row_flag_2_b() const override { return refuses; }
    bool is_hidden() const override { return hidden; }
    bool refuses = false;
    bool hidden = false;
};

class RangeView : public battletest::ControllerBench {
  protected:
    std::shared_ptr<ArmedPlayer> Player(int32_t x, int32_t y) {
        return AddUnit<ArmedPlayer>(hero_row, x, y, 0x01);
    }
    std::shared_ptr<Target> AddTarget(int32_t x, int32_t y) { return AddUnit<Target>(rat_row, x, y, 0x100); }
    // The controller, with the pointer in use (the battle's start hides it until it moves).
    main_t& MakePointed() {
        main_t& c = Make();
        core::pointer_keeper.in_use = true;
        return c;
    }
    // The cursor moves onto a cell and the view is refreshed.
    static void Point(main_t& c, stratum::grid_point cell) {
        c.cursor->cell = cell;
        c.update_range_view();
    }
};

constexpr stratum::grid_rect Cell(int32_t x, int32_t y) {
    return {{x, y}, {x + 1, y + 1}};
}

} // namespace

TEST_F(RangeView, AMeleePlayerPointsAtTheUnitOnOrBesideTheCursorPassingOverRefusingAndHiddenOnes) {
    auto player = Player(2, 2);
    AddTarget(6, 1);
    AddTarget(2, 6)->refuses = true;
    AddTarget(7, 6)->hidden = true;
    main_t& c = MakePointed();
    struct case_t {
        stratum::grid_point cursor;
        bool valid, on_self;
        stratum::grid_rect area;
    };
    const case_t cases[] = {
        {{2, 2}, true, true, Cell(2, 2)},   // the player itself
        {{6, 1}, true, false, Cell(6, 1)},  // on the rat
        {{5, 2}, true, false, Cell(6, 1)},  // beside it: the ring around the cursor
        {{6, 3}, false, false, Cell(6, 1)}, // two cells off: nothing (the area is left as it was)
        {{2, 6}, false, false, Cell(6, 1)}, // a unit that refuses being targeted
        {{7, 6}, false, false, Cell(6, 1)}, // a hidden unit
        {{3, 3}, false, false, Cell(6, 1)}, // beside the player only
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(std::to_string(k.cursor.x) + "," + std::to_string(k.cursor.y));
        Point(c, k.cursor);
        EXPECT_EQ(c.range_view.cell, k.cursor);
        EXPECT_EQ(c.range_view.valid, k.valid);
        EXPECT_EQ(c.range_view.on_self, k.on_self);
        if (k.valid) {
            EXPECT_EQ(c.range_view.area, k.area);
        }
    }
    (void)player;
}

TEST_F(RangeView, AHolderIsShownWhereItWillStandWhenItLetsGo) {
    Player(2, 2);
    auto holder = AddTarget(6, 3);
    auto held = AddTarget(7, 3);
    const std::shared_ptr<unit::hug_t> record = unit::make_hug(*holder, *held);
    ASSERT_TRUE(record);
    // The held unit was pushed one cell down: the holder returns beside it, not to its own cell.
    record->pos_now = {7, 4};
    held->area = Cell(7, 4);
    const stratum::grid_rect chained = unit::chained_area(*record);
    ASSERT_NE(chained, holder->area);
    main_t& c = MakePointed();
    Point(c, {6, 3});
    EXPECT_TRUE(c.range_view.valid);
    EXPECT_EQ(c.range_view.area, chained);
    Point(c, {8, 5});
    EXPECT_TRUE(c.range_view.valid);
    EXPECT_EQ(c.range_view.area, held->area) << "the held unit keeps its own area";
}

TEST_F(RangeView, ARangedPlayerPointsOnlyAtUnitsInItsAttackRangeNearestTheCursorFirst) {
    // The ranged attack reaches three cells east.
    files.set(u"btRange", testsupport::tagged_from_json(R"({"7": {"1": [0, [1, 0, 2, 0, 3, 0]]}})"));
    logic::rangeinf_t::reset_table();
    auto player = Player(4, 4);
    player->ranged = true;
    ASSERT_EQ(logic::attack_range_cells(*player), (logic::cell_list_t{{5, 4}, {6, 4}, {7, 4}}));
    auto in_reach = AddTarget(6, 4);
    auto out_of_reach = AddTarget(6, 1);
    main_t& c = MakePointed();
    struct case_t {
        stratum::grid_point cursor;
        bool refuses, valid;
    };
    const case_t cases[] = {
        {{6, 4}, false, true}, // on the rat in reach
        {{6, 1}, false, true}, // on the rat out of reach: the one in reach nearest the cursor
        {{8, 7}, false, true}, // anywhere, while one is in reach
        {{6, 4}, true, false}, // the rat in reach refuses: nothing else is in reach
        {{6, 1}, true, false}, // and the one out of reach is never pointed at
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(std::to_string(k.cursor.x) + "," + std::to_string(k.cursor.y));
        in_reach->refuses = k.refuses;
        c.range_view.cell = stratum::unset_point;
        Point(c, k.cursor);
        EXPECT_EQ(c.range_view.valid, k.valid);
        if (k.valid) {
            EXPECT_EQ(c.range_view.area, in_reach->area);
        }
    }
    logic::rangeinf_t::reset_table();
    (void)out_of_reach;
}

TEST_F(RangeView, ThePlayerFacesThePointedUnitOncePerMouseMoveWithTheTurningPointer) {
    auto player = Player(2, 2);
    player->dir = 0;
    AddTarget(6, 2);
    main_t& c = MakePointed();
    OpenPhase(c);
    c.cursor->mouse = {300.0f, 200.0f};
    Point(c, {6, 2});
    c.face_cursor();
    EXPECT_EQ(player->dir, 2) << "east, toward the rat";
    EXPECT_EQ(c.range_view.turn_pending, 0);
    EXPECT_EQ(c.range_view.cell, stratum::unset_point) << "the turn forgets the cursor cell";
    ASSERT_EQ(c.range_view.holds.size(), 2u);
    EXPECT_EQ(*std::static_pointer_cast<core::CSRTYPE>(c.range_view.holds[1]), main_t::pointer_turning);

    // The mouse has not moved since that turn: a player turned away by other means stays so.
    player->dir = 4;
    Point(c, {6, 2});
    c.face_cursor();
    EXPECT_EQ(player->dir, 4);
    EXPECT_EQ(c.range_view.holds.size(), 2u) << "the old tokens are replaced";
    c.cursor->mouse = {301.0f, 200.0f};
    c.face_cursor();
    EXPECT_EQ(player->dir, 2);

    // Pointing at the player itself: the pointing shape and the turn stays pending.
    Point(c, {2, 2});
    c.face_cursor();
    ASSERT_EQ(c.range_view.holds.size(), 2u);
    EXPECT_EQ(*std::static_pointer_cast<core::CSRTYPE>(c.range_view.holds[1]), main_t::pointer_pointing);
    EXPECT_EQ(c.range_view.turn_pending, 1);

    // Nothing pointed at, or the input closed: the tokens go.
    Point(c, {8, 7});
    c.face_cursor();
    EXPECT_TRUE(c.range_view.holds.empty());
    Point(c, {6, 2});
    c.input_open = false;
    c.face_cursor();
    EXPECT_TRUE(c.range_view.holds.empty());
    EXPECT_EQ(c.range_view.turn_pending, 1);
}

TEST_F(RangeView, TheFrameStepFacesTheUnitBesideTheCursor) {
    // A camera looking straight down, a 1024-unit square of the ground filling the 1280 x 720 view.
    const core::view_snapshot_t saved_view = core::view_snapshot;
    const ScreenState saved_screen = g_screen;
    g_screen.width = 1280;
    g_screen.height = 720;
    core::view_snapshot.stored_viewport = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
    core::view_snapshot.stored_view_projection =
        D3DXMATRIX(1.0f / 512, 0, 0, 0, 0, 0, -1.0f / 1024, 0, 0, 1.0f / 512, 0, 0, 0, 0, 0.5f, 1);
    // A pixel over the cell, found through the cursor's own picking.
    const auto over = [](stratum::grid_point cell) {
        // Looking straight down, the screen's x picks the grid's x and its y the grid's y.
        D3DXVECTOR2 found(-1.0f, -1.0f);
        for (float x = 0.125f; x < 1280.0f && found.x < 0.0f; x += 0.25f) {
            cursor_t probe;
            pick_grid_cell(probe, D3DXVECTOR2(x, 360.0f), true, nullptr);
            if (probe.cell.x == cell.x)
                found.x = x;
        }
        for (float y = 0.125f; y < 720.0f && found.y < 0.0f; y += 0.25f) {
            cursor_t probe;
            pick_grid_cell(probe, D3DXVECTOR2(640.0f, y), true, nullptr);
            if (probe.cell.y == cell.y)
                found.y = y;
        }
        return found;
    };
    auto player = Player(2, 2);
    player->dir = 0;
    AddTarget(5, 4);
    main_t& c = MakePointed();
    OpenPhase(c);
    // The pointer moved onto the cell above the rat while the player could not act (the facing reader
    // does not see a move), then the input opens.
    summary.cursor.value = {over({5, 3}), true};
    summary.cursor.read_stamp = summary.step_counter;
    c.previous_mouse = summary.cursor.value.first;
    c.input(State());
    ASSERT_EQ(c.cursor->cell, (stratum::grid_point{5, 3}));
    EXPECT_EQ(player->dir, 3) << "south-east, toward the rat below the cursor";
    EXPECT_EQ(c.range_view.holds.size(), 2u);
    core::view_snapshot = saved_view;
    g_screen = saved_screen;
}

// A notice taken at a cell of the player: whether the exclamation blocks the input.
struct notice_case_t {
    stratum::grid_point at;
    bool blocks;
};

class NoticeAt : public RangeView, public ::testing::WithParamInterface<notice_case_t> {};

TEST_P(NoticeAt, TheExclamationPopsOnlyWhileThePlayerStandsInACorridor) {
    UsePictureFloor({"########", "#111+..#", "#111#..#", "########"});
    Player(GetParam().at.x, GetParam().at.y);
    main_t& c = MakePointed();
    OpenPhase(c);
    control_state_t& control = Battle().control;
    control.notices = {1};
    c.input(State());
    EXPECT_TRUE(control.notices.empty()) << "the notice is taken either way";
    EXPECT_EQ(c.blocked_until > SystemTimer::now(), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(RoomOrCorridor, NoticeAt,
                         ::testing::Values(notice_case_t{{2, 1}, false}, notice_case_t{{5, 1}, true},
                                           notice_case_t{{4, 1}, true}));

} // namespace btRangeView_test
