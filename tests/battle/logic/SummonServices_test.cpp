// The battle's own summon services: a call brings enemies of the floor's kinds beside the caller and presents
// them in the use's act record; the floor draw names one of the floor's kinds; the candidate cells are the
// floor's room cells.
#include "battle/act/actor_entries.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/summon_calls.h"
#include "battle/logic/fighter_t.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid.h"
#include "battle/system/btSystem.h"
#include "data/MasterTables.h"
#include "tests/support/battle/SummonBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace SummonServices_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace stratum = quillon::stratum;
using stratum::grid_point;

constexpr int32_t caller = 0x20000012, newt = 50, moth = 64;

class SummonServices : public battletest::SummonBench {
  protected:
    void SetUp() override {
        SummonBench::SetUp();
        std::vector<int32_t> variables(40, 0);
        variables[8] = 0x1234, variables[9] = 0x5678, variables[10] = 0x9ABC, variables[11] = 0xDEF0;
        SetVariables(variables);
        SetTable(u"btUnit", "unit", R"([
            {"id": 50, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]},
            {"id": 64, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]}])");
        SetTable(u"btFloorVelmorra", "floor", R"([
            {"id": -2147483648, "weights": [50, 64]},
            {"id": 1, "floor_level": 3, "weights": [1.0, 3.0], "enemy_counts": [2, 3]}])");
        SetConfig({{95, "1.0"}});
        UseTexts(R"({"2": {"89": "Help arrives."}})");
        // Two rooms joined by a passage below them.
        UsePictureFloor({"#############", //
                         "#11111#22222#", //
                         "#11111#22222#", //
                         "#11111#22222#", //
                         "###+#####+###", //
                         "#...........#", //
                         "#############"});
        Battle().stage_floor_row = quillon::info::floor_row(1)->data();
        (*Battle().stage_record)[1] = 1;
        (*Battle().stage_record)[2] = 3;
    }
    // Kind 13 struck on `who` by itself, its subject hit.
    bool Call(const std::shared_ptr<unit::unit_t>& who, int32_t count) {
        fighter_t actor(who);
        action = make_action(record.get(), &actor, &identified, nullptr,
                             rows.Row(13, {{0x20, count}, {0x24, 0}}, {{0x34, 0.0f}}), nullptr);
        EXPECT_NE(action, nullptr);
        act::subject_t subject;
        subject.count_a = 2;
        return action && action->apply(subject, actor);
    }
};

TEST_F(SummonServices, ACallBringsTheFloorsKindsBesideTheCallerIntoTheAction) {
    auto target = AddEnemy(caller, 3, 2);
    target->set_life(50.0, false);
    const size_t before = Battle().units.size();
    ASSERT_TRUE(Call(target, 2));
    ASSERT_EQ(Battle().units.size(), before + 2) << "the units join the battle";
    auto entries = battletest::SubordersOf<act::add_actor_t>(*record);
    ASSERT_EQ(entries.size(), 2u) << "each enters within the use";
    for (const act::add_actor_t* entry : entries) {
        const std::shared_ptr<unit::unit_t>& made = Battle().units.at(entry->unit);
        EXPECT_TRUE(made->row_id() == newt || made->row_id() == moth) << made->row_id();
        EXPECT_LE(std::max(std::abs(made->area.low.x - 3), std::abs(made->area.low.y - 2)), 2)
            << "beside the caller";
        EXPECT_EQ(made->type, 0x100u) << "no strong ones with a spread of 0";
        EXPECT_EQ(entry->kind, 1);
    }
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Help arrives."}));
}

TEST_F(SummonServices, TheFloorDrawAndTheCandidateCellsComeFromTheFloor) {
    std::set<int32_t> drawn;
    for (int i = 0; i < 20; ++i)
        drawn.insert(summon_floor_unit(Battle()));
    EXPECT_EQ(drawn, (std::set<int32_t>{newt, moth}));

    const std::vector<stratum::grid_no> cells = summon_free_cells(Battle());
    ASSERT_FALSE(cells.empty());
    for (const stratum::grid_no cell : cells)
        EXPECT_NE(stratum::room_of_cell(cell), -1) << "only room cells: " << cell;
}

} // namespace

} // namespace SummonServices_test
