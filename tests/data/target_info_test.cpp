// Whether a skill or item row's effect shows a number on its targets.
#include "data/target_t.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace target_info_test {

namespace {

using quillon::data::target_t;

// A skill row of a kind with its three values.
std::array<uint8_t, 88> SkillRow(int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    std::array<uint8_t, 88> row{};
    const int32_t words[] = {kind, a, b, c};
    for (size_t w = 0; w < 4; ++w)
        for (size_t i = 0; i < 4; ++i)
            row[28 + 4 * w + i] = uint8_t(uint32_t(words[w]) >> (8 * i));
    return row;
}

class TargetInfoTest : public datatest::MasterDataTest {};

TEST_F(TargetInfoTest, RowKindsThatShowANumber) {
    set_table(u"btCondition", "condition",
              R"([{"id": 603979777, "flags51": 1}, {"id": 603979778, "flags51": 2}])");
    struct Case {
        std::array<uint8_t, 88> row;
        bool shows;
    };
    const Case cases[] = {
        {SkillRow(2), true},
        {SkillRow(9), true},
        {SkillRow(11), true},
        {SkillRow(18), true},
        {SkillRow(34), true},
        {SkillRow(4, 603979777), true},
        {SkillRow(4, 603979778), false},
        {SkillRow(4, 603979779), false},
        {SkillRow(8, 1, 2, 3), false},
        {SkillRow(8, 1, -2, 3), true},
        {SkillRow(8, 0, 0, -1), true},
        {SkillRow(5), false},
        {SkillRow(0), false},
    };
    testsupport::LogCapture quiet;
    for (const Case& c : cases) {
        int32_t kind;
        std::memcpy(&kind, c.row.data() + 28, 4);
        EXPECT_EQ(target_t::info_flag(c.row.data()), c.shows) << kind;
    }
    EXPECT_FALSE(target_t::info_flag(nullptr));
}

} // namespace

} // namespace target_info_test
