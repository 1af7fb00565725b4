// The player's unit on the game state: levels and experience, the gauges limited by their maxima, speed,
// the cached equipment bonus, the row binding from stored conditions, the battle's rule flags, the caches
// kept in the status record, and the run of the unit chain.
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace PlayerUnit_test {

namespace {

using namespace quillon;
using namespace quillon::battle::unit;

constexpr int32_t hero = 0x20000001;
constexpr int32_t ally = 0x20000002;
constexpr int32_t blade = 0x02000011;
constexpr int32_t sealed = 0x24000012;  // binds the row inactive
constexpr int32_t special = 0x24000035; // the special form
constexpr int32_t swift = 0x24000001;   // passive 29
constexpr int32_t quick = 0x24000002;   // passive 65 (speed 5), passive 16 mask 0x5
constexpr int32_t marked = 0x24000003;  // passive 32: (0x24000009, 0)
constexpr int32_t masked = 0x24000004;  // passive 16 mask 0x10

class PlayerUnit : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 536870914, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
            {"id": 33554449, "word4": 553648160, "type": 7, "stats": [5], "item_flags": 1}])");
        SetTable(u"btLevel", "level", R"([{"experience": 0}, {"experience": 0}, {"experience": 30},
            {"experience": 90}, {"experience": 200}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 603979777, "passive_id": 1, "kind": 29},
            {"source_id": 603979778, "passive_id": 2, "kind": 65, "target": 5},
            {"source_id": 603979778, "passive_id": 3, "kind": 16, "target": 5},
            {"source_id": 603979780, "passive_id": 4, "kind": 16, "target": 16},
            {"source_id": 603979779, "passive_id": 5, "kind": 32, "target": 603979785},
            {"source_id": 603979794, "passive_id": 6, "kind": 200},
            {"source_id": 603979829, "passive_id": 7, "kind": 201}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979777}, {"id": 603979778}, {"id": 603979779},
            {"id": 603979780}, {"id": 603979794}, {"id": 603979829}])");
        data::pc() = data::level_t(1, 1, 0);
        data::status().get().hp = 25.0;
    }
    // Stores a condition in the player's status record before the unit is made.
    void Store(int32_t condition) {
        const uint8_t* row = info::condition_row(condition)->data();
        auto [first, last] = info::passive_table().equal_range(condition);
        for (auto it = first; it != last; ++it)
            add_condition_entry(data::status().get().conditions, row, (*it).data(), 1.0);
    }
    void KeepLife() {
        Battle().condition_record.base[0] |= 0x04;
        Battle().condition_record.recompute();
    }
};

TEST_F(PlayerUnit, ExperienceAndLevels) {
    auto player = AddPlayer(hero, 0, 0);
    EXPECT_EQ(player->add_exp(0), info::level_result_t{});
    EXPECT_EQ(data::pc(), data::level_t(1, 1, 0));

    EXPECT_EQ(player->add_exp(95), (info::level_result_t{info::level_result::new_best, 1, 3}));
    EXPECT_EQ(data::pc(), data::level_t(3, 3, 95));
    EXPECT_EQ(player->level(), 3);
    // Experience never goes below 0 and below the first level's need still gives level 1.
    EXPECT_EQ(player->add_exp(-500).kind, info::level_result::down);
    EXPECT_EQ(data::pc(), data::level_t(1, 3, 0));
    EXPECT_EQ(player->highest_level(), 3);
    // The level cap of the configuration holds.
    SetConfig({{6, "2"}});
    player->add_exp(1000);
    EXPECT_EQ(data::pc().level, 2);
    EXPECT_EQ(player->level_cap(), 2);
    EXPECT_EQ(player->set_level(4), info::level_result_t{});
    player->set_level_to(9);
    EXPECT_EQ(data::pc().level, 2);
}

TEST_F(PlayerUnit, GaugesAreLimitedByTheirMaxima) {
    auto player = AddPlayer(hero, 0, 0);
    SetVariables(std::vector<int32_t>(15, 0));
    data::set_ivalue(14, 10);
    struct Case {
        int32_t stored, expected;
    };
    for (const Case& c : {Case{12, 10}, Case{-3, 0}, Case{7, 7}}) {
        player->set_mp(c.stored);
        EXPECT_EQ(player->stored_mp(), c.stored);
        EXPECT_EQ(player->mp(), c.expected) << c.stored;
    }
    EXPECT_EQ(player->limit_by_mp(3), 3);
    EXPECT_EQ(player->limit_by_mp(30), 7);
    // The TP ceiling: btConfig 4 against btConfig 3 plus the dungeon record's TP bonus.
    SetConfig({{3, "5"}, {4, "8"}});
    EXPECT_EQ(player->tp_limit(), 5);
    data::dungeon().get().after_value8[1] = 10;
    EXPECT_EQ(player->tp_limit(), 8);
    data::dungeon().get().after_value8[1] = -20;
    EXPECT_EQ(player->tp_limit(), 0);
    player->set_dp(2.5f);
    EXPECT_FLOAT_EQ(player->limit_by_dp(9.0f), 2.5f);
    EXPECT_FALSE(data::status().bytes_valid);
}

TEST_F(PlayerUnit, SpeedAndTheCachesOfTheStatusRecord) {
    Store(quick);
    Store(masked);
    auto player = AddPlayer(hero, 0, 0);
    EXPECT_EQ(player->speed(), (speed_t{5, 0}));
    EXPECT_EQ(data::status().get().cache_a, 5);
    EXPECT_EQ(player->passive_16_mask(), 0x15);
    EXPECT_FALSE(player->has_weapon_attack());
    EXPECT_EQ(data::status().get().cache_c, 0x22FFFFFF);
    // A touch of the game state forgets all three.
    data::touch();
    EXPECT_EQ(data::status().get().cache_a, 0);
    EXPECT_EQ(data::status().get().cache_b, -1);
    EXPECT_EQ(data::status().get().cache_c, 0);
    // The base speed of the battle, and passive 29 over a cached speed.
    Battle().base_speed = 7;
    EXPECT_EQ(player->speed(), (speed_t{7, 0}));
    player->add_condition_passives(info::condition_row(swift)->data(), 1);
    EXPECT_EQ(data::status().get().cache_a, 7);
    EXPECT_EQ(player->speed(), (speed_t{0, 1}));
}

TEST_F(PlayerUnit, TheEquipmentBonusIsKeptWhileNothingChanged) {
    auto player = AddPlayer(hero, 0, 0);
    data::item_t weapon = data::item_ref_t(data::item_row_of(blade), 0);
    weapon.owner() = hero;
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).get();
    items.items.push_back(weapon);
    auto total = [](const stats_t& s) { return s[0] + s[1] + s[2] + s[3]; };
    const stats_t base = player->base_stats();
    const double first = total(player->equipment_bonus_for(base));
    EXPECT_GT(first, 0.0);
    // A change the revision does not see keeps the kept bonus; a touch or other inputs compute it anew.
    items.items.back().level() = 3;
    EXPECT_EQ(total(player->equipment_bonus_for(base)), first);
    data::touch();
    EXPECT_EQ(total(player->equipment_bonus_for(base)), first + 3.0);
    items.items.back().level() = 0;
    stats_t other = base;
    other[2] += 1.0;
    EXPECT_EQ(total(player->equipment_bonus_for(other)), first);
    // The weapon names the group the player shows.
    EXPECT_EQ(player->display_group_id(), 553648160);
    EXPECT_DOUBLE_EQ(player->max_values().life, player->stat_block()[0]);
}

TEST_F(PlayerUnit, StoredConditionsBindTheRow) {
    struct Case {
        std::vector<int32_t> stored;
        bool inactive;
        bool type_bit;
    };
    const Case cases[] = {{{sealed, special}, true, true}, {{special}, false, false}, {{}, false, false}};
    for (const Case& c : cases) {
        data::status().get().conditions.clear();
        for (int32_t id : c.stored)
            Store(id);
        auto player = AddPlayer(hero, 0, 0);
        EXPECT_EQ(player->inactive, c.inactive);
        EXPECT_EQ((player->type & 0x04) != 0, c.type_bit);
        EXPECT_TRUE(player->pc) << "the player's record is made with the unit";
    }
    // Binding later follows the same bit, and changing it drops the equipment bonus and touches the state.
    auto player = AddPlayer(hero, 0, 0);
    const uint32_t before = data::revision();
    EXPECT_TRUE(player->bind_data(player->row, true));
    EXPECT_NE(data::revision(), before);
    EXPECT_TRUE(player->type & 0x04);
    EXPECT_FALSE(player->bind_data(player->row, true));
}

TEST_F(PlayerUnit, TheBattleRulesOnLifeAndConditions) {
    Store(marked);
    auto player = AddPlayer(hero, 0, 0);
    for (double value : {0.0, -4.0, 0.5}) {
        EXPECT_FALSE(player->set_life(value, true));
        EXPECT_DOUBLE_EQ(player->life(), value);
    }
    EXPECT_EQ(player->passive_condition_ids(), (std::vector<int32_t>{0x24000009}));
    KeepLife();
    Battle().condition_record.pairs.push_back({1, 0x400});
    Battle().condition_record.recompute();
    for (double value : {0.0, -4.0, 0.5}) {
        player->set_life_capped(value, false, 100.0);
        EXPECT_DOUBLE_EQ(player->life(), 1.0) << value;
    }
    player->set_life_floored(12.0);
    EXPECT_DOUBLE_EQ(data::status().get().hp, 12.0);
    EXPECT_EQ(player->passive_condition_ids(), (std::vector<int32_t>{0x24000009, 0x2400001E}));
}

TEST_F(PlayerUnit, TheChainRunStopsAtAGap) {
    auto player = AddPlayer(hero, 0, 0);
    auto near = AddValet(ally, 1, 0);
    auto far = AddValet(ally, 3, 0);
    auto beside = AddValet(ally, 4, 1);
    for (const auto& v : {near, far, beside})
        v->register_in_chain();
    chain_run_t run = player->run();
    ASSERT_EQ(run.members.size(), 2u);
    EXPECT_EQ(run.index, 0);
    EXPECT_EQ(run.members[1], near);
    run = beside->run();
    EXPECT_EQ(run.members, (std::vector<std::shared_ptr<unit_t>>{far, beside}));
    EXPECT_EQ(run.index, 1);
    // A fallen player is no member; its neighbour then starts the run.
    player->set_life(0.0, false);
    run = player->run();
    EXPECT_TRUE(run.members.empty());
    EXPECT_EQ(run.index, -1);
    EXPECT_EQ(near->run().members, (std::vector<std::shared_ptr<unit_t>>{near}));
}

TEST_F(PlayerUnit, EachMemberOfTheLineIsOwnedByTheLivingMemberBehindIt) {
    // The line: the player, then three valets in the order they registered; the owner is no matter of
    // distance. Owners are named by place in the line (-1: none).
    struct case_t {
        const char* name;
        int down; // the place of a fallen member, -1 for none
        std::array<int, 4> owners;
    };
    const case_t cases[] = {
        {"the whole line", -1, {1, 2, 3, -1}},
        {"a fallen valet is passed over and owns nobody", 2, {1, 3, -1, -1}},
        {"a fallen player is still owned by the first valet", 0, {1, 2, 3, -1}},
        {"with the first valet down the player takes the next", 1, {2, -1, 3, -1}},
    };
    // Each valet of its own row, as each keeps its own life.
    SetTable(u"btUnit", "unit", R"([
        {"id": 536870913, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
        {"id": 536870914, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
        {"id": 536870915, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]},
        {"id": 536870916, "type": 1, "placement": 1, "stats": [20, 5, 5, 5]}])");
    for (const case_t& c : cases) {
        auto player = AddPlayer(hero, 0, 0);
        const std::vector<std::shared_ptr<valet_unit_t>> valets{
            AddValet(ally, 1, 0), AddValet(ally + 1, 5, 0), AddValet(ally + 2, 2, 0)};
        for (const auto& v : valets)
            v->register_in_chain();
        const std::vector<std::shared_ptr<unit_t>> line{player, valets[0], valets[1], valets[2]};
        if (c.down >= 0)
            line[size_t(c.down)]->set_life(0.0, false);
        for (size_t i = 0; i < line.size(); ++i)
            for (int32_t key : {0, 7}) {
                auto* member = dynamic_cast<has_unit_chain_t*>(line[i].get());
                ASSERT_NE(member, nullptr);
                const std::shared_ptr<unit_t> owner = member->chain_owner(key);
                EXPECT_EQ(owner, c.owners[i] < 0 ? nullptr : line[size_t(c.owners[i])])
                    << c.name << ", member " << i << ", key " << key;
            }
        for (const auto& u : line)
            Battle().units.erase(u->id);
    }
}

} // namespace

} // namespace PlayerUnit_test
