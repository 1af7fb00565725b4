// The table registry, the post-load steps and the shared row lookups.
#include "data/MasterTables.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

namespace MasterTables_test {

using namespace quillon::info;
using datatest::MasterDataTest;

namespace {

class MasterTablesTest : public MasterDataTest {};

std::vector<float> weights(const floorinf_t& row) {
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
        out.push_back(row.weight(k));
    return out;
}

} // namespace

TEST(MasterTableRegistry, HoldsEveryTableOnceWithItsRowSizeAndOrder) {
    auto tables = master_tables();
    ASSERT_EQ(tables.size(), 34u);
    std::set<std::u16string> names;
    for (const auto& entry : tables) {
        names.insert(entry.name);
        EXPECT_EQ(&entry.table(), find_master_table(entry.name));
        EXPECT_EQ(std::u16string(entry.table().name), entry.name);
    }
    EXPECT_EQ(names.size(), 34u);
    EXPECT_EQ(find_master_table(u"btUnit"), &unit_table());
    EXPECT_EQ(find_master_table(u"btDroppedeasy"), &dropped_table<drop_easy>());
    EXPECT_EQ(find_master_table(u"btNothing"), nullptr);
    EXPECT_FALSE(invalidate_master_table(u"btNothing"));
    for (const auto& entry : tables) {
        if (entry.name == std::u16string(u"btLevel") || entry.name == std::u16string(u"btExpansion"))
            EXPECT_EQ(entry.order, table_order_t::file);
        else if (entry.name == std::u16string(u"btRaceNo"))
            EXPECT_EQ(entry.order, table_order_t::key64);
        else if (entry.name == std::u16string(u"btRoom"))
            EXPECT_EQ(entry.order, table_order_t::key32);
        else if (entry.name == std::u16string(u"btField"))
            EXPECT_EQ(entry.order, table_order_t::name);
        else
            EXPECT_EQ(entry.order, table_order_t::id);
    }
    auto size_of = [&](const char16_t* name) {
        for (const auto& entry : tables)
            if (entry.name == std::u16string(name))
                return entry.row_size;
        return size_t(0);
    };
    EXPECT_EQ(size_of(u"btDifficulty"), 196u);
    EXPECT_EQ(size_of(u"btVoice"), 80u);
    EXPECT_EQ(size_of(u"btChCode"), 124u);
}

TEST_F(MasterTablesTest, SkillRowsOfOneIdKeepFileOrderAndTheirRecordOrder) {
    set_table(u"btSkill", "skill", R"([{"id": 30, "kind": 1}, {"id": 20, "kind": 2}, {"id": 30, "kind": 3},
        {"id": 10, "kind": 4}, {"id": 30, "kind": 5}])");
    auto [first, last] = quillon::battle::logic::find_attack_records(30);
    ASSERT_EQ(last - first, 3);
    std::vector<std::pair<int, int>> found;
    for (auto it = first; it != last; ++it)
        found.emplace_back((*it).kind(), (*it).record_order());
    EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{1, 0}, {3, 2}, {5, 4}}));
    EXPECT_EQ(skill_row(20)->record_order(), 1);
    EXPECT_EQ(skill_row(10)->record_order(), 3);
    auto [none_first, none_last] = quillon::battle::logic::find_attack_records(25);
    EXPECT_EQ(none_first, none_last);
    EXPECT_EQ((*none_first).id(), 30); // the insertion point
}

TEST_F(MasterTablesTest, UnitRowsAreSortedAndKnowTheirFilePosition) {
    set_table(u"btUnit", "unit", R"([{"id": 5, "record_order": 99}, {"id": -1}, {"id": 3}])");
    std::vector<std::pair<int, int>> rows;
    for (unitinf_t row : unit_table())
        rows.emplace_back(row.id(), row.record_order());
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{-1, 1}, {3, 2}, {5, 0}}));
    EXPECT_FALSE(unit_row(4));
}

TEST_F(MasterTablesTest, FloorWeightsAreCappedFromConfiguration) {
    const std::string rows = R"([
        {"id": 1, "flags": 1, "weights": [0.5, 0, 0.2, 0.3]},
        {"id": 2, "flags": 1, "weights": [0, 0, 0.2, 0]},
        {"id": 3, "flags": 0, "weights": [0.5, 0, 0.2, 0.3]},
        {"id": 4, "flags": 2, "weights": [0.5, 0, 0.2, 0.3]},
        {"id": 5, "flags": 3, "weights": [0.5, 0, 0.04, 0.3]}])";
    struct case_t {
        std::vector<std::pair<size_t, std::string>> config;
        size_t entries;
        std::vector<float> row1, row4;
    } cases[] = {
        // a store of 100 entries has no entry 100: its cap is 1.0
        {{{98, "3"}, {99, "0.1"}}, 100, {0.55f, 0, 0.1f, 0.35f}, {0.5f, 0, 0.2f, 0.3f}},
        {{{98, "3"}, {99, "0.1"}, {100, "0.05"}}, 240, {0.55f, 0, 0.1f, 0.35f}, {0.575f, 0, 0.05f, 0.375f}},
        {{{98, "0"}, {99, "0.1"}}, 240, {0.5f, 0, 0.2f, 0.3f}, {0.5f, 0, 0.2f, 0.3f}},
        {{{98, "17"}, {99, "0.1"}}, 240, {0.5f, 0, 0.2f, 0.3f}, {0.5f, 0, 0.2f, 0.3f}},
    };
    testsupport::LogCapture log;
    for (const auto& c : cases) {
        datatest::unload_all();
        set_config(c.config, c.entries);
        set_table(u"btFloorVelmorra", "floor", rows);
        auto r1 = floor_row(1), r2 = floor_row(2), r3 = floor_row(3), r4 = floor_row(4), r5 = floor_row(5);
        ASSERT_TRUE(r1 && r2 && r3 && r4 && r5);
        std::vector<float> w1 = weights(*r1), w4 = weights(*r4);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(w1[k], c.row1[k]) << k;
            EXPECT_FLOAT_EQ(w4[k], c.row4[k]) << k;
        }
        EXPECT_EQ(weights(*r2), (std::vector<float>{0, 0, 0.2f, 0}));        // a lone positive weight
        EXPECT_EQ(weights(*r3), (std::vector<float>{0.5f, 0, 0.2f, 0.3f}));  // not flagged
        EXPECT_EQ(weights(*r5), (std::vector<float>{0.5f, 0, 0.04f, 0.3f})); // under the cap
    }
}

TEST_F(MasterTablesTest, FloorWeightsStayWithoutAConfigurationStore) {
    set_table(u"btFloorVelmorra", "floor", R"([{"id": 1, "flags": 1, "weights": [0.5, 0, 0.2, 0.3]}])");
    testsupport::LogCapture log;
    EXPECT_EQ(weights(*floor_row(1)), (std::vector<float>{0.5f, 0, 0.2f, 0.3f}));
}

TEST_F(MasterTablesTest, DifficultyRowPicksTheNearestRowAndNeverNone) {
    set_table(u"btDifficulty", "difficulty", R"([{"id": 5}, {"id": -2}, {"id": 2}, {"id": 0}])");
    struct case_t {
        int difficulty, row;
    } cases[] = {{-9, -2}, {-2, -2}, {-1, 0}, {0, 0}, {1, 0}, {2, 2}, {3, 2}, {5, 5}, {9, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(difficulty_row(c.difficulty).id(), c.row) << c.difficulty;

    datatest::unload_all();
    set_table(u"btDifficulty", "difficulty", R"([{"id": 3, "flags": 7}, {"id": 5}])");
    EXPECT_EQ(difficulty_row(0).data(), default_difficulty_row().data()); // no row 0
    EXPECT_EQ(difficulty_row(-1).id(), 3);
    EXPECT_EQ(difficulty_row(-9).id(), 3);
    EXPECT_EQ(difficulty_row(1).id(), 5); // every id greater: the last row
    EXPECT_EQ(difficulty_row(4).id(), 3);

    datatest::unload_all();
    files.remove(u"btDifficulty");
    testsupport::LogCapture log;
    for (int d : {-3, 0, 4})
        EXPECT_EQ(difficulty_row(d).data(), default_difficulty_row().data()) << d;
}

TEST(MasterTableLookups, DefaultDifficultyRowHoldsZerosAndFiveOnes) {
    std::vector<uint8_t> expected(difficultyinf_t::size, 0);
    for (size_t at : {12, 16, 20, 24, 188})
        put_le_f32(expected.data() + at, 1.0f);
    difficultyinf_t row = default_difficulty_row();
    EXPECT_EQ(std::vector<uint8_t>(row.data(), row.data() + difficultyinf_t::size), expected);
}

TEST_F(MasterTablesTest, FloorRowOfFindsStagesByScanAndFloorsById) {
    set_table(u"btFloorVelmorra", "floor", R"([{"id": 12, "stage_id": 620756994, "floor_number": 2},
        {"id": 11, "stage_id": 620756994, "floor_number": 1}, {"id": 20, "stage_id": 620756995}])");
    auto stage = floor_row_of(0x25000002);
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->id(), 11); // first in sorted order
    EXPECT_EQ(floor_row_of(0x25000003)->id(), 20);
    EXPECT_FALSE(floor_row_of(0x25000001));
    EXPECT_EQ(floor_row_of(12)->floor_number(), 2);
    EXPECT_FALSE(floor_row_of(13));
}

TEST_F(MasterTablesTest, FileOrderTablesAreNeverReordered) {
    set_table(u"btLevel", "level", R"([{"experience": 0}, {"experience": 50}, {"experience": 10}])");
    set_table(u"btExpansion", "expansion", R"([{"price": 300}, {"price": 100}, {"price": 200}])");
    std::vector<int> experience, prices;
    for (levelinf_t row : level_table())
        experience.push_back(row.experience());
    for (expansioninf_t row : expansion_table())
        prices.push_back(row.price());
    EXPECT_EQ(experience, (std::vector<int>{0, 50, 10}));
    EXPECT_EQ(prices, (std::vector<int>{300, 100, 200}));
}

TEST_F(MasterTablesTest, RoomRowsSortByTheirUnsignedKeyKeepingFileOrderOfEqualKeys) {
    set_table(u"btRoom", "room", R"([{"key": 4294967295, "block_columns": 1}, {"key": 3, "block_columns": 2},
        {"key": 2147483648, "block_columns": 3}, {"key": 3, "block_columns": 4}, {"key": 1, "block_columns": 5}])");
    std::vector<std::pair<uint32_t, int32_t>> rows;
    for (quillon::stratum::roominf_t row : room_table())
        rows.emplace_back(row.key(), row.block_columns());
    EXPECT_EQ(rows, (std::vector<std::pair<uint32_t, int32_t>>{
                        {1, 5}, {3, 2}, {3, 4}, {2147483648u, 3}, {4294967295u, 1}}));
    auto [first, last] = room_table().equal_range(3u);
    EXPECT_EQ(last - first, 2);
    EXPECT_EQ(room_table().find(2147483648u)->block_columns(), 3);
    EXPECT_FALSE(room_table().find(2u));
}

TEST_F(MasterTablesTest, FieldRowsAreUpperCasedAndSortedByName) {
    set_table(u"btField", "field", R"([{"id": 1, "name": "cave"}, {"id": 2, "name": "Wood_B"},
        {"id": 771751935, "name": "zzz"}, {"id": 4, "name": ""}, {"id": 5, "name": "CAVE"},
        {"id": 6, "name": "abcdefghijklmnop"}])");
    std::vector<std::pair<std::string, int32_t>> rows;
    for (quillon::stratum::fieldinf_t row : field_table())
        rows.emplace_back(std::string(row.name()), row.id());
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"", 4}, {":", 771751935}, {"ABCDEFGHIJKLMNOP", 6}, {"CAVE", 1}, {"CAVE", 5}, {"WOOD_B", 2}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(field_table().find(std::string_view("WOOD_B"))->id(), 2);
    EXPECT_EQ(field_table().find(std::string_view("CAVE"))->id(), 1);
    EXPECT_FALSE(field_table().find(std::string_view("cave")));
}

TEST_F(MasterTablesTest, RaceNumbersByUnitAndKindWord) {
    set_table(u"btRaceNo", "raceno", R"([{"kind": 131104, "unit_id": 7, "value": 70},
        {"kind": 131105, "unit_id": 8, "value": 81}, {"kind": 131103, "unit_id": 8, "value": 80},
        {"kind": 131104, "unit_id": 4000000000, "value": 90}, {"kind": 131104, "unit_id": 6, "value": 60}])");
    EXPECT_EQ(raceno_lookup(7), 70);
    EXPECT_EQ(raceno_lookup(6), 60);
    EXPECT_EQ(raceno_lookup(4000000000u), 90);
    EXPECT_EQ(raceno_lookup(8), 0); // rows only with other kind words
    EXPECT_EQ(raceno_lookup(9), 0);
    files.remove(u"btRaceNo");
    raceno_table().invalidate();
    testsupport::LogCapture log;
    EXPECT_EQ(raceno_lookup(7), 0);
}

TEST_F(MasterTablesTest, ExactLookupsAndReloadAfterInvalidation) {
    set_table(u"btCondition", "condition", R"([{"id": 4, "flags51": 1}, {"id": 2}])");
    set_table(u"btCapture", "capture", R"([{"id": 9, "yields": 10}])");
    set_table(u"btMaster", "master", R"([{"unit_id": 3, "skill0": 33}])");
    EXPECT_TRUE(condition_row(4)->harmful());
    EXPECT_FALSE(condition_row(3));
    EXPECT_EQ(capture_row(9)->yields(), 10);
    EXPECT_EQ(master_row(3)->slot(0).skill_id(), 33);
    EXPECT_EQ(files.reads(u"btCondition"), 1);
    EXPECT_TRUE(condition_row(2));
    EXPECT_EQ(files.reads(u"btCondition"), 1);

    set_table(u"btCondition", "condition", R"([{"id": 5}])");
    EXPECT_TRUE(invalidate_master_table(u"btCondition"));
    EXPECT_EQ(files.reads(u"btCondition"), 1); // nothing read until the next use
    EXPECT_FALSE(condition_row(4));
    EXPECT_TRUE(condition_row(5));
    EXPECT_EQ(files.reads(u"btCondition"), 2);
}

TEST_F(MasterTablesTest, HarmfulSkillsByKind) {
    set_table(u"btCondition", "condition", R"([{"id": 40, "flags51": 1}, {"id": 41, "flags51": 254}])");
    set_table(u"btSkill", "skill", R"([
        {"id": 1, "kind": 2}, {"id": 2, "kind": 9}, {"id": 3, "kind": 11}, {"id": 4, "kind": 18},
        {"id": 5, "kind": 34}, {"id": 6, "kind": 4, "parameters": [40]}, {"id": 7, "kind": 4, "parameters": [41]},
        {"id": 8, "kind": 4, "parameters": [42]}, {"id": 9, "kind": 8, "parameters": [1, 2, -3]},
        {"id": 10, "kind": 8, "parameters": [1, 2, 3]}, {"id": 11, "kind": 1, "parameters": [-1, -1, -1]}])");
    std::vector<int> harmful;
    for (skillinf_t row : skill_table())
        if (row.is_harmful())
            harmful.push_back(row.id());
    EXPECT_EQ(harmful, (std::vector<int>{1, 2, 3, 4, 5, 6, 9}));
}

} // namespace MasterTables_test
