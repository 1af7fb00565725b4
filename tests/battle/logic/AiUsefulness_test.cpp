// Whether a non-player unit finds an effect worth using: the usage conditions of the "usage-rate" sets
// (the key, the members and their arrays, one uniform number for every chance, one step of the second
// stream per roll), the direction groups (one roll per group, the cache, empty entries, objections), the
// usefulness check of the action attempt, and the turn orders of the valets and the enemies.
#include "battle/logic/ai_action.h"
#include "battle/logic/ai_selectors.h"
#include "battle/logic/ai_target_rules.h"
#include "battle/logic/ai_usefulness.h"
#include "battle/logic/npc_order.h"
#include "battle/logic/range_table.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/GameState.h"
#include "data/ParamSets.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace AiUsefulness_test {

namespace {

using namespace quillon::battle::logic;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t skill = 0x22000040;

// A kind-65 row of a skill reading the set of `word` (0: the skill's own id).
std::array<uint8_t, 88> UsageRow(int32_t id, int32_t word) {
    std::array<uint8_t, 88> row{};
    const int32_t kind = 65;
    std::memcpy(row.data(), &id, 4);
    std::memcpy(row.data() + 28, &kind, 4);
    std::memcpy(row.data() + 32, &word, 4);
    row[85] = 0x10;
    return row;
}

class AiUsefulness : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        UseDemoRanges();
        data::status().get().hp = 30.0;
        UsePictureFloor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                         "#111111111#", "#111111111#", "###########"});
        player = AddPlayer(0x20000001, 4, 5);
        actor = AddUnit(0x20001001, 4, 1, 0x100);
        actor->life_value = actor->max_life();
    }
    void TearDown() override {
        data::drop_btparam_store();
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    void Params(const std::string& json) {
        files.set(u"btParam", testsupport::tagged_from_json(json));
        data::drop_btparam_store();
    }
    // The uniform number the next roll of the actor compares against.
    double NextU() {
        Xorshift::xorshift_t<64> copy = actor->get_ai()->streams[2];
        return Xorshift::canonical64(copy);
    }
    int32_t Test(int32_t word = 0, int32_t id = skill) {
        const std::array<uint8_t, 88> row = UsageRow(id, word);
        return test_usage_condition(*actor, nullptr, row.data(), 0);
    }

    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<battletest::BenchUnit> actor;
};

TEST_F(AiUsefulness, WithoutAUsageSetOrWithAnEmptyOneTheSkillIsUsed) {
    Params(R"({"1": {"life": 0.5}, "2": {"usage-rate": {}}, "3": {"usage-rate": 0.4}})");
    const uint64_t before = actor->get_ai()->streams[2].state();
    for (int32_t word : {1, 2, 3, 99})
        EXPECT_EQ(Test(word), 0) << word;
    EXPECT_EQ(actor->get_ai()->streams[2].state(), before) << "nothing was rolled";
}

TEST_F(AiUsefulness, TheKeyIsTheParameterWordOrTheSkillIdWithoutBit23) {
    Params(R"({"5": {"usage-rate": {"life": 0.5}}, "570425408": {"usage-rate": {"life": 0.5}}})");
    // At full life the "life" member objects: each of these keys finds its set.
    EXPECT_EQ(Test(5), 1);
    EXPECT_EQ(Test(5 | 0x800000), 1);
    EXPECT_EQ(Test(0, skill), 1);
    EXPECT_EQ(Test(0, skill | 0x800000), 1);
    EXPECT_EQ(Test(6), 0);
}

TEST_F(AiUsefulness, LifeObjectsAtOrAboveItsShareAndBelowItTheChancesDecide) {
    Params(R"({"1": {"usage-rate": {"life": 0.5, "friendly-unit": 1}}})");
    actor->life_value = 0.6 * actor->max_life();
    EXPECT_EQ(Test(1), 1);
    actor->life_value = 0.4 * actor->max_life();
    EXPECT_EQ(Test(1), 0) << "a sure friendly-unit chance";
}

TEST_F(AiUsefulness, EveryChanceComparesAgainstOneNumberAndEachRollTakesOneStep) {
    // One enemy on its side: "friendly-unit" reads index 1 of its array.
    Battle().register_object(actor);
    struct case_t {
        const char* usage;
        double shift; // added to u to make the chance
        int32_t answer;
    } cases[] = {
        {R"({"friendly-unit": [0, %]})", +0.01, 0},
        {R"({"friendly-unit": [0, %]})", -0.01, 1},
        // A trap chance that fails means use: with no traps on the floor index 0 is read.
        {R"({"trap": [%]})", -0.01, 0},
        {R"({"trap": [%]})", +0.01, 1},
        {R"({"ignited-trap": %})", +0.01, 0},
        // "distance" scales the chances: half of a chance just above u stays below it.
        {R"({"friendly-unit": %, "distance": 0.5})", +0.01, 1},
    };
    for (const case_t& c : cases) {
        const double u = NextU();
        std::string usage = c.usage;
        usage.replace(usage.find('%'), 1, std::to_string(u + c.shift));
        Params(R"({"1": {"usage-rate": )" + usage + "}}");
        Xorshift::xorshift_t<64> expected = actor->get_ai()->streams[2];
        expected.discard(1);
        EXPECT_EQ(Test(1), c.answer) << usage << " u " << u;
        EXPECT_EQ(actor->get_ai()->streams[2].state(), expected.state()) << usage;
    }
}

TEST_F(AiUsefulness, AnArrayIsReadFromItsCountOnward) {
    Battle().register_object(actor);
    auto ally = AddUnit(0x20001001, 6, 1, 0x100);
    ally->life_value = 10;
    Battle().register_object(ally);
    // Two living units on the actor's side: index 2.
    const double u = NextU();
    const std::string below = std::to_string(u / 2), above = std::to_string((1 + u) / 2);
    struct case_t {
        std::string array;
        int32_t answer;
    } cases[] = {
        {"[0, 0, " + above + "]", 0},
        {"[0, " + above + ", " + below + "]", 1}, // index 2 itself
        {"[" + above + "]", 0},                   // past the end: the last
        {"[0, 0, \"text\", " + above + "]", 0},   // the first number from the index on
        {"[0, 0, \"text\"]", 1},                  // past the end on a text: the default 0
    };
    for (const case_t& c : cases) {
        Params(R"({"1": {"usage-rate": {"friendly-unit": )" + c.array + "}}}");
        actor->get_ai()->streams[2] =
            Xorshift::xorshift_t<64>::from_state(actor->get_ai()->streams[2].state());
        const uint64_t state = actor->get_ai()->streams[2].state();
        EXPECT_EQ(Test(1), c.answer) << c.array;
        actor->get_ai()->streams[2] = Xorshift::xorshift_t<64>::from_state(state);
    }
    EXPECT_EQ(count_living_side_units(*actor, Battle()), 2u);
    EXPECT_EQ(count_living_side_units(*player, Battle()), 0u) << "the player is not registered here";
}

TEST_F(AiUsefulness, AGroupRollsOnceAndTheOthersCopyItsVerdict) {
    int32_t calls = 0;
    std::vector<int32_t> answers;
    const usefulness_test_t test = [&](unit::unit_t&, unit::unit_t*, const uint8_t*, int32_t verdict) {
        ++calls;
        return verdict == 0 ? answers[size_t(calls - 1) % answers.size()] : verdict == 1 ? 0 : 1;
    };
    auto a = AddUnit(0x20001001, 2, 2, 0x100), b = AddUnit(0x20001001, 3, 2, 0x100),
         c = AddUnit(0x20001001, 5, 2, 0x100);
    const std::array<uint8_t, 88> row = UsageRow(skill, 0);
    usefulness_cache_t cache;
    std::set<int32_t> objections;
    answers = {1};
    std::vector<direction_group_t> groups{{3, 0, {nullptr, a, b}}, {5, 0, {b, c}}, {6, 0, {nullptr}}};
    EXPECT_TRUE(evaluate_direction_groups(*actor, groups, row.data(), cache, test, &objections, false));
    EXPECT_EQ(calls, 3) << "a rolls, b copies; in the second group b is cached and c copies its verdict";
    EXPECT_EQ(objections, std::set<int32_t>({3, 5}));
    EXPECT_EQ(cache.size(), 3u) << "the empty entries are never cached";
    EXPECT_EQ(actor->dir, 4) << "the facing is put back";
    std::vector<direction_group_t> empty_only{{1, 0, {nullptr}}};
    EXPECT_FALSE(evaluate_direction_groups(*actor, empty_only, row.data(), cache, test, &objections, false));

    // A use raises the group's count; a single target is marked.
    usefulness_cache_t fresh;
    calls = 0;
    answers = {0};
    std::vector<direction_group_t> used{{2, 0, {a, b}}};
    evaluate_direction_groups(*actor, used, row.data(), fresh, test, nullptr, false);
    EXPECT_EQ(used[0].uses, 2);
    target_entry_t entry{c, false};
    EXPECT_TRUE(evaluate_single_target(*actor, entry, row.data(), fresh, test, nullptr));
    EXPECT_TRUE(entry.marked);
}

TEST_F(AiUsefulness, TheValetsOrderStackedFirstThenByPartyPosition) {
    auto v1 = AddValet(0x20000001, 2, 2);
    auto v2 = AddValet(0x20000001, 4, 5); // on the player's cell
    Battle().register_object(v1);
    Battle().register_object(v2);
    EXPECT_TRUE(is_stacked_valet(*v2));
    EXPECT_FALSE(is_stacked_valet(*v1));
    EXPECT_TRUE(valet_order_less(v2, v1));
    EXPECT_FALSE(valet_order_less(v1, v2));
    v2->area = {{6, 5}, {7, 6}};
    EXPECT_NE(valet_order_less(v1, v2), valet_order_less(v2, v1)) << "the party positions decide";
    std::weak_ptr<unit::unit_t> gone;
    EXPECT_TRUE(valet_order_less(v1, gone));
    EXPECT_FALSE(valet_order_less(gone, v1));
}

TEST_F(AiUsefulness, TheEnemiesOrderByThreatThenByDistance) {
    // Side by side in the player's room: the one that can strike the player goes first.
    auto near = AddEnemy(0x20001001, 4, 4, 2), far = AddEnemy(0x20001001, 5, 3, 2);
    EXPECT_EQ(threat_of(*near), 1);
    EXPECT_EQ(threat_of(*far), 0);
    EXPECT_TRUE(enemy_order_less(near, far));
    EXPECT_FALSE(enemy_order_less(far, near));
    // Neither can strike: the nearer to the player (squared cell distance 13 against 17) goes first.
    near->area = {{2, 2}, {3, 3}};
    far->area = {{3, 1}, {4, 2}};
    EXPECT_TRUE(enemy_order_less(near, far));
    EXPECT_FALSE(enemy_order_less(far, near));
}

TEST_F(AiUsefulness, TheTargetRulesOfForcedUsesNearestTargetsTheActorAndReach) {
    std::array<uint8_t, 88> row = UsageRow(skill, 0);
    auto enemy = AddEnemy(0x20001001, 2, 2, 2);
    auto east = AddUnit(0x20000001, 3, 2, 0x01), far = AddUnit(0x20000001, 5, 2, 0x01);
    auto record = [&](std::vector<std::shared_ptr<unit::unit_t>> units, cell_list_t cells) {
        target_area_t r;
        r.units = std::move(units);
        r.cells = std::move(cells);
        return std::vector<target_area_t>{r};
    };
    {
        // Forced east: the unit east of the actor stays; the cell (x0 + 1, y0), taken at its corner point,
        // lies toward direction 1, (x0 + 1, y0 + 1) toward 3, and only (x0 + 2, y0) toward 2.
        ai_rule_context_t c(*enemy, row.data(), player.get(), true, nullptr, nullptr);
        c.reach_by_width_cache = -1;
        auto records = record({east, nullptr}, {{3, 2}, {3, 3}, {4, 2}});
        apply_target_rules(c, 2, records);
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].units.size(), 1u);
        EXPECT_EQ(records[0].units[0], east);
        EXPECT_EQ(records[0].cells, cell_list_t({{4, 2}}));
    }
    {
        // Only the nearest units stay (with their cells) when the range reaches by width.
        ai_rule_context_t c(*enemy, row.data(), player.get(), false, nullptr, nullptr);
        c.reach_by_width_cache = 1;
        auto records = record({east, far}, {{3, 2}, {5, 2}});
        apply_target_rules(c, 2, records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].units, std::vector<std::shared_ptr<unit::unit_t>>({east}));
        EXPECT_EQ(records[0].cells, cell_list_t({{3, 2}}));
    }
    {
        // A skill that spares its user: a record of the actor alone ends empty.
        row[81] = 0x80;
        ai_rule_context_t c(*enemy, row.data(), player.get(), false, nullptr, nullptr);
        c.reach_by_width_cache = -1;
        auto records = record({enemy}, {{2, 2}});
        apply_target_rules(c, 2, records);
        ASSERT_EQ(records.size(), 1u) << "a record without units is kept";
        EXPECT_TRUE(records[0].units.empty());
        EXPECT_TRUE(records[0].cells.empty());
        row[81] = 0;
    }
    {
        // Reach pruning: a record of two units whose cells lie outside both is kept; one unit out of reach
        // (another room's margin) on its cell goes.
        ai_rule_context_t c(*enemy, row.data(), player.get(), false, nullptr, nullptr);
        c.reach_by_width_cache = -1;
        auto kept = record({east, far}, {{8, 5}});
        apply_target_rules(c, 2, kept);
        EXPECT_EQ(kept.size(), 1u);
        EXPECT_TRUE(accepts_target(c, *east));
        EXPECT_TRUE(reaches_target(c, *far)) << "the same room";
    }
}

// The immunity rule of the target rules: a kind of the actor's family that resists every condition a skill
// inflicts (at the mark level of its side) leaves the records; one that resists only some, or only at
// another level, and a kind of another family stay; an inflicted set left empty counts as resisted by every
// kind the family knows; a forced use judges nobody.
class ImmunityRule : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UsePictureFloor({"########", "#111111#", "########"});
        SetTable(u"btUnit", "unit", R"([
            {"id": 112, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 113, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 114, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 135, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]}])");
        // Kind 113 resists poison on every side of level 0 and 1 and sleep at level 0; kind 114 resists
        // poison at level 0; kind 135 (another family) resists both everywhere.
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 113, "passive_id": 1, "kind": 3, "target": 603979777, "add": 1, "multiply": 1},
            {"source_id": 113, "passive_id": 2, "kind": 3, "target": 603979778, "add": 1},
            {"source_id": 114, "passive_id": 1, "kind": 3, "target": 603979777, "add": 1, "multiply": 0.5},
            {"source_id": 135, "passive_id": 1, "kind": 3, "target": 603979777, "add": 1, "multiply": 1},
            {"source_id": 135, "passive_id": 2, "kind": 3, "target": 603979778, "add": 1, "multiply": 1}])");
        // Both inflict through judged rows (byte 85 bit 4) of AI class B, the second condition through the
        // skill's effect record (its id with bit 23); the third's row is not judged.
        SetTable(u"btSkill", "skill", R"([
            {"id": 570425424, "kind": 4, "parameters": [603979777], "flag_bytes": [0, 0, 0, 32, 16]},
            {"id": 578814032, "kind": 4, "parameters": [603979778], "flag_bytes": [0, 0, 0, 32, 16]},
            {"id": 570425425, "kind": 4, "parameters": [603979777], "flag_bytes": [0, 0, 0, 32, 16]},
            {"id": 570425426, "kind": 4, "parameters": [603979777], "flag_bytes": [0, 0, 0, 32]},
            {"id": 570425427, "kind": 4, "parameters": [603979777], "flag_bytes": [0, 0, 0, 160, 16]}])");
        actor = AddUnit(112, 1, 1, 0x100);
    }
    // The kinds left in one record of three targets east of the actor, on the given side.
    std::vector<int32_t> Left(int32_t skill_id, uint32_t side, bool forced) {
        std::vector<std::shared_ptr<unit::unit_t>> targets;
        int32_t x = 2;
        for (const int32_t kind : {113, 114, 135})
            targets.push_back(AddUnit(kind, x++, 1, side));
        ai_rule_context_t c(*actor, first_skill_row(skill_id), nullptr, forced, nullptr, nullptr);
        c.reach_by_width_cache = -1;
        target_area_t record;
        record.units = targets;
        std::vector<target_area_t> records{record};
        apply_target_rules(c, 2, records);
        std::vector<int32_t> kinds;
        for (const target_area_t& r : records)
            for (const auto& u : r.units)
                kinds.push_back(u ? u->current_row_id() : 0);
        for (const auto& u : targets)
            Battle().units.erase(u->id);
        return kinds;
    }

    std::shared_ptr<battletest::BenchUnit> actor;
};

TEST_F(ImmunityRule, AKindImmuneToEverythingTheSkillInflictsLeaves) {
    constexpr int32_t both = 0x22000050, poison = 0x22000051, unjudged = 0x22000052, normal = 0x22000053;
    struct Case {
        const char* what;
        int32_t skill;
        uint32_t side;
        bool forced;
        std::vector<int32_t> left;
    };
    for (const Case& c : {
             Case{"both conditions at level 0: only 113 resists both", both, 0x04, false, {114, 135}},
             Case{"both at level 1: 113 lacks sleep there", both, 0x100, false, {113, 114, 135}},
             Case{"poison at level 1", poison, 0x100, false, {114, 135}},
             Case{"poison at level 2: nobody of the family resists there",
                  poison,
                  0x200,
                  false,
                  {113, 114, 135}},
             Case{"an empty set: every kind the family knows", unjudged, 0x100, false, {135}},
             Case{"a forced use judges nobody", both, 0x04, true, {113, 114, 135}},
             Case{"a normal-attack class skill judges nobody", normal, 0x04, false, {113, 114, 135}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Left(c.skill, c.side, c.forced), c.left);
    }
}

} // namespace

} // namespace AiUsefulness_test
