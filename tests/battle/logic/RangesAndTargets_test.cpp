// Range cells on a drawn floor (walls kept or filtered, the stepped cut-off, adjacent walls, the same room),
// the line-of-fire rule, margins, the relation table, hidden units and meddling records, the first target in
// map order, picking a holder at its hug's return cell, and the small logic helpers.
#include "battle/act/unit_records.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/targets.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "qlib/Xorshift.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <set>

namespace RangesAndTargets_test {

namespace {

using namespace quillon::battle::logic;
using quillon::stratum::grid_point;
namespace unit = quillon::battle::unit;

constexpr int32_t walker = 0x20000011;

class RangesAndTargets : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                                        {"id": 536870931, "type": 1, "placement": 1, "flags70": 2}])");
        // The normal attack without a skill row reaches the eight neighbours.
        files.set(u"btRange", testsupport::tagged_from_json(R"({
            "1": {"1": [0, [1, 0, 6, 1, 1, 1, 7, 0]]},
            "2": {"1": [512, [1, 0, 6, 1, 1, 1, 7, 0]]},
            "3": {"1": [2048, [1, 0, 1, 1, -2, -2, 7, 0]]},
            "4": {"1": [33280, [-1, 0, 1, 0]]},
            "5": {"1": [1536, [1, 0, 4, 0, 1, 1]]},
            "6": {"1": [768, [1, 0, 2, 0, 4, 0]]},
            "570425585": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}})"));
        rangeinf_t::reset_table();
        UsePictureFloor({"###########", // room 1 at x 1..3, y 1..3; a passage block at x 5..9
                         "#111#.....#", //
                         "#111+..#..#", //
                         "#111#.....#", //
                         "###########"});
    }
    void TearDown() override {
        clear_meddling_stack();
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    cell_list_t Place(int32_t range_id, unit::unit_t& u) {
        rangeinf_t* entry = find_range_entry(range_id, 1);
        return place_range_cells(rangeinf_t::all_cells(entry, 0), entry, &Battle(), &u, u.area, false, true);
    }
};

TEST_F(RangesAndTargets, RangeCellsFilteredByTheFloor) {
    auto u = AddUnit(walker, 1, 1, 0x100);
    // Offsets as read: (1, 0), (6, 1), (1, 1), (7, 0) -> cells (2, 1), (7, 2), (2, 2), (8, 1).
    EXPECT_EQ(Place(1, *u), (cell_list_t{{2, 1}, {7, 2}, {2, 2}, {8, 1}})); // walls kept without filters
    EXPECT_EQ(Place(2, *u), (cell_list_t{{2, 1}, {2, 2}, {8, 1}}));
    // Stepped: by distance, (-1, -1) (off the floor, no step leads to it) cuts off the farther (8, 1).
    EXPECT_EQ(Place(3, *u), (cell_list_t{{2, 1}, {2, 2}}));
    // Adjacent walls come back after the filter, nearest first.
    EXPECT_EQ(Place(4, *u), (cell_list_t{{0, 1}, {2, 1}}));
    // The same room keeps (2, 1) and (2, 2), not the door's neighbour in the passage.
    EXPECT_EQ(Place(5, *u), (cell_list_t{{2, 1}, {2, 2}}));
    // Chained: only cells connected to the user through kept cells ((5, 1) is open but cut off).
    EXPECT_EQ(Place(6, *u), (cell_list_t{{2, 1}, {3, 1}}));
    // An unset offset places no cell instead of overflowing.
    offset_list_t odd{{INT32_MIN, 0}, {1, 0}};
    const cell_list_t placed = place_range_cells(odd, nullptr, nullptr, nullptr, u->area, false, false);
    EXPECT_EQ(placed[0], quillon::stratum::unset_point);
    EXPECT_EQ(placed[1], (grid_point{2, 1}));
}

TEST_F(RangesAndTargets, TheLineOfFireFromACorridor) {
    struct Case {
        grid_point user, target;
        bool line, expected;
    };
    const Case cases[] = {
        {{5, 1}, {7, 3}, true, true},  // diagonal through the open (6, 2)
        {{6, 1}, {8, 3}, true, false}, // through the wall at (7, 2)
        {{5, 1}, {6, 3}, true, false}, // a knight's move
        {{5, 1}, {5, 3}, true, true},  // straight down the passage
        {{6, 1}, {8, 3}, false, true}, // no line asked
        {{1, 1}, {3, 3}, true, true},  // both in the room
        {{8, 3}, {6, 1}, true, false}, // the other way round
    };
    for (const Case& c : cases) {
        auto u = AddUnit(walker, c.user.x, c.user.y, 0x100);
        EXPECT_EQ(in_line_range(*u, quillon::stratum::cell_rect(c.target), c.line, {c.target}), c.expected)
            << c.user.x << "," << c.user.y << " -> " << c.target.x << "," << c.target.y;
        EXPECT_FALSE(in_line_range(*u, quillon::stratum::cell_rect(c.target), c.line, {{0, 0}}));
        Battle().units.erase(u->id);
    }
    // Unsorted lists are sorted before the search.
    auto u = AddUnit(walker, 1, 1, 0x100);
    EXPECT_TRUE(in_line_range(*u, {{3, 1}, {4, 2}}, false, {{3, 1}, {2, 1}}));
}

TEST_F(RangesAndTargets, MarginsAndReach) {
    auto a = AddUnit(walker, 1, 1, 0x100);
    auto b = AddUnit(walker, 2, 1, 0x100);
    auto c = AddUnit(walker, 5, 1, 0x100);
    EXPECT_FALSE(overlaps_with_margin(*a, *b, 0));
    EXPECT_FALSE(overlaps_with_margin(*a, *b, -1));
    EXPECT_TRUE(overlaps_with_margin(*a, *b, 1));
    EXPECT_TRUE(in_chained_reach(*a, *b, 1, true));
    EXPECT_FALSE(in_unit_reach(*a, *c, -1, {1, 0}));
    EXPECT_TRUE(in_unit_reach(*a, *c, -1, {4, 0}));
    EXPECT_TRUE(in_unit_reach(*a, *b, 0, {0, 0}));  // the same room
    EXPECT_FALSE(in_unit_reach(*a, *b, 0, {0, 1})); // the room ignored
    EXPECT_EQ(rect_cells({{1, 1}, {3, 2}}), (cell_list_t{{1, 1}, {2, 1}}));
    EXPECT_TRUE(rect_cells({{1, 1}, {1, 4}}).empty());
}

TEST_F(RangesAndTargets, TheRelationTable) {
    auto player = AddPlayer(walker, 1, 1);
    auto valet = AddValet(walker, 2, 1);
    auto enemy = AddEnemy(walker, 3, 1);
    auto neutral = AddUnit(walker, 1, 2, 0);
    auto object = AddEnemy(0x20000013, 2, 2);
    struct Case {
        const unit::unit_t* candidate;
        const unit::unit_t* actor;
        const char* kinds; // kinds 0..9 accepted
    };
    const Case cases[] = {{valet.get(), player.get(), "0101101000"},
                          {enemy.get(), valet.get(), "0011011010"},
                          {neutral.get(), player.get(), "0001001000"},
                          {object.get(), player.get(), "0011100100"}};
    for (const Case& c : cases)
        for (int32_t kind = 0; kind <= 9; ++kind)
            EXPECT_EQ(relation_test(*c.candidate, *c.actor, kind, c.candidate->row_flag_2()),
                      c.kinds[kind] == '1')
                << "kind " << kind << " expected " << c.kinds;
    EXPECT_TRUE(relation_test(*neutral, *player, 7, true));
    EXPECT_TRUE(relation_test(*neutral, *player, 2, true));
}

TEST_F(RangesAndTargets, HiddenUnitsNeedAMeddlingRecord) {
    auto player = AddPlayer(walker, 1, 1);
    auto hidden = AddEnemy(walker, 2, 1);
    hidden->inactive = true;
    EXPECT_EQ(current_meddling()->first, 0);
    for (int32_t kind = 0; kind <= 8; ++kind)
        EXPECT_FALSE(can_target_unit(*player, *hidden, kind)) << kind;
    {
        auto record = push_meddling_cells_from({{2, 1}});
        EXPECT_TRUE(can_target_unit(*player, *hidden, 2));
        EXPECT_FALSE(can_target_unit(*player, *hidden, 1)); // the relation still holds
        auto elsewhere = push_meddling_cells_from({{3, 3}});
        EXPECT_FALSE(can_target_unit(*player, *hidden, 2));
        std::deque<quillon::stratum::grid_no> cells;
        meddling_add_unit_cells(false, cells, *hidden);
        meddling_add_unit_cells(false, cells, *player);
        EXPECT_EQ(cells.size(), 1u);
    }
    EXPECT_FALSE(can_target_unit(*player, *hidden, 2)); // the records are gone
    auto any = meddling_any();
    EXPECT_EQ(meddling_any(), any);
    EXPECT_TRUE(can_target_unit(*player, *hidden, 2));
}

TEST_F(RangesAndTargets, TheFirstTargetInMapOrder) {
    auto player = AddPlayer(walker, 2, 2);
    auto far = AddEnemy(walker, 7, 1);
    auto diagonal = AddEnemy(walker, 3, 3);
    auto beside = AddEnemy(walker, 2, 3);
    EXPECT_EQ(attack_range_cells(*player).size(), 8u);
    EXPECT_EQ(first_attack_target(*player), diagonal);
    EXPECT_TRUE(can_attack(*player, *beside));
    EXPECT_FALSE(can_attack(*player, *far));
    EXPECT_EQ(first_target_in_reach(*player, {0, 1}), nullptr); // margin 0 needs true overlap
    EXPECT_EQ(first_target_in_reach(*player, {1, 1}), diagonal);
    // A plain range gives its cells whatever the direction.
    EXPECT_EQ(first_target_in_dir(*player, 5, 4, std::nullopt), diagonal);
    (void)far;
}

TEST_F(RangesAndTargets, AHolderIsPickedAtItsReturnCellInMode1) {
    auto player = AddPlayer(walker, 1, 1);
    auto holder = AddEnemy(walker, 3, 1);
    auto held = AddValet(walker, 3, 2);
    auto record = unit::make_hug(*holder, *held);
    record->pos_now = {2, 3};
    const grid_point back = unit::chained_area(*record).low;
    EXPECT_EQ(back, (grid_point{2, 2}));
    point_request_t request;
    request.point = back;
    request.cells = {back, {3, 1}};
    request.mode = 1;
    EXPECT_EQ(find_unit_at(request, *player), holder);
    request.mode = 0;
    EXPECT_EQ(find_unit_at(request, *player), nullptr);
    request.point = {3, 1};
    EXPECT_EQ(find_unit_at(request, *player), holder);
    request.margin = margin_request_t{0, 1};
    EXPECT_EQ(find_unit_at(request, *player), nullptr); // not overlapping the player's area
}

TEST_F(RangesAndTargets, TheGreatestSkillReach) {
    SetTable(u"btSkill", "skill", R"([{"id": 301, "skill_word": 570425589, "flag_bytes": [0, 0, 0, 32]},
                                      {"id": 302, "skill_word": 6, "flag_bytes": [0, 0, 0, 32]},
                                      {"id": 303, "skill_word": 4, "flag_bytes": [0, 0, 0, 0]},
                                      {"id": 304, "skill_word": 2, "skill_flags": 8}])");
    auto player = AddPlayer(walker, 1, 1);
    auto enemy = AddEnemy(walker, 2, 2);
    EXPECT_EQ(max_skill_reach({302, 301}, *player), 10); // a whole-area skill ends the search
    EXPECT_EQ(max_skill_reach({302}, *player), 4);
    EXPECT_EQ(max_skill_reach({303}, *player), 3);     // the least reach
    EXPECT_EQ(max_skill_reach({303, 999}, *enemy), 3); // not usable by enemies, and no row
    EXPECT_EQ(max_skill_reach({304}, *player), 7);     // line-only: (1, 0) and (7, 0) are on lines
    SetConfig({{182, "1"}, {183, "12"}});
    EXPECT_EQ(max_skill_reach({301}, *enemy), 12);
    EXPECT_EQ(max_skill_reach({}, *enemy), 1);
}

TEST_F(RangesAndTargets, SmallHelpers) {
    EXPECT_EQ(canonical_skill_id(0x220000F8), 0x220000F8);
    EXPECT_EQ(canonical_skill_id(0x220000FD), 0x220000F0);
    EXPECT_EQ(canonical_skill_id(0x220000F6), 0x220000F0);
    EXPECT_EQ(count_rule(-3, 1), 3);
    EXPECT_EQ(count_rule(-3, 5), 5);
    EXPECT_EQ(count_rule(2, 9), 2);
    int64_t stored = 7;
    fraction_add(stored, -5);
    EXPECT_EQ(stored, -5);
    stored = -25000;
    EXPECT_EQ(fraction_take(stored), -2);
    EXPECT_EQ(stored, -5000);
    EXPECT_EQ(fraction_take(stored), 0);
    SetConfig({{115, "0"}}); // a unit of 0 reads as the default
    stored = 30000;
    EXPECT_EQ(fraction_take(stored), 3);
    quillon::Xorshift::global_state = {};
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        const int32_t v = random_between(5, 2);
        EXPECT_GE(v, 2);
        EXPECT_LE(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(random_between(9, 9), 9);
    EXPECT_FLOAT_EQ(vector_length(3.0f, 4.0f), 5.0f);
    EXPECT_FLOAT_EQ(polar_of(0.0f, 2.0f).second, 2.0f);
}

TEST_F(RangesAndTargets, TheActingUnitSnapshot) {
    auto enemy = AddEnemy(walker, 2, 2);
    enemy->inactive = true;
    enemy->tracked = true;
    enemy->get_ai()->hidden = true;
    enemy->get_ai()->defeat_number = 4;
    const user_snapshot_t s = user_snapshot_of(*enemy, true, false, nullptr);
    EXPECT_TRUE(s.unit.hidden);
    EXPECT_TRUE(s.unit.hidden_copy);
    EXPECT_TRUE(s.unit.inactive);
    EXPECT_TRUE(s.unit.inactive_or_hidden);
    EXPECT_EQ(s.unit.id, enemy->id);
    EXPECT_EQ(s.defeat_number, 4);
    EXPECT_TRUE(s.condition_ids.empty());
    EXPECT_FALSE(any_unit_has_passive_131(Battle(), false));

    quillon::battle::act::user_t user;
    fill_user(user, *enemy);
    EXPECT_EQ(user.id, enemy->id);
    EXPECT_EQ(user.group, 0x100u);
    EXPECT_TRUE(user.state_a);
    EXPECT_TRUE(user.state_a_copy);
    EXPECT_TRUE(user.state_b);
    EXPECT_TRUE(user.visible_state);
    EXPECT_FALSE(user.state_a_seen || user.state_b_seen || user.visible_seen || user.has_mark);
    EXPECT_EQ(user.area, enemy->area);
    EXPECT_EQ(user.area_now, enemy->area);
    EXPECT_EQ(user.direction, enemy->dir);
}

} // namespace

} // namespace RangesAndTargets_test
