// The valet formation: a block on a range's cells (left to right for the player's facing, then from behind
// the player), only as many valets as cells, a bound valet planned in place, a line along the facing with a
// free and a blocked front, the return to the places remembered before the turn's first formation (and the
// spiral around a taken one), a second formation keeping them; each struck valet moves to its plan and the
// valets are stamped with the turn; and a golden list of five valets formed for each of the player's eight
// facings on a generated floor.
#include "battle/act/action_t.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/repos_valet_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/range_table.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <sstream>

namespace Formation_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
using quillon::stratum::grid_point;

constexpr int32_t hero = 0x20000011, helper = 0x20000012, foe = 0x20000013;
constexpr int32_t five_ahead = 1, two_ahead = 2, wide = 3;

class Formation : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]}])");
        // 1: the five cells of the row ahead; 2: the two cells ahead-left and ahead; 3: the 24 cells within
        // two.
        files.set(u"btRange", testsupport::tagged_from_json(R"({
            "1": {"1": [0, [-2, -1, -1, -1, 0, -1, 1, -1, 2, -1]]},
            "2": {"1": [0, [-1, -1, 0, -1]]},
            "3": {"1": [0, [-2, -2, -1, -2, 0, -2, 1, -2, 2, -2, -2, -1, -1, -1, 0, -1, 1, -1, 2, -1,
                            -2, 0, -1, 0, 1, 0, 2, 0, -2, 1, -1, 1, 0, 1, 1, 1, 2, 1,
                            -2, 2, -1, 2, 0, 2, 1, 2, 2, 2]]}})"));
        rangeinf_t::reset_table();
        data::status().get().hp = 100.0;
        clear_formation();
    }
    void TearDown() override {
        clear_formation();
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    void OpenRoom() {
        UsePictureFloor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                         "#111111111#", "#111111111#", "#111111111#", "###########"});
    }
    std::shared_ptr<unit::valet_unit_t> Valet(int32_t x, int32_t y) {
        auto v = AddValet(helper, x, y);
        v->set_life(50.0, false);
        v->dir = 4;
        Battle().register_object(v);
        return v;
    }
    const uint8_t* Row(int32_t range, int32_t line = 0) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        const int32_t id = 0x22000092, kind = 55;
        std::memcpy(row.data(), &id, 4);
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &range, 4);
        std::memcpy(row.data() + 36, &line, 4);
        return row.data();
    }
    planned_places_t Plan(const uint8_t* row) {
        planned_places_t planned;
        plan_valet_formation(planned, *player, row);
        return planned;
    }
    // A whole use: the plan, each valet struck and moved, the stamp.
    void Use(const uint8_t* row, const std::vector<std::shared_ptr<unit::valet_unit_t>>& valets) {
        fighter_t actor(player);
        auto action = make_action(&record, &actor, &identified, nullptr, row, nullptr);
        std::deque<fighter_t> snapshots;
        fighters_t victims;
        for (const auto& v : valets)
            victims.push_back(&snapshots.emplace_back(v));
        ASSERT_TRUE(dynamic_cast<has_global_before_compute_t&>(*action).before_compute(victims));
        for (fighter_t* v : victims)
            action->compute(action->subject_of(*v->unit_ptr), *v, victims);
        dynamic_cast<has_global_after_compute_t&>(*action).after_compute(victims, 2);
    }
    static planned_place_t At(const unit::unit_t& u) { return {u.dir, u.area.low.x, u.area.low.y}; }

    std::shared_ptr<unit::player_unit_t> player;
    act::action_t record;
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
};

TEST_F(Formation, ABlockTakesTheLeftmostCellsAndFillsThemFromBehind) {
    OpenRoom();
    player = AddPlayer(hero, 5, 5);
    player->dir = 0;
    auto a = Valet(1, 7), b = Valet(9, 7), c = Valet(2, 1);
    const planned_places_t planned = Plan(Row(five_ahead));
    // The three leftmost of the row ahead, the one most behind the player (west-north-west) first.
    EXPECT_EQ(planned, (planned_places_t{{a->id, {0, 3, 4}}, {b->id, {0, 4, 4}}, {c->id, {0, 5, 4}}}));
    EXPECT_EQ(a->area.low, (grid_point{1, 7})) << "planning moves nobody";
    EXPECT_EQ(a->dir, 4);
    EXPECT_TRUE(formation_places().size() == 1u) << "one place per data id, the first valet's";
    EXPECT_EQ(formation_places().at(helper), (std::pair<uint32_t, int32_t>{1u + 7u * 11u, 4}));

    // Four valets and two cells: the first two in party order get them, the others keep theirs.
    auto d = Valet(8, 2);
    const planned_places_t two = Plan(Row(two_ahead));
    EXPECT_EQ(two.size(), 2u);
    EXPECT_TRUE(two.count(a->id) && two.count(b->id));
    EXPECT_FALSE(two.count(d->id));
}

TEST_F(Formation, ABoundValetIsPlannedWhereItStands) {
    OpenRoom();
    player = AddPlayer(hero, 5, 5);
    player->dir = 0;
    auto a = Valet(1, 7), bound = Valet(8, 6);
    auto holder = AddEnemy(foe, 8, 7);
    unit::make_hug(*holder, *bound);
    const planned_places_t planned = Plan(Row(five_ahead));
    EXPECT_EQ(planned.at(bound->id), At(*bound));
    EXPECT_EQ(planned.at(a->id), (planned_place_t{0, 3, 4}));
}

TEST_F(Formation, ALineRunsAheadOfThePlayerOrBesideABlockedFront) {
    OpenRoom();
    player = AddPlayer(hero, 5, 5);
    player->dir = 0;
    auto a = Valet(1, 7), b = Valet(9, 7);
    EXPECT_EQ(Plan(Row(five_ahead, 1)), (planned_places_t{{a->id, {0, 5, 4}}, {b->id, {0, 5, 3}}}));
    auto blocker = AddEnemy(foe, 5, 4);
    EXPECT_EQ(Plan(Row(five_ahead, 1)), (planned_places_t{{a->id, {0, 4, 4}}, {b->id, {0, 5, 3}}}))
        << "front-left before front-right on a tie, then back onto the line";
    // Facing east the line runs east.
    Battle().units.erase(blocker->id);
    player->dir = 2;
    EXPECT_EQ(Plan(Row(five_ahead, 1)), (planned_places_t{{a->id, {2, 6, 5}}, {b->id, {2, 7, 5}}}));
}

TEST_F(Formation, AReturnGoesBackToThePlacesBeforeTheTurnsFirstFormation) {
    OpenRoom();
    player = AddPlayer(hero, 5, 5);
    player->dir = 0;
    Battle().turn.element[1] = 7;
    auto a = Valet(1, 7);
    Use(Row(five_ahead), {a});
    EXPECT_EQ(At(*a), (planned_place_t{0, 3, 4})) << "the struck valet moved to its plan";
    EXPECT_EQ(a->get_log().mark_a, 7) << "stamped with the turn";
    EXPECT_TRUE(formation_flag());
    EXPECT_EQ(record.subjects.at(0).area_now.low, (grid_point{3, 4}));
    EXPECT_EQ(record.subjects.at(0).count_a, 2);

    // A second formation keeps the places remembered by the first.
    const formation_places_t before = formation_places();
    Use(Row(two_ahead), {a});
    EXPECT_EQ(formation_places(), before);

    // The return: back to (1, 7) facing south; with that cell taken, the nearest free spiral cell.
    EXPECT_EQ(Plan(Row(formation_return_key)), (planned_places_t{{a->id, {4, 1, 7}}}));
    auto squatter = AddEnemy(foe, 1, 7);
    const planned_places_t around = Plan(Row(formation_return_key));
    ASSERT_EQ(around.size(), 1u);
    const planned_place_t p = around.at(a->id);
    EXPECT_EQ(p.direction, 4);
    EXPECT_LE(std::max(std::abs(p.x - 1), std::abs(p.y - 7)), 1) << p.x << "," << p.y;
    Battle().units.erase(squatter->id);

    // Without remembered places every valet goes near the player.
    clear_formation();
    const planned_places_t near = Plan(Row(formation_return_key));
    EXPECT_LE(std::max(std::abs(near.at(a->id).x - 5), std::abs(near.at(a->id).y - 5)), 1);
    EXPECT_EQ(near.at(a->id).direction, 0);
}

TEST_F(Formation, TheHelpersOrderCellsByBearing) {
    EXPECT_EQ(bearing_from_back({5, 5}, 0, {5, 6}), 0) << "straight behind";
    EXPECT_EQ(bearing_from_back({5, 5}, 0, {4, 6}), 1);
    EXPECT_EQ(bearing_from_back({5, 5}, 2, {4, 5}), 0);
    const std::array<double, 8>& bias = line_bias_table();
    EXPECT_DOUBLE_EQ(bias[0], 0.0);
    EXPECT_NEAR(bias[1], 0.25625, 1e-12);
    EXPECT_NEAR(bias[3], 1.025, 1e-12);
    EXPECT_NEAR(bias[7], 4.1, 1e-12);
    EXPECT_EQ(neighbour_order(0)[0], (grid_point{0, -1}));
    EXPECT_EQ(neighbour_order(0)[1], (grid_point{-1, -1}));
    EXPECT_EQ(neighbour_order(0)[7], (grid_point{0, 1}));
    // Nearer first; on a ring, nearer the facing; then counter-clockwise.
    EXPECT_TRUE(formation_cell_less({5, 5}, 0.0f, {5, 4}, {3, 5}));
    EXPECT_TRUE(formation_cell_less({5, 5}, 0.0f, {5, 4}, {4, 4}));
    EXPECT_TRUE(formation_cell_less({5, 5}, 0.0f, {4, 4}, {6, 4}));
    EXPECT_FALSE(formation_cell_less({5, 5}, 0.0f, {6, 4}, {4, 4}));
}

TEST_F(Formation, FiveValetsForEachFacingMatchTheirGolden) {
    quillon::stratum::floor_seed_t seed{};
    seed[0] = 7;
    const quillon::stratum::floor_t& floor = UseSeedFloor(seed, 3, 0);
    // The player in the middle of the room, the valets spread over it.
    grid_point centre{floor.width / 2, floor.height / 2};
    player = AddPlayer(hero, centre.x, centre.y);
    std::vector<std::shared_ptr<unit::valet_unit_t>> valets;
    const grid_point spots[] = {{-6, -4}, {6, -4}, {-6, 4}, {6, 4}, {0, 5}};
    for (grid_point s : spots)
        valets.push_back(Valet(centre.x + s.x, centre.y + s.y));
    std::ostringstream text;
    for (int32_t line = 0; line <= 1; ++line)
        for (int32_t facing = 0; facing < 8; ++facing) {
            player->dir = facing;
            const planned_places_t planned = Plan(Row(line ? five_ahead : wide, line));
            text << (line ? "line" : "block") << " facing " << facing << ":";
            for (size_t k = 0; k < valets.size(); ++k) {
                const auto it = planned.find(valets[k]->id);
                if (it == planned.end())
                    text << " -";
                else
                    text << " (" << it->second.x - centre.x << "," << it->second.y - centre.y << ")";
            }
            text << "\n";
        }
    floortest::ExpectGoldenText("valet_formation.txt", text.str());
}

} // namespace

} // namespace Formation_test
