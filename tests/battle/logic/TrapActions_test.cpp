// Trap laying: rings around a non-player actor by their counts and chances with the configured kinds, shares
// of the room cells rounded half to even (only the revealed share on a floor shown whole), a plan read entry
// by entry with its area ratio, one trap per aimed cell (revealed inside the actor's room), and the rule of
// kind 59.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/trap_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "data/BattleTextSource.h"
#include "data/ParamSets.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace TrapActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;

constexpr int32_t hero = 0x20000011, imp = 0x20000031;
constexpr int32_t snare = 0x01000006, pit = 0x01000007, alarm = 0x01000008, field = 0x0100000A;
constexpr int32_t plan_skill = 0x22800101; // its plan is the parameter set 0x22000101

class Traps : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        // The snare starts hidden; the alarm is the flagged kind the rule of kind 59 looks at.
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777222, "type": 3, "flags71": 1},
            {"id": 16777223, "type": 3},
            {"id": 16777224, "type": 3, "flags71": 5},
            {"id": 16777226, "type": 12},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870961, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
    }
    void TearDown() override {
        data::drop_btparam_store();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    std::vector<std::shared_ptr<unit::ltrap_t>> TrapsOnFloor() {
        std::vector<std::shared_ptr<unit::ltrap_t>> out;
        for (const auto& entry : Battle().lowers.entries)
            if (auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(entry.second))
                out.push_back(trap);
        return out;
    }
    bool Lay(unit::unit_t& user, const uint8_t* row) {
        fighter_t actor(std::static_pointer_cast<unit::unit_t>(user.shared_object()));
        auto action = make_action(&record, &actor, &identified, nullptr, row, nullptr);
        fighters_t none;
        return dynamic_cast<has_global_before_compute_t&>(*action).before_compute(none);
    }
    template <class T> size_t Count() { return battletest::SubordersOf<T>(record).size(); }

    battletest::EffectRows rows;
    act::action_t record;
    std::set<int32_t> identified;
};

// ---- rings ----

class TrapRings : public Traps {
  protected:
    void SetUp() override {
        Traps::SetUp();
        UsePictureFloor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                         "#111111111#", "#111111111#", "#111111111#", "###########"});
    }
    // Counts of rings 0 to 3 at bytes 36 to 39, chances at 52 to 64, the text at byte 34.
    const uint8_t* RingRow(std::array<int8_t, 4> counts, std::array<float, 4> chances, int16_t text = 0) {
        int32_t packed = 0;
        for (int i = 0; i < 4; ++i)
            packed |= int32_t(uint8_t(counts[size_t(i)])) << (8 * i);
        return rows.Row(59, {{32, int32_t(uint16_t(text)) << 16}, {36, packed}},
                        {{52, chances[0]}, {56, chances[1]}, {60, chances[2]}, {64, chances[3]}});
    }
};

TEST_F(TrapRings, ARingTakesTheCellsUpToItsDistanceAndItsCount) {
    SetConfig({{205, "16777222"}, {206, "1.0"}, {207, "16777223"}, {208, "3.0"}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float chance : {1.0f, nan}) {
        Battle().lowers.entries.clear();
        Battle().units.clear();
        auto enemy = AddEnemy(imp, 5, 4);
        const uint64_t stream = enemy->get_ai()->streams[0].state();
        EXPECT_TRUE(Lay(*enemy, RingRow({0, 3, 0, 0}, {0.0f, chance, 0.0f, 0.0f})));
        const auto traps = TrapsOnFloor();
        EXPECT_EQ(traps.size(), 3u) << "no cell dropped before the count";
        for (const auto& trap : traps) {
            const int32_t d = std::max(std::abs(trap->x - 5), std::abs(trap->z - 4));
            EXPECT_TRUE(d == 1 || d == 2) << "ring 1 takes the cells one and two steps away";
        }
        EXPECT_EQ(enemy->get_ai()->streams[0].state(), stream) << "a copy of the controller's stream draws";
    }
    EXPECT_GE(Count<act::discard_object_t<4>>(), 1u);
}

TEST_F(TrapRings, TheChanceThinsARingAndKindsWithoutWeightGiveTheFirst) {
    SetConfig({{205, "16777222"}, {206, "0.0"}, {207, "16777223"}, {208, "0.0"}});
    auto enemy = AddEnemy(imp, 5, 4);
    EXPECT_TRUE(Lay(*enemy, RingRow({8, 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}, 95)));
    const auto traps = TrapsOnFloor();
    EXPECT_EQ(traps.size(), 8u) << "the whole first ring";
    for (const auto& trap : traps)
        EXPECT_EQ(quillon::info::unitinf_t(trap->row).id(), snare);
    EXPECT_EQ(battletest::LogLines(record).size(), 1u) << "the text at byte 34";

    Battle().lowers.entries.clear();
    EXPECT_TRUE(Lay(*enemy, RingRow({8, 0, 0, 0}, {0.0f, 0.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(TrapsOnFloor().empty()) << "a chance of 0 keeps no cell";
}

TEST_F(TrapRings, NothingIsLaidByThePlayerOrWithoutConfiguredKinds) {
    SetConfig({{205, "16777222"}, {206, "1.0"}});
    auto player = AddPlayer(hero, 2, 2);
    EXPECT_TRUE(Lay(*player, RingRow({8, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 1.0f}, 95)));
    EXPECT_TRUE(TrapsOnFloor().empty());

    SetConfig({});
    auto enemy = AddEnemy(imp, 5, 4);
    EXPECT_TRUE(Lay(*enemy, RingRow({8, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 1.0f}, 95)));
    EXPECT_TRUE(TrapsOnFloor().empty());
    EXPECT_TRUE(record.suborders.empty()) << "no line either";
}

// ---- room shares ----

TEST_F(Traps, SharesOfTheRoomCellsRoundHalfToEven) {
    struct case_t {
        std::vector<std::string> floor;
        float hidden, revealed;
        bool floor_shown;
        size_t laid, shown;
    } cases[] = {
        {{"#######", "#11111#", "#######"}, 0.5f, 0.0f, false, 2, 0}, // 2.5 -> 2
        {{"#####", "#111#", "#####"}, 0.5f, 0.0f, false, 2, 0},       // 1.5 -> 2
        {{"#######", "#11111#", "#######"}, 0.5f, 0.2f, false, 3, 1}, // 2 and 1
        {{"#######", "#11111#", "#######"}, 0.5f, 0.2f, true, 1, 1},  // only the revealed share
    };
    std::array<uint8_t, 196> difficulty{};
    for (const case_t& c : cases) {
        battle.reset();
        quillon::stratum::release_floor();
        UsePictureFloor(c.floor);
        difficulty[192] = c.floor_shown ? 0x01 : 0x00;
        Battle().difficulty = quillon::info::difficultyinf_t(difficulty.data());
        auto enemy = AddEnemy(imp, 1, 1);
        const auto before = Battle().rng_trap;
        EXPECT_TRUE(Lay(*enemy, rows.Row(63, {{32, snare}}, {{52, c.revealed}, {56, c.hidden}})));
        auto after = before;
        after.discard(1);
        EXPECT_EQ(Battle().rng_trap.state(), after.state()) << "one step per use";
        const auto traps = TrapsOnFloor();
        EXPECT_EQ(traps.size(), c.laid);
        EXPECT_EQ(size_t(std::count_if(traps.begin(), traps.end(), [](const auto& t) { return !t->ext; })),
                  c.shown);
    }
}

TEST_F(Traps, RoomSharesSpareThePlayerAndObjectsUnlessTheRowIsAField) {
    UsePictureFloor({"#####", "#111#", "#####"});
    auto enemy = AddEnemy(imp, 1, 1);
    auto player = AddPlayer(hero, 2, 1);
    AddTrap(pit, 3, 1);
    EXPECT_TRUE(Lay(*enemy, rows.Row(63, {{32, snare}}, {{56, 1.0f}})));
    auto traps = TrapsOnFloor();
    ASSERT_EQ(traps.size(), 2u) << "the laid snare and the pit";
    EXPECT_EQ(std::count_if(traps.begin(), traps.end(), [](const auto& t) { return t->x == 1; }), 1)
        << "only the enemy's cell was free";

    Battle().lowers.entries.clear();
    EXPECT_TRUE(Lay(*enemy, rows.Row(63, {{32, field}}, {{56, 1.0f}})));
    EXPECT_EQ(Battle().lowers.entries.size(), 3u) << "a field row takes every walkable room cell";
    EXPECT_TRUE(Lay(*player, rows.Row(63, {{32, snare}}, {{56, 1.0f}})));
    EXPECT_EQ(Battle().lowers.entries.size(), 3u) << "the player lays nothing";
}

// ---- the plan ----

class TrapPlan : public Traps {
  protected:
    void SetUp() override {
        Traps::SetUp();
        // 12 room cells: with the player on one and an object on another, 10 are eligible.
        UsePictureFloor({"########", "#111111#", "#111111#", "########"});
    }
    void Plan(const std::string& json) {
        files.set(u"btParam", testsupport::tagged_from_json(json));
        data::drop_btparam_store();
    }
};

TEST_F(TrapPlan, EachUseReadsThePlansNextEntryAndKeepsToItsLast) {
    Plan(R"({"570425601": {"deliverable": [{}, {"1": 16777222}, {"1": 16777223}]}})");
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 6, 2);
    struct step_t {
        bool laid;
        int32_t kind;
    } steps[] = {{false, 0}, {true, snare}, {true, pit}, {true, pit}};
    uint32_t uses = 0;
    for (const step_t& s : steps) {
        Battle().lowers.entries.clear();
        AddLower(alarm, 2, 1);
        EXPECT_EQ(Lay(*enemy, rows.Row(66, {{0, plan_skill}})), s.laid) << "use " << uses;
        EXPECT_EQ(enemy->get_ai()->delivery_count(), ++uses) << "raised also by an empty entry";
        if (!s.laid)
            continue;
        const auto traps = TrapsOnFloor();
        EXPECT_EQ(traps.size(), 2u) << "10 x 0.25 = 2.5 -> 2";
        for (const auto& trap : traps) {
            EXPECT_EQ(quillon::info::unitinf_t(trap->row).id(), s.kind);
            EXPECT_FALSE(trap->x == 1 && trap->z == 1) << "never on the player";
            EXPECT_FALSE(trap->x == 2 && trap->z == 1) << "never on an object";
        }
    }
}

TEST_F(TrapPlan, AnEmptyPlanOrThePlayerLaysNothing) {
    Plan(R"({"570425601": {"area-ratio": 1.0}})");
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(imp, 6, 2);
    EXPECT_FALSE(Lay(*enemy, rows.Row(66, {{0, plan_skill}})));
    EXPECT_EQ(enemy->get_ai()->delivery_count(), 1u);
    EXPECT_FALSE(Lay(*player, rows.Row(66, {{0, plan_skill}})));
    EXPECT_TRUE(TrapsOnFloor().empty());
}

// ---- aimed cells ----

TEST_F(Traps, OneTrapPerAimedCellShownInsideTheActorsRoom) {
    UsePictureFloor({"#######", "#11+..#", "#11#..#", "#######"});
    auto enemy = AddEnemy(imp, 1, 1);
    record.focus_cells = {{2, 1}, {4, 1}, {1, 2}};
    EXPECT_TRUE(Lay(*enemy, rows.Row(90, {{32, snare}})));
    const auto traps = TrapsOnFloor();
    ASSERT_EQ(traps.size(), 3u);
    for (const auto& trap : traps)
        EXPECT_EQ(trap->ext, trap->x == 4) << "hidden as its row says only outside the room";
    EXPECT_EQ(Count<act::discard_object_t<4>>(), 1u);
}

// ---- the rule of kind 59 ----

TEST_F(Traps, TheTrapRuleFollowsWhetherTheFlaggedTrapsAreHidden) {
    UsePictureFloor({"#######", "#11111#", "#######"});
    auto enemy = AddEnemy(imp, 1, 1);
    const usage_rule_t rule = usage_rule_of(59);
    ASSERT_NE(rule, nullptr);
    struct case_t {
        std::vector<bool> alarms_hidden;
        int32_t value;
        int32_t answer;
    } cases[] = {
        {{}, 0, 2},           {{}, 1, 0}, {{true, true}, 1, 2}, {{true, true}, 0, 0}, {{true, false}, 1, 0},
        {{true, false}, 0, 2}};
    for (const case_t& c : cases) {
        Battle().lowers.entries.clear();
        AddTrap(snare, 5, 1)->ext = false; // not flagged: never looked at
        int32_t x = 2;
        for (bool hidden : c.alarms_hidden)
            AddTrap(alarm, x++, 1)->ext = hidden;
        EXPECT_EQ(rule(*enemy, *enemy, rows.Row(59, {{32, c.value}}), 0), c.answer)
            << c.alarms_hidden.size() << " alarms, value " << c.value;
    }
}

} // namespace

} // namespace TrapActions_test
