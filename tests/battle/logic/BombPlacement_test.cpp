// The bomb placement: the count drawn only for a range, the nearest cells first with the near radius making
// them equally near, the neighbours of units that block like objects avoided for eight picks, the scatter
// entries of the bombs made and the usage rule that counts such units.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/bomb_placement.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace BombPlacement_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
namespace stratum = quillon::stratum;
using quillon::stratum::grid_point;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t bomber = 0x20000012, bomb = 0x20000013, rock = 0x20000015;

class BombPlacement : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [5, 1, 1, 1]},
            {"id": 536870933, "type": 1, "placement": 1, "stats": [20, 1, 1, 1], "flags70": 2}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({
            "1": {"536870931": "Bomb"}, "2": {"157": "<unit> sets <str>."}})"));
        btText::reset();
        btText::install_text_source();
        Floor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
               "###########"});
        set_unit_spawner_for_testing([this](quillon::battle::battle_state_t&, const spawn_request_t& r) {
            requests.push_back(r);
            if (refuse)
                return std::shared_ptr<unit::unit_t>();
            auto made = AddEnemy(quillon::info::unitinf_t(r.row).id(), r.cell.x, r.cell.y, 1);
            made->set_life(5.0, false);
            return std::static_pointer_cast<unit::unit_t>(made);
        });
        set_summon_services_for_testing(summon_services_t{nullptr, nullptr, [this](auto&) { return cells; }});
        record = std::make_unique<act::action_t>();
        record->state = &Battle();
    }
    void TearDown() override {
        set_unit_spawner_for_testing(nullptr);
        set_summon_services_for_testing(std::nullopt);
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    // A floor whose every walkable cell is a candidate.
    void Floor(const std::vector<std::string>& picture) {
        if (quillon::stratum::held_floor())
            quillon::stratum::release_floor();
        UsePictureFloor(picture);
        cells.clear();
        for (int32_t y = 0; y < int32_t(picture.size()); ++y)
            for (int32_t x = 0; x < int32_t(picture[size_t(y)].size()); ++x)
                if (picture[size_t(y)][size_t(x)] == '1')
                    cells.push_back(stratum::cell_index_of(x, y));
    }
    bool Place(const std::shared_ptr<unit::unit_t>& who, int32_t lo, int32_t hi, int32_t near) {
        fighter_t actor(who);
        action = make_action(record.get(), &actor, &identified, nullptr,
                             rows.Row(45, {{0x20, bomb}, {0x24, lo}, {0x28, hi}, {0x30, near}}), nullptr);
        auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get());
        EXPECT_NE(hook, nullptr);
        fighters_t fighters{&actor};
        const bool answer = hook && hook->before_compute(fighters);
        EXPECT_EQ(fighters.size(), 1u) << "the fighters stay";
        return answer;
    }
    std::shared_ptr<battletest::BenchUnit> Bomber(int32_t x, int32_t y) {
        return AddUnit(bomber, x, y, 0x100);
    }
    void Seed(uint32_t x) { data::dungeon().edit().seed[placement_seed].x = x; }
    uint32_t Stream() const { return data::dungeon().get().seed[placement_seed].x; }

    battletest::EffectRows rows;
    std::vector<stratum::grid_no> cells;
    std::vector<spawn_request_t> requests;
    bool refuse = false;
    std::unique_ptr<act::action_t> record;
    std::unique_ptr<action_t> action;
    std::set<int32_t> identified;
};

TEST_F(BombPlacement, TheCountIsDrawnOnlyForARange) {
    auto who = Bomber(5, 3);
    struct case_t {
        int32_t lo, hi;
    } cases[] = {{2, 2}, {0, 0}, {1, 4}, {3, 1}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.lo * 10 + c.hi);
        for (auto it = Battle().units.begin(); it != Battle().units.end();)
            it =
                it->second && it->second->current_row_id() == bomb ? Battle().units.erase(it) : std::next(it);
        requests.clear();
        Seed(0x0BADCAFEu);
        Xorshift::xorshift_t<32> copy(0x0BADCAFEu);
        int32_t expected = c.lo;
        if (c.lo < c.hi)
            expected = Xorshift::uniform_int32(copy, c.lo, c.hi);
        expected = std::max(expected, 1);
        ASSERT_TRUE(Place(who, c.lo, c.hi, 0));
        EXPECT_EQ(int32_t(requests.size()), expected);
        Xorshift::xorshift_t<32> stepped(0x0BADCAFEu);
        stepped.next();
        EXPECT_EQ(Stream(), stepped.x) << "the stored stream moves one step";
    }
}

TEST_F(BombPlacement, CellsWithinTheNearRadiusAreEquallyNear) {
    auto who = Bomber(5, 3);
    struct case_t {
        int32_t near;
    } cases[] = {{0}, {1}, {3}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.near);
        requests.clear();
        Seed(0x600DF00Du);
        // The first bucket: every free cell whose distance, raised to the near radius, is the least.
        std::vector<grid_point> bucket;
        for (const stratum::grid_no index : cells) {
            const grid_point p = stratum::cell_point(index);
            const int32_t d = std::max(std::abs(p.x - 5), std::abs(p.y - 3));
            if (p != grid_point{5, 3} && std::max(d, c.near) == std::max(1, c.near))
                bucket.push_back(p);
        }
        std::sort(bucket.begin(), bucket.end(), row_order_less);
        Xorshift::xorshift_t<32> copy(0x600DF00Du);
        const grid_point expected = bucket[size_t(Xorshift::uniform_below32(copy, int32_t(bucket.size())))];
        ASSERT_TRUE(Place(who, 1, 1, c.near));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].cell, expected);
        EXPECT_EQ(requests[0].facing, 4);
        EXPECT_EQ(requests[0].level, INT32_MIN) << "the row's own level";
        Battle().units.erase(Battle().units.rbegin()->first);
    }
}

TEST_F(BombPlacement, ABlockingUnitsNeighboursAreAvoidedForEightPicks) {
    // Open floor: the cells beside the rock are never taken while the nearest ring has others.
    auto who = Bomber(5, 3);
    auto stone = AddEnemy(rock, 7, 3);
    stone->set_life(20.0, false);
    for (const uint32_t seed : {1u, 77u, 0x12345u, 0xDEADBEEFu, 0x5EED5EEDu}) {
        requests.clear();
        Seed(seed);
        ASSERT_TRUE(Place(who, 1, 1, 0));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(requests[0].cell.x, 6) << "beside the rock, seed " << seed;
        Battle().units.erase(Battle().units.rbegin()->first);
    }

    // A corridor whose only near cell is beside the rock: it is taken after the eighth pick.
    Floor({"########", "#111111#", "########"});
    Battle().units.clear();
    auto in_corridor = Bomber(1, 1);
    auto corridor_rock = AddEnemy(rock, 3, 1);
    corridor_rock->set_life(20.0, false);
    requests.clear();
    ASSERT_TRUE(Place(in_corridor, 1, 1, 0));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].cell, (grid_point{2, 1}));
}

TEST_F(BombPlacement, EachBombMadeLeavesAScatterEntryFromTheActor) {
    auto who = Bomber(5, 3);
    Seed(0xA5A5A5A5u);
    ASSERT_TRUE(Place(who, 3, 3, 0));
    ASSERT_EQ(requests.size(), 3u);
    ASSERT_NE(record->scatter_list, nullptr);
    EXPECT_FLOAT_EQ(record->scatter_list->origin_x, 5.0f);
    EXPECT_FLOAT_EQ(record->scatter_list->origin_y, 3.0f);
    ASSERT_EQ(record->scatter_list->entries.size(), 3u);
    auto adds = battletest::SubordersOf<act::add_actor_t>(*record);
    ASSERT_EQ(adds.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const act::scatter_list_t::entry_t& e = record->scatter_list->entries[i];
        EXPECT_EQ(e.target, requests[i].cell) << "in placement order";
        EXPECT_EQ(e.release, requests[i].hold) << "the hide cell is the entry's";
        EXPECT_FALSE(requests[i].hide_at_once) << "the bomb's actor fades out";
        EXPECT_EQ(requests[i].level_rule, 0);
        EXPECT_EQ(e.wait_for.lock(), record->scatter_list->entries[0].wait_for.lock()) << "one group";
        EXPECT_EQ(adds[i]->kind, 0);
        EXPECT_FALSE(adds[i]->flag) << "not shown until the flight lands";
    }
    auto lines = battletest::LogLines(*record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u"sets Bomb."), std::u16string::npos);

    // Refused bombs leave no entry and no line.
    record = std::make_unique<act::action_t>();
    record->state = &Battle();
    refuse = true;
    requests.clear();
    EXPECT_TRUE(Place(who, 2, 2, 0)) << "the placement never fails";
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(record->scatter_list, nullptr);
    EXPECT_TRUE(battletest::LogLines(*record).empty());
}

TEST_F(BombPlacement, TheUsageRuleCountsLivingBlockingHostileUnits) {
    auto who = Bomber(5, 3);
    EXPECT_EQ(usage_rule_of(45), &take_bomb_usage_rule);
    const uint8_t* row = rows.Row(45, {{0x2c, 1}});
    std::vector<int32_t> answers;
    for (int32_t x : {2, 3, 4}) {
        answers.push_back(take_bomb_usage_rule(*who, *who, row, 0));
        auto stone = AddEnemy(rock, x, 1);
        stone->set_life(x == 4 ? 0.5 : 20.0, false);
    }
    answers.push_back(take_bomb_usage_rule(*who, *who, row, 0));
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 2, 2})) << "a dying rock does not count";

    // The buckets helpers: an area taken out of every bucket; areas appended row by row.
    distance_buckets_t buckets{{1, {{1, 1}, {2, 1}, {1, 2}}}, {2, {{2, 2}, {3, 3}}}};
    remove_area_from_buckets(buckets, {{1, 1}, {3, 2}});
    EXPECT_EQ(buckets[1], (std::vector<grid_point>{{1, 2}}));
    EXPECT_EQ(buckets[2].size(), 2u);
    std::vector<grid_point> appended;
    append_area_cells(appended, {{4, 4}, {6, 6}});
    EXPECT_EQ(appended, (std::vector<grid_point>{{4, 4}, {5, 4}, {4, 5}, {5, 5}}));
}

} // namespace

} // namespace BombPlacement_test
