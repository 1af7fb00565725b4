// The walk: the acting unit walks forward along its facing, passing through the player's valets; its plan
// backs off a valet at its end, and when the real walk goes beyond the plan the valets passed are noted with
// the cells they must make room to; a blocked or empty walk moves nothing, and a unit bound to a partner that
// has gone only says so. The dash: backward keeping the facing, up to the skill's target area, leaving its
// trail, and the player's dash pushing a line of valets back one after the other.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/walk_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>

namespace Walk_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
using quillon::stratum::grid_point;

constexpr int32_t hero = 0x20000011, friend_row = 0x20000012;

class Walk : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]}])");
        // A corridor along row 2 from column 1 to 6, a wall at column 7.
        UsePictureFloor({"########", "########", "#111111#", "########"});
        data::status().get().hp = 100.0;
    }
    void TearDown() override {
        set_dash_trail_sink(nullptr);
        BattleBench::TearDown();
    }
    const uint8_t* Row(int32_t steps, int32_t kind = 51, int32_t dash = 0) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        const int32_t id = 0x22000090;
        std::memcpy(row.data(), &id, 4);
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &steps, 4);
        std::memcpy(row.data() + 36, &dash, 4);
        return row.data();
    }
    std::shared_ptr<unit::valet_unit_t> Valet(int32_t x, int32_t y) {
        auto valet = AddValet(friend_row, x, y);
        valet->set_life(50.0, false);
        Battle().register_object(valet);
        return valet;
    }
    // The walk of the actor facing east; its answer and the record it left.
    bool Run(fighter_t& actor, int32_t steps, int32_t kind = 51, int32_t dash = 0, fighters_t victims = {}) {
        auto walk = make_action(&record, &actor, &identified, nullptr, Row(steps, kind, dash), nullptr);
        auto* hook = dynamic_cast<has_global_before_compute_t*>(walk.get());
        EXPECT_NE(hook, nullptr);
        return hook && hook->before_compute(victims);
    }
    std::vector<act::dash_actor_t*> Dashes() {
        std::vector<act::dash_actor_t*> out;
        for (const auto& order : record.suborders)
            if (auto* dash = dynamic_cast<act::dash_actor_t*>(order.get()))
                out.push_back(dash);
        return out;
    }

    act::action_t record;
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
};

TEST_F(Walk, AValetOnTheWayIsPassedAndStaysOnItsCell) {
    auto player = AddPlayer(hero, 1, 2);
    player->dir = 2;
    auto valet = Valet(3, 2);
    fighter_t actor(player);
    ASSERT_TRUE(Run(actor, 3));
    EXPECT_EQ(player->area.low, (grid_point{4, 2}));
    EXPECT_EQ(valet->area.low, (grid_point{3, 2}));
    ASSERT_TRUE(actor.move_record);
    EXPECT_EQ(actor.move_record->steps, 3);
    EXPECT_EQ(actor.move_record->flag, 1);
    EXPECT_EQ(actor.move_record->start, (grid_point{1, 2}));
    EXPECT_TRUE(actor.move_record->displaced.empty());
}

TEST_F(Walk, AValetAtTheEndMustMakeRoomWhereThePlayerLeft) {
    auto player = AddPlayer(hero, 1, 2);
    player->dir = 2;
    auto valet = Valet(3, 2);
    fighter_t actor(player);
    ASSERT_TRUE(Run(actor, 2));
    EXPECT_EQ(player->area.low, (grid_point{3, 2}));
    ASSERT_TRUE(actor.move_record);
    EXPECT_EQ(actor.move_record->steps, 2);
    ASSERT_EQ(actor.move_record->displaced.size(), 1u);
    EXPECT_EQ(actor.move_record->displaced.at(valet->id), (grid_point{2, 2}));
    EXPECT_EQ(valet->area.low, (grid_point{3, 2})) << "back on its cell until the engine moves it";
}

TEST_F(Walk, NothingMovesOnAnEmptyOrABlockedWalk) {
    struct case_t {
        int32_t x, steps;
        const char* why;
    } cases[] = {{3, 0, "no steps"}, {6, 2, "facing the wall"}};
    for (const case_t& c : cases) {
        auto player = AddPlayer(hero, c.x, 2);
        player->dir = 2;
        fighter_t actor(player);
        EXPECT_FALSE(Run(actor, c.steps)) << c.why;
        EXPECT_EQ(player->area.low, (grid_point{c.x, 2})) << c.why;
        EXPECT_FALSE(actor.move_record) << c.why;
        Battle().units.erase(player->id);
    }
    // An earlier record is replaced by the next walk's.
    auto player = AddPlayer(hero, 1, 2);
    player->dir = 2;
    fighter_t actor(player);
    ASSERT_TRUE(Run(actor, 1));
    ASSERT_TRUE(Run(actor, 1));
    EXPECT_EQ(actor.move_record->start, (grid_point{2, 2}));
}

TEST_F(Walk, AUnitBoundToAPartnerThatHasGoneOnlySaysSo) {
    auto player = AddPlayer(hero, 1, 2);
    player->dir = 2;
    {
        auto holder = AddEnemy(friend_row, 2, 2);
        unit::make_hug(*holder, *player);
        Battle().units.erase(holder->id);
    }
    EXPECT_TRUE(bound_to_gone_partner(*player));
    fighter_t actor(player);
    EXPECT_FALSE(Run(actor, 3));
    EXPECT_EQ(player->area.low, (grid_point{1, 2}));
    ASSERT_EQ(record.suborders.size(), 1u);
    EXPECT_NE(dynamic_cast<act::show_log_t<3>*>(record.suborders[0].get()), nullptr);
}

constexpr int32_t dash_kind = 20;

TEST_F(Walk, ADashBackwardKeepsTheFacingAndLeavesItsTrail) {
    std::vector<grid_point> trail;
    set_dash_trail_sink([&](quillon::battle::battle_state_t&, const quillon::stratum::grid_rect& r) {
        trail.push_back(r.low);
        EXPECT_EQ(r.high.x, r.low.x + 1);
    });
    auto player = AddPlayer(hero, 4, 2);
    player->dir = 2;
    fighter_t actor(player);
    fighter_t victim(player);
    EXPECT_TRUE(Run(actor, -2, dash_kind, 1, {&victim})) << "answers by its victims";
    EXPECT_EQ(player->area.low, (grid_point{2, 2}));
    EXPECT_EQ(player->dir, 2);
    EXPECT_EQ(record.user.area_now, player->area);
    EXPECT_EQ(trail, (std::vector<grid_point>{{3, 2}, {2, 2}}));
    const auto dashes = Dashes();
    ASSERT_EQ(dashes.size(), 1u);
    EXPECT_EQ(dashes[0]->cell, (grid_point{2, 2}));
    EXPECT_TRUE(dashes[0]->camera);
    EXPECT_FALSE(actor.move_record) << "the dash leaves no move record";
}

TEST_F(Walk, ADashStopsBeforeTheTargetArea) {
    auto player = AddPlayer(hero, 1, 2);
    player->dir = 2;
    record.creation_area = {{4, 2}, {5, 3}};
    fighter_t actor(player);
    EXPECT_FALSE(Run(actor, 5, dash_kind));
    EXPECT_EQ(player->area.low, (grid_point{3, 2}));
    EXPECT_TRUE(Dashes().empty()) << "byte 36 is 0";
}

TEST_F(Walk, ThePlayersDashPushesALineOfValetsBack) {
    auto player = AddPlayer(hero, 1, 2);
    player->dir = 2;
    auto behind = Valet(2, 2);
    auto ahead = Valet(3, 2);
    fighter_t actor(player);
    EXPECT_FALSE(Run(actor, 2, dash_kind));
    EXPECT_EQ(player->area.low, (grid_point{3, 2}));
    // The valet on the player's cell went back onto the other's, which then went back in turn.
    std::set<int32_t> cells{ahead->area.low.x, behind->area.low.x};
    EXPECT_EQ(cells, (std::set<int32_t>{1, 2}));
    const auto dashes = Dashes();
    ASSERT_EQ(dashes.size(), 2u) << "the valets' own, without the player's";
    for (const act::dash_actor_t* dash : dashes)
        EXPECT_FALSE(dash->camera);
    // The act action knows where each went.
    ASSERT_EQ(record.others.size(), 2u);
    EXPECT_EQ(record.others.at(ahead->id).area.low, (grid_point{3, 2}));
    EXPECT_EQ(record.others.at(ahead->id).area_now, ahead->area);
    EXPECT_EQ(record.others.at(behind->id).area.low, (grid_point{2, 2}));
    EXPECT_EQ(record.others.at(behind->id).area_now, behind->area);
}

} // namespace

} // namespace Walk_test
