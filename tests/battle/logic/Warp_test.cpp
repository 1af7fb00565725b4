// The warp: the player's living valets join the fighters after the player and arrive one after the other
// around the unit warped before them, with the valets lifted off the grid while the player's cell is chosen
// and put back on every exit; teleport traps far from the unit are preferred (beyond 6, else beyond 3);
// blocked candidates give way to the ring around them; two candidates split on bit 1 of the advanced warp
// stream; the self-warp's texts by message kind; an enemy's marker is hidden while it moves.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/actions/warp_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Warp_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
using quillon::stratum::grid_point;
using quillon::stratum::grid_rect;

constexpr int32_t hero = 0x20000011, friend_row = 0x20000012, foe = 0x20000013, porter = 0x22000041,
                  snare = 0x22000042;

class Warp : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 570425409, "type": 4},
            {"id": 570425410, "type": 3}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        // Columns 1 to 18 and rows 1 to 10 are floor.
        std::vector<std::string> rows(12, "#" + std::string(18, '1') + "#");
        rows.front() = rows.back() = std::string(20, '#');
        UsePictureFloor(rows);
        data::dungeon().edit().seed[warp_seed].x = 0x2468ACEu;
        set_warp_services_for_testing({});
    }
    void TearDown() override {
        set_warp_services_for_testing({});
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    std::shared_ptr<unit::unit_t> Living(std::shared_ptr<unit::unit_t> u) {
        u->set_life(100.0, false);
        return u;
    }
    // A kind-7 row: the message kind at byte 32, the mode at byte 36, byte 85.
    const uint8_t* Row(int32_t message, int32_t mode, int32_t byte85 = 0) {
        const uint8_t* row = rows.Row(7, {{32, message}, {36, mode}});
        const_cast<uint8_t*>(row)[85] = uint8_t(byte85);
        return row;
    }
    std::unique_ptr<action_t> Make(fighter_t& actor, const uint8_t* row) {
        return make_action(&record, &actor, &identified, nullptr, row, nullptr);
    }
    bool Apply(action_t& warp, fighter_t& target) {
        act::subject_t& s = warp.subject_of(*target.unit_ptr);
        s.count_a = 2;
        return warp.apply(s, target);
    }

    battletest::EffectRows rows;
    act::action_t record;
    std::set<int32_t> identified;
};

TEST_F(Warp, TheDistancePreferenceKeepsTheFarCandidates) {
    const grid_rect area{{1, 1}, {2, 2}};
    struct case_t {
        std::vector<grid_point> cells, kept;
    } cases[] = {
        {{{3, 1}, {5, 1}, {9, 1}}, {{9, 1}}},         // 2, 4, 8: only beyond 6
        {{{3, 1}, {5, 1}}, {{5, 1}}},                 // 2, 4: beyond 3
        {{{2, 1}, {3, 1}}, {{2, 1}, {3, 1}}},         // 1, 2: nothing far, all kept
        {{{1, 9}, {9, 9}, {4, 4}}, {{1, 9}, {9, 9}}}, // 8, 8, 3
    };
    for (const case_t& c : cases)
        EXPECT_EQ(prefer_far_cells(c.cells, area), c.kept) << c.cells.size();
}

TEST_F(Warp, ThePlayersValetsJoinAndArriveAroundTheUnitBeforeThem) {
    auto player = AddPlayer(hero, 2, 2);
    player->set_life(100.0, false);
    player->dir = 2;
    std::vector<std::shared_ptr<unit::valet_unit_t>> valets;
    for (int i = 0; i < 3; ++i) {
        valets.push_back(AddValet(friend_row, 3 + i, 2));
        valets.back()->valet_id = i + 1; // each valet keeps its own life
        valets.back()->set_life(100.0, false);
        Battle().register_object(valets.back());
    }
    // A fallen valet stays behind.
    auto fallen = AddValet(friend_row, 6, 2);
    fallen->valet_id = 9;
    fallen->set_life(0.0, false);
    Battle().register_object(fallen);
    auto trap = AddTrap(porter, 15, 8);

    fighter_t actor(player);
    auto warp = Make(actor, Row(0, 2));
    fighters_t fighters{&actor};
    ASSERT_TRUE(dynamic_cast<has_global_before_compute_t&>(*warp).before_compute(fighters));
    ASSERT_EQ(fighters.size(), 4u);
    EXPECT_EQ(fighters[0]->unit_ptr, player.get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fighters[size_t(i) + 1]->unit_ptr, valets[size_t(i)].get()) << i;

    for (fighter_t* f : fighters)
        ASSERT_TRUE(Apply(*warp, *f));
    EXPECT_EQ(player->area.low, (grid_point{15, 8}));
    // Each valet stands next to the unit warped before it, all on distinct cells.
    std::set<std::pair<int32_t, int32_t>> cells{{15, 8}};
    const unit::unit_t* before = player.get();
    for (const auto& v : valets) {
        const int32_t dx = std::abs(v->area.low.x - before->area.low.x);
        const int32_t dy = std::abs(v->area.low.y - before->area.low.y);
        EXPECT_LE(std::max(dx, dy), 1) << v->id;
        EXPECT_TRUE(cells.insert({v->area.low.x, v->area.low.y}).second) << v->id;
        before = v.get();
    }
    EXPECT_EQ(fallen->area.low, (grid_point{6, 2}));
    // The trap the player stood on stays quiet; a second warp of the same snapshot does nothing.
    EXPECT_FALSE(Apply(*warp, *fighters[0]));
    (void)trap;
}

TEST_F(Warp, ThePlayerLeavesItsTrapsQuietAndTheValetsGetTheirCellsBack) {
    auto player = AddPlayer(hero, 2, 2);
    player->set_life(100.0, false);
    auto valet = AddValet(friend_row, 9, 9);
    valet->set_life(100.0, false);
    Battle().register_object(valet);
    auto under = AddTrap(snare, 2, 2);
    // The only teleport trap lies under the valet: with the valet lifted it is free.
    AddTrap(porter, 9, 9);
    fighter_t actor(player);
    auto warp = Make(actor, Row(0, 2));
    ASSERT_TRUE(Apply(*warp, actor));
    EXPECT_EQ(player->area.low, (grid_point{9, 9}));
    EXPECT_EQ(valet->area.low, (grid_point{9, 9})) << "put back after the search";
    EXPECT_TRUE(player->get_pc()->passed_traps.count(under->id));
}

TEST_F(Warp, BlockedCandidatesGiveWayToTheRingAroundThem) {
    auto enemy = AddEnemy(foe, 2, 2);
    Living(enemy);
    AddTrap(porter, 12, 6);
    // Units stand on the trap and on every cell of its first ring but (13, 7).
    std::vector<std::shared_ptr<unit::unit_t>> blockers;
    for (int32_t y = 5; y <= 7; ++y)
        for (int32_t x = 11; x <= 13; ++x)
            if (!(x == 13 && y == 7))
                blockers.push_back(AddEnemy(foe, x, y));
    fighter_t actor(enemy);
    auto warp = Make(actor, Row(0, 2));
    ASSERT_TRUE(Apply(*warp, actor));
    EXPECT_EQ(enemy->area.low, (grid_point{13, 7}));
    // The enemy's marker hides while it moves, held until the discard is played.
    auto hides = battletest::SubordersOf<act::hide_marker_t>(record);
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0]->unit, enemy->id);
    EXPECT_FALSE(hides[0]->handle.expired());
    EXPECT_EQ(battletest::SubordersOf<act::discard_object_t<6>>(record).size(), 1u);
}

TEST_F(Warp, TwoCandidatesSplitOnTheAdvancedWarpStream) {
    for (uint32_t seed : {1u, 2u, 0x1357u, 0xABCDEFu}) {
        auto enemy = Living(AddEnemy(foe, 2, 2));
        AddTrap(porter, 15, 2);
        AddTrap(porter, 15, 9);
        data::dungeon().edit().seed[warp_seed].x = seed;
        uint32_t x = seed;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        fighter_t actor(enemy);
        auto warp = Make(actor, Row(0, 2));
        ASSERT_TRUE(Apply(*warp, actor));
        const grid_point expected = (x >> 1) % 2 == 0 ? grid_point{15, 2} : grid_point{15, 9};
        EXPECT_EQ(enemy->area.low, expected) << seed;
        EXPECT_EQ(data::dungeon().get().seed[warp_seed].x, x);
        Battle().units.clear();
        Battle().lowers.entries.clear();
        Battle().lowers.bump_revision();
    }
}

TEST_F(Warp, WithoutCandidatesTheUnitGoesToAFreeCellNearby) {
    auto enemy = Living(AddEnemy(foe, 5, 5));
    fighter_t actor(enemy);
    auto warp = Make(actor, Row(0, 0));
    ASSERT_TRUE(Apply(*warp, actor));
    EXPECT_NE(enemy->area.low, (grid_point{5, 5}));
    EXPECT_LE(std::abs(enemy->area.low.x - 5), 3);
    EXPECT_LE(std::abs(enemy->area.low.y - 5), 3);
    // A battle that finds no cell leaves the unit where it stands; the warp still counts.
    set_warp_services_for_testing(
        {nullptr, [](auto&, auto&, const grid_rect&) { return std::optional<grid_point>(); }});
    auto other = Living(AddEnemy(foe, 9, 9));
    fighter_t second(other);
    auto again = Make(second, Row(0, 0));
    EXPECT_TRUE(Apply(*again, second));
    EXPECT_EQ(other->area.low, (grid_point{9, 9}));
    // The special object, when the battle has one, is the one candidate.
    set_warp_services_for_testing({[](auto&) {
                                       return std::optional<grid_point>(grid_point{16, 3});
                                   },
                                   nullptr});
    auto third = Living(AddEnemy(foe, 3, 9));
    fighter_t third_f(third);
    auto special = Make(third_f, Row(0, 1));
    EXPECT_TRUE(Apply(*special, third_f));
    EXPECT_EQ(third->area.low, (grid_point{16, 3}));
}

TEST_F(Warp, ASpecialObjectWarpGoesToTheFloorsSpecialTrapOnly) {
    // Trap numbers: the exits, the skip, the way on and the retreat are special; a plain trap and the
    // rescue point are not.
    struct case_t {
        uint32_t number;
        bool special;
    } cases[] = {{0x80000001u, true}, {0x80000002u, true},  {0x80000003u, true}, {0x80000005u, true},
                 {0x80000007u, true}, {0x80000008u, false}, {0u, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.number);
        AddTrap(snare, 16, 3)->no = int32_t(c.number);
        EXPECT_EQ(special_trap_cell(Battle()).has_value(), c.special);
        auto enemy = Living(AddEnemy(foe, 4, 8));
        fighter_t actor(enemy);
        auto warp = Make(actor, Row(0, 1));
        EXPECT_TRUE(Apply(*warp, actor));
        // On the trap, or beside it when the unit may not stand on an exit; else a free cell near its start.
        const grid_point near = c.special ? grid_point{16, 3} : grid_point{4, 8};
        EXPECT_LE(std::max(std::abs(enemy->area.low.x - near.x), std::abs(enemy->area.low.y - near.y)), 3)
            << enemy->area.low.x << ',' << enemy->area.low.y;
        Battle().units.clear();
        Battle().lowers.entries.clear();
        Battle().lowers.bump_revision();
    }
}

TEST_F(Warp, TheLogNamesTheWarpByItsMessageKind) {
    struct case_t {
        int32_t message, byte85;
        bool enemy_self;
        int32_t text;
    } cases[] = {
        {2, 0, false, 150}, {3, 0, false, 214}, {3, 2, true, 131}, {3, 2, false, 132}, {1, 0, true, 131},
    };
    for (const case_t& c : cases) {
        record.suborders.clear();
        auto self = c.enemy_self ? Living(AddEnemy(foe, 5, 5)) : Living(AddValet(friend_row, 5, 5));
        fighter_t actor(self);
        auto warp = Make(actor, Row(c.message, 0, c.byte85));
        ASSERT_TRUE(Apply(*warp, actor));
        btText::message_t line = btText::expand(c.text);
        if (c.text == 132)
            line.put_unit_coloured(self->current_row_id(), u"[80ffff]");
        else
            unit::unit_name_with_color(line, *self);
        EXPECT_EQ(battletest::LogLines(record), std::vector<std::u16string>{line.text}) << c.text;
        Battle().units.clear();
    }
}

TEST_F(Warp, TheUsageTestWeighsSidesAndPinches) {
    auto player = AddPlayer(hero, 2, 2);
    player->set_life(100.0, false);
    auto valet = Living(AddValet(friend_row, 3, 2));
    auto enemy = Living(AddEnemy(foe, 6, 6));
    EXPECT_EQ(usage_rule_of(7), &warp_usage_rule);
    EXPECT_TRUE(warp_usage_test(*enemy, *player)) << "an enemy warps the party away";
    EXPECT_TRUE(warp_usage_test(*valet, *enemy)) << "a valet warps an enemy while nothing holds it back";
    EXPECT_FALSE(warp_usage_test(*enemy, *enemy)) << "a healthy enemy stays";
    EXPECT_FALSE(warp_usage_test(*valet, *valet)) << "a healthy valet with a healthy player stays";
    EXPECT_EQ(warp_usage_rule(*valet, *valet, nullptr, 0), 2);
}

} // namespace

} // namespace Warp_test
