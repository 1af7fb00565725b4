// Every row kind reads its fields at their offsets: a row made with the demo's layout, holding a distinct
// value in every field, reads back field by field.
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "tests/data/TableFixtures.h"

#include <gtest/gtest.h>

namespace MasterRows_test {

using namespace quillon::info;
using datatest::MasterDataTest;

namespace {

template <class Row>
Row only_row(std::vector<uint8_t>& keep, const std::string& kind, const std::string& row_json) {
    std::string file = datatest::table(kind, "[" + row_json + "]");
    keep.assign(file.begin() + 16, file.end());
    EXPECT_EQ(keep.size(), Row::size);
    return Row(keep.data());
}

} // namespace

TEST(MasterRows, UnitRowReadsItemAndUnitFields) {
    std::vector<uint8_t> bytes;
    auto row =
        only_row<unitinf_t>(bytes, "unit", R"({"id": 101, "word4": 2, "group": 3, "type": 7, "placement": 5,
        "equip_class": 6, "stack_limit": 7, "initial_count": 8, "use_kind": 9, "use_parameter": 10,
        "grow_id": 11, "stats": [1.5, 2.5, 3.5, 4.5], "bonus4": 5.5, "record_order": 12, "item_flags": 13,
        "item_flags2": 14, "flags70": 15, "flags71": 16, "flags72": 17, "unit_flags": 18, "flags74": 19})");
    EXPECT_EQ(row.id(), 101);
    EXPECT_EQ(row.group(), 3);
    EXPECT_EQ(row.type(), 7);
    EXPECT_EQ(row.placement_word(), 5);
    EXPECT_EQ(row.equip_class_bits(), 6u);
    EXPECT_EQ(row.stack_limit(), 7);
    EXPECT_EQ(row.weapon_class(), 7);
    EXPECT_EQ(row.initial_count(), 8);
    EXPECT_EQ(row.use_kind(), 9);
    EXPECT_EQ(row.use_parameter(), 10);
    EXPECT_EQ(row.grow_id(), 11);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(row.base_stat(k), 1.5f + float(k));
    EXPECT_EQ(row.main_value(), 1.5f);
    EXPECT_EQ(row.bonus_value(0), 2.5f);
    EXPECT_EQ(row.bonus_value(3), 5.5f);
    EXPECT_EQ(row.record_order(), 12);
    EXPECT_EQ(row.item_flags(), 13);
    EXPECT_EQ(row.item_flags2(), 14);
    EXPECT_EQ(row.flags70(), 15);
    EXPECT_EQ(row.flags71(), 16);
    EXPECT_EQ(row.flags72(), 17);
    EXPECT_EQ(row.unit_flags(), 18);
    EXPECT_EQ(row.flags74(), 19);
}

TEST(MasterRows, UnitRowBaseLevelIsSignedAndOverlapsTheUseKind) {
    std::vector<uint8_t> bytes;
    auto valet = only_row<unitinf_t>(bytes, "unit", R"({"id": 1, "type": 1, "base_level": -3})");
    EXPECT_EQ(valet.base_level(), -3);
    std::vector<uint8_t> item_bytes;
    auto item = only_row<unitinf_t>(item_bytes, "unit", R"({"id": 2, "type": 6, "use_kind": 1027})");
    EXPECT_EQ(item.use_kind(), 1027);
    EXPECT_EQ(item.base_level(), 4); // byte 33 of the use kind
}

TEST(MasterRows, UnitFlagBitsAndTypePredicates) {
    struct case_t {
        const char* row;
        bool identified, cursed, two_slots, guaranteed, unidentified, suppress, transient, storable;
    } cases[] = {
        {R"({"item_flags": 1})", true, false, false, false, false, false, false, false},
        {R"({"item_flags": 12})", false, true, true, false, false, false, false, false},
        {R"({"item_flags2": 2, "flags71": 128})", false, false, false, true, true, false, false, false},
        {R"({"flags72": 4, "unit_flags": 4, "flags74": 4})", false, false, false, false, false, true, true,
         true},
        {R"({"item_flags": 250, "flags74": 251})", false, false, true, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        auto row = only_row<unitinf_t>(bytes, "unit", c.row);
        SCOPED_TRACE(c.row);
        EXPECT_EQ(row.identified_by_default(), c.identified);
        EXPECT_EQ(row.cursed(), c.cursed);
        EXPECT_EQ(row.two_append_slots(), c.two_slots);
        EXPECT_EQ(row.guaranteed_append(), c.guaranteed);
        EXPECT_EQ(row.counts_unidentified(), c.unidentified);
        EXPECT_EQ(row.suppresses_extra_passive(), c.suppress);
        EXPECT_EQ(row.transient(), c.transient);
        EXPECT_EQ(row.storable(), c.storable);
    }
    struct type_case_t {
        int type, class_bits;
        bool t6_10_11, t6_or_unmarked_7;
    } types[] = {{6, 0, true, true},   {7, 0, false, true},  {7, 0x10, false, false}, {8, 0, false, false},
                 {9, 0, false, false}, {10, 0, true, false}, {11, 0, true, false},    {1, 0, false, false}};
    for (const auto& t : types) {
        std::vector<uint8_t> bytes;
        auto row = only_row<unitinf_t>(bytes, "unit",
                                       "{\"type\": " + std::to_string(t.type) +
                                           ", \"weapon_class\": " + std::to_string(t.class_bits) + "}");
        EXPECT_EQ(row.is_type_6_10_11(), t.t6_10_11) << t.type;
        EXPECT_EQ(row.is_type_6_or_unmarked_7(), t.t6_or_unmarked_7) << t.type << " " << t.class_bits;
    }
}

TEST(MasterRows, SkillPassiveConditionRows) {
    std::vector<uint8_t> b1, b2, b3;
    auto skill = only_row<skillinf_t>(b1, "skill", R"({"id": 77, "cost_bytes": [-5, 6], "cost": -300,
        "record_order": 9, "kind": 4, "parameters": [11, -12, 13], "flags78": 1, "byte79": 2, "skill_flags": 32,
        "flag_bytes": [81, 82, 83, 84, 85, 86, 87]})");
    EXPECT_EQ(skill.id(), 77);
    EXPECT_EQ(skill.cost_byte(0), -5);
    EXPECT_EQ(skill.cost_byte(1), 6);
    EXPECT_EQ(skill.cost(), -300);
    EXPECT_EQ(skill.record_order(), 9);
    EXPECT_EQ(skill.kind(), 4);
    EXPECT_EQ(skill.parameter(0), 11);
    EXPECT_EQ(skill.parameter(1), -12);
    EXPECT_EQ(skill.parameter(2), 13);
    EXPECT_EQ(skill.flags78(), 1);
    EXPECT_EQ(skill.skill_flags(), 32);
    EXPECT_TRUE(skill.listed_last());
    for (size_t at = 81; at <= 87; ++at)
        EXPECT_EQ(skill.flag_byte(at), at);

    auto passive = only_row<passiveinf_t>(b2, "passive", R"({"source_id": 1, "passive_id": 2, "condition": 3,
        "kind": 4, "target": 5, "add": 0.5, "multiply": 1.25, "flags": 6})");
    EXPECT_EQ(passive.source_id(), 1);
    EXPECT_EQ(passive.passive_id(), 2);
    EXPECT_EQ(passive.condition_word(), 3);
    EXPECT_EQ(passive.kind(), 4);
    EXPECT_EQ(passive.target(), 5);
    EXPECT_EQ(passive.add_value(), 0.5f);
    EXPECT_EQ(passive.multiply_value(), 1.25f);
    EXPECT_EQ(passive.flag_word(), 6u);
    EXPECT_TRUE(passive.shared_with_party());
    EXPECT_TRUE(passive.condition_negated());

    auto condition = only_row<conditioninf_t>(b3, "condition", R"({"id": 9, "compared": 10, "flags": 3,
        "flags50": 100, "flags51": 1, "flags52": 4, "byte53": 5})");
    EXPECT_EQ(condition.id(), 9);
    EXPECT_EQ(condition.compared_word(), 10);
    EXPECT_EQ(condition.flag_word(), 3u);
    EXPECT_EQ(condition.flags50(), 100);
    EXPECT_TRUE(condition.kept_when_protected()); // 100 = 0x64: bits 2, 5, 6
    EXPECT_TRUE(condition.never_wears_off());
    EXPECT_TRUE(condition.movable());
    EXPECT_TRUE(condition.harmful());
    EXPECT_TRUE(condition.reported_on_wear_off());
}

TEST(MasterRows, GrowLevelMasterDifficultyRows) {
    std::vector<uint8_t> b1, b2, b3, b4;
    auto grow = only_row<growinf_t>(b1, "grow", R"({"id": 5, "rates": [0.1, 0.2, 0.3, 0.4],
        "increments": [1.1, 1.2, 1.3, 1.4]})");
    EXPECT_EQ(grow.id(), 5);
    EXPECT_EQ(grow.rate(2), 0.3);
    EXPECT_EQ(grow.increment(3), 1.4);

    auto level = only_row<levelinf_t>(b2, "level", R"({"difference": 0.75, "experience": 2147483647})");
    EXPECT_EQ(level.difference_value(), 0.75);
    EXPECT_EQ(level.experience(), 2147483647);

    auto master = only_row<masterinf_t>(b3, "master", R"({"unit_id": 8, "skill0": 100, "from0": 1, "to0": 2,
        "skill9": 109, "from9": 32767, "to9": 20})");
    EXPECT_EQ(master.unit_id(), 8);
    EXPECT_EQ(master.slot(0).skill_id(), 100);
    EXPECT_EQ(master.slot(0).from_level(), 1);
    EXPECT_EQ(master.slot(0).to_level(), 2);
    EXPECT_EQ(master.slot(5).skill_id(), 0);
    EXPECT_EQ(master.slot(9).skill_id(), 109);
    EXPECT_EQ(master.slot(9).from_level(), 32767);
    EXPECT_EQ(master.slot(9).to_level(), 20);

    auto difficulty = only_row<difficultyinf_t>(b4, "difficulty", R"({"id": -2, "factors": [1, 2, 3, 4],
        "steps0": [10, 1, 20, 2], "steps1": [30, 3], "packed_short5": 65535, "packed_word5": 4000000000,
        "last_factor": 0.5, "flags": 66})");
    EXPECT_EQ(difficulty.id(), -2);
    EXPECT_EQ(difficulty.factor(3), 4.0f);
    EXPECT_EQ(step_value_for(15, difficulty.step_table(0), -1), 2);
    EXPECT_EQ(step_value_for(15, difficulty.step_table(1), -1), 3);
    EXPECT_EQ(difficulty.packed_short(5), 65535);
    EXPECT_EQ(difficulty.packed_word(5), 4000000000u);
    EXPECT_EQ(difficulty.last_factor(), 0.5f);
    EXPECT_EQ(difficulty.flags(), 66);
}

TEST(MasterRows, SmallerRowKinds) {
    std::vector<uint8_t> b1, b2, b3, b4, b5, b6, b7;
    auto capture = only_row<captureinf_t>(b1, "capture", R"({"id": 3, "yields": 4, "rate": 0.25})");
    EXPECT_EQ(capture.id(), 3);
    EXPECT_EQ(capture.yields(), 4);
    EXPECT_EQ(capture.rate(), 0.25f);

    auto deviltry = only_row<deviltryinf_t>(b2, "deviltry", R"({"skill_id": 7, "threshold": 65000,
        "battle_value": 9, "second_threshold": 10, "marker": 11, "slot_skill": 12, "slot_from": 13,
        "slot_to": 14, "slot_rate": 1.5})");
    EXPECT_EQ(deviltry.skill_id(), 7);
    EXPECT_EQ(deviltry.threshold(), 65000);
    EXPECT_EQ(deviltry.battle_value(), 9);
    EXPECT_EQ(deviltry.second_threshold(), 10);
    EXPECT_EQ(deviltry.completion_marker(), 11);
    EXPECT_EQ(deviltry.slot().skill_id(), 12);
    EXPECT_EQ(deviltry.slot().from_level(), 13);
    EXPECT_EQ(deviltry.slot().to_level(), 14);
    EXPECT_EQ(deviltry.slot().rate(), 1.5f);

    auto shop = only_row<shopinf_t>(b3, "shop", R"({"id": 1, "items": [2, 3, 4, 5]})");
    EXPECT_EQ(shop.item(0), 2);
    EXPECT_EQ(shop.item(3), 5);
    auto remover = only_row<removerinf_t>(b4, "remover", R"({"id": 6, "value": -7})");
    EXPECT_EQ(remover.value(), -7);
    auto raceno =
        only_row<racenoinf_t>(b5, "raceno", R"({"kind": 131104, "unit_id": 4000000000, "value": 9})");
    EXPECT_EQ(raceno.kind_word(), 0x20020u);
    EXPECT_EQ(raceno.unit_id(), 4000000000u);
    EXPECT_EQ(raceno.key(), racenoinf_t::make_key(4000000000u, 0x20020));
    EXPECT_EQ(raceno.value(), 9);
    auto expansion = only_row<expansioninf_t>(b6, "expansion", R"({"price": 500})");
    EXPECT_EQ(expansion.price(), 500);

    auto floor = only_row<floorinf_t>(b7, "floor", R"({"id": 1, "floor_level": 2, "stage_id": 620756993,
        "floor_number": 65000, "floor_kind": 3, "weapon_levels": [-1, 5], "armour_levels": [6, 7],
        "weights": [0.5, 0, 0.25], "flags": 5})");
    EXPECT_EQ(floor.floor_level(), 2);
    EXPECT_EQ(floor.stage_id(), 0x25000001);
    EXPECT_EQ(floor.floor_number(), 65000);
    EXPECT_EQ(floor.floor_kind(), 3);
    EXPECT_EQ(floor.weapon_level_low(), -1);
    EXPECT_EQ(floor.weapon_level_high(), 5);
    EXPECT_EQ(floor.armour_level_low(), 6);
    EXPECT_EQ(floor.armour_level_high(), 7);
    EXPECT_EQ(floor.weight(0), 0.5f);
    EXPECT_EQ(floor.weight(2), 0.25f);
    EXPECT_EQ(floor.weight(15), 0.0f);
    EXPECT_EQ(floor.flags(), 5);
}

TEST(MasterRows, DropRowFieldsAndPresence) {
    std::vector<uint8_t> bytes;
    auto row = only_row<droppedinf_t>(bytes, "dropped", R"({"id": 16777217, "first_floor": 3, "last_floor": 9,
        "floor_step": 3, "segments": [1, 10, 50, 140, 11, 20, 140, 140], "style_bits": 145})");
    EXPECT_EQ(row.id(), 0x01000001);
    EXPECT_EQ(row.first_floor(), 3);
    EXPECT_EQ(row.last_floor(), 9);
    EXPECT_EQ(row.floor_step(), 3);
    EXPECT_EQ(row.segment_from(1), 11);
    EXPECT_EQ(row.segment_to(1), 20);
    EXPECT_EQ(row.segment_start(0), 50);
    EXPECT_EQ(row.segment_end(0), 140);
    EXPECT_EQ(row.style_bits(), 145);
    std::vector<int> present;
    for (int floor = 0; floor <= 12; ++floor)
        if (row.present_on(floor))
            present.push_back(floor);
    EXPECT_EQ(present, (std::vector<int>{3, 6, 9}));
}

TEST(MasterRows, ItemCategoryByTypeClassAndGroup) {
    struct case_t {
        int type, class_bits, group, category;
    } cases[] = {
        {6, 0, 0, 6},           {7, 0x01, 0, 1},          {7, 0x06, 0, 2},
        {7, 0x10, 0, 5},        {7, 0x20, 0x21000023, 4}, {8, 0, 0x21000020, 7},
        {9, 0, 0, 8},           {10, 0, 0x21000024, 5},   {11, 0, 0x21000030, 7},
        {1, 0, 0x21000040, 8},  {1, 0, 0x21000080, 8},    {1, 0, 0x21000081, 8},
        {1, 0, 0x21000050, 6},  {1, 0, 0x21000060, 9},    {1, 0, 0x21000063, 12},
        {1, 0, 0x21000064, 13}, {12, 0, 0, 13},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        auto row = only_row<unitinf_t>(bytes, "unit",
                                       "{\"type\": " + std::to_string(c.type) +
                                           ", \"weapon_class\": " + std::to_string(c.class_bits) +
                                           ", \"group\": " + std::to_string(c.group) + "}");
        EXPECT_EQ(row.category(), c.category) << c.type << " " << c.class_bits << " " << std::hex << c.group;
    }
}

} // namespace MasterRows_test
