// Level curve and level changes, master skills, deviltry sets, target masks and the threshold table.
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace MasterQueries_test {

using namespace quillon::info;
using datatest::MasterDataTest;
using quillon::data::level_t;

namespace {

class MasterQueriesTest : public MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btLevel", "level", R"([{"experience": 0}, {"experience": 0}, {"experience": 10},
            {"experience": 30}, {"experience": 60}])");
    }
};

std::vector<int32_t> skill_ids(const std::vector<skill_ref_t>& refs) {
    std::vector<int32_t> out;
    for (const auto& r : refs)
        out.push_back(r.view().skill_id());
    return out;
}

} // namespace

TEST_F(MasterQueriesTest, ExperienceCurve) {
    struct case_t {
        int level, experience;
    } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 10}, {3, 30}, {4, 60}, {5, INT_MAX}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(exp_for_level(c.level), c.experience) << c.level;
}

TEST_F(MasterQueriesTest, NormalizeClampsIntoTheLevelsRange) {
    struct case_t {
        level_t before;
        int mode;
        level_t after;
    } cases[] = {
        {{3, 3, 100}, 0, {3, 3, 59}},
        {{4, 4, 0}, 0, {4, 4, 60}},
        {{4, 2, 61}, 0, {4, 4, 61}},
        {{3, 3, 45}, 1, {3, 3, 30}},
        {{4, 4, INT_MAX}, 0, {4, 4, INT_MAX - 1}},
        {{0, 0, -7}, 0, {0, 0, 0}},
        {{2, 9, 5}, 0, {2, 9, 10}},
    };
    for (const auto& c : cases) {
        level_t record = c.before;
        record.normalize(c.mode);
        EXPECT_EQ(record, c.after) << c.before.level << " " << c.before.best << " " << c.before.experience;
    }
}

TEST_F(MasterQueriesTest, SetLevelResults) {
    struct case_t {
        level_t before;
        int new_level, maximum, mode;
        level_t after;
        level_result_t result;
    } cases[] = {
        {{5, 5, 70}, 0, 99, 0, {1, 5, 0}, {-1, 5, 5}},
        {{3, 7, 30}, 9, 8, 0, {8, 8, INT_MAX}, {2, 7, 8}}, // past the curve's end: the unreachable total
        {{3, 3, 45}, 3, 99, 0, {3, 3, 45}, {0, 0, 0}},     // same level, mode 0: untouched
        {{3, 3, 45}, 3, 99, 1, {3, 3, 30}, {0, 0, 0}},     // same level, mode 1: normalised from 0
        {{2, 4, 12}, 3, 99, 0, {3, 4, 30}, {1, 4, 4}},
        {{4, 4, 60}, 2, 99, 0, {2, 4, 29}, {-1, 4, 4}},
        {{4, 4, 60}, 2, 99, 1, {2, 4, 10}, {-1, 4, 4}},
        {{1, 1, 0}, 40000, 32767, 0, {32767, 32767, INT_MAX}, {2, 1, 32767}},
    };
    for (const auto& c : cases) {
        level_t record = c.before;
        level_result_t result = record.set_level(c.new_level, c.maximum, c.mode);
        EXPECT_EQ(record, c.after) << c.new_level;
        EXPECT_EQ(result, c.result) << c.new_level;
    }
    EXPECT_EQ(level_t(), level_t(1, 1, 0));
    EXPECT_EQ(level_t(0), level_t(1, 1, 0));
    EXPECT_EQ(level_t(1), level_t(1, 1, 0));
    EXPECT_EQ(level_t(3), level_t(3, 3, 30));
    EXPECT_EQ(level_t(40000).level, 32767);
    EXPECT_EQ(level_t(40000).best, 32767);
}

TEST_F(MasterQueriesTest, LevelLimitsFromConfiguration) {
    {
        testsupport::LogCapture log; // no store: every entry missing
        EXPECT_EQ(quillon::data::level_limit(0), 100);
        EXPECT_EQ(quillon::data::level_limit(1), 100);
        EXPECT_EQ(quillon::data::level_limit(2), 32767);
    }
    quillon::btConfig::reset();
    set_config({{6, "60"}, {8, "80"}});
    EXPECT_EQ(quillon::data::level_limit(0), 60);
    EXPECT_EQ(quillon::data::level_limit(1), 80);
    EXPECT_EQ(quillon::data::level_limit(-4), 80);
    EXPECT_EQ(quillon::data::level_limit(2), 32767);
}

TEST_F(MasterQueriesTest, SkillsForLevelByWindowAndRank) {
    set_table(u"btMaster", "master", R"([{"unit_id": 5,
        "skill0": 100, "from0": 1, "to0": 5, "skill1": 0, "from1": 1, "to1": 99,
        "skill2": 102, "from2": 5, "to2": 10, "skill3": 103, "from3": 32767, "to3": 20}])");
    struct case_t {
        int level, rank;
        std::vector<int32_t> skills;
    } cases[] = {
        {1, 0, {100}},
        {4, 0, {100}},
        {5, 0, {102}},
        {10, 0, {}},
        {3, 19, {100}},
        {3, 20, {100, 103}},
        {3, 32767, {100, 102, 103}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skill_ids(skills_for_level(5, c.level, c.rank)), c.skills) << c.level << " " << c.rank;
    EXPECT_TRUE(skills_for_level(0, 3, 32767).empty());
    EXPECT_TRUE(skills_for_level(6, 3, 32767).empty());
    auto refs = skills_for_level(5, 1, 0);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].value, 0);
    EXPECT_TRUE(refs[0].active);
    EXPECT_EQ(refs[0].slot, master_row(5)->slot(0).data()); // points into the loaded row
}

TEST_F(MasterQueriesTest, DeviltrySetCostCurveAndCompletion) {
    // Skills: 10 (cost 4, file position 2), 11 (cost 2, position 0), 12 (cost 4, position 1), 13 (listed
    // last), 14 has no deviltry row; deviltry 15 has no skill row. Rows 10 and 13 are completed on first use.
    set_table(u"btSkill", "skill", R"([{"id": 11, "cost": 2}, {"id": 12, "cost": 4}, {"id": 10, "cost": 4},
        {"id": 13, "cost": 1, "skill_flags": 32}, {"id": 14, "cost": 9}])");
    set_table(u"btDeviltry", "deviltry", R"([
        {"skill_id": 10, "threshold": 0, "second_threshold": 3, "marker": 1, "slot_skill": 77, "slot_to": 5},
        {"skill_id": 11, "threshold": 5, "second_threshold": 0, "slot_skill": 11},
        {"skill_id": 12, "threshold": 8, "second_threshold": 7, "slot_skill": 99},
        {"skill_id": 13, "threshold": 1, "marker": 1},
        {"skill_id": 15, "threshold": 0},
        {"skill_id": 16, "threshold": 65535, "second_threshold": 2}])");
    deviltry_set_t set = deviltry_set_t::build(8);
    // Ordered by the file position of each slot's skill; slot skill 99 has no row and goes last.
    EXPECT_EQ(skill_ids(set.entries), (std::vector<int32_t>{11, 10, 99, 13}));
    EXPECT_EQ(set.max_cost, 4);
    // Walk: 10 -> t = max(3, 1) = 3 at cost 4; 11 -> t = max(0, 4) = 4 at cost 2; 12 -> t = max(7, 5) = 7 at
    // cost 4. Costs: 2 -> 4, 4 -> 7.
    ASSERT_EQ(set.cost_rates.size(), 2u);
    EXPECT_EQ(set.cost_rates.at(2), std::nextafter(float(2.0 / 4.0), HUGE_VALF));
    EXPECT_EQ(set.cost_rates.at(4), std::nextafter(float(2.0 / 3.0), HUGE_VALF));
    EXPECT_GT(set.cost_rates.at(4), float(2.0 / 3.0));

    // Rows with a marker were completed in place, once.
    auto completed = deviltry_table().find(10);
    EXPECT_EQ(completed->completion_marker(), 0);
    EXPECT_EQ(completed->slot().skill_id(), 10);
    EXPECT_EQ(completed->slot().from_level(), 0);
    EXPECT_EQ(completed->slot().to_level(), 32767);
    EXPECT_EQ(completed->slot().rate(), 1.0f);
    EXPECT_EQ(deviltry_table().find(13)->slot().skill_id(), 13);
    EXPECT_EQ(deviltry_table().find(11)->slot().to_level(), 0); // no marker: untouched
    EXPECT_EQ(set.entries[0].slot, deviltry_table().find(11)->slot().data());

    deviltry_set_t small = deviltry_set_t::build(0);
    EXPECT_EQ(skill_ids(small.entries), (std::vector<int32_t>{10}));
    EXPECT_EQ(small.cost_rates.at(4), std::nextafter(float(4.0 / 3.0), HUGE_VALF));
    EXPECT_EQ(files.reads(u"btDeviltry"), 1);

    // A reload restores the file's values.
    deviltry_table().invalidate();
    EXPECT_EQ(deviltry_table().find(10)->completion_marker(), 1);
    EXPECT_EQ(deviltry_table().find(10)->slot().skill_id(), 77);

    std::unique_ptr<deviltry_set_t> held = std::make_unique<deviltry_set_t>(std::move(small));
    deviltry_set_t::reset(held, std::make_unique<deviltry_set_t>(deviltry_set_t::build(65535)));
    EXPECT_EQ(held->entries.size(), 4u); // 16 has no skill row
    deviltry_set_t::reset(held);
    EXPECT_EQ(held, nullptr);
}

TEST(MasterQueries, TargetMasksAndMarkLevels) {
    using quillon::data::target_mask_t;
    struct case_t {
        uint32_t mask;
        uint8_t f0, f1;
        bool accepted;
    } cases[] = {
        {0x03, 0x01, 0, true}, {0x02, 0x01, 0, false},    {0x02, 0x00, 0, true},    {0x00, 0xFF, 0xFF, true},
        {0x81, 0x00, 0, true}, {0x41, 0xFF, 0xFF, false}, {0x40, 0xFF, 0xFF, true}, {0x05, 0x02, 0, true},
        {0x09, 0, 0x01, true}, {0x11, 0, 0x02, true},     {0x21, 0, 0x04, true},    {0x21, 0x04, 0, true},
        {0x21, 0x08, 0, true}, {0x21, 0x03, 0x03, false}, {0x20, 0x08, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(target_mask_t::accepts(c.mask, c.f0, c.f1), c.accepted)
            << std::hex << c.mask << " " << int(c.f0) << " " << int(c.f1);
    const uint8_t none[2] = {9, 0}, one[2] = {0, 0x81}, two[2] = {0, 0x03};
    EXPECT_EQ(quillon::data::mark_level(none), 0);
    EXPECT_EQ(quillon::data::mark_level(one), 1);
    EXPECT_EQ(quillon::data::mark_level(two), 2);
}

TEST(MasterQueries, StepValueFor) {
    // {10, 100}, {20, 200}, {0, 999}, {30, 300}: reading stops at the zero threshold.
    std::vector<uint8_t> table(24, 0);
    const int16_t entries[] = {10, 100, 20, 200, 0, 999, 30, 300};
    for (size_t i = 0; i < std::size(entries); ++i)
        put_le_i16(table.data() + 2 * i, entries[i]);
    struct case_t {
        int x, value;
    } cases[] = {{5, 100}, {10, 100}, {15, 200}, {20, 200}, {25, -1}, {-40000, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(step_value_for(c.x, table.data(), -1), c.value) << c.x;
    std::vector<uint8_t> full(24, 0);
    for (int k = 0; k < 6; ++k) {
        put_le_i16(full.data() + 4 * k, int16_t(-10 + k));
        put_le_i16(full.data() + 4 * k + 2, int16_t(k));
    }
    EXPECT_EQ(step_value_for(-12, full.data(), 77), 0);
    EXPECT_EQ(step_value_for(-5, full.data(), 77), 5);
    EXPECT_EQ(step_value_for(-4, full.data(), 77), 77);
}

} // namespace MasterQueries_test
