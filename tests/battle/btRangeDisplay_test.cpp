// The displays of the game-state view in a running battle: the throwing arc along the player's facing (its
// length, ends and apex), the units moved out of the player's sight for one display coming back, the bodies
// an item of the aimed class would hit through its own area, and the units' cells marked for the target
// rules while the handle is held.
#include "battle/io/btIo.h"
#include "battle/logic/range_table.h"
#include "battle/logic/targets.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/grid.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/MasterTables.h"
#include "tests/support/battle/ControllerBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace btRangeDisplay_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using battletest::hero_row;
using battletest::rat_row;

constexpr int32_t thrown = 0x10000040; // range kind 1: a throw with its arc
constexpr int32_t swung = 0x10000041;  // range kind 2: no arc
constexpr int32_t unseen = 0x10000042; // byte 83 bit 3: units out of sight kept out of the display

class RangeDisplays : public battletest::ControllerBench {
  protected:
    void SetUp() override {
        ControllerBench::SetUp();
        SetTable(u"btSkill", "skill", R"([
            {"id": 268435520, "kind": 1, "parameters": [5, 0, 0]},
            {"id": 268435521, "kind": 2, "parameters": [5, 0, 0]},
            {"id": 268435522, "kind": 2, "flag_bytes": [0, 0, 8, 0, 0, 0, 0]}])");
    }
    void TearDown() override {
        logic::rangeinf_t::reset_table();
        ControllerBench::TearDown();
    }
    // The row of a skill with its arc value f (bytes 52 on) and range length (bytes 32 on) set.
    std::vector<uint8_t> Row(int32_t id, float f, int32_t length) {
        const std::optional<info::skillinf_t> row = info::skill_row(id);
        std::vector<uint8_t> bytes(row->data(), row->data() + 88);
        std::memcpy(bytes.data() + 52, &f, sizeof f);
        std::memcpy(bytes.data() + 32, &length, sizeof length);
        return bytes;
    }
};

TEST_F(RangeDisplays, TheThrowArcShortensNearThrowsAndLeansWithTheFacing) {
    auto player = AddPlayer(hero_row, 3, 3);
    io_t view(&Battle(), &Make());
    struct case_t {
        float f;
        int32_t facing;
        int32_t length;
        float cells;
        bool toward_viewer;
    };
    const case_t cases[] = {
        {0.5f, 4, 5, 3.75f, true},         // 4.1 cells, limited toward the viewer
        {0.5f, 2, 5, 4.1f, false},         // sideways: as long as it goes
        {0.5f, 1, 5, 4.0f, false},         // a near throw up and aside stops at 4
        {0.5f, 3, 3, 2.1f, true},          // shorter than the limit
        {2.0f, 0, 5, 4.85f * 0.8f, false}, // a far throw away from the viewer shrinks
        {2.0f, 4, 5, 4.85f * 1.2f, true},  // and toward the viewer grows
        {-1.5f, 6, 5, 4.85f, false},       // |f| decides what is near
    };
    for (const case_t& k : cases) {
        player->dir = k.facing;
        const std::vector<uint8_t> row = Row(thrown, k.f, k.length);
        const io_t::arc_t arc = view.throw_arc(row.data());
        ASSERT_TRUE(arc.made) << k.f << " " << k.facing;
        EXPECT_FLOAT_EQ(arc.length, k.cells) << k.f << " " << k.facing;
        EXPECT_EQ(arc.toward_viewer, k.toward_viewer) << k.f << " " << k.facing;
        // The start leaves the player's cell by 0.35 of a step, high for a far throw; the end lies low.
        const bool near = std::fabs(k.f) < 1.0f;
        const stratum::grid_point o = stratum::direction_offset(k.facing);
        const D3DXVECTOR3 from =
            stratum::grid_to_world({3.0f + 0.35f * float(o.x), 3.0f + 0.35f * float(o.y)});
        const D3DXVECTOR3 to =
            stratum::grid_to_world({3.0f + k.cells * float(o.x), 3.0f + k.cells * float(o.y)});
        EXPECT_FLOAT_EQ(arc.from[0], from.x);
        EXPECT_FLOAT_EQ(arc.from[2], from.z);
        EXPECT_FLOAT_EQ(arc.from[1], near ? 3.75f : 7.5f);
        EXPECT_NEAR(arc.to[0], to.x, 1e-4);
        EXPECT_NEAR(arc.to[2], to.z, 1e-4);
        EXPECT_FLOAT_EQ(arc.to[1], 3.75f);
    }
    // The apex: f to the power 5/6, at least 0.01 (also where the power is not a number).
    struct apex_t {
        float f;
        float apex;
    };
    for (const apex_t& k :
         {apex_t{0.5f, std::pow(0.5f, 5.0f / 6.0f)}, apex_t{0.0f, 0.01f}, apex_t{-1.0f, 0.01f}}) {
        const std::vector<uint8_t> row = Row(thrown, k.f, 5);
        EXPECT_FLOAT_EQ(view.throw_arc(row.data()).apex, k.apex) << k.f;
    }
    const std::vector<uint8_t> other = Row(swung, 0.5f, 5);
    EXPECT_FALSE(view.throw_arc(other.data()).made) << "only range kind 1 throws an arc";
}

TEST_F(RangeDisplays, WithoutAPlayerOrAFloorNothingIsShown) {
    io_t empty(&Battle(), &Make());
    const std::vector<uint8_t> row = Row(thrown, 0.5f, 5);
    EXPECT_EQ(empty.show_player_cell().first, nullptr);
    EXPECT_EQ(empty.show_action_range(row.data()).first, nullptr);
    EXPECT_EQ(empty.show_action_range_aimed(row.data(), nullptr).first, nullptr);
    EXPECT_FALSE(empty.throw_arc(row.data()).made);

    // A player on a bare grid: the display is worked out, but there is no floor to draw it on.
    AddPlayer(hero_row, 3, 3);
    io_t view(&Battle(), &Make());
    EXPECT_EQ(view.show_player_cell().first, nullptr);
    EXPECT_EQ(view.show_action_range(row.data()).first, nullptr);
}

TEST_F(RangeDisplays, UnitsMovedOutOfSightForADisplayComeBackWithTheirSize) {
    AddPlayer(hero_row, 1, 1);
    auto far = AddEnemy(rat_row, 8, 6);
    far->area = {{7, 5}, {9, 7}}; // a unit two cells wide
    auto valet = AddValet(rat_row, 2, 1);
    const stratum::grid_rect far_area = far->area, valet_area = valet->area;
    io_t view(&Battle(), &Make());
    const std::vector<uint8_t> row = Row(unseen, 0.5f, 5);
    view.show_action_range(row.data());
    view.show_action_range_aimed(row.data(), nullptr);
    EXPECT_EQ(far->area, far_area);
    EXPECT_EQ(valet->area, valet_area);
}

TEST_F(RangeDisplays, AFormationSkillShowsWhereTheValetsWouldStand) {
    UsePictureFloor({"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#########"});
    AddPlayer(hero_row, 3, 3);
    auto valet = AddValet(rat_row, 5, 3);
    const stratum::grid_rect valet_area = valet->area;
    // The valet's place before the turn's first formation: the return formation would put it back there.
    const stratum::grid_point remembered{4, 3};
    logic::remember_formation_places({{rat_row, {uint32_t(stratum::cell_index(remembered)), 2}}});
    io_t view(&Battle(), &Make());
    // (range kind, shown): only a formation skill (range kind 55) plans the valets' places.
    for (const auto& [kind, shown] : {std::pair{55, true}, std::pair{2, false}}) {
        SCOPED_TRACE(kind);
        std::vector<uint8_t> row(88, 0);
        const int32_t id = 0x10000043, back = 0x220000FB;
        std::memcpy(row.data(), &id, sizeof id);
        std::memcpy(row.data() + 28, &kind, sizeof kind);
        std::memcpy(row.data() + 32, &back, sizeof back);
        const io_t::range_display_t display = view.range_display(row.data(), false);
        auto has = [&remembered](const std::vector<stratum::grid_point>& cells) {
            return std::find(cells.begin(), cells.end(), remembered) != cells.end();
        };
        EXPECT_EQ(has(display.bodies), shown);
        EXPECT_EQ(has(display.reach), shown) << "in orange: no aim lies there";
        EXPECT_EQ(valet->area, valet_area) << "planning moves nobody";
    }
    logic::remember_formation_places({});
}

TEST_F(RangeDisplays, AnItemOfTheAimedClassShowsTheBodiesItsOwnAreaWouldHit) {
    // The use reaches the one cell east; its own area is that cell alone, while the item's area adds the
    // cell behind it.
    constexpr int32_t reach_one = 0x22000050, cell_and_behind = 0x22000051;
    files.set(u"btRange", testsupport::tagged_from_json(R"({
        "570425424": {"1": [0, [1, 0]]},
        "570425425": {"1": [0, [0, 0, 1, 0]]}})"));
    logic::rangeinf_t::reset_table();
    constexpr int32_t aimed = 0x02000061, other_class = 0x02000062, potion = 0x02000063;
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 536875009, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
        {"id": 33554529, "group": 553648225, "type": 10},
        {"id": 33554530, "group": 553648226, "type": 10},
        {"id": 33554531, "group": 553648225, "type": 6}])");
    UsePictureFloor({"########", "#111111#", "#111111#", "#111111#", "########"});
    auto player = AddPlayer(hero_row, 2, 2);
    player->dir = 2;
    AddEnemy(rat_row, 3, 2);
    AddEnemy(rat_row, 4, 2); // behind the first, out of the use's own reach
    io_t view(&Battle(), &Make());

    std::vector<uint8_t> skill(88, 0);
    std::memcpy(skill.data() + 12, &reach_one, sizeof reach_one);
    skill[84] = 0x20; // strikes the other side
    // The item's own use record: the item id and the area its own skill strikes.
    auto use_of = [](int32_t item, int32_t area) {
        std::vector<uint8_t> use(88, 0);
        std::memcpy(use.data(), &item, sizeof item);
        std::memcpy(use.data() + 16, &area, sizeof area);
        return use;
    };
    const std::vector<stratum::grid_point> front{{3, 2}}, both{{3, 2}, {4, 2}};
    struct case_t {
        const char* what;
        int32_t item;
        int32_t area;
        std::vector<stratum::grid_point> bodies;
    };
    const case_t cases[] = {
        {"the aimed class with an area of its own", aimed, cell_and_behind, both},
        {"an item of another class", other_class, cell_and_behind, front},
        {"an item of another kind", potion, cell_and_behind, front},
        {"an area the item keeps as it is", aimed, 0x220000F1, front},
        {"no area of its own", aimed, 0, front},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<uint8_t> use = use_of(k.item, k.area);
        const io_t::range_display_t display = view.range_display(skill.data(), true, use.data());
        EXPECT_EQ(display.bodies, k.bodies);
        EXPECT_EQ(display.aim, front) << "the nearest body is aimed at";
        EXPECT_TRUE(display.reach.empty()) << "the use's own reach is the aimed cell";
    }
    const io_t::range_display_t unused = view.range_display(skill.data(), true, nullptr);
    EXPECT_EQ(unused.bodies, front) << "without a use record";
}

TEST_F(RangeDisplays, TheUnitsCellsAreMarkedWhileTheHandleIsHeld) {
    AddPlayer(hero_row, 1, 1);
    auto wide = AddEnemy(rat_row, 4, 4);
    wide->area = {{4, 4}, {6, 6}};
    Battle().register_object(wide);
    Battle().register_object(Battle().player());
    io_t view(&Battle(), &Make());
    EXPECT_EQ(logic::current_meddling()->first, 0) << "nothing marked before";
    {
        const std::shared_ptr<void> marks = view.mark_units_meddling();
        const std::shared_ptr<const logic::meddling_t> now = logic::current_meddling();
        EXPECT_EQ(now->first, 1);
        std::vector<stratum::grid_no> cells(now->second.begin(), now->second.end());
        std::sort(cells.begin(), cells.end());
        std::vector<stratum::grid_no> expected{stratum::cell_index({1, 1}), stratum::cell_index({4, 4}),
                                               stratum::cell_index({5, 4}), stratum::cell_index({4, 5}),
                                               stratum::cell_index({5, 5})};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(cells, expected) << "every cell of every unit on the floor";
    }
    EXPECT_EQ(logic::current_meddling()->first, 0) << "released with the handle";
}

} // namespace

} // namespace btRangeDisplay_test
