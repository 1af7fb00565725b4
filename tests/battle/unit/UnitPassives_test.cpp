// Passives and conditions of units: the three sources, the field-condition set, derived values, the
// strongest condition entry, flagged copies, and the normal-attack profile with its cache.
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

namespace UnitPassives_test {

namespace {

using namespace quillon::battle::unit;
using battletest::BenchUnit;

constexpr int32_t rat = 0x20000011;
constexpr int32_t statue = 0x20000012;

class UnitPassives : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 1, 1, 1]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 1, 1, 1], "flags70": 2}])");
        // Sources 1xx are skills; 0x2400002F the field conditions; 0x240000xx conditions.
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 101, "passive_id": 1, "kind": 32, "target": 5, "second": 3},
            {"source_id": 101, "passive_id": 2, "kind": 32, "target": 3, "second": 0},
            {"source_id": 102, "passive_id": 3, "kind": 94, "target": 0},
            {"source_id": 103, "passive_id": 4, "kind": 94, "target": 301},
            {"source_id": 104, "passive_id": 5, "kind": 119, "add": 0.5, "multiply": 0},
            {"source_id": 104, "passive_id": 6, "kind": 119, "add": 0.25, "multiply": 2},
            {"source_id": 104, "passive_id": 7, "kind": 95, "target": 9},
            {"source_id": 104, "passive_id": 8, "kind": 95, "target": 0},
            {"source_id": 105, "passive_id": 9, "kind": 86},
            {"source_id": 201, "passive_id": 10, "kind": 27, "target": 1},
            {"source_id": 202, "passive_id": 11, "kind": 27, "target": 0},
            {"source_id": 203, "passive_id": 12, "kind": 28, "target": 1},
            {"source_id": 204, "passive_id": 13, "kind": 28, "target": -1},
            {"source_id": 603979823, "passive_id": 14, "kind": 140},
            {"source_id": 603979777, "passive_id": 15, "kind": 150},
            {"source_id": 603979777, "passive_id": 16, "kind": 151},
            {"source_id": 603979778, "passive_id": 17, "kind": 150}])");
        SetTable(u"btCondition", "condition",
                 R"([{"id": 603979777, "flags51": 32}, {"id": 603979778, "flags51": 64}])");
        SetTable(u"btMaster", "master", R"([{"unit_id": 536870929, "skill0": 0, "from0": 0, "to0": 99,
            "skill1": 302, "from1": 5, "to1": 10, "skill2": 303, "from2": 1, "to2": 5}])");
        SetTable(u"btSkill", "skill", R"([{"id": 301, "skill_word": 572522497, "area_id": 4},
            {"id": 303, "skill_word": 572522498, "area_id": 7, "flags78": 32}])");
    }
    const uint8_t* ConditionRow(int32_t id) { return quillon::info::condition_row(id)->data(); }
};

TEST_F(UnitPassives, SourcesAndTheFieldConditionSet) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    EXPECT_FALSE(unit->has_passive(32));
    unit->GrantSource(101);
    EXPECT_TRUE(unit->has_passive(32));
    unit->GiveCondition(0x24000001);
    EXPECT_TRUE(unit->has_passive(150));
    EXPECT_TRUE(unit->has_condition(0x24000001));
    EXPECT_FALSE(unit->has_condition(0x24000002));
    // Field conditions need the battle's switch; a set already shared stays until it is reset.
    EXPECT_FALSE(unit->has_passive(140));
    Battle().condition_record.flag = true;
    EXPECT_FALSE(unit->has_passive(140));
    reset_append_conditions();
    unit->invalidate_caches();
    EXPECT_TRUE(unit->has_passive(140));
    auto other = AddUnit(rat, 1, 0, 0x100);
    EXPECT_EQ(&other->append_conditions(), &unit->append_conditions());
    auto object_like = AddUnit(statue, 2, 0, 0x100); // row flag 2: never sees field passives
    EXPECT_FALSE(object_like->has_passive(140));
    EXPECT_TRUE(object_like->append_conditions().rows.empty());
    EXPECT_EQ(unit->collect_passives(140).size(), 1u);
}

TEST_F(UnitPassives, DerivedValues) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    EXPECT_EQ(unit->passive_119_scale(), (std::pair<float, float>{1.0f, 1.0f}));
    EXPECT_TRUE(unit->passive_95_modifiers().empty());
    unit->GrantSource(101);
    EXPECT_EQ(unit->passive_condition_ids(), (std::vector<int32_t>{3, 5}));
    std::vector<int32_t> raw;
    unit->passive_32_values(raw);
    std::sort(raw.begin(), raw.end());
    EXPECT_EQ(raw, (std::vector<int32_t>{3, 3, 5}));
    unit->GrantSource(104);
    EXPECT_EQ(unit->passive_119_scale(), (std::pair<float, float>{0.5f, 2.0f}));
    EXPECT_EQ(unit->passive_95_modifiers(), (std::vector<modifier_t>{{9, 0.5f, 2.0f}}));
}

TEST_F(UnitPassives, Passive27And28) {
    struct Case {
        std::vector<int32_t> sources;
        int32_t p28_27;
        int32_t p27_28;
    };
    const Case cases[] = {
        {{}, 0, 0},          {{201}, -1, 0},     {{202}, 1, 0},       {{203}, 0, 1},      {{204}, 0, -1},
        {{201, 203}, -1, 1}, {{202, 203}, 1, 0}, {{201, 204}, 0, -1}, {{202, 204}, 0, 0},
    };
    for (const Case& c : cases) {
        auto unit = AddUnit(rat, 0, 0, 0x100);
        for (int32_t s : c.sources)
            unit->GrantSource(s);
        EXPECT_EQ(unit->passive_28_27(), c.p28_27) << testing::PrintToString(c.sources);
        EXPECT_EQ(unit->passive_27_28(), c.p27_28) << testing::PrintToString(c.sources);
    }
}

TEST_F(UnitPassives, TheStrongestEntryPerKindAndConditionRow) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    const uint8_t* row = ConditionRow(0x24000001);
    for (int32_t strength : {2, 5, 1}) {
        const condition_add_t added = unit->add_condition_passives(row, strength);
        EXPECT_TRUE(added.changed);
        ASSERT_EQ(unit->condition_list.count(150), 1u) << strength;
        EXPECT_EQ(unit->condition_list.find(150)->second.value,
                  5.0 * (strength != 2) + 2.0 * (strength == 2));
    }
    EXPECT_EQ(unit->condition_list.size(), 2u); // kinds 150 and 151
    // Another condition row with the same kind keeps its own entry.
    unit->add_condition_passives(ConditionRow(0x24000002), 1);
    EXPECT_EQ(unit->condition_list.count(150), 2u);
    std::vector<int32_t> ids;
    unit->copy_conditions(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0x24000001, 0x24000001, 0x24000002})); // one id per entry
    // A row granting nothing changes nothing.
    const uint8_t* none = quillon::info::unit_row(rat)->data();
    EXPECT_FALSE(unit->add_condition_passives(none, 1).changed);
}

TEST_F(UnitPassives, FlaggedCopiesAndClearing) {
    auto source = AddUnit(rat, 0, 0, 0x100);
    auto target = AddUnit(rat, 1, 0, 0x100);
    source->GiveCondition(0x24000001, 3);
    source->GiveCondition(0x24000002, 4);
    condition_copy_t none = copy_flagged_conditions(*target, *source, false, false);
    EXPECT_FALSE(none.changed);
    EXPECT_TRUE(target->condition_list.empty());
    condition_copy_t copied = copy_flagged_conditions(*target, *source, true, false);
    EXPECT_TRUE(copied.changed);
    EXPECT_EQ(copied.copied, (std::vector<int32_t>{0x24000001}));
    EXPECT_TRUE(copied.before.empty());
    EXPECT_EQ(target->condition_list.size(), 2u);
    copied = copy_flagged_conditions(*target, *source, true, true);
    EXPECT_EQ(copied.copied, (std::vector<int32_t>{0x24000001, 0x24000002}));
    EXPECT_EQ(copied.before, (std::vector<int32_t>{0x24000001, 0x24000001}));
    const condition_clear_t cleared = target->clear_conditions();
    EXPECT_TRUE(cleared.had_any);
    EXPECT_EQ(cleared.removed, (std::vector<int32_t>{0x24000001, 0x24000001, 0x24000002}));
    EXPECT_FALSE(target->clear_conditions().had_any);
}

TEST_F(UnitPassives, NormalAttackFromPassivesOrTheMaster) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    // No passive: the master's first open slot for the highest level (1): skill 303.
    const normal_attack_t& by_master = unit->normal_attack();
    EXPECT_EQ(by_master.attack_id, 303);
    EXPECT_EQ(by_master.skill_id, 572522498);
    attack_profile_t profile;
    int32_t area = -1;
    unit->attack_profile(profile, area);
    EXPECT_EQ(area, 7);
    EXPECT_TRUE(profile.no_attack);
    EXPECT_EQ(unit->range_request().range_id, 572522498);
    unit->level_value = 6;
    unit->invalidate_caches();
    EXPECT_EQ(unit->normal_attack().attack_id, 302);
    EXPECT_EQ(unit->normal_attack().skill_id, 0x22000001); // no skill row
    unit->attack_profile(profile, area);
    EXPECT_EQ(profile.skill_id, 0x220000F1);
    EXPECT_TRUE(profile.line);
    EXPECT_EQ(area, 0);
    // A kind-94 passive of value 0 falls back to the master; a valued one wins, without invalidating.
    unit->GrantSource(102);
    EXPECT_EQ(unit->normal_attack().attack_id, 302);
    unit->skill_table.clear();
    quillon::data::add_passives_of_source(unit->skill_table, 103, 1);
    EXPECT_EQ(unit->normal_attack().attack_id, 302); // the flag did not change: the cache stands
    unit->skill_table.clear();
    EXPECT_EQ(unit->normal_attack().attack_id, 302);
    quillon::data::add_passives_of_source(unit->skill_table, 103, 1);
    EXPECT_EQ(unit->normal_attack().attack_id, 301); // the flag changed: rebuilt
    std::vector<attack_candidate_t> candidates;
    unit->add_default_attack(77, candidates);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].entry->skill_id, 77);
    EXPECT_EQ(candidates[0].entry->highest_level, 0x7FFF);
    EXPECT_EQ(candidates[0].second, 1);
}

TEST_F(UnitPassives, KeptFlagsOfTheRecords) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    unit->get_log().state_word = 4;
    EXPECT_EQ(unit->log_flag_kept(), 0); // no passive of kind 28
    unit->GrantSource(203);
    unit->get_log().state_word = 4;
    EXPECT_EQ(unit->log_flag_kept(), 4);
    unit->get_pc()->pc_flag = true;
    EXPECT_FALSE(unit->pc_flag_kept());
    unit->GrantSource(201);
    unit->get_pc()->pc_flag = true;
    EXPECT_TRUE(unit->pc_flag_kept());
}

TEST_F(UnitPassives, AUnitRebuiltFromAnotherTakesItsConditions) {
    auto old = AddUnit(rat, 0, 0, 0x100);
    old->GiveCondition(0x24000001, 4);
    auto rebuilt = AddUnit(statue, 0, 0, 0x100);
    rebuilt->GiveCondition(0x24000002);
    rebuilt->copy_conditions_from(*old);
    EXPECT_TRUE(rebuilt->has_condition(0x24000001));
    EXPECT_FALSE(rebuilt->has_condition(0x24000002));
    EXPECT_EQ(rebuilt->condition_list.size(), old->condition_list.size());
    rebuilt->copy_conditions_from(*rebuilt); // one list: nothing to copy
    EXPECT_TRUE(rebuilt->has_condition(0x24000001));
}

class ResistSets : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 112, "type": 1}, {"id": 118, "type": 1}, {"id": 135, "type": 1},
            {"id": 312, "type": 1}, {"id": 536870929, "type": 1}])");
        // Kind 3 rows feed the first group, kind 5 rows the second; a, b and c pick the set.
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 112, "passive_id": 1, "kind": 3, "add": 1},
            {"source_id": 112, "passive_id": 2, "kind": 3, "add": 0.5, "multiply": 2},
            {"source_id": 112, "passive_id": 3, "kind": 5, "third": 1},
            {"source_id": 112, "passive_id": 4, "kind": 7, "add": 5},
            {"source_id": 312, "passive_id": 5, "kind": 3, "add": 0.5}])");
    }
};

TEST_F(ResistSets, FamiliesShareOneSetPerTensDigit) {
    auto first = AddUnit(112, 0, 0, 0x100);
    auto second = AddUnit(118, 0, 0, 0x100);
    auto other = AddUnit(135, 0, 0, 0x100);
    std::shared_ptr<complete_resist_passives_t> set = first->complete_resist_passives();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->k, 1);
    EXPECT_EQ(second->complete_resist_passives(), set);
    EXPECT_EQ(other->complete_resist_passives()->k, 3);
    EXPECT_FALSE(AddUnit(rat, 0, 0, 0x100)->complete_resist_passives()) << "outside the families";

    const complete_resist_passives_t::slot_t* slot = set->get(112);
    ASSERT_TRUE(slot);
    const uint8_t* a_row = (*quillon::info::passive_table().equal_range(112).first).data();
    EXPECT_EQ(slot->first[0].size(), 1u);
    EXPECT_TRUE(slot->first[0].count(a_row));
    EXPECT_EQ(slot->first[1].size(), 1u) << "b of 2 reaches set 2; a of 0.5 reaches none";
    EXPECT_TRUE(slot->first[2].empty());
    EXPECT_EQ(slot->second[2].size(), 1u);
    EXPECT_TRUE(slot->second[0].empty());
    EXPECT_EQ(set->get(112), slot) << "made once";
    EXPECT_FALSE(set->get(135)) << "another tens digit";
    EXPECT_FALSE(set->get(312)) << "no row qualified";
    EXPECT_FALSE(set->get(212)) << "outside both families";

    // The set lives while a unit holds it; a unit whose row moves to another digit takes that one.
    std::weak_ptr<complete_resist_passives_t> weak = set;
    set.reset();
    first.reset();
    second.reset();
    Battle().units.clear();
    EXPECT_TRUE(weak.expired());
    auto again = AddUnit(112, 0, 0, 0x100);
    EXPECT_EQ(again->complete_resist_passives()->get(112)->first[0].size(), 1u);
    again->bind_data(quillon::info::unit_row(135)->data(), false);
    EXPECT_EQ(again->complete_resist_passives()->k, 3);
}

} // namespace

} // namespace UnitPassives_test
